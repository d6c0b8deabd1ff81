#pragma once
// The chart of the Reports tab: a canvas that paints the export engine's
// screen chart, the sizing rule for the chart area and the legend cards.
#include "app/export_service/chart_rendering.h"

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

// Pixel size of the canvas and the figure height in inches for n rows.
struct ChartAreaSize {
    int width = 0;
    int height = 0;               // limited to 360..1500
    double figure_height_in = 0;  // from the unlimited height
};
ChartAreaSize chart_area_size(int row_count, const QString& chart_kind, const QStringList& labels);

// The legend cards as rich text; names, colours and amounts are escaped.
QString chart_legend_html(const QStringList& labels, const std::vector<double>& amounts,
                          const std::vector<int>& booking_counts, const QString& chart_kind,
                          const QStringList& colors);

// Shows one figure. Every set_chart() replaces the whole drawing; the layout is
// computed for the canvas's pixel size at 100 pixels per inch.
class ChartCanvas : public QWidget {
    Q_OBJECT
public:
    explicit ChartCanvas(QWidget* parent = nullptr);

    void set_chart(const export_service::ChartSpec& chart);
    const export_service::ChartSpec& chart() const { return chart_; }
    // The layout for the current size, computed when first needed after a change.
    const export_service::ChartScene& scene() const;

    // Size of the drawing surface in inches (the figure).
    void set_figure_size_inches(const QSizeF& size);
    QSizeF figure_size_inches() const { return figure_inches_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    export_service::ChartSpec chart_;
    mutable export_service::ChartScene scene_;
    mutable bool scene_dirty_ = true;
    QSizeF figure_inches_{6.0, 3.2};
};
