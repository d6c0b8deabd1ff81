// Schema, migrations, seed data and the access operations, on real files.
#include "app/database.h"
#include "support/test_support.h"

#include <QtTest>

#include <sqlite3.h>

#include <functional>
#include <stdexcept>

using database::Params;

namespace {

// One write against the database, for the table of failing writes.
using Write = std::function<void()>;

// Ordering by id gives the order in which the categories were inserted, which is what the seed
// data is compared against.
QStringList names_in_order() {
    QStringList names;
    for (const auto& row : database::fetch_all(QStringLiteral("SELECT name FROM categories ORDER BY id"))) {
        names << row.at(0).toString();
    }
    return names;
}

QStringList default_names() {
    QStringList names;
    for (const auto& c : database::DEFAULT_CATEGORIES) names << QString::fromUtf8(c.name);
    return names;
}

QSet<QString> columns_of(const QString& table) {
    QSet<QString> names;
    for (const auto& row : database::fetch_all(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
        names.insert(row.value(QStringLiteral("name")).toString());
    }
    return names;
}

// A database as an early version wrote it: no accounts, no levels, no second
// rule condition, no budget period, no split order or note.
void write_old_database(const QString& path) {
    // SQLite creates a missing database file but not a missing folder, so the folder has to exist
    // before the connection opens.
    QDir().mkpath(QFileInfo(path).path());
    database::Connection conn(path, false);
    // The rows are chosen for the migration test: Lebensmittel is also a default category while
    // Hobby is not, and the import and both transactions have no account to belong to. The plain
    // CREATE TABLE statements fail if the tables exist, so this must run before init_db.
    conn.execute_script(QStringLiteral(R"(
        CREATE TABLE imports (id INTEGER PRIMARY KEY AUTOINCREMENT, imported_at TEXT NOT NULL,
            file_name TEXT NOT NULL, file_hash TEXT NOT NULL, row_count INTEGER NOT NULL DEFAULT 0,
            imported_count INTEGER NOT NULL DEFAULT 0, duplicate_count INTEGER NOT NULL DEFAULT 0);
        CREATE TABLE categories (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,
            kind TEXT NOT NULL CHECK(kind IN ('income','expense','neutral')), active INTEGER NOT NULL DEFAULT 1);
        CREATE TABLE rules (id INTEGER PRIMARY KEY AUTOINCREMENT, active INTEGER NOT NULL DEFAULT 1,
            field_name TEXT NOT NULL, operator TEXT NOT NULL, pattern TEXT NOT NULL,
            category_id INTEGER NOT NULL, priority INTEGER NOT NULL DEFAULT 100);
        CREATE TABLE transactions (id INTEGER PRIMARY KEY AUTOINCREMENT, import_id INTEGER NOT NULL,
            booking_date TEXT, value_date TEXT, party_name TEXT, party_iban TEXT, party_bic TEXT,
            booking_text TEXT, purpose TEXT, amount REAL NOT NULL, currency TEXT, balance_after REAL,
            category_id INTEGER, manual_changed INTEGER NOT NULL DEFAULT 0, duplicate_hash TEXT NOT NULL,
            raw_json TEXT, created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);
        CREATE TABLE budgets (id INTEGER PRIMARY KEY AUTOINCREMENT, category_id INTEGER NOT NULL UNIQUE,
            amount REAL NOT NULL);
        CREATE TABLE transaction_splits (id INTEGER PRIMARY KEY AUTOINCREMENT, transaction_id INTEGER NOT NULL,
            category_id INTEGER NOT NULL, amount REAL NOT NULL);
        INSERT INTO categories(name, kind) VALUES ('Lebensmittel', 'expense'), ('Hobby', 'expense');
        INSERT INTO rules(field_name, operator, pattern, category_id) VALUES ('purpose', 'contains', 'rewe', 1);
        INSERT INTO imports(imported_at, file_name, file_hash) VALUES ('2024-01-01T10:00:00', 'a.csv', 'h');
        INSERT INTO transactions(import_id, amount, duplicate_hash) VALUES (1, -5.0, 'd1'), (1, 7.5, 'd2');
        INSERT INTO budgets(category_id, amount) VALUES (1, 300);
        INSERT INTO transaction_splits(transaction_id, category_id, amount) VALUES (1, 1, -5.0);
    )"));
}

}  // namespace

// Lets a Write travel through a test data column, which stores its values as QVariant. It has to
// stand outside the unnamed namespace and before the first use of the type in addColumn or QFETCH.
Q_DECLARE_METATYPE(Write)

class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    // DataFolder alone must leave a fully seeded database; the test never calls init_db itself.
    void new_database_has_seed_data() {
        test_support::DataFolder folder;
        QVERIFY(QFileInfo::exists(folder.db_path()));
        QCOMPARE(test_support::count_rows(QStringLiteral("accounts")), 1);
        auto account = database::fetch_one(QStringLiteral("SELECT id, name, iban, bic, note, active FROM accounts"));
        QCOMPARE(account->value(QStringLiteral("name")).toString(), QStringLiteral("Standardkonto"));
        QCOMPARE(account->value(QStringLiteral("iban")).toString(), QString());
        // toString gives an empty string for NULL as well, so the line above cannot tell the two
        // apart. The seeded IBAN has to be an empty text, not NULL.
        QVERIFY(!account->value(QStringLiteral("iban")).isNull());
        QCOMPARE(account->value(QStringLiteral("note")).toString(),
                 QStringLiteral("Automatisch angelegtes Standardkonto"));
        QCOMPARE(account->value(QStringLiteral("active")).toLongLong(), 1);

        QCOMPARE(names_in_order(), default_names());
        auto ids = database::fetch_all(
            QStringLiteral("SELECT id, kind, level, parent_id, active FROM categories ORDER BY id"));
        QCOMPARE(int(ids.size()), 17);
        // Ids run from 1 to 17 without a gap, in the order of DEFAULT_CATEGORIES. Other tests here
        // rely on this when they expect the next category to get id 18. Each default is active,
        // top level and without a parent.
        for (int i = 0; i < 17; ++i) {
            QCOMPARE(ids[size_t(i)].at(0).toLongLong(), qlonglong(i + 1));
            QCOMPARE(ids[size_t(i)].at(1).toString(),
                     QString::fromLatin1(database::DEFAULT_CATEGORIES[size_t(i)].kind));
            QCOMPARE(ids[size_t(i)].at(2).toLongLong(), 1);
            QVERIFY(ids[size_t(i)].at(3).isNull());
            QCOMPARE(ids[size_t(i)].at(4).toLongLong(), 1);
        }
        QCOMPARE(test_support::count_rows(QStringLiteral("settings")), 0);
        QVERIFY(columns_of(QStringLiteral("transactions")).contains(QStringLiteral("account_id")));
    }

    void init_db_is_idempotent() {
        test_support::DataFolder folder;
        // The folder has already set up the database, so these are repeated runs on a seeded file.
        // They must add neither a second default account nor further categories.
        database::init_db();
        database::init_db();
        QCOMPARE(test_support::count_rows(QStringLiteral("accounts")), 1);
        QCOMPARE(test_support::count_rows(QStringLiteral("categories")), 17);
        // A database created from scratch has pages of 8192 bytes; the migration test below shows
        // that an older file keeps its 4096.
        QCOMPARE(database::fetch_one(QStringLiteral("PRAGMA page_size"))->at(0).toInt(), 8192);
    }

    void old_database_is_migrated() {
        // Passing false leaves the setup to the test, so that the old tables can be written before
        // init_db sees the file.
        test_support::DataFolder folder(false);
        write_old_database(folder.db_path());
        database::init_db();
        // An existing file keeps its pages.
        QCOMPARE(database::fetch_one(QStringLiteral("PRAGMA page_size"))->at(0).toInt(), 4096);

        QVERIFY(columns_of(QStringLiteral("imports")).contains(QStringLiteral("account_id")));
        QVERIFY(columns_of(QStringLiteral("transactions")).contains(QStringLiteral("account_id")));
        const auto categories = columns_of(QStringLiteral("categories"));
        QVERIFY(categories.contains(QStringLiteral("parent_id")) && categories.contains(QStringLiteral("level")));
        const auto rules = columns_of(QStringLiteral("rules"));
        // QVERIFY2 prints the column name on failure, which shows which of the four is missing.
        for (const char* c : {"condition_link", "field_name_2", "operator_2", "pattern_2"}) {
            QVERIFY2(rules.contains(QString::fromLatin1(c)), c);
        }
        const auto budgets = columns_of(QStringLiteral("budgets"));
        for (const char* c : {"period_type", "active", "note"}) QVERIFY2(budgets.contains(QString::fromLatin1(c)), c);
        const auto splits = columns_of(QStringLiteral("transaction_splits"));
        QVERIFY(splits.contains(QStringLiteral("split_order")) && splits.contains(QStringLiteral("note")));

        // Existing rows get the defaults of the new columns.
        auto rule = database::fetch_one(QStringLiteral("SELECT condition_link, pattern_2 FROM rules"));
        // An old rule has a single condition, so the link gets its default while the second
        // pattern stays NULL.
        QCOMPARE(rule->at(0).toString(), QStringLiteral("and"));
        QVERIFY(rule->at(1).isNull());
        auto budget = database::fetch_one(QStringLiteral("SELECT period_type, active FROM budgets"));
        QCOMPARE(budget->at(0).toString(), QStringLiteral("monthly"));
        QCOMPARE(budget->at(1).toLongLong(), 1);

        // Everything without an account belongs to the new default account.
        QCOMPARE(test_support::count_rows(QStringLiteral("accounts")), 1);
        // Adds the unassigned rows of both tables, so 0 proves that neither imports nor
        // transactions kept a NULL account.
        auto unassigned =
            database::fetch_one(QStringLiteral("SELECT (SELECT COUNT(*) FROM imports WHERE account_id IS NULL) + "
                                               "(SELECT COUNT(*) FROM transactions WHERE account_id IS NULL)"));
        QCOMPARE(unassigned->at(0).toLongLong(), 0);
        auto assigned = database::fetch_one(QStringLiteral("SELECT COUNT(*) FROM transactions WHERE account_id = 1"));
        QCOMPARE(assigned->at(0).toLongLong(), 2);

        // The existing "Lebensmittel" keeps id 1; the missing defaults follow.
        QCOMPARE(database::fetch_one(QStringLiteral("SELECT id FROM categories WHERE name = 'Lebensmittel'"))
                     ->at(0)
                     .toLongLong(),
                 1);
        // The old file held 2 categories. Lebensmittel is one of the 17 defaults and is not added
        // twice, which leaves 16 to seed: 18 in all, with Hobby untouched.
        QCOMPARE(test_support::count_rows(QStringLiteral("categories")), 2 + 16);
        auto index = database::fetch_one(QStringLiteral(
            "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'idx_categories_parent_id'"));
        QCOMPARE(index->at(0).toLongLong(), 1);
    }

    // Each change leaves no category with the exact name Lebensmittel. The third row shows that
    // the comparison is case-sensitive: a lower-case lebensmittel does not stand in for the
    // default.
    void deleted_or_renamed_defaults_are_seeded_again_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("deleted") << QStringLiteral("DELETE FROM categories WHERE name = 'Lebensmittel'");
        QTest::newRow("renamed") << QStringLiteral("UPDATE categories SET name = 'Essen' WHERE name = 'Lebensmittel'");
        QTest::newRow("case changed") << QStringLiteral(
            "UPDATE categories SET name = 'lebensmittel' WHERE name = 'Lebensmittel'");
    }
    void deleted_or_renamed_defaults_are_seeded_again() {
        QFETCH(QString, change);
        test_support::DataFolder folder;
        database::execute(change);
        database::init_db();
        auto row = database::fetch_one(
            QStringLiteral("SELECT id, parent_id, level, kind FROM categories WHERE name = 'Lebensmittel'"));
        QVERIFY(row.has_value());
        // The defaults took ids 1 to 17, so 18 means a new row was inserted. The deleted row's id
        // is not reused, and a renamed row is not turned back into the default.
        QCOMPARE(row->at(0).toLongLong(), 18);
        QVERIFY(row->at(1).isNull());
        QCOMPARE(row->at(2).toLongLong(), 1);
        QCOMPARE(row->at(3).toString(), QStringLiteral("expense"));
    }

    // The default account is created only when there is no account at all. Here Giro (id 2,
    // inactive) and Kasse (id 3, active) remain after account 1 is deleted, so init_db must use
    // one of them for rows without an account.
    void account_fallback_uses_lowest_remaining_id() {
        test_support::DataFolder folder;
        database::execute(
            QStringLiteral("INSERT INTO accounts(name, iban, bic, note, active) VALUES('Giro', '', '', '', 0)"));
        database::execute(
            QStringLiteral("INSERT INTO accounts(name, iban, bic, note, active) VALUES('Kasse', '', '', '', 1)"));
        database::execute(QStringLiteral("DELETE FROM accounts WHERE id = 1"));
        // This import and the transaction below carry an explicit NULL account, the state that
        // init_db has to repair.
        database::execute(QStringLiteral(
            "INSERT INTO imports(imported_at, file_name, file_hash, account_id) VALUES('x', 'a.csv', 'h', NULL)"));
        database::execute(QStringLiteral(
            "INSERT INTO transactions(import_id, account_id, amount, duplicate_hash) VALUES(1, NULL, 1.0, 'd')"));
        database::init_db();
        QCOMPARE(test_support::count_rows(QStringLiteral("accounts")), 2);
        QCOMPARE(database::fetch_one(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE name = 'Standardkonto'"))
                     ->at(0)
                     .toLongLong(),
                 0);
        // The inactive account with the lowest id wins.
        QCOMPARE(database::fetch_one(QStringLiteral("SELECT account_id FROM imports"))->at(0).toLongLong(), 2);
        QCOMPARE(database::fetch_one(QStringLiteral("SELECT account_id FROM transactions"))->at(0).toLongLong(), 2);
    }

    // Each row changes the parents of four extra categories, then init_db recomputes the levels. A
    // level is 1 plus the parent links above the category, at most 3: in the chain, 18 to 21 would
    // give 1, 2, 3, 4, and the last is stored as 3.
    void category_levels_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QList<qlonglong>>("levels");  // of categories 18, 19, 20, 21
        // A null QVariant stands for a parent that must be NULL in the table after init_db.
        QTest::addColumn<QVariantList>("parents");
        // 18 is top level, 19 its child, 20 grand-child, 21 a fourth level.
        QTest::newRow("chain capped at 3")
            << QStringLiteral("UPDATE categories SET parent_id = id - 1 WHERE id IN (19, 20, 21)")
            << QList<qlonglong>{1, 2, 3, 3} << QVariantList{QVariant(), 18, 19, 20};
        // An id of 0 is treated as no parent: it is replaced by NULL, and the invalid level 0
        // becomes 1.
        QTest::newRow("parent 0 becomes top level")
            << QStringLiteral("UPDATE categories SET parent_id = 0, level = 0 WHERE id IN (18, 19, 20, 21)")
            << QList<qlonglong>{1, 1, 1, 1} << QVariantList{QVariant(), QVariant(), QVariant(), QVariant()};
        // The dangling reference to 999 is kept, and its link still counts, so 18 gets level 2
        // although no such category exists.
        QTest::newRow("missing parent counts as level 1")
            << QStringLiteral("UPDATE categories SET parent_id = 999 WHERE id = 18") << QList<qlonglong>{2, 1, 1, 1}
            << QVariantList{999, QVariant(), QVariant(), QVariant()};
        // The expected levels fit counting each link once: 18 to 19 and back to 18 makes two links
        // and level 3, and the same holds for 19. Category 20 is its own parent, one link, so
        // level 2. The parents themselves stay as they were.
        QTest::newRow("cycle ends instead of looping")
            << QStringLiteral(
                   "UPDATE categories SET parent_id = CASE id WHEN 18 THEN 19 WHEN 19 THEN 18 WHEN 20 THEN 20 END "
                   "WHERE id IN (18, 19, 20)")
            << QList<qlonglong>{3, 3, 2, 1} << QVariantList{19, 18, 20, QVariant()};
    }
    void category_levels() {
        QFETCH(QString, setup);
        QFETCH(QList<qlonglong>, levels);
        QFETCH(QVariantList, parents);
        test_support::DataFolder folder;
        // With ids 1 to 17 taken by the defaults, A, B, C and D become 18, 19, 20 and 21, the ids
        // that the setup statements name.
        for (const char* name : {"A", "B", "C", "D"}) {
            database::execute(QStringLiteral("INSERT INTO categories(name, kind) VALUES(?, 'expense')"),
                              {QString::fromLatin1(name)});
        }
        database::execute(setup);
        database::init_db();
        auto rows =
            database::fetch_all(QStringLiteral("SELECT level, parent_id FROM categories WHERE id >= 18 ORDER BY id"));
        QCOMPARE(int(rows.size()), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(rows[size_t(i)].at(0).toLongLong(), levels.at(i));
            // Whether the value is NULL is compared first, because toLongLong turns NULL into 0
            // and a stored 0 would otherwise pass for a missing parent.
            QCOMPARE(rows[size_t(i)].at(1).isNull(), parents.at(i).isNull());
            if (!parents.at(i).isNull()) QCOMPARE(rows[size_t(i)].at(1).toLongLong(), parents.at(i).toLongLong());
        }
    }

    void access_operations() {
        test_support::DataFolder folder;
        const qint64 id = database::execute(
            QStringLiteral("INSERT INTO accounts(name, iban, bic, note, active) VALUES(?, ?, ?, ?, ?)"),
            {QStringLiteral("Kasse"), QVariant(), QStringLiteral("BIC"), QStringLiteral("Ä ö ü ß €"), 1});
        // An insert returns the id of its new row; account 1 is the default account, so this one
        // is 2.
        QCOMPARE(id, 2);
        auto row = database::fetch_one(
            QStringLiteral("SELECT name AS n, iban, note, active, 1.5 AS f FROM accounts WHERE id = ?"), {id});
        QVERIFY(row.has_value());
        // A column is found by its alias, not by the name it has in the table, and equally by its
        // position.
        QCOMPARE(row->value(QStringLiteral("n")).toString(), QStringLiteral("Kasse"));
        QCOMPARE(row->at(0).toString(), QStringLiteral("Kasse"));
        // The invalid QVariant passed as a parameter was stored as NULL, not as an empty text.
        QVERIFY(row->value(QStringLiteral("iban")).isNull());
        QCOMPARE(row->value(QStringLiteral("note")).toString(), QStringLiteral("Ä ö ü ß €"));
        // Values keep the type SQLite stores: integers arrive as 64-bit numbers and reals as
        // doubles, so callers may rely on typeId.
        QCOMPARE(row->value(QStringLiteral("active")).typeId(), int(QMetaType::LongLong));
        QCOMPARE(row->value(QStringLiteral("f")).typeId(), int(QMetaType::Double));
        // An unknown column name gives an invalid QVariant without an error, so a misspelt name
        // goes unnoticed unless the caller checks for it.
        QVERIFY(!row->value(QStringLiteral("missing")).isValid());
        // A query without a match gives an empty optional, which must be tested before it is
        // dereferenced.
        QVERIFY(!database::fetch_one(QStringLiteral("SELECT id FROM accounts WHERE id = ?"), {999}).has_value());

        const auto all = database::fetch_all(QStringLiteral("SELECT id FROM accounts ORDER BY id DESC"));
        QCOMPARE(int(all.size()), 2);
        QCOMPARE(all[0].at(0).toLongLong(), 2);
    }

    void settings_get_and_set() {
        test_support::DataFolder folder;
        QCOMPARE(database::get_setting(QStringLiteral("k"), QStringLiteral("dflt")).toString(), QStringLiteral("dflt"));
        // With neither a row nor a default the result is invalid.
        QVERIFY(!database::get_setting(QStringLiteral("k")).isValid());
        database::set_setting(QStringLiteral("k"), QStringLiteral("one"));
        database::set_setting(QStringLiteral("k"), QStringLiteral("two"));
        // The second call replaced the value of the key instead of adding a row.
        QCOMPARE(test_support::count_rows(QStringLiteral("settings")), 1);
        QCOMPARE(database::get_setting(QStringLiteral("k"), QStringLiteral("dflt")).toString(), QStringLiteral("two"));
        database::execute(QStringLiteral("INSERT INTO settings(key, value) VALUES('n', NULL)"));
        // The default applies only when the key has no row. A row that holds NULL returns null and
        // does not fall back to dflt.
        const QVariant null_value = database::get_setting(QStringLiteral("n"), QStringLiteral("dflt"));
        QVERIFY(null_value.isNull());
    }

    // A write that fails part-way, or is never committed, leaves nothing of itself.
    void failing_write_leaves_nothing_data() {
        QTest::addColumn<Write>("write");
        // Names the kind of exception expected: "database" for database::Error, "other" for
        // another runtime error, and empty when the write must end without one.
        QTest::addColumn<QString>("thrown");
        // The lambdas capture this text by value because they run later, in the test function,
        // when this local variable is gone.
        const QString insert = QStringLiteral("INSERT INTO settings(key, value) VALUES(?, ?)");
        // The second list repeats a primary key: nothing of the batch stays.
        QTest::newRow("batch repeating a key") << Write([insert] {
            // Key a already exists from the test's own setup. The entry for c is valid and comes
            // before the failing one, so the check shows that work already done is undone too.
            database::execute_many(insert, {{QStringLiteral("c"), QStringLiteral("3")},
                                            {QStringLiteral("a"), QStringLiteral("x")},
                                            {QStringLiteral("d"), QStringLiteral("4")}});
        }) << QStringLiteral("database");
        // A wrong parameter count is an error too, not a silent NULL.
        QTest::newRow("batch with too few parameters")
            << Write([insert] { database::execute_many(insert, {{QStringLiteral("e")}}); })
            << QStringLiteral("database");
        // The connection goes out of scope without a commit. That is no error, so nothing is
        // thrown, but the inserted row must be gone.
        QTest::newRow("connection without commit") << Write([] {
            auto conn = database::get_connection();
            conn.execute(QStringLiteral("INSERT INTO settings(key, value) VALUES('x', '1')"));
        }) << QString();
        // The insert succeeds and the exception comes after it. in_transaction must undo the
        // insert and let the caller's exception through unchanged, not wrap it in a
        // database::Error.
        QTest::newRow("transaction that throws") << Write([] {
            database::in_transaction([](database::Connection& conn) {
                conn.execute(QStringLiteral("INSERT INTO settings(key, value) VALUES('y', '1')"));
                throw std::runtime_error("stop");
            });
        }) << QStringLiteral("other");
    }
    void failing_write_leaves_nothing() {
        QFETCH(Write, write);
        QFETCH(QString, thrown);
        test_support::DataFolder folder;
        // These two rows must survive every failing write; key a is also the one that the first
        // batch collides with.
        database::execute_many(
            QStringLiteral("INSERT INTO settings(key, value) VALUES(?, ?)"),
            {{QStringLiteral("a"), QStringLiteral("1")}, {QStringLiteral("b"), QStringLiteral("2")}});
        QCOMPARE(test_support::count_rows(QStringLiteral("settings")), 2);
        // Taken after the setup and before the write, so that any row left behind in a counted
        // table shows up as a difference.
        const auto before = test_support::table_counts();
        QString caught;
        try {
            write();
        } catch (const database::Error&) {
            // The more specific handler has to come first, so that a database::Error is reported
            // as such even if it is also a std::runtime_error.
            caught = QStringLiteral("database");
        } catch (const std::runtime_error&) {
            caught = QStringLiteral("other");
        }
        QCOMPARE(caught, thrown);
        QCOMPARE(test_support::table_counts(), before);
        // Row counts cannot reveal an overwritten value. The colliding batch tried to store x
        // under a, so the old 1 must still be there.
        QCOMPARE(database::get_setting(QStringLiteral("a")).toString(), QStringLiteral("1"));
    }

    void transaction_commits_and_returns_its_value() {
        test_support::DataFolder folder;
        // The value returned by the lambda is passed on by in_transaction, here the id of the new
        // account. The count below is read after the transaction has ended, so it sees the row
        // only if it was committed.
        const qint64 id = database::in_transaction([](database::Connection& conn) {
            return conn.execute(QStringLiteral("INSERT INTO accounts(name) VALUES('Neu')"));
        });
        QCOMPARE(id, 2);
        QCOMPARE(test_support::count_rows(QStringLiteral("accounts")), 2);
    }

    void busy_database_fails_with_busy_error() {
        test_support::DataFolder folder;
        // Must stay alive until the end of the test: its insert is not committed, and closing the
        // connection would release the lock that the second one is meant to run into.
        auto holder = database::get_connection();  // holds the write lock
        holder.execute(QStringLiteral("INSERT INTO settings(key, value) VALUES('held', '1')"));
        sqlite3_busy_timeout(holder.handle(), 0);
        database::Connection other(folder.db_path(), false);
        // SQLite retries for up to this many milliseconds before it reports the database as busy.
        sqlite3_busy_timeout(other.handle(), 50);  // keep the test quick
        try {
            other.execute(QStringLiteral("INSERT INTO settings(key, value) VALUES('other', '1')"));
            QFAIL("no busy error");
        } catch (const database::Error& e) {
            // A caller can tell a locked database from other failures by is_busy, without
            // comparing error codes or message texts.
            QVERIFY(e.is_busy());
        }
    }

    void foreign_keys_are_off_outside_init() {
        test_support::DataFolder folder;
        // SQLite keeps this setting per connection, so the value belongs to the connection that
        // fetch_one uses. While it is 0, SQLite does not enforce declared references, and deleting
        // a parent row neither fails nor cascades.
        auto row = database::fetch_one(QStringLiteral("PRAGMA foreign_keys"));
        QCOMPARE(row->at(0).toLongLong(), 0);
    }
};

// Runs the slots with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDatabase)
#include "test_database.moc"
