#pragma once
// What the user chooses from when marking one booking as a transfer by hand:
// the bookings that could be its other leg, and whether it already is a leg.
#include "app/transfer_service.h"

#include <optional>
#include <vector>

namespace transfer_candidates {

// Unpaired, unsplit bookings of another account with the opposite amount in
// the same currency, at most `max_days` apart (the setting when absent),
// nearest first. Empty when the booking is gone, has no account or is paired.
std::vector<transfer_service::Leg> other_legs(qint64 booking_id, std::optional<int> max_days = std::nullopt);

// True when the booking is a leg of a confirmed transfer.
bool is_leg(qint64 booking_id);

// The bookings among these ids that are no longer stored.
std::vector<qint64> missing_bookings(const std::vector<qint64>& booking_ids);

}  // namespace transfer_candidates
