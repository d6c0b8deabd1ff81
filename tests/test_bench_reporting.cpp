/*
 * Runs the bench executable as a child process and checks its printed lines and exit codes. Each
 * test owns a temporary data folder whose root is handed to the child through LOCALAPPDATA, so the
 * child and the in-process database and reporting calls work on the same data. In the first test
 * seed-large must run before the other commands, because they report on the rows it writes. Output
 * is tab-separated text, compared partly with what the reporting service returns directly.
 */
#include "app/database.h"
#include "app/reporting.h"
#include "support/test_support.h"

#include <QProcess>
#include <QtTest>

namespace {

// Only standard output is returned, and exit_code is written when a pointer is given. Callers that
// pass none must detect a failed command from the lines themselves.
QStringList run_bench(const test_support::DataFolder& folder, const QStringList& args, int* exit_code = nullptr) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LOCALAPPDATA"), folder.root());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(SALDARIUM_BENCH_EXE), args);
    // The limit is five minutes, given in milliseconds. A child that cannot be started also ends
    // here, since waitForFinished then returns false as well, and qFatal aborts the whole test
    // program.
    if (!process.waitForFinished(300000)) qFatal("bench did not finish");
    if (exit_code) *exit_code = process.exitCode();
    QString out = QString::fromUtf8(process.readAllStandardOutput());
    // Without removing the final newline, split would add an empty last entry, which would break
    // the line counts and the lines.last() checks.
    if (out.endsWith(QLatin1Char('\n'))) out.chop(1);
    // Splitting an empty string yields one empty entry, so no output is mapped to an empty list
    // explicitly.
    return out.isEmpty() ? QStringList() : out.split(QLatin1Char('\n'));
}

}  // namespace

class TestBenchReporting : public QObject {
    Q_OBJECT
private slots:
    void seeded_data_and_output_formats();
    void backup_and_restore_commands();
};

void TestBenchReporting::seeded_data_and_output_formats() {
    test_support::DataFolder folder;
    QStringList lines =
        run_bench(folder, {QStringLiteral("seed-large"), QStringLiteral("--count"), QStringLiteral("3000")});
    QCOMPARE(lines.value(0), QStringLiteral("bookings=3000\tcategories=61\tbudgets=30"));
    QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), 3000);
    QCOMPARE(test_support::count_rows(QStringLiteral("budgets")), 30);
    const qint64 split =
        database::fetch_one(QStringLiteral("SELECT COUNT(DISTINCT transaction_id) FROM transaction_splits"))
            ->at(0)
            .toLongLong();
    // Both bounds are exclusive: 201 to 399 of the 3000 bookings may have splits. The message
    // prints the actual count on failure.
    QVERIFY2(split > 200 && split < 400, qPrintable(QString::number(split)));
    QCOMPARE(database::fetch_one(QStringLiteral("SELECT MAX(level) FROM categories"))->at(0).toInt(), 3);
    QVERIFY(database::fetch_one(QStringLiteral("SELECT COUNT(DISTINCT account_id) FROM transactions"))->at(0).toInt() >=
            4);
    QCOMPARE(database::fetch_one(QStringLiteral("SELECT COUNT(DISTINCT period_type) FROM budgets"))->at(0).toInt(), 2);

    // summary prints the service's rows: name, kind, count, amount with two decimals.
    lines = run_bench(
        folder, {QStringLiteral("summary"), QStringLiteral("--level"), QStringLiteral("2"), QStringLiteral("--from"),
                 QStringLiteral("2023-01-01"), QStringLiteral("--basis"), QStringLiteral("value")});
    QVERIFY(lines.last().startsWith(QStringLiteral("ms=")));
    // These filters must match the command line above, or the row by row comparison fails.
    const auto rows = reporting::category_summary(QStringLiteral("2023-01-01"), std::nullopt, 2, std::nullopt,
                                                  QStringLiteral("value"));
    // The extra line is the closing ms= timing.
    QCOMPARE(lines.size(), qsizetype(rows.size()) + 1);
    for (size_t i = 0; i < rows.size(); ++i) {
        QCOMPARE(lines[qsizetype(i)], QStringLiteral("%1\t%2\t%3\t%4")
                                          .arg(rows[i].category_name, rows[i].category_kind)
                                          .arg(rows[i].booking_count)
                                          .arg(QString::number(rows[i].total_amount, 'f', 2)));
    }

    lines = run_bench(folder, {QStringLiteral("list"), QStringLiteral("--account-id"), QStringLiteral("2")});
    QCOMPARE(lines.size(), qsizetype(reporting::list_transactions({.account_id = 2}).size()) + 1);
    QCOMPARE(lines.first().split(QLatin1Char('\t')).size(), 23);

    lines = run_bench(folder, {QStringLiteral("budgets"), QStringLiteral("--to"), QStringLiteral("2024-03-15")});
    // One line for each of the 30 seeded budgets plus one more, so no seeded budget may drop out
    // of the evaluation.
    QCOMPARE(lines.size(), 31);
    QCOMPARE(lines.first().split(QLatin1Char('\t')).size(), 22);
    // Index 16 is the seventeenth column; it carries the anchor date, here the --to value.
    QCOMPARE(lines.first().split(QLatin1Char('\t')).value(16), QStringLiteral("2024-03-15"));

    lines = run_bench(folder, {QStringLiteral("history"), QStringLiteral("--mode"), QStringLiteral("quarters"),
                               QStringLiteral("--periods"), QStringLiteral("2"), QStringLiteral("--to"),
                               QStringLiteral("2024-03-15")});
    QCOMPARE(lines.first(), QStringLiteral("labels\tQ4/2023\tQ1/2024"));
    // The labels line, 30 budgets and one further line make 32.
    QCOMPARE(lines.size(), 32);
    QVERIFY(lines[1].split(QLatin1Char('\t')).value(4).startsWith(QStringLiteral("Q4/2023:")));

    // 1 to 15 March spans 15 days, counting both ends. The previous period is the 15 days directly
    // before it, which end on 29 February in the leap year 2024 and so start on the 15th.
    lines = run_bench(folder, {QStringLiteral("compare"), QStringLiteral("--from"), QStringLiteral("2024-03-01"),
                               QStringLiteral("--to"), QStringLiteral("2024-03-15")});
    QCOMPARE(lines.first(), QStringLiteral("labels\tprevious_period\tVorperiode\t01.03.2024 bis 15.03.2024\t"
                                           "15.02.2024 bis 29.02.2024"));
    QVERIFY(lines.last().startsWith(QStringLiteral("ms=")));
    int code = 0;
    // Leaving out --to makes the command exit with 2.
    run_bench(folder, {QStringLiteral("compare"), QStringLiteral("--from"), QStringLiteral("2024-03-01")}, &code);
    QCOMPARE(code, 2);
}

void TestBenchReporting::backup_and_restore_commands() {
    test_support::DataFolder folder;
    // The name has no ending, which the refused restore further down depends on.
    const QString target = folder.temp_path(QStringLiteral("kopie"));
    QStringList lines = run_bench(folder, {QStringLiteral("backup"), target});
    QCOMPARE(lines.value(0), target);
    QVERIFY(lines.value(1).startsWith(QStringLiteral("ms=")));
    int code = 0;
    run_bench(folder, {QStringLiteral("restore"), target}, &code);
    QCOMPARE(code, 1);  // no accepted ending
    // The rename succeeds only if the file still exists, so this also shows that the refused
    // restore left the backup in place.
    QVERIFY(QFile::rename(target, target + QStringLiteral(".db")));
    lines = run_bench(folder, {QStringLiteral("restore"), target + QStringLiteral(".db")}, &code);
    QCOMPARE(code, 0);
    QCOMPARE(lines.value(0), folder.db_path());
}

// No GUI application object is created. The moc include must follow the class, because a Q_OBJECT
// class defined in a .cpp file needs its generated code in the same unit.
QTEST_GUILESS_MAIN(TestBenchReporting)
#include "test_bench_reporting.moc"
