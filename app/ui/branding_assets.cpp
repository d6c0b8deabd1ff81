/*
 * Opens the logo resource anew on each call and returns its bytes undecoded.
 */
#include "app/ui/branding_assets.h"

#include <QFile>

namespace branding {

QByteArray embedded_logo_png() {
    QFile file(EMBEDDED_LOGO_RESOURCE);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

}  // namespace branding
