// No booking lost to the duplicate check, and every import checked against
// the balances the bank states: in the file, against the stored bookings and
// between statements.
#include "app/account_service.h"
#include "app/balance_service.h"
#include "app/clock.h"
#include "app/database.h"
#include "app/import_service.h"
#include "app/import_service/camt_reader.h"
#include "app/import_service/mt940_reader.h"
#include "app/transaction_edit_service.h"
#include "support/test_support.h"

#include <QtTest>

using namespace import_service;

namespace {

// Reads raw bytes, so the tests can split them, cut them or add to them before writing them out
// again; names are relative to the balances folder of the fixtures.
QByteArray fixture(const QString& name) {
    return test_support::read_file(test_support::fixture_path("balances/" + name));
}

// The fixture's lines: the header and the given data rows (1-based), as a new file.
QByteArray lines_of(const QString& name, const QList<int>& rows) {
    // The header sits at index 0 of the split, so data row r is at index r without any shift.
    // QList::at needs a valid index: a row number past the end of the fixture is not caught here.
    const QList<QByteArray> all = fixture(name).split('\n');
    QByteArray out = all.first() + '\n';
    for (int r : rows) out += all.at(r) + '\n';
    return out;
}

// Returns the path so that the call can stand inside the import call. The suffix in the name comes
// from the caller: twins() writes its MT940 bytes as .sta and its CSV bytes as .csv.
QString write(const test_support::DataFolder& folder, const QString& name, const QByteArray& bytes) {
    const QString path = folder.temp_path(name);
    test_support::write_file(path, bytes);
    return path;
}

// Takes the first check with this date and kind. The account is not compared, so the callers ask
// for one account's report or store one file only. Without a match a default-constructed check
// comes back, and the comparison in the test decides.
balance_service::BalanceCheck check_of(const balance_service::BalanceReport& report, const QString& date,
                                       const QString& kind) {
    for (const auto& c : report.checks) {
        if (c.date == date && c.kind == kind) return c;
    }
    return {};
}

// The import must exist, since the row is dereferenced without a test.
qint64 account_of_import(qint64 import_id) {
    return database::fetch_one(QStringLiteral("SELECT account_id FROM imports WHERE id = ?"), {import_id})
        ->at(0)
        .toLongLong();
}

// Stands for the newest import when read right after it; one more import in between and it names
// that one instead. On an empty table MAX still returns a row, whose NULL reads as 0.
qint64 last_import_id() {
    return database::fetch_one(QStringLiteral("SELECT MAX(id) FROM imports"))->at(0).toLongLong();
}

// Compared in full, so a refusal for some other reason does not pass for the refusal of known
// bookings.
const QString NO_NEW = QStringLiteral(
    "Die Datei enthält keine neuen Buchungen. Alle erkannten Zeilen sind bereits vorhanden oder wurden schon "
    "importiert.");

}  // namespace

// Each test that stores something sets up a DataFolder of its own, and the absolute row counts
// rest on that. The two tests of reversal signs and marks hand bytes straight to a reader and need
// none. The later tests build on one calculation: starting from an anchor balance, the stored
// bookings are added up and compared with each later balance the bank states.
class TestBalanceChecks : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs a slot once per row that the slot of the same name with _data supplies, so both
    // have to be renamed together.
    void twins_data();
    void twins();
    void another_account_is_never_a_duplicate();
    void migration_from_the_unique_hash_index();
    void camt_reversal_data();
    void camt_reversal();
    void mt940_reversal_marks_data();
    void mt940_reversal_marks();
    void balance_sources_data();
    void balance_sources();
    void file_check_data();
    void file_check();
    void bad_balance_input_data();
    void bad_balance_input();
    void deleted_booking_explains_the_difference();
    void skipped_row_explains_the_difference_and_can_be_taken();
    void gap_between_statements();
    void cash_account_going_negative();
    void deleting_an_import_deletes_its_balances();
};

// The files are held as bytes rather than paths, because a case may use only some rows of a
// fixture and the test later needs the same bytes with an addition.
void TestBalanceChecks::twins_data() {
    QTest::addColumn<QByteArray>("earlier");  // imported first, when not empty
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("imported");
    QTest::addColumn<int>("duplicates");
    QTest::addColumn<bool>("agree");  // every balance check holds afterwards
    QTest::newRow("two equal card payments in one CSV")
        << QByteArray() << fixture("coop_twins.csv") << "csv" << 4 << 0 << true;
    QTest::newRow("two equal card payments in one MT940")
        << QByteArray() << fixture("mt940_twins.sta") << "sta" << 3 << 0 << true;
    // The earlier export, made during the day, showed one of the two payments
    // and that day's balance after it: that balance then differs, as it should.
    QTest::newRow("overlapping files") << lines_of("coop_twins.csv", {1, 2}) << fixture("coop_twins.csv") << "csv" << 2
                                       << 2 << false;
    // Both twins are stored and the file brings only one of them, so row 2 is the first of two
    // known bookings and row 4 is known as well: nothing is new, and the run is expected to be
    // refused.
    QTest::newRow("overlap with fewer twins than stored")
        << fixture("coop_twins.csv") << lines_of("coop_twins.csv", {2, 4}) << "csv" << 0 << 2 << true;
}

// The n-th equal row is a duplicate only while n equal bookings are stored;
// a re-import finds every row again, twins included.
void TestBalanceChecks::twins() {
    QFETCH(QByteArray, earlier);
    QFETCH(QByteArray, file);
    QFETCH(QString, suffix);
    QFETCH(int, imported);
    QFETCH(int, duplicates);
    QFETCH(bool, agree);
    test_support::DataFolder folder;
    const qint64 account = account_service::create_account(QStringLiteral("Giro"));
    // Goes into the same account as the main file; in another account its bookings would not count
    // as duplicates.
    if (!earlier.isEmpty()) import_csv(write(folder, "frueher." + suffix, earlier), std::nullopt, account);
    // Counted after the earlier import, so that the comparison below measures the second import
    // alone.
    const qint64 before = test_support::count_rows(QStringLiteral("transactions"));
    // A file without new bookings ends in an exception and not in a result with zero imported
    // rows, so there are no counts to compare. QFAIL leaves the slot and is reached only if the
    // import did not throw.
    if (imported == 0) {
        try {
            import_csv(write(folder, "datei." + suffix, file), std::nullopt, account);
            QFAIL("a file of known bookings only is refused");
        } catch (const ImportErrorFriendly& e) {
            QCOMPARE(e.message(), NO_NEW);
        }
        QCOMPARE(test_support::count_rows(QStringLiteral("skipped_rows")), 0);  // the refused run left nothing
        return;
    }
    // In the overlapping case rows 1 and 2 are stored. Row 1 and the first twin are found, the
    // second twin exceeds the one stored booking and is new, as is row 4: 2 imported, 2
    // duplicates. The earlier file states 997.50 for 2025-02-03, this one 995.00, which is why the
    // balances cannot all agree.
    const ImportResult result = import_csv(write(folder, "datei." + suffix, file), std::nullopt, account);
    QCOMPARE(result.imported_count, imported);
    QCOMPARE(result.duplicate_count, duplicates);
    QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), before + imported);
    // A duplicate is not just counted but kept as a skipped row, from which a difference can be
    // explained later and the booking taken after all.
    QCOMPARE(test_support::count_rows(QStringLiteral("skipped_rows")), qint64(duplicates));

    // Other bytes, the same bookings: every row is known, twins included.
    try {
        import_csv(write(folder, "nochmal." + suffix, file + "\n"), std::nullopt, account);
        QFAIL("a re-import stores nothing");
    } catch (const ImportErrorFriendly& e) {
        QCOMPARE(e.message(), NO_NEW);
    }
    // No booking was dropped: the checks hold wherever the files agree.
    QCOMPARE(balance_service::check_balances().all_agree(), agree);
}

// The same single row goes into two accounts, and both must store it: equal bookings are
// duplicates only within one account.
void TestBalanceChecks::another_account_is_never_a_duplicate() {
    test_support::DataFolder folder;
    const qint64 first = account_service::create_account(QStringLiteral("Giro"));
    const qint64 second = account_service::create_account(QStringLiteral("Tagesgeld"));
    const QByteArray fee = lines_of("coop_twins.csv", {1});
    QCOMPARE(import_csv(write(folder, "a.csv", fee), std::nullopt, first).imported_count, 1);
    const ImportResult result = import_csv(write(folder, "b.csv", fee + "\n"), std::nullopt, second);
    QCOMPARE(result.imported_count, 1);
    QCOMPARE(result.duplicate_count, 0);
    // Both keep the plain hash of the booking.
    const database::Rows hashes =
        database::fetch_all(QStringLiteral("SELECT DISTINCT duplicate_hash FROM transactions"));
    // Two bookings, one distinct hash: the account is no part of the hash, so the search for
    // duplicates has to narrow by account itself.
    QCOMPARE(int(hashes.size()), 1);
}

// A database written before: one unique hash over all accounts. Its bookings keep their hashes.
void TestBalanceChecks::migration_from_the_unique_hash_index() {
    test_support::DataFolder folder(false);
    // The old tables must be in place before init_db runs, so the test creates the folder and
    // fills the database by script.
    QDir().mkpath(folder.data_dir());
    // These fields repeat the card payment of coop_twins.csv. Changing one of them changes the
    // stored hash, and the import at the end would no longer find the booking.
    TransactionRecord r;
    r.booking_date = QStringLiteral("2025-02-03");
    r.amount = -2.5;
    r.party_name = QStringLiteral("Bäckerei Muster");
    r.purpose = QStringLiteral("Kartenzahlung");
    const QString hash = compute_duplicate_hash(r);
    {
        // The inner block ends this connection's lifetime before init_db works on the same file.
        database::Connection conn(folder.db_path(), false);
        conn.execute_script(QString::fromUtf8(fixture("schema_before_balances.sql")));
        // Has no WHERE clause, which under a unique hash index works only while the script stores
        // a single booking.
        conn.execute(QStringLiteral("UPDATE transactions SET duplicate_hash = ?"), {hash});
    }
    database::init_db();
    // Queries sqlite_master on each call, so both checks see the indexes as they are after the
    // migration.
    auto index_names = [] {
        QStringList names;
        for (const auto& row : database::fetch_all(
                 QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'transactions'")))
            names << row.at(0).toString();
        return names;
    };
    // The old index has to go and not merely gain a companion: while a hash must be unique, the
    // second of two equal payments could not be stored.
    QVERIFY(index_names().contains(QStringLiteral("idx_transactions_account_hash")));
    QVERIFY(!index_names().contains(QStringLiteral("idx_transactions_duplicate_hash")));
    QCOMPARE(database::fetch_one(QStringLiteral("SELECT duplicate_hash FROM transactions"))->at(0).toString(), hash);
    QCOMPARE(database::fetch_one(QStringLiteral("SELECT kind FROM accounts"))->at(0).toString(),
             QStringLiteral("giro"));
    QCOMPARE(database::fetch_one(QStringLiteral("PRAGMA integrity_check"))->at(0).toString(), QStringLiteral("ok"));
    // A second start changes nothing; the new tables are there.
    database::init_db();
    QCOMPARE(test_support::count_rows(QStringLiteral("balance_points")), 0);

    // The stored booking is found again, and its twin of the same day is new.
    const QByteArray twin = lines_of("coop_twins.csv", {2, 3});
    // Account 1 is the one the script brought along. Rows 2 and 3 are the twins: the first meets
    // the migrated booking, the second is stored under the same hash.
    const ImportResult result = import_csv(write(folder, "twin.csv", twin), std::nullopt, 1);
    QCOMPARE(result.duplicate_count, 1);
    QCOMPARE(result.imported_count, 1);
}

// The expected sign follows CdtDbtInd in all four rows. Were RvslInd to flip it, the refunded
// debit would come out as -49.99 and count against the account twice.
void TestBalanceChecks::camt_reversal_data() {
    QTest::addColumn<QString>("entry");  // CdtDbtInd and RvslInd
    QTest::addColumn<QString>("amount");
    QTest::newRow("a debit") << "<CdtDbtInd>DBIT</CdtDbtInd><RvslInd>false</RvslInd>"
                             << "-49.99";
    QTest::newRow("a credit") << "<CdtDbtInd>CRDT</CdtDbtInd>"
                              << "49.99";
    QTest::newRow("the reversal of a debit (money back)") << "<CdtDbtInd>CRDT</CdtDbtInd><RvslInd>true</RvslInd>"
                                                          << "49.99";
    QTest::newRow("the reversal of a credit (money out)") << "<CdtDbtInd>DBIT</CdtDbtInd><RvslInd>true</RvslInd>"
                                                          << "-49.99";
}

// CdtDbtInd is the entry's own direction; RvslInd only says that it undoes an earlier one.
void TestBalanceChecks::camt_reversal() {
    QFETCH(QString, entry);
    QFETCH(QString, amount);
    const QString xml = QStringLiteral(
                            "<?xml version=\"1.0\"?><Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.08\">"
                            "<BkToCstmrStmt><Stmt><Ntry><Amt Ccy=\"EUR\">49.99</Amt>%1<Sts><Cd>BOOK</Cd></Sts>"
                            "<BookgDt><Dt>2025-02-05</Dt></BookgDt></Ntry></Stmt></BkToCstmrStmt></Document>")
                            .arg(entry);
    // The reader returns amounts as text with a decimal point, so the comparison is one of
    // strings, sign included.
    const StatementContent content = read_camt(xml.toUtf8());
    QCOMPARE(int(content.bookings.size()), 1);
    QCOMPARE(content.bookings.front().amount, amount);
}

// Here the mark names the direction of the booking being undone, unlike camt's CdtDbtInd. The
// leading R therefore turns the sign: D gives -12.34, RD gives 12.34.
void TestBalanceChecks::mt940_reversal_marks_data() {
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("amount");
    QTest::newRow("C") << "C"
                       << "12.34";
    QTest::newRow("D") << "D"
                       << "-12.34";
    QTest::newRow("RD: reversal of a debit, money in") << "RD"
                                                       << "12.34";
    QTest::newRow("RC: reversal of a credit, money out") << "RC"
                                                         << "-12.34";
}

void TestBalanceChecks::mt940_reversal_marks() {
    QFETCH(QString, mark);
    QFETCH(QString, amount);
    // The R after the placeholder is the funds code of field :61:, so the marks appear as CR12,34
    // or RDR12,34. The reader has to tell that letter from the R of a reversal mark.
    const QString text =
        QStringLiteral(
            ":20:X\r\n:25:DE27100777770209299700\r\n:28C:1/1\r\n:60F:C250202EUR100,00\r\n"
            ":61:2502030203%1R12,34NTRFNONREF\r\n:86:166?00UMBUCHUNG\r\n:62F:C250203EUR100,00\r\n-\r\n")
            .arg(mark);
    // The opening and closing balances are 100,00 for each mark although the booking moves money;
    // only the booking's amount is looked at here.
    const StatementContent content = read_mt940(text.toLatin1());
    QCOMPARE(int(content.bookings.size()), 1);
    QCOMPARE(content.bookings.front().amount, amount);
}

// The flag at the end tells whether a balance holds before the day's bookings (1) or after them
// (0). Without it an opening and a closing of the same date could not be told apart.
void TestBalanceChecks::balance_sources_data() {
    QTest::addColumn<QString>("path");  // below tests/fixtures
    // date kind cents at_day_start, per balance the check keeps, in order
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("camt.053 OPBD and CLBD")
        << "balances/camt053_balances.xml"
        << QStringList{"2025-02-03 eroeffnung 100000 1", "2025-02-06 schluss 92999 0"};
    // The previous closing is an opening too, but dated the day before and valid at that day's
    // end, hence flag 0, where an OPBD carries 1.
    QTest::newRow("camt.053 PRCD without OPBD")
        << "balances/camt053_january.xml"
        << QStringList{"2024-12-31 eroeffnung 105000 0", "2025-01-31 schluss 100000 0"};
    QTest::newRow("camt.052 intraday: none") << "statements/camt052_pending.xml" << QStringList{};
    // Three balances share the date 2026-03-02: 1,000.00 before the day's bookings, 2,399.50 after
    // them as the first closing, and the same 2,399.50 as the opening of the second statement,
    // again with flag 0.
    QTest::newRow("MT940 :60F: and :62F:")
        << "statements/mt940_two_statements.sta"
        << QStringList{"2026-03-02 eroeffnung 100000 1", "2026-03-02 schluss 239950 0",
                       "2026-03-02 eroeffnung 239950 0", "2026-03-03 schluss 116494 0"};
    QTest::newRow("CSV lines above and below the table")
        << "banks/deutsche_bank.csv" << QStringList{"2014-11-03 eroeffnung 199999 1", "2014-11-09 schluss 277081 0"};
    // The line stands above the table and is still a closing balance.
    QTest::newRow("CSV \"Kontostand vom\" above a newest-first table")
        << "banks/dkb_2023.csv" << QStringList{"2023-06-30 schluss 500001 0"};
    // Four rows give three balances: of the twins on 2025-02-03 the first row's 997.50 is only a
    // step within the day, and the second row's 995.00 is kept.
    QTest::newRow("CSV running balance, the last row of each day")
        << "balances/coop_twins.csv"
        << QStringList{"2025-01-31 tagesende 100000 0", "2025-02-03 tagesende 99500 0",
                       "2025-02-04 tagesende 249500 0"};
    // With the newest row on top, the end of a day is the uppermost row of that day. Taking the
    // lowest would give 997.50 for 2025-02-03.
    QTest::newRow("CSV running balance, newest first")
        << "balances/coop_newest_first_broken.csv"
        << QStringList{"2025-01-31 tagesende 100000 0", "2025-02-03 tagesende 99500 0",
                       "2025-02-04 tagesende 250000 0"};
}

void TestBalanceChecks::balance_sources() {
    QFETCH(QString, path);
    QFETCH(QStringList, expected);
    test_support::DataFolder folder;
    // Runs the two steps without an import, so the balances come from the file alone. The lists
    // are compared in order, which checks the sequence of the balances too.
    const ImportTable table = prepare_import_table(test_support::fixture_path(path), ImportOptions{});
    const FileBalanceCheck check = check_table_balances(table, ImportOptions{});
    QStringList got;
    for (const StatedBalance& b : check.points) {
        got << QStringLiteral("%1 %2 %3 %4").arg(b.date, b.kind).arg(b.cents).arg(b.at_day_start ? 1 : 0);
    }
    QCOMPARE(got, expected);
}

void TestBalanceChecks::file_check_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // The status travels through the table as a plain int and is cast the same way where the test
    // compares it.
    const int none = int(BalanceStatus::None);
    const int consistent = int(BalanceStatus::Consistent);
    const int inconsistent = int(BalanceStatus::Inconsistent);
    QTest::newRow("camt with reversals, consistent") << "balances/camt053_balances.xml" << consistent << "";
    // The difference is the stated balance minus the computed one: 900.00 - 850.00 = 50.00.
    QTest::newRow("camt whose bookings miss the closing")
        << "balances/camt053_mismatch.xml" << inconsistent
        << "Die Buchungen dieser Datei ergeben 850,00 €, die Bank nennt als Endsaldo 900,00 € (Differenz 50,00 €).";
    QTest::newRow("MT940 with twins, consistent") << "balances/mt940_twins.sta" << consistent << "";
    QTest::newRow("MT940 of two statements, consistent") << "statements/mt940_two_statements.sta" << consistent << "";
    QTest::newRow("CSV with balance lines, consistent") << "banks/deutsche_bank.csv" << consistent << "";
    QTest::newRow("CSV running balance, consistent") << "balances/coop_twins.csv" << consistent << "";
    // The days up to 2025-02-03 agree at 995.00; the credit of 1,500.00 then leads to 2,495.00,
    // where the file says 2,500.00. For a running balance the message names the day at which it
    // breaks.
    QTest::newRow("CSV running balance that breaks")
        << "balances/coop_newest_first_broken.csv" << inconsistent
        << "Die Buchungen dieser Datei ergeben am 04.02.2025 2.495,00 €, die Bank nennt als Saldo 2.500,00 € "
           "(Differenz 5,00 €).";
    QTest::newRow("no balance at all") << "banks/commerzbank.csv" << none << "";
}

// The preview says it first; the import goes ahead and says it in its result.
void TestBalanceChecks::file_check() {
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, message);
    test_support::DataFolder folder;
    const QString file = test_support::fixture_path(path);
    // Asked before the import, while no booking is stored. An empty message fits both a file that
    // agrees and one without balances; only the status of the import tells them apart.
    QCOMPARE(preview_csv(file, 5, ImportOptions{}).balance_warning, message);
    const ImportResult result = import_csv(file, ImportOptions{});
    QCOMPARE(int(result.balance_status), status);
    QCOMPARE(result.balance_message, message);
    QVERIFY(result.imported_count > 0);
}

// The bookings are ordinary in each row, and only the balances are odd. The points column is the
// number of balances that end up stored.
void TestBalanceChecks::bad_balance_input_data() {
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("points");
    const QByteArray header = "Buchungstag;Verwendungszweck;Betrag;Saldo\r\n";
    QTest::newRow("a balance line that cannot be read")
        << QByteArray("Kontostand vom 31.01.2025;unbekannt\r\n\r\n") + header +
               "01.02.2025;Miete;-500,00;\r\n02.02.2025;Gehalt;1000,00;\r\n"
        << "keine" << 0;
    QTest::newRow("a balance in another currency")
        << QByteArray("Anfangssaldo;100,00;USD\r\n\r\n") + header + "01.02.2025;Miete;-50,00;\r\n"
        << "keine" << 0;
    // 500.00 - 2.00 + 1000.00 = 1498.00. The row without a balance states none, so two points
    // remain, but its amount still counts on the way to the next one.
    QTest::newRow("a running balance on some rows only")
        << header +
               "01.02.2025;Miete;-500,00;500,00\r\n02.02.2025;Kaffee;-2,00;\r\n03.02.2025;Gehalt;1000,00;1498,00\r\n"
        << "stimmig" << 2;
    // The same rows with 1500.00 at the end: the file passes over the 2.00 of the middle row, and
    // the check must notice.
    QTest::newRow("a running balance that skips a row's amount")
        << header +
               "01.02.2025;Miete;-500,00;500,00\r\n02.02.2025;Kaffee;-2,00;\r\n03.02.2025;Gehalt;1000,00;1500,00\r\n"
        << "unstimmig" << 2;
}

// No balance line, however odd, is a booking or an error.
void TestBalanceChecks::bad_balance_input() {
    QFETCH(QByteArray, csv);
    QFETCH(QString, status);
    QFETCH(int, points);
    test_support::DataFolder folder;
    const ImportResult result = import_csv(write(folder, "konto.csv", csv), ImportOptions{});
    const QString got = result.balance_status == BalanceStatus::Consistent     ? "stimmig"
                        : result.balance_status == BalanceStatus::Inconsistent ? "unstimmig"
                                                                               : "keine";
    QCOMPARE(got, status);
    // Balances that contradict the bookings are stored all the same: the last case expects two
    // points despite its mismatch.
    QCOMPARE(int(test_support::count_rows(QStringLiteral("balance_points"))), points);
    QCOMPARE(result.imported_count, int(test_support::count_rows(QStringLiteral("transactions"))));
}

// A booking deleted by hand: the bank's later balance no longer follows, and says which booking it is.
void TestBalanceChecks::deleted_booking_explains_the_difference() {
    test_support::DataFolder folder;
    // Set before the deletion, because the explanation quotes the day on which the booking was
    // deleted.
    appclock::set_fixed(QDateTime(QDate(2027, 1, 4), QTime(9, 30)));
    import_csv(test_support::fixture_path("balances/coop_twins.csv"), ImportOptions{});
    // MAX(id) picks the twin stored last. Comparing with = works for this amount, as 2.5 has an
    // exact binary form.
    const qint64 twin =
        database::fetch_one(QStringLiteral("SELECT MAX(id) FROM transactions WHERE amount = -2.5"))->at(0).toLongLong();
    transaction_edit_service::delete_transactions({twin});
    const balance_service::BalanceReport report = balance_service::check_balances();
    QVERIFY(!report.all_agree());
    // The earliest balance is the anchor from which the others are computed, so it is not itself
    // judged right or wrong.
    QCOMPARE(check_of(report, "2025-01-31", "tagesende").status, QStringLiteral("anker"));
    const balance_service::BalanceCheck day = check_of(report, "2025-02-03", "tagesende");
    // From the anchor of 100000 cents the remaining twin leads to 99750, while the bank states
    // 99500. The difference of -250 has the sign of the missing booking, which is what links it to
    // the deleted one.
    QCOMPARE(day.status, QStringLiteral("abweichung"));
    QCOMPARE(day.difference, qint64(-250));
    QCOMPARE(day.computed, qint64(99750));
    QCOMPARE(int(day.explanation.size()), 1);
    QCOMPARE(day.explanation.front().source, QStringLiteral("geloescht"));
    QCOMPARE(day.explanation.front().booking_date, QStringLiteral("2025-02-03"));
    QCOMPARE(
        day.explanation_text,
        QStringLiteral("Die Abweichung entspricht der am 04.01.2027 gelöschten Buchung vom 03.02.2025 (-2,50 €)."));
    // The later day carries the same difference.
    QCOMPARE(check_of(report, "2025-02-04", "tagesende").difference, qint64(-250));
    appclock::reset();
}

// A row skipped because an equal booking was stored; that booking's import is
// deleted later, and the bank's balance then misses the row.
void TestBalanceChecks::skipped_row_explains_the_difference_and_can_be_taken() {
    test_support::DataFolder folder;
    // The explanation quotes the day of the import, so the clock has to stand still before the
    // first one.
    appclock::set_fixed(QDateTime(QDate(2025, 2, 7), QTime(8, 0)));
    const qint64 account = account_service::create_account(QStringLiteral("Giro"));
    // Matches the statement's row in date, amount, purpose and party, so that row counts as a
    // duplicate. The sheet has no balance column; the balances checked here come from the
    // statement alone.
    const QByteArray by_hand =
        "Buchungstag;Betrag;Verwendungszweck;Name Zahlungsbeteiligter\r\n"
        "03.02.2025;-100,00;Abschlag Februar;Stadtwerke Musterstadt\r\n";
    import_csv(write(folder, "hand.csv", by_hand), ImportOptions{}, account);
    // Has to be read before the statement is imported, or it would name the statement's import.
    const qint64 hand_import = last_import_id();
    const ImportResult result =
        import_csv(test_support::fixture_path("balances/camt053_balances.xml"), ImportOptions{}, account);
    // The booking entered by hand stands in for the skipped row, so the balances agree although
    // the row was not stored.
    QCOMPARE(result.duplicate_count, 1);
    QVERIFY(balance_service::check_balances().all_agree());

    // The booking that made the statement's row a duplicate goes with its import.
    delete_imports(QList<qint64>{hand_import});
    // The skipped row belongs to the statement's import and outlives the deleted one. The opening
    // of 100000 cents now leads to 102999 instead of the stated 92999, a difference of -10000.
    balance_service::BalanceReport report = balance_service::check_balances(account);
    const balance_service::BalanceCheck closing = check_of(report, "2025-02-06", "schluss");
    QCOMPARE(closing.difference, qint64(-10000));
    QCOMPARE(int(closing.explanation.size()), 1);
    QCOMPARE(closing.explanation.front().source, QStringLiteral("uebersprungen"));
    QCOMPARE(closing.explanation_text,
             QStringLiteral("Die Abweichung entspricht der beim Import vom 07.02.2025 als Duplikat übersprungenen "
                            "Zeile vom 03.02.2025 (-100,00 €)."));

    // Taken after all, it is a booking of the account again, and the balances agree.
    const qint64 booking = balance_service::take_skipped_row(closing.explanation.front().id);
    QCOMPARE(database::fetch_one(QStringLiteral("SELECT account_id, amount FROM transactions WHERE id = ?"), {booking})
                 ->at(1)
                 .toDouble(),
             -100.0);
    report = balance_service::check_balances(account);
    QVERIFY(report.all_agree());
    // A row that was taken leaves the table of skipped rows, so it cannot explain another
    // difference or be taken a second time.
    QCOMPARE(test_support::count_rows(QStringLiteral("skipped_rows")), 0);
    appclock::reset();
}

// January closes at 1,000.00 and the next statement opens in March 50.00 lower, so bookings over
// -50.00 must lie between them.
void TestBalanceChecks::gap_between_statements() {
    test_support::DataFolder folder;
    const qint64 account = account_service::create_account(QStringLiteral("Giro"));
    import_csv(test_support::fixture_path("balances/camt053_january.xml"), ImportOptions{}, account);
    import_csv(test_support::fixture_path("balances/camt053_march.xml"), ImportOptions{}, account);
    const balance_service::BalanceReport report = balance_service::check_balances(account);
    QCOMPARE(int(report.gaps.size()), 1);
    const balance_service::BalanceGap& gap = report.gaps.front();
    // The gap runs from the day after the last closing (2025-01-31) to the day before the next
    // opening (2025-03-01).
    QCOMPARE(gap.from, QStringLiteral("2025-02-01"));
    QCOMPARE(gap.to, QStringLiteral("2025-02-28"));
    QCOMPARE(gap.cents, qint64(-5000));
    QCOMPARE(gap.text, QStringLiteral("Lücke zwischen 01.02.2025 und 28.02.2025: es fehlen Buchungen über -50,00 €."));
    // The gap is reported in addition to the check, and the March opening still counts as a
    // difference.
    QCOMPARE(check_of(report, "2025-03-01", "eroeffnung").status, QStringLiteral("abweichung"));
    // The statement of February, imported after all, closes the gap.
    QVERIFY(!report.all_agree());
}

void TestBalanceChecks::cash_account_going_negative() {
    test_support::DataFolder folder;
    const qint64 cash = account_service::create_account(QStringLiteral("Kasse"), QString(), QString(), QString(), 1,
                                                        QStringLiteral("kasse"));
    // Holds before the bookings of its own day: 2000 cents less the 5000 paid out on the same date
    // give the -3000 expected below.
    balance_service::add_balance_point(cash, QStringLiteral("2025-06-01"), 2000, QStringLiteral("anfangsbestand"));
    const QByteArray sheet =
        "Buchungstag;Betrag;Verwendungszweck;Name Zahlungsbeteiligter\r\n"
        "01.06.2025;-50,00;Getränke Sommerfest;Getränkemarkt\r\n"
        "02.06.2025;40,00;Spende;Erika Beispiel\r\n";
    import_csv(write(folder, "kasse.csv", sheet), ImportOptions{}, cash);
    balance_service::add_balance_point(cash, QStringLiteral("2025-06-02"), 1000, QStringLiteral("kassensturz"));
    const balance_service::BalanceReport report = balance_service::check_balances(cash);
    // One entry for one day: on 2025-06-02 the 40.00 received bring the cash back to 10.00.
    QCOMPARE(int(report.cash_negative.size()), 1);
    QCOMPARE(report.cash_negative.front().date, QStringLiteral("2025-06-01"));
    QCOMPARE(report.cash_negative.front().balance, qint64(-3000));
    QCOMPARE(report.cash_negative.front().text, QStringLiteral("Kassenbestand negativ am 01.06.2025: -30,00 €."));
    // The count of the next day agrees: 20 - 50 + 40.
    QCOMPARE(check_of(report, "2025-06-02", "kassensturz").status, QStringLiteral("stimmig"));
    QCOMPARE(check_of(report, "2025-06-01", "anfangsbestand").status, QStringLiteral("anker"));
}

// The file states an opening and a closing, hence two points. They belong to their import and must
// go with it, or they would be compared with bookings no longer there.
void TestBalanceChecks::deleting_an_import_deletes_its_balances() {
    test_support::DataFolder folder;
    import_csv(test_support::fixture_path("balances/camt053_balances.xml"), ImportOptions{});
    QCOMPARE(test_support::count_rows(QStringLiteral("balance_points")), 2);
    delete_imports(QList<qint64>{last_import_id()});
    QCOMPARE(test_support::count_rows(QStringLiteral("balance_points")), 0);
    // A replace replaces them.
    import_csv(test_support::fixture_path("balances/camt053_balances.xml"), ImportOptions{});
    const QString path = test_support::fixture_path("balances/camt053_balances.xml");
    // The earlier import of the same file is passed as the one to replace. Two points and not four
    // show that its balances went with it.
    import_csv(path, ImportOptions{}, std::nullopt, existing_import_ids_for_file(path));
    QCOMPARE(test_support::count_rows(QStringLiteral("balance_points")), 2);
    // The points must hang on the account of the new import, not on one left over from the
    // replaced import.
    QCOMPARE(account_of_import(last_import_id()),
             database::fetch_one(QStringLiteral("SELECT account_id FROM balance_points LIMIT 1"))->at(0).toLongLong());
}

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestBalanceChecks)
#include "test_balance_checks.moc"
