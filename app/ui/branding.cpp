/*
 * Finds a usable logo and paints the splash screen from it. Image requests walk a chain of
 * sources, files first, then the embedded PNG, and stop at the first one that gives a non-null
 * result; a pixmap request ends in a painted tile, while an icon request can end empty. The splash
 * is composed in fixed logical coordinates on one pixmap, back to front, so later steps cover
 * earlier ones. It takes its logo from the same chain at the pixel size the screen ratio calls
 * for. Apart from the two cached file paths nothing is kept between calls.
 */
#include "app/ui/branding.h"

#include "app/config.h"
#include "app/ui/branding_assets.h"

#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QSplashScreen>

#include <algorithm>

namespace branding {
namespace {

// A file counts only if it exists and really decodes as an image.
bool is_readable_image(const QString& path) {
    if (!QFile::exists(path)) return false;
    QImageReader reader(path);
    // canRead() checks the format and the start of the data without decoding the whole image, so
    // callers still test the loaded result for null.
    return reader.canRead();
}

QPixmap load_pixmap_file(const QString& path) {
    if (!is_readable_image(path)) return {};
    QPixmap pixmap;
    // The result of load() needs no check: a failed load leaves the pixmap null, the same answer
    // as for a missing file.
    pixmap.load(path);
    return pixmap;
}

QFont brand_font(int point_size, bool bold = false) {
    QFont font(QStringLiteral("Segoe UI"));
    font.setPointSize(point_size);
    font.setBold(bold);
    return font;
}

// x and y give the left end of the text's baseline, not its top corner, so the glyphs stand above
// y.
void draw_text_at(QPainter& painter, qreal x, qreal y, const QString& text, const QFont& font, const QColor& color) {
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QPointF(x, y), text);
}

}  // namespace

const QString& LOGO_ICON_PATH() {
    static const QString path = config::get_resource_path({QStringLiteral("assets"), QStringLiteral("saldarium.ico")});
    return path;
}

const QString& LOGO_PNG_PATH() {
    static const QString path =
        config::get_resource_path({QStringLiteral("assets"), QStringLiteral("saldarium_logo_1024.png")});
    return path;
}

QPixmap _load_embedded_logo_pixmap() {
    const QByteArray png = embedded_logo_png();
    QPixmap pixmap;
    if (png.isEmpty() || !pixmap.loadFromData(png, "PNG")) return {};
    return pixmap;
}

QIcon get_brand_icon() {
    for (const QString& path : {LOGO_ICON_PATH(), LOGO_PNG_PATH()}) {
        // A QIcon built from a file name can be non-null even when the file is missing or broken.
        // Without this test such an icon would be returned and the later sources never tried.
        if (!is_readable_image(path)) continue;
        QIcon icon(path);
        if (!icon.isNull()) return icon;
    }
    const QPixmap embedded = _load_embedded_logo_pixmap();
    if (!embedded.isNull()) return QIcon(embedded);
    return QIcon();
}

QPixmap draw_fallback_logo(int size) {
    // A pixmap of zero or negative size is null and cannot be painted on, so the smallest tile is
    // 1 x 1.
    size = std::max(size, 1);
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);

    QLinearGradient gradient(QPointF(0, 0), QPointF(size, size));
    gradient.setColorAt(0.0, QColor(QStringLiteral("#1E3A8A")));
    gradient.setColorAt(1.0, QColor(QStringLiteral("#0EA5E9")));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    // The corner radius is a fifth of the size but at least 10: size 64 gives 12.8, size 40 would
    // give 8 and gets 10.
    const qreal radius = std::max(10.0, 0.2 * size);
    painter.drawRoundedRect(QRectF(0, 0, size, size), radius, radius);

    const QString initial = config::APP_DISPLAY_NAME.left(1).toUpper();
    // The letter is sized the same way, with a floor of 12 points: size 64 gives int(21.76) = 21,
    // size 32 would give 10 and gets 12.
    painter.setFont(brand_font(std::max(12, int(0.34 * size)), true));
    painter.setPen(QColor(QStringLiteral("#FFFFFF")));
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, initial);
    // Painting ends before the pixmap is handed out, so the caller never receives one with an
    // active painter.
    painter.end();
    return pixmap;
}

QPixmap get_logo_pixmap(int size) {
    size = std::max(size, 1);
    QPixmap source = load_pixmap_file(LOGO_PNG_PATH());
    if (source.isNull()) source = load_pixmap_file(LOGO_ICON_PATH());
    if (source.isNull()) source = _load_embedded_logo_pixmap();
    // The proportions are kept, so a source that is not square comes back smaller on one side: 200
    // x 100 at size 64 gives 64 x 32.
    if (!source.isNull()) return source.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return draw_fallback_logo(size);
}

QPixmap build_splash_pixmap(qreal device_pixel_ratio) {
    qreal ratio = device_pixel_ratio;
    // Zero or a negative ratio means the caller leaves the choice to the screen. The cast yields
    // null without an application object or with a console-only one, and primaryScreen() is then
    // not asked; the ratio falls back to 1.0, as it does when there is no screen.
    if (ratio <= 0) {
        const QScreen* screen =
            qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
        ratio = screen ? screen->devicePixelRatio() : 1.0;
    }
    const int width = 760;
    const int height = 420;
    // Painting below is in logical pixels; the pixmap holds ratio times as many.
    QPixmap pixmap(qRound(width * ratio), qRound(height * ratio));
    // Set before the painter opens, so that the painter works in 760 x 420 logical units. At ratio
    // 1.5 the pixmap holds 1140 x 630 pixels, yet all coordinates below stay the same.
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content. The clearing also keeps the area outside the rounded
    // background corners transparent.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);

    // Background.
    QLinearGradient background(QPointF(0, 0), QPointF(width, height));
    background.setColorAt(0.0, QColor(QStringLiteral("#0f172a")));
    background.setColorAt(0.55, QColor(QStringLiteral("#1e3a8a")));
    background.setColorAt(1.0, QColor(QStringLiteral("#0ea5e9")));
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(0, 0, width, height), 28, 28);

    // Two soft circles.
    painter.setBrush(QColor(255, 255, 255, 26));
    painter.drawEllipse(QRectF(550, 38, 150, 150));
    painter.drawEllipse(QRectF(42, 256, 220, 110));

    // Card.
    QPen card_pen(QColor(255, 255, 255, 55));
    card_pen.setWidthF(1.2);
    painter.setPen(card_pen);
    painter.setBrush(QColor(255, 255, 255, 20));
    painter.drawRoundedRect(QRectF(38, 34, 684, 352), 24, 24);

    // Logo.
    QPixmap logo = get_logo_pixmap(qRound(84 * ratio));
    // The logo was requested in device pixels and needs the same ratio to appear 84 units wide: at
    // 1.5 it is 126 pixels, which would otherwise be drawn 126 units wide.
    logo.setDevicePixelRatio(ratio);
    if (!logo.isNull()) painter.drawPixmap(QPointF(88, 36), logo);

    // Title, subtitle, version.
    draw_text_at(painter, 192, 90, config::APP_DISPLAY_NAME, brand_font(22, true), QColor(QStringLiteral("#e2e8f0")));
    draw_text_at(painter, 192, 124, QStringLiteral("Import, Regeln, Kategorien, Auswertung und Export"), brand_font(11),
                 QColor(QStringLiteral("#cbd5e1")));
    draw_text_at(painter, 192, 152, QStringLiteral("Version ") + config::APP_VERSION, brand_font(10),
                 QColor(QStringLiteral("#bfdbfe")));

    // Chart frame: grid lines, axis and base line.
    QPen frame_pen(QColor(255, 255, 255, 70));
    frame_pen.setWidthF(1);
    painter.setPen(frame_pen);
    painter.setBrush(Qt::NoBrush);
    // The grid lines are 30 units apart; the base line at 358 continues that step.
    for (int y : {208, 238, 268, 298, 328}) painter.drawLine(QPointF(88, y), QPointF(344, y));
    painter.drawLine(QPointF(88, 208), QPointF(88, 358));
    painter.drawLine(QPointF(88, 358), QPointF(344, 358));

    // Bars; the fourth rises above the frame on purpose.
    const int bar_heights[] = {92, 148, 68, 178, 124};
    // Colours and heights are matched by index, and the loop bound of 5 is written out, so a new
    // bar needs all three changed.
    const char* const bar_colors[] = {"#22c55e", "#3b82f6", "#f59e0b", "#ef4444", "#8b5cf6"};
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 5; ++i) {
        painter.setBrush(QColor(QString::fromLatin1(bar_colors[i])));
        // Bars are 28 wide with a gap of 18. The last starts at 294 and ends at 322, inside the
        // frame's right edge at 344.
        const qreal x = 110 + 46 * i;
        // y grows downwards, so a bar's top is the base line minus its height: the fourth starts
        // at 358 - 178 = 180, which is 28 above the top grid line.
        painter.drawRoundedRect(QRectF(x, 358 - bar_heights[i], 28, bar_heights[i]), 8, 8);
    }

    // Info heading and bullet list.
    draw_text_at(painter, 402, 216, QStringLiteral("Beim Start wird geladen:"), brand_font(12, true),
                 QColor(QStringLiteral("#f8fafc")));
    const QString bullets[] = {QStringLiteral("Datenbank und Einstellungen"),
                               QStringLiteral("Kategorien, Regeln und Konten"),
                               QStringLiteral("Auswertung, Budgets und Exporte")};
    const int baselines[] = {250, 284, 318};
    for (int i = 0; i < 3; ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(QStringLiteral("#93c5fd")));
        // The dot is 10 units high and rests on the text's baseline: for 250 it spans 240 to 250.
        painter.drawEllipse(QRectF(402, baselines[i] - 10, 10, 10));
        draw_text_at(painter, 422, baselines[i], bullets[i], brand_font(11), QColor(QStringLiteral("#e2e8f0")));
    }

    // Footer.
    draw_text_at(painter, 88, 376,
                 QStringLiteral("Bitte einen Moment Geduld \u2013 die Oberfl\u00e4che wird vorbereitet \u2026"),
                 brand_font(10), QColor(QStringLiteral("#dbeafe")));
    painter.end();
    return pixmap;
}

void show_splash_message(QCoreApplication& app, QSplashScreen& splash, const QString& message) {
    splash.showMessage(message, Qt::AlignLeft | Qt::AlignBottom, QColor(QStringLiteral("#f8fafc")));
    // This dispatches whatever is queued, not only painting, so other handlers and timers can run
    // inside this call.
    app.processEvents();
}

}  // namespace branding
