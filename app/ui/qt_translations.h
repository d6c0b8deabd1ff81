#pragma once
// Qt's own texts (standard buttons, file dialogs) in German, from the
// translations that ship with Qt.
#include <QCoreApplication>

namespace qt_translations {

// Loads Qt's German catalogue once for the application; false when it is not
// installed, in which case Qt's texts stay English and nothing else changes.
bool install_german(QCoreApplication& app);

}  // namespace qt_translations
