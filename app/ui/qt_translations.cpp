#include "app/ui/qt_translations.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QtGlobal>

namespace qt_translations {

bool install_german(QCoreApplication& app) {
    static QTranslator* installed = nullptr;
    if (installed) return true;
    // Owned by the application, so it lives as long as the texts it translates.
    auto* translator = new QTranslator(&app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                          folder)) {
        qWarning("Qt's German translations were not found in %s", qPrintable(folder));
        delete translator;
        return false;
    }
    app.installTranslator(translator);
    installed = translator;
    return true;
}

}  // namespace qt_translations
