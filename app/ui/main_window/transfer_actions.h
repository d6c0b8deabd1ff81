#pragma once
// The user's steps around transfers between own accounts that more than one
// tab takes: reviewing the proposals, marking one booking, ending a pair, and
// telling the user that pairs ended. Each returns true when bookings changed.
#include <QString>

#include <vector>

class QWidget;

namespace transfer_actions {

// "3 mögliche Umbuchungen gefunden. Jetzt prüfen?"
QString proposals_found_question(int count);

// "Umbuchungen erkennen…": finds the proposals and opens "Umbuchungen prüfen".
bool review_transfers(QWidget* parent);
// After an import: asks whether to review the proposals, if there are any.
bool offer_review_after_import(QWidget* parent);
// "Als Umbuchung markieren…" for one booking; `booking_text` names it.
bool mark_booking(QWidget* parent, qint64 booking_id, const QString& booking_text);
// "Umbuchung auflösen".
bool dissolve_booking(QWidget* parent, qint64 booking_id);
// "1 Umbuchung wurde aufgelöst." when pairs ended; nothing for 0.
void tell_dissolved(QWidget* parent, int count);

}  // namespace transfer_actions
