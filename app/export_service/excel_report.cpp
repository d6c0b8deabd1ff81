/*
 * Builds a report workbook of four sheets and supplies the styles, totals, text lines and file
 * names that go with it. export_summary_to_excel starts the summary queries on threads of their
 * own, sets up the reader for the bookings, then collects the results and fills one sheet after
 * another on the calling thread. The summary and budget writers first pass their names through
 * name_column_width and hand the resulting width to write_name_cell, so column width and wrapping
 * agree. The suggest functions only turn the period bounds into a name or path and touch no
 * workbook.
 */
#include "app/export_service/excel_report.h"

#include "app/export_service/bookings_sheet.h"

#include "app/clock.h"
#include "app/config.h"
#include "app/reporting/budget_evaluation.h"
#include "app/reporting/other_currencies.h"

#include "app/text.h"

#include <QDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <future>

namespace export_service {

QString kind_label(const QString& kind) { return formatting::label_kind(kind); }

// The base of the header looks: the budget sheets use it as it is, header_style and the bookings
// template build on it, so a change here shows in all of them.
xlsx::CellStyle header_fill_font() {
    xlsx::CellStyle wanted;
    wanted.fill_color = HEADER_FILL;
    wanted.bold = true;
    wanted.font_color = HEADER_FONT_COLOR;
    return wanted;
}

xlsx::CellStyle header_style() {
    xlsx::CellStyle wanted = header_fill_font();
    wanted.h_align = xlsx::CellStyle::HAlign::Center;
    wanted.v_align = xlsx::CellStyle::VAlign::Center;
    wanted.bottom_border_color = THIN_BORDER_COLOR;
    return wanted;
}

xlsx::CellStyle title_style() {
    xlsx::CellStyle wanted;
    wanted.bold = true;
    wanted.font_size = TITLE_FONT_SIZE;
    return wanted;
}

xlsx::CellStyle subtitle_style() {
    xlsx::CellStyle wanted;
    wanted.italic = true;
    wanted.font_color = SUBTITLE_FONT_COLOR;
    return wanted;
}

// Sums first and rounds to cents afterwards, so rounding differences do not pile up row by row.
// The expense parts are negative, which is why the saldo is an addition, and it is built from the
// rounded totals so that the three printed figures agree: 1250.50 and -300.25 give 950.25. No rows
// give three zeros.
Totals calculate_totals(const std::vector<reporting::CategorySummaryRow>& rows) {
    Totals totals;
    for (const reporting::CategorySummaryRow& row : rows) {
        totals.income_total += reporting::income_part(row).total_amount;
        totals.expense_total += reporting::expense_part(row).total_amount;
    }
    totals.income_total = formatting::round_cents(totals.income_total);
    totals.expense_total = formatting::round_cents(totals.expense_total);
    totals.saldo = formatting::round_cents(totals.income_total + totals.expense_total);
    return totals;
}

namespace {

// A missing bound becomes an invalid QVariant, while an empty string stays a string value.
QVariant optional_text(const std::optional<QString>& value) { return value ? QVariant(*value) : QVariant(); }

// Column A is as wide as its longest name, between its least width and a
// limit; a longer name wraps inside the limit.
constexpr double NAME_COLUMN_LIMIT = 60;
// Height in points of one line of text; a wrapped row gets a multiple of it.
constexpr double NAME_COLUMN_ROW_HEIGHT = 15;

// Lengths are counted in code points, so a character that takes two QChars counts once. With a
// least width of 24, a longest name of 10 gives 24, one of 30 gives 32 and one of 80 gives 60; an
// empty list gives the least width. `least` must not exceed NAME_COLUMN_LIMIT, because std::clamp
// needs its bounds in order.
double name_column_width(const QStringList& names, double least) {
    double widest = 0;
    for (const QString& name : names) widest = std::max(widest, double(text::code_point_length(name)));
    // Two characters of room for the cell's padding.
    return std::clamp(widest + 2, least, NAME_COLUMN_LIMIT);
}

// Writes a name into column A; a name too long for the column gets a wrapping
// cell and a row of as many lines as it needs. Call before the row's other cells.
void write_name_cell(xlsx::Worksheet& sheet, int row, const QString& name, double width, xlsx::Format wrap,
                     xlsx::Format format = nullptr) {
    // The same two characters of padding as in name_column_width: with a width from there, only
    // names of more than 58 characters get past this test.
    const double length = double(text::code_point_length(name));
    if (length + 2 <= width) {
        sheet.write_string(row, 0, name, format);
        return;
    }
    // The usable width is the column less its padding. At width 60 a name of 130 characters gives
    // 130 / 58 = 2.24, so three lines and a row height of 45. The lower bound of 1 keeps a very
    // narrow column from dividing by zero or a negative number.
    const int lines = int(std::ceil(length / std::max(1.0, width - 2)));
    worksheet_set_row(sheet.handle(), lxw_row_t(row), NAME_COLUMN_ROW_HEIGHT * lines, nullptr);
    sheet.write_string(row, 0, name, wrap);
}

// Without the wrap flag Excel would keep a long name on one line and the extra row height would
// stay empty.
xlsx::CellStyle wrap_style() {
    xlsx::CellStyle wanted;
    wanted.wrap = true;
    wanted.v_align = xlsx::CellStyle::VAlign::Top;
    return wanted;
}

// The position in the list is the column, so the code that writes the rows must put its values in
// the same order as the headers.
void write_header_row(xlsx::Worksheet& sheet, int row, const QStringList& headers, xlsx::Format format) {
    for (int col = 0; col < headers.size(); ++col) sheet.write_string(row, col, headers.at(col), format);
}

// Rows count from 0: title lines in 0 to 2, headers in 4, categories from 5 on. What follows is
// placed by the number of categories n, with a gap before each block. With n = 3 the categories
// fill rows 5 to 7, "Gesamt" is in row 9, the three closing figures are in rows 12 to 14 and the
// note on left-out bookings is in row 16.
void write_summary_sheet(xlsx::Workbook& book, xlsx::Worksheet& sheet,
                         const std::vector<reporting::CategorySummaryRow>& rows, const QString& period_line,
                         const QString& exported_line, const QString& left_out) {
    xlsx::CellStyle amount_style;
    amount_style.num_format = AMOUNT_FORMAT;
    xlsx::CellStyle bold_style;
    bold_style.bold = true;
    xlsx::CellStyle bold_amount_style = amount_style;
    bold_amount_style.bold = true;
    const xlsx::Format amount = book.format(amount_style);
    const xlsx::Format bold = book.format(bold_style);
    const xlsx::Format bold_amount = book.format(bold_amount_style);

    sheet.write_string(0, 0, QStringLiteral("Saldarium"), book.format(title_style()));
    sheet.write_string(1, 0, period_line, book.format(subtitle_style()));
    sheet.write_string(2, 0, exported_line, book.format(subtitle_style()));
    write_header_row(sheet, 4, SUMMARY_HEADERS + GROSS_HEADERS, book.format(header_style()));
    // The closing block shares column A with the categories, so its longest label counts for the
    // width too. The title lines are not counted; they may run on over the empty cells beside
    // them.
    QStringList names = {SUMMARY_HEADERS.first(), QStringLiteral("Einnahmen gesamt")};
    for (const reporting::CategorySummaryRow& row : rows) names << row.category_name;
    const double name_width = name_column_width(names, 24);
    const xlsx::Format wrap = book.format(wrap_style());
    int r = 5;
    qint64 count_sum = 0;
    // Column 3 holds the net sum, columns 4 and 5 its income and expense parts, in the order of
    // SUMMARY_HEADERS followed by GROSS_HEADERS.
    for (const reporting::CategorySummaryRow& row : rows) {
        write_name_cell(sheet, r, row.category_name, name_width, wrap);
        sheet.write_string(r, 1, kind_label(row.category_kind));
        sheet.write_number(r, 2, row.booking_count);
        sheet.write_number(r, 3, row.total_amount, amount);
        sheet.write_number(r, 4, reporting::income_part(row).total_amount, amount);
        sheet.write_number(r, 5, reporting::expense_part(row).total_amount, amount);
        count_sum += row.booking_count;
        ++r;
    }
    // The same function serves the other users of these totals, so the figures here are not summed
    // up separately in the loop above.
    const Totals totals = calculate_totals(rows);
    const int n = int(rows.size());
    sheet.write_string(6 + n, 0, QStringLiteral("Gesamt"), bold);
    sheet.write_number(6 + n, 2, double(count_sum), bold);
    sheet.write_number(6 + n, 3, totals.saldo, bold_amount);
    sheet.write_number(6 + n, 4, totals.income_total, bold_amount);
    sheet.write_number(6 + n, 5, totals.expense_total, bold_amount);
    sheet.write_string(9 + n, 0, QStringLiteral("Einnahmen gesamt"));
    sheet.write_number(9 + n, 1, totals.income_total, amount);
    sheet.write_string(10 + n, 0, QStringLiteral("Ausgaben gesamt"));
    sheet.write_number(10 + n, 1, totals.expense_total, amount);
    sheet.write_string(11 + n, 0, QStringLiteral("Saldo"), bold);
    sheet.write_number(11 + n, 1, totals.saldo, bold_amount);
    // An empty note leaves the row out altogether, and nothing below depends on it.
    if (!left_out.isEmpty()) sheet.write_string(13 + n, 0, left_out, book.format(subtitle_style()));
    // Keeps rows 0 to 4 in view, so the headers in row 4 stay visible while the categories scroll.
    // The 5 must follow if the header row moves.
    sheet.freeze_panes(5, 0);
    sheet.set_column(0, 0, name_width);
    sheet.set_column(1, 1, 14);
    sheet.set_column(2, 2, 12);
    for (int col = 3; col <= 5; ++col) sheet.set_column(col, col, 16);
}

// One row per category, with three groups of budget, actual and deviation for month, quarter and
// year. There is no total row.
void write_budget_sheet(xlsx::Workbook& book, xlsx::Worksheet& sheet,
                        const std::vector<reporting::BudgetSummaryRow>& rows) {
    xlsx::CellStyle amount_style;
    amount_style.num_format = BUDGET_AMOUNT_FORMAT;
    const xlsx::Format amount = book.format(amount_style);
    write_header_row(sheet, 0, BUDGET_SHEET_HEADERS, book.format(header_fill_font()));
    QStringList names;
    for (const reporting::BudgetSummaryRow& row : rows) names << row.category_name;
    const double name_width = name_column_width(names, 42);
    const xlsx::Format wrap = book.format(wrap_style());
    int r = 1;
    for (const reporting::BudgetSummaryRow& row : rows) {
        write_name_cell(sheet, r, row.category_name, name_width, wrap);
        // The order must match BUDGET_SHEET_HEADERS from its second entry on, since only the index
        // ties a value to its header. Another value needs a header, a higher loop bound and a
        // wider set_column range.
        const double values[] = {row.month_budget,   row.current_month_actual,   row.current_month_delta,
                                 row.quarter_budget, row.current_quarter_actual, row.current_quarter_delta,
                                 row.year_budget,    row.current_year_actual,    row.current_year_delta};
        for (int i = 0; i < 9; ++i) sheet.write_number(r, 1 + i, values[i], amount);
        ++r;
    }
    sheet.set_column(0, 0, name_width);
    sheet.set_column(1, 9, 14);
}

// The number of columns depends on the data: each label gives three headers, so six labels make 19
// columns with the category, the last at index 18.
void write_budget_history_sheet(xlsx::Workbook& book, xlsx::Worksheet& sheet, const reporting::BudgetHistory& history) {
    xlsx::CellStyle amount_style;
    amount_style.num_format = BUDGET_AMOUNT_FORMAT;
    const xlsx::Format amount = book.format(amount_style);
    QStringList headers{QStringLiteral("Kategorie")};
    for (const QString& label : history.labels) {
        headers << label + QStringLiteral(" Budget") << label + QStringLiteral(" Ist") << label + QStringLiteral(" Δ");
    }
    write_header_row(sheet, 0, headers, book.format(header_fill_font()));
    QStringList names;
    for (const reporting::BudgetHistoryRow& row : history.rows) names << row.category_name;
    const double name_width = name_column_width(names, 38);
    const xlsx::Format wrap = book.format(wrap_style());
    // Starts from the headers and grows if a row holds more items than there are labels, so that
    // the extra columns get their width too.
    int last_col = int(headers.size()) - 1;
    int r = 1;
    for (const reporting::BudgetHistoryRow& row : history.rows) {
        write_name_cell(sheet, r, row.category_name, name_width, wrap);
        int col = 1;
        // Items are placed by position alone; they must come in the same order as history.labels
        // to stand under the right header.
        for (const reporting::BudgetHistoryItem& item : row.history) {
            sheet.write_number(r, col++, item.budget, amount);
            sheet.write_number(r, col++, item.actual, amount);
            sheet.write_number(r, col++, item.delta, amount);
        }
        last_col = std::max(last_col, col - 1);
        ++r;
    }
    sheet.set_column(0, 0, name_width);
    // Without labels and items last_col is 0, and the range 1 to 0 would run backwards.
    if (last_col >= 1) sheet.set_column(1, last_col, 14);
}

}  // namespace

// The level is limited to 1 to 3 for the text only: 0 reads as 1 and 7 as 3. The queries get the
// caller's value unchanged.
QString report_period_line(const std::optional<QString>& date_from, const std::optional<QString>& date_to,
                           int report_level) {
    return QStringLiteral("Zeitraum nach Valutadatum: %1 | Ebene: %2")
        .arg(make_period_text(optional_text(date_from), optional_text(date_to)))
        .arg(std::clamp(report_level, 1, 3));
}

// An empty string counts as no bound here, just like a missing one. One bound is enough to leave
// the fixed text and have the period put into words.
QString report_title(const std::optional<QString>& date_from, const std::optional<QString>& date_to) {
    const bool from = date_from && !date_from->isEmpty();
    const bool to = date_to && !date_to->isEmpty();
    if (!from && !to) return QStringLiteral("Auswertung aller Buchungen");
    return QStringLiteral("Auswertung ") + formatting::period_title(optional_text(date_from), optional_text(date_to));
}

QString exported_at_line() {
    return QStringLiteral("Exportiert am: ") + appclock::now().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

// The sheets are added in the order of their tabs and filled in that order. Only the bookings
// sheet reports to `progress`; the summaries are written without a word to it.
QString export_summary_to_excel(const QString& file_path, const std::optional<QString>& date_from,
                                const std::optional<QString>& date_to, int report_level,
                                std::optional<qint64> account_id, const ProgressCallback& progress) {
    xlsx::Workbook book(file_path, true);
    xlsx::Worksheet summary = book.add_worksheet(QStringLiteral("Auswertung"));
    xlsx::Worksheet bookings = book.add_worksheet(QStringLiteral("Buchungen"));
    xlsx::Worksheet budgets = book.add_worksheet(QStringLiteral("Budgets"));
    xlsx::Worksheet history = book.add_worksheet(QStringLiteral("Budget-Verlauf"));
    // The summaries, each on its own connection and thread, are read while the
    // bookings are listed.
    const QString value = QStringLiteral("value");
    // The lambdas copy what they capture, so no thread refers to this function's variables.
    // std::launch::async makes the query start now; with the default policy it could be put off
    // until get() is called, and nothing would run side by side.
    auto categories_read = std::async(std::launch::async, [=] {
        return reporting::category_summary(date_from, date_to, report_level, account_id, value);
    });
    auto budgets_read = std::async(std::launch::async, [=] {
        return reporting::budget_summary(date_from, date_to, report_level, account_id, value);
    });
    // This query takes neither date_from nor report_level: the history ends by date_to and does
    // not follow the start of the chosen period.
    auto history_read = std::async(std::launch::async, [=] {
        return reporting::budget_history_summary(QStringLiteral("months"), 6, date_to, account_id, value);
    });
    auto others_read = std::async(
        std::launch::async, [=] { return reporting::other_currency_bookings(date_from, date_to, account_id, value); });
    // The bookings are read ahead from here on, while the summaries are written.
    BookingBlocks booking_blocks({.date_from = date_from, .date_to = date_to, .account_id = account_id},
                                 FIRST_BOOKING_ROW);
    // get() waits for its thread and throws here whatever the query threw there, so a failed query
    // ends the export before any sheet is filled. The result of others_read is fetched later, when
    // the summary sheet needs its note.
    const auto summary_rows = categories_read.get();
    const auto budget_rows = budgets_read.get();
    const auto budget_history = history_read.get();

    // Taken once, so that the summary and the bookings sheet show the same time.
    const QString exported = exported_at_line();
    write_summary_sheet(book, summary, summary_rows, report_period_line(date_from, date_to, report_level), exported,
                        reporting::other_currency_note(others_read.get()));
    write_bookings_sheet(book, bookings, booking_blocks, exported, progress);
    write_budget_sheet(book, budgets, budget_rows);
    write_budget_history_sheet(book, history, budget_history);
    summary.activate();
    book.close();
    return file_path;
}

namespace {

// The period part of an export's name; see suggest_export_file_name.
QString period_name(const std::optional<QString>& date_from, const std::optional<QString>& date_to) {
    // A missing, empty or unreadable date becomes an invalid QDate and is treated as no bound.
    const QDate from = date_from ? QDate::fromString(*date_from, Qt::ISODate) : QDate();
    const QDate to = date_to ? QDate::fromString(*date_to, Qt::ISODate) : QDate();
    const QString iso = QStringLiteral("yyyy-MM-dd");
    if (!from.isValid() && !to.isValid()) return QStringLiteral("gesamt");
    if (!to.isValid()) return QStringLiteral("ab_") + from.toString(iso);
    if (!from.isValid()) return QStringLiteral("bis_") + to.toString(iso);
    // Short names need a start on the first of a month and both bounds in one year. The day of the
    // end is not looked at: 2025-03-01 to 2025-03-15 gives "2025-03", as the whole month does.
    if (from.day() == 1 && to >= from && to.year() == from.year()) {
        const int quarter = (from.month() - 1) / 3;
        if (to.month() == from.month()) return from.toString(QStringLiteral("yyyy-MM"));
        // The month is tested before the quarter and the quarter before the year, because a start
        // in January fits all three. 2025-04-01 to 2025-06-30 has quarter index (4 - 1) / 3 = 1
        // for both ends and gives "2025-Q2".
        if ((from.month() - 1) % 3 == 0 && (to.month() - 1) / 3 == quarter)
            return QStringLiteral("%1-Q%2").arg(from.year()).arg(quarter + 1);
        // Reached when a period from January ends after March: 2025-01-01 to 2025-08-31 gives
        // "2025".
        if (from.month() == 1) return QString::number(from.year());
    }
    // Everything else keeps both dates, such as 2025-02-01 to 2025-03-31, which starts inside a
    // quarter, or an end before the start.
    return from.toString(iso) + QStringLiteral("_bis_") + to.toString(iso);
}

}  // namespace

// `suffix` comes without its dot here, unlike in with_file_suffix: "xlsx" with the first quarter
// of 2025 gives "Saldarium_Auswertung_2025-Q1.xlsx".
QString suggest_export_file_name(const QString& suffix, const std::optional<QString>& date_from,
                                 const std::optional<QString>& date_to) {
    return QStringLiteral("Saldarium_Auswertung_%1.%2").arg(period_name(date_from, date_to), suffix);
}

// Only joins folder and name; it does not look whether such a file is already there.
QString suggest_export_file(const QString& suffix, const QString& export_directory,
                            const std::optional<QString>& date_from, const std::optional<QString>& date_to) {
    return QDir(config::get_default_export_dir(export_directory))
        .filePath(suggest_export_file_name(suffix, date_from, date_to));
}

// "bericht.XLSX" stays as it is and "bericht" becomes "bericht.xlsx". Another ending is kept, not
// replaced: "bericht.xls" becomes "bericht.xls.xlsx".
QString with_file_suffix(const QString& path, const QString& suffix) {
    if (path.endsWith(suffix, Qt::CaseInsensitive)) return path;
    return path + suffix;
}

}  // namespace export_service
