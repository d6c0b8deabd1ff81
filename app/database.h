#pragma once
// The one wrapper around the SQLite C API. Every operation opens its own
// connection (5 s busy timeout) and closes it again; values are always bound
// with "?" parameters, never spliced into SQL text.
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace database {

// An SQLite failure. `code` is the primary SQLite result code.
class Error : public std::runtime_error {
public:
    Error(int code, const QString& message);
    int code() const { return code_; }
    bool is_busy() const;  // locked by another connection past the timeout
private:
    int code_;
};

using Params = QVariantList;  // int, qlonglong, double, QString, bool; a null QVariant binds NULL

// One result row. Values by column name as written in the query (aliases
// included) or by position. INTEGER -> qlonglong, REAL -> double, TEXT -> QString, NULL -> null QVariant.
class Row {
public:
    Row() = default;
    Row(std::shared_ptr<const QStringList> columns, QVariantList values);
    QVariant value(const QString& column) const;  // null QVariant for an unknown name
    QVariant operator[](const QString& column) const { return value(column); }
    QVariant at(int index) const { return values_.value(index); }
    bool contains(const QString& column) const;
    int size() const { return int(values_.size()); }
    const QStringList& columns() const;
    const QVariantList& values() const { return values_; }

private:
    std::shared_ptr<const QStringList> columns_;
    QVariantList values_;
};
using Rows = std::vector<Row>;

// A prepared statement, for reuse inside one connection (bulk inserts).
class Statement {
public:
    Statement(sqlite3* db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept;

    void bind(const Params& params);  // resets, clears and binds
    void bind_value(int index_from_1, const QVariant& value);
    // Typed binding for bulk work, without QVariant. The text is not copied:
    // it must stay unchanged until the statement has been stepped or rebound.
    void bind_null(int index_from_1);
    void bind_int64(int index_from_1, qint64 value);
    void bind_double(int index_from_1, double value);
    void bind_text(int index_from_1, const char* utf8, qsizetype size);
    void execute();                  // step to the end, then reset; the bindings stay
    bool step();                     // true while a row is available
    void run(const Params& params);  // bind + step to the end
    QVariant column(int index) const;
    // Typed reads without a QVariant, for hot loops. Each gives what the same
    // conversion of column() would give for any stored type; only the usual
    // type takes the short path. Read a column once per row: SQLite may
    // convert the stored value in place.
    bool column_is_null(int index) const;
    qint64 column_int64(int index) const;   // as column().toLongLong()
    int column_int(int index) const;        // as column().toInt()
    double column_double(int index) const;  // as column().toDouble()
    QString column_text(int index) const;   // as column().toString(); NULL gives a null QString
    // The stored text's UTF-8 bytes, valid until the next step or reset; only for TEXT values.
    QByteArrayView column_utf8(int index) const;
    int column_type(int index) const;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL
    Row row() const;
    void reset();

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    mutable std::shared_ptr<const QStringList> columns_;
    std::vector<QByteArray> held_;  // bound texts stay alive until the next bind
};

// A connection scope. get_connection() opens it inside a write transaction
// (BEGIN IMMEDIATE, so a second writer waits for the lock instead of
// deadlocking). Nothing is stored unless commit() is called; the destructor
// rolls back whatever was not committed and closes the connection.
class Connection {
public:
    explicit Connection(const QString& path, bool begin_transaction);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Connection(Connection&& other) noexcept;

    Rows fetch_all(const QString& query, const Params& params = {});
    std::optional<Row> fetch_one(const QString& query, const Params& params = {});
    qint64 execute(const QString& query, const Params& params = {});  // returns last insert rowid
    void execute_many(const QString& query, const std::vector<Params>& seq_of_params);
    void execute_script(const QString& sql);  // several statements, no parameters
    Statement prepare(const QString& query);
    qint64 last_insert_rowid() const;
    int changes() const;  // rows changed by the last statement

    void commit();
    bool in_transaction() const;
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// While an operation waits for a lock held by another process (at most 5 s in
// all), the hook is called between short sleeps: `started` once, `waiting` per
// step, `ended` once when the wait is over (lock got or given up). Only on the
// application's main thread and never nested inside a running hook; worker
// threads just sleep. Without a hook every wait just sleeps. This one
// process-wide setting is the only state here: the user interface installs it
// once at start so the window stays alive during such a wait.
enum class LockWait { started, waiting, ended };
using LockWaitHook = void (*)(LockWait phase);
void set_lock_wait_hook(LockWaitHook hook);  // nullptr removes it

// Tests that only need the refusal, not the wait: a shorter limit; zero restores the 5 s.
void set_busy_limit_for_tests(std::chrono::milliseconds limit);

// Opens a connection to get_db_path() inside a transaction; the caller commits.
Connection get_connection();

// Runs fn(Connection&) in one transaction: commits when it returns, rolls back when it throws.
template <typename Fn>
auto in_transaction(Fn&& fn) {
    Connection conn = get_connection();
    if constexpr (std::is_void_v<decltype(fn(conn))>) {
        fn(conn);
        conn.commit();
    } else {
        auto result = fn(conn);
        conn.commit();
        return result;
    }
}

void init_db();
// The same for another file, such as a copy about to be restored.
void init_db(const QString& db_path);

// The damaged-file check (SQLite's quick check) of a file, run on its own
// connection and thread while the caller goes on.
class FileCheck {
public:
    FileCheck() = default;  // nothing to wait for
    explicit FileCheck(const QString& db_path);
    FileCheck(FileCheck&&) noexcept = default;
    FileCheck& operator=(FileCheck&&) noexcept;
    FileCheck(const FileCheck&) = delete;
    FileCheck& operator=(const FileCheck&) = delete;
    ~FileCheck();  // waits for the check, ignoring its verdict

    // Waits for the verdict. A damaged file throws Error (SQLITE_CORRUPT) with
    // the German message; a failing check throws its own error. Every call
    // gives the same outcome.
    void finish();

private:
    struct State;
    std::shared_ptr<State> state_;
};

// init_db for the application's start. A file that needs no change is left
// untouched, and the returned check may still be running: the caller builds
// its window meanwhile and calls finish() before showing anything read from
// the file. A file that needs changes is written only after the check passed.
FileCheck init_db_at_start();

// True when the file or its folder cannot be written (SQLite can read the
// file but keeps no journal beside it): the program then only shows and exports.
bool is_read_only(const QString& db_path);

// For a file from elsewhere: empty when it holds our tables with columns that
// init_db can bring to the current schema, otherwise the missing parts.
QString missing_schema_parts(Connection& conn);
// Drops the triggers and views that our schema does not create; gives how many.
int drop_foreign_triggers_and_views(Connection& conn);
// Drops the indexes our schema does not create under that name and definition
// (init_db builds ours again); gives how many.
int drop_foreign_indexes(Connection& conn);

Rows fetch_all(const QString& query, const Params& params = {});
std::optional<Row> fetch_one(const QString& query, const Params& params = {});
qint64 execute(const QString& query, const Params& params = {});
void execute_many(const QString& query, const std::vector<Params>& seq_of_params);

// The stored text; `default_value` when no row has this key; a null QVariant
// when the row exists but its value is NULL.
QVariant get_setting(const QString& key, const QVariant& default_value = QVariant());
void set_setting(const QString& key, const QString& value);

// Schema pieces, public so that tests can build old databases.
extern const char* const SCHEMA_SQL;
// The unique index of the duplicate check, created by init_db after the
// columns it needs; the import drops and builds it again for a large first run.
extern const char* const ACCOUNT_HASH_INDEX_SQL;
struct DefaultCategory {
    const char* name;
    const char* kind;
};
extern const std::vector<DefaultCategory> DEFAULT_CATEGORIES;

void refresh_category_levels(Connection& conn);

}  // namespace database
