/*
 * Holds the text rules that turn raw statement fields into table cells: testing an IBAN, joining
 * fixed-width pieces, cutting tagged parts out of a remittance text and normalising amounts. The
 * functions keep no state and depend only on their arguments and on constants. Input that does not
 * fit is reported through the return value, as false, an empty text or nullopt, and the caller
 * decides whether that is an error.
 */
#include "app/import_service/statement_booking.h"

#include "app/import_service/import_table.h"
#include "app/import_service/xlsx_reader.h"
#include "app/text.h"

#include <QRegularExpression>

namespace import_service {

namespace {

// The tags German banks put in front of the parts of a SEPA remittance text.
const QStringList SEPA_TAGS = {
    QStringLiteral("EREF+"), QStringLiteral("KREF+"), QStringLiteral("MREF+"), QStringLiteral("CRED+"),
    QStringLiteral("DEBT+"), QStringLiteral("SVWZ+"), QStringLiteral("ABWA+"), QStringLiteral("ABWE+"),
    QStringLiteral("COAM+"), QStringLiteral("OAMT+"), QStringLiteral("IBAN+"), QStringLiteral("BIC+"),
};

// Where the next tag after `from` starts, or the text's end.
qsizetype next_tag(const QString& text, qsizetype from) {
    // Starting from the text's end means that a text without a further tag yields everything up to
    // its end in sepa_tag_value.
    qsizetype best = text.size();
    for (const QString& tag : SEPA_TAGS) {
        const qsizetype at = text.indexOf(tag, from);
        if (at >= 0 && at < best) best = at;
    }
    return best;
}

// QChar::isDigit would also accept digits of other scripts, for which subtracting '0' does not
// give the digit's value.
bool is_ascii_digit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

}  // namespace

qint64 max_statement_bookings() {
    // Counts the optional columns too, so the bound still holds for a table that has them all.
    const qint64 columns = BANK_REQUIRED_COLUMNS.size() + OPTIONAL_IMPORT_COLUMNS.size();
    return XlsxLimits{}.max_cells / columns;
}

bool is_iban(const QString& text) {
    if (text.size() < 15 || text.size() > 34) return false;
    auto upper = [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); };
    if (!upper(text[0]) || !upper(text[1]) || !is_ascii_digit(text[2]) || !is_ascii_digit(text[3])) return false;
    // Country and check digits move to the end; letters count as 10..35.
    const QString moved = text.mid(4) + text.left(4);
    // The rearranged number can have far more digits than an integer holds, so only its remainder
    // is carried along. A letter stands for two digits and shifts by 100: after remainder 5, "D"
    // (13) gives 513 % 97 = 28.
    int remainder = 0;
    for (QChar c : moved) {
        if (is_ascii_digit(c)) {
            remainder = (remainder * 10 + (c.unicode() - '0')) % 97;
        } else if (upper(c)) {
            remainder = (remainder * 100 + (c.unicode() - 'A' + 10)) % 97;
        } else {
            return false;
        }
    }
    return remainder == 1;
}

QString join_pieces(const QStringList& pieces, int width) {
    QString out;
    qsizetype previous_width = -1;
    for (const QString& piece : pieces) {
        if (piece.isEmpty()) continue;
        // With width 5, "ABCDE" and "FG" join to "ABCDEFG", but "ABC" and "FG" to "ABC FG". No
        // blank is added where either side already has one at the seam. Empty pieces are skipped
        // and do not change previous_width.
        if (!out.isEmpty() && previous_width < width && !text::is_space(out.back().unicode()) &&
            !text::is_space(piece.front().unicode())) {
            out.append(QLatin1Char(' '));
        }
        out.append(piece);
        previous_width = piece.size();
    }
    return text::trim(out);
}

QString sepa_tag_value(const QString& remittance, const QString& tag) {
    // Takes the first occurrence, and the match is case-sensitive. In "EREF+12SVWZ+Miete" the
    // value of "EREF+" is "12".
    const qsizetype at = remittance.indexOf(tag);
    if (at < 0) return QString();
    const qsizetype from = at + tag.size();
    return text::trim(remittance.mid(from, next_tag(remittance, from) - from));
}

QString sepa_purpose(const QString& remittance) {
    if (!remittance.contains(QLatin1String("SVWZ+"))) return text::trim(remittance);
    return sepa_tag_value(remittance, QStringLiteral("SVWZ+"));
}

// With a comma as separator and negative set, "0012,50" gives "-12.50". Thousands separators and
// signs in the text are refused, because the scan must reach its end with digits and one separator
// alone.
std::optional<QString> signed_amount_text(const QString& digits, QChar decimal, bool negative) {
    const QString t = text::trim(digits);
    qsizetype i = 0;
    QString whole;
    while (i < t.size() && is_ascii_digit(t[i])) whole.append(t[i++]);
    QString fraction;
    if (i < t.size() && t[i] == decimal) {
        ++i;
        while (i < t.size() && is_ascii_digit(t[i])) fraction.append(t[i++]);
    }
    // Up to 13 whole and 5 fraction digits: more than any account holds, and
    // still exact as a decimal the import reads.
    if (i != t.size() || (whole.isEmpty() && fraction.isEmpty()) || fraction.size() > 5) return std::nullopt;
    while (whole.size() > 1 && whole.front() == QLatin1Char('0')) whole.remove(0, 1);
    // An amount may start with its separator: ",5" becomes "0.5".
    if (whole.isEmpty()) whole = QStringLiteral("0");
    // Measured after the leading zeros are gone, so zero padding does not count towards the 13
    // digits.
    if (whole.size() > 13) return std::nullopt;
    // A zero has no sign, whichever side the file books it on.
    const bool zero = whole == QLatin1String("0") && !fraction.contains(QRegularExpression(QStringLiteral("[1-9]")));
    QString out = negative && !zero ? QStringLiteral("-") : QString();
    out += whole;
    if (!fraction.isEmpty()) out += QLatin1Char('.') + fraction;
    return out;
}

}  // namespace import_service
