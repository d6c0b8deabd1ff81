// Import runs, the import history, accounts of a run and remembered options.
#include "app/clock.h"
#include "app/database.h"
#include "app/import_service.h"
#include "support/hand_workbook.h"
#include "support/test_support.h"
#include "support/seeding.h"

#include <QtTest>

#include <zip.h>

using namespace import_service;
using test_support::table_counts;

namespace {

// Runs whole imports against a new database for each test: a file is written or taken from the
// fixtures, import_csv reads it, and the result, the message and the stored rows are compared.
// init opens the data folder and stops the clock, cleanup undoes both, which is why times and run
// ids such as 1 and 2 can be written down as expected values. The helpers build rows that fit the
// two headers and turn exceptions into texts. Tests of failures take a snapshot of the database
// before the import and compare it afterwards.
const QByteArray BANK_HEADER = seeding::BANK_HEADER + QByteArray("\r\n");
// Eleven columns, and template_row fills them in this order. Unlike the bank layout, it can name
// an account and a category for each booking.
const QByteArray TEMPLATE_HEADER =
    "Buchungstag;Valutadatum;Name Zahlungsbeteiligter;Buchungstext;Verwendungszweck;Betrag;Waehrung;Konto;"
    "Kategorie;Notiz;Belegnummer\r\n";

// These messages are compared as whole texts, so a change of wording in the import has to be made
// here too.
const QString CSV_MESSAGE = QStringLiteral(
    "Die CSV-Datei konnte nicht eingelesen werden. Bitte prüfen Sie Trennzeichen, Zeichensatz und Dateiformat.");
const QString EXCEL_MESSAGE =
    QStringLiteral("Die Excel-Datei konnte nicht eingelesen werden. Bitte prüfen Sie Dateiformat und Spaltenstruktur.");
const QString ALREADY_IMPORTED = QStringLiteral(
    "Diese Datei wurde bereits importiert. Bitte wählen Sie beim Importdialog auf Wunsch den Ersatz des vorhandenen "
    "Imports.");
const QString NO_ROWS = QStringLiteral(
    "Die Datei enthält keine ausgefüllten Buchungen. Bitte tragen Sie im Blatt „Buchungen“ mindestens eine Zeile "
    "ein.");
const QString NO_NEW = QStringLiteral(
    "Die Datei enthält keine neuen Buchungen. Alle erkannten Zeilen sind bereits vorhanden oder wurden schon "
    "importiert.");

// Gives 19 fields, as many as the "wide_row" case expects of the header. The date serves as
// booking and value date. The arguments go in with a single arg call, so a percent sign in one of
// them is not taken for a placeholder.
QByteArray bank_row(const QString& date, const QString& party, const QString& purpose, const QString& amount) {
    return QStringLiteral(
               "Girokonto;DE02120300000000202051;BYLADEM1001;Volksbank;%1;%1;%2;DE89370400440532013000;"
               "COBADEFFXXX;Lastschrift;%3;%4;EUR;1.000,00;;;;;\r\n")
        .arg(date, party, purpose, amount)
        .toUtf8();
}

// Date and value date are the same; note and receipt number stay empty. An empty account means
// that the row names none.
QByteArray template_row(const QString& date, const QString& party, const QString& amount, const QString& account,
                        const QString& category = QString()) {
    return QStringLiteral("%1;%1;%2;Barzahlung;Beleg;%3;EUR;%4;%5;;\r\n")
        .arg(date, party, amount, account, category)
        .toUtf8();
}

// Turns the outcome of a call into a text, so one table column can expect a message, a rule error
// or no error at all. Exceptions of other types pass through and fail the test.
QString friendly_message(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const ImportErrorFriendly& e) {
        return e.message();
    } catch (const RuleEvaluationError&) {
        return QStringLiteral("<rule error>");
    }
    return QStringLiteral("<no error>");
}

// A zip archive with the given parts, for damaged workbooks.
void write_zip(const QString& path, const hand_workbook::Parts& parts) {
    // A failed QVERIFY leaves only this helper. The calling test is marked as failed but runs on.
    QVERIFY(hand_workbook::write_zip(path, parts));
}

// A zip whose single sheet is `size` bytes of blanks after the root element opens: a zip bomb in small.
struct BlankSource {
    // Number of bytes the sheet pretends to have; they are produced while reading and never held
    // in memory together.
    qint64 size = 0;
    // Bytes handed out so far, set back to 0 on each open.
    qint64 pos = 0;
};

// The callback through which libzip asks for the sheet's content, one command per call. userdata
// is the BlankSource of write_zip_bomb.
zip_int64_t blank_source(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* s = static_cast<BlankSource*>(userdata);
    static const QByteArray head =
        "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        // The source can be opened more than once, and each reading has to begin at the first byte
        // again.
        s->pos = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // Never more than the caller's buffer holds or than is left. At the end this gives 0,
        // which tells libzip that the data is complete.
        const qint64 n = std::min<qint64>(qint64(len), s->size - s->pos);
        char* out = static_cast<char*>(data);
        for (qint64 i = 0; i < n; ++i) {
            const qint64 at = s->pos + i;
            // The byte depends only on its position in the whole stream, so it does not matter in
            // what portions libzip reads. Behind the head come only blanks.
            out[i] = at < head.size() ? head[at] : ' ';
        }
        s->pos += n;
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        // Only the size is filled in, and only its bit is set in valid, so libzip does not rely on
        // the other fields.
        st->size = zip_uint64_t(s->size);
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
        return 2 * sizeof(int);
    // The state is a local variable of write_zip_bomb, so there is nothing to release.
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // Lists the commands handled above; the -1 ends the argument list and must stay last.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        return -1;
    }
}

void write_zip_bomb(const QString& path, qint64 sheet_size) {
    // Writes the first four parts of the small workbook as an ordinary archive; the large sheet is
    // added to it below.
    write_zip(path, hand_workbook::one_sheet_parts(QByteArray()).mid(0, 4));
    int error = 0;
    // Flag 0 opens an existing archive and creates none, so the parts have to be on disk by now.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), 0, &error);
    QVERIFY(archive);
    // Has to live until zip_close: libzip reads an added source only when it writes the archive.
    BlankSource state{sheet_size, 0};
    zip_source_t* source = zip_source_function(archive, &blank_source, &state);
    // On success the archive takes over the source, so it is not freed here. The flag replaces an
    // entry of the same name if there is one.
    QVERIFY(zip_file_add(archive, "xl/worksheets/sheet1.xml", source, ZIP_FL_OVERWRITE) >= 0);
    // This is where the blanks are produced and compressed; an error of the callback would show up
    // here.
    QCOMPARE(zip_close(archive), 0);
}

// Gives -1 if no account has exactly this name, so tests can ask for "not created" with -1 and for
// "created" with > 0.
qint64 account_id_named(const QString& name) {
    const auto row = database::fetch_one(QStringLiteral("SELECT id FROM accounts WHERE name = ?"), {name});
    return row ? row->at(0).toLongLong() : -1;
}

// The name must exist in the categories table, because the row is used without a check.
qint64 category_id(const QString& name) {
    return database::fetch_one(QStringLiteral("SELECT id FROM categories WHERE name = ?"), {name})->at(0).toLongLong();
}

// Every table, index and trigger as the database stores its definition.
QString schema_text() {
    QStringList parts;
    // Sorted by type and name, so an index that was dropped and built again gives the same text as
    // long as its definition is the same.
    for (const auto& row :
         database::fetch_all(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"))) {
        parts << row.value(QStringLiteral("type")).toString() + QLatin1Char(' ') +
                     row.value(QStringLiteral("name")).toString() + QLatin1Char(' ') +
                     row.value(QStringLiteral("sql")).toString();
    }
    return parts.join(QLatin1Char('\n'));
}

}  // namespace

// Qt Test calls init and cleanup around each data row too, not only around each test function. A
// row of accounts_of_a_run therefore never sees accounts created by the row before it.
class TestImportRuns : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void bad_input_leaves_database_unchanged_data();
    void bad_input_leaves_database_unchanged();
    void undefined_windows1252_byte_reads_as_latin1();
    void bank_file_import();
    void rules_loaded_once_decide_like_each_booking();
    void duplicates();
    void accounts_of_a_run_data();
    void accounts_of_a_run();
    void account_named_by_duplicate_row_is_created();
    void workbook_import();
    void history_and_deletion();
    void conflicts_and_replacing();
    void replace_that_fails_keeps_the_earlier_run();
    void replace_keeps_manual_work();
    void remembered_options_data();
    void remembered_options();
    void options_round_trip();

private:
    // A pointer, so that init can create the folder and cleanup can remove it for each test.
    std::unique_ptr<test_support::DataFolder> folder_;
    // Usable only between init and cleanup, while folder_ is set.
    QString path(const QString& name) const { return folder_->temp_path(name); }
};

void TestImportRuns::init() {
    folder_ = std::make_unique<test_support::DataFolder>();
    // The import takes its time from this clock; bank_file_import expects it as
    // "2026-03-17T10:15:30".
    appclock::set_fixed(QDateTime(QDate(2026, 3, 17), QTime(10, 15, 30)));
}

void TestImportRuns::cleanup() {
    // The clock is global to the process, so it must not stay fixed beyond the test.
    appclock::reset();
    folder_.reset();
}

// The kind selects the branch that prepares the file, the options or a rule. The message is the
// whole expected text, with the line number where the fault lies in one row.
void TestImportRuns::bad_input_leaves_database_unchanged_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty file") << "empty" << CSV_MESSAGE;
    QTest::newRow("binary garbage") << "garbage" << CSV_MESSAGE;
    // The file name decides which reader is used: the content is a valid CSV, but as .xlsx it must
    // end in the Excel message.
    QTest::newRow("xlsx that is not a zip") << "not_zip" << EXCEL_MESSAGE;
    QTest::newRow("truncated zip") << "truncated_zip" << EXCEL_MESSAGE;
    QTest::newRow("zip without a workbook") << "zip_without_workbook" << EXCEL_MESSAGE;
    QTest::newRow("malformed xml") << "malformed_xml" << EXCEL_MESSAGE;
    // Here the workbook itself can be read, so the user gets a message of its own and not the
    // general one.
    QTest::newRow("workbook without sheets") << "no_sheets"
                                             << "Die Excel-Datei enthält keine Tabellenblätter.";
    QTest::newRow("uncompressed content over the limit") << "zip_bomb" << EXCEL_MESSAGE;
    QTest::newRow("too many cells") << "many_cells" << EXCEL_MESSAGE;
    QTest::newRow("workbook without amount") << "xlsx_no_amount"
                                             << "Die Importdatei enthält keine Betrag-Spalte.";
    QTest::newRow("invalid utf-8 under explicit utf-8") << "bad_utf8" << CSV_MESSAGE;
    QTest::newRow("more fields than the header")
        << "wide_row"
        << "Zeile 3: Die Zeile hat mehr Felder als die Kopfzeile (19). Bitte prüfen Sie das Trennzeichen.";
    QTest::newRow("header only") << "header_only" << NO_ROWS;
    QTest::newRow("february 31") << "bad_date"
                                 << "Zeile 3: Ungültiges Datumsformat: 31.02.2026";
    QTest::newRow("trailing minus") << "bad_amount"
                                    << "Zeile 3: Ungültiger Betrag: 12,50-";
    // 123456789012345678901 has 21 digits before the comma; the message names the limit of 13.
    QTest::newRow("amount of 21 digits") << "huge_amount"
                                         << "Zeile 3: Ungültiger Betrag: 123456789012345678901,23 "
                                            "(mehr als 13 Stellen vor dem Komma)";
    QTest::newRow("amount with an exponent") << "exponent_amount"
                                             << "Zeile 3: Ungültiger Betrag: 1e5 "
                                                "(Zahlen in Exponentenschreibweise werden nicht gelesen)";
    // The row has a wrong date and a wrong amount. Only the date is reported, so it has to be
    // checked first.
    QTest::newRow("both invalid: date wins") << "bad_both"
                                             << "Zeile 3: Ungültiges Datumsformat: 31.02.2026";
    QTest::newRow("invalid amount mid-file") << "bad_amount_mid_file"
                                             << "Zeile 4: Ungültiger Betrag: zwölf";
    // Rule errors are of another type than the friendly ones; friendly_message shows them as this
    // marker.
    QTest::newRow("invalid regular expression") << "bad_regex"
                                                << "<rule error>";
    QTest::newRow("catastrophic regular expression") << "catastrophic_regex"
                                                     << "<rule error>";
    QTest::newRow("same file twice under two names") << "twice" << ALREADY_IMPORTED;
    QTest::newRow("missing file") << "missing"
                                  << "Die ausgewählte Datei wurde nicht gefunden.";
}

void TestImportRuns::bad_input_leaves_database_unchanged() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    ImportOptions options;
    QString file = path("auszug.csv");
    const QByteArray good = BANK_HEADER + bank_row("02.03.2026", "Bäcker", "Brötchen", "-3,10");
    if (kind == "empty") {
        test_support::write_file(file, QByteArray());
    } else if (kind == "garbage") {
        QByteArray bytes;
        // A fixed pattern instead of random bytes, so each run sees the same file. The factor is
        // odd, so every 256 steps go through all byte values, zero included.
        for (int i = 0; i < 4096; ++i) bytes.append(char((i * 7919 + 13) % 256));
        test_support::write_file(file, bytes);
    } else if (kind == "not_zip") {
        file = path("auszug.xlsx");
        test_support::write_file(file, good);
    } else if (kind == "truncated_zip") {
        file = path("auszug.xlsx");
        const QByteArray whole = test_support::read_file(test_support::fixture_path("manual_template.xlsx"));
        // A zip archive keeps its directory at the end, so the first half has entries but no
        // directory to find them by.
        test_support::write_file(file, whole.left(whole.size() / 2));
    } else if (kind == "zip_without_workbook") {
        file = path("auszug.xlsx");
        write_zip(file, {{"readme.txt", "kein Arbeitsblatt"}});
    } else if (kind == "malformed_xml") {
        file = path("auszug.xlsx");
        // The cell and the row are complete, but the worksheet element is never closed. The reader
        // must not settle for the rows read before the error.
        write_zip(file, hand_workbook::one_sheet_parts(
                            "<?xml version=\"1.0\"?><worksheet><sheetData><row r=\"1\"><c t=\"inlineStr\">"
                            "<is><t>Betrag</t></is></c></row></sheetData>"));
    } else if (kind == "no_sheets") {
        file = path("auszug.xlsx");
        auto parts = hand_workbook::one_sheet_parts("<worksheet/>");
        // Entry 2 of the hand-made parts is the workbook part, so this depends on their order. The
        // new content is well-formed but lists no sheet.
        parts[2].second =
            "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
            "2006/main\"><sheets/></workbook>";
        write_zip(file, parts);
    } else if (kind == "zip_bomb") {
        file = path("auszug.xlsx");
        // Just 1024 bytes over the limit, which is taken from XlsxLimits so that the case follows
        // when the limit changes.
        write_zip_bomb(file, XlsxLimits{}.max_uncompressed_bytes + 1024);
        // The file itself stays small, so the refusal has to come from the unpacked size and not
        // from the size on disk.
        QVERIFY(QFileInfo(file).size() < 2 * 1024 * 1024);
    } else if (kind == "many_cells") {
        // Few bytes, but one cell far out in every row forces the padding of whole rows.
        file = path("auszug.xlsx");
        QByteArray sheet =
            "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
            "2006/main\"><sheetData>";
        // XFD is column 16,384. Padded to full width, 200 rows make 200 × 16,384 = 3,276,800 cells
        // out of 200 stored ones.
        for (int r = 1; r <= 200; ++r)
            sheet += QStringLiteral("<row r=\"%1\"><c r=\"XFD%1\"><v>1</v></c></row>").arg(r).toUtf8();
        sheet += "</sheetData></worksheet>";
        write_zip(file, hand_workbook::one_sheet_parts(sheet));
    } else if (kind == "xlsx_no_amount") {
        file = path("auszug.xlsx");
        // The sheet is valid and has a known column, so the reading succeeds and the check for the
        // amount column is the one that fails.
        write_zip(file, hand_workbook::one_sheet_parts(
                            "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/"
                            "spreadsheetml/2006/main\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\">"
                            "<is><t>Buchungstag</t></is></c></row></sheetData></worksheet>"));
    } else if (kind == "bad_utf8") {
        // The encoding is set by hand on purpose: with "auto" the reader may fall back to another
        // encoding and accept the same bytes.
        options.encoding = QStringLiteral("utf-8");
        QByteArray row = bank_row("02.03.2026", "Baecker", "x", "-3,10");
        // In UTF-8 the byte E4 needs two continuation bytes, and "c" is none. The literal is split
        // because "c" is also a hex digit and would otherwise be read as part of the escape.
        row.replace("Baecker",
                    "B\xE4"
                    "cker");  // Latin-1 bytes, invalid as UTF-8
        test_support::write_file(file, BANK_HEADER + row);
    } else if (kind == "wide_row") {
        // The letters a to t make 20 fields, one more than the header has.
        test_support::write_file(file, good + "a;b;c;d;e;f;g;h;i;j;k;l;m;n;o;p;q;r;s;t\r\n");
    } else if (kind == "header_only") {
        test_support::write_file(file, BANK_HEADER);
    } else if (kind == "bad_date") {
        test_support::write_file(file, good + bank_row("31.02.2026", "X", "y", "-1,00"));
    } else if (kind == "bad_amount") {
        test_support::write_file(file, good + bank_row("03.03.2026", "X", "y", "12,50-"));
    } else if (kind == "huge_amount") {
        test_support::write_file(file, good + bank_row("03.03.2026", "X", "y", "123456789012345678901,23"));
    } else if (kind == "exponent_amount") {
        test_support::write_file(file, good + bank_row("03.03.2026", "X", "y", "1e5"));
    } else if (kind == "bad_both") {
        test_support::write_file(file, good + bank_row("31.02.2026", "X", "y", "12,50-"));
    } else if (kind == "bad_amount_mid_file") {
        test_support::write_file(file, TEMPLATE_HEADER + template_row("01.03.2026", "A", "-1,00", "Neue Kasse") +
                                           template_row("02.03.2026", "B", "-2,00", "Zweite Kasse") +
                                           template_row("03.03.2026", "C", "zwölf", "Neue Kasse") +
                                           template_row("04.03.2026", "D", "-4,00", "Neue Kasse"));
    } else if (kind == "bad_regex" || kind == "catastrophic_regex") {
        // "Br(ö" does not compile because its group is never closed. "(a+)+$" does compile and
        // fails only while matching.
        database::execute(QStringLiteral("INSERT INTO rules (field_name, operator, pattern, category_id) "
                                         "VALUES ('purpose', 'regex', ?, 2)"),
                          {kind == "bad_regex" ? QStringLiteral("Br(ö") : QStringLiteral("(a+)+$")});
        // 3000 times "a" followed by "b" makes the nested repetition try a vast number of splits
        // before it can fail. The matcher gives up, and that has to come out as a rule error, not
        // as "no match".
        test_support::write_file(file, BANK_HEADER + bank_row("02.03.2026", "A", "Brötchen", "-3,10") +
                                           bank_row("03.03.2026", "B", QString(3000, 'a') + "b", "-3,10"));
    } else if (kind == "twice") {
        test_support::write_file(file, good);
        // This first import has to succeed; the one below then meets the same bytes under another
        // name, so only the content can give it away.
        import_csv(file, options);
        file = path("auszug (1).csv");
        test_support::write_file(file, good);
    } else if (kind == "missing") {
        // Nothing is written to this path.
        file = path("nicht-da.csv");
    }
    // Taken after the preparation, because some cases insert a rule or import a file themselves.
    const auto before = table_counts();
    const QString schema_before = schema_text();
    const QString got = friendly_message([&] { import_csv(file, options, std::nullopt); });
    QCOMPARE(got, message);
    QCOMPARE(table_counts(), before);
    // Row counts do not show a lost index. The first run into an empty table rebuilds the unique
    // hash index, so a failed run must leave the definitions as they were.
    QCOMPARE(schema_text(), schema_before);
    if (kind == "bad_amount_mid_file") {
        // -1 means that no such account exists. Both names stood in rows before the faulty one.
        QCOMPARE(account_id_named("Neue Kasse"), -1);
        QCOMPARE(account_id_named("Zweite Kasse"), -1);
    }
}

void TestImportRuns::undefined_windows1252_byte_reads_as_latin1() {
    // 0x81 is undefined in Windows-1252, so "auto" falls through to ISO-8859-1.
    const QString file = path("latin.csv");
    // bank_row returns UTF-8, so an umlaut passed to it would become two bytes. Plain placeholders
    // go in, and the single bytes replace them afterwards.
    QByteArray bytes = bank_row("02.03.2026", "PARTY", "PURPOSE", "-3,10");
    bytes.replace("PARTY",
                  "M\xFC"
                  "ller \x81");
    // The literal is split before the "e", which is a hex digit and would otherwise belong to the
    // escape \xDF.
    bytes.replace("PURPOSE",
                  "Gr\xFC\xDF"
                  "e");
    test_support::write_file(file, BANK_HEADER + bytes);
    const ImportResult result = import_csv(file, ImportOptions{});
    QCOMPARE(result.imported_count, 1);
    const auto row = database::fetch_one(QStringLiteral("SELECT party_name, purpose FROM transactions"));
    // The byte 0x81 arrives as the character U+0081 and is neither dropped nor replaced.
    QCOMPARE(row->value("party_name").toString(), QString("Müller ") + QChar(0x81));
    QCOMPARE(row->value("purpose").toString(), QStringLiteral("Grüße"));
}

void TestImportRuns::bank_file_import() {
    const QString file = test_support::fixture_path("bank_utf8_bom.csv");
    const ImportResult result = import_csv(file, ImportOptions{});
    QCOMPARE(result.row_count, 3);
    QCOMPARE(result.imported_count, 3);
    QCOMPARE(result.duplicate_count, 0);
    QCOMPARE(result.file_name, QStringLiteral("bank_utf8_bom.csv"));

    const auto run = database::fetch_one(QStringLiteral("SELECT * FROM imports"));
    QCOMPARE(run->value("imported_at").toString(), QStringLiteral("2026-03-17T10:15:30"));
    // The hash is taken over the bytes of the file as they are on disk, not over the decoded text.
    QCOMPARE(run->value("file_hash").toString(), compute_file_hash(test_support::read_file(file)));
    // Neither the dialog nor a row names an account, so the run and its bookings go to the default
    // one.
    QCOMPARE(run->value("account_id").toLongLong(), account_id_named("Standardkonto"));
    QCOMPARE(run->value("row_count").toInt(), 3);
    QCOMPARE(run->value("imported_count").toInt(), 3);

    const auto rows = database::fetch_all(QStringLiteral("SELECT * FROM transactions ORDER BY id"));
    QCOMPARE(int(rows.size()), 3);
    const database::Row& first = rows[0];
    QCOMPARE(first.value("booking_date").toString(), QStringLiteral("2026-03-02"));
    QCOMPARE(first.value("party_name").toString(), QStringLiteral("Bäckerei Müller"));
    QCOMPARE(first.value("party_bic").toString(), QStringLiteral("COBADEFFXXX"));
    // QCOMPARE allows doubles a small relative difference, so -8.4 does not have to match in its
    // last bit.
    QCOMPARE(first.value("amount").toDouble(), -8.4);
    QCOMPARE(first.value("balance_after").toDouble(), 1991.6);
    QCOMPARE(first.value("currency").toString(), QStringLiteral("EUR"));
    QCOMPARE(first.value("manual_changed").toInt(), 0);
    // No rule was added in this test, so the booking gets the category for undecided ones, and it
    // does not count as changed by hand.
    QCOMPARE(first.value("category_id").toLongLong(), category_id("Ungeklärt"));
    QCOMPARE(first.value("account_id").toLongLong(), account_id_named("Standardkonto"));
    // The whole text is compared, so the order of the 14 keys, the blanks and the form of the
    // numbers are fixed too. Texts without a value are stored as "" and not left out.
    QCOMPARE(
        first.value("raw_json").toString(),
        QStringLiteral("{\"booking_date\": \"2026-03-02\", \"value_date\": \"2026-03-02\", \"party_name\": "
                       "\"Bäckerei Müller\", \"party_iban\": \"DE89370400440532013000\", \"party_bic\": "
                       "\"COBADEFFXXX\", \"booking_text\": \"Kartenzahlung\", \"purpose\": \"Brötchen und "
                       "Kaffee\", \"amount\": -8.4, \"currency\": \"EUR\", \"balance_after\": 1991.6, "
                       "\"category_name\": \"\", \"account_name\": \"\", \"note\": \"\", \"receipt_number\": \"\"}"));
    QCOMPARE(rows[2].value("amount").toDouble(), 2450.0);
    // 64 characters, the length of a SHA-256 digest in hex digits.
    QCOMPARE(first.value("duplicate_hash").toString().size(), 64);

    const database::Rows history = list_imports();
    QCOMPARE(int(history.size()), 1);
    QCOMPARE(history[0].value("account_name").toString(), QStringLiteral("Standardkonto"));
    // The number of bookings stored for the run, here equal to its imported_count.
    QCOMPARE(history[0].value("transaction_count").toInt(), 3);
}

void TestImportRuns::rules_loaded_once_decide_like_each_booking() {
    const qint64 food = category_id("Lebensmittel");
    const qint64 energy = category_id("Energie");
    const qint64 income = category_id("Einnahmen");
    // The rules differ in field, operator and priority. Only the third has a second condition,
    // linked with "or"; the others pass nulls for it.
    database::execute_many(
        QStringLiteral("INSERT INTO rules (field_name, operator, pattern, category_id, priority, "
                       "condition_link, field_name_2, operator_2, pattern_2) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {{"party_name", "contains", "bäckerei", food, 100, "and", QVariant(), QVariant(), QVariant()},
         {"purpose", "regex", "strom\\s+m", energy, 120, "and", QVariant(), QVariant(), QVariant()},
         {"booking_text", "equals", "Gutschrift", income, 90, "or", "purpose", "contains", "Gehalt"},
         {"party_name", "starts_with", "Café", food, 80, "and", QVariant(), QVariant(), QVariant()}});
    const QString file = test_support::fixture_path("bank_cp1252.csv");
    import_csv(file, ImportOptions{});
    // Reads the same file again with the same options, so row r of this table belongs to the r-th
    // stored booking. That holds only while no row is skipped, which the size comparison below
    // checks.
    const ImportTable table = prepare_import_table(file, ImportOptions{});
    const auto stored = database::fetch_all(QStringLiteral("SELECT category_id FROM transactions ORDER BY id"));
    QCOMPARE(int(stored.size()), table.row_count());
    database::Connection conn = database::get_connection();
    for (int r = 0; r < table.row_count(); ++r) {
        const TransactionRecord record = build_transaction_record(table.row_map(r), ImportOptions{});
        // Asks for the category of each record on its own; the import, which decides for the whole
        // file, must have come to the same answer.
        QCOMPARE(stored[size_t(r)].at(0).toLongLong(), categorize_transaction(conn, record).value());
    }
    // Fixed expectations on top, since the loop would also pass if both ways were wrong in the
    // same manner.
    QCOMPARE(stored[0].at(0).toLongLong(), food);
    QCOMPARE(stored[1].at(0).toLongLong(), energy);
    QCOMPARE(stored[2].at(0).toLongLong(), income);
    QCOMPARE(stored[3].at(0).toLongLong(), food);
}

void TestImportRuns::duplicates() {
    const QByteArray a = bank_row("01.03.2026", "A", "eins", "-1,00");
    const QByteArray b = bank_row("02.03.2026", "B", "zwei", "-2,00");
    const QByteArray c = bank_row("03.03.2026", "C", "drei", "-3,00");
    const QString first = path("maerz.csv");
    // Booking "a" stands in the file twice with "b" in between, so equal rows need not be
    // neighbours.
    test_support::write_file(first, BANK_HEADER + a + b + a);
    // Read while the table of bookings is still empty, before the first run touches the index.
    const QString schema_before = schema_text();
    ImportResult result = import_csv(first, ImportOptions{});
    // Two equal rows of one file are two bookings.
    QCOMPARE(result.imported_count, 3);
    QCOMPARE(result.duplicate_count, 0);
    // The first run into the empty table builds the unique hash index afresh: the same index, in force.
    QCOMPARE(schema_text(), schema_before);
    // The copied row carries a hash that is already stored, so the insert must fail. This proves
    // that the index works and is not merely listed in the schema.
    QVERIFY_THROWS_EXCEPTION(database::Error,
                             database::execute(QStringLiteral(
                                 "INSERT INTO transactions (import_id, account_id, amount, duplicate_hash) "
                                 "SELECT import_id, account_id, amount, duplicate_hash FROM transactions LIMIT 1")));

    // A later export of the same month: other bytes, the same bookings plus a
    // third "a" and two "c". The two stored "a" are found again, the third is new.
    const QString second = path("maerz-spaeter.csv");
    // In file order: b and a are known, both c are new, the next a is the second stored one and
    // the last a is new. That makes three of each. The empty last line does not count as a row.
    test_support::write_file(second, BANK_HEADER + b + a + c + c + a + a + "\r\n");
    result = import_csv(second, ImportOptions{});
    QCOMPARE(result.row_count, 6);
    QCOMPARE(result.imported_count, 3);
    QCOMPARE(result.duplicate_count, 3);
    const database::Rows history = list_imports();
    // The latest run comes first in the history.
    QCOMPARE(history[0].value("file_name").toString(), QStringLiteral("maerz-spaeter.csv"));
    QCOMPARE(history[0].value("duplicate_count").toInt(), 3);
    QCOMPARE(history[0].value("imported_count").toInt(), 3);

    // Only known bookings: refused, and no run is left in the history.
    const QString third = path("maerz-nochmal.csv");
    // Both are known: "c" is stored twice by now and "a" three times, so one of each is found
    // again.
    test_support::write_file(third, BANK_HEADER + c + a);
    const auto before = table_counts();
    QCOMPARE(friendly_message([&] { import_csv(third, ImportOptions{}); }), NO_NEW);
    // The table counts include the list of runs, so a refused file must not leave an empty run
    // there either.
    QCOMPARE(table_counts(), before);
    QCOMPARE(int(list_imports().size()), 2);
}

void TestImportRuns::accounts_of_a_run_data() {
    QTest::addColumn<QStringList>("row_accounts");  // one per row; "" none; "-" no account column
    QTest::addColumn<QString>("dialog");            // account chosen in the dialog; "" none
    QTest::addColumn<QString>("existing");          // an account that exists before the run
    QTest::addColumn<QString>("run_account");       // expected; "" none
    QTest::addColumn<QStringList>("booking_accounts");
    QTest::addColumn<bool>("no_active_account");
    // The blanks around the second name are cut off, so both rows name one account. Since the file
    // names exactly one, the run gets it and the dialog's "Giro" is not used.
    QTest::newRow("one named account is created")
        << QStringList{"Kasse / Bar", " Kasse / Bar "} << "Giro"
        << ""
        << "Kasse / Bar" << QStringList{"Kasse / Bar", "Kasse / Bar"} << false;
    QTest::newRow("found ignoring ASCII case") << QStringList{"Kasse / Bar", "Kasse / Bar"} << "Giro"
                                               << "kasse / bar"
                                               << "kasse / bar" << QStringList{"kasse / bar", "kasse / bar"} << false;
    // Compared as accounts are looked up: one name, so the run gets that account.
    QTest::newRow("names differing in case are one name") << QStringList{"kasse", "KASSE"} << "Giro"
                                                          << "Kasse"
                                                          << "Kasse" << QStringList{"Kasse", "Kasse"} << false;
    // Only ASCII letters are compared without regard to case. "Ü" and "ü" therefore differ, and a
    // second account is created beside "grün".
    QTest::newRow("non-ASCII letters must match") << QStringList{"GRÜN"} << ""
                                                  << "grün"
                                                  << "GRÜN" << QStringList{"GRÜN"} << false;
    // Each booking keeps the account its row names. The run as a whole can have only one, so it
    // falls back to the one from the dialog.
    QTest::newRow("two names: dialog account for the run") << QStringList{"Kasse", "Verein"} << "Giro"
                                                           << ""
                                                           << "Giro" << QStringList{"Kasse", "Verein"} << false;
    // With two names and no choice in the dialog the run stays without an account; the default
    // account is not put in its place.
    QTest::newRow("two names without dialog: no run account") << QStringList{"Kasse", "Verein"} << ""
                                                              << ""
                                                              << "" << QStringList{"Kasse", "Verein"} << false;
    // An empty field is no second name, so the run still belongs to "Kasse". The row itself gets
    // the dialog's account, not the run's.
    QTest::newRow("name and blank: blank row gets dialog account") << QStringList{"Kasse", ""} << "Giro"
                                                                   << ""
                                                                   << "Kasse" << QStringList{"Kasse", "Giro"} << false;
    QTest::newRow("no account column, dialog account") << QStringList{"-", "-"} << "Giro"
                                                       << ""
                                                       << "Giro" << QStringList{"Giro", "Giro"} << false;
    // Nothing names an account at all, so run and booking get "Standardkonto".
    QTest::newRow("no account column, default account") << QStringList{"-"} << ""
                                                        << ""
                                                        << "Standardkonto" << QStringList{"Standardkonto"} << false;
    // Without any active account the account created by the run becomes the default one.
    QTest::newRow("created account becomes the default") << QStringList{"Kasse", ""} << ""
                                                         << ""
                                                         << "Kasse" << QStringList{"Kasse", "Kasse"} << true;
}

void TestImportRuns::accounts_of_a_run() {
    QFETCH(QStringList, row_accounts);
    QFETCH(QString, dialog);
    QFETCH(QString, existing);
    QFETCH(QString, run_account);
    QFETCH(QStringList, booking_accounts);
    QFETCH(bool, no_active_account);
    // Done before the accounts below are added, so that the import finds no active account to use
    // as the default.
    if (no_active_account) database::execute(QStringLiteral("UPDATE accounts SET active = 0"));
    std::optional<qint64> dialog_id;
    if (!dialog.isEmpty()) {
        // execute returns the id of the new row, which is then passed to the import as the chosen
        // account.
        dialog_id = database::execute(
            QStringLiteral("INSERT INTO accounts (name, iban, bic, note) VALUES (?, '', '', '')"), {dialog});
    }
    if (!existing.isEmpty()) {
        // An inactive account with a longer, similar name gets the lower id. A lookup by part of
        // the name could pick it and would then give the wrong name below.
        database::execute(
            QStringLiteral("INSERT INTO accounts (name, iban, bic, note, active) VALUES (?, '', '', '', 0)"),
            {existing + "-inaktiv"});
        database::execute(QStringLiteral("INSERT INTO accounts (name, iban, bic, note) VALUES (?, '', '', '')"),
                          {existing});
    }
    QByteArray bytes;
    // The first entry decides for the whole file. With "-" the bank layout is written, and the
    // other entries only count rows.
    if (row_accounts.front() == "-") {
        bytes = BANK_HEADER;
        // Each row gets its own date, 01.03. and 02.03., so that the rows are distinct bookings.
        // The fixed leading zero works for up to nine rows.
        for (int i = 0; i < row_accounts.size(); ++i)
            bytes += bank_row(QStringLiteral("0%1.03.2026").arg(i + 1), "P", "x", "-1,00");
    } else {
        bytes = TEMPLATE_HEADER;
        for (int i = 0; i < row_accounts.size(); ++i)
            bytes += template_row(QStringLiteral("0%1.03.2026").arg(i + 1), "P", "-1,00", row_accounts[i]);
    }
    const QString file = path("konten.csv");
    test_support::write_file(file, bytes);
    import_csv(file, ImportOptions{}, dialog_id);

    // Turns a stored account id into its name. A null id gives an empty text, which is how the
    // table writes "no account".
    auto name_of = [](const QVariant& id) {
        if (id.isNull()) return QString();
        return database::fetch_one(QStringLiteral("SELECT name FROM accounts WHERE id = ?"), {id})->at(0).toString();
    };
    QCOMPARE(name_of(database::fetch_one(QStringLiteral("SELECT account_id FROM imports"))->at(0)), run_account);
    QStringList got;
    for (const auto& row : database::fetch_all(QStringLiteral("SELECT account_id FROM transactions ORDER BY id")))
        got.append(name_of(row.at(0)));
    QCOMPARE(got, booking_accounts);
    for (const QString& name : booking_accounts) {
        // Accounts that were there before the run are skipped; what is left must have been created
        // by it, with the note, the empty IBAN and the active flag checked below.
        if (name == dialog || name == existing || name == QLatin1String("Standardkonto")) continue;
        const auto created =
            database::fetch_one(QStringLiteral("SELECT iban, bic, note, active FROM accounts WHERE name = ?"), {name});
        QVERIFY(created.has_value());
        QCOMPARE(created->value("note").toString(), QStringLiteral("Automatisch aus manueller Excel-Vorlage angelegt"));
        QCOMPARE(created->value("iban").toString(), QString());
        QCOMPARE(created->value("active").toInt(), 1);
    }
    // Nothing is created twice.
    for (const QString& name : booking_accounts) {
        // At most one account per name, even if several rows of the file name it.
        QVERIFY(database::fetch_one(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE name = ?"), {name})
                    ->at(0)
                    .toInt() <= 1);
    }
}

void TestImportRuns::account_named_by_duplicate_row_is_created() {
    const QString first = path("eins.csv");
    // This row names no account, so the booking goes to the default one.
    test_support::write_file(first, TEMPLATE_HEADER + template_row("01.03.2026", "A", "-1,00", ""));
    import_csv(first, ImportOptions{});
    const QString second = path("zwei.csv");
    // The first row repeats the stored booking in all fields but the account. The account is part
    // of what makes a duplicate, so the row is new and its account has to be created.
    test_support::write_file(second, TEMPLATE_HEADER + template_row("01.03.2026", "A", "-1,00", "Spätere Kasse") +
                                         template_row("02.03.2026", "B", "-2,00", ""));
    const ImportResult result = import_csv(second, ImportOptions{});
    // A booking of another account is never a duplicate.
    QCOMPARE(result.duplicate_count, 0);
    QCOMPARE(result.imported_count, 2);
    QVERIFY(account_id_named("Spätere Kasse") > 0);
    // Only the row that names the account is stored there; the empty field in the second row does
    // not take it over from the first.
    QCOMPARE(database::fetch_one(QStringLiteral("SELECT COUNT(*) FROM transactions WHERE account_id = ?"),
                                 {account_id_named("Spätere Kasse")})
                 ->at(0)
                 .toInt(),
             1);
}

void TestImportRuns::workbook_import() {
    const QString file = test_support::fixture_path("manual_template.xlsx");
    const ImportResult result = import_csv(file, ImportOptions{}, std::nullopt);
    QCOMPARE(result.row_count, 3);
    QCOMPARE(result.imported_count, 3);
    const qint64 cash = account_id_named("Kasse / Bar");
    QVERIFY(cash > 0);
    // The rows name a single account, so the run belongs to it as well.
    QCOMPARE(database::fetch_one(QStringLiteral("SELECT account_id FROM imports"))->at(0).toLongLong(), cash);
    const auto rows = database::fetch_all(QStringLiteral(
        "SELECT booking_date, value_date, party_name, booking_text, purpose, amount, category_id, account_id "
        "FROM transactions ORDER BY id"));
    QCOMPARE(int(rows.size()), 3);
    QCOMPARE(rows[0].value("booking_date").toString(), QStringLiteral("2026-03-17"));
    // Note and receipt number are added to the purpose, each with its label and set off by " | ".
    QCOMPARE(rows[0].value("purpose").toString(),
             QStringLiteral("Kassenzettel Brötchen | Notiz: Frühstück Meeting | Belegnr.: K-1001"));
    QCOMPARE(rows[0].value("amount").toDouble(), -8.4);
    // No rule was added here, so this category can only come from the sheet.
    QCOMPARE(rows[0].value("category_id").toLongLong(), category_id("Lebensmittel"));
    QCOMPARE(rows[1].value("value_date").toString(), QStringLiteral("2026-03-18"));
    QCOMPARE(rows[1].value("amount").toDouble(), -62.15);  // a formula: its stored result
    QCOMPARE(rows[1].value("category_id").toLongLong(), category_id("Tanken"));
    QCOMPARE(rows[2].value("value_date").toString(), QStringLiteral("2026-03-20"));
    QCOMPARE(rows[2].value("booking_text").toString(), QStringLiteral("Manuelle Buchung"));
    QCOMPARE(rows[2].value("purpose").toString(), QStringLiteral("Spende Kuchenverkauf"));  // "N/A" receipt is empty
    QCOMPARE(rows[2].value("amount").toDouble(), 150.0);
    // This booking ends in the category for undecided ones, unlike the two before it.
    QCOMPARE(rows[2].value("category_id").toLongLong(), category_id("Ungeklärt"));
    for (const auto& row : rows) QCOMPARE(row.value("account_id").toLongLong(), cash);
}

void TestImportRuns::history_and_deletion() {
    const QString a = path("a.csv");
    const QString b = path("b.csv");
    test_support::write_file(
        a, BANK_HEADER + bank_row("01.03.2026", "A", "x", "-1,00") + bank_row("02.03.2026", "A", "y", "-1,00"));
    test_support::write_file(b, BANK_HEADER + bank_row("03.03.2026", "B", "x", "-1,00"));
    import_csv(a, ImportOptions{});
    // Moves the clock on a day, so the second run gets a later time than the first and has to lead
    // the history.
    appclock::set_fixed(QDateTime(QDate(2026, 3, 18), QTime(9, 0, 0)));
    import_csv(b, ImportOptions{});
    database::Rows history = list_imports();
    QCOMPARE(int(history.size()), 2);
    QCOMPARE(history[0].value("file_name").toString(), QStringLiteral("b.csv"));
    QCOMPARE(history[0].value("imported_at").toString(), QStringLiteral("2026-03-18T09:00:00"));
    QCOMPARE(history[1].value("transaction_count").toInt(), 2);
    // Names and order of the columns are both compared, so a column added to the query has to be
    // added here too.
    QCOMPARE(history[0].columns(),
             QStringList({"id", "imported_at", "file_name", "file_hash", "account_id", "account_name", "row_count",
                          "imported_count", "duplicate_count", "transaction_count"}));
    // An account that no longer exists shows as "Ohne Konto".
    database::execute(QStringLiteral("UPDATE imports SET account_id = 999 WHERE file_name = 'b.csv'"));
    // The run must stay in the list although its account cannot be found.
    QCOMPARE(list_imports()[0].value("account_name").toString(), QStringLiteral("Ohne Konto"));

    // The history starts with the latest run, so entry 1 is the earlier file a.csv with its two
    // bookings.
    const qint64 run_a = history[1].value("id").toLongLong();
    const qint64 booking =
        database::fetch_one(QStringLiteral("SELECT id FROM transactions WHERE import_id = ?"), {qlonglong(run_a)})
            ->at(0)
            .toLongLong();
    // Two parts of -0.50 make up the booking's -1.00. They hang on a booking of the run that is
    // deleted next.
    database::execute(
        QStringLiteral("INSERT INTO transaction_splits (transaction_id, split_order, category_id, amount) "
                       "VALUES (?, 1, 2, -0.5), (?, 2, 3, -0.5)"),
        {qlonglong(booking), qlonglong(booking)});
    // The same id twice and an empty entry: the repeat counts once and the empty one is ignored.
    // The result is one run and its two bookings.
    std::vector<std::optional<qint64>> ids{run_a, std::nullopt, run_a};
    QCOMPARE(delete_imports(ids), std::make_pair(1, 2));
    // The split parts have to go together with their booking; the one booking left belongs to
    // b.csv.
    QCOMPARE(test_support::count_rows("transaction_splits"), 0);
    QCOMPARE(test_support::count_rows("transactions"), 1);
    // The run is already gone, and the result is still 1 and 0. The first number counts the
    // distinct ids asked for, the second the bookings removed.
    QCOMPARE(delete_imports(QList<qint64>{run_a}), std::make_pair(1, 0));
    QCOMPARE(delete_imports(QList<qint64>{}), std::make_pair(0, 0));
    // A list with only empty entries behaves like an empty list.
    QCOMPARE(delete_imports(std::vector<std::optional<qint64>>{std::nullopt}), std::make_pair(0, 0));
    QCOMPARE(int(list_imports().size()), 1);
}

void TestImportRuns::conflicts_and_replacing() {
    const QByteArray content = BANK_HEADER + bank_row("01.03.2026", "A", "x", "-1,00");
    const QString original = path("Umsaetze.csv");
    test_support::write_file(original, content);
    import_csv(original, ImportOptions{});
    // Another file of the same name, in another folder.
    QDir(folder_->root()).mkdir("neu");
    // The same file name in a subfolder, with other content: a conflict by name but not by hash.
    const QString same_name = path("neu/Umsaetze.csv");
    test_support::write_file(same_name, BANK_HEADER + bank_row("02.03.2026", "B", "x", "-1,00"));
    import_csv(same_name, ImportOptions{});
    const QString copy = path("Kopie.csv");
    test_support::write_file(copy, content);

    ImportConflictInfo info = get_import_conflict_info(same_name);
    QCOMPARE(info.file_name, QStringLiteral("Umsaetze.csv"));
    // The folder plays no part in the comparison of names, so both runs are found, the earlier id
    // first.
    QCOMPARE(info.same_name_import_ids, QList<qint64>({1, 2}));
    // Only run 2 has this content. The file was imported as it stands, so it conflicts with
    // itself.
    QCOMPARE(info.same_hash_import_ids, QList<qint64>({2}));
    QVERIFY(info.has_conflict());
    info = get_import_conflict_info(copy);
    // The copy has a name that no run used and is recognised by its content alone.
    QCOMPARE(info.same_name_import_ids, QList<qint64>());
    QCOMPARE(info.same_hash_import_ids, QList<qint64>({1}));
    QCOMPARE(info.file_hash, compute_file_hash(content));

    // "Umsaetze.csv" with the copy's content: one run by name (2), one by content (1).
    test_support::write_file(same_name, content);
    // By now run 1 matches by name and by content, and run 2 by name. Run 1 is counted once, which
    // gives 2.
    QCOMPARE(replace_existing_imports_for_file(same_name), 2);
    QCOMPARE(test_support::count_rows("imports"), 0);
    QCOMPARE(test_support::count_rows("transactions"), 0);
    // Nothing is left to replace; that is no error and gives 0.
    QCOMPARE(replace_existing_imports_for_file(same_name), 0);

    // When the new run fails, the earlier runs stay deleted.
    import_csv(original, ImportOptions{});
    const QString broken = path("Umsaetze2.csv");
    test_support::write_file(broken, content + bank_row("31.02.2026", "B", "x", "-1,00"));
    // Deleting and importing are two separate calls here, and the deletion is final before the
    // import begins. To keep the earlier run on failure, its ids have to be passed to import_csv,
    // as the replace tests below do.
    QCOMPARE(replace_existing_imports_for_file(original), 1);
    test_support::write_file(original, content + bank_row("31.02.2026", "B", "x", "-1,00"));
    QVERIFY(friendly_message([&] { import_csv(original, ImportOptions{}); }).contains("Ungültiges Datumsformat"));
    QCOMPARE(test_support::count_rows("imports"), 0);
    QCOMPARE(friendly_message([&] { get_import_conflict_info(path("fehlt.csv")); }),
             QStringLiteral("Die ausgewählte Datei wurde nicht gefunden."));
}

namespace {

// An earlier run of three bookings with the user's work on it: a category set
// by hand on the first, split parts on the second.
struct EarlierRun {
    // The tests write the corrected statement to this same path, so the earlier run is found by
    // its file name.
    QString file;
    // The category "Tanken", set by hand on the REWE booking.
    qint64 hand_set_category = 0;
};

EarlierRun earlier_run_with_manual_work(const QString& file) {
    test_support::write_file(file, BANK_HEADER + bank_row("01.03.2026", "REWE", "Einkauf", "-10,00") +
                                       bank_row("02.03.2026", "Aral", "Tanken", "-40,00") +
                                       bank_row("03.03.2026", "Miete", "März", "-700,00"));
    import_csv(file, ImportOptions{});
    const qint64 category =
        database::fetch_one(QStringLiteral("SELECT id FROM categories WHERE name = 'Tanken'"))->at(0).toLongLong();
    // Sets manual_changed along with the category, because that flag marks the booking as the
    // user's work.
    database::execute(
        QStringLiteral("UPDATE transactions SET category_id = ?, manual_changed = 1 WHERE party_name = 'REWE'"),
        {category});
    const qint64 aral = database::fetch_one(QStringLiteral("SELECT id FROM transactions WHERE party_name = 'Aral'"))
                            ->at(0)
                            .toLongLong();
    // -30 and -10 add up to the booking's -40. The booking's own manual_changed stays 0, so it is
    // not in kept_manual_count.
    database::execute(
        QStringLiteral("INSERT INTO transaction_splits (transaction_id, split_order, category_id, amount, note) "
                       "VALUES (?, 1, ?, -30.0, 'Sprit'), (?, 2, 2, -10.0, 'Snack')"),
        {aral, category, aral});
    return {file, category};
}

// Writes bookings, split parts and runs into one text, ids included. Rows that were deleted and
// stored again with new ids would therefore show up as a change.
QString whole_state() {
    QStringList parts;
    // COALESCE is needed because || with a null gives null, and group_concat would then leave out
    // the whole row without a trace. TOTAL gives 0.0 for an empty table, where SUM would give
    // null.
    for (const char* q : {"SELECT COUNT(*), TOTAL(amount), group_concat(id || ':' || import_id || ':' || "
                          "COALESCE(category_id, '-') || ':' || manual_changed, '|') FROM transactions",
                          "SELECT COUNT(*), TOTAL(amount), group_concat(transaction_id || ':' || category_id || ':' || "
                          "COALESCE(note, ''), '|') FROM transaction_splits",
                          "SELECT COUNT(*), group_concat(id || ':' || file_name, '|') FROM imports"}) {
        QStringList values;
        const auto row = database::fetch_one(QString::fromLatin1(q));
        for (const QVariant& v : row->values()) values << v.toString();
        parts << values.join(QLatin1Char(','));
    }
    return parts.join(QLatin1Char('\n'));
}

// SQLite checks the whole file, including whether the indexes agree with their tables, and answers
// "ok" if nothing is wrong.
QString integrity() { return database::fetch_one(QStringLiteral("PRAGMA integrity_check"))->at(0).toString(); }

}  // namespace

void TestImportRuns::replace_that_fails_keeps_the_earlier_run() {
    const EarlierRun earlier = earlier_run_with_manual_work(path("Umsaetze.csv"));
    // Taken after the manual work was added and before the file is changed.
    const QString before = whole_state();
    // The corrected statement fails at its last row.
    test_support::write_file(earlier.file, BANK_HEADER + bank_row("01.03.2026", "REWE", "Einkauf", "-10,00") +
                                               bank_row("02.03.2026", "Aral", "Tanken", "-40,00") +
                                               bank_row("31.02.2026", "Miete", "März", "-700,00"));
    // The content is different now, so the run is found by its name. The ids are fetched first and
    // then handed to the import.
    const QList<qint64> ids = existing_import_ids_for_file(earlier.file);
    QCOMPARE(ids, QList<qint64>{1});
    QVERIFY(friendly_message([&] {
                // With the ids passed along, replacing and importing succeed or fail together. The
                // error in the third row must undo the replacing too.
                import_csv(earlier.file, ImportOptions{}, std::nullopt, ids);
            }).contains("Ungültiges Datumsformat"));
    // The earlier run with its bookings, hand-set category and split parts is all still there.
    QCOMPARE(whole_state(), before);
    QCOMPARE(integrity(), QStringLiteral("ok"));
}

void TestImportRuns::replace_keeps_manual_work() {
    const EarlierRun earlier = earlier_run_with_manual_work(path("Umsaetze.csv"));
    // The corrected statement: the first two bookings again, the third corrected.
    test_support::write_file(earlier.file, BANK_HEADER + bank_row("01.03.2026", "REWE", "Einkauf", "-10,00") +
                                               bank_row("02.03.2026", "Aral", "Tanken", "-40,00") +
                                               bank_row("03.03.2026", "Miete", "März", "-750,00"));
    const ImportResult result =
        import_csv(earlier.file, ImportOptions{}, std::nullopt, existing_import_ids_for_file(earlier.file));
    // The two unchanged bookings count as imported and not as duplicates, because the run that
    // held them is being replaced.
    QCOMPARE(result.imported_count, 3);
    // Counts the runs replaced, not their bookings.
    QCOMPARE(result.replaced_count, 1);
    // Only the REWE booking has manual_changed. The split parts of the Aral booking are carried
    // over as well but not counted here.
    QCOMPARE(result.kept_manual_count, 1);
    QCOMPARE(test_support::count_rows("imports"), 1);
    QCOMPARE(test_support::count_rows("transactions"), 3);
    const auto rewe = database::fetch_one(
        QStringLiteral("SELECT category_id, manual_changed, import_id FROM transactions WHERE party_name = 'REWE'"));
    QCOMPARE(rewe->at(0).toLongLong(), earlier.hand_set_category);
    QCOMPARE(rewe->at(1).toInt(), 1);
    // The booking belongs to the new run 2, so it was stored anew and the manual work was handed
    // on to it.
    QCOMPARE(rewe->at(2).toLongLong(), qint64(2));
    // Looks the parts up through the party name, because the booking they hang on is a new row.
    const auto splits = database::fetch_all(QStringLiteral(
        "SELECT s.split_order, s.category_id, s.amount, s.note FROM transaction_splits s "
        "JOIN transactions t ON t.id = s.transaction_id WHERE t.party_name = 'Aral' ORDER BY s.split_order"));
    QCOMPARE(splits.size(), size_t(2));
    QCOMPARE(splits[0].at(1).toLongLong(), earlier.hand_set_category);
    QCOMPARE(splits[0].at(2).toDouble(), -30.0);
    QCOMPARE(splits[1].at(3).toString(), QStringLiteral("Snack"));
    // The amount was corrected, so this booking has no earlier counterpart and simply appears with
    // the new value.
    QCOMPARE(database::fetch_one(
                 QStringLiteral("SELECT amount, manual_changed FROM transactions WHERE party_name = 'Miete'"))
                 ->at(0)
                 .toDouble(),
             -750.0);
    // Counts split parts whose booking no longer exists. There must be none after the old bookings
    // have been removed.
    QCOMPARE(database::fetch_one(QStringLiteral("SELECT COUNT(*) FROM transaction_splits s LEFT JOIN transactions t "
                                                "ON t.id = s.transaction_id WHERE t.id IS NULL"))
                 ->at(0)
                 .toInt(),
             0);
    QCOMPARE(integrity(), QStringLiteral("ok"));
}

void TestImportRuns::remembered_options_data() {
    QTest::addColumn<QString>("stored");  // "<none>" for no setting
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("thousands");
    QTest::newRow("no setting") << "<none>"
                                << ";"
                                << "auto"
                                << "auto";
    // An empty text is not valid JSON. Like the broken one below, it leads to the defaults and not
    // to an error.
    QTest::newRow("empty text") << ""
                                << ";"
                                << "auto"
                                << "auto";
    QTest::newRow("not json") << "{kaputt"
                              << ";"
                              << "auto"
                              << "auto";
    // Valid JSON, but a list and not an object, so there are no keys to read and the defaults
    // apply.
    QTest::newRow("json array") << "[1, 2]"
                                << ";"
                                << "auto"
                                << "auto";
    // The two empty texts are treated differently: an empty separator falls back to ";", while an
    // empty thousands separator is a choice of its own and is kept.
    QTest::newRow("empty separator, empty thousands")
        << "{\"separator\": \"\", \"encoding\": \"cp1252\", \"thousands_separator\": \"\"}"
        << ";"
        << "cp1252"
        << "";
    // A null counts like a key that is not there, for the thousands separator too, which would
    // keep an empty text.
    QTest::newRow("nulls") << "{\"separator\": null, \"encoding\": null, \"thousands_separator\": null}"
                           << ";"
                           << "auto"
                           << "auto";
    // Loading passes unknown values on as they are, so whoever uses the options has to cope with
    // them.
    QTest::newRow("values not checked") << "{\"separator\": \"#\", \"encoding\": \"ebcdic\"}"
                                        << "#"
                                        << "ebcdic"
                                        << "auto";
    // The stored text holds the JSON escape, a backslash and a "t"; the option must be the real
    // tab character.
    QTest::newRow("tab escape") << "{\"separator\": \"\\t\"}"
                                << "\t"
                                << "auto"
                                << "auto";
}

void TestImportRuns::remembered_options() {
    QFETCH(QString, stored);
    QFETCH(QString, separator);
    QFETCH(QString, encoding);
    QFETCH(QString, thousands);
    if (stored != "<none>") database::set_setting("import_options_json", stored);
    const ImportOptions o = load_import_options();
    QCOMPARE(o.separator, separator);
    QCOMPARE(o.encoding, encoding);
    QCOMPARE(o.thousands_separator, thousands);
    // No stored text above has these two keys, so they must have their defaults in each case, even
    // when other keys were read.
    QCOMPARE(o.decimal_separator, QStringLiteral("auto"));
    QCOMPARE(o.date_format, QStringLiteral("auto"));
}

void TestImportRuns::options_round_trip() {
    ImportOptions o;
    o.separator = "\t";
    o.encoding = "utf-8-sig";
    o.decimal_separator = ",";
    // The empty text has to come back as empty and must not turn into "auto" on loading.
    o.thousands_separator = "";
    o.date_format = "dd.mm.yy";
    save_import_options(o);
    // Compares the stored text itself, with the order of its keys and the tab written as an
    // escape. Loading alone would not notice a change of the format.
    QCOMPARE(database::get_setting("import_options_json").toString(),
             QStringLiteral("{\"separator\": \"\\t\", \"encoding\": \"utf-8-sig\", \"decimal_separator\": \",\", "
                            "\"thousands_separator\": \"\", \"date_format\": \"dd.mm.yy\"}"));
    QCOMPARE(load_import_options(), o);
    o.thousands_separator = "apostrophe";
    save_import_options(o);
    QCOMPARE(load_import_options(), o);
    // The second save has overwritten the first under the same key, so there is still a single
    // row.
    QCOMPARE(test_support::count_rows("settings"), 1);
}

QTEST_GUILESS_MAIN(TestImportRuns)
#include "test_import_runs.moc"
