#include "app/import_service/import_pipeline.h"

#include <algorithm>
#include <system_error>

namespace import_service {

namespace {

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
            if (texts[slot]) append_utf8(out.texts, *texts[slot]);
            out.text_end[slot] = int(out.texts.size());
        }
    } catch (...) {
        // Out of memory: on the worker thread nothing may escape; the run ends at this row.
        out.record_error = std::current_exception();
    }
}

}  // namespace

RowPipeline::RowPipeline(const ImportTable& table, const RecordColumns& columns, const ImportOptions& options,
                         const RuleSet& inline_rules, std::unique_ptr<RuleSet> worker_rules)
    : table_(table),
      columns_(columns),
      options_(options),
      inline_rules_(inline_rules),
      worker_rules_(std::move(worker_rules)),
      slots_(RING) {
    if (!worker_rules_) return;
    try {
        worker_ = std::thread([this] { work(); });
    } catch (const std::system_error&) {
        worker_rules_.reset();  // no thread to be had: prepare inline
    }
}

RowPipeline::~RowPipeline() {
    if (worker_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        worker_.join();
    }
}

void RowPipeline::wait_for(size_t i) {
    std::unique_lock<std::mutex> lock(mutex_);
    consumed_ = i;
    published_consumed_ = i;
    changed_.notify_all();
    changed_.wait(lock, [&] { return ready_ > i; });
    ready_seen_ = ready_;
}

void RowPipeline::prepare(size_t i, const RuleSet& rules, QByteArray& scratch, PreparedRow& slot) {
    // Reset, keeping the buffers' memory for the next row.
    slot.record = TransactionRecord();
    slot.category.reset();
    slot.json.resize(0);
    slot.texts.resize(0);
    slot.record_error = nullptr;
    slot.category_error = nullptr;
    prepare_row(columns_, table_.rows[i], options_, rules, scratch, slot);
}

void RowPipeline::work() {
    QByteArray scratch;
    const size_t n = table_.rows.size();
    size_t i = 0;
    while (i < n) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return stop_ || i + BATCH <= consumed_ + LEAD; });
            if (stop_) return;
        }
        const size_t end = std::min(n, i + BATCH);
        bool failed = false;
        for (; i < end && !failed; ++i) {
            PreparedRow& slot = slots_[i % RING];
            prepare(i, *worker_rules_, scratch, slot);
            failed = bool(slot.record_error);  // the run ends at this row
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ready_ = failed ? n : i;
        }
        changed_.notify_all();
        if (failed) return;
    }
}

}  // namespace import_service
