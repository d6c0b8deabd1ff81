// ui-refresh: builds tabs offscreen on the current data folder and times their
// construction and one refresh. To add a tab, append an entry to tab_benches().
#include "bench/bench.h"
#include "bench/process_stats.h"

#include "app/database.h"
#include "app/ui/main_window/transactions_model.h"
#include "app/ui/main_window/transactions_tab.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableWidget>

#include <functional>
#include <memory>
#include <vector>

namespace {

// One entry per tab. The three callbacks belong together: refresh and describe downcast the widget
// to the type that build created, so an entry that mixes tab types is undefined behaviour.
struct TabBench {
    QString name;
    std::function<std::unique_ptr<QWidget>()> build;
    std::function<void(QWidget&)> refresh;
    // One short figure about what the tab shows (rows etc.), for the output line.
    std::function<QString(QWidget&)> describe;
};

std::vector<TabBench> tab_benches() {
    return {
        {QStringLiteral("transactions"), [] { return std::make_unique<TransactionsTab>([] {}); },
         [](QWidget& tab) { static_cast<TransactionsTab&>(tab).refresh(); },
         [](QWidget& tab) {
             return QStringLiteral("rows=%1").arg(static_cast<TransactionsTab&>(tab).model->rowCount());
         }},
    };
}

int cmd_ui_refresh(const QStringList& args) {
    database::init_db();
    // Without --tab the name stays empty and every entry runs.
    const QString only = bench::option(args, QStringLiteral("--tab")).value_or(QString());
    // toInt() gives 0 for text that is no number, so "abc", "0" and "-3" all end up as one run.
    const int repeat =
        std::max(1, bench::option(args, QStringLiteral("--repeat")).value_or(QStringLiteral("1")).toInt());
    bool any = false;
    for (const TabBench& entry : tab_benches()) {
        if (!only.isEmpty() && entry.name != only) continue;
        any = true;
        QElapsedTimer timer;
        timer.start();
        // The tab lives for one pass of the loop, so it is destroyed before the next entry is
        // built. Showing it and processing events inside the timed span counts the first layout
        // and paint as construction.
        std::unique_ptr<QWidget> tab = entry.build();
        tab->resize(1600, 900);
        tab->show();
        QApplication::processEvents();
        const qint64 construct_ms = timer.elapsed();
        // Wall time is what the user waits; CPU time is steadier on a busy machine.
        qint64 best_ms = -1;
        // -1 means no run yet. Wall and CPU minimum are kept separately and may come from
        // different runs: 40 ms wall with 30 ms CPU, then 35 with 32, gives 35 and 30.
        qint64 best_cpu_ms = -1;
        for (int i = 0; i < repeat; ++i) {
            timer.restart();
            const qint64 cpu_start = bench::process_cpu_ms();
            entry.refresh(*tab);
            QApplication::processEvents();
            const qint64 ms = timer.elapsed();
            const qint64 cpu_ms = bench::process_cpu_ms() - cpu_start;
            if (best_ms < 0 || ms < best_ms) best_ms = ms;
            if (best_cpu_ms < 0 || cpu_ms < best_cpu_ms) best_cpu_ms = cpu_ms;
        }
        // The peak belongs to the whole process, so the line of a later tab also covers the tabs
        // measured before it.
        bench::print_line(QStringLiteral("tab=%1 %2 construct_ms=%3 refresh_ms=%4 refresh_cpu_ms=%5 peak_rss_mb=%6")
                              .arg(entry.name, entry.describe(*tab))
                              .arg(construct_ms)
                              .arg(best_ms)
                              .arg(best_cpu_ms)
                              .arg(bench::peak_rss_mb(), 0, 'f', 1));
    }
    // Reached only when --tab names no entry; 2 is also what main() returns for an unknown
    // command.
    if (!any) {
        bench::print_line(QStringLiteral("unknown tab: %1").arg(only));
        return 2;
    }
    return 0;
}

// Constructing this object at program start puts the command into the registry, before main()
// looks it up.
const bench::Registration ui_refresh_cmd(QStringLiteral("ui-refresh"),
                                         QStringLiteral("ui-refresh [--tab NAME] [--repeat N]"), cmd_ui_refresh);

}  // namespace
