// The import's fast paths give exactly what the general routines give:
// SHA-256 on the processor, Latin-1 lower-casing and folding, the UTF-8 JSON
// text and the plain amount reader.
#include "app/database.h"
#include "app/import_service/errors.h"
#include "app/import_service/import_runs.h"
#include "app/import_service/sha256.h"
#include "app/import_service/transaction_record.h"
#include "app/text.h"

#include "support/test_support.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <cmath>
#include <random>

using namespace import_service;

// Holds each quick routine against a slower or independent reference: Qt's hash and case
// functions, fixed digests and number texts, the JSON built as a value first, and the general
// amount reader. Random input comes from generators with fixed seeds, so a failure repeats on the
// next run. The large-file tests then go through import_csv with files from large_csv and read the
// stored rows back. Each of them opens its own DataFolder, so no rows pass from one test to
// another.
class TestImportFastPaths : public QObject {
    Q_OBJECT
private slots:
    void sha256_known_digests_data();
    void sha256_known_digests();
    void sha256_matches_qt_at_every_length();
    void lower_and_fold_match_qt_for_latin1();
    void float_repr_chars_matches_python_data();
    void float_repr_chars_matches_python();
    void json_utf8_matches_json_text();
    void plain_amounts_match_general_path();
    // Files large enough for the import to prepare rows on a second thread.
    void large_file_keeps_order_and_duplicates_data();
    void large_file_keeps_order_and_duplicates();
    void large_replace_hands_on_manual_work();
    void large_file_failure_stores_nothing_data();
    void large_file_failure_stores_nothing();
};

namespace {
// "Buchungstag;Betrag;Verwendungszweck" with `rows` rows; row i repeats row
// i - repeat_from when repeat_from > 0 and i >= repeat_from.
QByteArray large_csv(int rows, int repeat_from = 0, int bad_amount_row = -1) {
    QByteArray csv = "Buchungstag;Betrag;Verwendungszweck\r\n";
    for (int i = 0; i < rows; ++i) {
        // With repeat_from = 3000, row 3000 gets n = 0 and row 4999 gets n = 1999. Without a
        // repeat, n is the row number.
        const int n = repeat_from > 0 && i >= repeat_from ? i - repeat_from : i;
        // Every field comes from n alone, so rows with the same n are equal byte for byte. For n =
        // 1234 the line reads "3.03.2026;-234,34;Einkauf Nr. 1234 Bäckerei"; the day has no
        // leading zero.
        csv += QStringLiteral("%1.03.2026;-%2,%3;Einkauf Nr. %4 Bäckerei\r\n")
                   .arg(1 + n % 28)
                   .arg(n % 500)
                   .arg(n % 100, 2, 10, QLatin1Char('0'))
                   .arg(n)
                   .toUtf8();
        // The last ";-" is the amount of the row just added, so "-200,00" becomes "x200,00" there
        // and earlier rows stay as they are. The default of -1 matches no row.
        if (i == bad_amount_row) csv.replace(csv.lastIndexOf(";-"), 2, ";x");
    }
    return csv;
}
}  // namespace

void TestImportFastPaths::sha256_known_digests_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QByteArray() << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    QTest::newRow("abc") << QByteArray("abc") << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    // 56 bytes of text leave no room in a 64-byte block for the end marker and the 8-byte length,
    // so the padding runs into a second block.
    QTest::newRow("two blocks") << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
                                << "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1";
}

void TestImportFastPaths::sha256_known_digests() {
    QFETCH(QByteArray, input);
    QFETCH(QString, expected);
    QCOMPARE(sha256::hex(input), expected);
}

void TestImportFastPaths::sha256_matches_qt_at_every_length() {
    // Every length around the block and padding boundaries, random bytes.
    std::mt19937 engine(7);
    QByteArray data;
    // 0 to 300 crosses the block ends at 64, 128, 192 and 256, and also the lengths 55 and 56,
    // where the padding starts to need another block.
    for (int length = 0; length <= 300; ++length) {
        data.resize(length);
        for (char& c : data) c = char(engine() & 0xFF);
        QCOMPARE(sha256::hex(data),
                 QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex()));
    }
    // One mebibyte makes a long run of whole blocks, which the short inputs above do not.
    data.resize(1 << 20);
    for (char& c : data) c = char(engine() & 0xFF);
    QCOMPARE(sha256::hex(data),
             QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex()));
    // The hex form was compared with Qt above; this ties the portable routine to the same result,
    // whichever way digest took.
    QVERIFY(sha256::digest(data) == sha256::digest_portable(data));
    // Only information for the log: it tells which path the comparisons above have exercised on
    // this machine.
    qInfo("processor SHA instructions in use: %s", sha256::uses_cpu_instructions() ? "yes" : "no");
}

void TestImportFastPaths::lower_and_fold_match_qt_for_latin1() {
    // The range goes past 0xFF, so lower is also tested with characters outside Latin-1. The
    // letters on both sides show that the neighbours are still converted.
    for (char16_t u = 0; u < 0x250; ++u) {
        const QString s = QStringLiteral("aB") + QChar(u) + QStringLiteral("Zz");
        QCOMPARE(text::lower(s), s.toLower());
        // Qt's toCaseFolded maps one character to one and leaves ß alone, while case_fold gives
        // "ss". So "aBßZz" needs a written-out result, "absszz".
        if (u == 0xDF)
            QCOMPARE(text::case_fold(s), QStringLiteral("abssz z").remove(QLatin1Char(' ')));
        else if (u < 0x100)
            QCOMPARE(text::case_fold(s), s.toCaseFolded());  // simple and full folding agree here
    }
    // The micro sign U+00B5 folds to the Greek letter U+03BC. The input is Latin-1 but the result
    // is not, so the fold cannot stay within one byte per character.
    QCOMPARE(text::case_fold(QStringLiteral("STRAßE µ")), QStringLiteral("strasse μ"));
    QCOMPARE(text::lower(QStringLiteral("İSTANBUL Ärger")), QStringLiteral("İSTANBUL Ärger").toLower());
    // The no-break space counts as whitespace too. Runs shrink to one blank, and blanks at both
    // ends go.
    QCOMPARE(text::collapse_whitespace(QStringLiteral(" a \t b\u00A0c  ")), QStringLiteral("a b c"));
    QCOMPARE(text::collapse_whitespace(QStringLiteral("a b")), QStringLiteral("a b"));
}

void TestImportFastPaths::float_repr_chars_matches_python_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");  // Python's repr()
    // Exponents start at 1e16 upwards and below 0.0001 downwards. Whole numbers under that limit
    // keep a ".0", and an exponent has at least two digits, as in 1e-05.
    QTest::newRow("1e16") << 1e16 << "1e+16";
    QTest::newRow("1e15") << 1e15 << "1000000000000000.0";
    QTest::newRow("1e-5") << 1e-5 << "1e-05";
    QTest::newRow("0.0001") << 0.0001 << "0.0001";
    QTest::newRow("long") << 123456789012345678.0 << "1.2345678901234568e+17";
    QTest::newRow("smallest") << 5e-324 << "5e-324";
    QTest::newRow("largest") << 1.7976931348623157e308 << "1.7976931348623157e+308";
    QTest::newRow("minus zero") << -0.0 << "-0.0";
    QTest::newRow("1e22") << 1e22 << "1e+22";
    QTest::newRow("16 digits") << 9999999999999998.0 << "9999999999999998.0";
    QTest::newRow("amount") << -1234.56 << "-1234.56";
    QTest::newRow("2.5e-7") << 2.5e-7 << "2.5e-07";
}

void TestImportFastPaths::float_repr_chars_matches_python() {
    QFETCH(double, value);
    QFETCH(QString, expected);
    // The longest form, such as -1.7976931348623157e+308, has 24 characters, so 40 leave room. The
    // returned length ends the text, not a zero byte.
    char text[40];
    QCOMPARE(QString::fromLatin1(text, json_text::float_repr_chars(value, text)), expected);
    QCOMPARE(json_text::float_repr(value), expected);
}

void TestImportFastPaths::json_utf8_matches_json_text() {
    TransactionRecord r;
    r.booking_date = QStringLiteral("2026-03-17");
    // The texts bring in what JSON has to escape or may keep: quotes, a backslash, control
    // characters, line ends, an emoji made of two UTF-16 units and the separator U+2028.
    r.party_name = QStringLiteral("Bäckerei \"Schäfer\" \\ Söhne");
    r.party_iban = QStringLiteral("DE12\t34\u0001");
    r.booking_text = QStringLiteral("Überweisung\r\n");
    r.purpose = QStringLiteral("Frühstück 😀 – € \u00A0 \u2028");
    r.amount = -1234.56;
    r.currency = QStringLiteral("EUR");
    r.balance_after = 1e16;
    // Half a surrogate pair has no valid UTF-8 form, so the direct writer has to put in the same
    // replacement as QString::toUtf8.
    r.note = QString(QChar(0xD800)) + QStringLiteral("x");  // a lone surrogate
    for (double amount : {-0.0, 0.1, 1e-5, 123456789012345680.0, 2.5, -1e300}) {
        r.amount = amount;
        QByteArray utf8;
        append_transaction_record_json_utf8(utf8, r);
        // The reference builds a JSON value, dumps it as text and converts that; the fast path
        // writes the bytes directly. Both must agree byte for byte.
        QCOMPARE(utf8, json_text::dump(transaction_record_value(r)).toUtf8());
    }
    r.value_date.reset();
    r.balance_after.reset();
    // Starting with text in the buffer shows that the function appends and does not overwrite what
    // the caller has collected.
    QByteArray utf8 = "prefix";
    append_transaction_record_json_utf8(utf8, r);
    QCOMPARE(utf8, "prefix" + transaction_record_json(r).toUtf8());
}

void TestImportFastPaths::plain_amounts_match_general_path() {
    // A trailing "€" sends a text down the general path without changing its value.
    auto read = [](const QString& text, const ImportOptions& options) -> std::optional<double> {
        try {
            return parse_amount(text, options);
        } catch (const ImportErrorFriendly&) {
            // A refusal becomes an empty value so that two refusals compare as equal. Any other
            // exception still leaves the lambda and fails the test.
            return std::nullopt;
        }
    };
    std::mt19937 engine(11);
    const char alphabet[] = "0123456789.,+-";
    const QStringList decimals = {QStringLiteral("auto"), QStringLiteral(","), QStringLiteral(".")};
    // Together with the three decimal settings this gives 18 combinations, including those where
    // both separators are the same character.
    const QStringList thousands = {QStringLiteral("auto"),  QString(),
                                   QStringLiteral("."),     QStringLiteral(","),
                                   QStringLiteral("space"), QStringLiteral("apostrophe")};
    for (int i = 0; i < 20000; ++i) {
        QString text;
        const int length = 1 + int(engine() % 9);
        // 14 is the number of characters in the alphabet; the array has a 15th element, the
        // closing zero, which must not get into the text.
        for (int k = 0; k < length; ++k) text += QLatin1Char(alphabet[engine() % 14]);
        ImportOptions options;
        options.decimal_separator = decimals[int(engine() % 3)];
        options.thousands_separator = thousands[int(engine() % 6)];
        const auto fast = read(text, options);
        const auto general = read(text + QChar(0x20AC), options);
        // Many of these random texts are no amounts. Then both ways must refuse; one that is more
        // lenient than the other counts as an error.
        QVERIFY2(fast.has_value() == general.has_value(), qPrintable(text));
        if (fast) {
            // 0.0 == -0.0 is true in C++, so the sign bit is compared as well; otherwise "-0"
            // could lose its sign unnoticed.
            QVERIFY2(*fast == *general && std::signbit(*fast) == std::signbit(*general), qPrintable(text));
        }
    }
}

void TestImportFastPaths::large_file_keeps_order_and_duplicates_data() {
    QTest::addColumn<int>("stored_before");  // rows of an earlier file already stored
    QTest::newRow("into an empty database") << 0;
    QTest::newRow("after an earlier import") << 1000;
}

// Rows are stored several to a statement: every one in file order, with its own values.
void TestImportFastPaths::large_file_keeps_order_and_duplicates() {
    QFETCH(int, stored_before);
    test_support::DataFolder folder;
    if (stored_before > 0) {
        const QString earlier = folder.temp_path(QStringLiteral("earlier.csv"));
        // These are rows 0 to 999 of the large file as well, so each of them is already stored
        // once when that file arrives.
        test_support::write_file(earlier, large_csv(stored_before));
        QCOMPARE(import_csv(earlier).imported_count, stored_before);
    }
    const QString path = folder.temp_path(QStringLiteral("large.csv"));
    test_support::write_file(path, large_csv(5000, 3000));
    const ImportResult result = import_csv(path);
    // The last 2000 rows repeat the first: equal rows of one file are bookings
    // of their own; only those stored before are duplicates.
    QCOMPARE(result.row_count, 5000);
    // With 1000 rows stored, rows 0 to 999 are found again. Rows 3000 to 3999 have the same
    // content but are its second occurrence, so they are new: 4000 imported, 1000 duplicates.
    QCOMPARE(result.imported_count, 5000 - stored_before);
    QCOMPARE(result.duplicate_count, stored_before);
    const database::Rows rows = database::fetch_all(QStringLiteral(
        "SELECT purpose, raw_json, amount, booking_date, created_at, duplicate_hash FROM transactions ORDER BY id"));
    QCOMPARE(int(rows.size()), 5000);
    const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    QSet<QString> hashes;
    for (int i = 0; i < 5000; ++i) {
        const database::Row& row = rows[size_t(i)];
        // The same formula fits both data rows: the earlier file holds the first 1000 bookings in
        // the same order, and the large file continues with row 1000.
        const int n = i >= 3000 ? i - 3000 : i;
        QCOMPARE(row.at(0).toString(), QStringLiteral("Einkauf Nr. %1 Bäckerei").arg(n));
        QCOMPARE(row.at(2).toDouble(), -(n % 500 + (n % 100) / 100.0));
        QCOMPARE(row.at(3).toString(), QStringLiteral("2026-03-%1").arg(1 + n % 28, 2, 10, QLatin1Char('0')));
        QVERIFY2(stamp.match(row.at(4).toString()).hasMatch(), qPrintable(row.at(4).toString()));
        hashes.insert(row.at(5).toString());
    }
    // 2000 rows have a twin with equal fields, yet all 5000 hashes differ. The hash therefore has
    // to depend on which occurrence of a booking it is.
    QCOMPARE(int(hashes.size()), 5000);
    QVERIFY(rows[0].at(1).toString().startsWith(QStringLiteral("{\"booking_date\": \"2026-03-01\"")));
    QCOMPARE(database::fetch_one(QStringLiteral("PRAGMA integrity_check"))->at(0).toString(), QStringLiteral("ok"));
}

// A replacing run hands each booking's manual work on to its own new booking,
// wherever that stands among the rows stored together.
void TestImportFastPaths::large_replace_hands_on_manual_work() {
    test_support::DataFolder folder;
    const QString path = folder.temp_path(QStringLiteral("large.csv"));
    test_support::write_file(path, large_csv(200));
    import_csv(path);
    const qint64 category =
        database::fetch_one(QStringLiteral("SELECT id FROM categories ORDER BY id LIMIT 1"))->at(0).toLongLong();
    // The first and the last row, two neighbours and some in between, so manual work sits at
    // different places among the rows stored together.
    const QList<int> manual = {0, 31, 32, 45, 150, 199};
    auto purpose = [](int n) { return QStringLiteral("Einkauf Nr. %1 Bäckerei").arg(n); };
    for (int n : manual) {
        // The purpose holds the row number and nothing repeats in this file, so each update hits
        // exactly one booking.
        database::execute(
            QStringLiteral("UPDATE transactions SET category_id = ?, manual_changed = 1 WHERE purpose = ?"),
            {category, purpose(n)});
    }
    database::execute(
        QStringLiteral("INSERT INTO transaction_splits (transaction_id, split_order, category_id, "
                       "amount, note) SELECT id, 1, ?, amount, 'Teil' FROM transactions WHERE purpose = ?"),
        {category, purpose(77)});
    // The corrected statement: ten bookings more, the earlier ones after them.
    QByteArray corrected = large_csv(210);
    const qsizetype header_end = corrected.indexOf('\n') + 1;
    const QByteArray header = corrected.left(header_end);
    const QByteArray body = corrected.mid(header_end);
    qsizetype cut = 0;
    // After 200 rounds cut stands behind the 200th line end. The file is then written as rows 200
    // to 209 followed by rows 0 to 199.
    for (int i = 0; i < 200; ++i) cut = body.indexOf('\n', cut) + 1;
    test_support::write_file(path, header + body.mid(cut) + body.left(cut));
    const ImportResult result = import_csv(path, ImportOptions{}, std::nullopt, existing_import_ids_for_file(path));
    QCOMPARE(result.imported_count, 210);
    // Booking 77 has split parts but no manual_changed, so it is not among the six counted here;
    // its part is checked in the loop.
    QCOMPARE(result.kept_manual_count, int(manual.size()));
    const database::Rows rows = database::fetch_all(QStringLiteral(
        "SELECT purpose, COALESCE(category_id, 0), manual_changed, (SELECT COUNT(*) FROM transaction_splits s WHERE "
        "s.transaction_id = t.id) FROM transactions t ORDER BY id"));
    QCOMPARE(int(rows.size()), 210);
    for (int k = 0; k < 210; ++k) {
        // Undoes the swap made above: k = 0 is booking 200, k = 9 is 209, k = 10 is 0 and k = 209
        // is 199.
        const int n = k < 10 ? 200 + k : k - 10;
        const database::Row& row = rows[size_t(k)];
        QCOMPARE(row.at(0).toString(), purpose(n));
        QCOMPARE(row.at(2).toInt(), manual.contains(n) ? 1 : 0);
        // Only hand-set categories are compared, because the other bookings get theirs from the
        // import.
        if (manual.contains(n)) QCOMPARE(row.at(1).toLongLong(), category);
        QCOMPARE(row.at(3).toInt(), n == 77 ? 1 : 0);
    }
}

void TestImportFastPaths::large_file_failure_stores_nothing_data() {
    QTest::addColumn<int>("bad_amount_row");
    QTest::addColumn<QString>("bad_rule");
    QTest::newRow("invalid amount late in the file") << 3500 << QString();
    QTest::newRow("invalid amount in a duplicate row") << 4200 << QString();
    QTest::newRow("invalid expression") << -1 << QStringLiteral("([");
}

void TestImportFastPaths::large_file_failure_stores_nothing() {
    QFETCH(int, bad_amount_row);
    QFETCH(QString, bad_rule);
    test_support::DataFolder folder;
    if (!bad_rule.isEmpty()) {
        database::execute(QStringLiteral("INSERT INTO rules (field_name, operator, pattern, category_id) "
                                         "VALUES ('purpose', 'regex', ?, 1)"),
                          {bad_rule});
    }
    const QString path = folder.temp_path(QStringLiteral("large.csv"));
    test_support::write_file(path, large_csv(5000, 4000, bad_amount_row));
    // Taken after the rule has been inserted, so the comparison at the end sees only what the
    // import did.
    const auto before = test_support::table_counts();
    if (bad_rule.isEmpty()) {
        try {
            import_csv(path);
            QFAIL("no failure");
        } catch (const ImportErrorFriendly& e) {
            const int n = bad_amount_row >= 4000 ? bad_amount_row - 4000 : bad_amount_row;
            // The row as a spreadsheet shows it: the header is line 1.
            QCOMPARE(e.message(), QStringLiteral("Zeile %1: Ungültiger Betrag: x%2,%3")
                                      .arg(bad_amount_row + 2)
                                      .arg(n % 500)
                                      .arg(n % 100, 2, 10, QLatin1Char('0')));
        }
    } else {
        // A broken rule is reported with its own exception type, not as a friendly import error,
        // even though the file itself can be read.
        QVERIFY_THROWS_EXCEPTION(RuleEvaluationError, import_csv(path));
    }
    QCOMPARE(test_support::table_counts(), before);
}

QTEST_GUILESS_MAIN(TestImportFastPaths)
#include "test_import_fast_paths.moc"
