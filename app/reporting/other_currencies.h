#pragma once
// The bookings the euro evaluations leave out: those in another currency.
#include <QString>
#include <QStringList>

#include <optional>

namespace reporting {

struct OtherCurrencies {
    qint64 booking_count = 0;
    QStringList currencies;  // as stored, upper case, sorted; "?" for an unreadable code
};

// Bookings of the period and account (inclusive ISO bounds, absent: no bound) whose
// currency is neither euro nor empty.
OtherCurrencies other_currency_bookings(const std::optional<QString>& date_from = std::nullopt,
                                        const std::optional<QString>& date_to = std::nullopt,
                                        std::optional<qint64> account_id = std::nullopt,
                                        const QString& date_basis = QStringLiteral("booking"));

// "2 Buchungen in anderer Währung (USD) nicht enthalten"; empty when nothing was left out.
QString other_currency_note(const OtherCurrencies& left_out);

}  // namespace reporting
