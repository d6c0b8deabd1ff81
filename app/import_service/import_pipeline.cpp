/*
 * Turns table rows into ready-to-store rows, either on the caller's thread or on workers that run
 * ahead of it. Workers take batches in ascending order, fill ring slots without holding the lock,
 * and then publish the finished rows as one unbroken range. The consumer reports how far it has
 * read, which frees slots for refilling. One mutex and one condition variable serve both
 * directions, so every change wakes all waiting threads, and each rechecks its own condition.
 */
#include "app/import_service/import_pipeline.h"

#include <algorithm>
#include <system_error>

namespace import_service {

namespace {

// Exceptions are stored in the row, since one leaving a thread's function would terminate the
// program. A failed record ends the preparation, as everything after it is derived from the
// record.
void prepare_row(const RecordColumns& columns, const QStringList& row, const ImportOptions& options,
                 const RuleSet& rules, QByteArray& scratch, PreparedRow& out) {
    try {
        out.record = build_transaction_record(columns.cells(row), options);
    } catch (...) {
        out.record_error = std::current_exception();
        return;
    }
    try {
        out.category = rules.categorize(out.record);
    } catch (...) {
        // No return here: the hash is still needed to tell whether the row is a duplicate, in
        // which case this error is never raised.
        out.category_error = std::current_exception();
    }
    try {
        out.hash = duplicate_hash_digest(out.record, scratch);
        sha256::to_hex(out.hash, out.hash_hex);
        append_transaction_record_json_utf8(out.json, out.record);
        const TransactionRecord& r = out.record;
        const QString* texts[8] = {r.booking_date ? &*r.booking_date : nullptr,
                                   r.value_date ? &*r.value_date : nullptr,
                                   &r.party_name,
                                   &r.party_iban,
                                   &r.party_bic,
                                   &r.booking_text,
                                   &r.purpose,
                                   &r.currency};
        for (int slot = 0; slot < 8; ++slot) {
            // A missing date adds no bytes but still gets an end, so the offsets stay aligned: a
            // 10-byte booking date, no value date and the party "Shop" give the ends 10, 10, 14.
            if (texts[slot]) append_utf8(out.texts, *texts[slot]);
            out.text_end[slot] = int(out.texts.size());
        }
    } catch (...) {
        // Out of memory: on the worker thread nothing may escape; the run ends at this row.
        out.record_error = std::current_exception();
    }
}

}  // namespace

// The batch count is rounded up: 600 rows give (600 + 255) / 256 = 3 batches, the last one partly
// filled.
RowPipeline::RowPipeline(const ImportTable& table, const RecordColumns& columns, const ImportOptions& options,
                         const RuleSet& inline_rules, std::vector<std::unique_ptr<RuleSet>> worker_rules)
    : table_(table),
      columns_(columns),
      options_(options),
      inline_rules_(inline_rules),
      worker_rules_(std::move(worker_rules)),
      slots_(RING),
      batch_done_((table.rows.size() + BATCH - 1) / BATCH, 0) {
    // Threads start in the body, once the mutex and all other members exist. Each holds a
    // reference to rules owned by worker_rules_, which outlives it because the destructor joins.
    for (const std::unique_ptr<RuleSet>& rules : worker_rules_) {
        try {
            workers_.emplace_back([this, &rules = *rules] { work(rules); });
        } catch (const std::system_error&) {
            break;  // fewer threads to be had: those started take every batch, or none prepare inline
        }
    }
}

RowPipeline::~RowPipeline() {
    if (workers_.empty()) return;
    {
        // Set under the lock, so a worker between testing its condition and falling asleep cannot
        // miss it. A worker busy with a batch finishes that batch before it sees the flag.
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void RowPipeline::wait_for(size_t i) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Progress is published before waiting: workers may themselves be waiting for these slots, and
    // both sides would otherwise wait forever.
    consumed_ = i;
    published_consumed_ = i;
    changed_.notify_all();
    changed_.wait(lock, [&] { return ready_ > i; });
    ready_seen_ = ready_;
}

void RowPipeline::prepare(size_t i, const RuleSet& rules, QByteArray& scratch, PreparedRow& slot) {
    // Reset, keeping the buffers' memory for the next row.
    slot.record = TransactionRecord();
    // prepare_row appends to the buffers and leaves the category alone when a rule throws, so
    // remains of the slot's earlier row would leak into this one.
    slot.category.reset();
    slot.json.resize(0);
    slot.texts.resize(0);
    slot.record_error = nullptr;
    slot.category_error = nullptr;
    prepare_row(columns_, table_.rows[i], options_, rules, scratch, slot);
}

void RowPipeline::work(const RuleSet& rules) {
    QByteArray scratch;
    const size_t n = table_.rows.size();
    while (true) {
        size_t batch = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (stop_ || failed_ || next_batch_ * BATCH >= n) return;
            // Batch 16 ends at row 17 * 256 = 4352 and so waits until 4352 - 4096 = 256 rows are
            // consumed.
            batch = next_batch_++;
            // A batch's slots are free once the rows a ring before it were consumed.
            changed_.wait(lock, [&] { return stop_ || (batch + 1) * BATCH <= consumed_ + LEAD; });
            if (stop_) return;
        }
        const size_t end = std::min(n, (batch + 1) * BATCH);
        bool failed = false;
        for (size_t i = batch * BATCH; i < end && !failed; ++i) {
            PreparedRow& slot = slots_[i % RING];
            prepare(i, rules, scratch, slot);
            failed = bool(slot.record_error);  // the run ends at this row: the rest is never asked for
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            batch_done_[batch] = 1;
            failed_ = failed_ || failed;
            // Batches may finish out of order: with 0 and 2 done, ready_ stays at 256; once 1 is
            // done it jumps to 768, or to n if that is less. A failed batch counts as done too, so
            // the consumer reaches the failing row.
            size_t first_open = ready_ / BATCH;
            while (first_open < batch_done_.size() && batch_done_[first_open]) ++first_open;
            ready_ = std::min(n, first_open * BATCH);
        }
        changed_.notify_all();
        if (failed) return;
    }
}

}  // namespace import_service
