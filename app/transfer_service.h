#pragma once
// Money moved between the user's own accounts: proposals found from the
// stored bookings, pairs the user confirms or rejects, and the legs the
// evaluations leave out. A pair is kept by each leg's account and duplicate
// hash, so it outlives a replace of either import; transactions.transfer_id
// marks the legs that are stored now.
#include "app/database.h"

#include <QString>
#include <QStringList>

#include <exception>

#include <optional>
#include <vector>

namespace transfer_service {

inline constexpr int DEFAULT_MAX_DAYS = 5;
inline constexpr int MAX_MAX_DAYS = 14;
// "Höchster Abstand in Tagen", 0 to 14; stored as the settings key transfer_max_days.
int max_days();
void set_max_days(int days);

struct Leg {
    qint64 id = 0;
    qint64 account_id = 0;
    QString account_name;
    QString date;  // booking date, else value date
    qint64 cents = 0;
};

struct Proposal {
    Leg out;              // the booking out (negative)
    Leg in;               // the booking in (positive)
    qint64 cents = 0;     // the amount moved, positive
    int days = 0;         // days apart
    QString certainty;    // "sicher", "wahrscheinlich" or "mehrdeutig"
    QStringList reasons;  // keys: iban_beide, iban_einseitig, zweck, bargeld, gleicher_tag
    int strength = 0;
    QString reasons_text() const;  // "IBAN beider Konten, gleicher Tag"
};

// Every proposal over all accounts, strongest first. Each booking is in at
// most one proposal; rejected pairs, split bookings and legs already paired are left out.
std::vector<Proposal> detect(std::optional<int> max_days = std::nullopt);

// Throws TransferError with a German message when a leg is gone or already paired.
class TransferError : public std::exception {
public:
    explicit TransferError(QString message) : message_(std::move(message)), bytes_(message_.toUtf8()) {}
    const QString& message() const { return message_; }
    const char* what() const noexcept override { return bytes_.constData(); }

private:
    QString message_;
    QByteArray bytes_;
};

void confirm(qint64 out_id, qint64 in_id);
// One leg whose other account is not kept ("Gegenkonto wird nicht erfasst").
void confirm_single(qint64 booking_id);
void reject(qint64 out_id, qint64 in_id);
// Ends the pair the booking belongs to; false when it belongs to none.
bool dissolve(qint64 booking_id);

struct Pair {
    std::optional<qint64> out_id;
    std::optional<qint64> in_id;
    qint64 cents = 0;
};
// The confirmed pairs whose legs are stored, by their first leg's id.
std::vector<Pair> list_pairs();

// After bookings went (a deleted import or booking) or came back (a replace):
// pairs with a leg that is no longer stored end, and the stored legs of the
// others are marked again. Gives the number of pairs that ended. Runs on the
// caller's open transaction.
int refresh_legs(database::Connection& conn);

// "1 Umbuchung wurde aufgelöst." / "2 Umbuchungen wurden aufgelöst."; empty for 0.
QString dissolved_message(int count);

}  // namespace transfer_service
