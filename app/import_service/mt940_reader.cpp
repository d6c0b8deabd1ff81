/*
 * Reads MT940 account statements from raw bytes into accounts, stated balances and bookings. The
 * decoded text is split into lines, the lines are gathered into tagged fields, and each finished
 * field goes to the statement that is open: a :61: adds a movement, and an :86: directly after it
 * supplies the texts. A statement is checked and handed to the result only when it ends, at a "-"
 * line, at the next :20: or at the end of the text. Structural errors leave as an exception, so a
 * caller gets the bookings of the whole file or none, while a balance that merely cannot be read
 * is left out.
 */
#include "app/import_service/mt940_reader.h"

#include "app/import_service/csv_reader.h"
#include "app/formatting.h"
#include "app/text.h"

#include <QDate>

#include <optional>

namespace import_service {

namespace {

// Callers count on this not returning: what follows a failed check reads characters and dates that
// the check was to guarantee.
[[noreturn]] void fail(const QString& detail) { throw StatementFormatError(detail); }

// ASCII digits only; QChar::isDigit() would also accept the digits of other scripts.
bool is_digit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool is_upper(QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); }

// Empty text is not a number. A cut such as left(6) may come out shorter than asked, so callers
// check the length as well.
bool all_digits(QStringView s) {
    for (QChar c : s) {
        if (!is_digit(c)) return false;
    }
    return !s.isEmpty();
}

// One tagged field with its continuation lines. The first entry of `lines` is the text behind the
// tag; `line` is the 1-based number of the line with the tag, for messages.
struct Field {
    QString tag;  // "61", "28C"
    qint64 line = 0;
    QStringList lines;
};

// ":61:" ... at the start of a line: the tag, or nothing.
std::optional<QString> field_tag(const QString& line) {
    if (line.size() < 4 || line[0] != QLatin1Char(':') || !is_digit(line[1]) || !is_digit(line[2])) {
        return std::nullopt;
    }
    // `end` is where the closing colon must stand: 3 for ":61:", 4 for ":28C:" because of the
    // letter. Something like ":611:" is no tag and stays ordinary text.
    qsizetype end = 3;
    if (is_upper(line[3])) end = 4;
    if (end >= line.size() || line[end] != QLatin1Char(':')) return std::nullopt;
    return line.mid(1, end - 1);
}

QString at_line(qint64 line) { return QStringLiteral("Zeile %1").arg(line); }

// YYMMDD; the century follows the usual window of two-digit years.
QDate short_date(QStringView digits) {
    const int yy = digits.left(2).toInt();
    // 79 becomes 2079 and 80 becomes 1980. An impossible month or day gives an invalid QDate,
    // which the callers have to test for.
    const int year = yy < 80 ? 2000 + yy : 1900 + yy;
    return QDate(year, digits.mid(2, 2).toInt(), digits.mid(4, 2).toInt());
}

// MMDD of the entry date, in the year that puts it nearest the value date
// (an entry on 2 January for a value date of 31 December is in the next year).
QDate entry_date_near(QStringView digits, const QDate& value) {
    const int month = digits.left(2).toInt();
    const int day = digits.mid(2, 2).toInt();
    QDate best;
    // Three years are tried, and a day that does not exist in one of them is skipped: 0229 for a
    // value date of 1 March 2023 can only become 29 February 2024. If no year fits, as with 0230,
    // the result is invalid and the caller refuses the field.
    for (int year = value.year() - 1; year <= value.year() + 1; ++year) {
        const QDate candidate(year, month, day);
        if (!candidate.isValid()) continue;
        if (!best.isValid() || qAbs(candidate.daysTo(value)) < qAbs(best.daysTo(value))) best = candidate;
    }
    return best;
}

// A booking on its way to the result. The type code and the details wait here because only the end
// of the statement shows whether an :86: has supplied a booking text.
struct Movement {
    StatementBooking booking;
    qint64 line = 0;
    QString type_code;
    QString details;  // second line of :61:
};

// Takes the first line of :61: apart from left to right; `pos` is the first character not yet
// used, so the order of the steps is the order of the parts. "2312310102DR1234,56NTRF" gives the
// value date 2023-12-31, the booking date 2024-01-02, a debit, the skipped letter R, the amount
// 1234,56 and the type code NTRF.
Movement read_movement(const Field& field) {
    const QString where = at_line(field.line);
    const QString s = text::trim(field.lines.value(0));
    Movement m;
    m.line = field.line;
    qsizetype pos = 0;
    if (s.size() < 6 || !all_digits(QStringView(s).left(6))) {
        fail(QStringLiteral("%1: Das Valutadatum im Feld :61: fehlt oder ist ungültig.").arg(where));
    }
    const QDate value = short_date(QStringView(s).left(6));
    if (!value.isValid()) {
        fail(QStringLiteral("%1: Ungültiges Valutadatum „%2“ im Feld :61:.").arg(where, s.left(6)));
    }
    pos = 6;
    // The entry date is optional; without it the booking date equals the value date.
    QDate booking = value;
    // Four digits here can only be the entry date, since without one the credit or debit letter
    // follows at once.
    if (s.size() >= 10 && all_digits(QStringView(s).mid(6, 4))) {
        booking = entry_date_near(QStringView(s).mid(6, 4), value);
        if (!booking.isValid()) {
            fail(QStringLiteral("%1: Ungültiges Buchungsdatum „%2“ im Feld :61:.").arg(where, s.mid(6, 4)));
        }
        pos = 10;
    }
    // C credit, D debit, RC reversal of a credit (a debit), RD reversal of a debit (a credit).
    bool negative = false;
    if (s.mid(pos, 2) == QLatin1String("RC")) {
        negative = true;
        pos += 2;
    } else if (s.mid(pos, 2) == QLatin1String("RD")) {
        pos += 2;
    } else if (s.mid(pos, 1) == QLatin1String("C")) {
        pos += 1;
    } else if (s.mid(pos, 1) == QLatin1String("D")) {
        negative = true;
        pos += 1;
    } else {
        fail(QStringLiteral("%1: Das Soll/Haben-Kennzeichen im Feld :61: fehlt oder ist unbekannt.").arg(where));
    }
    if (pos < s.size() && is_upper(s[pos])) ++pos;               // the funds code, the last letter of the currency
    while (pos < s.size() && s[pos] == QLatin1Char(' ')) ++pos;  // some banks put blanks around the amount
    const qsizetype amount_start = pos;
    while (pos < s.size() && (is_digit(s[pos]) || s[pos] == QLatin1Char(','))) ++pos;
    const QString amount = s.mid(amount_start, pos - amount_start);
    while (pos < s.size() && s[pos] == QLatin1Char(' ')) ++pos;
    // The amount must end the line or run into a capital letter, the start of the type code. This
    // catches a run cut short by a foreign character: "1.234,56" stops at the point after "1".
    const bool followed_well = pos == s.size() || is_upper(s[pos]);
    const std::optional<QString> amount_text = signed_amount_text(amount, QLatin1Char(','), negative);
    // Exactly one comma is required, so an amount without one is refused. That test also has to
    // stand before amount.front(), which must not be called on empty text.
    if (amount.count(QLatin1Char(',')) != 1 || amount.size() > 15 || !followed_well || !amount_text ||
        !is_digit(amount.front())) {
        // What the writer meant as the amount: the run of digits, separators and signs.
        qsizetype shown_end = amount_start;
        // Looks again from the same start with a wider set of characters, so that for "1.234,56"
        // the message shows the whole amount and not just "1". At most 20 characters are shown.
        while (shown_end < s.size() && shown_end - amount_start < 20 &&
               (is_digit(s[shown_end]) || QStringLiteral(",.+-").contains(s[shown_end]))) {
            ++shown_end;
        }
        if (shown_end == amount_start) fail(QStringLiteral("%1: Der Betrag im Feld :61: fehlt.").arg(where));
        fail(QStringLiteral("%1: Ungültiger Betrag „%2“ im Feld :61:.")
                 .arg(where, s.mid(amount_start, shown_end - amount_start)));
    }
    m.booking.amount = *amount_text;
    // finish_statement() compares these dates as text, which works only because year, month and
    // day stand in this order with leading zeros.
    m.booking.value_date = value.toString(QStringLiteral("yyyy-MM-dd"));
    m.booking.booking_date = booking.toString(QStringLiteral("yyyy-MM-dd"));
    m.type_code = s.mid(pos, 4);
    // The lines after the first are joined without a separator; a field of one line gives empty
    // details.
    m.details = text::trim(field.lines.mid(1).join(QString()));
    return m;
}

// The sub-fields of a structured :86: ("166?00GUTSCHRIFT?20EREF+..."), lines joined.
void read_structured_details(const QString& all, qint64 line, StatementBooking& booking) {
    const QString where = at_line(line);
    QStringList purpose;
    QStringList name;
    QStringList extra;
    // Skips the three-digit code. read_details() has made sure that a "?" follows it, so the loop
    // starts on a sub-field mark.
    qsizetype pos = 3;
    while (pos < all.size()) {
        // After each round `pos` stands on a complete mark or at the end, so in practice this
        // refuses a text whose very first mark is not "?" and two digits.
        if (all[pos] != QLatin1Char('?') || pos + 2 >= all.size() || !is_digit(all[pos + 1]) ||
            !is_digit(all[pos + 2])) {
            fail(QStringLiteral("%1: Das Feld :86: ist nicht in Unterfelder (?00, ?20 …) gegliedert.").arg(where));
        }
        const int code = QStringView(all).mid(pos + 1, 2).toInt();
        qsizetype end = pos + 3;
        // A question mark ends the value only when two digits follow. In "?20WARUM?JA?21NEIN" the
        // first value is "WARUM?JA".
        while (end < all.size() && !(all[end] == QLatin1Char('?') && end + 2 < all.size() && is_digit(all[end + 1]) &&
                                     is_digit(all[end + 2]))) {
            ++end;
        }
        // Only the right end is trimmed here. Leading blanks of purpose and name pieces must
        // survive until join_pieces() puts the pieces together; the single-valued sub-fields are
        // trimmed on both sides below.
        const QString value = text::trim_right(all.mid(pos + 3, end - pos - 3));
        if (code == 0) {
            booking.booking_text = text::trim(value);
        } else if ((code >= 20 && code <= 29) || (code >= 60 && code <= 63)) {
            // Pieces are collected in the order of the file, not sorted by their number.
            purpose.append(value);
        } else if (code == 30) {
            booking.party_bic = text::trim(value);
        } else if (code == 31) {
            booking.party_iban = text::trim(value);
        } else if (code == 32 || code == 33) {
            name.append(value);
        } else if (code != 10 && code != 34 && !text::is_blank(value)) {
            // ?10 journal number and ?34 text key extension say nothing; what other banks put
            // into sub-fields of their own stays readable in the purpose.
            extra.append(text::trim(value));
        }
        pos = end;
    }
    // The joined text is kept beside the purpose made from it, because the search for ABWA+ and
    // ABWE+ below needs the text with its tags.
    const QString remittance = join_pieces(purpose, 27);
    booking.purpose = sepa_purpose(remittance);
    if (!extra.isEmpty()) {
        extra.prepend(booking.purpose);
        // An empty purpose would otherwise leave a leading blank in the joined text.
        extra.removeAll(QString());
        booking.purpose = extra.join(QStringLiteral(" "));
    }
    booking.party_name = join_pieces(name, 27);
    // Without a named party the ultimate one stands in, as in the XML statements.
    if (booking.party_name.isEmpty()) booking.party_name = sepa_tag_value(remittance, QStringLiteral("ABWA+"));
    // ABWE+ is asked only when ABWA+ has given no name either; if both are missing the party name
    // stays empty.
    if (booking.party_name.isEmpty()) booking.party_name = sepa_tag_value(remittance, QStringLiteral("ABWE+"));
}

// The tags of the slash-structured :86: other banks write
// ("/TRTP/SEPA Credit Transfer/IBAN/NL.../BIC/.../NAME/.../REMI/.../EREF/...").
const QStringList SLASH_TAGS = {
    QStringLiteral("TRTP"),    QStringLiteral("IBAN"),      QStringLiteral("BIC"),  QStringLiteral("NAME"),
    QStringLiteral("REMI"),    QStringLiteral("EREF"),      QStringLiteral("MARF"), QStringLiteral("CSID"),
    QStringLiteral("ORDP"),    QStringLiteral("BENM"),      QStringLiteral("ULTD"), QStringLiteral("ULTC"),
    QStringLiteral("ULTB"),    QStringLiteral("PURP"),      QStringLiteral("RTRN"), QStringLiteral("CNTP"),
    QStringLiteral("ADDR"),    QStringLiteral("ISDT"),      QStringLiteral("SVCL"), QStringLiteral("ACCW"),
    QStringLiteral("CDTRREF"), QStringLiteral("CDTRREFTP"), QStringLiteral("PREF"),
};

// Each known "/TAG/" and the text up to the next one; nothing unless the text starts with one.
std::vector<std::pair<QString, QString>> slash_tagged(const QString& all) {
    std::vector<std::pair<QString, QString>> parts;
    const QString t = text::trim(all);
    // The known tag that starts at this position, or empty text. Unknown words between slashes
    // count as ordinary text, so a remittance such as "RE/2024/17" is not torn apart.
    auto tag_at = [&](qsizetype at) -> QString {
        if (at >= t.size() || t[at] != QLatin1Char('/')) return QString();
        const qsizetype close = t.indexOf(QLatin1Char('/'), at + 1);
        if (close < 0) return QString();
        const QString tag = t.mid(at + 1, close - at - 1);
        return SLASH_TAGS.contains(tag) ? tag : QString();
    };
    if (tag_at(0).isEmpty()) return parts;
    // From here on `at` stands on a known tag at the top of each round: the first was just
    // checked, and the inner search stops only at the next one or at the end. So the tag is not
    // empty and the loop moves forward.
    qsizetype at = 0;
    while (at < t.size()) {
        const QString tag = tag_at(at);
        // The 2 stands for the slashes around the tag: behind "/IBAN/" at position 0 the value
        // starts at 6.
        const qsizetype from = at + tag.size() + 2;
        qsizetype next = from;
        while (next < t.size() && tag_at(next).isEmpty()) ++next;
        // Slashes left over before the next tag are cut off: "/NAME/X//REMI/Y" gives "X" for NAME.
        QString value = t.mid(from, next - from);
        while (value.endsWith(QLatin1Char('/'))) value.chop(1);
        parts.emplace_back(tag, text::trim(value));
        at = next;
    }
    return parts;
}

// For NAME, IBAN and BIC the first filled value counts and later ones are ignored; for TRTP the
// last one counts; REMI texts are all gathered in order. The other known tags fill nothing, yet
// they must be recognised so that their text does not run into the value before them.
void read_slash_tagged(const std::vector<std::pair<QString, QString>>& parts, StatementBooking& booking) {
    QStringList purpose;
    for (const auto& [tag, value] : parts) {
        if (value.isEmpty()) continue;
        if (tag == QLatin1String("NAME") && booking.party_name.isEmpty()) {
            booking.party_name = value;
        } else if (tag == QLatin1String("IBAN") && booking.party_iban.isEmpty()) {
            booking.party_iban = QString(value).remove(QLatin1Char(' '));
        } else if (tag == QLatin1String("BIC") && booking.party_bic.isEmpty()) {
            booking.party_bic = value;
        } else if (tag == QLatin1String("TRTP")) {
            booking.booking_text = value;
        } else if (tag == QLatin1String("REMI")) {
            // "USTD//" marks unstructured remittance text.
            QString remittance = value;
            if (remittance.startsWith(QLatin1String("USTD//"))) remittance = remittance.mid(6);
            purpose.append(remittance);
        }
    }
    booking.purpose = purpose.join(QStringLiteral(" "));
}

void read_details(const Field& field, Movement& m) {
    // Joined without a separator, since a sub-field mark or a tag may be broken across two lines.
    const QString all = field.lines.join(QString());
    // The forms are told apart by how the text begins: three digits and "?" for sub-fields, a
    // known "/TAG/" for the slash form, and anything else is plain purpose text. An empty result
    // of slash_tagged() means the slash form does not apply.
    const bool structured = all.size() >= 4 && all_digits(QStringView(all).left(3)) && all[3] == QLatin1Char('?');
    if (structured) {
        read_structured_details(all, field.line, m.booking);
        return;
    }
    if (const auto slashed = slash_tagged(all); !slashed.empty()) {
        read_slash_tagged(slashed, m.booking);
    } else {
        // Plain text goes on line by line, not from the joined text, so that join_pieces() sees
        // where each line ended.
        QStringList lines;
        for (const QString& line : field.lines) lines.append(text::trim(line));
        m.booking.purpose = join_pieces(lines, 65);
    }
}

// What has been gathered since the last :20:. `opening` and `closing` record that the field was
// there, even if its balance could not be read and is missing from `balances`.
struct Statement {
    qint64 line = 0;
    QString account;
    QString currency;
    bool opening = false;
    bool closing = false;
    std::vector<StatedBalance> balances;
    std::vector<Movement> movements;
    int movement_fields = 0;
};

// A balance field (:60F:, :62F: ...): C/D, YYMMDD, currency, amount. Nothing
// when it cannot be read: such a balance is not checked.
std::optional<StatedBalance> balance_of_field(const QString& first, const QString& kind) {
    // In "C240131EUR1234,56" the mark is at 0, the date at 1 to 6, the currency at 7 to 9 and the
    // amount from 10 on. Eleven characters are thus the least that leaves room for an amount.
    if (first.size() < 11) return std::nullopt;
    const QDate date = short_date(QStringView(first).mid(1, 6));
    if (!date.isValid()) return std::nullopt;
    const std::optional<QString> amount =
        signed_amount_text(text::trim(first.mid(10)), QLatin1Char(','), first[0] == QLatin1Char('D'));
    if (!amount) return std::nullopt;
    StatedBalance b;
    b.date = date.toString(QStringLiteral("yyyy-MM-dd"));
    b.cents = formatting::to_cents(amount->toDouble());
    b.currency = first.mid(7, 3);
    // The opening carries the day of the previous closing and holds at its end.
    b.kind = kind;
    return b;
}

QString account_of(const QString& field_text) {
    QString id = text::trim(field_text);
    id.remove(QLatin1Char(' '));
    const QString upper = id.toUpper();
    // The whole text is tested first and only then without its last three characters, so a
    // complete IBAN is not shortened. What is no IBAN either way keeps its own spelling, apart
    // from the blanks.
    if (is_iban(upper)) return upper;
    // Some banks add the account's currency to the IBAN.
    if (upper.size() > 3 && is_iban(upper.left(upper.size() - 3))) return upper.left(upper.size() - 3);
    return id;
}

// Holds the state of one pass over one text. The counters are not reset and `content` is only
// added to, so each text needs a reader of its own.
class Mt940Reader {
public:
    // Accounts, balances and bookings arrive here only through finish_statement(), after the
    // checks of their statement.
    StatementContent content;

    void read(const QString& text) {
        content.format_name = QStringLiteral("MT940");
        // Old Mac line ends: a carriage return alone ends each line.
        const QChar line_end = !text.contains(QLatin1Char('\n')) && text.contains(QLatin1Char('\r'))
                                   ? QLatin1Char('\r')
                                   : QLatin1Char('\n');
        const QStringList lines = text.split(line_end);
        // Lines above the first statement are skipped only when a statement follows.
        bool has_reference = false;
        for (const QString& line : lines) has_reference = has_reference || line.startsWith(QLatin1String(":20:"));
        // The field still being gathered. It can be taken only when the next tag, an end line or
        // the end of the text shows that no continuation line follows.
        std::optional<Field> field;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QString line = lines[i];
            // With CRLF line ends the split leaves the carriage return on each line.
            if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
            const qint64 number = i + 1;
            if (const std::optional<QString> tag = field_tag(line)) {
                if (field) take(*field);
                // The 2 skips both colons: for ":61:" the content starts at position 4.
                field = Field{*tag, number, {line.mid(tag->size() + 2)}};
                continue;
            }
            const QString trimmed = text::trim(line);
            // Tested before the line is added to the open field, or the end mark would become part
            // of the last field's text. The field has to be taken before the statement is
            // finished, as it may be the closing balance.
            if (trimmed == QLatin1String("-") || trimmed == QLatin1String("-}")) {
                if (field) take(*field);
                field.reset();
                finish_statement();
                continue;
            }
            if (trimmed.isEmpty()) continue;
            if (field) {
                // The line is kept as it is, blanks included; each reader of a field decides what
                // to trim.
                field->lines.append(line);
                continue;
            }
            // The transmission envelope ({1:...}{2:...}{4:) carries nothing we read, nor
            // do the lines a bank writes above its first statement.
            if (trimmed.startsWith(QLatin1Char('{')) || (!statement_ && statements_ == 0 && has_reference)) continue;
            // Reached by stray text when no field is open, for example between two statements: the
            // leniency above ends with the first :20:.
            fail(QStringLiteral("%1: Text außerhalb eines MT940-Feldes.").arg(at_line(number)));
        }
        if (field) take(*field);
        // The last statement need not end with a "-" line. If one was there, no statement is open
        // and this does nothing. The checks below have to come after it, because statements are
        // counted on finishing.
        finish_statement();
        if (statements_ == 0) fail(QStringLiteral("Die Datei ist kein Kontoauszug im MT940-Format."));
        if (movement_fields_ == 0) fail(QStringLiteral("Die Datei enthält keinen Umsatz (Feld :61:)."));
    }

private:
    std::optional<Statement> statement_;
    int statements_ = 0;
    // Counts over all statements of the file, so the limit on bookings holds for the file as a
    // whole.
    qint64 movement_fields_ = 0;
    // The tag of the field taken before the current one. "61" here means that the open statement
    // has at least one movement, because finish_statement() clears the tag; the :86: branch relies
    // on this when it reaches for the last movement.
    QString previous_tag_;

    void take(const Field& field) {
        const QString& tag = field.tag;
        const QString first = text::trim(field.lines.value(0));
        if (tag == QLatin1String("20")) {
            // A new :20: also ends the statement before it, for files that do not write "-" lines.
            finish_statement();
            statement_ = Statement{};
            statement_->line = field.line;
        } else if (!statement_) {
            // All branches below use the open statement, so this test must stay ahead of them.
            fail(QStringLiteral("%1: Das Feld :%2: steht vor dem Beginn eines Auszugs (:20:).")
                     .arg(at_line(field.line), tag));
        } else if (tag == QLatin1String("25")) {
            statement_->account = account_of(first);
        } else if (tag == QLatin1String("60F") || tag == QLatin1String("60M")) {
            // C/D, YYMMDD, currency, amount.
            if (first.size() < 11 || (first[0] != QLatin1Char('C') && first[0] != QLatin1Char('D')) ||
                !all_digits(QStringView(first).mid(1, 6)) || !is_upper(first[7]) || !is_upper(first[8]) ||
                !is_upper(first[9])) {
                fail(QStringLiteral("%1: Der Anfangssaldo (:%2:) ist ungültig.").arg(at_line(field.line), tag));
            }
            // The bookings take their currency from here, as :61: does not state it in full. That
            // is why a malformed opening balance refuses the file, while one with only an
            // impossible date or amount is just not added to the balances.
            statement_->currency = first.mid(7, 3);
            statement_->opening = true;
            if (auto b = balance_of_field(first, QStringLiteral("eroeffnung"))) statement_->balances.push_back(*b);
        } else if (tag == QLatin1String("62F") || tag == QLatin1String("62M")) {
            // Set before the balance is read: an unreadable closing balance still proves that the
            // statement is complete.
            statement_->closing = true;
            if (auto b = balance_of_field(first, QStringLiteral("schluss"))) statement_->balances.push_back(*b);
        } else if (tag == QLatin1String("61")) {
            if (!statement_->opening) {
                fail(QStringLiteral("%1: Vor dem ersten Umsatz fehlt der Anfangssaldo (:60F:).")
                         .arg(at_line(field.line)));
            }
            ++movement_fields_;
            // Tested before the movement is read and stored, so a huge file stops at the limit.
            if (movement_fields_ > max_statement_bookings()) {
                fail(QStringLiteral("Die Datei enthält mehr als %1 Buchungen.").arg(max_statement_bookings()));
            }
            Movement m = read_movement(field);
            m.booking.currency = statement_->currency;
            // Stored at once, so that an :86: coming next can add its texts to the last movement.
            statement_->movements.push_back(std::move(m));
        } else if (tag == QLatin1String("86")) {
            // Only the :86: right after a :61: belongs to it; one after the balances is about the account.
            if (previous_tag_ == QLatin1String("61")) read_details(field, statement_->movements.back());
        }
        // Set last, because the branches above need the previous value. It also means that a
        // second :86: in a row is ignored.
        previous_tag_ = tag;
    }

    void finish_statement() {
        if (!statement_) return;
        // Moved out and closed first, so that a further call finds nothing open and returns.
        Statement s = std::move(*statement_);
        statement_.reset();
        previous_tag_.clear();
        ++statements_;
        const QString where = QStringLiteral("Der Auszug ab Zeile %1").arg(s.line);
        if (s.account.isEmpty()) fail(QStringLiteral("%1 nennt kein Konto (:25:).").arg(where));
        if (!s.opening) fail(QStringLiteral("%1 hat keinen Anfangssaldo (:60F:).").arg(where));
        // A file cut off in the middle typically lacks this field, so its bookings are refused as
        // a whole.
        if (!s.closing) {
            fail(QStringLiteral("%1 hat keinen Schlusssaldo (:62F:); die Datei ist vermutlich unvollständig.")
                     .arg(where));
        }
        // Several statements of one account name it only once in the result.
        if (!content.accounts.contains(s.account)) content.accounts.append(s.account);
        // :60F: should carry the day of the previous closing; many banks write
        // the statement's own day instead. Dated on or after a booking of the
        // statement, it can only hold before that day's bookings.
        QString first_booking;
        // The earliest booking date is searched for, since the order of the movements is not
        // relied on.
        for (const Movement& m : s.movements) {
            if (first_booking.isEmpty() || m.booking.booking_date < first_booking)
                first_booking = m.booking.booking_date;
        }
        // With a first booking on 2024-01-31, an opening balance dated 2024-01-31 is marked as
        // holding before that day's bookings; one dated 2024-01-30 stays valid for the end of its
        // day. Closing balances are left alone, and without bookings nothing is marked.
        for (StatedBalance& b : s.balances) {
            if (b.kind == QLatin1String("eroeffnung") && !first_booking.isEmpty() && b.date >= first_booking) {
                b.at_day_start = true;
            }
        }
        content.balances.insert(content.balances.end(), s.balances.begin(), s.balances.end());
        for (Movement& m : s.movements) {
            // Without ?00 the bank's supplementary details, else the transaction type ("NTRF").
            if (m.booking.booking_text.isEmpty()) {
                // Possible only now: while the fields are still coming in, an :86: could yet
                // supply the text.
                m.booking.booking_text = m.details.isEmpty() ? m.type_code : m.details;
            }
            content.bookings.push_back(std::move(m.booking));
        }
    }
};

// A UTF-8 byte order mark would stand before the first colon and keep ":20:" from being found at
// the start of the line.
QByteArray without_bom(const QByteArray& bytes) { return bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes; }

}  // namespace

// A ":20:" line soon followed by ":25:", after any envelope or lines of the bank's own.
bool looks_like_mt940(const QByteArray& bytes) {
    // Only the first 4096 bytes are examined, which keeps the test cheap for large files.
    const QByteArray head = without_bom(bytes.left(4096));
    bool reference = false;
    bool first = true;
    for (const QByteArray& line : head.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty()) continue;
        // As the very first text, ":20:" is enough on its own. This also covers files with bare
        // carriage returns, where the whole head is a single line here.
        if (first && trimmed.startsWith(":20:")) return true;
        first = false;
        if (trimmed.startsWith(":20:")) reference = true;
        if (reference && trimmed.startsWith(":25:")) return true;
    }
    return false;
}

StatementContent read_mt940(const QByteArray& bytes) {
    const QByteArray body = without_bom(bytes);
    // UTF-8 has to be tried first: Latin-1 has a character for every byte and would also accept
    // UTF-8 text, turning "ü" into "Ã¼".
    std::optional<QString> text = decode_text(body, QStringLiteral("utf-8"));
    if (!text) text = decode_text(body, QStringLiteral("latin1"));
    Mt940Reader reader;
    reader.read(*text);
    // A member of a local object is not moved on return by itself; without std::move all bookings
    // would be copied.
    return std::move(reader.content);
}

}  // namespace import_service
