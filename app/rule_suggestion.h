#pragma once
// A rule proposed from a category the user set by hand: the simplest
// condition that matches the party's bookings ("ist gleich" on the party,
// "enthält" the common part of its spellings, or the counterparty IBAN), and
// exactly what applying it now would change. Nothing is created here.
#include <QString>

#include <optional>

namespace rule_suggestion {

struct Suggestion {
    QString field;  // party_name, party_iban or purpose
    QString op;     // equals or contains
    QString value;
    qint64 category_id = 0;
    QString category_path;
    int priority = 100;   // high enough to win over the rules that decide these bookings now
    int changes = 0;      // bookings applying the rule now would change (not the corrected one, not hand-set ones)
    int manual_kept = 0;  // matching bookings set by hand to another category, which stay
    QString text;  // "Regel vorschlagen: Name Zahlungsbeteiligter ist gleich „…“ → Energie (3 weitere Buchungen)"
};

// For the booking just set by hand; nothing when no rule is to be proposed:
// the rules already give its category, too few bookings share its party or
// IBAN (and the correction is not the second of its kind), or the user
// declined one for this party. `on_demand` skips those three conditions
// ("Regel aus dieser Buchung erstellen…").
std::optional<Suggestion> suggest(qint64 booking_id, bool on_demand = false);

// The proposal for this booking's party is not offered again.
void decline(qint64 booking_id);

}  // namespace rule_suggestion
