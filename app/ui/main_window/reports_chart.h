#pragma once
// The chart of the Reports tab: a canvas that paints the export engine's
// screen chart, the sizing rule for the chart area and the legend cards.
#include "app/export_service/chart_rendering.h"

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

// The chart follows the visible chart area, so that it is seen whole and centred
// at every panel width; only an area smaller than this scrolls.
inline constexpr int CHART_MIN_WIDTH = 320;
inline constexpr int CHART_MIN_HEIGHT = 300;

// The legend as rich text, one line per category: colour, number and name,
// share, amount. `shorten` (absent: whole names) elides a name to the room
// the legend has; names, colours and amounts are escaped.
QString chart_legend_html(const QStringList& labels, const std::vector<double>& amounts,
                          const std::vector<int>& booking_counts, const QString& chart_kind, const QStringList& colors,
                          const std::function<QString(const QString&)>& shorten = {});
// What a legend line's tooltip says: the whole name, its kind (the category's, as
// stored: "income", "expense", "neutral"; by the sign when empty), bookings, share and amount.
QString chart_legend_tooltip(const QString& label, double amount, int booking_count, double absolute_total,
                             const QString& kind = QString());
// The chart as text for a screen reader: title, then one line per category with its figures.
QString chart_description(const QString& title, const QStringList& labels, const std::vector<double>& amounts);

// Shows one figure. Every set_chart() replaces the whole drawing; the layout is
// computed for the canvas's pixel size at 100 pixels per inch.
class ChartCanvas : public QWidget {
    Q_OBJECT
public:
    explicit ChartCanvas(QWidget* parent = nullptr);

    void set_chart(const export_service::ChartInput& chart);
    const export_service::ChartInput& chart() const { return chart_; }
    // The layout for the current size, computed when first needed after a change.
    const export_service::ChartScene& scene() const;

    // Size of the drawing surface in inches (the figure): the canvas at 100 pixels per inch.
    QSizeF figure_size_inches() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    export_service::ChartInput chart_;
    mutable export_service::ChartScene scene_;
    mutable bool scene_dirty_ = true;
};
