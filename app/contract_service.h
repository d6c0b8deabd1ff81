#pragma once
// Recurring payments found in the stored bookings: contracts and
// subscriptions going out, regular payments coming in. Each series has an
// interval, its amount and yearly cost, its price changes and the payments
// that are missing. Nothing is stored: it is found from the history when asked.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace contract_service {

// Keys as the harness prints them: woechentlich, zweiwoechentlich, monatlich,
// zweimonatlich, vierteljaehrlich, halbjaehrlich, jaehrlich.
QString interval_label(const QString& key);  // "monatlich", "vierteljährlich", ...
// Keys aktiv, preis_geaendert, zahlung_fehlt, beendet.
QString status_label(const QString& key);  // "aktiv", "Preis geändert", "Zahlung fehlt", "beendet"

struct PriceChange {
    QString date;  // ISO, the first payment at the new price
    qint64 old_cents = 0;
    qint64 new_cents = 0;
    QString text;  // "Preiserhöhung am 01.03.2025: 54,00 € → 59,00 € (+9,3 %)"
};

struct Contract {
    QString name;  // the party as most of its bookings write it
    qint64 account_id = 0;
    QString account_name;
    QString interval;                   // key, see above
    qint64 amount = 0;                  // the current amount, signed (money in positive)
    qint64 yearly = 0;                  // amount times the periods of a year
    QString first_date;                 // ISO
    QString last_date;                  // ISO
    QString next_date;                  // ISO; empty for an ended contract
    QString status;                     // key, see above
    std::optional<qint64> category_id;  // the one most of its bookings have
    std::vector<qint64> booking_ids;
    std::optional<PriceChange> price_change;  // the latest one
    int missed = 0;                           // expected payments past their day, after the last one
    bool incoming() const { return amount > 0; }
};

// Per account, oldest series first. `today` decides what is missing (the clock's day when not given).
std::vector<Contract> detect(std::optional<qint64> account_id = std::nullopt,
                             std::optional<QString> today = std::nullopt);

// The yearly cost of all active contracts going out, positive ("Laufende Verträge: 2.874,40 € im Jahr").
qint64 yearly_cost_of_running(const std::vector<Contract>& contracts);

}  // namespace contract_service
