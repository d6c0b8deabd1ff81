#pragma once
// One chart renderer for the screen, the PNG image and the PDF report: pie of
// the absolute totals, horizontal bars of the signed totals. It works in figure
// units (inches, points) at a given resolution, so the same code paints into a
// widget, a QImage or a PDF page.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "app/reporting/transaction_rows.h"

#include <optional>
#include <vector>

class QPainter;
class QPaintDevice;

namespace export_service {

inline const QString BAR_INCOME_COLOR = QStringLiteral("#2E7D32");
inline const QString BAR_EXPENSE_COLOR = QStringLiteral("#C62828");
inline const QString BAR_NEUTRAL_COLOR = QStringLiteral("#6E6E6E");

// The row that stands for every row left out of a chart. Its name differs
// from every category name (the default category "Sonstiges" among them).
inline const QString COMBINED_ROW_NAME = QStringLiteral("Weitere Kategorien");
inline const QString COMBINED_ROW_COLOR = QStringLiteral("#94A3B8");
// A pie keeps one palette colour per slice: beyond this many rows, the rest
// share one slice.
inline constexpr int PIE_SLICE_LIMIT = 20;

// Tableau 20 in its published order.
extern const QStringList TAB20_COLORS;
QString pie_color(int index);  // index modulo 20

QString bar_color_for_amount(double amount);
// A text stays as it is; three or more components in 0..1 become "#rrggbb";
// anything else gives "#999999".
QString rgba_to_hex(const QVariant& value);
QString chart_kind_label(const QString& chart_kind);
QString chart_scope_label(const QString& chart_scope);

enum class ChartVariant { Screen, Image };

// What to draw: the rows as given, no filtering and no reordering.
struct ChartInput {
    bool pie = false;
    ChartVariant variant = ChartVariant::Image;
    QStringList labels;          // full category names
    std::vector<double> totals;  // signed totals
    QString title;               // empty: no title
};

// One per input row; rows folded into a pie's combined slice get its colour.
QStringList chart_colors(const ChartInput& chart_input);

// Figure size in inches and placement size in the PDF in millimetres.
QSizeF image_figure_inches(bool pie, int row_count);
QSizeF image_placement_mm(bool pie, int row_count);
inline constexpr double IMAGE_DPI = 150.0;
inline constexpr double SCREEN_DPI = 100.0;

// The laid-out chart: everything to paint, in device pixels of the figure.
struct SceneText {
    enum class Role { Title, Percentage, Value, Category, Tick, AxisLabel, Message };
    Role role;
    QString text;
    QRectF rect;    // the text itself
    double points;  // font size
    bool semi_bold = false;
    QColor color;
    int align = 0;       // Qt::Alignment inside rect
    double box_pad = 0;  // > 0: rounded white box around the text
    double box_opacity = 1;
};

struct SceneWedge {
    QPointF center;
    double radius;
    double start_deg;  // Qt convention: counter-clockwise from 3 o'clock
    double span_deg;
    QColor color;
};

struct SceneBar {
    QRectF rect;
    QColor color;
};

struct ChartScene {
    QSizeF figure;  // device pixels
    double dpi = 0;
    QRectF plot;  // plot area
    bool axes = false;
    std::vector<SceneWedge> wedges;
    std::vector<SceneBar> bars;
    std::vector<double> grid_x;  // dashed value grid lines
    std::optional<double> zero_x;
    std::vector<double> value_ticks_x;
    std::vector<double> category_ticks_y;
    std::vector<SceneText> texts;
    QColor zero_color;
    double value_min = 0;  // value axis range
    double value_max = 0;
    QRectF content;  // bounding box of everything drawn
    // Input rows from this index on are drawn as one combined row; -1: none.
    int combined_from = -1;

    int count(SceneText::Role role) const;
    QStringList texts_of(SceneText::Role role) const;
};

// Lays the chart out for a figure of `figure_px` device pixels at `dpi` pixels
// per inch; text is measured on `device`.
ChartScene layout_chart(const ChartInput& chart_input, const QSizeF& figure_px, double dpi, QPaintDevice* device);
// Paints a scene with the painter's current transform (figure origin at 0,0).
void paint_scene(QPainter& painter, const ChartScene& scene);

// The image variant at 150 dpi, cropped to the drawn content plus a small
// margin; `offset` maps scene coordinates to image pixels (image = scene - offset).
struct RasterChart {
    QImage image;
    ChartScene scene;
    QPointF offset;
};
RasterChart render_chart_raster(const ChartInput& chart_input);
// The same as PNG bytes.
QByteArray render_chart_png(const ChartInput& chart_input);
// Paints the image variant into `target` (device pixels of the painter's
// device), scaled uniformly to fit and centred horizontally: vector output for the PDF.
void paint_chart_into(QPainter& painter, const ChartInput& chart_input, const QRectF& target);

// Rows of the chart: by scope ("expense": each row's expense part, "income": its
// income part, else the net totals), totals of at least 0.0001 in absolute value,
// by the selected names, ordered by absolute total (stable).
std::vector<reporting::CategorySummaryRow> filter_chart_rows(
    const std::vector<reporting::CategorySummaryRow>& rows, const QString& chart_scope = QStringLiteral("all"),
    const std::optional<QStringList>& selected_category_names = std::nullopt);

// The first `keep` rows and one row COMBINED_ROW_NAME with the rest's totals
// and counts; the rows unchanged when there are at most `keep`.
std::vector<reporting::CategorySummaryRow> combine_chart_rows(const std::vector<reporting::CategorySummaryRow>& rows,
                                                              int keep);

struct PdfChartRows {
    std::vector<reporting::CategorySummaryRow> rows;
    QString note;  // empty when nothing was left out or combined
};
// At most 8 slices plus the combined row for a pie, at most 18 bars.
PdfChartRows prepare_pdf_chart_rows(const std::vector<reporting::CategorySummaryRow>& rows, const QString& chart_kind);
inline const QString BAR_LIMIT_NOTE = QStringLiteral(
    "Das Balkendiagramm zeigt die 18 größten Kategorien; die vollständigen Summen stehen in der Tabelle "
    "„Kategoriesummen“.");

ChartInput chart_input_for_rows(const std::vector<reporting::CategorySummaryRow>& rows, const QString& chart_kind,
                                ChartVariant variant, const QString& title = QString());

struct ChartImage {
    QByteArray png;
    double width_mm = 0;  // placement size in the PDF
    double height_mm = 0;
    QStringList colors;  // one per drawn row
};
// Draws the rows as given (image variant).
ChartImage build_chart_image(const std::vector<reporting::CategorySummaryRow>& rows, const QString& chart_kind,
                             const QString& title);

// Label shortening of the two variants.
QString shorten_image_label(const QString& label);

}  // namespace export_service
