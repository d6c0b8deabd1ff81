/*
 * Describes the columns of the bookings table and, for a row and a column index, gives the text to
 * show and the value to sort by. COLUMNS and the ColumnIndex enum number the columns alike, and
 * the switches rely on that. Sorting comes in two forms: sort_key wraps any column's value in a
 * QVariant, while sort_kind names the typed getter that reads it without one. The user's order,
 * widths and hidden columns are kept as JSON settings under the column keys, and stored text that
 * cannot be used reads as empty.
 */
#include "app/transactions_columns.h"

#include "app/database.h"
#include "app/formatting.h"
#include "app/json_text.h"
#include "app/text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <limits>

namespace transactions_columns {

// The position in this list is the column index used throughout. Saved layouts refer to `key`, so
// renaming one makes the stored order and width of that column go unrecognised; `header` is not
// stored and can change freely.
const std::vector<Column> COLUMNS = {
    {QStringLiteral("id"), QStringLiteral("ID")},
    {QStringLiteral("account_name"), QStringLiteral("Konto")},
    {QStringLiteral("booking_date"), QStringLiteral("Buchungstag")},
    {QStringLiteral("value_date"), QStringLiteral("Valutadatum")},
    {QStringLiteral("party_name"), QStringLiteral("Name Zahlungsbeteiligter")},
    {QStringLiteral("party_iban"), QStringLiteral("IBAN Zahlungsbeteiligter")},
    {QStringLiteral("party_bic"), QStringLiteral("BIC (SWIFT-Code) Zahlungsbeteiligter")},
    {QStringLiteral("booking_text"), QStringLiteral("Buchungstext")},
    {QStringLiteral("purpose"), QStringLiteral("Verwendungszweck")},
    {QStringLiteral("amount"), QStringLiteral("Betrag")},
    {QStringLiteral("currency"), QStringLiteral("Währung")},
    {QStringLiteral("balance_after"), QStringLiteral("Saldo nach Buchung")},
    {QStringLiteral("category_name"), QStringLiteral("Kategorie")},
    {QStringLiteral("split_count"), QStringLiteral("Teilbuchungen")},
    {QStringLiteral("manual_changed"), QStringLiteral("Manuell geändert")},
};

namespace {

// Must keep the order of COLUMNS: BALANCE_AFTER is 11, and COLUMNS[11] has the key
// "balance_after". A column inserted in one place needs the same place in the other, or cells and
// sorting shift against the headers.
enum ColumnIndex {
    ID,
    ACCOUNT_NAME,
    BOOKING_DATE,
    VALUE_DATE,
    PARTY_NAME,
    PARTY_IBAN,
    PARTY_BIC,
    BOOKING_TEXT,
    PURPOSE,
    AMOUNT,
    CURRENCY,
    BALANCE_AFTER,
    CATEGORY_NAME,
    SPLIT_COUNT,
    MANUAL_CHANGED
};

QString text_or_empty(const std::optional<QString>& value) { return value ? *value : QString(); }

// The cache only saves repeated folding; a null cache gives the same result.
QString folded(const QString& value, TextCache* cache) { return cache ? cache->fold(value) : text::case_fold(value); }

// Missing, NULL, blank and malformed settings all come back as nullopt. Valid JSON may still be an
// array or an object, so callers check the shape they need.
std::optional<QJsonDocument> parse_json(const QVariant& stored) {
    if (!stored.isValid() || stored.isNull()) return std::nullopt;
    const QString text = stored.toString();
    if (text::is_blank(text)) return std::nullopt;
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) return std::nullopt;
    return document;
}

}  // namespace

int column_count() { return int(COLUMNS.size()); }

// Keys match exactly, case included. The -1 for an unknown key is what target_order uses to drop
// stale entries.
int column_index(const QString& key) {
    for (int i = 0; i < column_count(); ++i) {
        if (COLUMNS[size_t(i)].key == key) return i;
    }
    return -1;
}

QStringList column_keys() {
    QStringList keys;
    for (const Column& column : COLUMNS) keys << column.key;
    return keys;
}

QStringList column_headers() {
    QStringList headers;
    for (const Column& column : COLUMNS) headers << column.header;
    return headers;
}

// Keyed by the unfolded text, so two spellings of one name take two entries. Nothing is evicted
// here: the cache grows with the number of distinct texts.
QString TextCache::fold(const QString& value) {
    auto it = folded_.constFind(value);
    if (it != folded_.constEnd()) return it.value();
    const QString result = text::case_fold(value);
    folded_.insert(value, result);
    return result;
}

// A missing optional value shows as an empty cell, and so does a column index outside the enum.
QString cell_text(const reporting::TransactionRow& row, int column) {
    switch (column) {
    case ID:
        return QString::number(row.id);
    case ACCOUNT_NAME:
        return row.account_name;
    case BOOKING_DATE:
        return row.booking_date ? formatting::format_date_display(*row.booking_date) : QString();
    case VALUE_DATE:
        return row.value_date ? formatting::format_date_display(*row.value_date) : QString();
    case PARTY_NAME:
        return text_or_empty(row.party_name);
    case PARTY_IBAN:
        return text_or_empty(row.party_iban);
    case PARTY_BIC:
        return text_or_empty(row.party_bic);
    case BOOKING_TEXT:
        return text_or_empty(row.booking_text);
    case PURPOSE:
        return text_or_empty(row.purpose);
    case AMOUNT:
        // Another currency is named beside its amount: the euro totals leave it out.
        return formatting::format_amount(row.amount, row.currency.value_or(QString()));
    case CURRENCY:
        return text_or_empty(row.currency);
    case BALANCE_AFTER:
        return row.balance_after ? formatting::format_euro_or_empty(*row.balance_after) : QString();
    case CATEGORY_NAME:
        return row.category_name;
    case SPLIT_COUNT:
        return QString::number(row.split_count);
    case MANUAL_CHANGED:
        return row.manual_changed != 0 ? QStringLiteral("ja") : QStringLiteral("nein");
    default:
        return {};
    }
}

// Uses the raw values instead of cell_text, since formatted amounts and dates would sort by their
// characters as displayed. Texts are folded so that case does not matter. A missing text or date
// becomes an empty string and sorts first in ascending order.
QVariant sort_key(const reporting::TransactionRow& row, int column, TextCache* cache) {
    switch (column) {
    case ID:
        return QVariant::fromValue<qlonglong>(row.id);
    case ACCOUNT_NAME:
        return folded(row.account_name, cache);
    case BOOKING_DATE:
        return row.booking_date.value_or(QString());
    case VALUE_DATE:
        return row.value_date.value_or(QString());
    case PARTY_NAME:
        return folded(text_or_empty(row.party_name), cache);
    case PARTY_IBAN:
        return folded(text_or_empty(row.party_iban), cache);
    case PARTY_BIC:
        return folded(text_or_empty(row.party_bic), cache);
    case BOOKING_TEXT:
        return folded(text_or_empty(row.booking_text), cache);
    case PURPOSE:
        return folded(text_or_empty(row.purpose), cache);
    case AMOUNT:
        return row.amount;
    case CURRENCY:
        return folded(text_or_empty(row.currency), cache);
    case BALANCE_AFTER:
        // Bookings without a balance sort before all others in ascending order.
        return row.balance_after ? *row.balance_after : -std::numeric_limits<double>::infinity();
    case CATEGORY_NAME:
        return folded(row.category_name, cache);
    case SPLIT_COUNT:
        return row.split_count;
    case MANUAL_CHANGED:
        // Reduced to 0 or 1, so all bookings changed by hand tie, whatever non-zero number is
        // stored.
        return row.manual_changed != 0 ? 1 : 0;
    default:
        return {};
    }
}

bool align_right(int column) { return column == AMOUNT || column == BALANCE_AFTER; }

// Only columns with names or longer texts have a limit; 0 stands for no limit given here.
int fitted_width_limit(int column) {
    switch (column) {
    case PURPOSE:
        return 45;
    case PARTY_NAME:
        return 32;
    case CATEGORY_NAME:
        return 28;
    case ACCOUNT_NAME:
    case BOOKING_TEXT:
        return 24;
    default:
        return 0;
    }
}

// Tells the caller which getter fits: sort_integer, sort_real, or sort_text for both text kinds.
// Dates are plain text because they need no folding. An unknown column counts as folded_text,
// where sort_text gives an empty string for each row, so all rows tie.
SortKind sort_kind(int column) {
    switch (column) {
    case ID:
    case SPLIT_COUNT:
    case MANUAL_CHANGED:
        return SortKind::integer;
    case AMOUNT:
    case BALANCE_AFTER:
        return SortKind::real;
    case BOOKING_DATE:
    case VALUE_DATE:
        return SortKind::text;
    default:
        return SortKind::folded_text;
    }
}

// Gives the same numbers as sort_key for these columns, so both ways of sorting agree. A column of
// another kind yields 0 for each row.
qint64 sort_integer(const reporting::TransactionRow& row, int column) {
    switch (column) {
    case ID:
        return row.id;
    case SPLIT_COUNT:
        return row.split_count;
    case MANUAL_CHANGED:
        return row.manual_changed != 0 ? 1 : 0;
    default:
        return 0;
    }
}

double sort_real(const reporting::TransactionRow& row, int column) {
    switch (column) {
    case AMOUNT:
        return row.amount;
    case BALANCE_AFTER:
        // Same placement as in sort_key: a booking without a balance sorts below even one at
        // -500.00.
        return row.balance_after ? *row.balance_after : -std::numeric_limits<double>::infinity();
    default:
        return 0.0;
    }
}

// Returns a reference into `row` to spare a copy, so it is valid only while that row lives and
// stays unchanged. The text is not folded: for a folded_text column the caller must fold it to get
// the order of sort_key.
const QString& sort_text(const reporting::TransactionRow& row, int column) {
    static const QString empty;
    // The explicit reference return type matters: without it the lambda would return a copy, and
    // sort_text would hand out a reference to a destroyed temporary. The static `empty` stands in
    // for missing values for the same reason.
    const auto of = [](const std::optional<QString>& value) -> const QString& { return value ? *value : empty; };
    switch (column) {
    case ACCOUNT_NAME:
        return row.account_name;
    case BOOKING_DATE:
        return of(row.booking_date);
    case VALUE_DATE:
        return of(row.value_date);
    case PARTY_NAME:
        return of(row.party_name);
    case PARTY_IBAN:
        return of(row.party_iban);
    case PARTY_BIC:
        return of(row.party_bic);
    case BOOKING_TEXT:
        return of(row.booking_text);
    case PURPOSE:
        return of(row.purpose);
    case CURRENCY:
        return of(row.currency);
    case CATEGORY_NAME:
        return row.category_name;
    default:
        return empty;
    }
}

// Entries that are not strings are skipped, so ["id", 5, "amount"] gives id and amount. Unknown
// and repeated keys stay in; for the column order, target_order removes them afterwards.
QStringList parse_key_list(const QVariant& stored) {
    const auto document = parse_json(stored);
    if (!document || !document->isArray()) return {};
    QStringList keys;
    for (const QJsonValue& value : document->array()) {
        if (value.isString()) keys << value.toString();
    }
    return keys;
}

// One bad entry does not spoil the rest: {"id": 60.9, "amount": "x"} gives only id with 60, the
// fraction being cut off. Keys are not checked against COLUMNS.
std::map<QString, int> parse_widths(const QVariant& stored) {
    const auto document = parse_json(stored);
    if (!document || !document->isObject()) return {};
    std::map<QString, int> widths;
    const QJsonObject object = document->object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isDouble()) continue;
        // A number beyond int is no width; converting it would be undefined.
        constexpr double low = double(std::numeric_limits<int>::min()) - 1.0;
        // The bounds lie one outside the int range and are compared strictly, because the
        // conversion truncates: 2147483647.5 still becomes 2147483647, while 2147483648 is
        // refused.
        constexpr double high = double(std::numeric_limits<int>::max()) + 1.0;
        const double width = it.value().toDouble();
        if (width > low && width < high) widths[it.key()] = int(width);
    }
    return widths;
}

// Turns a stored order into a complete one. ["amount", "foo", "amount", "id"] gives amount, id and
// then the remaining columns in their default order. An empty input stays empty, meaning no order
// was stored; any other input yields each column exactly once.
QStringList target_order(const QStringList& stored_keys) {
    if (stored_keys.isEmpty()) return {};
    QStringList order;
    QSet<QString> seen;
    for (const QString& key : stored_keys) {
        if (column_index(key) < 0 || seen.contains(key)) continue;
        seen.insert(key);
        order << key;
    }
    // A column the stored list does not know is added at the end, so it cannot go missing from the
    // table.
    for (const Column& column : COLUMNS) {
        if (!seen.contains(column.key)) order << column.key;
    }
    return order;
}

QString dump_key_list(const QStringList& keys) {
    json_text::Array array;
    for (const QString& key : keys) array.emplace_back(key);
    return json_text::dump(json_text::Value(std::move(array)));
}

// `widths` is read by column index, not by the position on screen. All columns are written: a
// short vector is filled up with 0, and surplus entries are ignored.
QString dump_widths(const std::vector<int>& widths) {
    json_text::Object object;
    for (int i = 0; i < column_count(); ++i) {
        object.emplace_back(COLUMNS[size_t(i)].key, json_text::Value(i < int(widths.size()) ? widths[size_t(i)] : 0));
    }
    return json_text::dump(json_text::Value(std::move(object)));
}

QStringList load_column_order() {
    return target_order(parse_key_list(database::get_setting(COLUMN_ORDER_SETTING_KEY)));
}

void save_column_order(const QStringList& keys) {
    database::set_setting(COLUMN_ORDER_SETTING_KEY, dump_key_list(keys));
}

std::map<QString, int> load_column_widths() { return parse_widths(database::get_setting(COLUMN_WIDTHS_SETTING_KEY)); }

void save_column_widths(const std::vector<int>& widths) {
    database::set_setting(COLUMN_WIDTHS_SETTING_KEY, dump_widths(widths));
}

// The widths are stored as one JSON object, so changing one means reading and rewriting all. With
// {"id": 60} stored, setting column 9 to 120 writes id 60, amount 120 and 0 for the others. An
// index outside the table changes nothing.
void save_column_width(int column, int width) {
    if (column < 0 || column >= column_count()) return;
    const std::map<QString, int> stored = load_column_widths();
    std::vector<int> widths;
    for (const Column& each : COLUMNS) {
        const auto it = stored.find(each.key);
        // A column without a stored width and one with a negative width both become 0; the new
        // `width` is stored as given.
        widths.push_back(it == stored.end() ? 0 : std::max(0, it->second));
    }
    widths[size_t(column)] = width;
    save_column_widths(widths);
}

// Does not go through target_order, which would add all the other columns and so hide the whole
// table. An empty list means nothing is hidden, also when the setting is missing or unreadable.
QStringList load_hidden_columns() { return parse_key_list(database::get_setting(COLUMN_SETTING_KEY)); }

void save_hidden_columns(const QStringList& keys) { database::set_setting(COLUMN_SETTING_KEY, dump_key_list(keys)); }

}  // namespace transactions_columns
