#pragma once
// Window icon, logo and splash screen. Every image comes from the optional
// files in "assets" first and from the built-in logo otherwise; nothing here
// fails, a missing or broken file is simply skipped.
#include <QIcon>
#include <QPixmap>
#include <QString>

class QCoreApplication;
class QSplashScreen;

namespace branding {

// Resolved once, on first use (the application root needs the application object).
const QString& LOGO_ICON_PATH();  // assets/saldarium.ico
const QString& LOGO_PNG_PATH();   // assets/saldarium_logo_1024.png

// The built-in logo; a null pixmap if it cannot be decoded.
QPixmap _load_embedded_logo_pixmap();
// Icon file, then large PNG, then the built-in logo; otherwise an empty icon.
QIcon get_brand_icon();
// Large PNG, then icon file, then the built-in logo, scaled to fit size x size;
// the drawn fallback logo when no image is usable. Never null.
QPixmap get_logo_pixmap(int size = 64);
// The logo drawn when no image is available: gradient tile with the initial.
QPixmap draw_fallback_logo(int size);
// The 760 x 420 splash image, drawn at the given device pixel ratio (0: that
// of the primary screen), so it stays sharp on a scaled screen.
QPixmap build_splash_pixmap(qreal device_pixel_ratio = 0);
// Shows the message bottom-left on the splash and lets pending events run
// once, so the text is painted before the next blocking start-up step.
void show_splash_message(QCoreApplication& app, QSplashScreen& splash, const QString& message);

}  // namespace branding
