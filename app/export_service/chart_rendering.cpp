/*
 * Turns category totals into bar and pie charts in two steps: layout_chart measures the texts and
 * places everything in a ChartScene in pixels, and paint_scene draws that scene without measuring
 * again. Both steps build their fonts with chart_font, so measured and painted sizes agree as long
 * as they work for the same kind of device. render_chart_raster and paint_chart_into run the two
 * steps and crop to the scene's content, one into an image of its own, the other into a rectangle
 * of a given painter. The row functions at the end filter, sort and combine category rows before
 * chart_input_for_rows makes them a ChartInput.
 */
#include "app/export_service/chart_rendering.h"

#include "app/formatting.h"
#include "app/text.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPaintDevice>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <numeric>

namespace export_service {

// Strong and pale shades of one hue alternate. The length is tied to the 20 in pie_color, so a
// colour added or removed here needs that number changed too.
const QStringList TAB20_COLORS = {
    QStringLiteral("#1f77b4"), QStringLiteral("#aec7e8"), QStringLiteral("#ff7f0e"), QStringLiteral("#ffbb78"),
    QStringLiteral("#2ca02c"), QStringLiteral("#98df8a"), QStringLiteral("#d62728"), QStringLiteral("#ff9896"),
    QStringLiteral("#9467bd"), QStringLiteral("#c5b0d5"), QStringLiteral("#8c564b"), QStringLiteral("#c49c94"),
    QStringLiteral("#e377c2"), QStringLiteral("#f7b6d2"), QStringLiteral("#7f7f7f"), QStringLiteral("#c7c7c7"),
    QStringLiteral("#bcbd22"), QStringLiteral("#dbdb8d"), QStringLiteral("#17becf"), QStringLiteral("#9edae5"),
};

// The second modulo keeps negative indices in range: -1 gives -1, then 19, then 19, the last
// colour, while 20 wraps to the first.
QString pie_color(int index) { return TAB20_COLORS.at(((index % 20) + 20) % 20); }

// A NaN fails both comparisons and gets the neutral colour, as zero does.
QString bar_color_for_amount(double amount) {
    if (amount > 0) return BAR_INCOME_COLOR;
    if (amount < 0) return BAR_EXPENSE_COLOR;
    return BAR_NEUTRAL_COLOR;
}

// Accepts a colour string, a QColor or a list of numbers from 0 to 1. A string is returned as it
// is, without a check; anything that cannot be read as a colour becomes the grey #999999. A fourth
// component has to be a number but does not influence the result.
QString rgba_to_hex(const QVariant& value) {
    if (value.typeId() == QMetaType::QString) return value.toString();
    std::vector<double> components;
    if (value.typeId() == QMetaType::QColor) {
        const QColor c = value.value<QColor>();
        components = {c.redF(), c.greenF(), c.blueF()};
    } else if (value.canConvert<QVariantList>() && value.typeId() != QMetaType::QByteArray) {
        for (const QVariant& part : value.toList()) {
            bool ok = false;
            const double d = part.toDouble(&ok);
            const int type = part.typeId();
            const bool numeric = type == QMetaType::Double || type == QMetaType::Float || type == QMetaType::Int ||
                                 type == QMetaType::LongLong || type == QMetaType::UInt || type == QMetaType::ULongLong;
            if (!ok || !numeric) return QStringLiteral("#999999");
            components.push_back(d);
        }
    }
    // Also reached with no components at all, when the value's type matched none of the branches
    // above.
    if (components.size() < 3) return QStringLiteral("#999999");
    QString out = QStringLiteral("#");
    for (int i = 0; i < 3; ++i) {
        const double c = components[size_t(i)];
        // Written as a negated range test so that NaN is refused too.
        if (!(c >= 0.0 && c <= 1.0)) return QStringLiteral("#999999");
        // nearbyint rounds ties to even in the default rounding mode.
        const int v = int(std::nearbyint(c * 255.0));
        // Two digits with a leading zero keep the result at seven characters: 0.0 gives "00", and
        // 0.5 gives 127.5, rounded to 128, which is "80".
        out += QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0'));
    }
    return out;
}

// An unknown kind comes back unchanged, so the caller gets a text in any case.
QString chart_kind_label(const QString& chart_kind) {
    if (chart_kind == QLatin1String("bar")) return QStringLiteral("Balken");
    if (chart_kind == QLatin1String("pie")) return QStringLiteral("Torte");
    return chart_kind;
}

QString chart_scope_label(const QString& chart_scope) {
    if (chart_scope == QLatin1String("all")) return QStringLiteral("alle Kategorien");
    if (chart_scope == QLatin1String("expense")) return QStringLiteral("nur Ausgaben");
    if (chart_scope == QLatin1String("income")) return QStringLiteral("nur Einnahmen");
    return chart_scope;
}

// Gives one colour per input row, not per slice. In a pie with more than PIE_SLICE_LIMIT rows,
// those from index PIE_SLICE_LIMIT - 1 on share the combined colour: with two rows over the limit,
// the last three have it. layout_pie relies on this, as its combined slice takes the colour at
// exactly that index.
QStringList chart_colors(const ChartInput& chart_input) {
    QStringList colors;
    const int n = int(chart_input.totals.size());
    const int combined_from = n > PIE_SLICE_LIMIT ? PIE_SLICE_LIMIT - 1 : n;
    for (int i = 0; i < n; ++i) {
        if (!chart_input.pie)
            colors << bar_color_for_amount(chart_input.totals[size_t(i)]);
        else
            colors << (i < combined_from ? pie_color(i) : COMBINED_ROW_COLOR);
    }
    return colors;
}

// Size of the whole figure before cropping. Bars grow by 0.34 inches for each row beyond 8: 20
// rows give 4.8 + 12 * 0.34 = 8.88 inches, and from 26 rows on the height stays at 10.8.
QSizeF image_figure_inches(bool pie, int row_count) {
    if (pie) return {5.8, 5.2};
    const double extra = std::max(0, row_count - 8) * 0.34;
    return {10.8, std::max(4.8, std::min(10.8, 4.8 + extra))};
}

// Room for the finished image in a document, counted separately from the figure size. Bars get 8
// mm more for each row beyond 8, so 12 rows take 134 mm, and from 17 rows on the height stays at
// 170 mm.
QSizeF image_placement_mm(bool pie, int row_count) {
    if (pie) return {132.0, 132.0};
    const double extra = std::max(0, row_count - 8) * 8.0;
    return {248.0, std::min(170.0, std::max(102.0, 102.0 + extra))};
}

// A label of 28 code points stays whole; one of 29 is cut to 25 plus the ellipsis. Counting code
// points keeps a character outside the 16-bit range from being split.
QString shorten_image_label(const QString& label) {
    if (text::code_point_length(label) > 28) return text::left_code_points(label, 25) + QStringLiteral("…");
    return label;
}

int ChartScene::count(SceneText::Role role) const {
    return int(std::count_if(texts.begin(), texts.end(), [&](const SceneText& t) { return t.role == role; }));
}

// Keeps the order in which the layout added the texts, so the category labels of a bar chart come
// back from the top row to the bottom one.
QStringList ChartScene::texts_of(SceneText::Role role) const {
    QStringList out;
    for (const SceneText& t : texts) {
        if (t.role == role) out << t.text;
    }
    return out;
}

namespace {

constexpr double TIGHT_PAD_PT = 10.8;  // room left around the content by the tight layout
// Lengths in points, turned into pixels with the scene's dpi. The layout leaves room for the tick
// marks with this value and paint_scene draws them with it, so both have to use the same constant.
constexpr double TICK_LENGTH_PT = 3.5;
constexpr double TICK_PAD_PT = 3.5;
constexpr double AXIS_LABEL_PAD_PT = 4.0;
constexpr double SPINE_WIDTH_PT = 0.8;
const QColor TEXT_DARK(QStringLiteral("#223047"));
const QColor SPINE_COLOR(QStringLiteral("#333333"));

// Qt turns point sizes into pixels with the device's own dpi, so the size is scaled to come out
// right for the scene's dpi. For 8 points in a 200 dpi scene on a 100 dpi device the font is set
// to 16 points, which gives 16 * 100 / 72 = 22.2 pixels, the same as 8 * 200 / 72. Without a
// device the size is left as it is.
QFont chart_font(double points, bool semi_bold, double dpi, const QPaintDevice* device) {
    QFont font;
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans")});
    const double device_dpi = device ? double(device->logicalDpiY()) : dpi;
    font.setPointSizeF(points * dpi / device_dpi);
    if (semi_bold) font.setWeight(QFont::DemiBold);
    return font;
}

// Measures for one scene resolution and one device. The device is only borrowed and has to outlive
// the measurer; it may be null.
struct Measurer {
    double dpi;
    QPaintDevice* device;
    double px(double points) const { return points * dpi / 72.0; }
    // The height is the font's line height and does not depend on the string, which is why
    // layout_bars can measure "0" once for all tick labels.
    QSizeF size(const QString& s, double points, bool semi_bold = false) const {
        const QFontMetricsF fm(chart_font(points, semi_bold, dpi, device), device);
        return {fm.horizontalAdvance(s), fm.height()};
    }
};

SceneText make_text(SceneText::Role role, const QString& s, const QRectF& rect, double points, const QColor& color,
                    int align) {
    SceneText t;
    t.role = role;
    t.text = s;
    t.rect = rect;
    t.points = points;
    t.color = color;
    t.align = align;
    return t;
}

// The text with its background box. finish_content and paint_scene both use it, so the cropped
// area includes the box that is painted.
QRectF text_bounds(const SceneText& t) { return t.rect.adjusted(-t.box_pad, -t.box_pad, t.box_pad, t.box_pad); }

// Sets the rectangle the callers crop to. The plot area counts only when axes are drawn; for a pie
// it is just the space the circle was fitted into.
void finish_content(ChartScene& scene) {
    QRectF content;
    auto add = [&](const QRectF& r) { content = content.isNull() ? r : content.united(r); };
    if (scene.axes) add(scene.plot);
    for (const SceneWedge& w : scene.wedges) {
        add(QRectF(w.center.x() - w.radius, w.center.y() - w.radius, 2 * w.radius, 2 * w.radius));
    }
    for (const SceneText& t : scene.texts) add(text_bounds(t));
    // A pie without title whose totals are all zero leaves nothing to enclose. The whole figure is
    // taken then, so the crop never has an empty size.
    if (content.isNull()) content = QRectF(QPointF(0, 0), scene.figure);
    scene.content = content;
}

// Tick positions on "nice" steps (1, 2, 2.5, 5 times a power of ten).
std::vector<double> nice_ticks(double lo, double hi, int max_bins, double* step_out) {
    // Takes the smallest nice step that cuts the range into at most max_bins intervals. For 0 to
    // 1040 with 9 bins, raw is 115.6 and base 100; a step of 100 would need 10 intervals, so 200
    // is chosen and the ticks run from 0 to 1000.
    std::vector<double> ticks;
    const double span = hi - lo;
    // An empty, reversed or NaN range would break the logarithm below, so it gets a single tick at
    // lo.
    if (!(span > 0) || max_bins < 1) {
        *step_out = 1;
        return {lo};
    }
    const double raw = span / max_bins;
    const double base = std::pow(10.0, std::floor(std::log10(raw)));
    double step = base * 10;
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        const double candidate = m * base;
        // Counts whole intervals between the first and the last tick inside the range, so there is
        // one tick more than this number. The small tolerance keeps a tick that lies exactly on a
        // bound from being lost to rounding.
        const double intervals = std::floor(hi / candidate + 1e-9) - std::ceil(lo / candidate - 1e-9);
        if (intervals <= max_bins) {
            step = candidate;
            break;
        }
    }
    const double first = std::ceil(lo / step - 1e-9);
    // Each tick is computed as a multiple of the step instead of by repeated adding, so rounding
    // errors do not pile up along the axis.
    for (double k = first; k * step <= hi + step * 1e-9; k += 1) {
        double v = k * step;
        // Clears a negative zero or a tiny remainder, which could otherwise be labelled as minus
        // zero.
        if (std::abs(v) < step * 1e-9) v = 0;
        ticks.push_back(v);
    }
    *step_out = step;
    return ticks;
}

// The decimals follow from the step, not the value, so all labels of an axis have the same number:
// a step of 200 gives none, 2.5 gives one and 0.25 gives two. Six is the limit.
QString tick_text(double value, double step) {
    int decimals = 0;
    while (decimals < 6 &&
           std::abs(step * std::pow(10.0, decimals) - std::round(step * std::pow(10.0, decimals))) > 1e-6) {
        ++decimals;
    }
    // German digits and thousands separators, with a typographic minus.
    QString s = formatting::format_number(value, decimals);
    if (s.startsWith(QLatin1Char('-'))) s.replace(0, 1, QChar(0x2212));
    return s;
}

// Needs scene.plot to be set already, since the message is centred in it.
void layout_empty(ChartScene& scene, const Measurer& m) {
    const QString message = QStringLiteral("Keine Daten für das Diagramm vorhanden.");
    const QSizeF size = m.size(message, 10);
    const QPointF c = scene.plot.center();
    if (size.width() <= scene.plot.width()) {
        scene.texts.push_back(
            make_text(SceneText::Role::Message, message,
                      QRectF(c.x() - size.width() / 2, c.y() - size.height() / 2, size.width(), size.height()), 10,
                      Qt::black, Qt::AlignCenter));
        return;
    }
    // A narrow chart area: the message wraps at blanks instead of running off the edge.
    const double lines = std::ceil(size.width() / std::max(1.0, scene.plot.width())) + 1;
    // One line more than the width alone asks for, because wrapping at blanks leaves lines partly
    // empty: a 300 pixel message in a 200 pixel area gets 2 + 1 = 3 lines.
    const double height = lines * size.height();
    scene.texts.push_back(make_text(SceneText::Role::Message, message,
                                    QRectF(scene.plot.left(), c.y() - height / 2, scene.plot.width(), height), 10,
                                    Qt::black, Qt::AlignCenter | Qt::TextWordWrap));
}

// The image variant draws the title and gives the rest of the figure to the circle; the screen
// variant ignores the title. Either way the plot area is fixed before the check for empty totals,
// as layout_empty places its message there.
void layout_pie(ChartScene& scene, const ChartInput& chart_input, const Measurer& m) {
    const double W = scene.figure.width();
    const double H = scene.figure.height();
    const bool image = chart_input.variant == ChartVariant::Image;
    double radius_factor = 0.8;
    if (image) {
        const double pad = m.px(TIGHT_PAD_PT);
        double top = pad;
        if (!chart_input.title.isEmpty()) {
            const QSizeF ts = m.size(chart_input.title, 11);
            scene.texts.push_back(make_text(SceneText::Role::Title, chart_input.title,
                                            QRectF((W - ts.width()) / 2, top, ts.width(), ts.height()), 11, Qt::black,
                                            Qt::AlignCenter));
            top += ts.height() + m.px(12);
        }
        scene.plot = QRectF(pad, top, W - 2 * pad, H - top - pad);
        radius_factor = 0.96;  // tight layout: the pie fills its area
    } else {
        // Symmetric margins: the pie sits in the middle of the visible area.
        scene.plot = QRectF(0.04 * W, 0.04 * H, 0.92 * W, 0.92 * H);
    }
    if (chart_input.totals.empty()) {
        layout_empty(scene, m);
        return;
    }
    // Slice sizes; beyond the palette's size the smallest rows share one slice.
    std::vector<double> sizes;
    // Slices show magnitudes, so expenses count like income: totals of -300 and 100 give 75 and 25
    // percent.
    for (double t : chart_input.totals) sizes.push_back(std::abs(t));
    const QStringList colors = chart_colors(chart_input);
    // The rows are combined by position, not by size. The shared slice holds the smallest ones
    // only if the totals arrive sorted by descending magnitude, as filter_chart_rows delivers
    // them.
    if (int(sizes.size()) > PIE_SLICE_LIMIT) {
        scene.combined_from = PIE_SLICE_LIMIT - 1;
        const double rest = std::accumulate(sizes.begin() + scene.combined_from, sizes.end(), 0.0);
        sizes.resize(size_t(scene.combined_from));
        sizes.push_back(rest);
    }
    double sum = 0;
    for (double t : sizes) sum += t;
    // With a sum of zero the shares below would divide by zero, so no slice is drawn; a title
    // already placed stays.
    if (!(sum > 0)) return;
    const double radius = radius_factor * std::min(scene.plot.width(), scene.plot.height()) / 2;
    const QPointF center = scene.plot.center();
    const double threshold = image ? 7.0 : 5.0;
    double angle = 90.0;  // 12 o'clock, then counter-clockwise
    for (size_t i = 0; i < sizes.size(); ++i) {
        const double share = sizes[i] / sum;
        const double span = share * 360.0;
        scene.wedges.push_back({center, radius, angle, span, QColor(colors.at(int(i)))});
        const double percent = share * 100.0;
        // Small slices get no percentage, as the text would not fit into them.
        if (percent >= threshold) {
            // The label sits on the middle angle of its slice, at 74 percent of the radius. Angles
            // run counter-clockwise while y grows downwards, hence the minus for y. A first slice
            // of 25 percent spans 90 to 180 degrees, so its label lies at 135 degrees, up and to
            // the left.
            const double mid = (angle + span / 2) * M_PI / 180.0;
            const QPointF at(center.x() + 0.74 * radius * std::cos(mid), center.y() - 0.74 * radius * std::sin(mid));
            const QString label = formatting::format_percent(percent, 1);
            const QSizeF ls = m.size(label, 9, true);
            SceneText t = make_text(SceneText::Role::Percentage, label,
                                    QRectF(at.x() - ls.width() / 2, at.y() - ls.height() / 2, ls.width(), ls.height()),
                                    9, TEXT_DARK, Qt::AlignCenter);
            t.semi_bold = true;
            scene.texts.push_back(t);
        }
        angle += span;
    }
}

// layout_bars fills this by position, so the order of the fields has to match its two lists.
// bar_height is a share of one row's slot, label_gap_pt is in points, and extra_range is the share
// of the row range added above and below the bars.
struct BarParams {
    double bar_height, label_gap_pt, extra_range, pad_factor, min_pad, left_factor, right_factor, offset_factor,
        box_opacity;
    QColor zero_color;
};

// Decides which bars show their amount. An image labels all of up to 16 rows, and beyond that
// those reaching 8 percent of the largest amount and at least 180. The screen labels all of up to
// 8 rows, and beyond that at most the six largest, if they reach 12 percent and at least 320: with
// a largest amount of 5000 the bound is 600.
std::vector<bool> value_label_flags(ChartVariant variant, const std::vector<double>& totals, double max_abs) {
    const size_t n = totals.size();
    std::vector<bool> flags(n, false);
    if (variant == ChartVariant::Image) {
        const double minimum = std::max(max_abs * 0.08, 180.0);
        for (size_t i = 0; i < n; ++i) flags[i] = n <= 16 || std::abs(totals[i]) >= minimum;
        return flags;
    }
    if (n <= 8) return std::vector<bool>(n, true);
    // Row indices are sorted instead of the totals, so that the flags stay in row order. Among
    // equal amounts the earlier row comes first.
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return std::abs(totals[a]) > std::abs(totals[b]); });
    const double minimum = std::max(max_abs * 0.12, 320.0);
    for (size_t k = 0; k < 6 && k < n; ++k) {
        if (std::abs(totals[order[k]]) >= minimum) flags[order[k]] = true;
    }
    return flags;
}

// Screen pitch of one bar row, as a multiple of the category label's height:
// below it neighbouring labels would touch.
constexpr double SCREEN_ROW_PITCH = 1.3;
// In pixels, unlike the constants in points, so it does not grow with the dpi.
constexpr double SCREEN_PAD_PX = 6.0;
// The category labels take at most this share of the width; the rest is for the bars.
constexpr double SCREEN_LABEL_SHARE = 0.4;

// Fixes the rows and their labels first, then the value range and the plot area, and finally
// repeats the placement until the value labels fit. Bars are placed in row order from the top;
// nothing is sorted here.
void layout_bars(ChartScene& scene, const ChartInput& chart_input, const Measurer& m) {
    const bool image = chart_input.variant == ChartVariant::Image;
    const BarParams p = image ? BarParams{0.48, 16, 0.0, 0.32, 350.0, 2.1, 1.0, 0.1, 0.88, QColor("#8893A5")}
                              : BarParams{0.46, 28, 0.08, 0.4, 420.0, 3.15, 1.22, 0.18, 0.92, QColor("#9aa9bf")};
    const double W = scene.figure.width();
    const double H = scene.figure.height();
    scene.axes = true;
    scene.zero_color = p.zero_color;

    const double tick_len = m.px(TICK_LENGTH_PT);
    const double tick_pad = m.px(TICK_PAD_PT);
    const double tick_h = m.size(QStringLiteral("0"), 8).height();
    const double axis_label_h = m.size(QStringLiteral("Betrag in €"), 9).height();
    const double label_h = m.size(QStringLiteral("Ág"), 8).height();
    // Adds up what stands below the plot: tick mark, gap, tick label, gap and axis label. The
    // rectangles of these texts in the loop below use the same parts, so a change has to be made
    // in both places.
    const double bottom_room = axis_label_h + m.px(AXIS_LABEL_PAD_PT) + tick_h + tick_pad + tick_len;

    std::vector<double> totals = chart_input.totals;
    QStringList full_labels = chart_input.labels;
    while (full_labels.size() < int(totals.size())) full_labels << QString();
    if (!image) {
        // As many rows as fit the height without touching labels; the rest share one bar.
        const double top = 0.05 * H;
        // Has to match the plot height set further down for the screen variant, otherwise the
        // number of rows would be worked out for a different height.
        const double plot_h = H - top - std::max(0.1 * H, bottom_room + SCREEN_PAD_PX);
        const int capacity =
            std::max(2, int(std::floor(plot_h / ((1 + 2 * p.extra_range) * SCREEN_ROW_PITCH * label_h))));
        // With a plot height of 300 and a label height of 15, a row needs 1.16 * 1.3 * 15 = 22.6
        // pixels, so 13 fit. Of 14 rows, 12 keep their own bar and the last two share the
        // thirteenth.
        if (int(totals.size()) > capacity) {
            scene.combined_from = capacity - 1;
            const double rest = std::accumulate(totals.begin() + scene.combined_from, totals.end(), 0.0);
            totals.resize(size_t(scene.combined_from));
            // Rounding removes the small errors that summing doubles leaves behind, which could
            // give a rest of zero a sign and a colour.
            totals.push_back(formatting::round_cents(rest));
            full_labels = full_labels.mid(0, scene.combined_from);
            full_labels << COMBINED_ROW_NAME;
        }
    }
    const int n = int(totals.size());

    QStringList labels;
    const double label_room = SCREEN_LABEL_SHARE * W - m.px(p.label_gap_pt) - tick_len - SCREEN_PAD_PX;
    for (const QString& label : full_labels) {
        QString s = image ? shorten_image_label(label) : formatting::shorten_label(label, 30);
        // A label within the character limit can still be too wide in pixels, so it is cut again
        // by width. label_room already leaves out padding, gap and tick mark, which keeps the left
        // edge of the plot within the labels' share.
        if (!image && m.size(s, 8).width() > label_room) {
            const QFontMetricsF fm(chart_font(8, false, m.dpi, m.device), m.device);
            s = fm.elidedText(s, Qt::ElideRight, std::max(0.0, label_room));
        }
        labels << s;
    }

    // The minimum and maximum start at zero, so the zero line lies within the axis range even when
    // all amounts have the same sign.
    double max_abs = 0, min_total = 0, max_total = 0;
    for (double t : totals) {
        max_abs = std::max(max_abs, std::abs(t));
        min_total = std::min(min_total, t);
        max_total = std::max(max_total, t);
    }
    // The axis follows the data: zero and the bar ends with a small margin on the sides
    // that have bars; the value labels widen it below as far as they need.
    const double margin = max_abs > 0 ? max_abs * 0.04 : 1.0;
    // With expenses only, down to -500, the margin is 20 and the axis runs from -520 to 0.
    double vmin = min_total < 0 ? min_total - margin : 0.0;
    double vmax = max_total > 0 ? max_total + margin : 0.0;
    // When all totals are zero both ends are 0; the range is opened to 1 because x_of divides by
    // it.
    if (!(vmax > vmin)) vmax = vmin + 1.0;

    // Category axis, inverted: row 0 at the top, one slot per row.
    const double slot_lo = -0.5, slot_hi = std::max(1, n) - 0.5;
    // Row i is centred on i and reaches half a slot to each side. Three rows span -0.5 to 2.5, and
    // the screen variant adds 3 * 0.08 = 0.24 at both ends.
    const double extra = (slot_hi - slot_lo) * p.extra_range;
    const double cmin = slot_lo - extra, cmax = slot_hi + extra;

    double label_w = 0;
    for (const QString& s : labels) label_w = std::max(label_w, m.size(s, 8).width());

    QRectF plot;
    double title_h = 0;
    const double tp = image ? m.px(TIGHT_PAD_PT) : SCREEN_PAD_PX;
    if (image) {
        // The title height is part of the plot's top edge, and the title is later placed this far
        // above the plot.
        if (!chart_input.title.isEmpty()) title_h = m.size(chart_input.title, 11).height() + m.px(10);
        const double left = tp + label_w + m.px(p.label_gap_pt) + tick_len;
        const double bottom = tp + axis_label_h + m.px(AXIS_LABEL_PAD_PT) + tick_h + tick_pad + tick_len;
        plot = QRectF(left, tp + title_h, W - left - tp, H - tp - title_h - bottom);
    } else {
        // The labels take what they need (up to their share), the bars the rest.
        const double left = tp + label_w + m.px(p.label_gap_pt) + tick_len;
        const double top = 0.05 * H;
        const double bottom = std::max(0.1 * H, bottom_room + tp);
        plot = QRectF(left, top, 0.985 * W - left, H - top - bottom);
    }

    // Worked out after combining, so the flags match the bars that are drawn, including the shared
    // one.
    const std::vector<bool> labelled = value_label_flags(chart_input.variant, totals, max_abs);
    const double value_gap = m.px(3);
    // The tight layout is a fixed point: value labels widen the value range and may push
    // the plot edges inwards.
    for (int round = 0; round < 10; ++round) {
        // Every round builds the scene anew, since all positions depend on the plot area and the
        // value range. Without clearing, the bars and texts of earlier rounds would remain.
        scene.plot = plot;
        scene.bars.clear();
        scene.texts.clear();
        scene.grid_x.clear();
        scene.value_ticks_x.clear();
        scene.category_ticks_y.clear();
        auto x_of = [&](double v) { return plot.left() + (v - vmin) / (vmax - vmin) * plot.width(); };
        auto y_of = [&](double c) { return plot.top() + (c - cmin) / (cmax - cmin) * plot.height(); };

        if (!chart_input.title.isEmpty() && image) {
            const QSizeF ts = m.size(chart_input.title, 11);
            scene.texts.push_back(
                make_text(SceneText::Role::Title, chart_input.title,
                          QRectF(plot.center().x() - ts.width() / 2, plot.top() - title_h, ts.width(), ts.height()), 11,
                          Qt::black, Qt::AlignCenter));
        }
        // Value ticks: as many as fit without touching each other.
        int bins = std::clamp(int(plot.width() / m.px(8 * 3)), 1, 9);
        std::vector<double> ticks;
        double step = 1;
        while (true) {
            ticks = nice_ticks(vmin, vmax, bins, &step);
            double widest = 0;
            for (double t : ticks) widest = std::max(widest, m.size(tick_text(t, step), 8).width());
            // Each label is given 1.4 times the widest one's width. If that does not fit, the next
            // try has one bin fewer; with a single bin the result is taken as it is, which ends
            // the loop.
            if (bins == 1 || (widest * 1.4) * double(ticks.size()) <= plot.width()) break;
            --bins;
        }
        for (double t : ticks) {
            const double x = x_of(t);
            scene.grid_x.push_back(x);
            scene.value_ticks_x.push_back(x);
            const QString s = tick_text(t, step);
            const QSizeF ts = m.size(s, 8);
            scene.texts.push_back(
                make_text(SceneText::Role::Tick, s,
                          QRectF(x - ts.width() / 2, plot.bottom() + tick_len + tick_pad, ts.width(), ts.height()), 8,
                          Qt::black, Qt::AlignCenter));
        }
        {
            const QString s = QStringLiteral("Betrag in €");
            const QSizeF ts = m.size(s, 9);
            scene.texts.push_back(make_text(
                SceneText::Role::AxisLabel, s,
                QRectF(plot.center().x() - ts.width() / 2,
                       plot.bottom() + tick_len + tick_pad + tick_h + m.px(AXIS_LABEL_PAD_PT), ts.width(), ts.height()),
                9, Qt::black, Qt::AlignCenter));
        }
        scene.zero_x = x_of(0);
        const double label_right = plot.left() - tick_len - m.px(p.label_gap_pt);
        const double box_pad = m.px(7.2 * 0.14);
        for (int i = 0; i < n; ++i) {
            const double total = totals[size_t(i)];
            const double yc = y_of(i);
            const double half = (y_of(i + p.bar_height / 2) - y_of(i - p.bar_height / 2)) / 2;
            const double x0 = x_of(0), x1 = x_of(total);
            // The smaller x becomes the left edge, so that a negative bar, which runs left from
            // zero, still gets a positive width.
            scene.bars.push_back({QRectF(std::min(x0, x1), yc - half, std::abs(x1 - x0), 2 * half),
                                  QColor(bar_color_for_amount(total))});
            scene.category_ticks_y.push_back(yc);
            const QSizeF cs = m.size(labels.at(i), 8);
            scene.texts.push_back(
                make_text(SceneText::Role::Category, labels.at(i),
                          QRectF(label_right - cs.width(), yc - cs.height() / 2, cs.width(), cs.height()), 8, Qt::black,
                          Qt::AlignRight | Qt::AlignVCenter));
            // A bar without a value label keeps its category label, which was added above.
            if (!labelled[size_t(i)]) continue;
            const QString value = formatting::format_euro(total);
            const QSizeF vs = m.size(value, 7.2);
            QRectF rect;
            // The amount stands beyond the end of the bar, on the side away from zero. A total of
            // zero is labelled on the right.
            if (total >= 0) {
                rect = QRectF(x_of(total) + value_gap + box_pad, yc - vs.height() / 2, vs.width(), vs.height());
            } else {
                const double right = x_of(total) - value_gap - box_pad;
                rect = QRectF(right - vs.width(), yc - vs.height() / 2, vs.width(), vs.height());
            }
            SceneText t = make_text(SceneText::Role::Value, value, rect, 7.2, TEXT_DARK,
                                    (total >= 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
            t.box_pad = box_pad;
            t.box_opacity = p.box_opacity;
            scene.texts.push_back(t);
        }
        // Needed in every round, because the edge check below reads scene.content.
        finish_content(scene);
        // Value labels beyond the plot: the range grows by what they lack, in value units.
        double lack_left = 0, lack_right = 0;
        for (const SceneText& t : scene.texts) {
            if (t.role != SceneText::Role::Value) continue;
            lack_left = std::max(lack_left, plot.left() + value_gap - (t.rect.left() - box_pad));
            lack_right = std::max(lack_right, t.rect.right() + box_pad + value_gap - plot.right());
        }
        // The last round must not widen the range any more: no further round would redraw the
        // scene, and value_min and value_max would no longer fit the bars.
        if ((lack_left >= 0.5 || lack_right >= 0.5) && round < 9) {
            // The present range is to fit into the width left over beside the labels. With 500
            // pixels for 0 to 1000 and 60 lacking on the right, a pixel stands for 1000 / 440 =
            // 2.27 and the maximum rises to about 1136, which puts 1000 at pixel 440. The lower
            // bound of 1 avoids a division by zero.
            const double per_px = (vmax - vmin) / std::max(1.0, plot.width() - lack_left - lack_right);
            vmin -= std::max(0.0, lack_left) * per_px;
            vmax += std::max(0.0, lack_right) * per_px;
            continue;
        }
        // Reached once the value labels fit or the rounds run out. Texts can still pass the
        // figure's padding, for example a wide tick label at the edge; the plot then shrinks on
        // that side and the next round places everything again.
        const double over_left = std::max(0.0, tp - scene.content.left());
        const double over_right = std::max(0.0, scene.content.right() - (W - tp));
        if (over_left < 0.5 && over_right < 0.5) break;
        plot.adjust(over_left, 0, -over_right, 0);
    }
    scene.value_min = vmin;
    scene.value_max = vmax;
}

}  // namespace

// All results are in pixels of a figure of figure_px. The texts are measured for the given device,
// so the scene should be painted on a device with the same logical dpi; otherwise the texts may
// not fill their rectangles as planned.
ChartScene layout_chart(const ChartInput& chart_input, const QSizeF& figure_px, double dpi, QPaintDevice* device) {
    ChartScene scene;
    scene.figure = figure_px;
    scene.dpi = dpi;
    const Measurer m{dpi, device};
    if (chart_input.pie) {
        layout_pie(scene, chart_input, m);
    } else if (chart_input.totals.empty()) {
        // A bar chart without rows gets no axes, just the message in the middle of the area.
        const double W = figure_px.width(), H = figure_px.height();
        scene.plot = QRectF(0.04 * W, 0.05 * H, 0.93 * W, 0.91 * H);
        layout_empty(scene, m);
    } else {
        layout_bars(scene, chart_input, m);
    }
    // Closes the pie and the empty chart, which do not set the content themselves. For bars it
    // repeats the last round's result.
    finish_content(scene);
    return scene;
}

// Later items cover earlier ones, so the order matters: background, grid, bars, zero line, frame
// and ticks, then slices, with the texts on top. The painter's state is saved and restored, so the
// caller's pen, brush and font survive.
void paint_scene(QPainter& painter, const ChartScene& scene) {
    const QPaintDevice* device = painter.device();
    const double px_per_pt = scene.dpi / 72.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    if (scene.axes) {
        painter.fillRect(scene.plot, Qt::white);
        QColor grid(QStringLiteral("#d7deea"));
        grid.setAlphaF(0.8f);
        QPen grid_pen(grid, 0.6 * px_per_pt, Qt::CustomDashLine, Qt::FlatCap);
        // Qt counts dash lengths in pen widths: 3.7 at a width of 0.6 points is a dash of 2.2
        // points.
        grid_pen.setDashPattern({3.7, 1.6});
        painter.setPen(grid_pen);
        for (double x : scene.grid_x) painter.drawLine(QPointF(x, scene.plot.top()), QPointF(x, scene.plot.bottom()));
        painter.setPen(Qt::NoPen);
        for (const SceneBar& bar : scene.bars) painter.fillRect(bar.rect, bar.color);
        if (scene.zero_x) {
            painter.setPen(QPen(scene.zero_color, 1.0 * px_per_pt, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(QPointF(*scene.zero_x, scene.plot.top()), QPointF(*scene.zero_x, scene.plot.bottom()));
        }
        const double tick = TICK_LENGTH_PT * px_per_pt;
        painter.setPen(QPen(SPINE_COLOR, SPINE_WIDTH_PT * px_per_pt, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(scene.plot);
        for (double x : scene.value_ticks_x) {
            painter.drawLine(QPointF(x, scene.plot.bottom()), QPointF(x, scene.plot.bottom() + tick));
        }
        for (double y : scene.category_ticks_y) {
            painter.drawLine(QPointF(scene.plot.left() - tick, y), QPointF(scene.plot.left(), y));
        }
    }
    for (const SceneWedge& w : scene.wedges) {
        const QRectF box(w.center.x() - w.radius, w.center.y() - w.radius, 2 * w.radius, 2 * w.radius);
        QPainterPath path;
        // A single slice covers the full circle. As a pie segment it would show a white line from
        // the centre to its start, so it is drawn as an ellipse.
        if (w.span_deg >= 359.999) {
            path.addEllipse(box);
        } else {
            path.moveTo(w.center);
            // arcTo counts degrees counter-clockwise from 3 o'clock, the same way as the layout,
            // so 90 is the top and the angles need no conversion.
            path.arcTo(box, w.start_deg, w.span_deg);
            path.closeSubpath();
        }
        painter.setPen(QPen(Qt::white, 0.8 * px_per_pt, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.setBrush(w.color);
        painter.drawPath(path);
    }
    for (const SceneText& t : scene.texts) {
        // Value labels get a white, slightly transparent box, which keeps them readable over grid
        // lines.
        if (t.box_pad > 0) {
            QColor fill(Qt::white);
            fill.setAlphaF(float(t.box_opacity));
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(text_bounds(t), t.box_pad, t.box_pad);
        }
        painter.setFont(chart_font(t.points, t.semi_bold, scene.dpi, device));
        painter.setPen(t.color);
        // A little slack against rounding differences between measuring and painting.
        const QRectF r = t.rect.adjusted(-2 * px_per_pt, 0, 2 * px_per_pt, 0);
        // Single-line mode would prevent wrapping, so it is left out for the wrapped message of an
        // empty chart.
        const int line_flag = (t.align & Qt::TextWordWrap) ? 0 : int(Qt::TextSingleLine);
        painter.drawText(r, t.align | line_flag | Qt::TextDontClip, t.text);
    }
    painter.restore();
}

namespace {
// Stores the resolution in the image, as Qt takes the logical dpi for fonts from it; an inch is
// 0.0254 metres. The pixels are not initialised, so an image that is shown has to be filled first.
QImage figure_image(const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    const int dpm = int(std::lround(IMAGE_DPI / 0.0254));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    return image;
}
}  // namespace

RasterChart render_chart_raster(const ChartInput& chart_input) {
    const QSizeF inches = image_figure_inches(chart_input.pie, int(chart_input.totals.size()));
    const QSizeF figure(inches.width() * IMAGE_DPI, inches.height() * IMAGE_DPI);
    // The final image size is known only after the layout, yet the layout needs a device to
    // measure texts. A one-pixel image with the same resolution serves for that.
    QImage probe = figure_image(QSize(1, 1));
    RasterChart result;
    result.scene = layout_chart(chart_input, figure, IMAGE_DPI, &probe);
    const double margin = 0.08 * IMAGE_DPI;
    const QRectF crop = result.scene.content.adjusted(-margin, -margin, margin, margin);
    // Where the crop begins in the scene: a scene point p lies at p - offset in the image, which
    // callers need to find bars or slices in it.
    result.offset = crop.topLeft();
    // Rounded up so that a partly covered pixel at the right or bottom edge is not cut off.
    result.image = figure_image(QSize(int(std::ceil(crop.width())), int(std::ceil(crop.height()))));
    result.image.fill(Qt::white);
    QPainter painter(&result.image);
    painter.translate(-crop.topLeft());
    paint_scene(painter, result.scene);
    return result;
}

// Throws a runtime_error when the image cannot be encoded, so a returned array holds a complete
// PNG.
QByteArray render_chart_png(const ChartInput& chart_input) {
    const RasterChart chart = render_chart_raster(chart_input);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!chart.image.save(&buffer, "PNG")) {
        throw std::runtime_error("PNG-Bild des Diagramms konnte nicht erzeugt werden");
    }
    return bytes;
}

void paint_chart_into(QPainter& painter, const ChartInput& chart_input, const QRectF& target) {
    QPaintDevice* device = painter.device();
    const double dpi = device ? double(device->logicalDpiX()) : IMAGE_DPI;
    const QSizeF inches = image_figure_inches(chart_input.pie, int(chart_input.totals.size()));
    const ChartScene scene =
        layout_chart(chart_input, QSizeF(inches.width() * dpi, inches.height() * dpi), dpi, device);
    const double margin = 0.08 * dpi;
    const QRectF crop = scene.content.adjusted(-margin, -margin, margin, margin);
    const double scale = std::min(target.width() / crop.width(), target.height() / crop.height());
    painter.save();
    // Qt applies the transformation set last to the points first: the crop's corner moves to the
    // origin, then the chart is scaled, then moved to its place. Another order would scale the
    // target position too.
    painter.translate(target.left() + (target.width() - crop.width() * scale) / 2, target.top());
    painter.scale(scale, scale);
    painter.translate(-crop.topLeft());
    paint_scene(painter, scene);
    painter.restore();
}

}  // namespace export_service

namespace export_service {

// Picks the rows of a chart and sorts them by descending magnitude. The combining steps that
// follow depend on this order, since they join the rows at the end.
std::vector<reporting::CategorySummaryRow> filter_chart_rows(
    const std::vector<reporting::CategorySummaryRow>& rows, const QString& chart_scope,
    const std::optional<QStringList>& selected_category_names) {
    // An empty selection means the same as none: all categories are kept.
    const bool use_selection = selected_category_names && !selected_category_names->isEmpty();
    std::vector<reporting::CategorySummaryRow> kept;
    for (const reporting::CategorySummaryRow& summary_row : rows) {
        // Income and expenses are gross: each category with the part of that sign.
        const reporting::CategorySummaryRow row =
            chart_scope == QLatin1String("expense")  ? reporting::expense_part(summary_row)
            : chart_scope == QLatin1String("income") ? reporting::income_part(summary_row)
                                                     : summary_row;
        // Tested on the part for the chosen scope, so a category with income only drops out of an
        // expense chart. The negated form drops NaN as well.
        if (!(std::abs(row.total_amount) >= 0.0001)) continue;
        // A row without a category is compared under its placeholder name, so the selection has to
        // contain that name to keep it.
        const QString name = row.category_name.isEmpty() ? reporting::NO_CATEGORY_NAME : row.category_name;
        if (use_selection && !selected_category_names->contains(name)) continue;
        kept.push_back(row);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return std::abs(a.total_amount) > std::abs(b.total_amount); });
    return kept;
}

// Keeps the first rows and joins the others into one, so the result can have keep + 1 rows: 10
// rows with keep 8 become 9. With keep at zero or below, everything ends in one row; an empty
// input stays empty.
std::vector<reporting::CategorySummaryRow> combine_chart_rows(const std::vector<reporting::CategorySummaryRow>& rows,
                                                              int keep) {
    keep = std::max(0, keep);
    if (rows.size() <= size_t(keep)) return rows;
    std::vector<reporting::CategorySummaryRow> result(rows.begin(), rows.begin() + keep);
    double rest = 0;
    int count = 0;
    for (size_t i = size_t(keep); i < rows.size(); ++i) {
        rest += rows[i].total_amount;
        count += rows[i].booking_count;
    }
    // Rounded before the sign is read, so that a rest like 0.1 + 0.2 - 0.3, which is not exactly
    // zero in doubles, counts as neutral.
    rest = formatting::round_cents(rest);
    reporting::CategorySummaryRow other;
    other.category_name = COMBINED_ROW_NAME;
    other.category_kind = rest > 0   ? QStringLiteral("income")
                          : rest < 0 ? QStringLiteral("expense")
                                     : QStringLiteral("neutral");
    other.booking_count = count;
    other.total_amount = rest;
    result.push_back(other);
    return result;
}

// A pie keeps its total by joining the rows after the eighth, whereas a bar chart leaves out those
// after the eighteenth. The note is set only when rows were joined or left out.
PdfChartRows prepare_pdf_chart_rows(const std::vector<reporting::CategorySummaryRow>& rows, const QString& chart_kind) {
    PdfChartRows result;
    if (chart_kind == QLatin1String("pie")) {
        result.rows = combine_chart_rows(rows, 8);
        if (rows.size() > 8) {
            result.note = QStringLiteral("Kleinere Kategorien sind unter „%1“ zusammengefasst.").arg(COMBINED_ROW_NAME);
        }
        return result;
    }
    if (rows.size() <= 18) {
        result.rows = rows;
        return result;
    }
    result.rows.assign(rows.begin(), rows.begin() + 18);
    result.note = BAR_LIMIT_NOTE;
    return result;
}

// Any kind other than "pie" becomes a bar chart. Labels and totals are filled together, so equal
// indices belong to the same row.
ChartInput chart_input_for_rows(const std::vector<reporting::CategorySummaryRow>& rows, const QString& chart_kind,
                                ChartVariant variant, const QString& title) {
    ChartInput chart_input;
    chart_input.pie = chart_kind == QLatin1String("pie");
    chart_input.variant = variant;
    chart_input.title = title;
    for (const reporting::CategorySummaryRow& row : rows) {
        chart_input.labels << (row.category_name.isEmpty() ? reporting::NO_CATEGORY_NAME : row.category_name);
        chart_input.totals.push_back(row.total_amount);
    }
    return chart_input;
}

ChartImage build_chart_image(const std::vector<reporting::CategorySummaryRow>& rows, const QString& chart_kind,
                             const QString& title) {
    const ChartInput chart_input = chart_input_for_rows(rows, chart_kind, ChartVariant::Image, title);
    ChartImage image;
    image.png = render_chart_png(chart_input);
    const QSizeF placement = image_placement_mm(chart_input.pie, int(rows.size()));
    image.width_mm = placement.width();
    image.height_mm = placement.height();
    // There is one colour for each row passed in, also for rows that share the combined slice, so
    // a table beside the chart can mark each row by its index.
    for (const QString& c : chart_colors(chart_input)) image.colors << rgba_to_hex(QVariant(c));
    return image;
}

}  // namespace export_service
