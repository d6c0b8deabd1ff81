/*
 * Wraps SQLite's C interface in owning connection, statement and row objects and turns its result
 * codes into exceptions. A connection can take the write lock as it opens, and whatever commit()
 * has not written is rolled back when it is destroyed. Statements run through prepare, bind, step
 * and column reads; the rows they return own their data and outlive both. While another process
 * holds a lock, SQLite calls busy_handler, which sleeps in short steps up to a shared limit and
 * reports to an optional hook on the main thread. finish_wait() follows the calls that may have
 * waited, so that the next wait gets a fresh clock. The one-shot functions at the end open a
 * connection to the configured database per call.
 */
#include "app/database.h"

#include "app/config.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <cerrno>

#include <sqlite3.h>

namespace database {

Error::Error(int code, const QString& message) : std::runtime_error(message.toStdString()), code_(code) {}

// Plain comparison works because the throwing code here reduces results to primary codes first:
// SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xFF is 5, SQLITE_BUSY.
bool Error::is_busy() const { return code_ == SQLITE_BUSY || code_ == SQLITE_LOCKED; }

namespace {

// A write the file system refused for want of room, whatever SQLite calls it:
// it reports ENOSPC as full, a quota or file size limit as a failed write,
// and keeps no system error for that; the C library still has it.
bool out_of_room(sqlite3* db, int rc, int c_errno) {
    // The low byte of an extended result code is its primary code.
    if ((rc & 0xFF) == SQLITE_FULL) return true;
    // This value is an extended code, so the test depends on the constructor switching extended
    // codes on; otherwise a failed write would arrive as plain SQLITE_IOERR.
    if (rc != SQLITE_IOERR_WRITE) return false;
    // The error SQLite recorded itself wins; 0 means it recorded none, and the C library's value
    // is used.
    const int system_error = (db ? sqlite3_system_errno(db) : 0) != 0 ? sqlite3_system_errno(db) : c_errno;
    return system_error == ENOSPC || system_error == EFBIG
#ifdef EDQUOT
           || system_error == EDQUOT
#endif
        ;
}

int primary_code(sqlite3* db, int rc) {
    // Copied before anything else, because further calls may overwrite errno.
    const int c_errno = errno;
    // A write refused with ENOSPC arrives as 778 and leaves as SQLITE_FULL (13), not as the
    // general I/O error 10.
    return out_of_room(db, rc, c_errno) ? SQLITE_FULL : rc & 0xFF;
}

[[noreturn]] void fail(sqlite3* db, int rc) {
    // The code is worked out before the message is built, since building strings could change
    // errno.
    const int primary = primary_code(db, rc);
    QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw Error(primary, message);
}

// For calls whose one success code is SQLITE_OK. sqlite3_step succeeds with SQLITE_ROW or
// SQLITE_DONE, so step() sorts its results itself.
void check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK) fail(db, rc);
}

// ---- waiting for another process's lock ----
constexpr std::chrono::milliseconds DEFAULT_BUSY_LIMIT{5000};
std::atomic<std::chrono::milliseconds::rep> busy_limit_ms{DEFAULT_BUSY_LIMIT.count()};

std::atomic<LockWaitHook> lock_wait_hook{nullptr};

// Per thread: when each connection's current wait began, the connection whose
// wait reported `started` to the hook, and whether the hook is running now.
thread_local QHash<sqlite3*, std::chrono::steady_clock::time_point> wait_started;
// One slot per thread: while one connection's wait is being reported, a second connection on the
// same thread waits without reporting.
thread_local sqlite3* hooked_wait = nullptr;
// Stops recursion: a hook that uses the database and meets a lock itself waits silently.
thread_local bool in_hook = false;

bool on_main_thread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The flag is cleared on both ways out; left set after an exception, it would silence the hook on
// this thread from then on. The exception travels on to the caller, which swallows it.
void call_hook(LockWaitHook hook, LockWait phase) {
    in_hook = true;
    try {
        hook(phase);
    } catch (...) {
        in_hook = false;
        throw;
    }
    in_hook = false;
}

// SQLite calls this while the lock is taken; returning 0 gives up (SQLITE_BUSY).
int busy_handler(void* arg, int count) noexcept {
    using namespace std::chrono;
    auto* db = static_cast<sqlite3*>(arg);
    const auto now = steady_clock::now();
    auto it = wait_started.find(db);
    // A count of 0 means SQLite has met a new lock, so the clock restarts; later calls for the
    // same lock keep the first start time.
    if (count == 0 || it == wait_started.end()) it = wait_started.insert(db, now);
    const auto elapsed = duration_cast<milliseconds>(now - it.value());
    const milliseconds limit{busy_limit_ms.load()};
    if (elapsed >= limit) return 0;

    const LockWaitHook hook = lock_wait_hook.load();
    if (hook && !in_hook && on_main_thread() && (hooked_wait == nullptr || hooked_wait == db)) {
        try {
            if (hooked_wait == nullptr) {
                // Set before the hook runs, so that finish_wait() still reports the end when the
                // hook throws at the start.
                hooked_wait = db;
                call_hook(hook, LockWait::started);
            }
            call_hook(hook, LockWait::waiting);
        } catch (...) {
            // A failing hook must not break the wait itself.
        }
    }
    // The pause grows with the count: 1, 2, 5, 10, then 20 ms for the fifth and later calls.
    static constexpr int steps_ms[] = {1, 2, 5, 10, 20};
    const milliseconds step{steps_ms[std::min(count, 4)]};
    // Measured again because the hook may have used up time. With a limit of 5000 ms and 4990
    // gone, the last sleep is 10 ms, not 20.
    const auto left = limit - duration_cast<milliseconds>(steady_clock::now() - it.value());
    if (left <= milliseconds::zero()) return 0;
    std::this_thread::sleep_for(std::min(step, left));
    return 1;
}

// Called after every SQLite call that may have waited: the wait, if any, is over.
void finish_wait(sqlite3* db) {
    // The usual case, no wait at all, ends here.
    if (wait_started.isEmpty()) return;
    wait_started.remove(db);
    if (hooked_wait != db) return;
    // Cleared first, so the slot is free again even if the hook throws or has been removed during
    // the wait.
    hooked_wait = nullptr;
    if (const LockWaitHook hook = lock_wait_hook.load(); hook && !in_hook) {
        try {
            call_hook(hook, LockWait::ended);
        } catch (...) {
        }
    }
}

// Gives Row::columns() something to return by reference when a row has no column list.
const QStringList& empty_columns() {
    static const QStringList empty;
    return empty;
}

}  // namespace

// ---- Row ------------------------------------------------------------------

Row::Row(std::shared_ptr<const QStringList> columns, QVariantList values)
    : columns_(std::move(columns)), values_(std::move(values)) {}

// An unknown column gives an invalid QVariant, just as SQL NULL does; contains() tells the two
// apart.
QVariant Row::value(const QString& column) const {
    if (!columns_) return {};
    const qsizetype i = columns_->indexOf(column);
    return i < 0 ? QVariant() : values_.value(i);
}

bool Row::contains(const QString& column) const { return columns_ && columns_->contains(column); }

const QStringList& Row::columns() const { return columns_ ? *columns_ : empty_columns(); }

// ---- Statement --------------------------------------------------------------

Statement::Statement(sqlite3* db, const QString& sql) : db_(db) {
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &stmt_, &tail);
    // Preparing may read the schema and so wait for a lock; the wait is closed before check() can
    // throw.
    finish_wait(db_);
    check(db_, rc);
    // Blank or comment-only SQL compiles without an error but yields no statement.
    if (!stmt_) throw Error(SQLITE_MISUSE, QStringLiteral("leere SQL-Anweisung"));
}

Statement::~Statement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_), columns_(std::move(other.columns_)), held_(std::move(other.held_)) {
    // Leaves the source nothing to finalize. The text buffers move along with the statement,
    // because SQLite still points into them.
    other.stmt_ = nullptr;
}

// The index counts from 1, as SQLite does. Types without a case of their own are stored as the
// text QVariant makes of them.
void Statement::bind_value(int index, const QVariant& v) {
    int rc = SQLITE_OK;
    if (!v.isValid() || v.isNull()) {
        rc = sqlite3_bind_null(stmt_, index);
    } else {
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::Short:
            rc = sqlite3_bind_int64(stmt_, index, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt_, index, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            // SQLite must take its own copy here, since the local array is gone when this case
            // ends.
            rc = sqlite3_bind_blob(stmt_, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            // Kept in held_ until the next bind, so SQLite need not copy it again.
            if (held_.size() < size_t(index)) held_.resize(size_t(index));
            // Growing held_ moves the QByteArray objects but not their heap data, so pointers
            // bound for earlier parameters stay valid.
            QByteArray& utf8 = held_[size_t(index - 1)];
            utf8 = v.toString().toUtf8();
            rc = sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
        }
        }
    }
    check(db_, rc);
}

void Statement::bind_null(int index) { check(db_, sqlite3_bind_null(stmt_, index)); }

void Statement::bind_int64(int index, qint64 value) { check(db_, sqlite3_bind_int64(stmt_, index, value)); }

void Statement::bind_double(int index, double value) { check(db_, sqlite3_bind_double(stmt_, index, value)); }

// The caller keeps the buffer alive and unchanged while it is bound, because SQLite does not copy
// it. A null pointer is replaced by "" since SQLite would otherwise bind NULL; bind_null() is the
// way to ask for that.
void Statement::bind_text(int index, const char* utf8, qsizetype size) {
    check(db_, sqlite3_bind_text64(stmt_, index, utf8 ? utf8 : "", sqlite3_uint64(size), SQLITE_STATIC, SQLITE_UTF8));
}

void Statement::execute() {
    while (step()) {
    }
    // SQLite refuses new bindings on a statement that has been stepped and not reset. Resetting
    // lets the typed bind functions prepare the next run at once; bindings not replaced keep their
    // values.
    sqlite3_reset(stmt_);
}

void Statement::bind(const Params& params) {
    // The reset has to come first, or binding on a used statement fails. Clearing then drops the
    // values of the previous run.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    // This is the highest parameter index, not the number of marks: "?1 IS NULL OR account_id =
    // ?1" expects one value.
    const int expected = sqlite3_bind_parameter_count(stmt_);
    // Without this test, a parameter left unbound would silently count as NULL.
    if (expected != params.size()) {
        throw Error(SQLITE_RANGE, QStringLiteral("Die Anweisung erwartet %1 Parameter, übergeben wurden %2.")
                                      .arg(expected)
                                      .arg(params.size()));
    }
    for (int i = 0; i < params.size(); ++i) bind_value(i + 1, params.at(i));
}

// True means a row is ready to read, false that the statement has finished; any other result
// throws, after the wait has been closed.
bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    finish_wait(db_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, rc);
}

// Rows the statement produces are discarded. It is not reset afterwards, since the next bind()
// does that.
void Statement::run(const Params& params) {
    bind(params);
    while (step()) {
    }
}

// The type follows the value stored in this row, not the column's declaration, so one column can
// give different QVariant types from row to row.
QVariant Statement::column(int i) const {
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt_, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt_, i));
    case SQLITE_TEXT: {
        // The text is fetched before its length, so that the byte count refers to the UTF-8 form.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
        return QVariant(QString::fromUtf8(p, sqlite3_column_bytes(stmt_, i)));
    }
    case SQLITE_BLOB: {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, i));
        return QVariant(QByteArray(p, sqlite3_column_bytes(stmt_, i)));
    }
    default:
        return QVariant();
    }
}

int Statement::column_type(int i) const { return sqlite3_column_type(stmt_, i); }

bool Statement::column_is_null(int i) const { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }

// NULL reads as 0; column_is_null() tells it from a stored 0.
qint64 Statement::column_int64(int i) const {
    if (sqlite3_column_type(stmt_, i) == SQLITE_INTEGER) return sqlite3_column_int64(stmt_, i);
    // Text, real and blob keep Qt's conversion: SQLite's own would read "1e3" or "12abc" differently.
    return column(i).toLongLong();
}

int Statement::column_int(int i) const {
    // QVariant narrows a 64-bit integer by plain truncation, as this cast does.
    if (sqlite3_column_type(stmt_, i) == SQLITE_INTEGER) return int(sqlite3_column_int64(stmt_, i));
    return column(i).toInt();
}

double Statement::column_double(int i) const {
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt_, i);
    case SQLITE_INTEGER:
        return double(sqlite3_column_int64(stmt_, i));
    default:
        return column(i).toDouble();
    }
}

QString Statement::column_text(int i) const {
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_TEXT: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
        return QString::fromUtf8(p, sqlite3_column_bytes(stmt_, i));
    }
    case SQLITE_NULL:
        return QString();
    default:
        return column(i).toString();
    }
}

// A view into SQLite's own memory, without a copy: it ends with the next step, reset or
// destruction of the statement. NULL gives an empty view with a null pointer.
QByteArrayView Statement::column_utf8(int i) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    return QByteArrayView(p, p ? sqlite3_column_bytes(stmt_, i) : 0);
}

Row Statement::row() const {
    const int n = sqlite3_column_count(stmt_);
    // The names are read once and shared by the rows of this statement; shared ownership keeps
    // them alive after the statement is gone.
    if (!columns_) {
        QStringList names;
        names.reserve(n);
        for (int i = 0; i < n; ++i) names << QString::fromUtf8(sqlite3_column_name(stmt_, i));
        columns_ = std::make_shared<const QStringList>(std::move(names));
    }
    QVariantList values;
    values.reserve(n);
    for (int i = 0; i < n; ++i) values << column(i);
    return Row(columns_, std::move(values));
}

// Ends an unfinished query, and with it the hold it has on the database, but keeps the bindings.
void Statement::reset() { sqlite3_reset(stmt_); }

// ---- Connection -------------------------------------------------------------

namespace {
// Before SQLite's first use: no global memory statistics (nobody reads them,
// and they take a global lock on every allocation). Fails harmlessly when
// SQLite was already initialised.
void configure_sqlite_once() {
    // A local static runs its initialiser once, even when several threads open their first
    // connection together.
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)configured;
}
}  // namespace

Connection::Connection(const QString& path, bool begin_transaction) {
    configure_sqlite_once();
    const QByteArray file = QDir::toNativeSeparators(path).toUtf8();
    // A connection is used by the thread that opened it only: no connection lock.
    const int rc = sqlite3_open_v2(file.constData(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails. It holds the message, so the
        // text is copied before the handle is closed.
        const QString message = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw Error(rc & 0xFF, message);
    }
    // Installed before BEGIN, which may already have to wait. The argument is the SQLite handle,
    // not this object, so it stays right when the Connection is moved.
    sqlite3_busy_handler(db_, busy_handler, db_);
    sqlite3_extended_result_codes(db_, 1);
    if (begin_transaction) {
        try {
            // IMMEDIATE takes the write lock now, so a caller that reads first and writes later
            // cannot find that another writer came in between.
            execute_script(QStringLiteral("BEGIN IMMEDIATE"));
        } catch (...) {
            // A constructor that throws gets no destructor call, so the handle is closed here.
            sqlite3_close_v2(db_);
            db_ = nullptr;
            throw;
        }
    }
}

Connection::~Connection() {
    if (!db_) return;
    // Whatever was not committed is discarded.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    // Forgets the handle's wait entry, because a later connection may get the same address.
    finish_wait(db_);
    // With statements still open, this form of close lets SQLite keep the handle until the last
    // one is finalized.
    sqlite3_close_v2(db_);
}

Connection::Connection(Connection&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }

// The statement keeps the raw handle and should be used only while the connection is open.
Statement Connection::prepare(const QString& query) { return Statement(db_, query); }

Rows Connection::fetch_all(const QString& query, const Params& params) {
    Statement st(db_, query);
    st.bind(params);
    Rows rows;
    while (st.step()) rows.push_back(st.row());
    return rows;
}

std::optional<Row> Connection::fetch_one(const QString& query, const Params& params) {
    Statement st(db_, query);
    st.bind(params);
    if (!st.step()) return std::nullopt;
    Row row = st.row();
    // Further rows are ignored; the Row already holds copies of its values.
    st.reset();
    return row;
}

qint64 Connection::execute(const QString& query, const Params& params) {
    Statement st(db_, query);
    st.run(params);
    // Meaningful after an INSERT. After other statements it is still the id of this connection's
    // previous insert, or 0 if there was none.
    return last_insert_rowid();
}

// Compiles once and runs per parameter set. It opens no transaction: outside one, the sets before
// a failing set stay written.
void Connection::execute_many(const QString& query, const std::vector<Params>& seq_of_params) {
    Statement st(db_, query);
    for (const Params& params : seq_of_params) st.run(params);
}

void Connection::execute_script(const QString& sql) {
    char* message = nullptr;
    // Runs the statements in the text in order and stops at the first error; outside a
    // transaction, the earlier ones keep their effect.
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &message);
    finish_wait(db_);
    if (rc != SQLITE_OK) {
        const QString text = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc));
        // The message was allocated by SQLite and has to be released before the throw.
        sqlite3_free(message);
        throw Error(primary_code(db_, rc), text);
    }
}

qint64 Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
int Connection::changes() const { return sqlite3_changes(db_); }
// SQLite leaves autocommit mode between BEGIN and COMMIT or ROLLBACK.
bool Connection::in_transaction() const { return db_ && !sqlite3_get_autocommit(db_); }

// Does nothing without an open transaction. If COMMIT throws and the transaction is still open,
// the destructor rolls it back.
void Connection::commit() {
    if (in_transaction()) execute_script(QStringLiteral("COMMIT"));
}

// ---- one-shot operations ------------------------------------------------------

void set_lock_wait_hook(LockWaitHook hook) { lock_wait_hook.store(hook); }

void set_busy_limit_for_tests(std::chrono::milliseconds limit) {
    // Zero or a negative limit restores the default of 5000 ms.
    busy_limit_ms.store(limit.count() > 0 ? limit.count() : DEFAULT_BUSY_LIMIT.count());
}

// The caller has to call commit(); otherwise its changes are lost when the connection goes.
Connection get_connection() { return Connection(config::get_db_path(), true); }

namespace {
// A single statement runs in its own implicit transaction: it commits or changes nothing.
Connection open_plain() { return Connection(config::get_db_path(), false); }
}  // namespace

// The temporary connection closes at the end of this expression, which the returned rows survive.
Rows fetch_all(const QString& query, const Params& params) { return open_plain().fetch_all(query, params); }

std::optional<Row> fetch_one(const QString& query, const Params& params) {
    return open_plain().fetch_one(query, params);
}

qint64 execute(const QString& query, const Params& params) { return open_plain().execute(query, params); }

void execute_many(const QString& query, const std::vector<Params>& seq_of_params) {
    Connection conn = get_connection();
    conn.execute_many(query, seq_of_params);
    // Reached only when no set failed; an exception skips it and the whole batch is rolled back.
    conn.commit();
}

// The default stands in for a missing key only: a key stored with NULL gives an invalid QVariant.
QVariant get_setting(const QString& key, const QVariant& default_value) {
    auto row = fetch_one(QStringLiteral("SELECT value FROM settings WHERE key = ?"), {key});
    if (!row) return default_value;
    return row->at(0);
}

// Insert and update are one statement, so no other writer can slip in between. ON CONFLICT(key)
// needs a unique key column in settings.
void set_setting(const QString& key, const QString& value) {
    execute(QStringLiteral("INSERT INTO settings(key, value) VALUES(?, ?) "
                           "ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
            {key, value});
}

}  // namespace database
