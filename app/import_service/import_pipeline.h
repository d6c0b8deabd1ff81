#pragma once
// The rows of an import prepared ahead of the run on worker threads: records,
// categories, hashes and stored texts, everything that needs no database.
#include "app/import_service/import_table.h"
#include "app/import_service/rule_matching.h"
#include "app/import_service/sha256.h"
#include "app/import_service/transaction_record.h"

#include <QByteArray>
#include <QStringList>

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace import_service {

// Everything about one row that needs no database: built on a worker thread
// while the first one stores the rows before it. Failures are kept and raised
// only where the row-by-row run would raise them.
struct PreparedRow {
    TransactionRecord record;
    sha256::Digest hash{};
    std::optional<qint64> category;
    QByteArray json;       // the stored JSON text, UTF-8
    QByteArray texts;      // the eight text columns, UTF-8, one after the other
    int text_end[8] = {};  // where each of them ends in `texts`
    char hash_hex[64] = {};
    std::exception_ptr record_error;    // parsing failed: raised at this row
    std::exception_ptr category_error;  // a rule failed: raised only if the row is stored
};

// Prepares the rows on worker threads, one per set of worker rules, each
// taking the next batch of rows in turn, at most LEAD rows ahead of the
// consumer, in a ring of slots reused once the consumer is done with them.
// Without worker rules (too few rows to be worth a thread), prepares inline.
class RowPipeline {
public:
    RowPipeline(const ImportTable& table, const RecordColumns& columns, const ImportOptions& options,
                const RuleSet& inline_rules, std::vector<std::unique_ptr<RuleSet>> worker_rules);
    ~RowPipeline();
    RowPipeline(const RowPipeline&) = delete;
    RowPipeline& operator=(const RowPipeline&) = delete;

    // Row i, prepared. Rows are asked for in order; the one before is done with.
    // Inline: called once per row, and mostly takes neither branch's lock.
    PreparedRow& get(size_t i) {
        PreparedRow& slot = slots_[i % RING];
        if (workers_.empty()) {
            prepare(i, inline_rules_, scratch_, slot);
            return slot;
        }
        if (i >= ready_seen_ || i >= published_consumed_ + LEAD / 2) wait_for(i);
        return slot;
    }

    // The rows this many before the last one asked for are still unchanged.
    static constexpr size_t KEPT_ROWS = 256;

private:
    static constexpr size_t LEAD = 4096;
    static constexpr size_t BATCH = 256;
    static constexpr size_t RING = LEAD + 2 * BATCH;  // a slot is reused only after its row was consumed
    static_assert(KEPT_ROWS <= 2 * BATCH, "a slot is refilled up to 2 * BATCH rows after its row was consumed");

    void prepare(size_t i, const RuleSet& rules, QByteArray& scratch, PreparedRow& slot);
    void wait_for(size_t i);
    void work(const RuleSet& rules);

    const ImportTable& table_;
    const RecordColumns& columns_;
    const ImportOptions& options_;
    const RuleSet& inline_rules_;
    std::vector<std::unique_ptr<RuleSet>> worker_rules_;
    std::vector<PreparedRow> slots_;
    QByteArray scratch_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t ready_ = 0;              // rows [0, ready_) are prepared (guarded)
    size_t consumed_ = 0;           // rows [0, consumed_) are done with (guarded)
    size_t next_batch_ = 0;         // the first batch no worker has taken (guarded)
    std::vector<char> batch_done_;  // by batch (guarded)
    bool failed_ = false;           // a row failed: no further batches are taken (guarded)
    bool stop_ = false;             // (guarded)
    // Consumer side only.
    size_t ready_seen_ = 0;
    size_t published_consumed_ = 0;
};

}  // namespace import_service
