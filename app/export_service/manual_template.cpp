/*
 * Writes the Excel template for manual bookings and gathers the lists and the file name it is
 * called with. The entry sheet has prepared rows with dropdowns, a second sheet holds the
 * instructions, and a hidden third one holds the categories and accounts that two of the dropdowns
 * point to. The column numbers used for cells, widths and dropdowns all follow the order of
 * TEMPLATE_HEADERS, so a change there has to be carried through the export function.
 */
#include "app/export_service/manual_template.h"

#include "app/account_service.h"
#include "app/clock.h"
#include "app/export_service/excel_report.h"
#include "app/export_service/xlsx_writer.h"
#include "app/reporting/category_tree.h"

namespace export_service {

// Each entry becomes one row of the notes sheet, the first one in the title style; the empty
// strings are there to leave blank rows. The sample lines list their values in the order of
// TEMPLATE_HEADERS and need to change with it.
const QStringList TEMPLATE_NOTES = {
    QStringLiteral("Excel-Vorlage für manuelle Buchungen"),
    QStringLiteral("Diese Datei dient für Kassenzettel, Barausgaben oder manuelle Einnahmen/Ausgaben außerhalb des "
                   "Bankimports."),
    QString(),
    QStringLiteral("Wichtige Hinweise:"),
    QStringLiteral("• Pro Zeile genau eine manuelle Buchung erfassen"),
    QStringLiteral("• Negative Beträge = Ausgabe"),
    QStringLiteral("• Positive Beträge = Einnahme"),
    QStringLiteral("• Buchungstag und Valutadatum sind meist identisch"),
    QStringLiteral("• Währung normalerweise EUR"),
    QStringLiteral("• Konto z. B. Kasse / Bar oder Manuelle Buchungen"),
    QStringLiteral("• Kategorie ist optional, kann aber bereits vorbelegt werden"),
    QStringLiteral("• Die Buchungen können anschließend direkt über Datei importieren in die App übernommen werden"),
    QString(),
    QStringLiteral("Beispielzeilen (nur als Muster, nicht im Blatt Buchungen enthalten):"),
    QStringLiteral("17.03.2026 | 17.03.2026 | Bäckerei Muster | Barzahlung | Kassenzettel Brötchen | -8,40 | EUR | "
                   "Kasse / Bar | Lebensmittel | Frühstück Meeting | K-1001"),
    QStringLiteral("17.03.2026 | 17.03.2026 | Tankstelle Beispiel | Barzahlung | Kassenzettel Tanken | -62,15 | EUR | "
                   "Kasse / Bar | Tanken | Dienstfahrt | K-1002"),
};

namespace {
// Counted from 0. The dropdowns reach beyond the TEMPLATE_PREFILLED_ROWS prepared rows, which end
// at Excel row 201, so they also work in the rows a user adds below.
constexpr int VALIDATION_LAST_ROW = 499;  // row 500
}

QString export_manual_bookings_template(const QString& file_path, const QStringList& categories,
                                        const QStringList& accounts) {
    // Empty names would show up as blank choices in the dropdown. After the fallback the list has
    // at least one entry, which both first() and the range of the account dropdown rely on.
    QStringList account_list;
    for (const QString& name : accounts) {
        if (!name.isEmpty()) account_list << name;
    }
    if (account_list.isEmpty()) account_list << DEFAULT_TEMPLATE_ACCOUNT;
    const QString default_account = account_list.first();

    xlsx::Workbook book(file_path);
    xlsx::Worksheet bookings = book.add_worksheet(QStringLiteral("Buchungen"));
    xlsx::Worksheet notes = book.add_worksheet(QStringLiteral("Hinweise"));
    xlsx::Worksheet lists = book.add_worksheet(QStringLiteral("Listen"));

    // Built on header_fill_font and not on the shared header_style function, whose name this
    // variable hides, so these headers are not centred horizontally.
    xlsx::CellStyle header_style = header_fill_font();
    header_style.v_align = xlsx::CellStyle::VAlign::Center;
    header_style.bottom_border_color = THIN_BORDER_COLOR;
    xlsx::CellStyle border_style;
    border_style.bottom_border_color = THIN_BORDER_COLOR;
    xlsx::CellStyle date_style = border_style;
    date_style.num_format = QStringLiteral("DD.MM.YYYY");
    xlsx::CellStyle amount_style = border_style;
    amount_style.num_format = BUDGET_AMOUNT_FORMAT;
    const xlsx::Format header = book.format(header_style);
    const xlsx::Format border = book.format(border_style);
    const xlsx::Format date = book.format(date_style);
    const xlsx::Format amount = book.format(amount_style);

    // One width for each entry of TEMPLATE_HEADERS; the loop runs over the headers, so a new
    // header without a width would read past the end of this array.
    const double widths[] = {14, 14, 28, 18, 34, 12, 10, 22, 28, 24, 14};
    for (int col = 0; col < TEMPLATE_HEADERS.size(); ++col) {
        bookings.write_string(0, col, TEMPLATE_HEADERS.at(col), header);
        bookings.set_column(col, col, widths[col]);
    }
    bookings.freeze_panes(1, 0);
    bookings.hide_gridlines();
    const QString eur = QStringLiteral("EUR");
    // Blank cells carry only their format, so a date or an amount typed in later is shown the
    // right way. Currency and account are the only values filled in, the account being the first
    // of the list.
    for (int row = 1; row <= TEMPLATE_PREFILLED_ROWS; ++row) {
        bookings.write_blank(row, 0, date);
        bookings.write_blank(row, 1, date);
        bookings.write_blank(row, 2, border);
        bookings.write_blank(row, 3, border);
        bookings.write_blank(row, 4, border);
        bookings.write_blank(row, 5, amount);
        bookings.write_string(row, 6, eur, border);
        bookings.write_string(row, 7, default_account, border);
        bookings.write_blank(row, 8, border);
        bookings.write_blank(row, 9, border);
        bookings.write_blank(row, 10, border);
    }

    for (int i = 0; i < TEMPLATE_NOTES.size(); ++i) {
        notes.write_string(i, 0, TEMPLATE_NOTES.at(i), i == 0 ? book.format(title_style()) : nullptr);
    }
    notes.set_column(0, 0, 110);
    notes.hide_gridlines();

    lists.write_string(0, 0, QStringLiteral("Kategorien"));
    // Row 0 holds the heading, so the entries start in Excel row 2, where the dropdown ranges
    // begin.
    for (int i = 0; i < categories.size(); ++i) lists.write_string(i + 1, 0, categories.at(i));
    lists.write_string(0, 1, QStringLiteral("Konten"));
    for (int i = 0; i < account_list.size(); ++i) lists.write_string(i + 1, 1, account_list.at(i));
    // Excel dropdowns can still read their choices from a hidden sheet.
    lists.hide();

    // Four categories stand in A2 to A5, hence size + 1 as the last row. With none the range would
    // be A2 to A1 and take in the heading, so the column then gets no dropdown and accepts free
    // text.
    if (!categories.isEmpty()) {
        bookings.list_validation_range(1, 8, VALIDATION_LAST_ROW,
                                       QStringLiteral("=Listen!$A$2:$A$%1").arg(categories.size() + 1), true);
    }
    // Pointing to cells avoids the limits of a list typed into the rule, where Excel allows 255
    // characters and splits at commas. The three short currency codes below fit such a list.
    bookings.list_validation_range(1, 7, VALIDATION_LAST_ROW,
                                   QStringLiteral("=Listen!$B$2:$B$%1").arg(account_list.size() + 1), true);
    bookings.list_validation_values(1, 6, VALIDATION_LAST_ROW, {eur, QStringLiteral("USD"), QStringLiteral("CHF")},
                                    false);
    bookings.activate();
    book.close();
    return file_path;
}

// Gives the full path of each category, not its bare name, in the order the combo list has.
QStringList template_category_paths() {
    QStringList paths;
    for (const reporting::CategoryRow& row : reporting::list_categories_for_combo()) paths << row.path;
    return paths;
}

// Choices without an id or with an empty name are left out. The fallback repeats the one in
// export_manual_bookings_template, so the caller never gets an empty list.
QStringList template_account_names() {
    QStringList names;
    for (const account_service::AccountChoice& choice : account_service::list_accounts_for_combo(false)) {
        if (!choice.id) continue;
        if (!choice.name.isEmpty()) names << choice.name;
    }
    if (names.isEmpty()) names << DEFAULT_TEMPLATE_ACCOUNT;
    return names;
}

// In the format "MM" is the month and "mm" the minute. 17 March 2026, 09:05:07 gives
// "manuelle_buchungen_vorlage_20260317_090507.xlsx"; two calls within the same second give the
// same name.
QString suggest_template_file_name() {
    return QStringLiteral("manuelle_buchungen_vorlage_%1.xlsx")
        .arg(appclock::now().toString(QStringLiteral("yyyyMMdd_HHmmss")));
}

}  // namespace export_service
