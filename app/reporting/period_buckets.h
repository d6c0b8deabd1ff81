#pragma once
// Category summaries of several periods from one read of the bookings and split
// parts: the entries of the smallest date range covering every period are read
// once, then summed per period and roll-up category in list order, so that each
// summary is the one category_summary gives for that period, to the last bit.
#include "app/reporting/transaction_rows.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace reporting {

// Inclusive ISO bounds (absent or empty: no bound) and the roll-up level.
struct SummaryPeriod {
    std::optional<QString> date_from;
    std::optional<QString> date_to;
    int report_level = 3;
};

// One summary per period, in the order of `periods`; the same filters as category_summary.
std::vector<std::vector<CategorySummaryRow>> category_summaries(const std::vector<SummaryPeriod>& periods,
                                                                std::optional<qint64> account_id = std::nullopt,
                                                                const QString& date_basis = QStringLiteral("booking"));

// The same, for periods known only once the entries have been read: `periods` is called
// once, before the first entry is summed, and every period must lie within `filter`'s
// dates (the filter reads the entries; the periods only choose among them).
std::vector<std::vector<CategorySummaryRow>> category_summaries_of_read(
    const BookingFilter& filter, const std::function<std::vector<SummaryPeriod>()>& periods);

}  // namespace reporting
