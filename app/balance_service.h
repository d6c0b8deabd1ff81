#pragma once
// The stored bookings checked against the balances the bank states (from the
// imported files) and those the user gives: per account, the earliest balance
// is the anchor; every later one must equal the anchor plus the account's
// bookings after the anchor's day up to its own. All sums in whole cents.
#include <QString>

#include <optional>
#include <vector>

namespace balance_service {

// Kinds the user gives, with their labels: "kontoauszug" "Kontoauszug",
// "kassensturz" "Kassensturz", "anfangsbestand" "Anfangsbestand".
QString kind_label(const QString& kind);
bool is_user_kind(const QString& kind);

// A booking that may explain a difference: deleted by hand, or skipped as a duplicate.
struct Candidate {
    QString source;        // "geloescht" or "uebersprungen"
    qint64 id = 0;         // deleted_bookings.id or skipped_rows.id
    QString booking_date;  // the booking's own date, ISO
    qint64 cents = 0;
    QString when;  // when it was deleted, or the skipping import's time (ISO date-time)
};

struct BalanceCheck {
    qint64 point_id = 0;
    qint64 account_id = 0;
    QString account_name;
    QString date;  // ISO, as stated
    QString kind;  // eroeffnung, schluss, tagesende, kontoauszug, kassensturz, anfangsbestand
    bool at_day_start = false;
    std::optional<qint64> import_id;
    qint64 stated = 0;
    qint64 computed = 0;
    qint64 difference = 0;  // stated - computed
    QString status;         // "anker", "stimmig" or "abweichung"
    std::vector<Candidate> explanation;
    QString explanation_text;  // German; empty when none
};

struct BalanceGap {
    qint64 account_id = 0;
    QString from;  // the first and last day no import of the account covers
    QString to;
    qint64 cents = 0;  // the bookings missing there
    QString text;      // "Lücke zwischen 01.02.2025 und 28.02.2025: es fehlen Buchungen über -50,00 €."
};

struct CashNegative {
    qint64 account_id = 0;
    QString date;
    qint64 balance = 0;
    QString text;  // "Kassenbestand negativ am 01.06.2025: -30,00 €."
};

struct BalanceReport {
    std::vector<BalanceCheck> checks;  // by account, then the day each holds at
    std::vector<BalanceGap> gaps;
    std::vector<CashNegative> cash_negative;  // every day with bookings whose end is below zero
    // No balance differs, no gap, no cash account below zero.
    bool all_agree() const;
    bool has_points() const { return !checks.empty(); }
};

BalanceReport check_balances(std::optional<qint64> account_id = std::nullopt);

// A balance the user gives. Throws std::invalid_argument for a bad date or kind.
qint64 add_balance_point(qint64 account_id, const QString& iso_date, qint64 cents, const QString& kind,
                         const QString& note = QString());
void delete_balance_point(qint64 point_id);

// The account's end-of-day balance on each day with a booking or a balance
// point, from its anchor on (from zero where it has none).
struct BalanceDay {
    QString date;
    qint64 cents = 0;
};
std::vector<BalanceDay> balance_history(qint64 account_id);

// Imports a row that was skipped as a duplicate after all, as a booking of
// the row's account under the next free occurrence hash. Gives the new booking's id.
qint64 take_skipped_row(qint64 skipped_row_id);

}  // namespace balance_service
