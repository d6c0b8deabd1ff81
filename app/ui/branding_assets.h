#pragma once
// The built-in images, compiled in as Qt resources (app/ui/resources/):
// the logo, a 512 x 512 RGBA PNG drawn by tools/make_logo.cpp, and the arrow
// images of the window style sheet drawn by tools/make_style_images.cpp.
#include <QByteArray>
#include <QString>

namespace branding {

inline const QString EMBEDDED_LOGO_RESOURCE = QStringLiteral(":/saldarium/saldarium_logo_512.png");
// Style sheet images, for url() in a style sheet.
inline const QString ARROW_DOWN_RESOURCE = QStringLiteral(":/saldarium/style/down.png");
inline const QString ARROW_DOWN_DISABLED_RESOURCE = QStringLiteral(":/saldarium/style/down_disabled.png");
inline const QString ARROW_UP_RESOURCE = QStringLiteral(":/saldarium/style/up.png");

// The PNG bytes of the built-in logo; empty if the resource is missing.
QByteArray embedded_logo_png();

}  // namespace branding
