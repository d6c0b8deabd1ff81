/*
 * Reads the bookings of a filter in one pass and later hands out the cells of any list position.
 * The constructor gives the visitor two callbacks: one sets up a packer per slice, the other packs
 * each row into its slice as it arrives. The visitor's result maps list positions to a slice and
 * an index in it, which at() follows to the booking and its texts.
 */
#include "app/export_service/packed_bookings.h"

#include "app/formatting.h"

#include <QHash>

#include <vector>

namespace export_service {

// Packs the bookings of one slice. Texts that repeat across bookings (days,
// currencies, booking texts, categories) are kept once per slice.
class PackedBookings::Packer {
public:
    explicit Packer(Slice& slice) : slice_(slice) {}

    void add(const reporting::TransactionRow& row) {
        Booking& booking = slice_.bookings.emplace_back();
        booking.id = row.id;
        booking.amount = row.amount;
        // The flag tells a missing balance from a real balance of 0.
        booking.has_balance = row.balance_after.has_value();
        booking.balance_after = row.balance_after.value_or(0.0);
        booking.manual_changed = row.manual_changed != 0;
        booking.texts[BOOKING_DATE] = date(row.booking_date);
        booking.texts[VALUE_DATE] = date(row.value_date);
        booking.texts[PARTY_NAME] = appended(row.party_name);
        booking.texts[PARTY_IBAN] = appended(row.party_iban);
        booking.texts[PARTY_BIC] = appended(row.party_bic);
        booking.texts[BOOKING_TEXT] = shared(row.booking_text);
        booking.texts[PURPOSE] = appended(row.purpose);
        booking.texts[CURRENCY] = shared(row.currency);
        booking.texts[CATEGORY] = shared(row.category_name);
    }

private:
    // The offset must be taken before the append: with 10 characters stored, a text of 3 gets
    // offset 10 and size 3.
    Text stored(QStringView text) {
        const Text at{quint32(slice_.texts.size()), quint32(text.size())};
        slice_.texts.append(text);
        return at;
    }
    Text appended(const std::optional<QString>& text) { return text ? stored(*text) : Text(); }
    // The first use stores the text and later ones return the same place, so a thousand bookings
    // in EUR keep those three letters once.
    Text shared(const QString& text) {
        auto it = shared_.constFind(text);
        if (it == shared_.constEnd()) it = shared_.insert(text, stored(text));
        return *it;
    }
    Text shared(const std::optional<QString>& text) { return text ? shared(*text) : Text(); }
    // Keyed by the stored form, so each distinct date is converted once per slice.
    Text date(const std::optional<QString>& iso) {
        if (!iso) return {};
        auto it = dates_.constFind(*iso);
        if (it == dates_.constEnd()) it = dates_.insert(*iso, stored(formatting::iso_to_display(*iso)));
        return *it;
    }

    Slice& slice_;
    QHash<QString, Text> shared_;
    QHash<QString, Text> dates_;  // by the stored date
};

PackedBookings::PackedBookings(const reporting::BookingFilter& filter) {
    std::vector<Packer> packers;
    places_ = reporting::visit_transactions_for_list(
        filter,
        [&](size_t slices) {
            // The packers hold references to these elements, so the vector gets its full size
            // first and must not grow while they work. Rows of different slices touch separate
            // packers and need no lock.
            slices_.resize(slices);
            packers.reserve(slices);
            for (Slice& slice : slices_) packers.emplace_back(slice);
        },
        [&](size_t slice, const reporting::TransactionRow& row) { packers[slice].add(row); });
    // Grown by doubling: kept as long as the export runs, so without the room to spare.
    for (Slice& slice : slices_) {
        slice.texts.squeeze();
        slice.bookings.shrink_to_fit();
    }
}

// The position must be below size(). A place with slice 1 and index 2 means the third booking of
// the second slice. The returned views are valid only while this store lives.
BookingCells PackedBookings::at(std::size_t position) const {
    const reporting::VisitPlace place = places_[position];
    const Slice& slice = slices_[place.slice];
    const Booking& booking = slice.bookings[place.index];
    const auto text = [&](Field field) {
        const Text& t = booking.texts[field];
        return QStringView(slice.texts).sliced(t.offset, t.size);
    };
    BookingCells cells;
    cells.id = booking.id;
    cells.booking_date = text(BOOKING_DATE);
    cells.value_date = text(VALUE_DATE);
    cells.party_name = text(PARTY_NAME);
    cells.party_iban = text(PARTY_IBAN);
    cells.party_bic = text(PARTY_BIC);
    cells.booking_text = text(BOOKING_TEXT);
    cells.purpose = text(PURPOSE);
    cells.amount = booking.amount;
    cells.currency = text(CURRENCY);
    if (booking.has_balance) cells.balance_after = booking.balance_after;
    cells.category_name = text(CATEGORY);
    cells.manual_changed = booking.manual_changed;
    return cells;
}

}  // namespace export_service
