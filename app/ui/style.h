#pragma once
// The application's one style sheet. Start-up applies it to the whole
// application before any window is built; widgets are styled through the
// dynamic properties set by the helpers in main_window/widgets.h.
#include <QString>

namespace style {

extern const QString APP_STYLESHEET;

}  // namespace style
