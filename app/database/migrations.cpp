// init_db: creates the schema in a new file and brings an older file up to date.
// Every step is idempotent, so it runs at every start.
#include "app/database.h"

#include "app/config.h"

#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>

#include <sqlite3.h>

namespace database {
namespace {

QSet<QString> column_names(Connection& conn, const QString& table) {
    QSet<QString> names;
    // Table names here are fixed identifiers of our own schema.
    for (const Row& row : conn.fetch_all(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table))) {
        names.insert(row.value(QStringLiteral("name")).toString());
    }
    return names;
}

void add_missing_columns(Connection& conn, const QString& table,
                         const std::vector<std::pair<QString, QString>>& columns) {
    const QSet<QString> existing = column_names(conn, table);
    for (const auto& [name, definition] : columns) {
        if (!existing.contains(name)) {
            conn.execute_script(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, name, definition));
        }
    }
}

const char* const ACCOUNTS_TABLE =
    "CREATE TABLE IF NOT EXISTS accounts (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
    "iban TEXT, bic TEXT, note TEXT, active INTEGER NOT NULL DEFAULT 1)";
const char* const BUDGETS_TABLE =
    "CREATE TABLE IF NOT EXISTS budgets (id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "category_id INTEGER NOT NULL UNIQUE REFERENCES categories(id), amount REAL NOT NULL, "
    "period_type TEXT NOT NULL DEFAULT 'monthly' CHECK(period_type IN ('monthly','yearly')), "
    "active INTEGER NOT NULL DEFAULT 1, note TEXT)";
const char* const SPLITS_TABLE =
    "CREATE TABLE IF NOT EXISTS transaction_splits (id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "transaction_id INTEGER NOT NULL REFERENCES transactions(id) ON DELETE CASCADE, "
    "split_order INTEGER NOT NULL DEFAULT 1, category_id INTEGER NOT NULL REFERENCES categories(id), "
    "amount REAL NOT NULL, note TEXT)";

using Columns = std::vector<std::pair<QString, QString>>;

// The columns each migration adds when an older file lacks them.
const Columns& accounts_added() {
    static const Columns columns = {{QStringLiteral("iban"), QStringLiteral("TEXT")},
                                    {QStringLiteral("bic"), QStringLiteral("TEXT")},
                                    {QStringLiteral("note"), QStringLiteral("TEXT")},
                                    {QStringLiteral("active"), QStringLiteral("INTEGER NOT NULL DEFAULT 1")},
                                    {QStringLiteral("kind"), QStringLiteral("TEXT NOT NULL DEFAULT 'giro'")}};
    return columns;
}
const Columns& categories_added() {
    static const Columns columns = {{QStringLiteral("parent_id"), QStringLiteral("INTEGER REFERENCES categories(id)")},
                                    {QStringLiteral("level"), QStringLiteral("INTEGER NOT NULL DEFAULT 1")}};
    return columns;
}
const Columns& rules_added() {
    static const Columns columns = {
        {QStringLiteral("condition_link"),
         QStringLiteral("TEXT NOT NULL DEFAULT 'and' CHECK(condition_link IN ('and','or'))")},
        {QStringLiteral("field_name_2"), QStringLiteral("TEXT")},
        {QStringLiteral("operator_2"), QStringLiteral("TEXT")},
        {QStringLiteral("pattern_2"), QStringLiteral("TEXT")}};
    return columns;
}
const Columns& account_column_added() {
    static const Columns columns = {{QStringLiteral("account_id"), QStringLiteral("INTEGER REFERENCES accounts(id)")}};
    return columns;
}
const Columns& transactions_added() {
    static const Columns columns = {{QStringLiteral("account_id"), QStringLiteral("INTEGER REFERENCES accounts(id)")},
                                    {QStringLiteral("transfer_id"), QStringLiteral("INTEGER")}};
    return columns;
}
const Columns& budgets_added() {
    static const Columns columns = {
        {QStringLiteral("period_type"),
         QStringLiteral("TEXT NOT NULL DEFAULT 'monthly' CHECK(period_type IN ('monthly','yearly'))")},
        {QStringLiteral("active"), QStringLiteral("INTEGER NOT NULL DEFAULT 1")},
        {QStringLiteral("note"), QStringLiteral("TEXT")}};
    return columns;
}
const Columns& splits_added() {
    static const Columns columns = {{QStringLiteral("split_order"), QStringLiteral("INTEGER NOT NULL DEFAULT 1")},
                                    {QStringLiteral("note"), QStringLiteral("TEXT")}};
    return columns;
}

void migrate_accounts_table(Connection& conn) {
    conn.execute_script(QString::fromLatin1(ACCOUNTS_TABLE));
    add_missing_columns(conn, QStringLiteral("accounts"), accounts_added());
}

void migrate_categories_table(Connection& conn) {
    add_missing_columns(conn, QStringLiteral("categories"), categories_added());
    if (conn.fetch_one(QStringLiteral("SELECT 1 FROM categories WHERE parent_id = 0 OR level IS NULL OR level < 1"))) {
        conn.execute(QStringLiteral("UPDATE categories SET parent_id = NULL WHERE parent_id = 0"));
        conn.execute(QStringLiteral("UPDATE categories SET level = 1 WHERE level IS NULL OR level < 1"));
    }
    conn.execute_script(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_categories_parent_id ON categories(parent_id)"));
}

void migrate_rules_table(Connection& conn) { add_missing_columns(conn, QStringLiteral("rules"), rules_added()); }

void migrate_transactions_table(Connection& conn) {
    add_missing_columns(conn, QStringLiteral("imports"), account_column_added());
    add_missing_columns(conn, QStringLiteral("transactions"), transactions_added());
    // Only the legs of transfers: the evaluations leave them out.
    conn.execute_script(
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_transactions_transfer ON transactions(transfer_id) "
                       "WHERE transfer_id IS NOT NULL"));
    // Holds only bookings without an account (normally none): the start's
    // fallback below finds them without reading every booking.
    conn.execute_script(
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_transactions_account_missing "
                       "ON transactions(account_id) WHERE account_id IS NULL"));
    // Duplicates are found per account (bookings without one are a scope of
    // their own). The older index made a hash unique across all accounts, so
    // every file it held satisfies the new one.
    conn.execute_script(QString::fromUtf8(ACCOUNT_HASH_INDEX_SQL));
    conn.execute_script(QStringLiteral("DROP INDEX IF EXISTS idx_transactions_duplicate_hash"));
}

void migrate_budgets_table(Connection& conn) {
    conn.execute_script(QString::fromLatin1(BUDGETS_TABLE));
    add_missing_columns(conn, QStringLiteral("budgets"), budgets_added());
    conn.execute_script(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_budgets_category_id ON budgets(category_id)"));
}

void migrate_splits_table(Connection& conn) {
    conn.execute_script(QString::fromLatin1(SPLITS_TABLE));
    add_missing_columns(conn, QStringLiteral("transaction_splits"), splits_added());
    conn.execute_script(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_transaction_splits_transaction_id ON transaction_splits(transaction_id);"
        "CREATE INDEX IF NOT EXISTS idx_transaction_splits_category_id ON transaction_splits(category_id);"));
}

void seed_default_accounts(Connection& conn) {
    auto count = conn.fetch_one(QStringLiteral("SELECT COUNT(*) FROM accounts"));
    if (!count || count->at(0).toLongLong() == 0) {
        conn.execute(QStringLiteral("INSERT INTO accounts(name, iban, bic, note, active) VALUES(?, ?, ?, ?, 1)"),
                     {QStringLiteral("Standardkonto"), QString(""), QString(""),
                      QStringLiteral("Automatisch angelegtes Standardkonto")});
    }
    auto first = conn.fetch_one(QStringLiteral("SELECT id FROM accounts ORDER BY id LIMIT 1"));
    const QVariant default_id = first->at(0);
    // Looked for first: even an UPDATE that changes nothing takes the write lock.
    if (conn.fetch_one(QStringLiteral("SELECT 1 FROM imports WHERE account_id IS NULL LIMIT 1"))) {
        conn.execute(QStringLiteral("UPDATE imports SET account_id = ? WHERE account_id IS NULL"), {default_id});
    }
    if (conn.fetch_one(QStringLiteral("SELECT 1 FROM transactions WHERE account_id IS NULL LIMIT 1"))) {
        conn.execute(QStringLiteral("UPDATE transactions SET account_id = ? WHERE account_id IS NULL"), {default_id});
    }
}

void seed_default_categories(Connection& conn) {
    QSet<QString> existing;
    for (const Row& row : conn.fetch_all(QStringLiteral("SELECT name FROM categories"))) {
        existing.insert(row.at(0).toString());
    }
    Statement insert = conn.prepare(
        QStringLiteral("INSERT INTO categories(name, kind, active, parent_id, level) VALUES(?, ?, 1, NULL, 1)"));
    for (const DefaultCategory& category : DEFAULT_CATEGORIES) {
        const QString name = QString::fromUtf8(category.name);
        if (!existing.contains(name)) insert.run({name, QString::fromLatin1(category.kind)});
    }
}

}  // namespace

void refresh_category_levels(Connection& conn) {
    QHash<qint64, QVariant> parent_of;
    QList<std::pair<qint64, QVariant>> stored;  // id and stored level, by id
    for (const Row& row : conn.fetch_all(QStringLiteral("SELECT id, parent_id, level FROM categories ORDER BY id"))) {
        const qint64 id = row.at(0).toLongLong();
        stored.append({id, row.at(2)});
        parent_of.insert(id, row.at(1));
    }
    // Walks up the parent chain; a missing parent or a cycle ends it as if it
    // were a top-level category. Levels are capped at 3.
    auto level_of = [&](qint64 id) {
        int depth = 1;
        qint64 current = id;
        QSet<qint64> visited;
        while (depth < 3) {
            visited.insert(current);
            const QVariant parent = parent_of.value(current);
            if (parent.isNull()) break;
            ++depth;
            const qint64 next = parent.toLongLong();
            if (visited.contains(next) || !parent_of.contains(next)) break;
            current = next;
        }
        return depth;
    };
    // Only levels that differ are written: at most starts none do.
    Statement update = conn.prepare(QStringLiteral("UPDATE categories SET level = ? WHERE id = ?"));
    for (const auto& [id, level] : stored) {
        const int wanted = level_of(id);
        if (level.typeId() != QMetaType::LongLong || level.toLongLong() != wanted) update.run({wanted, id});
    }
}

void init_db() { init_db(config::get_db_path()); }

namespace {

int schema_version(Connection& conn) {
    const auto row = conn.fetch_one(QStringLiteral("PRAGMA schema_version"));
    return row ? row->at(0).toInt() : 0;
}

// The schema statements and migrations, in one transaction, while `check`
// runs. Nothing reaches the file before the check passed: what they change
// stays in memory (no cache spill) until the commit, which waits for the
// check. A file that needs no change is left at once, without waiting.
void bring_up_to_date(const QString& db_path, FileCheck& check) {
    try {
        Connection conn(db_path, false);
        conn.execute_script(QStringLiteral("PRAGMA cache_spill = OFF"));
        // A new file gets 8 KiB pages: bookings with their stored JSON take about
        // 800 bytes each, and a large import measured 6 % faster than with 4 KiB.
        // An existing file keeps its page size (the setting only affects an empty one).
        conn.execute_script(QStringLiteral("PRAGMA page_size = 8192"));
        // Before BEGIN: inside a transaction the setting does nothing (so the schema's own line does nothing).
        conn.execute_script(QStringLiteral("PRAGMA foreign_keys = ON"));
        // Deferred: a file that needs no change is only read, so a start takes no
        // write lock and works on a read-only file or folder.
        conn.execute_script(QStringLiteral("BEGIN"));
        const int version_before = schema_version(conn);
        const sqlite3_int64 changes_before = sqlite3_total_changes64(conn.handle());
        conn.execute_script(QString::fromUtf8(SCHEMA_SQL));
        migrate_accounts_table(conn);
        migrate_categories_table(conn);
        migrate_rules_table(conn);
        migrate_transactions_table(conn);
        migrate_budgets_table(conn);
        migrate_splits_table(conn);
        seed_default_accounts(conn);
        seed_default_categories(conn);
        refresh_category_levels(conn);
        const bool changed =
            sqlite3_total_changes64(conn.handle()) != changes_before || schema_version(conn) != version_before;
        if (!changed) {
            // Nothing to store. A commit would wait for the check's read to end; a rollback does not.
            conn.execute_script(QStringLiteral("ROLLBACK"));
            return;
        }
        // A damaged file throws here; the connection then rolls back.
        check.finish();
        conn.commit();
    } catch (...) {
        // A damaged file may break a statement before the check is done: its verdict explains more.
        check.finish();
        throw;
    }
}

}  // namespace

void init_db(const QString& db_path) {
    FileCheck check(db_path);
    bring_up_to_date(db_path, check);
    check.finish();
}

FileCheck init_db_at_start() {
    const QString db_path = config::get_db_path();
    FileCheck check(db_path);
    bring_up_to_date(db_path, check);
    return check;
}

namespace {

// The current schema, built in memory: the reference for files from elsewhere.
Connection fresh_schema() {
    Connection fresh(QStringLiteral(":memory:"), false);
    fresh.execute_script(QString::fromUtf8(SCHEMA_SQL));
    return fresh;
}

QSet<QString> lower_column_names(Connection& conn, const QString& table) {
    QSet<QString> names;
    for (const QString& name : column_names(conn, table)) names.insert(name.toLower());
    return names;
}

}  // namespace

QString missing_schema_parts(Connection& conn) {
    Connection fresh = fresh_schema();
    const QHash<QString, const Columns*> added = {{QStringLiteral("accounts"), &accounts_added()},
                                                  {QStringLiteral("categories"), &categories_added()},
                                                  {QStringLiteral("rules"), &rules_added()},
                                                  {QStringLiteral("imports"), &account_column_added()},
                                                  {QStringLiteral("transactions"), &transactions_added()},
                                                  {QStringLiteral("budgets"), &budgets_added()},
                                                  {QStringLiteral("transaction_splits"), &splits_added()}};
    // Every version of the program had these; the others are created when missing.
    static const QStringList required = {QStringLiteral("imports"), QStringLiteral("transactions"),
                                         QStringLiteral("categories")};
    QStringList missing;
    const Rows tables = fresh.fetch_all(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name"));
    for (const Row& row : tables) {
        const QString table = row.at(0).toString();
        const auto present =
            conn.fetch_one(QStringLiteral("SELECT type FROM sqlite_master WHERE lower(name) = ?"), {table});
        if (!present) {
            if (required.contains(table)) missing << table;
            continue;
        }
        if (present->at(0).toString() != QLatin1String("table")) {
            missing << table;  // a view or index under one of our table names
            continue;
        }
        QSet<QString> migrated;
        if (const Columns* columns = added.value(table)) {
            for (const auto& column : *columns) migrated.insert(column.first.toLower());
        }
        const QSet<QString> have = lower_column_names(conn, table);
        for (const QString& column : lower_column_names(fresh, table)) {
            if (!have.contains(column) && !migrated.contains(column)) missing << table + QLatin1Char('.') + column;
        }
    }
    std::sort(missing.begin(), missing.end());
    return missing.join(QStringLiteral(", "));
}

int drop_foreign_triggers_and_views(Connection& conn) {
    Connection fresh = fresh_schema();
    QSet<QString> ours;
    for (const Row& row :
         fresh.fetch_all(QStringLiteral("SELECT type, name FROM sqlite_master WHERE type IN ('trigger', 'view')"))) {
        ours.insert(row.at(0).toString() + QLatin1Char(':') + row.at(1).toString());
    }
    int dropped = 0;
    const Rows found =
        conn.fetch_all(QStringLiteral("SELECT type, name FROM sqlite_master WHERE type IN ('trigger', 'view')"));
    for (const Row& row : found) {
        const QString type = row.at(0).toString();
        QString name = row.at(1).toString();
        if (ours.contains(type + QLatin1Char(':') + name)) continue;
        // A name cannot be bound; quoted with its quotes doubled it stays one identifier.
        const QString quoted =
            QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        conn.execute((type == QLatin1String("trigger") ? QStringLiteral("DROP TRIGGER IF EXISTS ")
                                                       : QStringLiteral("DROP VIEW IF EXISTS ")) +
                     quoted);
        ++dropped;
    }
    return dropped;
}

int drop_foreign_indexes(Connection& conn) {
    // The reference is a new file after every migration: some of our indexes
    // are made there, not by the schema text.
    QTemporaryDir folder;
    if (!folder.isValid()) throw Error(SQLITE_CANTOPEN, QStringLiteral("Kein temporärer Ordner verfügbar."));
    const QString reference = folder.filePath(QStringLiteral("reference.db"));
    init_db(reference);
    Connection fresh(reference, false);
    // Ours by name and by definition: a unique index under one of our names is not ours.
    QSet<QString> ours;
    for (const Row& row : fresh.fetch_all(
             QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"))) {
        ours.insert(row.at(0).toString() + QLatin1Char('\n') + row.at(1).toString().simplified());
    }
    int dropped = 0;
    // Indexes without SQL belong to a table's own UNIQUE or PRIMARY KEY and go only with it.
    const Rows found =
        conn.fetch_all(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"));
    for (const Row& row : found) {
        QString name = row.at(0).toString();
        if (ours.contains(name + QLatin1Char('\n') + row.at(1).toString().simplified())) continue;
        const QString quoted =
            QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        conn.execute(QStringLiteral("DROP INDEX IF EXISTS ") + quoted);
        ++dropped;
    }
    return dropped;
}

}  // namespace database
