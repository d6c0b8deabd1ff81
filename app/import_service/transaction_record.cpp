#include "app/import_service/transaction_record.h"

#include "app/import_service/errors.h"
#include "app/json_text.h"
#include "app/text.h"

#include <QCryptographicHash>
#include <QHash>

#include <charconv>
#include <cmath>
#include <cstdio>

namespace import_service {

namespace {

const QString MANUAL_BOOKING = QStringLiteral("Manuelle Buchung");

bool is_ascii_digit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Optional sign, digits with at most one point, optional exponent; ASCII only.
std::optional<double> read_decimal_number(const QString& s) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) ++i;
    qsizetype digits = 0;
    while (i < n && is_ascii_digit(s[i])) ++i, ++digits;
    if (i < n && s[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && is_ascii_digit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) ++i;
        qsizetype exp_digits = 0;
        while (i < n && is_ascii_digit(s[i])) ++i, ++exp_digits;
        if (exp_digits == 0) return std::nullopt;
    }
    if (i != n) return std::nullopt;
    QByteArray ascii = s.toLatin1();
    const char* begin = ascii.constData();
    bool negative = false;
    if (*begin == '+' || *begin == '-') {
        negative = *begin == '-';
        ++begin;
    }
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(begin, ascii.constData() + ascii.size(), value);
    if (ec != std::errc() || ptr != ascii.constData() + ascii.size()) return std::nullopt;
    // A value beyond the double range is no amount anyone can mean.
    if (!std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

QString record_text(const QString& s) { return text::trim(s); }

}  // namespace

std::optional<QChar> detect_decimal_separator(const QString& text, const QString& configured) {
    if (configured == QLatin1String(",") || configured == QLatin1String(".")) return configured.front();
    const qsizetype comma = text.lastIndexOf(QLatin1Char(','));
    const qsizetype point = text.lastIndexOf(QLatin1Char('.'));
    if (comma < 0 && point < 0) return std::nullopt;
    if (comma > point) return QLatin1Char(',');
    return QLatin1Char('.');
}

QList<QChar> detect_thousands_chars(const QString& configured, std::optional<QChar> decimal, const QString& text) {
    QList<QChar> chars;
    if (configured.isEmpty()) {
        // no thousands separator
    } else if (configured == QLatin1String("space")) {
        chars = {QLatin1Char(' ')};
    } else if (configured == QLatin1String("apostrophe")) {
        chars = {QLatin1Char('\'')};
    } else if (configured == QLatin1String(".") || configured == QLatin1String(",")) {
        chars = {configured.front()};
    } else {
        for (QChar c : {QLatin1Char(' '), QLatin1Char('\''), QLatin1Char('.'), QLatin1Char(',')}) {
            if (!decimal || c != *decimal) chars.append(c);
        }
    }
    if (text.contains(QLatin1Char(' ')) && !chars.contains(QLatin1Char(' '))) chars.append(QLatin1Char(' '));
    return chars;
}

double parse_amount(const QString& value, const ImportOptions& options) {
    QString t = text::trim(value);
    t.replace(QChar(0x00A0), QLatin1Char(' '));
    if (t.isEmpty()) return 0.0;
    bool negative = false;
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')')) && t.size() >= 2) {
        negative = true;
        t = text::trim(t.mid(1, t.size() - 2));
    }
    if (t.startsWith(QLatin1Char('-'))) {
        negative = true;
        t.remove(0, 1);
    }
    if (t.startsWith(QLatin1Char('+'))) t.remove(0, 1);
    const std::optional<QChar> decimal = detect_decimal_separator(t, options.decimal_separator);
    const QList<QChar> thousands = detect_thousands_chars(options.thousands_separator, decimal, t);
    // Thousands characters and blanks out, the decimal separator made a point: one pass.
    QString cleaned;
    cleaned.reserve(t.size());
    for (QChar c : std::as_const(t)) {
        if (c == QLatin1Char(' ') || thousands.contains(c)) continue;
        cleaned.append(decimal && c == *decimal ? QLatin1Char('.') : c);
    }
    if (cleaned.contains(QChar(0x20AC)) || cleaned.contains(QLatin1String("EUR"))) {
        cleaned.remove(QChar(0x20AC));
        cleaned.remove(QStringLiteral("EUR"));
    }
    t = text::trim(cleaned);
    const std::optional<double> number = read_decimal_number(t);
    if (!number) throw ImportErrorFriendly(QStringLiteral("Ungültiger Betrag: %1").arg(value));
    return negative ? -*number : *number;
}

RecordColumns::RecordColumns(const ImportTable& table) {
    static const char* const names[14] = {"booking_date", "value_date", "party_name", "party_iban",
                                          "party_bic", "booking_text", "purpose", "amount",
                                          "currency", "balance_after", "category_name", "account_name",
                                          "note", "receipt_number"};
    for (int i = 0; i < 14; ++i) index_[i] = table.column_index(QString::fromLatin1(names[i]));
}

RecordCells RecordColumns::cells(const QStringList& row) const {
    auto at = [&](int i) { return index_[i] < 0 ? QString() : row.value(index_[i]); };
    return RecordCells{at(0), at(1), at(2),  at(3),  at(4),  at(5),  at(6),
                       at(7), at(8), at(9), at(10), at(11), at(12), at(13)};
}

TransactionRecord build_transaction_record(const RecordCells& cells, const ImportOptions& options) {
    QString booking_text_date = record_text(cells.booking_date);
    QString value_text_date = record_text(cells.value_date);
    const QString note = record_text(cells.note);
    const QString receipt = record_text(cells.receipt_number);
    QString purpose = record_text(cells.purpose);

    if (booking_text_date.isEmpty() && !value_text_date.isEmpty()) booking_text_date = value_text_date;
    if (value_text_date.isEmpty() && !booking_text_date.isEmpty()) value_text_date = booking_text_date;

    QStringList extra;
    if (!note.isEmpty()) extra.append(QStringLiteral("Notiz: ") + note);
    if (!receipt.isEmpty()) extra.append(QStringLiteral("Belegnr.: ") + receipt);
    if (!extra.isEmpty()) {
        const QString joined = extra.join(QStringLiteral(" | "));
        purpose = purpose.isEmpty() ? joined : purpose + QStringLiteral(" | ") + joined;
    }

    TransactionRecord r;
    r.booking_date = parse_date(booking_text_date, options);
    r.value_date = parse_date(value_text_date, options);
    r.amount = parse_amount(cells.amount, options);
    const QString balance = record_text(cells.balance_after);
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
    return r;
}

namespace {
template <typename Map>
RecordCells cells_from_map(const Map& row) {
    auto at = [&](const char* key) { return row.value(QString::fromLatin1(key)); };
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

QString transaction_record_json(const TransactionRecord& r) {
    // The layout of json_text::dump for this one fixed object, assembled from its
    // quoting and number texts: an import writes it once per booking. Tests hold
    // both forms equal.
    QString out;
    out.reserve(160 + r.party_name.size() + r.purpose.size() + r.booking_text.size() + r.party_iban.size() +
                r.party_bic.size() + r.category_name.size() + r.account_name.size() + r.note.size() +
                r.receipt_number.size());
    auto key = [&](const char* name, bool first = false) {
        if (!first) out += QLatin1String(", ");
        out += QLatin1Char('"');
        out += QLatin1String(name);
        out += QLatin1String("\": ");
    };
    auto text = [&](const QString& v) { out += json_text::quote(v); };
    auto optional_text = [&](const std::optional<QString>& v) {
        if (v) text(*v);
        else out += QLatin1String("null");
    };
    out += QLatin1Char('{');
    key("booking_date", true);
    optional_text(r.booking_date);
    key("value_date");
    optional_text(r.value_date);
    key("party_name");
    text(r.party_name);
    key("party_iban");
    text(r.party_iban);
    key("party_bic");
    text(r.party_bic);
    key("booking_text");
    text(r.booking_text);
    key("purpose");
    text(r.purpose);
    key("amount");
    out += json_text::float_repr(r.amount);
    key("currency");
    text(r.currency);
    key("balance_after");
    if (r.balance_after) out += json_text::float_repr(*r.balance_after);
    else out += QLatin1String("null");
    key("category_name");
    text(r.category_name);
    key("account_name");
    text(r.account_name);
    key("note");
    text(r.note);
    key("receipt_number");
    text(r.receipt_number);
    out += QLatin1Char('}');
    return out;
}

namespace {
QByteArray hash_amount_text(double amount) {
    char text[400];
    // "%.2f" rounds the binary value half to even and keeps the sign of -0.0.
    const int n = std::snprintf(text, sizeof text, "%.2f", amount);
    return QByteArray(text, n);
}
}  // namespace

QString duplicate_hash_text(const TransactionRecord& r) {
    return r.booking_date.value_or(QString()) + QLatin1Char('|') + QString::fromLatin1(hash_amount_text(r.amount)) +
           QLatin1Char('|') + text::lower(text::trim(r.party_name)) + QLatin1Char('|') +
           text::lower(text::trim(r.purpose));
}

QString compute_duplicate_hash(const TransactionRecord& r) {
    // The UTF-8 of duplicate_hash_text, built in one buffer.
    const QString party = text::lower(text::trim(r.party_name));
    const QString purpose = text::lower(text::trim(r.purpose));
    QByteArray bytes;
    bytes.reserve(16 + 3 * (party.size() + purpose.size()) + 24);
    if (r.booking_date) bytes += r.booking_date->toUtf8();
    bytes += '|';
    bytes += hash_amount_text(r.amount);
    bytes += '|';
    bytes += party.toUtf8();
    bytes += '|';
    bytes += purpose.toUtf8();
    // One hasher per thread, reset for every booking: the static hash() sets up a new one each call.
    thread_local QCryptographicHash hasher(QCryptographicHash::Sha256);
    hasher.reset();
    hasher.addData(bytes);
    return QString::fromLatin1(hasher.result().toHex());
}

}  // namespace import_service
