#pragma once
// The application's one style sheet. Start-up applies it to the whole
// application before any window is built; widgets are styled through the
// dynamic properties set by the helpers in main_window/widgets.h.
#include <QString>

namespace style {

extern const QString APP_STYLESHEET;

// Additions set on the main window (its dialogs inherit them): arrow images
// for drop-down, date and number fields, which the application sheet sizes
// but leaves without an image, and the look of decimal fields.
QString window_style_sheet();
// The same sheet with the arrow images taken from the given files.
QString window_style_sheet_with_images(const QString& down, const QString& down_disabled, const QString& up);

}  // namespace style
