// Renders the built-in logo into the hicolor icon sizes of the desktop:
// FOLDER/hicolor/<n>x<n>/apps/saldarium.png. Run by the build for the package.
#include "app/ui/branding_assets.h"

#include <QDir>
#include <QImage>

#include <cstdio>

// Decodes the embedded PNG once and saves it at each size, stopping at the first failure; exit
// code 2 means wrong usage, 1 an unreadable logo or failed write.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: saldarium_icons FOLDER\n");
        return 2;
    }
    QImage logo;
    if (!logo.loadFromData(branding::embedded_logo_png(), "PNG")) {
        std::fprintf(stderr, "saldarium_icons: the built-in logo cannot be read\n");
        return 1;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    for (const int size : {48, 128, 256, 512}) {
        // One arg() call fills both markers: 48 gives hicolor/48x48/apps.
        const QString dir = root.filePath(QStringLiteral("hicolor/%1x%1/apps").arg(size));
        // An exact match skips resampling; a non-square logo would keep its proportions.
        const QImage icon = logo.size() == QSize(size, size)
                                ? logo
                                : logo.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // mkpath also succeeds on an existing folder, so reruns work; icons saved before a failure
        // remain.
        if (!QDir().mkpath(dir) || !icon.save(QDir(dir).filePath(QStringLiteral("saldarium.png")), "PNG")) {
            std::fprintf(stderr, "saldarium_icons: cannot write the %d px icon\n", size);
            return 1;
        }
    }
    return 0;
}
