// camt and MT940 files through the whole import: stored bookings, pending
// entries left out, and the same bookings in the other format found again.
#include "app/database.h"
#include "app/import_service.h"
#include "support/test_support.h"

#include <QtTest>

using namespace import_service;

namespace {

QString statement(const QString& name) { return test_support::fixture_path(QStringLiteral("statements/") + name); }

// Folds both outcomes of an import into one comparable string: the count as decimal text such as
// "5", or the message of an ImportErrorFriendly. An exception of another type is not caught here
// and fails the test.
QString imported_text(const QString& name) {
    // Refusals are part of the result: a file of known duplicates says so.
    try {
        return QString::number(import_csv(statement(name)).imported_count);
    } catch (const ImportErrorFriendly& e) {
        return e.message();
    }
}

}  // namespace

// Each test opens its own DataFolder before it imports. The expected row totals hold only if that
// folder starts without bookings, so an import must not run before the folder exists.
class TestStandardStatementImport : public QObject {
    Q_OBJECT
private slots:
    void whole_import_data() {
        // Qt Test runs whole_import() once for each row added here. The numbers are the bookings
        // to be stored and the pending entries to be left out, so "camt.052 pending" stands for 1
        // stored and 2 skipped.
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("imported");
        QTest::addColumn<int>("pending");
        QTest::newRow("camt.053 batch") << "camt053_batch.xml" << 4 << 0;
        QTest::newRow("camt.053 reversal") << "camt053_reversal.xml" << 3 << 0;
        QTest::newRow("camt.052 pending") << "camt052_pending.xml" << 1 << 2;
        QTest::newRow("MT940 two statements") << "mt940_two_statements.sta" << 3 << 0;
        QTest::newRow("MT940 unstructured") << "mt940_unstructured.mt940" << 3 << 0;
        QTest::newRow("MT940 as .txt, year end") << "mt940_year_end.txt" << 2 << 0;
    }
    void whole_import() {
        QFETCH(QString, file);
        QFETCH(int, imported);
        QFETCH(int, pending);
        test_support::DataFolder folder;
        const ImportResult result = import_csv(statement(file));
        QCOMPARE(result.imported_count, imported);
        QCOMPARE(result.pending_skipped, pending);
        // Counting the table as well catches a pending entry that is reported as skipped but
        // stored anyway: the camt.052 row must leave 1 booking, not 3.
        QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), qint64(imported));
        // Dates ISO, amounts exact: nothing of the CSV options leaked in.
        const auto rows = database::fetch_all(
            QStringLiteral("SELECT booking_date, amount, currency FROM transactions WHERE booking_date IS NULL "
                           "OR booking_date NOT GLOB '[12][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9]' OR currency = ''"));
        // The query selects offending rows, so an empty result is the pass. NULL dates need their
        // own condition because NULL NOT GLOB yields NULL, which would drop them from the result.
        QVERIFY(rows.empty());
    }

    void the_other_format_finds_the_same_bookings() {
        // The MT940 file holds one booking more than the camt file of the same days.
        {
            // The block ends this folder's life before the second one opens, so the reverse order
            // starts from nothing again.
            test_support::DataFolder folder;
            QCOMPARE(imported_text(QStringLiteral("cross_format.sta")), QStringLiteral("5"));
            // All 4 camt bookings are among the 5 already stored, so the import ends in a refusal
            // and the text is its message instead of "0".
            QVERIFY(
                imported_text(QStringLiteral("cross_format.xml")).contains(QStringLiteral("keine neuen Buchungen")));
            QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), qint64(5));
        }
        {
            test_support::DataFolder folder;
            QCOMPARE(imported_text(QStringLiteral("cross_format.xml")), QStringLiteral("4"));
            // Only the extra MT940 booking is new: 4 + 1 gives the 5 rows checked next.
            QCOMPARE(imported_text(QStringLiteral("cross_format.sta")), QStringLiteral("1"));
            QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), qint64(5));
        }
    }

    void the_file_names_its_account() {
        test_support::DataFolder folder;
        QVERIFY(!statement_own_iban(statement(QStringLiteral("camt053_batch.xml"))).isEmpty());
        const ImportPreviewResult preview = preview_csv(statement(QStringLiteral("camt052_pending.xml")));
        // The preview must report the same 2 pending entries as the full import of this file in
        // whole_import_data().
        QCOMPARE(preview.pending_skipped, 2);
        QCOMPARE(preview.options_description, QStringLiteral("Format: camt.052"));
    }
};

QTEST_GUILESS_MAIN(TestStandardStatementImport)
#include "test_standard_statement_import.moc"
