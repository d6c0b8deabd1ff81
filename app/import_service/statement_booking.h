#pragma once
// One booking as the banks' standard formats (camt XML, MT940) carry it, and
// the text rules both readers share, so that the same booking read from either
// format gives the same cells.
#include "app/import_service/stated_balances.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

namespace import_service {

// A statement file that does not follow its format. `detail` is a German
// sentence naming the place (entry, line); the caller adds the file name.
class StatementFormatError : public std::runtime_error {
public:
    explicit StatementFormatError(const QString& detail) : std::runtime_error(detail.toStdString()), detail_(detail) {}
    const QString& detail() const { return detail_; }

private:
    QString detail_;
};

struct StatementBooking {
    QString booking_date;  // ISO date, may be empty when value_date is set
    QString value_date;    // ISO date, may be empty when booking_date is set
    QString party_name;
    QString party_iban;
    QString party_bic;
    QString booking_text;
    QString purpose;
    QString amount;  // signed, point as decimal separator: "-1234.56"
    QString currency;
};

// What one statement file gives.
struct StatementContent {
    std::vector<StatementBooking> bookings;
    int pending_skipped = 0;
    QStringList accounts;  // the own account of each statement (IBAN, else as written), in order, without repeats
    std::vector<StatedBalance> balances;  // the bank's own opening and closing balances
    QString format_name;
};

// Most bookings one file may give (the import table's cell bound over its columns).
qint64 max_statement_bookings();

// An IBAN: country, check digits that pass the modulo 97 test, account (no blanks).
bool is_iban(const QString& text);

// Joins fixed-width pieces of one text: directly after a piece that fills its
// width (the writer cut the text there), else with one blank.
QString join_pieces(const QStringList& pieces, int width);

// The purpose proper of a SEPA remittance text: the text after "SVWZ+" up to
// a following tag, or the whole text (tags kept) when there is none.
QString sepa_purpose(const QString& remittance);
// The value of one SEPA tag ("ABWA+" ...) in a remittance text, or empty.
QString sepa_tag_value(const QString& remittance, const QString& tag);

// A decimal amount as written in the files ("1234.5", "1234,50", "0,"), with
// `decimal` as its separator, made into the table's text with the sign.
// Nothing when the text is no such amount.
std::optional<QString> signed_amount_text(const QString& digits, QChar decimal, bool negative);

}  // namespace import_service
