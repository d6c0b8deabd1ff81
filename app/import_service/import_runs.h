#pragma once
// Import runs and the import history: one run stores the bookings of one file
// in one transaction, or nothing at all.
#include "app/database.h"
#include "app/import_service/import_options.h"
#include "app/import_service/import_table.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace import_service {

// The file against its own balances.
enum class BalanceStatus { None, Consistent, Inconsistent };

struct ImportResult {
    int row_count = 0;
    int imported_count = 0;
    int duplicate_count = 0;
    QString file_name;
    int replaced_count = 0;                         // earlier runs replaced by this one
    int kept_manual_count = 0;                      // bookings that kept their hand-set category from a replaced run
    int pending_skipped = 0;                        // pending rows of the file, left out
    int cancelled_skipped = 0;                      // cancelled or declined rows of the file, left out
    std::vector<UnreadableRow> left_out_rows = {};  // rows that could not be read, left out with the user's word
    BalanceStatus balance_status = BalanceStatus::None;
    QString balance_message;      // the file's first contradiction of its own balances, German
    int transfers_dissolved = 0;  // pairs of own-account moves that lost a leg with a replaced run
};

// Rows done and rows in all; false cancels the run, which then stores nothing.
using ImportProgress = std::function<bool(qint64 done, qint64 total)>;
inline const QString IMPORT_CANCELLED =
    QStringLiteral("Der Import wurde abgebrochen. Es wurden keine Buchungen gespeichert.");

struct ImportConflictInfo {
    QString file_name;
    QString file_hash;
    QList<qint64> same_name_import_ids;
    QList<qint64> same_hash_import_ids;
    bool has_conflict() const { return !same_name_import_ids.isEmpty() || !same_hash_import_ids.isEmpty(); }
};

// SHA-256 of the bytes, 64 lower-case hexadecimal characters.
QString compute_file_hash(const QByteArray& bytes);

ImportConflictInfo get_import_conflict_info(const QString& file_path);
// With replace_import_ids, those earlier runs are deleted in the same
// transaction as the new run is stored: if the import fails, they all stay.
// A new booking equal (by duplicate hash) to a replaced one takes over its
// category, manual flag and split parts. A file with rows that cannot be read
// is refused naming the first, unless `skip_unreadable_rows`: then they are
// left out and named in the result.
ImportResult import_csv(const QString& file_path, const std::optional<ImportOptions>& options = std::nullopt,
                        std::optional<qint64> account_id = std::nullopt, const QList<qint64>& replace_import_ids = {},
                        const ImportProgress& progress = {}, bool skip_unreadable_rows = false);
// Columns: id, imported_at, file_name, file_hash, account_id, account_name,
// row_count, imported_count, duplicate_count, transaction_count.
database::Rows list_imports();
// (ids given after dropping nulls and repeats, bookings deleted).
// transfers_dissolved, when given: the pairs of own-account moves that lost a leg.
std::pair<int, int> delete_imports(const std::vector<std::optional<qint64>>& import_ids,
                                   int* transfers_dissolved = nullptr);
std::pair<int, int> delete_imports(const QList<qint64>& import_ids, int* transfers_dissolved = nullptr);
// The earlier runs of the file (same name or same content), ascending, without repeats.
QList<qint64> existing_import_ids_for_file(const QString& file_path);
int replace_existing_imports_for_file(const QString& file_path);

}  // namespace import_service
