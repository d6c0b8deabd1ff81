/*
 * Turns an account's daily balances and its stated balances into a step line with round marks, a
 * value grid and a legend. balance_chart_data gathers the input, BalanceChart::set_data keeps it
 * and asks for a repaint, and paintEvent passes it to paint_balance_chart. Both axes come from
 * span_of, which looks at days and marks together; grid, line and marks share this scale and
 * therefore fit each other. Amounts stay in whole cents until they become a coordinate or a label.
 */
#include "app/ui/main_window/balance_chart.h"

#include "app/formatting.h"
#include "app/import_service/stated_balances.h"

#include <QDate>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Space kept free around the plot: amounts on the left, dates below, the legend above.
constexpr double LEFT_ROOM = 96;
constexpr double BOTTOM_ROOM = 28;
constexpr double TOP_ROOM = 30;
constexpr double RIGHT_ROOM = 16;
constexpr double MARK_RADIUS = 5;
// The number of grid steps aimed at; rounding the step and both ends can give a different number.
constexpr int Y_TICKS = 4;

// Range of both axes, with days as Julian day numbers so that distances are plain subtraction.
// After span_of, low is at most 0, high at least 0, both are multiples of step, and high is
// greater than low.
struct Span {
    qint64 first_day = 0;
    qint64 last_day = 0;
    qint64 low = 0;
    qint64 high = 0;
    qint64 step = 100;  // between grid lines: 1, 2 or 5 times a power of ten, in cents
};

// The smallest step of 1, 2 or 5 times a power of ten that is at least `least`.
qint64 round_step(qint64 least) {
    // Tries 1, 2, 5, 10, 20, 50 and so on in rising order, so the first hit is the smallest. For
    // 2600 it passes 1000 and 2000 and returns 5000.
    for (qint64 power = 1;; power *= 10) {
        for (const qint64 factor : {1, 2, 5}) {
            if (factor * power >= least) return factor * power;
        }
    }
}

// Integer division cuts towards zero, which would round negative values up; the shift by step - 1
// corrects that. With step 100, 250 gives 200 and -250 gives -349 / 100 = -3, so -300.
qint64 floor_to(qint64 value, qint64 step) { return (value >= 0 ? value : value - step + 1) / step * step; }
// Rounds up by mirroring floor_to: 250 becomes -250, then -300, and comes back as 300.
qint64 ceil_to(qint64 value, qint64 step) { return -floor_to(-value, step); }

// Finds the range that covers each day and mark with a readable date; entries with an unreadable
// date are left out. Without any usable entry the amounts run from 0 to 100 cents.
Span span_of(const BalanceChartData& data) {
    Span s;
    bool any = false;
    auto take = [&](const QString& date, qint64 cents) {
        const QDate parsed = QDate::fromString(date, Qt::ISODate);
        if (!parsed.isValid()) return;
        const qint64 day = parsed.toJulianDay();
        if (!any) {
            // The first entry sets the range instead of widening it; starting from the default day
            // 0 would stretch the time axis over thousands of years.
            s = {day, day, cents, cents};
            any = true;
            return;
        }
        s.first_day = std::min(s.first_day, day);
        s.last_day = std::max(s.last_day, day);
        s.low = std::min(s.low, cents);
        s.high = std::max(s.high, cents);
    };
    for (const auto& day : data.days) take(day.date, day.cents);
    for (const auto& mark : data.marks) take(mark.date, mark.stated);
    // Zero stays in view, so that a balance below it reads as one.
    s.low = std::min<qint64>(s.low, 0);
    s.high = std::max<qint64>(s.high, 0);
    // Whole grid steps at both ends, so that every label is a round amount.
    s.step = round_step(std::max<qint64>(100, (s.high - s.low + Y_TICKS - 1) / Y_TICKS));
    // Example: amounts from -5000 to 123456 cents need a step of at least 32114, rounded to 50000.
    // The axis then runs from -50000 to 150000 with five grid lines.
    s.low = floor_to(s.low, s.step);
    // At least one step of height, so that value_y does not divide by zero.
    s.high = std::max(ceil_to(s.high, s.step), s.low + s.step);
    return s;
}

}  // namespace

BalanceChartData balance_chart_data(qint64 account_id) {
    BalanceChartData data;
    data.days = balance_service::balance_history(account_id);
    for (const auto& check : balance_service::check_balances(account_id).checks) {
        // The date is converted to the day at whose end the balance holds, so that a mark lines up
        // with the daily history. Any status other than "abweichung" is drawn in the agreeing
        // colour.
        data.marks.push_back({import_service::end_of_day_date(check.date, check.at_day_start), check.stated,
                              check.status == QLatin1String("abweichung")});
    }
    return data;
}

// The negative values move the right and bottom edges inwards: bounds of 420 by 220 leave a plot
// of 308 by 162.
QRectF balance_chart_plot_area(const QRectF& bounds) {
    return bounds.adjusted(LEFT_ROOM, TOP_ROOM, -RIGHT_ROOM, -BOTTOM_ROOM);
}

namespace {

// Screen coordinates grow downwards, so the height is taken off the bottom edge. With low -50000
// and high 150000, zero lies a quarter of the way up.
double value_y(const Span& s, const QRectF& area, qint64 cents) {
    return area.bottom() - area.height() * double(cents - s.low) / double(s.high - s.low);
}

}  // namespace

// Works out the span from the data itself, so callers get the scale of the painted grid without
// passing it in.
QPointF balance_chart_position(const BalanceChartData& data, const QRectF& area, const QString& date, qint64 cents) {
    const Span s = span_of(data);
    const QDate day = QDate::fromString(date, Qt::ISODate);
    // The middle is used when the date is unreadable or all data falls on one day, where the
    // division below would be by zero.
    double x = area.center().x();
    if (day.isValid() && s.last_day != s.first_day) {
        x = area.left() + area.width() * double(day.toJulianDay() - s.first_day) / double(s.last_day - s.first_day);
    }
    return {x, value_y(s, area, cents)};
}

void paint_balance_chart(QPainter& painter, const QRectF& bounds, const BalanceChartData& data) {
    // Each way out of this function needs the matching restore(), including the early return for
    // empty data.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(bounds, Qt::white);
    const QColor text_color(QStringLiteral("#334155"));
    painter.setPen(text_color);
    if (data.empty()) {
        painter.drawText(bounds, Qt::AlignCenter,
                         QStringLiteral("Für dieses Konto gibt es noch keine Buchungen und "
                                        "keine Salden."));
        painter.restore();
        return;
    }
    const QRectF area = balance_chart_plot_area(bounds);
    const Span s = span_of(data);
    const QFontMetricsF metrics(painter.font());

    // Value grid with labels on the left; the zero line a little stronger.
    for (qint64 cents = s.low; cents <= s.high; cents += s.step) {
        // Both ends are multiples of the step, so the loop meets the lowest line, the highest line
        // and zero exactly.
        const double y = value_y(s, area, cents);
        painter.setPen(QPen(QColor(QStringLiteral("#E2E8F0")), 1));
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        painter.setPen(text_color);
        const QString label = formatting::format_euro(double(cents) / 100.0);
        painter.drawText(QRectF(bounds.left(), y - metrics.height() / 2, LEFT_ROOM - 8, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, label);
    }
    const double zero_y = value_y(s, area, 0);
    painter.setPen(QPen(QColor(QStringLiteral("#94A3B8")), 1));
    painter.drawLine(QPointF(area.left(), zero_y), QPointF(area.right(), zero_y));

    // First and last day under the axis.
    painter.setPen(text_color);
    const QDate first = QDate::fromJulianDay(s.first_day);
    const QDate last = QDate::fromJulianDay(s.last_day);
    const QRectF date_row(area.left(), area.bottom() + 6, area.width(), metrics.height());
    painter.drawText(date_row, Qt::AlignLeft | Qt::AlignVCenter, formatting::format_date_display(first));
    // With a single day the date is written once instead of at both ends.
    if (last != first) {
        painter.drawText(date_row, Qt::AlignRight | Qt::AlignVCenter, formatting::format_date_display(last));
    }

    // The balance as steps: it holds from the end of one day until the next booking.
    if (!data.days.empty()) {
        QPainterPath path;
        // front() needs the check above: an account can have marks without any days, and such data
        // is not empty().
        QPointF previous = balance_chart_position(data, area, data.days.front().date, data.days.front().cents);
        path.moveTo(previous);
        for (size_t i = 1; i < data.days.size(); ++i) {
            const QPointF next = balance_chart_position(data, area, data.days[i].date, data.days[i].cents);
            // First across at the old balance, then straight up or down on the new day: from (10,
            // 80) to (40, 50) the corner is at (40, 80).
            path.lineTo(QPointF(next.x(), previous.y()));
            path.lineTo(next);
            previous = next;
        }
        painter.setPen(QPen(QColor(BALANCE_LINE_COLOR), 2));
        // With a brush set, drawPath would fill the area enclosed by the steps.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }

    // Differing marks last, so that none hides under an agreeing one.
    for (const bool differing : {false, true}) {
        const QColor color(differing ? BALANCE_DIFFERS_COLOR : BALANCE_AGREES_COLOR);
        for (const auto& mark : data.marks) {
            if (mark.differs != differing) continue;
            painter.setPen(QPen(Qt::white, 1.5));
            painter.setBrush(color);
            painter.drawEllipse(balance_chart_position(data, area, mark.date, mark.stated), MARK_RADIUS, MARK_RADIUS);
        }
    }

    // Legend above the plot.
    double x = area.left();
    const double legend_y = bounds.top() + TOP_ROOM / 2;
    // Draws one entry at x and moves x past it, so the order of the calls is the order from left
    // to right. The circle is centred in the 18 units that a line sample takes up.
    auto legend = [&](const QString& color, const QString& label, bool line) {
        painter.setPen(line ? QPen(QColor(color), 2) : QPen(Qt::white, 1.5));
        painter.setBrush(line ? QBrush(Qt::NoBrush) : QBrush(QColor(color)));
        if (line) {
            painter.drawLine(QPointF(x, legend_y), QPointF(x + 18, legend_y));
        } else {
            painter.drawEllipse(QPointF(x + 9, legend_y), MARK_RADIUS, MARK_RADIUS);
        }
        painter.setPen(text_color);
        const double width = metrics.horizontalAdvance(label);
        painter.drawText(QRectF(x + 24, legend_y - metrics.height() / 2, width + 2, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, label);
        x += 24 + width + 18;
    };
    legend(BALANCE_LINE_COLOR, QStringLiteral("Kontostand laut Buchungen"), true);
    legend(BALANCE_AGREES_COLOR, QStringLiteral("Saldo stimmt"), false);
    legend(BALANCE_DIFFERS_COLOR, QStringLiteral("Saldo weicht ab"), false);
    painter.restore();
}

BalanceChart::BalanceChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("balanceChart"));
    setAccessibleName(QStringLiteral("Kontostand im Zeitverlauf"));
    setMinimumSize(420, 220);
}

void BalanceChart::set_data(BalanceChartData data) {
    data_ = std::move(data);
    // Only schedules the repaint; the painting happens later in paintEvent.
    update();
}

void BalanceChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint_balance_chart(painter, QRectF(rect()), data_);
}
