// Draws the built-in application logo (512 x 512 RGBA PNG) into a file, the
// form kept in app/ui/resources/saldarium_logo_512.png, and prints it as one
// base64 line.
//
// Not part of the CMake build. Build and run once when the logo changes:
//   g++ -std=c++20 -fPIC tools/make_logo.cpp -o /tmp/make_logo $(pkg-config --cflags --libs Qt6Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/make_logo app/ui/resources/saldarium_logo_512.png > /dev/null
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>

namespace {

QImage draw_logo() {
    const int size = 512;
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    const QRectF tile(24, 20, 464, 464);
    const qreal radius = 108;

    // Soft shadow below the tile: a few widening translucent outlines.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 10; ++i) {
        const qreal grow = 2.0 * i;
        p.setBrush(QColor(15, 23, 42, 10));
        p.drawRoundedRect(tile.adjusted(-grow / 2, 6 - grow / 4, grow / 2, 8 + grow / 2), radius + grow / 2,
                          radius + grow / 2);
    }

    // The tile: the brand gradient, deep blue to sky blue.
    QLinearGradient tile_gradient(tile.topLeft(), tile.bottomRight());
    tile_gradient.setColorAt(0.0, QColor("#1E3A8A"));
    tile_gradient.setColorAt(0.6, QColor("#2563EB"));
    tile_gradient.setColorAt(1.0, QColor("#0EA5E9"));
    p.setBrush(tile_gradient);
    p.drawRoundedRect(tile, radius, radius);

    // A gentle light from the top left.
    QPainterPath tile_path;
    tile_path.addRoundedRect(tile, radius, radius);
    p.save();
    p.setClipPath(tile_path);
    QRadialGradient glow(QPointF(130, 90), 360);
    glow.setColorAt(0.0, QColor(255, 255, 255, 34));
    glow.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setBrush(glow);
    p.drawRect(tile);
    p.restore();

    // Ledger rules behind the chart.
    QPen rule(QColor(255, 255, 255, 52), 6, Qt::SolidLine, Qt::RoundCap);
    p.setPen(rule);
    for (int y : {150, 212, 274, 336}) p.drawLine(QPointF(112, y), QPointF(400, y));

    // Bars standing on the base line.
    const qreal base = 392;
    const qreal bar_width = 50;
    const qreal xs[] = {122, 194, 266, 338};
    const qreal heights[] = {104, 170, 132, 226};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        const QRectF bar(xs[i], base - heights[i], bar_width, heights[i] + 12);
        QLinearGradient bar_gradient(bar.topLeft(), bar.bottomLeft());
        bar_gradient.setColorAt(0.0, QColor(255, 255, 255, 250));
        bar_gradient.setColorAt(1.0, QColor(224, 242, 254, 215));
        p.setBrush(bar_gradient);
        QPainterPath bar_path;
        bar_path.addRoundedRect(bar, 14, 14);
        QPainterPath above_base;
        above_base.addRect(QRectF(0, 0, size, base));
        p.drawPath(bar_path.intersected(above_base));
    }

    // Base line of the chart.
    p.setPen(QPen(QColor("#FFFFFF"), 12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(104, base + 4), QPointF(408, base + 4));

    // The balance line rising over the bars, ending in a dot.
    const QPointF trend[] = {{147, 246}, {219, 176}, {291, 208}, {363, 112}};
    p.setPen(QPen(QColor(15, 23, 42, 60), 16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.translate(0, 5);
    p.drawPolyline(trend, 4);
    p.translate(0, -5);
    p.setPen(QPen(QColor("#FBBF24"), 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(trend, 4);
    p.setPen(QPen(QColor("#FFFFFF"), 8));
    p.setBrush(QColor("#F59E0B"));
    p.drawEllipse(trend[3], 20, 20);

    p.end();
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QImage logo = draw_logo();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!logo.save(&buffer, "PNG")) return 1;
    if (argc > 1) {
        QFile file(QString::fromLocal8Bit(argv[1]));
        if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size()) return 1;
    }
    std::fwrite(png.toBase64().constData(), 1, size_t(png.toBase64().size()), stdout);
    std::fputc('\n', stdout);
    return 0;
}
