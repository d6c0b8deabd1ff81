#pragma once
// The bookings of a sheet, all read at once and kept as the texts of their
// cells, packed. Read by id range on several threads, each range in table
// order, where reading in list order would fetch the same pages again and
// again; a million bookings hold a few hundred megabytes this way, several
// times less than as rows.
#include "app/reporting/transaction_rows.h"

#include <QString>
#include <QStringView>

#include <cstddef>
#include <optional>
#include <vector>

namespace export_service {

// One booking's cells; the texts point into the store. An absent text is empty.
struct BookingCells {
    qint64 id = 0;
    QStringView booking_date, value_date;  // as displayed
    QStringView party_name, party_iban, party_bic, booking_text, purpose;
    double amount = 0.0;
    QStringView currency;
    std::optional<double> balance_after;
    QStringView category_name;
    bool manual_changed = false;
};

class PackedBookings {
public:
    // Reads what list_transactions lists for `filter`. Throws database::Error.
    explicit PackedBookings(const reporting::BookingFilter& filter);

    std::size_t size() const { return places_.size(); }
    // The booking at `position` of the list; safe on several threads at once.
    BookingCells at(std::size_t position) const;

private:
    struct Text {
        quint32 offset = 0;
        quint32 size = 0;
    };
    enum Field {
        BOOKING_DATE,
        VALUE_DATE,
        PARTY_NAME,
        PARTY_IBAN,
        PARTY_BIC,
        BOOKING_TEXT,
        PURPOSE,
        CURRENCY,
        CATEGORY
    };
    static constexpr int FIELDS = CATEGORY + 1;
    struct Booking {
        qint64 id = 0;
        double amount = 0.0;
        double balance_after = 0.0;
        bool has_balance = false;
        bool manual_changed = false;
        Text texts[FIELDS];
    };
    // What one reading thread packed.
    struct Slice {
        QString texts;
        std::vector<Booking> bookings;
    };
    class Packer;

    std::vector<Slice> slices_;
    std::vector<reporting::VisitPlace> places_;  // list order
};

}  // namespace export_service
