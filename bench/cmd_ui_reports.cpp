// ui-refresh-reports: builds the Reports tab offscreen on the current data
// folder and times its full refresh (with comparison and budget history) and
// one chart redraw.
#include "bench/bench.h"

#include "app/database.h"
#include "app/ui/main_window/reports_chart.h"
#include "app/ui/main_window/reports_tab.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// findData() gives -1 for a value the combo does not hold; the current selection then stays as it
// is.
void select_data(QComboBox* combo, const QString& data) {
    const int index = combo->findData(data);
    if (index >= 0) combo->setCurrentIndex(index);
}

// Both values are in milliseconds; -1 stands for not measured.
struct Timing {
    qint64 best = -1;
    qint64 median = -1;
};

// Runs fn, then the events it posted, and times both together. The repeat count must be at least
// 1, as front() on an empty vector is undefined. After sorting, the first value is the best and
// the one at size / 2 the median: 9, 5, 7, 6, 8 gives 5 and 7. With an even count it is the upper
// of the two middle values, so 4, 5, 6, 7 gives 6.
template <typename Fn>
Timing time_runs(int repeat, Fn&& fn) {
    std::vector<qint64> runs;
    QElapsedTimer timer;
    for (int i = 0; i < repeat; ++i) {
        timer.start();
        fn();
        QApplication::processEvents();
        runs.push_back(timer.elapsed());
    }
    std::sort(runs.begin(), runs.end());
    return {runs.front(), runs[runs.size() / 2]};
}

int cmd_ui_refresh_reports(const QStringList& args) {
    database::init_db();
    // Five runs by default, so that the median means something. The lower bound of 1 also keeps
    // the precondition of time_runs().
    const int repeat =
        std::max(1, bench::option(args, QStringLiteral("--repeat")).value_or(QStringLiteral("5")).toInt());
    const QString from = bench::option(args, QStringLiteral("--from")).value_or(QStringLiteral("2024-01-01"));
    const QString to = bench::option(args, QStringLiteral("--to")).value_or(QStringLiteral("2024-12-31"));
    const QString kind = bench::option(args, QStringLiteral("--kind")).value_or(QStringLiteral("pie"));
    const QString compare =
        bench::option(args, QStringLiteral("--compare")).value_or(QStringLiteral("previous_period"));
    const QString history = bench::option(args, QStringLiteral("--history")).value_or(QStringLiteral("months"));
    const bool all_period = bench::has_flag(args, QStringLiteral("--all"));

    QElapsedTimer timer;
    timer.start();
    auto tab = std::make_unique<ReportsTab>();
    tab->resize(1600, 1100);
    tab->show();
    QApplication::processEvents();
    const qint64 construct_ms = timer.elapsed();

    // Set the filters without their own refreshes, then time refresh() alone.
    {
        // The blockers silence the four combos only until this block ends, so the tab reacts
        // normally again before the timing starts.
        const QSignalBlocker b1(tab->period_combo), b2(tab->compare_combo), b3(tab->history_combo),
            b4(tab->chart_type_combo);
        // Text that is no ISO date gives an invalid QDate, which setDate() ignores, so the edit
        // keeps its earlier date.
        tab->date_from_edit->setDate(QDate::fromString(from, Qt::ISODate));
        tab->date_to_edit->setDate(QDate::fromString(to, Qt::ISODate));
        select_data(tab->period_combo, all_period ? QStringLiteral("all") : QStringLiteral("custom"));
        select_data(tab->compare_combo, compare);
        select_data(tab->history_combo, history);
        select_data(tab->chart_type_combo, kind);
    }
    // The chart is timed after this, so the tab has been refreshed at least once by then.
    const Timing refresh = time_runs(repeat, [&] { tab->refresh(); });
    // repaint() paints before it returns, unlike update(), which only schedules a paint, so the
    // drawing itself falls inside the timed span.
    const Timing chart = time_runs(repeat, [&] {
        tab->update_chart();
        tab->chart_canvas->repaint();
    });
    bench::print_line(QStringLiteral("tab=reports rows=%1 kind=%2 construct_ms=%3 refresh_ms=%4 refresh_median_ms=%5 "
                                     "chart_ms=%6 chart_median_ms=%7")
                          .arg(tab->current_summary_rows.size())
                          .arg(kind)
                          .arg(construct_ms)
                          .arg(refresh.best)
                          .arg(refresh.median)
                          .arg(chart.best)
                          .arg(chart.median));
    return 0;
}

// Registers the command during static initialisation; main() passes it the arguments that follow
// the command name.
const bench::Registration ui_refresh_reports(
    QStringLiteral("ui-refresh-reports"),
    QStringLiteral("ui-refresh-reports [--from D] [--to D] [--all] [--kind pie|bar] [--compare MODE] "
                   "[--history none|months|quarters] [--repeat N]"),
    cmd_ui_refresh_reports);

}  // namespace
