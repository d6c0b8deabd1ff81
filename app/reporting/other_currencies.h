#pragma once
// The bookings the evaluations leave out: those in another currency, and the
// legs of money moved between the user's own accounts.
#include <QString>
#include <QStringList>

#include <optional>

namespace reporting {

struct OtherCurrencies {
    qint64 booking_count = 0;
    QStringList currencies;     // as stored, upper case, sorted; "?" for an unreadable code
    qint64 transfer_legs = 0;   // legs of confirmed transfers (in euros)
    qint64 transfer_cents = 0;  // the money they moved: the larger of what came in and what went out
};

// Bookings of the period and account (inclusive ISO bounds, absent: no bound) whose
// currency is neither euro nor empty, and the transfer legs among the euro ones.
OtherCurrencies other_currency_bookings(const std::optional<QString>& date_from = std::nullopt,
                                        const std::optional<QString>& date_to = std::nullopt,
                                        std::optional<qint64> account_id = std::nullopt,
                                        const QString& date_basis = QStringLiteral("booking"));

// "2 Buchungen in anderer Währung (USD) nicht enthalten", "Umbuchungen (nicht in
// Einnahmen und Ausgaben): 12 Buchungen, 4.500,00 €", joined by ". "; empty when nothing was left out.
QString other_currency_note(const OtherCurrencies& left_out);

}  // namespace reporting
