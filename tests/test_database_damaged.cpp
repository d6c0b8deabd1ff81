// A damaged database file is refused before the schema statements write into
// it, whether the file is current or would need changes, and whether the
// check is waited for at once or after the caller went on.
#include "app/database.h"
#include "support/damaged_file.h"
#include "support/test_support.h"

#include <QFile>
#include <QtTest>

#include <sqlite3.h>

#include <functional>

namespace {

using damaged_file::add_bookings;

// The last page: bookings or one of their indexes.
void damage_last_page(const QString& path) { damaged_file::damage_page(path, damaged_file::last_page(path)); }

using Preparation = std::function<void()>;

}  // namespace

Q_DECLARE_METATYPE(Preparation)

class TestDatabaseDamaged : public QObject {
    Q_OBJECT
private slots:
    void damaged_file_is_refused_unchanged_data() {
        QTest::addColumn<Preparation>("prepare");
        QTest::addColumn<bool>("at_start");
        const Preparation current = [] {};
        // Each of these makes the next start write: a missing default category, index or column.
        const Preparation missing_category = [] {
            database::execute(QStringLiteral("DELETE FROM categories WHERE name = 'Sonstiges'"));
        };
        const Preparation missing_index = [] {
            database::execute(QStringLiteral("DROP INDEX idx_transactions_account_missing"));
        };
        const Preparation missing_column = [] {
            database::execute(QStringLiteral("ALTER TABLE rules DROP COLUMN pattern_2"));
        };
        for (const bool at_start : {false, true}) {
            const char* when = at_start ? "at start" : "init_db";
            QTest::addRow("current file, %s", when) << current << at_start;
            QTest::addRow("missing default category, %s", when) << missing_category << at_start;
            QTest::addRow("missing index, %s", when) << missing_index << at_start;
            QTest::addRow("missing column, %s", when) << missing_column << at_start;
        }
    }
    void damaged_file_is_refused_unchanged() {
        QFETCH(Preparation, prepare);
        QFETCH(bool, at_start);
        test_support::DataFolder folder;
        add_bookings(400);
        prepare();
        damage_last_page(folder.db_path());
        const QByteArray before = test_support::read_file(folder.db_path());

        int code = 0;
        QString message;
        try {
            if (at_start) {
                database::FileCheck check = database::init_db_at_start();
                check.finish();
            } else {
                database::init_db();
            }
        } catch (const database::Error& error) {
            code = error.code();
            message = QString::fromUtf8(error.what());
        }
        QCOMPARE(code, SQLITE_CORRUPT);
        QVERIFY2(message.startsWith(QStringLiteral("Die Datenbankdatei ist beschädigt (")), qPrintable(message));
        QVERIFY(test_support::read_file(folder.db_path()) == before);
        QVERIFY(!QFile::exists(folder.db_path() + QStringLiteral("-journal")));
    }

    // The refusal stays: asking again gives the same error, not a sound verdict.
    void refusal_is_given_every_time() {
        test_support::DataFolder folder;
        add_bookings(400);
        damage_last_page(folder.db_path());
        database::FileCheck check = database::init_db_at_start();
        for (int i = 0; i < 2; ++i) {
            try {
                check.finish();
                QFAIL("a damaged file passed the check");
            } catch (const database::Error& error) {
                QCOMPARE(error.code(), SQLITE_CORRUPT);
            }
        }
    }

    // A sound file that needs changes gets them once the check passed; a current one stays byte for byte.
    void sound_files_data() {
        QTest::addColumn<bool>("needs_change");
        QTest::newRow("current") << false;
        QTest::newRow("missing default category") << true;
    }
    void sound_files() {
        QFETCH(bool, needs_change);
        test_support::DataFolder folder;
        add_bookings(400);
        if (needs_change) database::execute(QStringLiteral("DELETE FROM categories WHERE name = 'Sonstiges'"));
        const QByteArray before = test_support::read_file(folder.db_path());
        database::FileCheck check = database::init_db_at_start();
        check.finish();
        QCOMPARE(test_support::read_file(folder.db_path()) == before, !needs_change);
        const auto row =
            database::fetch_one(QStringLiteral("SELECT COUNT(*) FROM categories WHERE name = 'Sonstiges'"));
        QCOMPARE(row->at(0).toLongLong(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDatabaseDamaged)
#include "test_database_damaged.moc"
