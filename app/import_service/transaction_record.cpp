/*
 * Turns the cells of one import row into a TransactionRecord and writes that record out as JSON
 * and as a duplicate hash. Cells arrive either through RecordColumns, which looks up the column
 * positions once for many rows, or from a map; both ways end in the same build function, so
 * trimming and defaults are alike. JSON and hash text each exist twice, as a plain QString form
 * and as a UTF-8 form written straight into a byte buffer. The two forms must agree byte for byte,
 * so a change to one needs the same change in the other.
 */
#include "app/import_service/transaction_record.h"

#include "app/formatting.h"
#include "app/json_text.h"
#include "app/text.h"

#include "app/import_service/sha256.h"
#include <QHash>

#include <cstring>

namespace import_service {

namespace {

// Stands in for a blank party name and a blank booking text. The party name goes into the
// duplicate hash, so another wording here would change the hash of each booking without a party.
const QString MANUAL_BOOKING = QStringLiteral("Manuelle Buchung");

QString record_text(const QString& s) { return text::trim(s); }

}  // namespace

RecordColumns::RecordColumns(const ImportTable& table) {
    // The order is a contract: position i here is at(i) in cells(), which fills RecordCells by
    // position. Moving a name means moving it in all three places.
    static const char* const names[14] = {"booking_date", "value_date",    "party_name",    "party_iban",
                                          "party_bic",    "booking_text",  "purpose",       "amount",
                                          "currency",     "balance_after", "category_name", "account_name",
                                          "note",         "receipt_number"};
    for (int i = 0; i < 14; ++i) index_[i] = table.column_index(QString::fromLatin1(names[i]));
    bank_categories_ = table.bank_categories;
}

RecordCells RecordColumns::cells(const QStringList& row) const {
    // A column the table lacks and a row too short to reach it both give an empty text, since
    // QStringList::value returns a default beyond the end.
    auto at = [&](int i) { return index_[i] < 0 ? QString() : row.value(index_[i]); };
    return RecordCells{at(0), at(1), at(2),  at(3),  at(4),  at(5),  at(6),           at(7),
                       at(8), at(9), at(10), at(11), at(12), at(13), bank_categories_};
}

TransactionRecord build_transaction_record(const RecordCells& cells, const ImportOptions& options) {
    QString booking_text_date = record_text(cells.booking_date);
    QString value_text_date = record_text(cells.value_date);
    const QString note = record_text(cells.note);
    const QString receipt = record_text(cells.receipt_number);
    QString purpose = record_text(cells.purpose);

    // One date stands in for the other before parsing, so a row with only a value date gets the
    // same text for both. With neither, parse_date receives empty text twice.
    if (booking_text_date.isEmpty() && !value_text_date.isEmpty()) booking_text_date = value_text_date;
    if (value_text_date.isEmpty() && !booking_text_date.isEmpty()) value_text_date = booking_text_date;

    // Note and receipt number are also folded into the purpose, and through it into the duplicate
    // hash. Purpose "Miete", note "April" and receipt "12" give "Miete | Notiz: April | Belegnr.:
    // 12"; without a purpose the text starts at "Notiz: ".
    QStringList extra;
    if (!note.isEmpty()) extra.append(QStringLiteral("Notiz: ") + note);
    if (!receipt.isEmpty()) extra.append(QStringLiteral("Belegnr.: ") + receipt);
    if (!extra.isEmpty()) {
        const QString joined = extra.join(QStringLiteral(" | "));
        purpose = purpose.isEmpty() ? joined : purpose + QStringLiteral(" | ") + joined;
    }

    TransactionRecord r;
    // An ImportErrorFriendly thrown while parsing passes to the caller, so no half-filled record
    // is returned.
    r.booking_date = parse_date(booking_text_date, options);
    r.value_date = parse_date(value_text_date, options);
    r.amount = parse_amount(cells.amount, options);
    const QString balance = record_text(cells.balance_after);
    // A blank balance stays unset and is stored as null, which keeps it apart from a real balance
    // of 0. The amount has no such way out: its cell goes to parse_amount even when empty.
    if (!balance.isEmpty()) r.balance_after = parse_amount(balance, options);

    const QString party = record_text(cells.party_name);
    r.party_name = party.isEmpty() ? MANUAL_BOOKING : party;
    r.party_iban = record_text(cells.party_iban);
    r.party_bic = record_text(cells.party_bic);
    const QString booking_text = record_text(cells.booking_text);
    r.booking_text = booking_text.isEmpty() ? MANUAL_BOOKING : booking_text;
    r.purpose = purpose;
    const QString currency = record_text(cells.currency);
    r.currency = currency.isEmpty() ? QStringLiteral("EUR") : currency;
    r.category_name = record_text(cells.category_name);
    r.account_name = record_text(cells.account_name);
    r.note = note;
    r.receipt_number = receipt;
    r.category_from_bank = cells.category_from_bank;
    return r;
}

namespace {
template <typename Map>
RecordCells cells_from_map(const Map& row) {
    auto at = [&](const char* key) { return row.value(QString::fromLatin1(key)); };
    // category_from_bank is not given and so stays false: a map carries no sign of whose category
    // it is. Missing keys give empty texts.
    return RecordCells{at("booking_date"), at("value_date"),    at("party_name"),    at("party_iban"),
                       at("party_bic"),    at("booking_text"),  at("purpose"),       at("amount"),
                       at("currency"),     at("balance_after"), at("category_name"), at("account_name"),
                       at("note"),         at("receipt_number")};
}
}  // namespace

TransactionRecord build_transaction_record(const QMap<QString, QString>& row, const ImportOptions& options) {
    return build_transaction_record(cells_from_map(row), options);
}

TransactionRecord build_transaction_record(const QHash<QString, QString>& row, const ImportOptions& options) {
    return build_transaction_record(cells_from_map(row), options);
}

json_text::Value transaction_record_value(const TransactionRecord& r) {
    auto optional_text = [](const std::optional<QString>& v) { return v ? json_text::Value(*v) : json_text::Value(); };
    // The keys and their order are repeated in append_transaction_record_json_utf8 and must match
    // there.
    return json_text::Object{
        {QStringLiteral("booking_date"), optional_text(r.booking_date)},
        {QStringLiteral("value_date"), optional_text(r.value_date)},
        {QStringLiteral("party_name"), r.party_name},
        {QStringLiteral("party_iban"), r.party_iban},
        {QStringLiteral("party_bic"), r.party_bic},
        {QStringLiteral("booking_text"), r.booking_text},
        {QStringLiteral("purpose"), r.purpose},
        {QStringLiteral("amount"), r.amount},
        {QStringLiteral("currency"), r.currency},
        {QStringLiteral("balance_after"), r.balance_after ? json_text::Value(*r.balance_after) : json_text::Value()},
        {QStringLiteral("category_name"), r.category_name},
        {QStringLiteral("account_name"), r.account_name},
        {QStringLiteral("note"), r.note},
        {QStringLiteral("receipt_number"), r.receipt_number},
    };
}

namespace {

// Writes the UTF-8 of s at w; false (nothing usable written) at a surrogate,
// which the callers leave to Qt's encoder. Room: 3 bytes per unit.
inline bool write_utf8(char*& w, const QChar* src, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i) {
        // One unit becomes one, two or three bytes: "ü" (U+00FC) gives C3 BC, "€" (U+20AC) gives
        // E2 82 AC.
        const char16_t u = src[i].unicode();
        if (u < 0x80) {
            *w++ = char(u);
        } else if (u < 0x800) {
            *w++ = char(0xC0 | (u >> 6));
            *w++ = char(0x80 | (u & 0x3F));
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // w has already moved past the units before the surrogate, so a caller has to go back
            // to its own starting point before encoding again.
            return false;
        } else {
            *w++ = char(0xE0 | (u >> 12));
            *w++ = char(0x80 | ((u >> 6) & 0x3F));
            *w++ = char(0x80 | (u & 0x3F));
        }
    }
    return true;
}

}  // namespace

void append_utf8(QByteArray& out, QStringView s) {
    const qsizetype start = out.size();
    // Grows to the worst case first, so the writer needs no bounds checks; the last line cuts the
    // array back to the bytes really written.
    out.resize(start + 3 * s.size());
    char* w = out.data() + start;
    if (!write_utf8(w, s.data(), s.size())) {
        // Surrogates, paired or not: exactly what Qt's encoder does with them.
        out.resize(start);
        out += s.toUtf8();
        return;
    }
    out.resize(w - out.constData());
}

namespace {

// Writes json_text::quote(s).toUtf8() at w. Room: 6 bytes per unit + 2.
void write_json_string_utf8(char*& w, const QString& s) {
    static const char hex[] = "0123456789abcdef";
    *w++ = '"';
    const QChar* data = s.constData();
    const qsizetype n = s.size();
    qsizetype plain_from = 0;
    // Writes the pending run of characters that need no escape. A run ends only at an ASCII unit
    // or at the end of the text, so a valid surrogate pair is never split between two runs.
    auto flush = [&](qsizetype to) {
        char* const mark = w;
        if (!write_utf8(w, data + plain_from, to - plain_from)) {
            w = mark;
            const QByteArray utf8 = QStringView(data + plain_from, to - plain_from).toUtf8();
            std::memcpy(w, utf8.constData(), size_t(utf8.size()));
            w += utf8.size();
        }
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = data[i].unicode();
        if (u >= 0x20 && u != u'"' && u != u'\\') continue;
        flush(i);
        // The escaped character itself is left out of the next run; its escape is written below.
        plain_from = i + 1;
        *w++ = '\\';
        switch (u) {
        case u'"':
            *w++ = '"';
            break;
        case u'\\':
            *w++ = '\\';
            break;
        case u'\n':
            *w++ = 'n';
            break;
        case u'\r':
            *w++ = 'r';
            break;
        case u'\t':
            *w++ = 't';
            break;
        case u'\b':
            *w++ = 'b';
            break;
        case u'\f':
            *w++ = 'f';
            break;
        default:
            *w++ = 'u';
            *w++ = '0';
            *w++ = '0';
            *w++ = hex[u >> 4];
            *w++ = hex[u & 0xF];
        }
    }
    // The rest after the last escape, or the whole text if there was none.
    flush(n);
    *w++ = '"';
}

inline void write_raw(char*& w, const char* text, size_t n) {
    std::memcpy(w, text, n);
    w += n;
}

// N includes the literal's closing zero byte, which must not reach the output.
template <size_t N>
inline void write_literal(char*& w, const char (&text)[N]) {
    write_raw(w, text, N - 1);
}

}  // namespace

void append_transaction_record_json_utf8(QByteArray& out, const TransactionRecord& r) {
    // Each text written below has to be listed here, because the room is computed from this list
    // and the writers do not check it. A field added to the output but not here could run past the
    // buffer.
    const QString* texts[] = {r.booking_date ? &*r.booking_date : nullptr,
                              r.value_date ? &*r.value_date : nullptr,
                              &r.party_name,
                              &r.party_iban,
                              &r.party_bic,
                              &r.booking_text,
                              &r.purpose,
                              &r.currency,
                              &r.category_name,
                              &r.account_name,
                              &r.note,
                              &r.receipt_number};
    // Keys, separators and numbers take less than 400 bytes; a text at most 6 per unit.
    qsizetype room = 400;
    for (const QString* t : texts) room += t ? 6 * t->size() + 2 : 4;
    const qsizetype start = out.size();
    out.resize(start + room);
    // w points into out's storage, so out must not be resized or appended to until the final
    // resize.
    char* w = out.data() + start;
    auto text = [&](const QString& v) { write_json_string_utf8(w, v); };
    auto optional_text = [&](const std::optional<QString>& v) {
        if (v)
            text(*v);
        else
            write_literal(w, "null");
    };
    // float_repr_chars writes at w and returns the length, by which w moves on.
    auto number = [&](double d) { w += json_text::float_repr_chars(d, w); };
    write_literal(w, "{\"booking_date\": ");
    optional_text(r.booking_date);
    write_literal(w, ", \"value_date\": ");
    optional_text(r.value_date);
    write_literal(w, ", \"party_name\": ");
    text(r.party_name);
    write_literal(w, ", \"party_iban\": ");
    text(r.party_iban);
    write_literal(w, ", \"party_bic\": ");
    text(r.party_bic);
    write_literal(w, ", \"booking_text\": ");
    text(r.booking_text);
    write_literal(w, ", \"purpose\": ");
    text(r.purpose);
    write_literal(w, ", \"amount\": ");
    number(r.amount);
    write_literal(w, ", \"currency\": ");
    text(r.currency);
    write_literal(w, ", \"balance_after\": ");
    if (r.balance_after)
        number(*r.balance_after);
    else
        write_literal(w, "null");
    write_literal(w, ", \"category_name\": ");
    text(r.category_name);
    write_literal(w, ", \"account_name\": ");
    text(r.account_name);
    write_literal(w, ", \"note\": ");
    text(r.note);
    write_literal(w, ", \"receipt_number\": ");
    text(r.receipt_number);
    write_literal(w, "}");
    out.resize(w - out.constData());
}

namespace {
void append_hash_amount_text(QByteArray& out, double amount) {
    char text[formatting::TWO_DECIMALS_ROOM];
    // Rounds the binary value half to even and keeps the sign of -0.0, in any locale.
    out.append(text, formatting::write_two_decimals(amount, text));
}
}  // namespace

// Date "2026-03-17", amount -12.5, party "Bäckerei " and purpose "Brot" give
// "2026-03-17|-12.50|bäckerei|brot". Bookings that differ only in letter case or outer blanks
// therefore share a hash, and so do those that differ only in IBAN, currency or balance. A missing
// date leaves the first part empty.
QString duplicate_hash_text(const TransactionRecord& r) {
    QByteArray amount;
    append_hash_amount_text(amount, r.amount);
    return r.booking_date.value_or(QString()) + QLatin1Char('|') + QString::fromLatin1(amount) + QLatin1Char('|') +
           text::lower(text::trim(r.party_name)) + QLatin1Char('|') + text::lower(text::trim(r.purpose));
}

// The text is left in the buffer after hashing; occurrence_hash_digest relies on that.
sha256::Digest duplicate_hash_digest(const TransactionRecord& r, QByteArray& buffer) {
    // The UTF-8 of duplicate_hash_text, built in one buffer.
    buffer.resize(0);
    if (r.booking_date) append_utf8(buffer, *r.booking_date);
    buffer += '|';
    append_hash_amount_text(buffer, r.amount);
    buffer += '|';
    append_utf8(buffer, text::lower(text::trim(r.party_name)));
    buffer += '|';
    append_utf8(buffer, text::lower(text::trim(r.purpose)));
    return sha256::digest(buffer);
}

sha256::Digest occurrence_hash_digest(const TransactionRecord& r, int occurrence, QByteArray& buffer) {
    // Fills the buffer with the plain text as well, which the lines below extend: the second of
    // two equal bookings hashes the same text followed by "|#2".
    const sha256::Digest first = duplicate_hash_digest(r, buffer);
    if (occurrence <= 1) return first;
    buffer += "|#";
    buffer += QByteArray::number(occurrence);
    return sha256::digest(buffer);
}

QString compute_duplicate_hash(const TransactionRecord& r) {
    QByteArray buffer;
    // A SHA-256 digest is 32 bytes, so 64 hex digits. There is no closing zero, hence the explicit
    // length below.
    char hex[64];
    sha256::to_hex(duplicate_hash_digest(r, buffer), hex);
    return QString::fromLatin1(hex, 64);
}

QString transaction_record_json(const TransactionRecord& r) { return json_text::dump(transaction_record_value(r)); }

}  // namespace import_service
