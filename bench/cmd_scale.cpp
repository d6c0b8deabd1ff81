// app-startup: the application's start-up path, offscreen, timed until the main
// window is exposed, then one refresh of every tab that shows stored data.
#include "bench/bench.h"
#include "bench/process_stats.h"

#include "app/config.h"
#include "app/database.h"
#include "app/ui/branding.h"
#include "app/ui/main_window/budgets_tab.h"
#include "app/ui/main_window/categories_tab.h"
#include "app/ui/main_window/imports_tab.h"
#include "app/ui/main_window/main_window.h"
#include "app/ui/main_window/reports_tab.h"
#include "app/ui/main_window/rules_tab.h"
#include "app/ui/main_window/start_tab.h"
#include "app/ui/main_window/transactions_columns.h"
#include "app/ui/main_window/transactions_model.h"
#include "app/ui/main_window/transactions_tab.h"
#include "app/ui/main_window/widgets.h"
#include "app/reporting/transaction_rows.h"
#include "app/ui/prompts.h"
#include "app/ui/style.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QHeaderView>
#include <QSplashScreen>
#include <QTableView>
#include <QWindow>

#include <functional>
#include <utility>
#include <vector>

namespace {

QString mb(double value) { return QString::number(value, 'f', 1); }

int cmd_app_startup(const QStringList& args) {
    const int repeat =
        std::max(1, bench::option(args, QStringLiteral("--repeat")).value_or(QStringLiteral("1")).toInt());
    // A dialog that would wait for an answer must not stop the run; each one is counted.
    prompts::set_scripted(true);

    QElapsedTimer total;
    total.start();
    QElapsedTimer timer;
    timer.start();

    // The steps of the executable's main(), in its order.
    auto* app = qApp;
    app->setApplicationName(config::APP_DISPLAY_NAME);
    app->setWindowIcon(branding::get_brand_icon());
    app->setFont(QFont(QStringLiteral("Segoe UI"), 10));
    QSplashScreen splash(branding::build_splash_pixmap(), Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
    splash.setFont(QFont(QStringLiteral("Segoe UI"), 11));
    splash.show();
    branding::show_splash_message(*app, splash, QStringLiteral("Anwendung wird geladen \u2026"));
    app->setStyleSheet(style::APP_STYLESHEET);
    branding::show_splash_message(*app, splash, QStringLiteral("Datenbank wird vorbereitet \u2026"));
    const qint64 before_db_ms = timer.elapsed();
    config::get_data_dir();
    database::FileCheck file_check = database::init_db_at_start();
    const qint64 init_db_ms = timer.elapsed() - before_db_ms;

    branding::show_splash_message(*app, splash, QStringLiteral("Oberfläche wird aufgebaut \u2026"));
    const qint64 before_window_ms = timer.elapsed();
    MainWindow window;
    const qint64 construct_ms = timer.elapsed() - before_window_ms;
    // The rest of the damaged-file check that the construction did not cover.
    const qint64 before_check_ms = timer.elapsed();
    file_check.finish();
    const qint64 check_wait_ms = timer.elapsed() - before_check_ms;
    branding::show_splash_message(*app, splash,
                                  QStringLiteral("Fast fertig \u2013 Menüs und Auswertung werden aktiviert \u2026"));
    window.show();
    splash.finish(&window);
    // Until the window system has the window on screen, then one more turn for
    // what the tabs scheduled for the first event loop pass.
    while (!(window.windowHandle() && window.windowHandle()->isExposed())) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        if (timer.elapsed() > 60000) {
            bench::print_line(QStringLiteral("error: window not exposed after 60 s"));
            return 1;
        }
    }
    QApplication::processEvents();
    const qint64 startup_ms = timer.elapsed();
    bench::print_line(
        QStringLiteral(
            "startup_ms=%1 process_ms=%6 before_db_ms=%8 init_db_ms=%2 construct_ms=%3 check_wait_ms=%7 rss_mb=%4 "
            "peak_rss_mb=%5")
            .arg(startup_ms)
            .arg(init_db_ms)
            .arg(construct_ms)
            .arg(mb(bench::current_rss_mb()), mb(bench::peak_rss_mb()))
            .arg(bench::process_age_ms())
            .arg(check_wait_ms)
            .arg(before_db_ms));
    // Start-up alone, for repeated runs on a large file.
    if (bench::has_flag(args, QStringLiteral("--startup-only"))) return 0;

    // The tabs of MainWindow::refresh_all, in its order.
    const std::vector<std::pair<QString, std::function<void()>>> refreshes{
        {QStringLiteral("start"), [&] { window.start_tab->refresh(); }},
        {QStringLiteral("transactions"), [&] { window.transactions_tab->refresh(); }},
        {QStringLiteral("categories"), [&] { window.categories_tab->refresh(); }},
        {QStringLiteral("budgets"), [&] { window.budgets_tab->refresh(); }},
        {QStringLiteral("rules"), [&] { window.rules_tab->refresh(); }},
        {QStringLiteral("imports"), [&] { window.imports_tab->refresh(); }},
        {QStringLiteral("reports"), [&] { window.reports_tab->refresh(); }},
    };
    QStringList fields;
    for (const auto& [key, refresh] : refreshes) {
        // A tab refreshes while it is the visible one, as after the user switched to it.
        window.tabs->setCurrentIndex(tab_index_for_key(key));
        QApplication::processEvents();
        qint64 best_ms = -1;
        for (int i = 0; i < repeat; ++i) {
            timer.restart();
            refresh();
            QApplication::processEvents();
            const qint64 ms = timer.elapsed();
            if (best_ms < 0 || ms < best_ms) best_ms = ms;
        }
        fields << QStringLiteral("refresh_%1_ms=%2").arg(key).arg(best_ms);
    }
    bench::print_line(fields.join(QLatin1Char(' ')));

    if (bench::has_flag(args, QStringLiteral("--phases"))) {
        // Parts of the bookings tab's refresh that can be run from outside (default filters: its period only).
        TransactionsTab& tab = *window.transactions_tab;
        QTableView& table = *tab.table;
        timer.restart();
        std::vector<reporting::TransactionRow> rows =
            reporting::list_transactions({.date_from = tab.current_date_from(), .date_to = tab.current_date_to()});
        const qint64 query_ms = timer.elapsed();
        const size_t row_count = rows.size();
        timer.restart();
        tab.model->set_rows(std::move(rows));
        const qint64 set_rows_ms = timer.elapsed();
        const QHeaderView* header = table.horizontalHeader();
        timer.restart();
        table.sortByColumn(header->sortIndicatorSection(), header->sortIndicatorOrder());
        const qint64 sort_ms = timer.elapsed();
        timer.restart();
        widgets::fit_columns_to_contents(&table);
        const qint64 resize_ms = timer.elapsed();
        // A header click on other columns (the indicator's change sorts, as a
        // click does; sortByColumn would sort twice): each sort starts from the
        // order the last one left.
        QStringList click_fields;
        QHeaderView* clicked = table.horizontalHeader();
        for (const char* key : {"booking_date", "amount", "account_name", "party_name", "purpose", "category_name"}) {
            const int column = transactions_columns::column_index(QString::fromLatin1(key));
            timer.restart();
            clicked->setSortIndicator(column, Qt::AscendingOrder);
            click_fields << QStringLiteral("sort_%1_ms=%2").arg(QString::fromLatin1(key)).arg(timer.elapsed());
        }
        clicked->setSortIndicator(0, Qt::DescendingOrder);
        bench::print_line(click_fields.join(QLatin1Char(' ')));
        timer.restart();
        tab.model->set_rows({});
        const qint64 free_rows_ms = timer.elapsed();
        bench::print_line(QStringLiteral("transactions_query_ms=%1 rows=%2 set_rows_ms=%3 sort_ms=%4 sort_column=%5 "
                                         "resize_ms=%6 free_rows_ms=%7")
                              .arg(query_ms)
                              .arg(row_count)
                              .arg(set_rows_ms)
                              .arg(sort_ms)
                              .arg(header->sortIndicatorSection())
                              .arg(resize_ms)
                              .arg(free_rows_ms));
    }

    timer.restart();
    window.refresh_all();
    QApplication::processEvents();
    const qint64 refresh_all_ms = timer.elapsed();
    bench::print_line(QStringLiteral("refresh_all_ms=%1 rss_mb=%2 peak_rss_mb=%3 prompts=%4")
                          .arg(refresh_all_ms)
                          .arg(mb(bench::current_rss_mb()), mb(bench::peak_rss_mb()))
                          .arg(prompts::history().size()));
    bench::print_line(bench::ms_field(total.elapsed()));
    return 0;
}

const bench::Registration app_startup_cmd(QStringLiteral("app-startup"),
                                          QStringLiteral("app-startup [--repeat N] [--phases] [--startup-only]"),
                                          cmd_app_startup);

}  // namespace
