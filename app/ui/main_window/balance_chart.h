#pragma once
// One account's balance over time as a line, with the stated balances marked
// on it: a point that agrees in the accent colour, a differing one in red.
// Painted by one function, so the widget and a test's image show the same.
#include "app/balance_service.h"

#include <QRectF>
#include <QString>
#include <QWidget>

#include <vector>

class QPainter;

struct BalanceChartMark {
    QString date;  // the day at whose end the balance holds, ISO
    qint64 stated = 0;
    bool differs = false;
};

struct BalanceChartData {
    std::vector<balance_service::BalanceDay> days;  // by date
    std::vector<BalanceChartMark> marks;
    bool empty() const { return days.empty() && marks.empty(); }
};

inline const QString BALANCE_LINE_COLOR = QStringLiteral("#2563EB");
inline const QString BALANCE_AGREES_COLOR = QStringLiteral("#16A34A");
inline const QString BALANCE_DIFFERS_COLOR = QStringLiteral("#DC2626");

// The account's history and its checks, read from the balance service.
BalanceChartData balance_chart_data(qint64 account_id);

// Where the chart puts a value of `date` inside `area`; both axes span the data.
QPointF balance_chart_position(const BalanceChartData& data, const QRectF& area, const QString& date, qint64 cents);
// The plot area inside the whole rectangle, after room for the axis labels.
QRectF balance_chart_plot_area(const QRectF& bounds);
void paint_balance_chart(QPainter& painter, const QRectF& bounds, const BalanceChartData& data);

class BalanceChart : public QWidget {
    Q_OBJECT
public:
    explicit BalanceChart(QWidget* parent = nullptr);

    void set_data(BalanceChartData data);
    const BalanceChartData& data() const { return data_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BalanceChartData data_;
};
