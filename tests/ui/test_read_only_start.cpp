// A database file or folder that cannot be written still starts: the start
// takes no write lock when nothing is to change, and the window says that the
// data can be seen and exported but not changed.
#include "app/config.h"
#include "app/database.h"
#include "app/import_service.h"
#include "app/import_service/errors.h"
#include "app/ui/main_window/main_window.h"
#include "harden_support.h"
#include "support/locked_folder.h"
#include "support/test_support.h"

#include <QLabel>
#include <QStatusBar>
#include <QtTest>

// Fills a writable database with one import, then makes the file or its folder unwritable and runs
// the start, the window and a second import against it. A fingerprint taken before the lock is
// compared again after the start and after the refused import, so a change to the data shows as a
// mismatch. The first import and the writable window have to come before the lock.
class TestReadOnlyStart : public QObject {
    Q_OBJECT

private slots:
    void starts_and_says_so_data() {
        QTest::addColumn<bool>("lock_folder");
        QTest::newRow("read-only file") << false;
        QTest::newRow("read-only folder") << true;
    }
    void starts_and_says_so() {
        QFETCH(bool, lock_folder);
        test_support::DataFolder folder;
        const QString statement = folder.temp_path(QStringLiteral("auszug.csv"));
        harden::write_statement(statement, 30, QStringLiteral("Bestand"), QStringLiteral("Girokonto"));
        import_service::import_csv(statement);
        const QString before = harden::fingerprint();
        QVERIFY(!database::is_read_only(folder.db_path()));
        {
            // The counterpart without a lock: the notice must be missing here, so finding it later
            // shows that it depends on the lock. The block ends this window's life before the lock
            // is set.
            MainWindow writable;
            QVERIFY(!writable.statusBar()->findChild<QLabel*>(QStringLiteral("read_only_notice")));
        }

        test_support::LockedFolder locked(lock_folder ? folder.data_dir() : folder.db_path());
        // Where the lock has no effect the row is skipped, since the read-only checks below would
        // have nothing to test.
        if (!locked.locked()) QSKIP("cannot make the file or folder unwritable here");
        QVERIFY(database::is_read_only(folder.db_path()));
        database::init_db_at_start().finish();
        QCOMPARE(harden::fingerprint(), before);
        MainWindow window;
        const auto* notice = window.statusBar()->findChild<QLabel*>(QStringLiteral("read_only_notice"));
        QVERIFY(notice);
        QCOMPARE(notice->text(), QStringLiteral("Die Datenbank ist schreibgeschützt. Sie können die Daten ansehen "
                                                "und exportieren, aber nicht ändern."));
        // An import says why it cannot store anything, and stores nothing.
        QString message;
        const QString more = folder.temp_path(QStringLiteral("mehr.csv"));
        harden::write_statement(more, 5, QStringLiteral("Neu"), QStringLiteral("Girokonto"));
        try {
            // If nothing is thrown, message stays empty and the startsWith check below fails, so
            // an import that went through is noticed as well.
            import_service::import_csv(more);
        } catch (const import_service::ImportErrorFriendly& error) {
            message = error.message();
        }
        QVERIFY2(message.startsWith(import_service::READ_ONLY_MESSAGE + QStringLiteral("\nTechnische Angabe: ")),
                 qPrintable(message));
        QCOMPARE(harden::fingerprint(), before);
        QCOMPARE(harden::integrity_check(folder.db_path()), QStringLiteral("ok"));
    }
};

QTEST_MAIN(TestReadOnlyStart)
#include "test_read_only_start.moc"
