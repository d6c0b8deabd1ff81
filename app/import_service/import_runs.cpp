#include "app/import_service/import_runs.h"

#include "app/clock.h"
#include "app/json_text.h"
#include "app/text.h"
#include "app/import_service/csv_reader.h"
#include "app/import_service/deferred_index.h"
#include "app/import_service/errors.h"
#include "app/import_service/import_accounts.h"
#include "app/import_service/import_pipeline.h"
#include "app/import_service/option_settings.h"
#include "app/import_service/rule_matching.h"
#include "app/import_service/duplicate_check.h"
#include "app/import_service/stated_balances.h"
#include "app/import_service/sha256.h"
#include "app/import_service/statement_files.h"
#include "app/import_service/transaction_record.h"
#include "app/native_paths.h"
#include "app/transfer_service.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <future>
#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace import_service {

namespace {

const int IMPORT_CACHE_KIB = 32768;
// Two threads prepare the rows as fast as one stores them.
const int PREPARING_THREADS = 2;

const QString FILE_NOT_FOUND = QStringLiteral("Die ausgewählte Datei wurde nicht gefunden.");

// Only regular files of a bounded size; a pipe would block here, a device never end.
QByteArray read_existing_file(const QString& path) {
    if (!native_paths::exists(path)) throw ImportErrorFriendly(FILE_NOT_FOUND);
    return read_statement_bytes(path);
}

QList<qint64> ids_of(const database::Rows& rows) {
    QList<qint64> ids;
    for (const auto& row : rows) ids.append(row.at(0).toLongLong());
    return ids;
}

QVariant optional_variant(const std::optional<qint64>& v) { return v ? QVariant(qlonglong(*v)) : QVariant(); }

// The booking inserts, several rows per statement: a statement's own cost
// (its start, the sequence update, its end) is then shared by its rows. The
// texts are bound from the prepared rows, without a copy, so a row must stay
// unchanged until it is flushed. SQLite keeps a journal of its own for a
// statement of several rows if it can fail half-way; OR FAIL and a bound
// creation time (instead of the column's default) spare it that. A failing
// run is rolled back whole anyway.
class BookingInsert {
public:
    static constexpr int ROWS_PER_STATEMENT = 32;
    static_assert(ROWS_PER_STATEMENT <= int(RowPipeline::KEPT_ROWS));

    BookingInsert(database::Connection& conn, qint64 import_id)
        : import_id_(import_id), single_(conn.prepare(sql(1))), batch_(conn.prepare(sql(ROWS_PER_STATEMENT))) {}

    // Stored at the next flush at the latest.
    void add(const PreparedRow& row, std::optional<qint64> account) {
        pending_[size_t(count_++)] = {&row, account};
        if (count_ == ROWS_PER_STATEMENT) flush();
    }

    void flush() {
        if (count_ == 0) return;
        // As the column's default would give it: UTC, to the second.
        created_at_ = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        if (count_ == ROWS_PER_STATEMENT) {
            for (int k = 0; k < count_; ++k) bind(batch_, k * COLUMNS, pending_[size_t(k)]);
            batch_.execute();
        } else {
            for (int k = 0; k < count_; ++k) {
                bind(single_, 0, pending_[size_t(k)]);
                single_.execute();
            }
        }
        count_ = 0;
    }

private:
    static constexpr int COLUMNS = 16;
    struct Pending {
        const PreparedRow* row;
        std::optional<qint64> account;
    };

    static QString sql(int rows) {
        QString text = QStringLiteral(
            "INSERT OR FAIL INTO transactions (import_id, account_id, booking_date, value_date, party_name, "
            "party_iban, party_bic, booking_text, purpose, amount, currency, balance_after, category_id, "
            "manual_changed, duplicate_hash, raw_json, created_at) VALUES ");
        for (int k = 0; k < rows; ++k) {
            if (k > 0) text += QLatin1Char(',');
            text += QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?)");
        }
        return text;
    }

    void bind(database::Statement& st, int base, const Pending& pending) const {
        const PreparedRow& row = *pending.row;
        const TransactionRecord& r = row.record;
        auto optional_id = [&](int index, std::optional<qint64> v) {
            if (v)
                st.bind_int64(base + index, *v);
            else
                st.bind_null(base + index);
        };
        auto text = [&](int index, int slot) {
            const int begin = slot ? row.text_end[slot - 1] : 0;
            st.bind_text(base + index, row.texts.constData() + begin, row.text_end[slot] - begin);
        };
        st.bind_int64(base + 1, import_id_);
        optional_id(2, pending.account);
        if (r.booking_date)
            text(3, 0);
        else
            st.bind_null(base + 3);
        if (r.value_date)
            text(4, 1);
        else
            st.bind_null(base + 4);
        for (int slot = 2; slot < 7; ++slot) text(3 + slot, slot);  // party_name .. purpose
        st.bind_double(base + 10, r.amount);
        text(11, 7);  // currency
        if (r.balance_after)
            st.bind_double(base + 12, *r.balance_after);
        else
            st.bind_null(base + 12);
        optional_id(13, row.category);
        st.bind_text(base + 14, row.hash_hex, 64);
        st.bind_text(base + 15, row.json.constData(), row.json.size());
        st.bind_text(base + 16, created_at_.constData(), created_at_.size());
    }

    qint64 import_id_;
    database::Statement single_;
    database::Statement batch_;
    std::array<Pending, ROWS_PER_STATEMENT> pending_{};
    int count_ = 0;
    QByteArray created_at_;
};

// Rows left out as duplicates, kept with the run: a balance difference can
// then name them, and the user can take one after all.
class SkippedRows {
public:
    SkippedRows(database::Connection& conn, qint64 import_id)
        : import_id_(import_id),
          insert_(conn.prepare(QStringLiteral(
              "INSERT OR FAIL INTO skipped_rows (import_id, account_id, booking_date, amount, party_name, purpose, "
              "raw_json) "
              "VALUES (?, ?, ?, ?, ?, ?, ?)"))) {}

    void add(const PreparedRow& row, std::optional<qint64> account) {
        const TransactionRecord& r = row.record;
        insert_.run({qlonglong(import_id_), optional_variant(account),
                     r.booking_date ? QVariant(*r.booking_date) : QVariant(), r.amount, r.party_name, r.purpose,
                     QString::fromUtf8(row.json)});
    }

private:
    qint64 import_id_;
    database::Statement insert_;
};

void store_file_balances(database::Connection& conn, qint64 import_id, std::optional<qint64> account,
                         const std::vector<StatedBalance>& points) {
    if (points.empty()) return;
    // A file with a running balance has one point per day: stored many to a
    // statement, as the bookings are (a statement's own cost shared by its rows).
    constexpr int PER_STATEMENT = 32;
    auto sql = [](int rows) {
        QString text = QStringLiteral(
            "INSERT OR FAIL INTO balance_points (account_id, import_id, balance_date, amount_cents, kind, "
            "at_day_start, "
            "currency, note, created_at) VALUES ");
        for (int k = 0; k < rows; ++k) {
            if (k > 0) text += QLatin1Char(',');
            text += QStringLiteral("(?, ?, ?, ?, ?, ?, ?, NULL, ?)");
        }
        return text;
    };
    const QString now = appclock::now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    database::Statement batch = conn.prepare(sql(PER_STATEMENT));
    database::Statement single = conn.prepare(sql(1));
    const QVariant account_value = optional_variant(account);
    size_t i = 0;
    auto params_of = [&](const StatedBalance& p, database::Params& params) {
        params << account_value << qlonglong(import_id) << p.date << qlonglong(p.cents) << p.kind
               << (p.at_day_start ? 1 : 0) << (p.currency.isEmpty() ? QVariant() : QVariant(p.currency)) << now;
    };
    for (; i + PER_STATEMENT <= points.size(); i += PER_STATEMENT) {
        database::Params params;
        params.reserve(PER_STATEMENT * 8);
        for (size_t k = i; k < i + PER_STATEMENT; ++k) params_of(points[k], params);
        batch.run(params);
    }
    for (; i < points.size(); ++i) {
        database::Params params;
        params_of(points[i], params);
        single.run(params);
    }
}

}  // namespace

QString compute_file_hash(const QByteArray& bytes) { return sha256::hex(bytes); }

ImportConflictInfo get_import_conflict_info(const QString& file_path) {
    const QByteArray bytes = read_existing_file(file_path);
    ImportConflictInfo info;
    info.file_name = QFileInfo(file_path).fileName();
    info.file_hash = compute_file_hash(bytes);
    info.same_name_import_ids = ids_of(database::fetch_all(
        QStringLiteral("SELECT id FROM imports WHERE file_name = ? ORDER BY id"), {info.file_name}));
    info.same_hash_import_ids = ids_of(database::fetch_all(
        QStringLiteral("SELECT id FROM imports WHERE file_hash = ? ORDER BY id"), {info.file_hash}));
    return info;
}

namespace {

// What a booking of a replaced run hands on to an equal booking of the new file.
struct CarriedBooking {
    QVariant category_id;
    bool manual = false;
    std::vector<database::Params> splits;  // split_order, category_id, amount, note
};

QHash<QString, CarriedBooking> carried_bookings(database::Connection& conn, const QList<qint64>& ids) {
    QHash<QString, CarriedBooking> carried;
    database::Statement bookings = conn.prepare(
        QStringLiteral("SELECT duplicate_hash, category_id, manual_changed FROM transactions WHERE import_id = ?"));
    database::Statement splits = conn.prepare(QStringLiteral(
        "SELECT t.duplicate_hash, s.split_order, s.category_id, s.amount, s.note FROM transaction_splits s "
        "JOIN transactions t ON t.id = s.transaction_id WHERE t.import_id = ? ORDER BY s.split_order, s.id"));
    for (qint64 id : ids) {
        bookings.bind({qlonglong(id)});
        while (bookings.step()) {
            CarriedBooking& entry = carried[bookings.column(0).toString()];
            entry.category_id = bookings.column(1);
            entry.manual = bookings.column(2).toLongLong() != 0;
        }
        splits.bind({qlonglong(id)});
        while (splits.step()) {
            carried[splits.column(0).toString()].splits.push_back(
                {splits.column(1), splits.column(2), splits.column(3), splits.column(4)});
        }
    }
    return carried;
}

// Deletes the given runs, their bookings and split parts on an open transaction; gives the bookings deleted.
qint64 delete_runs_in(database::Connection& conn, const QList<qint64>& ids) {
    database::Statement count = conn.prepare(QStringLiteral("SELECT COUNT(*) FROM transactions WHERE import_id = ?"));
    database::Statement delete_splits = conn.prepare(QStringLiteral(
        "DELETE FROM transaction_splits WHERE transaction_id IN (SELECT id FROM transactions WHERE import_id = ?)"));
    database::Statement delete_bookings = conn.prepare(QStringLiteral("DELETE FROM transactions WHERE import_id = ?"));
    database::Statement delete_run = conn.prepare(QStringLiteral("DELETE FROM imports WHERE id = ?"));
    database::Statement delete_balances =
        conn.prepare(QStringLiteral("DELETE FROM balance_points WHERE import_id = ?"));
    database::Statement delete_skipped = conn.prepare(QStringLiteral("DELETE FROM skipped_rows WHERE import_id = ?"));
    qint64 bookings = 0;
    for (qint64 id : ids) {
        count.bind({qlonglong(id)});
        if (count.step()) bookings += count.column(0).toLongLong();
        count.reset();
    }
    for (qint64 id : ids) {
        delete_splits.run({qlonglong(id)});
        delete_bookings.run({qlonglong(id)});
        delete_balances.run({qlonglong(id)});
        delete_skipped.run({qlonglong(id)});
        delete_run.run({qlonglong(id)});
    }
    return bookings;
}

QList<qint64> sorted_unique(QList<qint64> ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// Account names compared as the accounts are looked up: ASCII letters without case.
QString account_key(const QString& trimmed_name) {
    QString key = trimmed_name;
    for (QChar& c : key) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
    }
    return key;
}

}  // namespace

// The run itself; import_csv turns a lock timeout into a refusal.
static ImportResult run_import(const QString& file_path, const std::optional<ImportOptions>& options,
                               std::optional<qint64> account_id, const QList<qint64>& replace_import_ids,
                               const ImportProgress& progress, bool skip_unreadable_rows) {
    // Read once: the hash and the table are of the same content. Hashed
    // beside the reading of the table.
    QByteArray file_bytes = read_existing_file(file_path);
    std::future<QString> hashing = std::async([&file_bytes] { return compute_file_hash(file_bytes); });
    const QString file_name = QFileInfo(file_path).fileName();
    const ImportOptions used = options ? *options : load_import_options();
    ImportTable table = prepare_import_table(file_path, file_bytes, used);
    const QString file_hash = hashing.get();
    file_bytes.clear();
    // Nothing is left out without the user's word.
    if (!table.unreadable_rows.empty() && !skip_unreadable_rows) {
        throw ImportErrorFriendly(table.unreadable_rows.front().text());
    }
    const std::vector<UnreadableRow> left_out = table.unreadable_rows;
    if (table.row_count() == 0 && table.pending_skipped > 0) {
        throw ImportErrorFriendly(
            QStringLiteral("Die Datei enthält nur vorgemerkte Umsätze (%1). Sie werden übernommen, sobald die Bank sie "
                           "bucht.")
                .arg(table.pending_skipped));
    }
    if (table.row_count() == 0) {
        throw ImportErrorFriendly(QStringLiteral(
            "Die Datei enthält keine ausgefüllten Buchungen. Bitte tragen Sie im Blatt „Buchungen“ mindestens "
            "eine Zeile ein."));
    }

    database::Connection conn = database::get_connection();
    // A large file touches many index pages: a cache above the default keeps
    // most of them in memory. A larger one measured slower (fresh memory costs
    // page faults, and the commit then writes everything at once).
    conn.execute(QStringLiteral("PRAGMA cache_size = -%1").arg(IMPORT_CACHE_KIB));
    // The replaced runs go in this transaction: a failed import brings them back.
    const QList<qint64> replaced = sorted_unique(replace_import_ids);
    QHash<QString, CarriedBooking> carried;
    if (!replaced.isEmpty()) {
        carried = carried_bookings(conn, replaced);
        delete_runs_in(conn, replaced);
    }
    if (conn.fetch_one(QStringLiteral("SELECT 1 FROM imports WHERE file_hash = ? LIMIT 1"), {file_hash})) {
        throw ImportErrorFriendly(QStringLiteral(
            "Diese Datei wurde bereits importiert. Bitte wählen Sie beim Importdialog auf Wunsch den Ersatz des "
            "vorhandenen Imports."));
    }
    // The run's account follows from the rows it stores; until then the fallback.
    const std::optional<qint64> fallback_account = account_id ? account_id : get_default_account_id(conn);
    const QString imported_at = appclock::now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    const qint64 import_id =
        conn.execute(QStringLiteral("INSERT INTO imports (imported_at, file_name, file_hash, account_id, row_count, "
                                    "imported_count, duplicate_count) VALUES (?, ?, ?, ?, ?, 0, 0)"),
                     {imported_at, file_name, file_hash, optional_variant(fallback_account), table.row_count()});

    // Loaded once for the whole run. Each worker thread gets rules of its own:
    // compiled expressions are not shared between threads.
    const RuleSet rules(conn);
    const bool started_empty = !conn.fetch_one(QStringLiteral("SELECT 1 FROM transactions LIMIT 1")).has_value();
    // Into an empty table the unique hash index is built once after the rows
    // (updated row by row it took a third of the inserts' time on a large
    // first import). Meanwhile the run's own hash set keeps the rows unique.
    DeferredIndex hash_index(conn, duplicate_hash_index(), started_empty);
    const bool use_worker = table.row_count() >= 1024 && std::thread::hardware_concurrency() > 1;
    AccountResolver accounts(conn, account_id);
    const RecordColumns columns(table);
    DuplicateCheck duplicate_check(conn, size_t(table.row_count()), started_empty);
    SkippedRows skipped_rows(conn, import_id);
    BookingInsert insert(conn, import_id);
    // Every row of the file as the balance checks read it, duplicates included.
    std::vector<FileBooking> file_rows;
    file_rows.reserve(table.rows.size());

    int imported = 0;
    int duplicates = 0;
    int kept_manual = 0;
    // Distinct account names of the stored rows, with the account each got.
    QHash<QString, std::optional<qint64>> stored_names;
    database::Statement take_over =
        conn.prepare(QStringLiteral("UPDATE transactions SET category_id = ?, manual_changed = ? WHERE id = ?"));
    database::Statement insert_split =
        conn.prepare(QStringLiteral("INSERT INTO transaction_splits (transaction_id, split_order, category_id, amount, "
                                    "note) VALUES (?, ?, ?, ?, ?)"));
    std::vector<std::unique_ptr<RuleSet>> worker_rules;
    for (int k = 0; use_worker && k < PREPARING_THREADS; ++k) worker_rules.push_back(std::make_unique<RuleSet>(conn));
    RowPipeline pipeline(table, columns, used, rules, std::move(worker_rules));
    const qint64 total_rows = qint64(table.rows.size());
    auto report = [&](qint64 done) {
        // Cancelling throws: the connection's scope rolls the whole run back.
        if (progress && !progress(done, total_rows)) throw ImportErrorFriendly(IMPORT_CANCELLED);
    };
    report(0);
    for (size_t i = 0; i < table.rows.size(); ++i) {
        if (i > 0 && i % 2048 == 0) report(qint64(i));
        PreparedRow& row = pipeline.get(i);
        // A parse failure ends the run at its row.
        if (row.record_error) std::rethrow_exception(row.record_error);
        // Before the duplicate check: an account named by a duplicate row is still created.
        const std::optional<qint64> booking_account = accounts.resolve(row.record.account_name);
        file_rows.push_back(file_booking_of(row.record));
        if (duplicate_check.is_duplicate(row, booking_account)) {
            skipped_rows.add(row, booking_account);
            ++duplicates;
            continue;
        }
        if (row.category_error) std::rethrow_exception(row.category_error);
        insert.add(row, booking_account);
        ++imported;
        if (const QString name = text::trim(row.record.account_name); !name.isEmpty()) {
            const QString key = account_key(name);
            if (!stored_names.contains(key)) stored_names.insert(key, booking_account);
        }
        if (!carried.isEmpty()) {
            const auto found = carried.constFind(QString::fromLatin1(row.hash_hex, 64));
            if (found != carried.constEnd()) {
                insert.flush();
                const qint64 booking_id = conn.last_insert_rowid();
                take_over.run({found->category_id, found->manual ? 1 : 0, qlonglong(booking_id)});
                for (const database::Params& split : found->splits) {
                    insert_split.run({qlonglong(booking_id), split.at(0), split.at(1), split.at(2), split.at(3)});
                }
                if (found->manual) ++kept_manual;
            }
        }
    }
    insert.flush();
    if (imported == 0) {
        throw ImportErrorFriendly(QStringLiteral(
            "Die Datei enthält keine neuen Buchungen. Alle erkannten Zeilen sind bereits vorhanden oder wurden "
            "schon importiert."));
    }
    report(total_rows);
    const int row_count = table.row_count();
    const int pending_skipped = table.pending_skipped;
    // One name on the stored rows: its account; several: the chosen one; none: the fallback.
    std::optional<qint64> run_account = fallback_account;
    if (stored_names.size() == 1)
        run_account = stored_names.cbegin().value();
    else if (stored_names.size() > 1)
        run_account = account_id;
    // The file against its own balances, beside the index build.
    std::future<FileBalanceCheck> balance_checking =
        std::async(std::launch::async, [&table, &file_rows] { return check_file_balances(table.balances, file_rows); });
    const int cancelled_skipped = table.cancelled_skipped;
    hash_index.build(conn);
    const FileBalanceCheck balance_check = balance_checking.get();
    store_file_balances(conn, import_id, run_account, balance_check.points);
    // Pairs of a replaced run's bookings go on with the equal new ones; those left without a leg end.
    const int transfers_dissolved = replaced.isEmpty() ? 0 : transfer_service::refresh_legs(conn);
    // The file's rows are freed beside the commit, which mostly waits for the
    // disk. (Freed row by row on the worker, they made the two threads contend
    // for the allocator's lock.)
    std::jthread release_rows([rows = std::move(table.rows)]() mutable {
        std::vector<QStringList>().swap(rows);
#ifdef __GLIBC__
        // glibc merges the freed cells at the next large allocation, on
        // whichever thread makes it (75 ms for a large file): merged here,
        // that too happens beside the commit.
        malloc_trim(0);
#endif
    });
    conn.execute(
        QStringLiteral("UPDATE imports SET imported_count = ?, duplicate_count = ?, account_id = ? WHERE id = ?"),
        {imported, duplicates, optional_variant(run_account), qlonglong(import_id)});
    conn.commit();
    ImportResult result;
    result.row_count = row_count;
    result.imported_count = imported;
    result.duplicate_count = duplicates;
    result.file_name = file_name;
    result.replaced_count = int(replaced.size());
    result.kept_manual_count = kept_manual;
    result.pending_skipped = pending_skipped;
    result.balance_status = balance_check.status == FileBalanceCheck::Status::None ? BalanceStatus::None
                            : balance_check.status == FileBalanceCheck::Status::Consistent
                                ? BalanceStatus::Consistent
                                : BalanceStatus::Inconsistent;
    result.balance_message = balance_check.message;
    result.transfers_dissolved = transfers_dissolved;
    result.cancelled_skipped = cancelled_skipped;
    result.left_out_rows = left_out;
    return result;
}

ImportResult import_csv(const QString& file_path, const std::optional<ImportOptions>& options,
                        std::optional<qint64> account_id, const QList<qint64>& replace_import_ids,
                        const ImportProgress& progress, bool skip_unreadable_rows) {
    return refuse_when_busy(
        [&] { return run_import(file_path, options, account_id, replace_import_ids, progress, skip_unreadable_rows); });
}

database::Rows list_imports() {
    return database::fetch_all(QStringLiteral(
        "SELECT i.id AS id, i.imported_at AS imported_at, i.file_name AS file_name, i.file_hash AS file_hash, "
        "i.account_id AS account_id, "
        "CASE WHEN a.id IS NULL THEN 'Ohne Konto' ELSE a.name END AS account_name, "
        "i.row_count AS row_count, i.imported_count AS imported_count, i.duplicate_count AS duplicate_count, "
        "COALESCE(t.transaction_count, 0) AS transaction_count "
        "FROM imports i "
        "LEFT JOIN accounts a ON a.id = i.account_id "
        "LEFT JOIN (SELECT import_id, COUNT(*) AS transaction_count FROM transactions GROUP BY import_id) t "
        "ON t.import_id = i.id "
        "ORDER BY i.imported_at DESC, i.id DESC"));
}

static std::pair<int, int> delete_runs(const QList<qint64>& ids, int* transfers_dissolved);

std::pair<int, int> delete_imports(const std::vector<std::optional<qint64>>& import_ids, int* transfers_dissolved) {
    QList<qint64> ids;
    for (const auto& id : import_ids) {
        if (id) ids.append(*id);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (ids.isEmpty()) return {0, 0};
    return refuse_when_busy([&] { return delete_runs(ids, transfers_dissolved); });
}

// Deletes the given runs, their bookings and split parts in one transaction.
static std::pair<int, int> delete_runs(const QList<qint64>& ids, int* transfers_dissolved) {
    database::Connection conn = database::get_connection();
    const qint64 bookings = delete_runs_in(conn, ids);
    const int dissolved = transfer_service::refresh_legs(conn);
    if (transfers_dissolved) *transfers_dissolved = dissolved;
    conn.commit();
    return {int(ids.size()), int(bookings)};
}

std::pair<int, int> delete_imports(const QList<qint64>& import_ids, int* transfers_dissolved) {
    std::vector<std::optional<qint64>> ids(import_ids.begin(), import_ids.end());
    return delete_imports(ids, transfers_dissolved);
}

QList<qint64> existing_import_ids_for_file(const QString& file_path) {
    const ImportConflictInfo info = get_import_conflict_info(file_path);
    return sorted_unique(info.same_name_import_ids + info.same_hash_import_ids);
}

int replace_existing_imports_for_file(const QString& file_path) {
    const QList<qint64> ids = existing_import_ids_for_file(file_path);
    if (ids.isEmpty()) return 0;
    return delete_imports(ids).first;
}

}  // namespace import_service
