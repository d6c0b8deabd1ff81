// Two running instances on one data folder: concurrent imports both land or
// one is refused in German; an operation that cannot get the lock in time
// fails with a clear message and changes nothing.
#include "app/database.h"
#include "app/import_service.h"
#include "app/maintenance_service.h"
#include "harden_support.h"
#include "support/stored_runs.h"
#include "support/test_support.h"

#include <QtTest>

#include <memory>
#include <vector>

using test_support::DataFolder;

namespace {

const QString RESTORE_LOCKED = QStringLiteral(
    "Die lokale Datenbank konnte nicht überschrieben werden. Bitte schließen Sie andere geöffnete Instanzen der App.");

// Another instance's lock is the case the restore has its own message for.
void compare_restore_refusal(const QString& message) { QCOMPARE(message, RESTORE_LOCKED); }

qint64 bookings_tagged(const QString& tag) {
    return database::fetch_one(QStringLiteral("SELECT COUNT(*) FROM transactions WHERE purpose LIKE ? || ' %'"), {tag})
        ->at(0)
        .toLongLong();
}

qint64 accounts_named(const QString& name) {
    return database::fetch_one(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE name = ?"), {name})
        ->at(0)
        .toLongLong();
}

}  // namespace

class TwoInstancesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QFileInfo::exists(QStringLiteral(SALDARIUM_BENCH_EXE))); }

    void concurrent_imports_data();
    void concurrent_imports();
    void lock_held_by_other_instance();
    void restore_beside_interrupted_instance();
    void backup_while_other_instance_imports();
};

void TwoInstancesTest::concurrent_imports_data() {
    QTest::addColumn<int>("rows");
    QTest::newRow("small files") << 2000;
    QTest::newRow("larger files") << 15000;
}

void TwoInstancesTest::concurrent_imports() {
    QFETCH(int, rows);
    DataFolder folder;
    const QString tags[2] = {QStringLiteral("Instanz-A"), QStringLiteral("Instanz-B")};
    const QString accounts[2] = {QStringLiteral("Kasse A"), QStringLiteral("Kasse B")};
    QString files[2];
    for (int i = 0; i < 2; ++i) {
        files[i] = folder.temp_path(QStringLiteral("auszug_%1.csv").arg(i));
        harden::write_statement(files[i], rows, tags[i], accounts[i]);
    }

    QProcess children[2];
    for (int i = 0; i < 2; ++i) harden::start_bench(children[i], {QStringLiteral("import"), files[i]});
    // Both started before either finished.
    QVERIFY(children[0].state() == QProcess::Running || children[1].state() == QProcess::Running);
    QString lines[2];
    for (int i = 0; i < 2; ++i) {
        QVERIFY(children[i].waitForFinished(120000));
        lines[i] = QString::fromUtf8(children[i].readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
    }

    QCOMPARE(harden::integrity_check(folder.db_path()), QStringLiteral("ok"));
    qint64 landed = 0;
    for (int i = 0; i < 2; ++i) {
        const QString& line = lines[i];
        if (line.startsWith(QLatin1String("imported "))) {
            QCOMPARE(line.section(QLatin1Char(' '), 0, 3),
                     QStringLiteral("imported rows=%1 imported=%1 duplicates=0").arg(rows));
            // Every booking exactly once, with its own run and account.
            QCOMPARE(bookings_tagged(tags[i]), qint64(rows));
            QCOMPARE(accounts_named(accounts[i]), qint64(1));
            landed += rows;
            continue;
        }
        QVERIFY2(line.startsWith(QLatin1String("refused: ")), qPrintable(line));
        // A refused run leaves nothing behind.
        QCOMPARE(bookings_tagged(tags[i]), qint64(0));
        QCOMPARE(accounts_named(accounts[i]), qint64(0));
    }
    QVERIFY(landed > 0);
    QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), landed);
    QCOMPARE(test_support::count_rows(QStringLiteral("imports")), landed / rows);
    QCOMPARE(database::fetch_one(QStringLiteral("SELECT COUNT(*) FROM imports i WHERE imported_count <> "
                                                "(SELECT COUNT(*) FROM transactions t WHERE t.import_id = i.id)"))
                 ->at(0)
                 .toInt(),
             0);
}

// Every writing operation at once against one held lock: each waits for the
// busy timeout on its own, so together they take about one timeout.
void TwoInstancesTest::lock_held_by_other_instance() {
    DataFolder backup_folder;
    const QString backup = backup_folder.temp_path(QStringLiteral("saldarium_backup.db"));
    QVERIFY(QFile::copy(backup_folder.db_path(), backup));

    DataFolder folder;
    const QString earlier = folder.temp_path(QStringLiteral("frueher.csv"));
    harden::write_statement(earlier, 50, QStringLiteral("Frueher"), QStringLiteral("Girokonto"));
    import_service::import_csv(earlier);
    database::execute(
        QStringLiteral("INSERT INTO rules (field_name, operator, pattern, category_id) "
                       "VALUES ('party_name', 'contains', 'rewe', 2)"));
    const QString statement = folder.temp_path(QStringLiteral("neu.csv"));
    harden::write_statement(statement, 50, QStringLiteral("Neu"), QStringLiteral("Kasse Neu"));
    const QString before = harden::fingerprint();

    const QList<QStringList> operations = {
        {QStringLiteral("import-only"), statement},
        {QStringLiteral("apply-rules")},
        {QStringLiteral("delete-imports"), QStringLiteral("1")},
        {QStringLiteral("restore-run"), backup},
    };
    QStringList lines;
    {
        // Another instance in the middle of a write transaction for longer than the busy timeout.
        database::Connection other(folder.db_path(), true);
        other.execute(QStringLiteral("INSERT INTO settings (key, value) VALUES ('andere_instanz', '1')"));
        std::vector<std::unique_ptr<QProcess>> children;
        for (const QStringList& args : operations) {
            children.push_back(std::make_unique<QProcess>());
            harden::start_bench(*children.back(), args);
        }
        for (auto& child : children) {
            QVERIFY(child->waitForFinished(60000));
            lines << QString::fromUtf8(child->readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
        }
    }  // rolled back

    // Each one refused in German (not SQLite's raw lock error), the restore with its own message.
    for (int i = 0; i < operations.size(); ++i) {
        const QString& line = lines.at(i);
        QVERIFY2(line.startsWith(QLatin1String("refused: ")), qPrintable(operations.at(i).first() + ": " + line));
        if (operations.at(i).first() == QLatin1String("restore-run")) compare_restore_refusal(line.mid(9));
    }
    QCOMPARE(harden::fingerprint(), before);
    QCOMPARE(harden::integrity_check(folder.db_path()), QStringLiteral("ok"));
}

// Another instance is killed in the middle of a write transaction after a
// restore: its rollback journal must never be applied to the restored file.
void TwoInstancesTest::restore_beside_interrupted_instance() {
    DataFolder backup_folder;
    stored_runs::add(QStringLiteral("sicherung.csv"), 3000, QStringLiteral("s-"));
    const QString backup_fingerprint = harden::fingerprint();
    const QString backup = backup_folder.temp_path(QStringLiteral("saldarium_backup.db"));
    QVERIFY(QFile::copy(backup_folder.db_path(), backup));

    DataFolder folder;
    const QString earlier = folder.temp_path(QStringLiteral("frueher.csv"));
    harden::write_statement(earlier, 50, QStringLiteral("Frueher"), QStringLiteral("Girokonto"));
    import_service::import_csv(earlier);
    const QString before = harden::fingerprint();

    QProcess other;
    harden::start_bench(other, {QStringLiteral("hold-lock"), QStringLiteral("--ms"), QStringLiteral("60000")});
    QVERIFY(other.waitForReadyRead(30000));
    QCOMPARE(QString::fromUtf8(other.readLine()).trimmed(), QStringLiteral("holding"));

    bool restored = false;
    try {
        maintenance_service::restore_database_from_backup(backup);
        restored = true;
    } catch (const MaintenanceErrorFriendly& e) {
        compare_restore_refusal(e.message());
    }
    other.kill();
    QVERIFY(other.waitForFinished(10000));

    // The next start opens the file, and with it any journal lying beside it.
    // Never the other instance's rollback applied to the restored file.
    QCOMPARE(harden::integrity_check(folder.db_path()), QStringLiteral("ok"));
    QCOMPARE(harden::fingerprint(), restored ? backup_fingerprint : before);
}

// Backups taken while another instance imports are consistent snapshots:
// each one sound, with the other run either wholly in it or not at all.
void TwoInstancesTest::backup_while_other_instance_imports() {
    DataFolder folder;
    const QString earlier = folder.temp_path(QStringLiteral("frueher.csv"));
    harden::write_statement(earlier, 50, QStringLiteral("Frueher"), QStringLiteral("Girokonto"));
    import_service::import_csv(earlier);
    const int rows = 60000;
    const QString statement = folder.temp_path(QStringLiteral("gross.csv"));
    harden::write_statement(statement, rows, QStringLiteral("Parallel"), QStringLiteral("Kasse"));

    QProcess other;
    harden::start_bench(other, {QStringLiteral("import-only"), statement});
    int during = 0;
    int taken = 0;
    for (int i = 0; other.state() == QProcess::Running || i == 0; ++i) {
        const bool running = other.state() == QProcess::Running;
        const QString backup = folder.temp_path(QStringLiteral("sicherung_%1.db").arg(i));
        try {
            maintenance_service::create_database_backup(backup);
        } catch (const MaintenanceErrorFriendly& e) {
            // Only the German refusal of a lock held too long is acceptable.
            QVERIFY2(e.message().contains(QStringLiteral("anderen Instanz")), qPrintable(e.message()));
            continue;
        }
        ++taken;
        if (running) ++during;
        QCOMPARE(harden::integrity_check(backup), QStringLiteral("ok"));
        database::Connection copy(backup, false);
        const int bookings = copy.fetch_one(QStringLiteral("SELECT COUNT(*) FROM transactions"))->at(0).toInt();
        QVERIFY2(bookings == 50 || bookings == 50 + rows, qPrintable(QString::number(bookings)));
        QCOMPARE(copy.fetch_one(QStringLiteral("SELECT COUNT(*) FROM imports i WHERE imported_count <> (SELECT "
                                               "COUNT(*) FROM transactions t WHERE t.import_id = i.id)"))
                     ->at(0)
                     .toInt(),
                 0);
        QFile::remove(backup);
        other.waitForFinished(20);
    }
    if (other.state() != QProcess::NotRunning) QVERIFY(other.waitForFinished(120000));
    QVERIFY(QString::fromUtf8(other.readAllStandardOutput()).startsWith(QLatin1String("imported ")));
    QVERIFY(taken > 0);
    QVERIFY(during > 0);
}

QTEST_GUILESS_MAIN(TwoInstancesTest)
#include "test_two_instances.moc"
