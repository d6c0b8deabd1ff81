// The manual bookings template: its sheets and formats read back through the
// zip's XML and our own reader, and filled templates imported again.
#include "app/account_service.h"
#include "app/clock.h"
#include "app/database.h"
#include "app/export_service.h"
#include "app/import_service.h"
#include "export_test_support.h"
#include "support/test_support.h"

#include <QRegularExpression>
#include <QtTest>

using export_test::cell;

namespace {

QString xml(const QString& path, const QString& entry) {
    return QString::fromUtf8(export_test::zip_entry(path, entry));
}

// Puts a value into a cell of the "Buchungen" sheet as a spreadsheet program would:
// numbers as <v>, texts as inline strings; the cell keeps its style.
void fill(QString& sheet, const QString& ref, const QVariant& value) {
    // Matches an empty cell, or one holding a whole number or the index of a shared text. The
    // first group keeps the style attribute. The quote after the reference stops A2 from matching
    // A20. A cell filled with text no longer matches, so it can be filled only once.
    const QRegularExpression re(QStringLiteral("<c r=\"%1\"( s=\"\\d+\")?(/>|( t=\"s\")?><v>\\d+</v></c>)").arg(ref));
    const auto m = re.match(sheet);
    // On a miss this marks the test as failed but leaves only this helper; the calling test goes
    // on.
    QVERIFY2(m.hasMatch(), qPrintable(ref));
    QString replacement;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int) {
        // Seventeen significant digits bring back the same double: 46098 is written as such, -8.4
        // as -8.4000000000000004.
        replacement =
            QStringLiteral("<c r=\"%1\"%2><v>%3</v></c>").arg(ref, m.captured(1)).arg(value.toDouble(), 0, 'g', 17);
    } else {
        // Category paths contain a ">", which has to be written as an entity: "Lebensmittel > Bio"
        // becomes "Lebensmittel &gt; Bio".
        QString text = value.toString().toHtmlEscaped();
        // The three values go in with a single arg() call, so a percent sign with a digit inside a
        // text is not taken for a marker.
        replacement =
            QStringLiteral("<c r=\"%1\"%2 t=\"inlineStr\"><is><t>%3</t></is></c>").arg(ref, m.captured(1), text);
    }
    sheet.replace(m.capturedStart(), m.capturedLength(), replacement);
}

// One stored booking with its account and category as names, so that tests need not know their
// ids. The order of the members is the order in which stored_bookings() fills them.
struct Booking {
    qint64 id;
    QString booking_date, value_date, party, purpose, account, category;
    double amount;
};

std::vector<Booking> stored_bookings() {
    std::vector<Booking> out;
    // The left joins keep bookings without an account or a category; their names come back as
    // empty texts. An inner join would hide them and spoil the counts. The columns are read by
    // position below, so both lists must change together.
    const auto rows = database::fetch_all(QStringLiteral(
        "SELECT t.id, t.booking_date, t.value_date, t.party_name, t.purpose, a.name AS account, c.name AS category,"
        " t.amount FROM transactions t LEFT JOIN accounts a ON a.id = t.account_id"
        " LEFT JOIN categories c ON c.id = t.category_id ORDER BY t.id"));
    for (const auto& r : rows) {
        out.push_back({r.at(0).toLongLong(), r.at(1).toString(), r.at(2).toString(), r.at(3).toString(),
                       r.at(4).toString(), r.at(5).toString(), r.at(6).toString(), r.at(7).toDouble()});
    }
    return out;
}

}  // namespace

class TestManualTemplate : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function, so each one starts with its own data folder and no bookings
    // of another test.
    void init() { folder_ = std::make_unique<test_support::DataFolder>(); }

    void sheets_cells_and_formats() {
        const QString path = folder_->temp_path(QStringLiteral("vorlage.xlsx"));
        // Three categories and two accounts, the numbers behind the list ranges checked further
        // down. One is a path with " > ", to show that it is listed whole.
        const QStringList categories = {QStringLiteral("Lebensmittel"), QStringLiteral("Tanken"),
                                        QStringLiteral("Vereinsleben > Feste")};
        QCOMPARE(export_service::export_manual_bookings_template(
                     path, categories, {QStringLiteral("Girokonto"), QStringLiteral("Kasse / Bar")}),
                 path);

        import_service::XlsxWorkbook book(path);
        QCOMPARE(book.sheet_names(), (QStringList{"Buchungen", "Hinweise", "Listen"}));
        const auto bookings = book.read_sheet(0);
        // The header and 200 rows prepared for entries.
        QCOMPARE(int(bookings.rows.size()), 201);
        // Written out here, not taken from the code's own list: a typo there must show.
        const QStringList headers = {"Buchungstag",
                                     "Valutadatum",
                                     "Name Zahlungsbeteiligter",
                                     "Buchungstext",
                                     "Verwendungszweck",
                                     "Betrag",
                                     "Währung",
                                     "Konto",
                                     "Kategorie",
                                     "Notiz",
                                     "Belegnummer"};
        // cell() counts rows and columns from 1, the list of headers from 0.
        for (int col = 1; col <= 11; ++col) QCOMPARE(cell(bookings, 1, col), headers.at(col - 1));
        // The row must end with the last header; the loop above would not notice a further column.
        QCOMPARE(int(bookings.rows.front().size()), 11);
        // The first, a middle and the last prepared row. Currency and account are filled in
        // beforehand, the account being the first of those passed in; the date stays empty.
        for (int row : {2, 100, 201}) {
            QCOMPARE(cell(bookings, row, 7), QStringLiteral("EUR"));
            QCOMPARE(cell(bookings, row, 8), QStringLiteral("Girokonto"));
            QCOMPARE(cell(bookings, row, 1), QString());
        }
        const auto notes = book.read_sheet(1);
        QCOMPARE(int(notes.rows.size()), 16);
        const QStringList expected_notes = {
            "Excel-Vorlage für manuelle Buchungen",
            QStringLiteral("Diese Datei dient für Kassenzettel, Barausgaben oder manuelle Einnahmen/Ausgaben "
                           "außerhalb des Bankimports."),
            "",
            "Wichtige Hinweise:",
            "• Pro Zeile genau eine manuelle Buchung erfassen",
            "• Negative Beträge = Ausgabe",
            "• Positive Beträge = Einnahme",
            "• Buchungstag und Valutadatum sind meist identisch",
            "• Währung normalerweise EUR",
            "• Konto z. B. Kasse / Bar oder Manuelle Buchungen",
            "• Kategorie ist optional, kann aber bereits vorbelegt werden",
            "• Die Buchungen können anschließend direkt über Datei importieren in die App übernommen werden",
            "",
            "Beispielzeilen (nur als Muster, nicht im Blatt Buchungen enthalten):",
            QStringLiteral("17.03.2026 | 17.03.2026 | Bäckerei Muster | Barzahlung | Kassenzettel Brötchen | -8,40 | "
                           "EUR | Kasse / Bar | Lebensmittel | Frühstück Meeting | K-1001"),
            QStringLiteral("17.03.2026 | 17.03.2026 | Tankstelle Beispiel | Barzahlung | Kassenzettel Tanken | "
                           "-62,15 | EUR | Kasse / Bar | Tanken | Dienstfahrt | K-1002"),
        };
        // The expected list includes the empty lines, so a line that slips to another row is
        // noticed too.
        for (int i = 0; i < 16; ++i) QCOMPARE(cell(notes, i + 1, 1), expected_notes.at(i));
        const auto lists = book.read_sheet(2);
        // Row 1 holds the headings. The three categories follow in A2 to A4 and the two accounts
        // in B2 and B3, which are the cells the dropdowns point to.
        QCOMPARE(cell(lists, 1, 1), QStringLiteral("Kategorien"));
        QCOMPARE(cell(lists, 4, 1), QStringLiteral("Vereinsleben > Feste"));
        QCOMPARE(cell(lists, 1, 2), QStringLiteral("Konten"));
        QCOMPARE(cell(lists, 3, 2), QStringLiteral("Kasse / Bar"));

        const QString workbook = xml(path, QStringLiteral("xl/workbook.xml"));
        // The sheet only feeds the dropdowns and is hidden from the user, though the reader above
        // still lists it.
        QVERIFY(workbook.contains(QStringLiteral("<sheet name=\"Listen\" sheetId=\"3\" state=\"hidden\"")));
        const QString sheet = xml(path, QStringLiteral("xl/worksheets/sheet1.xml"));
        // The header row stays in view while the entries scroll beneath it.
        QVERIFY(sheet.contains(
            QStringLiteral("<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>")));
        QVERIFY(sheet.contains(QStringLiteral("showGridLines=\"0\"")));
        QVERIFY(xml(path, QStringLiteral("xl/worksheets/sheet2.xml")).contains(QStringLiteral("showGridLines=\"0\"")));
        // The source ends at row 4, one heading plus three categories, so no blank choice appears.
        // The rule itself reaches down to row 500, past the 201 prepared rows, and so also serves
        // rows added by hand.
        QVERIFY(sheet.contains(QStringLiteral(
            "<dataValidation type=\"list\" allowBlank=\"1\" showInputMessage=\"1\" showErrorMessage=\"1\" "
            "sqref=\"I2:I500\"><formula1>Listen!$A$2:$A$4</formula1>")));
        QVERIFY(sheet.contains(QStringLiteral(
            "<dataValidation type=\"list\" allowBlank=\"1\" showInputMessage=\"1\" showErrorMessage=\"1\" "
            "sqref=\"H2:H500\"><formula1>Listen!$B$2:$B$3</formula1>")));
        // The currencies stand in the formula itself instead of on the list sheet. Unlike the
        // other two rules, this one has no allowBlank.
        QVERIFY(sheet.contains(QStringLiteral(
            "<dataValidation type=\"list\" showInputMessage=\"1\" showErrorMessage=\"1\" sqref=\"G2:G500\">"
            "<formula1>\"EUR,USD,CHF\"</formula1>")));
        // Widths in character units (the file stores Excel's padded value).
        const double widths[] = {14, 14, 28, 18, 34, 12, 10, 22, 28, 24, 14};
        for (int col = 1; col <= 11; ++col) {
            // Both markers are %1 and get the same number, so the pattern finds a definition for
            // exactly one column. Neighbours of equal width that were merged into one range would
            // not match.
            const auto m = QRegularExpression(QStringLiteral("<col min=\"%1\" max=\"%1\" width=\"([\\d.]+)\"").arg(col))
                               .match(sheet);
            QVERIFY(m.hasMatch());
            // The stored value is the width plus 0.7109375, so the first column with 14 reads
            // 14.7109375. The tolerance allows for rounding in the text.
            QVERIFY(qAbs(m.captured(1).toDouble() - widths[col - 1] - 0.7109375) < 1e-6);
        }
        const QString styles = xml(path, QStringLiteral("xl/styles.xml"));
        // Follows a cell to its format in two steps: the cell gives the index of its style, and
        // the style sheet gives the number format for that index.
        auto format_of = [&](const QString& ref) {
            return export_test::number_format_of(styles, export_test::style_index(export_test::cell_xml(sheet, ref)));
        };
        QCOMPARE(format_of(QStringLiteral("A2")), QStringLiteral("DD.MM.YYYY"));
        // B201 is the last prepared date cell, so the format is shown to reach the end of the
        // block.
        QCOMPARE(format_of(QStringLiteral("B201")), QStringLiteral("DD.MM.YYYY"));
        QCOMPARE(format_of(QStringLiteral("F2")), QStringLiteral("#,##0.00 [$€-407]"));
        // An empty result means that the text column has no number format of its own.
        QCOMPARE(format_of(QStringLiteral("C2")), QString());
        // Thin bottom border on every cell A2:K201, and on the header, which is filled and bold white.
        for (const QString& ref :
             {QStringLiteral("A2"), QStringLiteral("E150"), QStringLiteral("K201"), QStringLiteral("G2")}) {
            const QString xf =
                export_test::cell_xf(styles, export_test::style_index(export_test::cell_xml(sheet, ref)));
            // borderId is a position in the list of borders, so the thin bottom line itself is
            // checked separately below.
            QVERIFY2(xf.contains(QStringLiteral("borderId=\"1\"")), qPrintable(ref));
        }
        QVERIFY(styles.contains(QStringLiteral("<bottom style=\"thin\"><color rgb=\"FFD9D9D9\"/></bottom>")));
        const QString header_xf =
            export_test::cell_xf(styles, export_test::style_index(export_test::cell_xml(sheet, "A1")));
        // Positions 0 and 1 in the list of fills are reserved by the file format, so the first
        // fill of one's own has number 2.
        QVERIFY(header_xf.contains(QStringLiteral("fillId=\"2\"")) &&
                header_xf.contains(QStringLiteral("borderId=\"1\"")));
        QVERIFY(header_xf.contains(QStringLiteral("<alignment vertical=\"center\"/>")));
        QVERIFY(styles.contains(QStringLiteral("<patternFill patternType=\"solid\"><fgColor rgb=\"FF1F4E78\"/>")));
        QVERIFY(styles.contains(QStringLiteral("<font><b/><sz val=\"11\"/><color rgb=\"FFFFFFFF\"/>")));
        QVERIFY(styles.contains(QStringLiteral("<font><b/><sz val=\"14\"/>")));
    }

    void lists_without_categories_and_accounts() {
        const QString path = folder_->temp_path(QStringLiteral("leer.xlsx"));
        // Called without lists, so the defaults for categories and accounts apply.
        export_service::export_manual_bookings_template(path);
        const QString sheet = xml(path, QStringLiteral("xl/worksheets/sheet1.xml"));
        QVERIFY(!sheet.contains(QStringLiteral("sqref=\"I2:I500\"")));
        // The account list falls back to the single entry "Kasse / Bar" in B2, so its range begins
        // and ends in the same row.
        QVERIFY(sheet.contains(QStringLiteral("<formula1>Listen!$B$2:$B$2</formula1>")));
        // Two rules remain, for account and currency. The count is written in the file and has to
        // agree with the rules that follow it.
        QVERIFY(sheet.contains(QStringLiteral("<dataValidations count=\"2\">")));
        import_service::XlsxWorkbook book(path);
        QCOMPARE(cell(book.read_sheet(0), 2, 8), QStringLiteral("Kasse / Bar"));
        const auto lists = book.read_sheet(2);
        QCOMPARE(cell(lists, 2, 2), QStringLiteral("Kasse / Bar"));
        QCOMPARE(cell(lists, 2, 1), QString());
    }

    void lists_from_the_database() {
        // The default account of a fresh database is active; make it inactive for the first case.
        for (const auto& a : account_service::list_accounts(true)) {
            account_service::update_account(a.id, a.name, {}, {}, {}, 0);
        }
        // With no active account left, the list falls back to the same name the template uses by
        // itself.
        QCOMPARE(export_service::template_account_names(), QStringList{"Kasse / Bar"});
        // Created against the alphabet, so the expected order below shows that the names are
        // sorted and not merely listed as created.
        account_service::create_account(QStringLiteral("Kasse / Bar"));
        account_service::create_account(QStringLiteral("Girokonto"));
        QCOMPARE(export_service::template_account_names(), (QStringList{"Girokonto", "Kasse / Bar"}));
        const QStringList categories = export_service::template_category_paths();
        QVERIFY(categories.contains(QStringLiteral("Lebensmittel")));
        QStringList sorted = categories;
        // Sorted without regard to case, as the service is expected to do. A plain comparison
        // would put all capital letters before the small ones.
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        QCOMPARE(categories, sorted);

        const QString path = folder_->temp_path(QStringLiteral("db.xlsx"));
        export_service::export_manual_bookings_template(path, categories, export_service::template_account_names());
        // The heading takes row 1, so the last of n categories stands in row n + 1.
        QVERIFY(xml(path, QStringLiteral("xl/worksheets/sheet1.xml"))
                    .contains(QStringLiteral("<formula1>Listen!$A$2:$A$%1</formula1>").arg(categories.size() + 1)));
        import_service::XlsxWorkbook book(path);
        // The prepared rows carry the first account of the sorted list, not the one created first.
        QCOMPARE(cell(book.read_sheet(0), 2, 8), QStringLiteral("Girokonto"));
    }

    void filled_template_imports_three_bookings() {
        // A fresh database already has this category; its id is needed as the parent of the new
        // one.
        const qint64 food = database::fetch_one(QStringLiteral("SELECT id FROM categories WHERE name = 'Lebensmittel'"))
                                ->at(0)
                                .toLongLong();
        // Inserted before the export, so that the path "Lebensmittel > Bio" is among the
        // categories written into the template.
        database::execute(
            QStringLiteral(
                "INSERT INTO categories (name, kind, active, parent_id, level) VALUES ('Bio', 'expense', 1, ?, 2)"),
            {food});
        const QString path = folder_->temp_path(QStringLiteral("kasse.xlsx"));
        // With a single account passed in, each prepared row already names it. The cells for
        // currency and account are therefore not filled below.
        export_service::export_manual_bookings_template(path, export_service::template_category_paths(),
                                                        {QStringLiteral("Kasse / Bar")});
        QString sheet = xml(path, QStringLiteral("xl/worksheets/sheet1.xml"));
        // 17.03.2026 is the serial 46098.
        fill(sheet, "A2", 46098.0);
        fill(sheet, "B2", 46098.0);
        fill(sheet, "C2", "Bäckerei Muster");
        fill(sheet, "D2", "Barzahlung");
        fill(sheet, "E2", "Kassenzettel Brötchen");
        fill(sheet, "F2", -8.4);
        fill(sheet, "I2", "Lebensmittel > Bio");
        fill(sheet, "J2", "Frühstück Meeting");
        fill(sheet, "K2", "K-1001");
        // This row leaves the value date, the booking text and the note empty; it has to be
        // imported all the same.
        fill(sheet, "A3", 46099.0);
        fill(sheet, "C3", "Tankstelle Beispiel");
        fill(sheet, "E3", "Kassenzettel Tanken");
        fill(sheet, "F3", -62.15);
        fill(sheet, "I3", "Tanken");
        fill(sheet, "K3", "K-1002");
        // Booking and value date differ in this row: 46100 is 19.03.2026 and 46101 is 20.03.2026.
        // Mixing up the two columns would show in the last checks.
        fill(sheet, "A4", 46100.0);
        fill(sheet, "B4", 46101.0);
        fill(sheet, "C4", "Vereinsfest");
        fill(sheet, "E4", "Spende Kuchenverkauf");
        fill(sheet, "F4", 150.0);
        // Swaps the one changed sheet; styles and shared texts must stay as exported, since the
        // cells still refer to them by number.
        QVERIFY(export_test::zip_replace(path, {{QStringLiteral("xl/worksheets/sheet1.xml"), sheet.toUtf8()}}));

        const auto result = import_service::import_csv(path);
        // The other 197 prepared rows hold a currency and an account but no entry, and must not
        // count as rows at all.
        QCOMPARE(result.row_count, 3);
        QCOMPARE(result.imported_count, 3);
        const auto stored = stored_bookings();
        QCOMPARE(int(stored.size()), 3);
        // Looked up by party, so the checks do not depend on the order of storing. The count was
        // compared first because two bookings of one party would fall together here.
        std::map<QString, Booking> by_party;
        for (const auto& b : stored) by_party[b.party] = b;
        for (const auto& b : stored) QCOMPARE(b.account, QStringLiteral("Kasse / Bar"));
        const Booking& bakery = by_party.at(QStringLiteral("Bäckerei Muster"));
        // The serial number of the sheet is stored as an ISO date.
        QCOMPARE(bakery.booking_date, QStringLiteral("2026-03-17"));
        QCOMPARE(bakery.value_date, QStringLiteral("2026-03-17"));
        QCOMPARE(bakery.amount, -8.4);
        // The path is resolved to its last part: the booking belongs to "Bio", not to the parent
        // "Lebensmittel".
        QCOMPARE(bakery.category, QStringLiteral("Bio"));
        // Note and receipt number have no field in the query above; both are expected within the
        // purpose, next to its own text.
        QVERIFY2(bakery.purpose.contains(QStringLiteral("Kassenzettel Brötchen")) &&
                     bakery.purpose.contains(QStringLiteral("Frühstück Meeting")) &&
                     bakery.purpose.contains(QStringLiteral("K-1001")),
                 qPrintable(bakery.purpose));
        const Booking& fuel = by_party.at(QStringLiteral("Tankstelle Beispiel"));
        QCOMPARE(fuel.amount, -62.15);
        QCOMPARE(fuel.category, QStringLiteral("Tanken"));
        QVERIFY(fuel.purpose.contains(QStringLiteral("K-1002")));
        const Booking& party = by_party.at(QStringLiteral("Vereinsfest"));
        QCOMPARE(party.amount, 150.0);
        QCOMPARE(party.booking_date, QStringLiteral("2026-03-19"));
        QCOMPARE(party.value_date, QStringLiteral("2026-03-20"));
    }

    void unchanged_template_imports_nothing() {
        const QString path = folder_->temp_path(QStringLiteral("unberuehrt.xlsx"));
        export_service::export_manual_bookings_template(path, {}, {QStringLiteral("Kasse / Bar")});
        // The state before the import, so the comparison at the end also holds if the database did
        // not start out empty.
        const auto counts = test_support::table_counts();
        // Two outcomes are allowed: a result with 0 imported bookings, or an exception. The check
        // after the block applies to both.
        try {
            const auto result = import_service::import_csv(path);
            QCOMPARE(result.imported_count, 0);
        } catch (const std::exception&) {
            // An import without a single row may also be refused; nothing is stored either way.
        }
        QCOMPARE(test_support::count_rows(QStringLiteral("transactions")),
                 counts.value(QStringLiteral("transactions")));
    }

    void fixture_from_a_spreadsheet_program_imports() {
        // This workbook is read as it lies in the fixtures, whereas the test above edits the XML
        // of a fresh export. It therefore covers the way another program writes cells.
        const auto result =
            import_service::import_csv(test_support::fixture_path(QStringLiteral("manual_template.xlsx")));
        QCOMPARE(result.imported_count, 3);
        const auto stored = stored_bookings();
        QCOMPARE(int(stored.size()), 3);
        std::map<QString, Booking> by_party;
        for (const auto& b : stored) by_party[b.party] = b;
        for (const auto& b : stored) QCOMPARE(b.account, QStringLiteral("Kasse / Bar"));
        // Here the category is given as a single name without a parent and has to be found as
        // well.
        QCOMPARE(by_party.at(QStringLiteral("Bäckerei Muster")).category, QStringLiteral("Lebensmittel"));
        QVERIFY(by_party.at(QStringLiteral("Bäckerei Muster")).purpose.contains(QStringLiteral("K-1001")));
        QVERIFY(by_party.at(QStringLiteral("Bäckerei Muster")).purpose.contains(QStringLiteral("Frühstück Meeting")));
        QCOMPARE(by_party.at(QStringLiteral("Tankstelle Beispiel")).amount, -62.15);
        QCOMPARE(by_party.at(QStringLiteral("Tankstelle Beispiel")).category, QStringLiteral("Tanken"));
        QCOMPARE(by_party.at(QStringLiteral("Vereinsfest")).amount, 150.0);
    }

    void file_name_rules() {
        // Fixed so that the time in the suggested name is known: 17 March 2026, 10:15:30 becomes
        // 20260317_101530.
        appclock::set_fixed(QDateTime(QDate(2026, 3, 17), QTime(10, 15, 30)));
        QCOMPARE(export_service::suggest_template_file_name(),
                 QStringLiteral("manuelle_buchungen_vorlage_20260317_101530.xlsx"));
        // This class has no cleanup slot, so the clock is set back here.
        appclock::reset();
        QCOMPARE(export_service::with_file_suffix(QStringLiteral("/x/vorlage"), QStringLiteral(".xlsx")),
                 QStringLiteral("/x/vorlage.xlsx"));
        // An ending already present is recognised in capitals too and keeps its spelling; nothing
        // like "Vorlage.XLSX.xlsx" may come out.
        QCOMPARE(export_service::with_file_suffix(QStringLiteral("/x/Vorlage.XLSX"), QStringLiteral(".xlsx")),
                 QStringLiteral("/x/Vorlage.XLSX"));
    }

    void unwritable_target_raises() {
        // An ordinary file used as if it were a folder cannot be written into by any account.
        // Unlike removed permissions, this also works for root.
        const QString blocker = folder_->temp_path(QStringLiteral("datei"));
        test_support::write_file(blocker, "x");
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 export_service::export_manual_bookings_template(blocker + QStringLiteral("/v.xlsx")));
        // The second case names an existing folder as the target, which cannot be opened as a
        // file.
        QVERIFY_THROWS_EXCEPTION(std::exception, export_service::export_manual_bookings_template(folder_->root()));
    }

    void libreoffice_opens_the_template() {
        const QString soffice = export_test::find_soffice();
        if (soffice.isEmpty()) QSKIP("LibreOffice is not installed");
        const QString path = folder_->temp_path(QStringLiteral("lo.xlsx"));
        export_service::export_manual_bookings_template(path, {QStringLiteral("Lebensmittel")},
                                                        {QStringLiteral("Kasse / Bar")});
        const QString converted =
            export_test::soffice_convert(soffice, path, QStringLiteral("csv:Text - txt - csv (StarCalc):59,34,76,1"),
                                         folder_->temp_path(QStringLiteral("lo")));
        QVERIFY(!converted.isEmpty());
        // The quotes around fields are dropped, so the checks hold whether or not the program puts
        // them there. The text is read as UTF-8.
        const QString csv = QString::fromUtf8(test_support::read_file(converted)).remove(QLatin1Char('"'));
        QVERIFY2(csv.startsWith(QStringLiteral("Buchungstag;Valutadatum;Name Zahlungsbeteiligter")),
                 qPrintable(csv.left(200)));
        QVERIFY(csv.contains(QStringLiteral(";;;;;;EUR;Kasse / Bar;;;")));
    }

private:
    // Held by pointer because init() replaces it for each test, while the constructor of the class
    // runs only once.
    std::unique_ptr<test_support::DataFolder> folder_;
};

QTEST_MAIN(TestManualTemplate)
#include "test_manual_template.moc"
