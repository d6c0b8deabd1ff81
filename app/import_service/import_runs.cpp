#include "app/import_service/import_runs.h"

#include "app/clock.h"
#include "app/import_service/errors.h"
#include "app/import_service/import_accounts.h"
#include "app/import_service/option_settings.h"
#include "app/import_service/rule_matching.h"
#include "app/import_service/statement_files.h"
#include "app/import_service/transaction_record.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace import_service {

namespace {

const int IMPORT_CACHE_KIB = 131072;

const QString FILE_NOT_FOUND = QStringLiteral("Die ausgewählte Datei wurde nicht gefunden.");

QByteArray read_existing_file(const QString& path) {
    QFileInfo info(path);
    if (!info.exists()) throw ImportErrorFriendly(FILE_NOT_FOUND);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2")
                                     .arg(path, file.errorString())
                                     .toStdString());
    }
    return file.readAll();
}

QList<qint64> ids_of(const database::Rows& rows) {
    QList<qint64> ids;
    for (const auto& row : rows) ids.append(row.at(0).toLongLong());
    return ids;
}

QVariant optional_variant(const std::optional<qint64>& v) { return v ? QVariant(qlonglong(*v)) : QVariant(); }
QVariant optional_variant(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant optional_variant(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); }

}  // namespace

QString compute_file_hash(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

ImportConflictInfo get_import_conflict_info(const QString& file_path) {
    const QByteArray bytes = read_existing_file(file_path);
    ImportConflictInfo info;
    info.file_name = QFileInfo(file_path).fileName();
    info.file_hash = compute_file_hash(bytes);
    info.same_name_import_ids = ids_of(
        database::fetch_all(QStringLiteral("SELECT id FROM imports WHERE file_name = ? ORDER BY id"), {info.file_name}));
    info.same_hash_import_ids = ids_of(
        database::fetch_all(QStringLiteral("SELECT id FROM imports WHERE file_hash = ? ORDER BY id"), {info.file_hash}));
    return info;
}

ImportResult import_csv(const QString& file_path, const std::optional<ImportOptions>& options,
                        std::optional<qint64> account_id) {
    // Hashed and let go: the table is read from the file again below.
    const QString file_hash = compute_file_hash(read_existing_file(file_path));
    const QString file_name = QFileInfo(file_path).fileName();
    const ImportOptions used = options ? *options : load_import_options();
    const ImportTable table = prepare_import_table(file_path, used);
    if (table.row_count() == 0) {
        throw ImportErrorFriendly(QStringLiteral(
            "Die Datei enthält keine ausgefüllten Buchungen. Bitte tragen Sie im Blatt 'Buchungen' mindestens "
            "eine Zeile ein."));
    }

    database::Connection conn = database::get_connection();
    // A large file touches many index pages; keep them in memory instead of
    // spilling the open transaction to disk.
    conn.execute(QStringLiteral("PRAGMA cache_size = -%1").arg(IMPORT_CACHE_KIB));
    if (conn.fetch_one(QStringLiteral("SELECT 1 FROM imports WHERE file_hash = ? LIMIT 1"), {file_hash})) {
        throw ImportErrorFriendly(QStringLiteral(
            "Diese Datei wurde bereits importiert. Bitte wählen Sie beim Importdialog auf Wunsch den Ersatz des "
            "vorhandenen Imports."));
    }
    const std::optional<qint64> run_account = determine_import_account_id(conn, table, account_id);
    const QString imported_at = appclock::now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    const qint64 import_id = conn.execute(
        QStringLiteral("INSERT INTO imports (imported_at, file_name, file_hash, account_id, row_count, "
                       "imported_count, duplicate_count) VALUES (?, ?, ?, ?, ?, 0, 0)"),
        {imported_at, file_name, file_hash, optional_variant(run_account), table.row_count()});

    // Loaded once for the whole run.
    const RuleSet rules(conn);
    AccountResolver accounts(conn, account_id);
    const RecordColumns columns(table);
    database::Statement find_duplicate =
        conn.prepare(QStringLiteral("SELECT 1 FROM transactions WHERE duplicate_hash = ? LIMIT 1"));
    database::Statement insert = conn.prepare(QStringLiteral(
        "INSERT INTO transactions (import_id, account_id, booking_date, value_date, party_name, party_iban, "
        "party_bic, booking_text, purpose, amount, currency, balance_after, category_id, manual_changed, "
        "duplicate_hash, raw_json) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)"));

    // Hashes stored by this run; when the run started without any stored
    // booking they alone answer the duplicate check.
    QSet<QString> run_hashes;
    run_hashes.reserve(table.row_count());
    const bool started_empty = !conn.fetch_one(QStringLiteral("SELECT 1 FROM transactions LIMIT 1")).has_value();
    int imported = 0;
    int duplicates = 0;
    for (const QStringList& row : table.rows) {
        const TransactionRecord record = build_transaction_record(columns.cells(row), used);
        // Before the duplicate check: an account named by a duplicate row is still created.
        const std::optional<qint64> booking_account = accounts.resolve(record.account_name);
        const QString hash = compute_duplicate_hash(record);
        bool is_duplicate = run_hashes.contains(hash);
        if (!is_duplicate && !started_empty) {
            find_duplicate.bind({hash});
            is_duplicate = find_duplicate.step();
            find_duplicate.reset();
        }
        if (is_duplicate) {
            ++duplicates;
            continue;
        }
        const std::optional<qint64> category = rules.categorize(record);
        insert.run({qlonglong(import_id), optional_variant(booking_account), optional_variant(record.booking_date),
                    optional_variant(record.value_date), record.party_name, record.party_iban, record.party_bic,
                    record.booking_text, record.purpose, record.amount, record.currency,
                    optional_variant(record.balance_after), optional_variant(category), hash,
                    transaction_record_json(record)});
        run_hashes.insert(hash);
        ++imported;
    }
    if (imported == 0) {
        throw ImportErrorFriendly(QStringLiteral(
            "Die Datei enthält keine neuen Buchungen. Alle erkannten Zeilen sind bereits vorhanden oder wurden "
            "schon importiert."));
    }
    conn.execute(QStringLiteral("UPDATE imports SET imported_count = ?, duplicate_count = ? WHERE id = ?"),
                 {imported, duplicates, qlonglong(import_id)});
    conn.commit();
    return ImportResult{table.row_count(), imported, duplicates, file_name};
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

std::pair<int, int> delete_imports(const std::vector<std::optional<qint64>>& import_ids) {
    QList<qint64> ids;
    for (const auto& id : import_ids) {
        if (id) ids.append(*id);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (ids.isEmpty()) return {0, 0};

    database::Connection conn = database::get_connection();
    database::Statement count = conn.prepare(QStringLiteral("SELECT COUNT(*) FROM transactions WHERE import_id = ?"));
    database::Statement delete_splits = conn.prepare(QStringLiteral(
        "DELETE FROM transaction_splits WHERE transaction_id IN (SELECT id FROM transactions WHERE import_id = ?)"));
    database::Statement delete_bookings = conn.prepare(QStringLiteral("DELETE FROM transactions WHERE import_id = ?"));
    database::Statement delete_run = conn.prepare(QStringLiteral("DELETE FROM imports WHERE id = ?"));
    qint64 bookings = 0;
    for (qint64 id : ids) {
        count.bind({qlonglong(id)});
        if (count.step()) bookings += count.column(0).toLongLong();
        count.reset();
    }
    for (qint64 id : ids) {
        delete_splits.run({qlonglong(id)});
        delete_bookings.run({qlonglong(id)});
        delete_run.run({qlonglong(id)});
    }
    conn.commit();
    return {int(ids.size()), int(bookings)};
}

std::pair<int, int> delete_imports(const QList<qint64>& import_ids) {
    std::vector<std::optional<qint64>> ids(import_ids.begin(), import_ids.end());
    return delete_imports(ids);
}

int replace_existing_imports_for_file(const QString& file_path) {
    const ImportConflictInfo info = get_import_conflict_info(file_path);
    QList<qint64> ids = info.same_name_import_ids + info.same_hash_import_ids;
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (ids.isEmpty()) return 0;
    return delete_imports(ids).first;
}

}  // namespace import_service
