#include "app/import_service/deferred_index.h"

namespace import_service {

namespace {
constexpr int SORT_THREADS = 4;
constexpr int SORT_CACHE_KIB = 2048;
}  // namespace

const IndexDefinition& duplicate_hash_index() {
    static const IndexDefinition index{
        QStringLiteral("idx_transactions_account_hash"),
        QStringLiteral("CREATE UNIQUE INDEX idx_transactions_account_hash ON transactions(duplicate_hash, "
                       "IFNULL(account_id, 0))"),
        QStringLiteral("DROP INDEX idx_transactions_account_hash")};
    return index;
}

const IndexDefinition& category_index() {
    static const IndexDefinition index{
        QStringLiteral("idx_transactions_category_id"),
        QStringLiteral("CREATE INDEX idx_transactions_category_id ON transactions(category_id)"),
        QStringLiteral("DROP INDEX idx_transactions_category_id")};
    return index;
}

DeferredIndex::DeferredIndex(database::Connection& conn, const IndexDefinition& index, bool defer) : index_(index) {
    if (!defer) return;
    const auto stored =
        conn.fetch_one(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?"), {index.name});
    if (!stored || stored->at(0).toString() != index.create_sql) return;
    conn.execute(index.drop_sql);
    deferred_ = true;
}

void DeferredIndex::build(database::Connection& conn) {
    if (!deferred_) return;
    // SQLite sorts the keys in pieces on helper threads, but only when its
    // sort memory (bounded by the cache size) holds less than all of them: a
    // small cache here measured the build a third faster.
    conn.execute(QStringLiteral("PRAGMA threads = %1").arg(SORT_THREADS));
    conn.execute(QStringLiteral("PRAGMA cache_size = -%1").arg(SORT_CACHE_KIB));
    conn.execute(index_.create_sql);
    deferred_ = false;
}

}  // namespace import_service
