// Draws the arrow images of the window style sheet (drop-down, date and
// number fields) into a folder, the form kept in app/ui/resources/.
//
// Not part of the CMake build. Build and run once when an arrow changes:
//   g++ -std=c++20 -fPIC tools/make_style_images.cpp -o /tmp/make_style_images $(pkg-config --cflags --libs Qt6Gui)
//   /tmp/make_style_images app/ui/resources
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <cstdio>

namespace {

// Twice the shown size, so it stays sharp on high-resolution screens.
QImage draw_arrow(bool up, const QColor& color) {
    QImage image(20, 12, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const QPolygonF triangle = up ? QPolygonF{{QPointF(2, 11), QPointF(18, 11), QPointF(10, 1)}}
                                  : QPolygonF{{QPointF(2, 1), QPointF(18, 1), QPointF(10, 11)}};
    painter.drawPolygon(triangle);
    painter.end();
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_style_images FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const bool ok =
        draw_arrow(false, QColor(0x47, 0x55, 0x69)).save(folder.filePath(QStringLiteral("down.png"))) &&
        draw_arrow(false, QColor(0xA8, 0xB3, 0xC2)).save(folder.filePath(QStringLiteral("down_disabled.png"))) &&
        draw_arrow(true, QColor(0x47, 0x55, 0x69)).save(folder.filePath(QStringLiteral("up.png")));
    return ok ? 0 : 1;
}
