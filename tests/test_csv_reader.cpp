// Reading delimited statement files into the import table.
#include "app/import_service.h"
#include "support/friendly_errors.h"
#include "support/seeding.h"
#include "support/test_support.h"

#include <QtTest>

#include <random>

using namespace import_service;

namespace {

using seeding::BANK_HEADER;

// The message for a file that no attempt could turn into a table. Tests compare it whole, so a
// case expecting it fails if the reader reports something more specific, such as the line of a row
// that is too wide.
const QString CSV_MESSAGE = QStringLiteral(
    "Die CSV-Datei konnte nicht eingelesen werden. Bitte prüfen Sie Trennzeichen, Zeichensatz und Dateiformat.");

using import_errors::friendly_message;

// Only the separator needs setting: by default it is a semicolon, not automatic, while the other
// options already start out as automatic.
ImportOptions auto_options() {
    ImportOptions o;
    o.separator = QStringLiteral("auto");
    return o;
}

}  // namespace

// Drives the delimited-text reader stage by stage: decoding bytes, splitting text into a header
// and rows, renaming columns, checking the required ones, adapting rows, and finally the whole
// chain through read_csv_robust and preview_csv. Qt Test runs a slot once per row of the slot with
// the same name plus _data, and QFETCH picks the values up by column name and exact type, so both
// must change together. The slots share no members; those that write files create their own
// DataFolder.
class TestCsvReader : public QObject {
    Q_OBJECT
private slots:
    void options_labels_and_display_text();
    void candidate_lists();
    void windows1252_undefined_bytes_fail_data();
    void windows1252_undefined_bytes_fail();
    void decoding_data();
    void decoding();
    void decoding_in_pieces_data();
    void decoding_in_pieces();
    void splitting_data();
    void splitting();
    void pieces_agree_with_one_pass();
    void more_fields_than_header_fails_the_attempt();
    void fixtures_data();
    void fixtures();
    void separator_and_encoding_attempts_data();
    void separator_and_encoding_attempts();
    void column_normalisation_data();
    void column_normalisation();
    void validation_messages_data();
    void validation_messages();
    void adaptation();
    void adaptation_in_pieces();
    void preview();
    void preview_errors_data();
    void preview_errors();
};

void TestCsvReader::options_labels_and_display_text() {
    const ImportOptions defaults;
    QCOMPARE(defaults.separator, QStringLiteral(";"));
    // The expected text is exact, including the two blanks after the semicolon label; the
    // tabulator label below is followed by only one.
    QCOMPARE(defaults.to_display_text(),
             QStringLiteral("Trennzeichen: Semikolon (;)  | Zeichensatz: Automatisch | Dezimaltrennzeichen: "
                            "Automatisch | Tausendertrennzeichen: Automatisch | Datumsformat: Automatisch"));
    ImportOptions other;
    other.separator = QStringLiteral("\t");
    other.encoding = QStringLiteral("cp1252");
    other.decimal_separator = QStringLiteral(",");
    other.thousands_separator = QString();
    // A date format without a label of its own is displayed as it was stored instead of being
    // replaced or rejected.
    other.date_format = QStringLiteral("unbekannt");
    QCOMPARE(other.to_display_text(),
             QStringLiteral("Trennzeichen: Tabulator | Zeichensatz: Windows-1252 | Dezimaltrennzeichen: Komma , | "
                            "Tausendertrennzeichen: Kein Tausendertrennzeichen | Datumsformat: unbekannt"));
}

// The order is part of the contract. UTF-8 rejects malformed bytes and so can be tried early;
// cp1252 rejects only a few bytes, and latin1 accepts every byte, so anything listed after it
// would have no turn. An explicit choice gives a list of one. For separators that is not the last
// word: read_csv_robust still reads a semicolon file when the pipe is configured, as
// separator_and_encoding_attempts checks.
void TestCsvReader::candidate_lists() {
    QCOMPARE(candidate_encodings(QStringLiteral("auto")), QStringList({"utf-8-sig", "utf-8", "cp1252", "latin1"}));
    QCOMPARE(candidate_encodings(QStringLiteral("cp1252")), QStringList({"cp1252"}));
    QCOMPARE(candidate_separators(QStringLiteral("auto")), QStringList({";", ",", "\t", "|"}));
    QCOMPARE(candidate_separators(QStringLiteral("|")), QStringList({"|"}));
}

void TestCsvReader::windows1252_undefined_bytes_fail_data() {
    QTest::addColumn<int>("byte");
    // The row name carries the byte in hex, for example 0x81, so a failure tells which of the five
    // values was accepted.
    for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) QTest::addRow("0x%X", b) << b;
}

void TestCsvReader::windows1252_undefined_bytes_fail() {
    QFETCH(int, byte);
    QByteArray bytes("abc");
    // The values lie above 127, beyond a signed char; the conversion keeps the bit pattern, so
    // 0x81 arrives in the array as the byte 0x81.
    bytes.append(char(byte));
    QVERIFY(!decode_text(bytes, QStringLiteral("cp1252")).has_value());
    // ISO-8859-1 never fails: the byte is a C1 control there.
    QCOMPARE(decode_text(bytes, QStringLiteral("latin1"))->back(), QChar(char16_t(byte)));
}

void TestCsvReader::decoding_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    // The literal is split after the mark because a hex escape takes in every hex digit that
    // follows: written in one piece, the B and e of Betrag would become part of the last escape.
    QTest::newRow("utf-8 bom skipped (sig)") << QByteArray(
                                                    "\xEF\xBB\xBF"
                                                    "Betrag")
                                             << "utf-8-sig" << true << "Betrag";
    QTest::newRow("utf-8 bom skipped (plain)") << QByteArray(
                                                      "\xEF\xBB\xBF"
                                                      "Betrag")
                                               << "utf-8" << true << "Betrag";
    // Just the first three bytes are the mark. The second mark is data and stays in the text as
    // U+FEFF, so skipping marks in a loop would fail here.
    QTest::newRow("only one bom skipped")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx") << "utf-8" << true << QString(QChar(0xFEFF)) + "x";
    QTest::newRow("utf-8 umlaut") << QByteArray("M\xC3\xBCller") << "utf-8" << true << "Müller";
    // A lead byte without its continuation must fail the whole decoding. Replacing it with U+FFFD
    // would make the text look readable, and the automatic mode would not move on to cp1252.
    QTest::newRow("utf-8 truncated at end") << QByteArray("abc\xC3") << "utf-8" << false << "";
    QTest::newRow("utf-8 truncated 3-byte") << QByteArray("abc\xE2\x82") << "utf-8-sig" << false << "";
    QTest::newRow("utf-8 invalid byte") << QByteArray("M\xFCller") << "utf-8" << false << "";
    // 0xC0 0xAF would be a two-byte spelling of the slash, which UTF-8 allows only as one byte, so
    // strict decoding refuses it.
    QTest::newRow("utf-8 overlong") << QByteArray("\xC0\xAF") << "utf-8" << false << "";
    QTest::newRow("cp1252 umlaut and euro") << QByteArray("M\xFCller \x80") << "cp1252" << true << "Müller €";
    // Skipping the mark belongs to the UTF-8 decoders alone. Under cp1252 its three bytes are
    // three ordinary letters, which then stick to the first header cell.
    QTest::newRow("cp1252 keeps a utf-8 bom as text") << QByteArray("\xEF\xBB\xBFx") << "cp1252" << true << "ï»¿x";
    // The same byte 0x80 that cp1252 reads as the euro sign is the control character U+0080 here,
    // so the two encodings must not share one table.
    QTest::newRow("latin1") << QByteArray("\xE4\x80") << "latin1" << true << QString("ä") + QChar(0x80);
    QTest::newRow("unknown encoding") << QByteArray("abc") << "ebcdic" << false << "";
}

void TestCsvReader::decoding() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    const auto decoded = decode_text(bytes, encoding);
    QCOMPARE(decoded.has_value(), ok);
    // Rows that must fail carry an empty text as a filler, which is not compared. The check before
    // it returns on a mismatch, so an empty optional is not dereferenced here.
    if (ok) QCOMPARE(*decoded, text);
}

void TestCsvReader::decoding_in_pieces_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    // Lines of two- and three-byte letters, so that most cuts fall beside a sequence.
    QByteArray lines;
    // Each line takes 30, 32 or 34 bytes depending on the digits of its number, which appears
    // twice: 10 * 30 + 90 * 32 + 300 * 34 = 13380 bytes. That is more than three times the largest
    // piece size tried, 4096, so even that size has to cut the text.
    for (int i = 0; i < 400; ++i) lines += QStringLiteral("Zeile %1 Müller € Straße;%1\n").arg(i).toUtf8();
    QTest::newRow("letters of several bytes") << lines << true;
    QTest::newRow("after a byte order mark") << QByteArray("\xEF\xBB\xBF") + lines << true;
    // A piece may begin exactly at the second mark. Only the start of the whole input may lose its
    // mark, so a decoder that skips one per piece would differ from the one-pass result.
    QTest::newRow("a byte order mark after a line end stays") << lines + QByteArray("\xEF\xBB\xBF") + lines << true;
    // With no line end to cut at, the decoder has to find a cut that leaves the letters of several
    // bytes whole in some other way.
    QTest::newRow("without any line end") << QByteArray(lines).replace('\n', ' ') << true;
    // The first 300 bytes are exactly the ten lines of 30 bytes with one-digit numbers. The tail
    // therefore ends at a line end, and the byte 0xFC is the only reason to fail.
    QTest::newRow("an invalid byte in the last piece") << lines + "M\xFCller\n" + lines.left(300) << false;
    QTest::newRow("an invalid byte in the first piece") << "M\xFCller\n" + lines << false;
    QTest::newRow("a sequence cut off at the end") << lines + "abc\xE2\x82" << false;
    // Valid text follows the broken sequence, and a cut at the line end would put the two into
    // different pieces. The failure of one piece must still fail the whole.
    QTest::newRow("a sequence cut off before a line end") << lines + "abc\xE2\x82\n" + lines << false;
}

void TestCsvReader::decoding_in_pieces() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    // A piece size larger than the input leaves nothing to cut, so this result serves as the
    // reference for the smaller sizes.
    const std::optional<QString> whole = decode_utf8(bytes, bytes.size() + 1);
    QCOMPARE(whole.has_value(), ok);
    for (qsizetype piece : {64, 1000, 4096}) {
        const std::optional<QString> pieces = decode_utf8(bytes, piece);
        QCOMPARE(pieces.has_value(), ok);
        if (ok) QCOMPARE(*pieces, *whole);
    }
    // Comparing pieces with the whole would miss a mistake common to both, so the whole is also
    // held against Qt's own decoder. That works for valid input only: fromUtf8 puts in replacement
    // characters where decode_utf8 returns nothing.
    if (ok) {
        QByteArrayView view(bytes);
        if (view.startsWith("\xEF\xBB\xBF")) view = view.sliced(3);
        QCOMPARE(*whole, QString::fromUtf8(view));
    }
}

void TestCsvReader::splitting_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QList<QStringList>>("rows");
    using R = QList<QStringList>;
    QTest::newRow("LF") << "a;b\n1;2\n3;4\n" << QStringList{"a", "b"} << R{{"1", "2"}, {"3", "4"}};
    QTest::newRow("CR LF") << "a;b\r\n1;2\r\n3;4" << QStringList{"a", "b"} << R{{"1", "2"}, {"3", "4"}};
    QTest::newRow("CR") << "a;b\r1;2\r3;4\r" << QStringList{"a", "b"} << R{{"1", "2"}, {"3", "4"}};
    // A line of nothing but blanks counts as blank too. The header is therefore the first line
    // with content, not the first line of the text.
    QTest::newRow("blank lines, also before the header") << "\n\r\n  \na;b\n\n1;2\n\n\n3;4\n\n"
                                                         << QStringList{"a", "b"} << R{{"1", "2"}, {"3", "4"}};
    QTest::newRow("separator inside quotes") << "a;b\n\"x;y\";2\n" << QStringList{"a", "b"} << R{{"x;y", "2"}};
    // Line breaks within quotes belong to the cell and keep their exact form, CR LF as well as LF;
    // turning them all into one kind beforehand would change the data.
    QTest::newRow("line breaks inside quotes") << "a;b\n\"x\r\ny\nz\";2\n"
                                               << QStringList{"a", "b"} << R{{"x\r\ny\nz", "2"}};
    QTest::newRow("doubled quotes") << "a;b\n\"er sagte \"\"hi\"\"\";\"\"\n"
                                    << QStringList{"a", "b"} << R{{"er sagte \"hi\"", ""}};
    // A quote opens a quoted field only as its first character. Later in the field it is text, and
    // the semicolon after it still separates.
    QTest::newRow("quote inside an unquoted field is text") << "a;b\nx\"y;2\n"
                                                            << QStringList{"a", "b"} << R{{"x\"y", "2"}};
    QTest::newRow("cells keep their blanks") << "a;b\n  1 ; NA \n" << QStringList{"a", "b"} << R{{"  1 ", " NA "}};
    // The splitter leaves a short row short. Filling it up to the width of the header is the job
    // of adapt_import_table, so code working on the raw rows must not index by column without
    // checking.
    QTest::newRow("fewer fields than the header") << "a;b;c\n1\n" << QStringList{"a", "b", "c"} << R{{"1"}};
    QTest::newRow("quoted header") << "\"a;1\";b\n1;2" << QStringList{"a;1", "b"} << R{{"1", "2"}};
    // A header without rows is a valid, empty table and not a failed parse, which is why preview
    // can report 0 rows for such a file.
    QTest::newRow("header only") << "a;b\r\n" << QStringList{"a", "b"} << R{};
}

void TestCsvReader::splitting() {
    QFETCH(QString, text);
    QFETCH(QStringList, header);
    QFETCH(QList<QStringList>, rows);
    // In one pass, and in two halves read at once.
    for (const qsizetype parallel_from : {PARALLEL_PARSE_FROM, qsizetype(0)}) {
        // A threshold of 0 forces the split even on these tiny texts, which would otherwise take
        // only the one-pass route.
        const auto table = parse_delimited_text(text, QLatin1Char(';'), parallel_from);
        QVERIFY(table.has_value());
        QCOMPARE(table->columns, header);
        QCOMPARE(QList<QStringList>(table->rows.begin(), table->rows.end()), rows);
    }
}

// Reading in pieces at once gives exactly the one-pass result, also where a
// guessed record start is wrong (quotes after a closing quote, line breaks in
// quotes) and where any piece fails.
void TestCsvReader::pieces_agree_with_one_pass() {
    // The cells are chosen to mislead a reader that starts in the middle: separators and line
    // breaks within quotes, text after a closing quote, and a quote left open, which may swallow
    // following rows until a later quote closes it.
    const QStringList pieces{"1", "x;y", "\"q;\"",   "\"a\nb\"", "\"c\"\"d\"", "\"e\"f\"g", "h\"i",
                             "",  " ",   "\"\r\n\"", "\"\"",     "\"open",     "ä\"",       "\"z\"\"\""};
    // With blank lines in between, line numbers run ahead of row numbers, so the second half
    // cannot derive its lines by counting rows. This gives the comparison of row_lines below its
    // value.
    const QStringList ends{"\n", "\r\n", "\r", "\n\n", "\n  \n"};
    // The seed is fixed and the sequence of mt19937 is laid down by the standard, so every run
    // builds the same texts and a failing round can be repeated. Taking remainders keeps that; the
    // results of the library's distributions may differ between implementations.
    std::mt19937 random(11);
    int split_tables = 0;
    for (int round = 0; round < 3000; ++round) {
        QString text = QStringLiteral("a;b;c\n");
        const int rows = 1 + int(random() % 12);
        for (int r = 0; r < rows; ++r) {
            // In 60 of the 3000 rounds a row may get a fourth field under the header of three, so
            // that tables failing for their width are compared as well.
            const int fields = 1 + int(random() % (round % 50 == 0 ? 4 : 3));
            for (int f = 0; f < fields; ++f) {
                if (f) text += QLatin1Char(';');
                text += pieces[int(random() % pieces.size())];
            }
            text += ends[int(random() % ends.size())];
        }
        const auto one_pass = parse_delimited_text(text, QLatin1Char(';'), PARALLEL_PARSE_FROM);
        const auto halves = parse_delimited_text(text, QLatin1Char(';'), 0);
        // Both ways must also agree on failure. A round where both fail ends after this check, as
        // there are no rows to compare.
        QCOMPARE(halves.has_value(), one_pass.has_value());
        if (!one_pass) continue;
        ++split_tables;
        QCOMPARE(halves->columns, one_pass->columns);
        QCOMPARE(QList<QStringList>(halves->rows.begin(), halves->rows.end()),
                 QList<QStringList>(one_pass->rows.begin(), one_pass->rows.end()));
        // Each row keeps its line across the pieces.
        QCOMPARE(QList<int>(halves->row_lines.begin(), halves->row_lines.end()),
                 QList<int>(one_pass->row_lines.begin(), one_pass->row_lines.end()));
    }
    // Guards against the test becoming empty: if nearly every random text failed to parse, the
    // comparisons above would hardly run. At least a tenth of the rounds must give a table.
    QVERIFY(split_tables > 300);
}

void TestCsvReader::more_fields_than_header_fails_the_attempt() {
    // Too many fields and a quote still open at the end both give no table at all rather than a
    // partial one. That lets the caller take the attempt as failed and go on to another separator
    // or encoding.
    QVERIFY(!parse_delimited_text(QStringLiteral("a;b\n1;2;3\n"), QLatin1Char(';')).has_value());
    QVERIFY(!parse_delimited_text(QStringLiteral("a;b\n\"open;2\n"), QLatin1Char(';')).has_value());
    QVERIFY(!parse_delimited_text(QString(), QLatin1Char(';')).has_value());
    test_support::DataFolder folder;
    const QString path = folder.temp_path(QStringLiteral("wide.csv"));
    test_support::write_file(path, "Buchungstag;Betrag;Verwendungszweck\n01.03.2026;1,00;a\n02.03.2026;2,00;b;c\n");
    // Under a recognised header the wider row is named, not another separator tried.
    QCOMPARE(friendly_message([&] { read_csv_robust(path, auto_options()); }),
             QStringLiteral("Zeile 3: Die Zeile hat mehr Felder als die Kopfzeile (3). Bitte prüfen Sie das "
                            "Trennzeichen."));
    // Empty fields past the header (a trailing separator) are nothing.
    test_support::write_file(path, "Buchungstag;Betrag;Verwendungszweck\n01.03.2026;1,00;a;;\n");
    // The row has five fields under three columns, the last two empty. The reader accepts it,
    // while the row above with a filled fourth field is refused.
    QCOMPARE(read_csv_robust(path, auto_options()).row_count(), 1);
}

void TestCsvReader::fixtures_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("party");
    QTest::addColumn<QString>("purpose");
    QTest::newRow("utf-8 with bom") << "bank_utf8_bom.csv"
                                    << ";" << 3 << "Bäckerei Müller"
                                    << "Brötchen und Kaffee";
    // Read with automatic encoding: its bytes are not valid UTF-8, as the explicit utf-8 case
    // further down shows, so the text is right only if the reader moves on to cp1252.
    QTest::newRow("windows-1252") << "bank_cp1252.csv"
                                  << ";" << 4 << "Bäckerei Müller"
                                  << "Brötchen und Kaffee";
    QTest::newRow("comma, automatic separator") << "bank_comma.csv"
                                                << "auto" << 3 << "Bäckerei Müller"
                                                << "Brötchen und Kaffee";
    QTest::newRow("quoted") << "bank_quoted.csv"
                            << ";" << 2 << "Müller; Söhne & Co."
                            << "Rechnung 2026-17; Teil 1\r\nzweite Zeile \"Zitat\"";
}

void TestCsvReader::fixtures() {
    QFETCH(QString, fixture);
    QFETCH(QString, separator);
    QFETCH(int, rows);
    QFETCH(QString, party);
    QFETCH(QString, purpose);
    ImportOptions options;
    options.separator = separator;
    const ImportTable table = read_csv_robust(test_support::fixture_path(fixture), options);
    QCOMPARE(table.row_count(), rows);
    // A header without a matching import field keeps its original name and place, so file columns
    // and renamed ones stand side by side in the table.
    QCOMPARE(table.columns.first(), QStringLiteral("Bezeichnung Auftragskonto"));
    QCOMPARE(table.columns.at(4), QStringLiteral("booking_date"));
    QCOMPARE(table.cell(0, "party_name"), party);
    QCOMPARE(table.cell(0, "purpose"), purpose);
    QCOMPARE(table.cell(0, "currency"), QStringLiteral("EUR"));
    // 19 file columns: all ten bank columns and the category are in the file; three are appended.
    QCOMPARE(table.columns.size(), 19 + 3);
    QCOMPARE(table.columns.mid(19), QStringList({"account_name", "note", "receipt_number"}));
    if (fixture == QLatin1String("bank_cp1252.csv")) {
        QCOMPARE(table.cell(3, "party_name"), QStringLiteral("Café Größenwahn"));
        QCOMPARE(table.cell(3, "purpose"), QStringLiteral("Frühstück für 2 Personen, 12 €"));
    }
    if (fixture == QLatin1String("bank_quoted.csv")) {
        QCOMPARE(table.cell(1, "purpose"), QStringLiteral("Zweck mit\nLF-Umbruch"));
        // Amounts are still text at this stage, with the thousands point and decimal comma of the
        // file; reading the table does not convert them.
        QCOMPARE(table.cell(0, "amount"), QStringLiteral("-1.234,56"));
    }
}

void TestCsvReader::separator_and_encoding_attempts_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<bool>("readable");
    // A configured separator comes first; a file that plainly uses another one is still read.
    QTest::newRow("comma file, default semicolon") << "bank_comma.csv"
                                                   << ";"
                                                   << "auto" << true;
    QTest::newRow("comma file, explicit comma") << "bank_comma.csv"
                                                << ","
                                                << "auto" << true;
    // An explicit encoding is the only one tried, so a wrong choice ends in the general message. A
    // configured separator is merely tried first, as the pipe case below shows.
    QTest::newRow("cp1252 file, explicit utf-8") << "bank_cp1252.csv"
                                                 << ";"
                                                 << "utf-8" << false;
    QTest::newRow("cp1252 file, explicit cp1252") << "bank_cp1252.csv"
                                                  << ";"
                                                  << "cp1252" << true;
    // Only the first, unrecognised header carries the misread mark: readable.
    QTest::newRow("bom file, explicit cp1252") << "bank_utf8_bom.csv"
                                               << ";"
                                               << "cp1252" << true;
    QTest::newRow("bom file, explicit latin1") << "bank_utf8_bom.csv"
                                               << ";"
                                               << "latin1" << true;
    QTest::newRow("semicolon file, pipe") << "bank_utf8_bom.csv"
                                          << "|"
                                          << "auto" << true;
}

void TestCsvReader::separator_and_encoding_attempts() {
    QFETCH(QString, fixture);
    QFETCH(QString, separator);
    QFETCH(QString, encoding);
    QFETCH(bool, readable);
    ImportOptions options;
    options.separator = separator;
    options.encoding = encoding;
    // Only the outcome counts here: friendly_message returns "<no error>" when the call does not
    // throw. What the cells contain is checked in fixtures.
    const QString message = friendly_message([&] { read_csv_robust(test_support::fixture_path(fixture), options); });
    QCOMPARE(message, readable ? QStringLiteral("<no error>") : CSV_MESSAGE);
}

void TestCsvReader::column_normalisation_data() {
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("column");
    // Outer blanks are dropped and the three inner ones count as one for the lookup. The next rows
    // extend this to capitals, no-break spaces and tabs.
    QTest::newRow("bic with blanks") << "  BIC (SWIFT-Code)   Zahlungsbeteiligter "
                                     << "party_bic";
    QTest::newRow("capitals and blanks") << "  BETRAG  "
                                         << "amount";
    QTest::newRow("no-break space inside") << QString("Saldo\u00A0nach  Buchung") << "balance_after";
    QTest::newRow("tab inside") << "Name\tZahlungsbeteiligter"
                                << "party_name";
    // Templates wrote "Waehrung" before and "Währung" now: both are read.
    QTest::newRow("umlaut spelling") << "Währung"
                                     << "currency";
    QTest::newRow("spelling without umlaut") << "Waehrung"
                                             << "currency";
    // The tidied form serves only for the lookup. A header that matches nothing is put back
    // untouched, with its outer blanks.
    QTest::newRow("unknown kept as read") << "  Bemerkung "
                                          << "  Bemerkung ";
    QTest::newRow("template extra") << "Belegnummer"
                                    << "receipt_number";
}

void TestCsvReader::column_normalisation() {
    QFETCH(QString, header);
    QFETCH(QString, column);
    ImportTable table;
    table.columns = {header};
    normalize_columns(table);
    QCOMPARE(table.columns.front(), column);
}

void TestCsvReader::validation_messages_data() {
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("message");
    QTest::newRow("all bank columns") << BANK_REQUIRED_COLUMNS << "";
    QTest::newRow("no amount") << QStringList{"booking_date", "purpose"}
                               << "Die Importdatei enthält keine Betrag-Spalte.";
    QTest::newRow("no date") << QStringList{"amount", "purpose"}
                             << "Die Importdatei benötigt mindestens Buchungstag oder Valutadatum.";
    // Either date is enough, and the booking text alone meets the need for a descriptive column.
    QTest::newRow("value date suffices") << QStringList{"amount", "value_date", "booking_text"} << "";
    // An IBAN identifies a party but does not count as a description, so this set fails although a
    // column about the other party is there.
    QTest::newRow("no description")
        << QStringList{"amount", "booking_date", "party_iban"}
        << "Die Importdatei benötigt mindestens eine beschreibende Spalte, z. B. Name Zahlungsbeteiligter, "
           "Buchungstext oder Verwendungszweck.";
    // With no columns all three requirements are unmet; the message about the amount shows which
    // check comes first.
    QTest::newRow("amount checked first") << QStringList{} << "Die Importdatei enthält keine Betrag-Spalte.";
}

void TestCsvReader::validation_messages() {
    QFETCH(QStringList, columns);
    QFETCH(QString, message);
    ImportTable table;
    table.columns = columns;
    const QString got = friendly_message([&] { validate_required_columns(table); });
    QCOMPARE(got, message.isEmpty() ? QStringLiteral("<no error>") : message);
}

void TestCsvReader::adaptation() {
    test_support::DataFolder folder;
    const QString path = folder.temp_path(QStringLiteral("few.csv"));
    // Six rows go in and three come out. The first takes its booking date from the value date, the
    // second the reverse, and the third has neither and keeps both empty because its amount is
    // content. The fourth has just account and balance, the fifth only blanks including a no-break
    // space, and the sixth only a currency; these three go.
    test_support::write_file(path,
                             "Buchungstag;Valutadatum;Betrag;Verwendungszweck;W\xC3\xA4hrung;Konto;Saldo nach Buchung\n"
                             ";05.03.2026;1,00;erste;;;\n"
                             "06.03.2026;;2,00;zweite;;;\n"
                             ";;3,00;dritte;;;\n"
                             ";;;;;Kasse;100,00\n"
                             "  ;\xC2\xA0;;  ;;;\n"
                             ";;;;X;;\n");
    const ImportTable table = read_csv_robust(path, ImportOptions{});
    // In delimited files "Währung" is the currency too.
    QCOMPARE(table.columns, QStringList({"booking_date", "value_date", "amount", "purpose", "currency", "account_name",
                                         "balance_after", "party_name", "party_iban", "party_bic", "booking_text",
                                         "category_name", "note", "receipt_number"}));
    // Rows with content only in currency, account and balance are dropped.
    QCOMPARE(table.row_count(), 3);
    QCOMPARE(table.cell(0, "booking_date"), QStringLiteral("05.03.2026"));
    QCOMPARE(table.cell(1, "value_date"), QStringLiteral("06.03.2026"));
    QCOMPARE(table.cell(2, "booking_date"), QString());
    QCOMPARE(table.cell(2, "value_date"), QString());
    for (int r = 0; r < 3; ++r) QCOMPARE(table.cell(r, "currency"), QStringLiteral("EUR"));

    // A currency cell of blanks stays as it is; only an exactly empty one becomes EUR.
    ImportTable direct;
    direct.columns = {"amount", "booking_date", "purpose", "currency"};
    // The second row has three cells under four columns. Its missing currency counts as empty and
    // becomes EUR, and the row is filled up to the full width. Neither table built by hand here
    // has row_lines, so adapting must cope without them.
    direct.rows = {{"1", "01.01.2026", "x", "  "}, {"1", "01.01.2026", "y"}};
    adapt_import_table(direct);
    QCOMPARE(direct.cell(0, "currency"), QStringLiteral("  "));
    QCOMPARE(direct.cell(1, "currency"), QStringLiteral("EUR"));
    QCOMPARE(direct.rows[1].size(), direct.columns.size());
    // The fill-in copies the cell as it stands.
    ImportTable copy;
    copy.columns = {"amount", "booking_date", "value_date", "purpose"};
    copy.rows = {{"1", "", " 01.01.2026 ", "x"}};
    adapt_import_table(copy);
    QCOMPARE(copy.cell(0, "booking_date"), QStringLiteral(" 01.01.2026 "));
}

// A large table is adapted in pieces at once: the same rows, in the same
// order with the same lines, as row by row.
void TestCsvReader::adaptation_in_pieces() {
    ImportTable table;
    table.columns = {"amount", "booking_date", "value_date", "purpose", "currency"};
    const int rows = 40000;
    for (int i = 0; i < rows; ++i) {
        QStringList row;
        // This drops rows 0, 9973, 19946, 29919, 39892 and the last, 39999: six in all, including
        // both ends of the table. Losses spread like this shift the later pieces by different
        // amounts, so joining them at their old positions would show.
        if (i % 9973 == 0 || i == rows - 1)
            row = {"", "", "", " ", "EUR"};  // no content: dropped
        else if (i % 3 == 0)
            row = {QString::number(i), "", QStringLiteral("%1.01.2026").arg(i % 28 + 1), "x"};
        else
            row = {QString::number(i), QStringLiteral("%1.02.2026").arg(i % 28 + 1), "", "y", "USD"};
        table.rows.push_back(row);
        table.row_lines.push_back(i + 2);
    }
    adapt_import_table(table);
    // Here i counts the rows as built and r those that were kept; the skip below must use the same
    // condition as the loop above, or the two drift apart.
    int r = 0;
    for (int i = 0; i < rows; ++i) {
        if (i % 9973 == 0 || i == rows - 1) continue;
        QCOMPARE(table.cell(r, "amount"), QString::number(i));
        QCOMPARE(table.line_of(r), i + 2);
        const QString date = table.cell(r, "booking_date");
        QCOMPARE(table.cell(r, "value_date"), date);
        // Without this the equality above would also hold for two empty dates, that is, if nothing
        // had been filled in.
        QCOMPARE(date.isEmpty(), false);
        QCOMPARE(table.cell(r, "currency"), i % 3 == 0 ? QStringLiteral("EUR") : QStringLiteral("USD"));
        QCOMPARE(table.rows[size_t(r)].size(), table.columns.size());
        ++r;
    }
    // r has reached 40000 - 6 = 39994, so no row is left over at the end, and row_lines must have
    // shrunk along with the rows.
    QCOMPARE(table.row_count(), r);
    QCOMPARE(int(table.row_lines.size()), r);
}

void TestCsvReader::preview() {
    test_support::DataFolder folder;
    QByteArray bytes = BANK_HEADER + "\r\n";
    for (int i = 0; i < 100; ++i) {
        bytes +=
            QStringLiteral("Giro;DE02;BIC;Bank;%1.03.2026;%1.03.2026;Partei %2;;;Text;Zweck %2;-%2,00;EUR;;;;;;\r\n")
                .arg(i % 28 + 1)
                .arg(i)
                .toUtf8();
    }
    const QString path = folder.temp_path(QStringLiteral("Umsaetze 100.csv"));
    test_support::write_file(path, bytes);
    const ImportPreviewResult result = preview_csv(path);
    QCOMPARE(result.file_name, QStringLiteral("Umsaetze 100.csv"));
    // The count covers the whole file while the rows handed out stop at the limit, 20 by default.
    // The last one shown is therefore index 19 with Partei 19.
    QCOMPARE(result.row_count, 100);
    QCOMPARE(int(result.preview_rows.size()), 20);
    QCOMPARE(result.preview_columns.size(), 22);
    QCOMPARE(result.preview_rows[19].value("party_name"), QStringLiteral("Partei 19"));
    QCOMPARE(result.preview_rows[0].value("receipt_number"), QString());
    QCOMPARE(result.options_description, ImportOptions{}.to_display_text());
    QCOMPARE(int(preview_csv(path, 5).preview_rows.size()), 5);

    // Without options the remembered ones apply.
    ImportOptions remembered;
    remembered.encoding = QStringLiteral("cp1252");
    save_import_options(remembered);
    QCOMPARE(preview_csv(path).options_description, remembered.to_display_text());
    // Options passed in take precedence over the remembered ones, which are still set to cp1252 at
    // this point.
    QCOMPARE(preview_csv(path, 20, ImportOptions{}).row_count, 100);

    const QString header_only = folder.temp_path(QStringLiteral("leer.csv"));
    test_support::write_file(header_only, BANK_HEADER + "\r\n");
    const ImportPreviewResult empty = preview_csv(header_only, 20, ImportOptions{});
    QCOMPARE(empty.row_count, 0);
    QVERIFY(empty.preview_rows.empty());
}

void TestCsvReader::preview_errors_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // The empty name tells the test to write no file, so the path it asks for does not exist. The
    // empty file further down does exist and gets a different message.
    QTest::newRow("missing file") << "" << QByteArray() << "Die ausgewählte Datei wurde nicht gefunden.";
    // The length is given because the data ends in zero bytes, which would otherwise be taken for
    // the end of the string. Since latin1 accepts any byte, decoding alone cannot reject this
    // file; it fails because no usable table comes out of the text.
    QTest::newRow("old xls read as text")
        << "alt.xls" << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", 10) << CSV_MESSAGE;
    // Reading a file reports a missing amount column in its own words and lists the columns found,
    // unlike validate_required_columns, which sees only the finished table.
    QTest::newRow("no amount column") << "ohne.csv" << QByteArray("Buchungstag;Verwendungszweck\n01.01.2026;x\n")
                                      << "Keine Spalte für den Betrag gefunden. Gefundene Spalten: Buchungstag, "
                                         "Verwendungszweck";
    QTest::newRow("empty file") << "leer.csv" << QByteArray() << CSV_MESSAGE;
}

void TestCsvReader::preview_errors() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    test_support::DataFolder folder;
    QString path = folder.temp_path(QStringLiteral("fehlt.csv"));
    if (!name.isEmpty()) {
        path = folder.temp_path(name);
        test_support::write_file(path, bytes);
    }
    // Options are passed explicitly so that remembered ones have no influence on which message
    // appears.
    QCOMPARE(friendly_message([&] { preview_csv(path, 20, ImportOptions{}); }), message);
}

// Runs the slots under a QCoreApplication, so no display is needed. The class with Q_OBJECT is
// defined in this .cpp, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestCsvReader)
#include "test_csv_reader.moc"
