/*
 * Derives a rule from one categorised booking, so that similar bookings get the same category, and
 * remembers when the user declines it. suggest compares the booking with all others, picks a
 * condition on party or IBAN, and then works out the priority and how many bookings the rule would
 * affect. It only returns the proposal and creates no rule. decline stores a marker under the key
 * suggest looks up, so both must prepare party and IBAN in the same way.
 */
#include "app/rule_suggestion.h"

#include "app/account_service.h"
#include "app/config.h"
#include "app/database.h"
#include "app/import_service/rule_matching.h"
#include "app/reporting/category_tree.h"
#include "app/rule_service.h"
#include "app/text.h"

#include <QRegularExpression>

#include <algorithm>

namespace rule_suggestion {

namespace {

const QString DECLINED_PREFIX = QStringLiteral("rule_suggestion_declined:");

// What the comparison needs of a booking. Missing texts are empty, the party is trimmed and the
// IBAN compacted; suggest and decline both fill it this way.
struct Booking {
    qint64 id = 0;
    QString party;
    QString iban;
    std::optional<qint64> category;
    bool manual = false;
};

int letters_in(const QString& text) {
    return int(std::count_if(text.begin(), text.end(), [](QChar c) { return c.isLetter(); }));
}

// A party that can stand in a rule: not blank, not only digits, no ";" (which splits a pattern into terms).
bool usable_party(const QString& party) { return letters_in(party) > 0 && !party.contains(QLatin1Char(';')); }

// The party without its trailing numbers: "REWE Markt 1234" -> "REWE Markt".
QString core_of(const QString& party) {
    // Spaces, digits and punctuation go in one run from the end, so "Shop Nr. 12-3" becomes "Shop
    // Nr", without its dot. A party of digits alone becomes empty.
    static const QRegularExpression trailing(QStringLiteral("[\\s\\d.,/#:-]+$"));
    QString core = party;
    core.remove(trailing);
    return text::trim(core);
}

// The key stands for the party, not the booking: "REWE Markt 1234" and "REWE Markt 99" share one,
// so declining either silences both. The IBAN serves when the party cannot stand in a rule.
QString declined_key(const Booking& b) {
    return DECLINED_PREFIX + (usable_party(b.party) ? import_service::normalize_rule_text(core_of(b.party))
                                                    : account_service::compact_iban(b.iban));
}

// Uses the comparisons of import_service, so that the bookings counted here follow its notion of
// "contains" and "equals".
bool matches(const Booking& b, const QString& field, const QString& op, const QString& value) {
    const QString& subject = field == QLatin1String("party_iban") ? b.iban : b.party;
    return op == QLatin1String("contains") ? import_service::matches_contains(subject, value)
                                           : import_service::matches_equals(subject, value);
}

}  // namespace

// With `on_demand` a declined party is offered again, a single booking is enough for a condition,
// and it does not matter whether the rules already give the category.
std::optional<Suggestion> suggest(qint64 booking_id, bool on_demand) {
    // Reads only: no write lock.
    database::Connection conn(config::get_db_path(), false);
    std::vector<Booking> all;
    std::optional<Booking> self;
    {
        database::Statement st = conn.prepare(
            QStringLiteral("SELECT id, COALESCE(party_name, ''), COALESCE(party_iban, ''), category_id, manual_changed "
                           "FROM transactions"));
        while (st.step()) {
            Booking b{st.column(0).toLongLong(), text::trim(st.column(1).toString()),
                      account_service::compact_iban(st.column(2).toString()),
                      st.column(3).isNull() ? std::nullopt : std::optional<qint64>(st.column(3).toLongLong()),
                      st.column(4).toLongLong() != 0};
            // Copied before the move below, which leaves the texts of `b` unspecified.
            if (b.id == booking_id) self = b;
            all.push_back(std::move(b));
        }
    }
    if (!self || !self->category) return std::nullopt;
    // The presence of the setting decides; its value is not read.
    if (!on_demand && database::get_setting(declined_key(*self)).isValid()) return std::nullopt;

    // The condition: the simplest that matches the party's bookings.
    const QString folded = import_service::normalize_rule_text(self->party);
    const QString core = core_of(self->party);
    const QString folded_core = import_service::normalize_rule_text(core);
    // The booking itself is left out of these counts, so same_name >= 2 means at least three
    // bookings with that name.
    int same_name = 0, same_core = 0, same_iban = 0, same_correction = 0;
    for (const Booking& b : all) {
        if (b.id == self->id) continue;
        const QString name = import_service::normalize_rule_text(b.party);
        if (usable_party(self->party) && name == folded) ++same_name;
        // Names equal to the full one are excluded, so same_core and same_name never count a
        // booking twice and can be added. A core of fewer than three letters would be too common a
        // beginning.
        if (letters_in(core) >= 3 && name != folded && name.startsWith(folded_core)) ++same_core;
        if (!self->iban.isEmpty() && b.iban == self->iban) ++same_iban;
        // A booking the user put in the same category by hand is stronger evidence than a shared
        // name; one is enough below.
        if (b.manual && b.category == self->category &&
            (name == folded || (!self->iban.isEmpty() && b.iban == self->iban)))
            ++same_correction;
    }
    Suggestion s;
    s.category_id = *self->category;
    // Needs at least one variant of the name and two other bookings in all. For "REWE Markt 1234",
    // one "REWE Markt 99" and one more "REWE Markt 1234" give 1 + 1 = 2, and the value becomes
    // "REWE Markt".
    if (usable_party(self->party) && same_core >= 1 && same_core + same_name >= 2 && letters_in(self->party) >= 3) {
        s.field = QStringLiteral("party_name");
        s.op = QStringLiteral("contains");
        s.value = core;
    } else if (usable_party(self->party) && (same_name >= 2 || same_correction >= 1 || on_demand)) {
        s.field = QStringLiteral("party_name");
        s.op = QStringLiteral("equals");
        s.value = self->party;
    } else if (!self->iban.isEmpty() && (same_iban >= 2 || on_demand)) {
        // Reached when the party is unusable or its name too rare for a rule.
        s.field = QStringLiteral("party_iban");
        s.op = QStringLiteral("equals");
        s.value = self->iban;
    } else {
        return std::nullopt;
    }

    // Not when the rules give the category already.
    const import_service::RuleSet rules(conn);
    // Reads the full row, because existing rules may test fields that Booking does not hold, such
    // as purpose or amount.
    auto rules_give = [&](qint64 id) {
        const auto row = conn.fetch_one(
            QStringLiteral("SELECT party_name, party_iban, purpose, booking_text, amount, currency, booking_date, "
                           "value_date, party_bic, balance_after, category_id FROM transactions WHERE id = ?"),
            {id});
        return rules.categorize_by_rules(
            [&](const QString& field) { return row ? import_service::record_field_text(*row, field) : QString(); });
    };
    if (!on_demand && rules_give(self->id) == self->category) return std::nullopt;

    // High enough to win over every active rule that matches one of these bookings now.
    int highest = 0;
    // Points into `all`, which must not change from here on.
    std::vector<const Booking*> matching;
    for (const Booking& b : all) {
        if (matches(b, s.field, s.op, s.value)) matching.push_back(&b);
    }
    // Read once, ahead of the loop over the bookings. It holds inactive rules too, hence the check
    // of the active flag below.
    const auto stored_rules = rule_service::list_rules();
    for (const Booking* b : matching) {
        const auto row = conn.fetch_one(
            QStringLiteral("SELECT party_name, party_iban, purpose, booking_text, amount, currency, booking_date, "
                           "value_date, party_bic, balance_after FROM transactions WHERE id = ?"),
            {b->id});
        if (!row) continue;
        for (const auto& entry : stored_rules) {
            if (entry.rule.active && import_service::rule_matches(entry.rule, *row)) {
                highest = std::max(highest, rule_service::effective_priority(entry.rule.priority));
            }
        }
    }
    // Without a competing rule the result is 100; a highest of 100 gives 101, and 9999 stays at
    // 9999, the top of the range.
    s.priority =
        std::clamp(std::max(100, highest + 1), rule_service::RULE_PRIORITY_MIN, rule_service::RULE_PRIORITY_MAX);
    // Counts the effect on the other bookings: those in another category or none would change,
    // except manually set ones, which are counted as kept.
    for (const Booking* b : matching) {
        if (b->id == self->id || b->category == s.category_id) continue;
        if (b->manual)
            ++s.manual_kept;
        else
            ++s.changes;
    }
    const auto category = reporting::get_category_by_id(s.category_id);
    s.category_path = category ? category->path : QString();
    // One arg() call with all values replaces the markers in a single pass, so a party containing
    // "%1" is not expanded again.
    s.text = QStringLiteral("Regel vorschlagen: %1 %2 „%3“ → %4")
                 .arg(rule_service::label_rule_field(s.field),
                      s.op == QLatin1String("contains") ? QStringLiteral("enthält") : QStringLiteral("ist gleich"),
                      s.value, s.category_path);
    return s;
}

// Only party and IBAN are filled in, as declined_key reads nothing else. An unknown booking stores
// nothing.
void decline(qint64 booking_id) {
    const auto row = database::fetch_one(
        QStringLiteral("SELECT COALESCE(party_name, ''), COALESCE(party_iban, '') FROM transactions WHERE id = ?"),
        {booking_id});
    if (!row) return;
    Booking b;
    b.party = text::trim(row->at(0).toString());
    b.iban = account_service::compact_iban(row->at(1).toString());
    database::set_setting(declined_key(b), QStringLiteral("1"));
}

}  // namespace rule_suggestion
