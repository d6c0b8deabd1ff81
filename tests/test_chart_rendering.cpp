// Chart rows, colours and the renderer: sizing, label rules, pixels of the PNG.
#include "app/export_service.h"
#include "app/formatting.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QtTest>

using export_service::ChartInput;
using export_service::ChartScene;
using export_service::ChartVariant;
using export_service::SceneText;
using reporting::CategorySummaryRow;

namespace {

// Checks how category totals become a chart: which rows survive filtering and limiting, how the
// scene is laid out, and which pixels end up in the raster or PNG. Synthetic rows, whose kind
// follows the sign of the total unless one is given (zero counts as income), are wrapped into a
// chart input. That input then takes one of two paths: laid out directly for the screen variant,
// or rendered to a cropped raster for the image variant. Most layout checks read the resulting
// scene's texts, bars and wedges; pixel checks must first subtract the raster's offset, because
// scene coordinates refer to the uncropped figure.
CategorySummaryRow row(const QString& name, double total, int count = 1, const QString& kind = QString()) {
    CategorySummaryRow r;
    r.category_name = name;
    r.total_amount = total;
    r.booking_count = count;
    r.category_kind = kind.isEmpty() ? (total < 0 ? QStringLiteral("expense") : QStringLiteral("income")) : kind;
    return r;
}

// n rows with descending absolute totals; every third one is income.
std::vector<CategorySummaryRow> many_rows(int n, double largest = 5000.0, double step = 150.0) {
    std::vector<CategorySummaryRow> rows;
    for (int i = 0; i < n; ++i) {
        // With the default arguments the totals run 5000, 4850, 4700 and so on. The floor of 1.0
        // takes over from i = 34, where 5000 - 5100 would be negative, so longer lists end in rows
        // of equal size instead of changing sign.
        const double magnitude = std::max(1.0, largest - step * i);
        rows.push_back(row(QStringLiteral("Kategorie %1").arg(i + 1), i % 3 == 2 ? magnitude : -magnitude, i + 1));
    }
    return rows;
}

// The boolean is turned into the kind string the service expects. Without a title the input
// carries a null string.
ChartInput input_of(const std::vector<CategorySummaryRow>& rows, bool pie, ChartVariant variant,
                    const QString& title = QString()) {
    return export_service::chart_input_for_rows(rows, pie ? QStringLiteral("pie") : QStringLiteral("bar"), variant,
                                                title);
}

// Lays out a screen chart without a window. The size is given in inches and converted at 100
// pixels per inch, so the default 9 x 6 becomes a 900 x 600 figure.
ChartScene screen_scene(const ChartInput& chart_input, QSizeF inches = QSizeF(9.0, 6.0)) {
    // The one-pixel image serves as the paint device for the layout. Its 3937 dots per metre are
    // 100 dpi (3937 * 0.0254 = 99.9998), which agrees with the size and the dpi argument passed
    // below. Being static, it is built once, on the first call.
    static QImage probe = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(3937);  // 100 dpi
        image.setDotsPerMeterY(3937);
        return image;
    }();
    return export_service::layout_chart(chart_input, QSizeF(inches.width() * 100, inches.height() * 100), 100, &probe);
}

// Compares each pair once. An overlap counts only if it exceeds half a pixel in both directions,
// so rectangles that merely touch or differ by rounding pass. Lists with fewer than two entries
// give false.
bool overlaps_any(const std::vector<QRectF>& rects) {
    for (size_t i = 0; i < rects.size(); ++i) {
        for (size_t j = i + 1; j < rects.size(); ++j) {
            if (rects[i].intersected(rects[j]).width() > 0.5 && rects[i].intersected(rects[j]).height() > 0.5) {
                return true;
            }
        }
    }
    return false;
}

std::vector<QRectF> rects_of(const ChartScene& scene, SceneText::Role role) {
    std::vector<QRectF> out;
    for (const SceneText& t : scene.texts) {
        // The rectangle is grown by the text's padding on all four sides, so overlap checks cover
        // the box around a label and not just its glyphs.
        if (t.role == role) out.push_back(t.rect.adjusted(-t.box_pad, -t.box_pad, t.box_pad, t.box_pad));
    }
    return out;
}

// Set SALDARIUM_CHART_DUMP to a folder to keep the PNGs for a look.
void dump(const QString& name, const QByteArray& png) {
    const QString dir = qEnvironmentVariable("SALDARIUM_CHART_DUMP");
    // Without the variable nothing is written, so normal runs leave no files behind. A file that
    // cannot be opened is skipped silently and does not fail the test.
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    QFile f(QDir(dir).filePath(name + QStringLiteral(".png")));
    if (f.open(QIODevice::WriteOnly)) f.write(png);
}

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row; the names and types in QFETCH must match the
// columns added there.
class TestChartRendering : public QObject {
    Q_OBJECT

private slots:
    void labels_and_colours() {
        QCOMPARE(export_service::bar_color_for_amount(12.5), QStringLiteral("#2E7D32"));
        // One cent below zero is already coloured as an expense; only the zero case gets the
        // neutral grey.
        QCOMPARE(export_service::bar_color_for_amount(-0.01), QStringLiteral("#C62828"));
        QCOMPARE(export_service::bar_color_for_amount(0.0), QStringLiteral("#6E6E6E"));
        QCOMPARE(export_service::chart_kind_label("bar"), QStringLiteral("Balken"));
        QCOMPARE(export_service::chart_kind_label("pie"), QStringLiteral("Torte"));
        // An unknown kind comes back unchanged instead of raising an error, and the same holds for
        // an unknown scope below.
        QCOMPARE(export_service::chart_kind_label("donut"), QStringLiteral("donut"));
        QCOMPARE(export_service::chart_scope_label("all"), QStringLiteral("alle Kategorien"));
        QCOMPARE(export_service::chart_scope_label("expense"), QStringLiteral("nur Ausgaben"));
        QCOMPARE(export_service::chart_scope_label("income"), QStringLiteral("nur Einnahmen"));
        QCOMPARE(export_service::chart_scope_label("x"), QStringLiteral("x"));
        QCOMPARE(export_service::TAB20_COLORS.size(), 20);
        // Colour indexes wrap around after 20 entries: 20 gives colour 0 again and 29 gives colour
        // 9.
        QCOMPARE(export_service::pie_color(20), export_service::pie_color(0));
        QCOMPARE(export_service::pie_color(29), export_service::pie_color(9));
    }

    void rgba_to_hex_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text unchanged") << QVariant(QStringLiteral("#ABCDEF")) << QStringLiteral("#ABCDEF");
        QTest::newRow("rgb") << QVariant(QVariantList{0.0, 0.5, 1.0}) << QStringLiteral("#0080ff");
        // The fourth component, the opacity, is accepted but does not appear in the result.
        QTest::newRow("rgba") << QVariant(QVariantList{1.0, 0.0, 0.0, 0.3}) << QStringLiteral("#ff0000");
        // 0.5 * 255 = 127.5 rounds to the even 128; 2.5/255 * 255 = 2.5 rounds to 2.
        QTest::newRow("tie to even") << QVariant(QVariantList{2.5 / 255.0, 0.5, 0.0}) << QStringLiteral("#028000");
        // Fewer than three components, a component above 1, a plain number and an invalid variant
        // all end in the same grey. The value 1.2 is not clamped to 1; the whole colour is
        // replaced.
        QTest::newRow("too few") << QVariant(QVariantList{0.1, 0.2}) << QStringLiteral("#999999");
        QTest::newRow("out of range") << QVariant(QVariantList{1.2, 0.0, 0.0}) << QStringLiteral("#999999");
        QTest::newRow("not a colour") << QVariant(42) << QStringLiteral("#999999");
        QTest::newRow("no value") << QVariant() << QStringLiteral("#999999");
    }
    void rgba_to_hex() {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        QCOMPARE(export_service::rgba_to_hex(value), expected);
    }

    void filter_chart_rows_by_scope_and_selection() {
        const std::vector<CategorySummaryRow> rows = {
            row("Winzig", -0.00004),
            row("Cent", -0.01),
            row("Erstattung", 40.0, 2, "expense"),  // refunds beat spending
            row("Miete", -900.0),
            row("Gehalt", 2500.0),
            row("Strom", -40.0),
            row("Null", 0.0),
            row("", -75.0),
        };
        // Keeps the order of the rows, so the comparisons below check the sorting as well as the
        // selection.
        auto names = [](const std::vector<CategorySummaryRow>& r) {
            QStringList out;
            for (const auto& x : r) out << x.category_name;
            return out;
        };
        const auto all = export_service::filter_chart_rows(rows);
        // Rows are ordered by absolute total, largest first. "Winzig" and "Null" drop out because
        // they amount to less than a cent, while "Cent" at exactly -0.01 stays. "Erstattung" and
        // "Strom" tie at 40 and appear in their input order.
        QCOMPARE(names(all), (QStringList{"Gehalt", "Miete", "", "Erstattung", "Strom", "Cent"}));
        // The scope goes by the sign of the total, not by the stored kind: "Erstattung" has the
        // kind expense but a total of +40, so it is listed under income and is absent from the
        // expenses below.
        QCOMPARE(names(export_service::filter_chart_rows(rows, "income")), (QStringList{"Gehalt", "Erstattung"}));
        QCOMPARE(names(export_service::filter_chart_rows(rows, "expense")),
                 (QStringList{"Miete", "", "Strom", "Cent"}));
        // An unrecognised scope filters nothing and behaves like "all".
        QCOMPARE(names(export_service::filter_chart_rows(rows, "something")), names(all));
        // A missing name is selected as "Ohne Kategorie"; an empty selection means all.
        QCOMPARE(names(export_service::filter_chart_rows(rows, "all", QStringList{"Ohne Kategorie", "Strom"})),
                 (QStringList{"", "Strom"}));
        QCOMPARE(names(export_service::filter_chart_rows(rows, "all", QStringList{})), names(all));
        // A selection that matches no row gives an empty result. It must not be treated like the
        // empty selection above, which lets everything through.
        QVERIFY(export_service::filter_chart_rows(rows, "all", QStringList{"Gibt es nicht"}).empty());
    }

    void prepare_pdf_rows_combines_and_limits() {
        // 30 rows: 8 slices plus the combined row, named unlike any category.
        const auto rows = many_rows(30);
        const auto pie = export_service::prepare_pdf_chart_rows(rows, "pie");
        QCOMPARE(int(pie.rows.size()), 9);
        QVERIFY(!pie.note.isEmpty());
        const auto& other = pie.rows.back();
        QCOMPARE(other.category_name, QStringLiteral("Weitere Kategorien"));
        QCOMPARE(pie.note, QStringLiteral("Kleinere Kategorien sind unter „Weitere Kategorien“ zusammengefasst."));
        double rest = 0;
        int count = 0;
        // Starting at index 8 works because many_rows already delivers descending sizes, so the
        // first eight rows are the slices kept. Here the rest is a signed sum, -13350, and the
        // booking counts 9 to 30 add up to 429.
        for (size_t i = 8; i < rows.size(); ++i) {
            rest += rows[i].total_amount;
            count += rows[i].booking_count;
        }
        QCOMPARE(other.total_amount, formatting::round_cents(rest));
        QCOMPARE(other.booking_count, count);
        // Income and expenses offset each other in the combined row, so its kind depends on the
        // net sum; -13350 makes it an expense.
        QCOMPARE(other.category_kind, rest < 0 ? QStringLiteral("expense") : QStringLiteral("income"));
        // Exactly cancelling rest: kind neutral.
        auto balanced = many_rows(8);
        // The eight rows before these are all at least 3950 in size, so the two small ones are
        // exactly what gets combined: -10 + 10 = 0.
        balanced.push_back(row("A", -10.0));
        balanced.push_back(row("B", 10.0));
        QCOMPARE(export_service::prepare_pdf_chart_rows(balanced, "pie").rows.back().category_kind,
                 QStringLiteral("neutral"));

        // Eight rows are the limit at which nothing is combined yet, so there is no extra row and
        // no note.
        const auto eight = export_service::prepare_pdf_chart_rows(many_rows(8), "pie");
        QCOMPARE(int(eight.rows.size()), 8);
        QVERIFY(eight.note.isEmpty());

        // Bars are limited differently from slices: the result has 18 rows, and the note refers
        // the reader to the table for complete totals instead of naming a combined row.
        const auto bars = export_service::prepare_pdf_chart_rows(many_rows(40), "bar");
        QCOMPARE(int(bars.rows.size()), 18);
        QCOMPARE(bars.note, QStringLiteral("Das Balkendiagramm zeigt die 18 größten Kategorien; die vollständigen "
                                           "Summen stehen in der Tabelle „Kategoriesummen“."));
        const auto eighteen = export_service::prepare_pdf_chart_rows(many_rows(18), "bar");
        QCOMPARE(int(eighteen.rows.size()), 18);
        QVERIFY(eighteen.note.isEmpty());
    }

    void image_sizes_follow_row_count_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("input_rows");
        QTest::addColumn<int>("drawn");
        QTest::addColumn<double>("figure_height_in");
        QTest::addColumn<double>("placed_height_mm");
        // Between 10 and 18 bars the expected figure grows by 0.34 inches per row, (8.2 - 5.48) /
        // 8. Continued down to 3 rows this would give 3.1, but 4.8 is expected, so small charts
        // keep a minimum height.
        QTest::newRow("bar 40 rows") << "bar" << 40 << 18 << 8.2 << 170.0;
        QTest::newRow("bar 10 rows") << "bar" << 10 << 10 << 5.48 << 118.0;
        QTest::newRow("bar 3 rows") << "bar" << 3 << 3 << 4.8 << 102.0;
        QTest::newRow("pie 30 rows") << "pie" << 30 << 9 << 5.2 << 132.0;
    }
    void image_sizes_follow_row_count() {
        QFETCH(QString, kind);
        QFETCH(int, input_rows);
        QFETCH(int, drawn);
        QFETCH(double, figure_height_in);
        QFETCH(double, placed_height_mm);
        // The rows are reduced first, because figure size, colours and placed height all follow
        // the number of rows drawn and not the number supplied.
        const auto reduced = export_service::prepare_pdf_chart_rows(many_rows(input_rows), kind);
        QCOMPARE(int(reduced.rows.size()), drawn);
        const bool pie = kind == QLatin1String("pie");
        QVERIFY(qAbs(export_service::image_figure_inches(pie, drawn).height() - figure_height_in) < 1e-9);
        const auto image =
            export_service::build_chart_image(reduced.rows, kind, QStringLiteral("Auswertung – alle Buchungen"));
        QCOMPARE(image.height_mm, placed_height_mm);
        // A pie is placed as a 132 mm square, whereas a bar chart has a fixed width of 248 mm and
        // only its height varies.
        QCOMPARE(image.width_mm, pie ? 132.0 : 248.0);
        QCOMPARE(image.colors.size(), drawn);
        QImage decoded;
        QVERIFY(decoded.loadFromData(image.png, "PNG"));
        // Cropped to the content of a figure of that size at 150 dpi.
        QVERIFY(decoded.width() > (pie ? 400 : 1200) && decoded.width() <= (pie ? 5.8 : 10.8) * 150 + 30);
        // The upper bound is the full figure at 150 dpi plus 30 pixels of allowance. For 18 bars
        // that is 8.2 * 150 + 30 = 1260 pixels.
        QVERIFY(decoded.height() > 300 && decoded.height() <= figure_height_in * 150 + 30);
        // PNG stores the resolution as whole dots per metre, so 150 dpi does not survive exactly
        // and has to be rounded after converting back.
        QCOMPARE(qRound(decoded.dotsPerMeterX() * 0.0254), 150);
        // Reached only when the checks above passed, since a failing QVERIFY or QCOMPARE returns
        // from the slot.
        dump(QStringLiteral("%1_%2").arg(kind).arg(input_rows), image.png);
    }

    void first_slice_and_first_bar_have_their_colour() {
        const auto rows = many_rows(6);
        {
            const auto raster = export_service::render_chart_raster(input_of(rows, true, ChartVariant::Image, "T"));
            QVERIFY(!raster.scene.wedges.empty());
            const auto& w = raster.scene.wedges.front();
            // The first slice starts at 12 o'clock and runs counter-clockwise: its middle is up and to the left.
            const double mid = (w.start_deg + w.span_deg / 2) * M_PI / 180.0;
            // The first of the six rows has 5000 of 27750, a slice of about 65 degrees. Starting
            // at 90, its middle lies near 122 degrees, which is beyond the vertical and therefore
            // on the left.
            QVERIFY(w.start_deg == 90.0 && mid > M_PI / 2);
            // Samples the slice halfway between centre and rim. The sine is negated because image
            // y grows downwards while the angles run counter-clockwise.
            const QPointF p =
                w.center + QPointF(0.5 * w.radius * std::cos(mid), -0.5 * w.radius * std::sin(mid)) - raster.offset;
            QCOMPARE(raster.image.pixelColor(p.toPoint()).name(), QStringLiteral("#1f77b4"));
        }
        {
            const auto image = export_service::build_chart_image(rows, "bar", "T");
            QCOMPARE(image.colors.first(), QStringLiteral("#C62828"));
            const auto raster = export_service::render_chart_raster(input_of(rows, false, ChartVariant::Image, "T"));
            const QRectF bar = raster.scene.bars.front().rect.translated(-raster.offset);
            // The first row must be the topmost bar, so its centre has the smaller y.
            QVERIFY(bar.center().y() < raster.scene.bars.back().rect.translated(-raster.offset).center().y());
            // QColor::name() returns lower-case digits, hence the different spelling from the
            // colour list checked above.
            QCOMPARE(raster.image.pixelColor(bar.center().toPoint()).name(), QStringLiteral("#c62828"));
        }
    }

    void pie_combines_beyond_the_palette() {
        // 20 rows: one colour each. 30 rows: 19 slices and one combined slice in its own colour.
        const ChartScene twenty = screen_scene(input_of(many_rows(20), true, ChartVariant::Screen), QSizeF(8, 8));
        QCOMPARE(int(twenty.wedges.size()), 20);
        // A value of -1 means that no rows were combined; otherwise the field holds the index of
        // the first input row that went into the combined slice.
        QCOMPARE(twenty.combined_from, -1);
        const auto rows = many_rows(30);
        const ChartInput input = input_of(rows, true, ChartVariant::Screen);
        const ChartScene scene = screen_scene(input, QSizeF(8, 8));
        QCOMPARE(int(scene.wedges.size()), 20);
        QCOMPARE(scene.combined_from, 19);
        // Twenty distinct values among twenty wedges show that the combined slice shares its
        // colour with none of the 19 palette slices.
        QSet<QRgb> seen;
        for (const auto& w : scene.wedges) seen.insert(w.color.rgb());
        QCOMPARE(seen.size(), 20);
        QCOMPARE(scene.wedges.back().color, QColor(export_service::COMBINED_ROW_COLOR));
        const QStringList colors = export_service::chart_colors(input);
        // The list has one colour per input row, not per slice. Rows 19 to 29 have no slice of
        // their own and all repeat the combined colour.
        QCOMPARE(colors.size(), 30);
        QCOMPARE(colors.at(18), export_service::pie_color(18));
        QCOMPARE(colors.at(19), export_service::COMBINED_ROW_COLOR);
        QCOMPARE(colors.at(29), export_service::COMBINED_ROW_COLOR);
        double rest = 0, sum = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            // Slice angles use absolute totals, so income and expenses do not cancel here, unlike
            // in the combined PDF row. Rows 19 to 29 make up 15400 of 84750, which is a span of
            // about 65.4 degrees.
            sum += std::abs(rows[i].total_amount);
            if (i >= 19) rest += std::abs(rows[i].total_amount);
        }
        QVERIFY(qAbs(scene.wedges.back().span_deg - rest / sum * 360.0) < 1e-6);
        double spans = 0;
        for (const auto& w : scene.wedges) spans += w.span_deg;
        QVERIFY(qAbs(spans - 360.0) < 1e-6);
        QVERIFY(!overlaps_any(rects_of(scene, SceneText::Role::Percentage)));
    }

    // Bars never overlap: rows beyond the height are combined into the last bar.
    void screen_bars_combine_beyond_the_height_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("height_in");
        QTest::newRow("95 rows, tall") << 95 << 15.0;
        // At 100 dpi this leaves 400 pixels for 200 rows, or two pixels per row before any
        // margins.
        QTest::newRow("200 rows, small") << 200 << 4.0;
        QTest::newRow("8 rows") << 8 << 4.0;
    }
    void screen_bars_combine_beyond_the_height() {
        QFETCH(int, rows);
        QFETCH(double, height_in);
        const ChartInput input = input_of(many_rows(rows), false, ChartVariant::Screen);
        const ChartScene scene = screen_scene(input, QSizeF(6, height_in));
        const std::vector<QRectF> labels = rects_of(scene, SceneText::Role::Category);
        QVERIFY(!overlaps_any(labels));
        // Labels must not only be clear of each other but also lie completely within the figure.
        for (const QRectF& r : labels) QVERIFY(QRectF(QPointF(0, 0), scene.figure).contains(r));
        QVERIFY(QRectF(QPointF(0, 0), scene.figure).contains(scene.content));
        // Whether rows are combined is left to the layout. If they are not, each row must have its
        // own bar; if they are, the individual bars plus one combined bar must account for the
        // total.
        if (scene.combined_from < 0) {
            QCOMPARE(int(scene.bars.size()), rows);
            return;
        }
        QCOMPARE(int(scene.bars.size()), scene.combined_from + 1);
        QCOMPARE(scene.texts_of(SceneText::Role::Category).last(), export_service::COMBINED_ROW_NAME);
    }

    void pie_percentage_threshold_differs_by_variant() {
        // 6 % slice: labelled on screen (threshold 5), not in the image (threshold 7.0).
        const std::vector<CategorySummaryRow> rows = {row("A", -60.0), row("B", -34.0), row("C", -6.0)};
        const ChartScene screen = screen_scene(input_of(rows, true, ChartVariant::Screen), QSizeF(6, 6));
        // The three totals add up to 100, so each percentage equals the amount and can be read
        // straight from the rows.
        QCOMPARE(screen.texts_of(SceneText::Role::Percentage), (QStringList{"60,0 %", "34,0 %", "6,0 %"}));
        const auto image = export_service::render_chart_raster(input_of(rows, true, ChartVariant::Image, "Titel"));
        QCOMPARE(image.scene.texts_of(SceneText::Role::Percentage), (QStringList{"60,0 %", "34,0 %"}));
        QCOMPARE(image.scene.texts_of(SceneText::Role::Title), QStringList{"Titel"});
        QCOMPARE(screen.count(SceneText::Role::Title), 0);
    }

    void bar_value_labels_data() {
        QTest::addColumn<bool>("screen");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("expected");
        // Totals 5000, 4850, ...: screen threshold max(600, 320) over the six largest.
        QStringList first8, first6, image17, first16;
        // The last of the 17 totals is 3000 - 16 * 170 = 280.
        const auto r17 = many_rows(17, 3000, 170);  // 3000 ... 280
        for (int i = 0; i < 8; ++i) first8 << formatting::format_euro(many_rows(8)[size_t(i)].total_amount);
        // All ten rows are above the threshold of 600, the smallest being 3650, so it is the limit
        // of six labels that decides here.
        for (int i = 0; i < 6; ++i) first6 << formatting::format_euro(many_rows(10)[size_t(i)].total_amount);
        for (const auto& r : r17) {
            // The threshold is 240 and the smallest total 280, so all 17 labels are expected.
            if (std::abs(r.total_amount) >= 240.0) image17 << formatting::format_euro(r.total_amount);
        }
        for (const auto& r : many_rows(16, 3000, 170)) first16 << formatting::format_euro(r.total_amount);
        QTest::newRow("screen 8 rows: all") << true << 8 << first8;
        QTest::newRow("screen 10 rows: six largest") << true << 10 << first6;
        QTest::newRow("image 16 rows: all") << false << 16 << first16;
        QTest::newRow("image 17 rows: threshold") << false << 17 << image17;
    }
    void bar_value_labels() {
        QFETCH(bool, screen);
        QFETCH(int, rows);
        QFETCH(QStringList, expected);
        // Must build the same rows as the data slot did, including 3000 and 170 for the image
        // cases; otherwise the expected texts belong to other totals.
        const auto data = screen ? many_rows(rows) : many_rows(rows, 3000, 170);
        const ChartInput chart_input = input_of(data, false, screen ? ChartVariant::Screen : ChartVariant::Image, "T");
        const ChartScene scene =
            screen ? screen_scene(chart_input) : export_service::render_chart_raster(chart_input).scene;
        QCOMPARE(scene.texts_of(SceneText::Role::Value), expected);
        QVERIFY(!overlaps_any(rects_of(scene, SceneText::Role::Value)));
        QVERIFY(!overlaps_any(rects_of(scene, SceneText::Role::Category)));
        QVERIFY(!overlaps_any(rects_of(scene, SceneText::Role::Tick)));
    }

    void screen_bar_labels_only_above_threshold() {
        // Ten rows, the largest 1000: threshold max(120, 320) = 320 among the six largest.
        std::vector<CategorySummaryRow> rows;
        // The six largest end with -319 and -300. Both fall below 320, so only four labels remain,
        // with -330 as the smallest one shown. The comparison uses the size of an amount
        // regardless of its sign.
        for (double t : {-1000.0, 900.0, -500.0, -330.0, -319.0, -300.0, -200.0, 100.0, -50.0, -10.0}) {
            rows.push_back(row(QStringLiteral("R%1").arg(rows.size()), t));
        }
        const ChartScene scene = screen_scene(input_of(rows, false, ChartVariant::Screen));
        QCOMPARE(scene.texts_of(SceneText::Role::Value),
                 (QStringList{"-1.000,00 €", "900,00 €", "-500,00 €", "-330,00 €"}));
    }

    void value_range_follows_the_data_data() {
        QTest::addColumn<QList<double>>("totals");
        QTest::addColumn<double>("least");     // the axis reaches at least this far down ...
        QTest::addColumn<double>("greatest");  // ... and up
        QTest::addColumn<double>("lowest");    // and no further than these
        QTest::addColumn<double>("highest");
        // Least and greatest must be covered by the axis, lowest and highest must not be exceeded.
        // For -725 the minimum may lie between -1000 and -725, while the maximum must be exactly
        // 0.
        QTest::newRow("one expense") << QList<double>{-725.0} << -725.0 << 0.0 << -1000.0 << 0.0;
        QTest::newRow("income only") << QList<double>{2000.0, 500.0} << 0.0 << 2000.0 << 0.0 << 2600.0;
        QTest::newRow("both signs") << QList<double>{-300.0, 1000.0} << -300.0 << 1000.0 << -700.0 << 1400.0;
        QTest::newRow("small amounts") << QList<double>{-4.5, -2.0} << -4.5 << 0.0 << -7.0 << 0.0;
    }
    void value_range_follows_the_data() {
        QFETCH(QList<double>, totals);
        QFETCH(double, least);
        QFETCH(double, greatest);
        QFETCH(double, lowest);
        QFETCH(double, highest);
        std::vector<CategorySummaryRow> rows;
        for (double t : totals) rows.push_back(row(QStringLiteral("R%1").arg(rows.size()), t));
        // The scene is copied out of the temporary raster, so the pointer taken to it in the loop
        // below stays valid.
        const auto image = export_service::render_chart_raster(input_of(rows, false, ChartVariant::Image, "T")).scene;
        const ChartScene screen = screen_scene(input_of(rows, false, ChartVariant::Screen));
        for (const ChartScene* scene : {&image, &screen}) {
            QVERIFY2(scene->value_min <= least && scene->value_min >= lowest,
                     qPrintable(QString::number(scene->value_min)));
            QVERIFY2(scene->value_max >= greatest && scene->value_max <= highest,
                     qPrintable(QString::number(scene->value_max)));
            // Every value label inside the plot, clear of the category labels.
            for (const QRectF& r : rects_of(*scene, SceneText::Role::Value)) {
                QVERIFY(r.left() >= scene->plot.left() - 0.5);
                QVERIFY(r.right() <= scene->plot.right() + 0.5);
            }
            // The zero position is optional and is tested before it is read. With amounts of one
            // sign the range can end at 0, which puts the zero line on the edge of the plot; half
            // a pixel is allowed for that.
            QVERIFY(scene->zero_x && *scene->zero_x >= scene->plot.left() - 0.5 &&
                    *scene->zero_x <= scene->plot.right() + 0.5);
        }
    }

    void bar_labels_are_shortened_per_variant() {
        // The name has 44 characters and exceeds both limits. The image keeps the first 25 and
        // adds an ellipsis, giving "Versicherungen > Kfz > Ha…".
        const QString long_name = QStringLiteral("Versicherungen > Kfz > Haftpflicht und Kasko");
        const std::vector<CategorySummaryRow> rows = {row(long_name, -100.0)};
        const auto image = export_service::render_chart_raster(input_of(rows, false, ChartVariant::Image, "T")).scene;
        QCOMPARE(image.texts_of(SceneText::Role::Category), QStringList{long_name.left(25) + QStringLiteral("…")});
        const ChartScene screen = screen_scene(input_of(rows, false, ChartVariant::Screen));
        QCOMPARE(screen.texts_of(SceneText::Role::Category), QStringList{formatting::shorten_label(long_name, 30)});
        QCOMPARE(image.texts_of(SceneText::Role::AxisLabel), QStringList{"Betrag in €"});
    }

    void nothing_is_clipped_in_the_image_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("rows");
        QTest::newRow("pie 1") << "pie" << 1;
        QTest::newRow("pie 9") << "pie" << 9;
        QTest::newRow("bar 1") << "bar" << 1;
        QTest::newRow("bar 5") << "bar" << 5;
        QTest::newRow("bar 18") << "bar" << 18;
    }
    void nothing_is_clipped_in_the_image() {
        QFETCH(QString, kind);
        QFETCH(int, rows);
        // These arguments keep all totals at five digits, even the eighteenth at 25308.43, so the
        // value labels are wide. Together with the long first name this strains the space on both
        // sides of the bars.
        auto data = many_rows(rows, 98765.43, 4321.0);
        data.front().category_name = QStringLiteral("Eine sehr lange Kategorie > Unterkategorie > Detail");
        const bool pie = kind == QLatin1String("pie");
        const auto raster = export_service::render_chart_raster(
            input_of(data, pie, ChartVariant::Image, QStringLiteral("Auswertung – 01.01.2025 bis 31.12.2025")));
        const QRectF image_rect(QPointF(0, 0), QSizeF(raster.image.size()));
        for (const SceneText& t : raster.scene.texts) {
            QVERIFY2(image_rect.contains(t.rect.translated(-raster.offset)), qPrintable(t.text));
        }
        // Border pixels are background: the crop margin keeps content off the edge.
        for (int x = 0; x < raster.image.width(); x += 7) {
            QCOMPARE(raster.image.pixelColor(x, 0), QColor(Qt::white));
            QCOMPARE(raster.image.pixelColor(x, raster.image.height() - 1), QColor(Qt::white));
        }
        QVERIFY(!overlaps_any(rects_of(raster.scene, SceneText::Role::Value)));
        // The PNG is rendered even when no dump folder is set, because the argument is evaluated
        // before dump() looks at the variable.
        dump(QStringLiteral("clip_%1_%2").arg(kind).arg(rows),
             export_service::render_chart_png(
                 input_of(data, pie, ChartVariant::Image, QStringLiteral("Auswertung – 01.01.2025 bis 31.12.2025"))));
    }

    void axis_ticks_are_german_numbers() {
        // One negative and one large positive total, so that the axis needs a minus sign as well
        // as thousands separators.
        const std::vector<CategorySummaryRow> rows = {row("A", -15000.0), row("B", 100000.0)};
        for (ChartVariant variant : {ChartVariant::Screen, ChartVariant::Image}) {
            const ChartInput input = input_of(rows, false, variant, "T");
            const ChartScene scene = variant == ChartVariant::Screen ? screen_scene(input)
                                                                     : export_service::render_chart_raster(input).scene;
            const QStringList ticks = scene.texts_of(SceneText::Role::Tick);
            QVERIFY(!ticks.isEmpty());
            bool thousands = false;
            for (const QString& tick : ticks) {
                // Ticks use the typographic minus U+2212, which the pattern below allows in front.
                // The value labels on the bars, in contrast, use the plain hyphen.
                QVERIFY2(!tick.contains(QLatin1Char('-')), qPrintable(tick));
                QVERIFY2(
                    QRegularExpression(QStringLiteral("^\u2212?\\d{1,3}(\\.\\d{3})*(,\\d+)?$")).match(tick).hasMatch(),
                    qPrintable(tick));
                if (tick.contains(QLatin1Char('.'))) thousands = true;
            }
            // The pattern would also accept an axis whose numbers are all below 1000, so at least
            // one tick has to show a grouping dot.
            QVERIFY(thousands);
        }
    }

    void empty_screen_chart_shows_message() {
        // With no rows, the layout returns a scene holding a message instead of slices, bars or
        // axes; both chart kinds must handle this.
        const ChartScene scene = screen_scene(input_of({}, true, ChartVariant::Screen));
        QCOMPARE(scene.texts_of(SceneText::Role::Message), QStringList{"Keine Daten für das Diagramm vorhanden."});
        QVERIFY(scene.wedges.empty() && !scene.axes);
        const ChartScene bars = screen_scene(input_of({}, false, ChartVariant::Screen));
        QCOMPARE(bars.count(SceneText::Role::Message), 1);
        QVERIFY(bars.bars.empty() && !bars.axes);
    }
};

// Laying out and painting text needs a GUI application object for the fonts, which this macro
// creates before the tests run.
QTEST_MAIN(TestChartRendering)
#include "test_chart_rendering.moc"
