// Reports at scale: `reports-tab` times the Reports tab's first fill and its refresh
// with the first comparison and history choices (as ui-actions does, without the
// edits before), and can write every text its panels show; `report-figures-dump`
// writes the report figures of many filter choices with exact (hexadecimal) numbers,
// so that two builds can be compared to the last bit.
#include "bench/bench.h"
#include "bench/event_loop.h"
#include "bench/process_stats.h"

#include "app/database.h"
#include "app/reporting/period_buckets.h"
#include "app/reporting/report_figures.h"
#include "app/reporting/transaction_rows.h"
#include "app/ui/main_window/reports_tab.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBrowser>

#include <charconv>
#include <cstring>

namespace {

// Turns report contents into plain text, so that a plain file comparison shows where two runs
// differ. One command drives a ReportsTab widget and reads its labels and tables back through
// panels_text; the other calls the reporting functions without a window and gathers lines in a
// list. Both open the database first and hand their finished text to write_text. They share exact,
// which writes a double in hexadecimal digits that read back to the same value, so rounding hides
// no difference. to_chars adds no terminating zero, so the length comes from its end pointer.
QString exact(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::hex);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

// Gives one line of headers, then one line per row, with tabs between the cells. Each cell carries
// its shown text and, after a '|', its UserRole value, so a changed stored value shows up even
// when the text stays the same.
QString table_text(const QTableWidget* table) {
    QStringList lines;
    QStringList headers;
    for (int c = 0; c < table->columnCount(); ++c) {
        const QTableWidgetItem* item = table->horizontalHeaderItem(c);
        headers << (item ? item->text() : QString());
    }
    lines << headers.join(QLatin1Char('\t'));
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c) {
            const QTableWidgetItem* item = table->item(r, c);
            // A cell without an item becomes an empty string, while an item with empty text and no
            // data still leaves its '|', so the two cases stay apart in the dump.
            cells << (item ? item->text() + QLatin1Char('|') + item->data(Qt::UserRole).toString() : QString());
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

// Reads what the widgets hold at this moment, so the caller has to wait until a refresh is
// finished. The fixed words between the parts mark where each panel begins.
QString panels_text(const ReportsTab& tab) {
    QStringList parts;
    parts << tab.summary_label->text() << tab.chart_hint_label->text();
    parts << QStringLiteral("detail") << table_text(tab.detail_table);
    parts << QStringLiteral("compare") << tab.compare_info_label->text() << table_text(tab.compare_table);
    parts << QStringLiteral("budget") << tab.budget_info_label->text() << table_text(tab.budget_table);
    parts << QStringLiteral("history") << tab.history_info_label->text() << table_text(tab.history_table);
    parts << QStringLiteral("legend") << tab.chart_list_browser->toHtml();
    // The tables show formatted amounts; these rows add the unrounded totals behind them.
    for (const reporting::CategorySummaryRow& row : tab.current_summary_rows) {
        parts << QStringLiteral("%1\t%2\t%3\t%4")
                     .arg(row.category_name, row.category_kind)
                     .arg(row.booking_count)
                     .arg(exact(row.total_amount));
    }
    return parts.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The file is opened without QIODevice::Text, so line ends stay a single '\n' on each platform and
// dumps can be compared byte by byte. Truncate replaces an older dump.
bool write_text(const QString& path, const QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    file.write(text.toUtf8());
    return true;
}

int cmd_reports_tab(const QStringList& args) {
    database::init_db();
    // toInt gives 0 for text that is not a number, and max lifts that and negative values to 1, so
    // at least one refresh is timed.
    const int repeat =
        std::max(1, bench::option(args, QStringLiteral("--repeat")).value_or(QStringLiteral("1")).toInt());
    const std::optional<QString> dump = bench::option(args, QStringLiteral("--dump"));

    auto* tab = new ReportsTab(nullptr, false);
    tab->resize(1600, 1100);
    tab->show();
    // Lets the work caused by showing the tab finish first, so that it is not counted in the first
    // fill.
    bench::settle();
    // Chained calls are evaluated from left to right, so the peak memory is read after the refresh
    // inside the first arg has run.
    bench::print_line(QStringLiteral("action=first-fill %1 peak_rss_mb=%2")
                          .arg(bench::ms_field(bench::timed_until_idle([&] { tab->refresh(); })))
                          .arg(bench::peak_rss_mb(), 0, 'f', 1));
    // Taken before the combo boxes change, so the dump holds the state of the first fill as well
    // as the last refresh. Reading the panels lies outside the timed part.
    QString texts = panels_text(*tab);
    {
        // With their signals blocked, the two boxes change without starting any work connected to
        // them; the button click below is then what brings the new choices into the panels. The
        // inner block ends the blocking before that click.
        const QSignalBlocker b1(tab->compare_combo), b2(tab->history_combo);
        tab->compare_combo->setCurrentIndex(1);
        tab->history_combo->setCurrentIndex(1);
    }
    for (int i = 0; i < repeat; ++i) {
        bench::print_line(QStringLiteral("action=reports-refresh %1 peak_rss_mb=%2")
                              .arg(bench::ms_field(bench::timed_until_idle([&] { tab->refresh_button->click(); })))
                              .arg(bench::peak_rss_mb(), 0, 'f', 1));
    }
    // With --repeat 5 there are five timing lines but one refresh section, which shows the panels
    // after the fifth click.
    texts += QStringLiteral("---- refresh\n") + panels_text(*tab);
    if (dump && !write_text(*dump, texts)) return 1;
    // The tab was created without a parent widget, so no other object deletes it.
    delete tab;
    return 0;
}

// Keeps the order in which the rows arrive, so a changed sort order counts as a difference too.
// The two leading blanks set rows apart from the headings.
void dump_rows(QStringList& out, const std::vector<reporting::CategorySummaryRow>& rows) {
    for (const auto& row : rows) {
        out << QStringLiteral("  %1\t%2\t%3\t%4")
                   .arg(row.category_name, row.category_kind)
                   .arg(row.booking_count)
                   .arg(exact(row.total_amount));
    }
}

// The summary and budget headings are written even when no rows follow. Comparison and history are
// optional, and their headings are missing when the figures hold none.
void dump_figures(QStringList& out, const reporting::ReportFigures& figures) {
    out << QStringLiteral(" summary");
    dump_rows(out, figures.summary);
    if (figures.comparison) {
        const auto& c = *figures.comparison;
        out << QStringLiteral(" comparison %1 %2 %3 %4").arg(c.mode, c.mode_label, c.current_label, c.compare_label);
        for (const auto& row : c.rows) {
            // Passing the five strings in one arg call fills the places in a single pass, so a
            // category name that contains "%1" is left as it is.
            out << QStringLiteral("  %1\t%2\t%3\t%4\t%5")
                       .arg(row.category_name, row.category_kind, exact(row.current_amount), exact(row.compare_amount),
                            exact(row.delta_amount));
        }
    }
    out << QStringLiteral(" budgets");
    for (const auto& b : figures.budgets) {
        QStringList fields{b.category_name, b.category_kind, b.period_type, b.anchor_date};
        // The order of this list is the column order: 4 text fields and 13 amounts give 17
        // columns. The year has no previous period, so it adds three values where month and
        // quarter add five.
        for (double v : {b.month_budget, b.current_month_actual, b.current_month_delta, b.previous_month_actual,
                         b.previous_month_delta, b.quarter_budget, b.current_quarter_actual, b.current_quarter_delta,
                         b.previous_quarter_actual, b.previous_quarter_delta, b.year_budget, b.current_year_actual,
                         b.current_year_delta})
            fields << exact(v);
        out << QStringLiteral("  ") + fields.join(QLatin1Char('\t'));
    }
    if (figures.history) {
        const auto& h = *figures.history;
        out << QStringLiteral(" history %1 %2 %3")
                   .arg(h.mode, h.labels.join(QLatin1Char(',')), h.anchor_date.value_or(QString()));
        for (const auto& row : h.rows) {
            QStringList fields{row.category_name, row.category_kind, row.period_type, exact(row.latest_delta)};
            // Each period adds four fields to the same line, so a row with 3 periods has 4 + 3 * 4
            // = 16 fields.
            for (const auto& item : row.history) {
                fields << item.label << exact(item.budget) << exact(item.actual) << exact(item.delta);
            }
            out << QStringLiteral("  ") + fields.join(QLatin1Char('\t'));
        }
    }
}

// Every entry in list order, folded into one digest.
QString entries_digest(const reporting::BookingFilter& filter) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto entries = reporting::_expanded_entries(filter);
    for (const auto& e : entries) {
        // Absent optional values are written as "-", so each entry gives the same number of fields
        // and a value cannot slide into its neighbour's place.
        QStringList fields{QString::number(e.transaction_id),
                           e.account_id ? QString::number(*e.account_id) : QStringLiteral("-"),
                           e.account_name,
                           e.booking_date.value_or(QStringLiteral("-")),
                           exact(e.amount),
                           e.category_id ? QString::number(*e.category_id) : QStringLiteral("-"),
                           e.category_kind,
                           e.level1_name.value_or(QStringLiteral("-")),
                           e.level2_name.value_or(QStringLiteral("-")),
                           e.level3_name.value_or(QStringLiteral("-")),
                           e.category_path,
                           e.is_split ? QStringLiteral("1") : QStringLiteral("0")};
        // The separator keeps field borders in the digest: "ab", "c" and "a", "bc" would otherwise
        // feed in the same bytes. The line feed does the same between entries.
        hash.addData(fields.join(QLatin1Char('\x1f')).toUtf8());
        hash.addData(QByteArrayView("\n"));
    }
    // The count in front tells a changed number of entries from changed contents, which the digest
    // alone cannot do.
    return QStringLiteral("%1 %2").arg(entries.size()).arg(QString::fromLatin1(hash.result().toHex()));
}

int cmd_report_figures_dump(const QStringList& args) {
    database::init_db();
    const std::optional<QString> out_path = bench::option(args, QStringLiteral("--out"));
    // A missing option ends with 2, a file that cannot be opened with 1.
    if (!out_path) {
        std::fprintf(stderr, "report-figures-dump needs --out FILE\n");
        return 2;
    }
    QStringList out;
    using Bound = std::optional<QString>;
    // Covers both ends open, a whole year, bounds inside months, one open end on either side and a
    // single month. These lists and their order shape the output, so two dumps only compare when
    // both builds use the same ones.
    const std::vector<std::pair<Bound, Bound>> ranges = {
        {std::nullopt, std::nullopt},
        {QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31")},
        {QStringLiteral("2023-03-15"), QStringLiteral("2023-09-30")},
        {std::nullopt, QStringLiteral("2021-06-30")},
        {QStringLiteral("2022-02-01"), std::nullopt},
        {QStringLiteral("2024-12-01"), QStringLiteral("2024-12-31")},
    };
    const std::vector<std::optional<qint64>> accounts = {std::nullopt, 2};
    // 2 bases, 2 account choices and 6 ranges give 24 filters. Each one writes 3 summaries and 2 *
    // 3 figure blocks, so 72 summaries and 144 blocks in all, each under a heading that names its
    // filter.
    for (const QString& basis : {QStringLiteral("value"), QStringLiteral("booking")}) {
        for (const auto& account : accounts) {
            for (const auto& [from, to] : ranges) {
                for (int level : {1, 2, 3}) {
                    out << QStringLiteral("summary %1 %2 %3 %4 %5")
                               .arg(basis, from.value_or(QStringLiteral("-")), to.value_or(QStringLiteral("-")))
                               .arg(level)
                               .arg(account ? QString::number(*account) : QStringLiteral("-"));
                    dump_rows(out, reporting::category_summary(from, to, level, account, basis));
                }
                for (const QString& compare : {QStringLiteral("previous_period"), QStringLiteral("previous_year")}) {
                    for (const QString& history :
                         {QStringLiteral("none"), QStringLiteral("months"), QStringLiteral("quarters")}) {
                        reporting::ReportRequest request;
                        request.date_from = from;
                        request.date_to = to;
                        request.account_id = account;
                        request.date_basis = basis;
                        request.compare_mode = compare;
                        request.history_mode = history;
                        // The number of periods follows from the history mode, so it must be set
                        // again whenever the mode changes.
                        request.history_periods = reporting::shown_history_periods(history);
                        out << QStringLiteral("figures %1 %2 %3 %4 %5 %6")
                                   .arg(basis, from.value_or(QStringLiteral("-")), to.value_or(QStringLiteral("-")),
                                        account ? QString::number(*account) : QStringLiteral("-"), compare, history);
                        dump_figures(out, reporting::report_figures(request));
                    }
                }
            }
        }
    }
    // Adds 2 * 6 = 12 digest lines. Only dates and basis are set here; the filter's other fields
    // keep their defaults.
    for (const QString& basis : {QStringLiteral("value"), QStringLiteral("booking")}) {
        for (const auto& [from, to] : ranges) {
            reporting::BookingFilter filter;
            filter.date_from = from;
            filter.date_to = to;
            filter.date_basis = basis;
            out << QStringLiteral("entries %1 %2 %3 %4")
                       .arg(basis, from.value_or(QStringLiteral("-")), to.value_or(QStringLiteral("-")),
                            entries_digest(filter));
        }
    }
    // The file is opened only now, so an older dump stays untouched while the figures are being
    // computed.
    return write_text(*out_path, out.join(QLatin1Char('\n')) + QLatin1Char('\n')) ? 0 : 1;
}

// Nothing in here refers to this object by name; it exists for its constructor, which receives the
// command's name, usage text and function during static initialization.
const bench::Registration reports_tab_cmd(
    QStringLiteral("reports-tab"),
    QStringLiteral("reports-tab [--repeat N] [--dump FILE]   time the Reports tab's first fill and refresh"),
    cmd_reports_tab);
const bench::Registration report_figures_dump_cmd(
    QStringLiteral("report-figures-dump"),
    QStringLiteral("report-figures-dump --out FILE   exact report figures of many filters, for comparing builds"),
    cmd_report_figures_dump);

}  // namespace
