#include "app/reporting/transaction_rows.h"

#include "app/config.h"
#include "app/database.h"
#include "app/formatting.h"
#include "app/slices.h"
#include "app/text.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <cmath>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <unordered_map>

namespace reporting {
namespace {

database::Connection open_read_connection() { return database::Connection(config::get_db_path(), false); }

std::optional<QString> optional_text(const database::Statement& st, int column) {
    if (st.column_is_null(column)) return std::nullopt;
    return st.column_text(column);
}

std::optional<qint64> optional_id(const database::Statement& st, int column) {
    if (st.column_is_null(column)) return std::nullopt;
    return st.column_int64(column);
}

bool is_given(const std::optional<QString>& value) { return value && !value->isEmpty(); }
bool is_given(std::optional<qint64> value) { return value && *value != 0; }

struct Levels {
    std::optional<QString> level1_name;
    std::optional<QString> level2_name;
    std::optional<QString> level3_name;
    QString category_path;
};

// Level names from the category's own, parent and grandparent names (null when the row is missing).
Levels levels_from(const std::optional<QString>& own, const std::optional<QString>& parent,
                   const std::optional<QString>& grandparent) {
    Levels levels;
    if (!own) return levels;
    const QString& own_name = *own;
    if (grandparent) {
        levels.level1_name = *grandparent;
        levels.level2_name = parent.value_or(QString());
        levels.level3_name = own_name;
        levels.category_path = *levels.level1_name + PATH_SEPARATOR + *levels.level2_name + PATH_SEPARATOR + own_name;
    } else if (parent) {
        levels.level1_name = *parent;
        levels.level2_name = own_name;
        levels.category_path = *levels.level1_name + PATH_SEPARATOR + own_name;
    } else {
        levels.level1_name = own_name;
        levels.category_path = own_name;
    }
    return levels;
}

// The joins every booking query shares: account, category, parent and grandparent.
const QString CATEGORY_JOINS = QStringLiteral(
    " LEFT JOIN categories c ON c.id = t.category_id"
    " LEFT JOIN categories p ON p.id = c.parent_id"
    " LEFT JOIN categories g ON g.id = p.parent_id");
const QString BOOKING_JOINS =
    QStringLiteral(" FROM transactions t LEFT JOIN accounts a ON a.id = t.account_id") + CATEGORY_JOINS;

// The WHERE clause of the common filters; values go into `params`, never into the text.
QString filter_clause(const BookingFilter& filter, database::Params& params) {
    QStringList conditions;
    if (!filter.search_text.isEmpty()) {
        const QString pattern = QStringLiteral("%") + text::trim(filter.search_text) + QStringLiteral("%");
        QStringList fields;
        for (const char* field : {"party_name", "party_iban", "party_bic", "booking_text", "purpose"}) {
            fields << QStringLiteral("COALESCE(t.%1, '') LIKE ?").arg(QLatin1String(field));
            params << pattern;
        }
        conditions << QStringLiteral("(") + fields.join(QStringLiteral(" OR ")) + QStringLiteral(")");
    }
    if (is_given(filter.category_id)) {
        // An IN list rather than a correlated EXISTS: SQLite answers the EXISTS through the
        // category index once per booking, the list once per query (both sides then use an index).
        conditions << QStringLiteral(
            "(t.category_id = ? OR t.id IN (SELECT fs.transaction_id FROM transaction_splits fs"
            " WHERE fs.category_id = ?))");
        params << *filter.category_id << *filter.category_id;
    }
    const QString date_expr = _date_column_expr(filter.date_basis);
    if (is_given(filter.date_from)) {
        conditions << date_expr + QStringLiteral(" >= ?");
        params << *filter.date_from;
    }
    if (is_given(filter.date_to)) {
        conditions << date_expr + QStringLiteral(" <= ?");
        params << *filter.date_to;
    }
    if (is_given(filter.account_id)) {
        conditions << QStringLiteral("t.account_id = ?");
        params << *filter.account_id;
    }
    if (filter.evaluated_only) conditions << _evaluated_condition();
    if (conditions.isEmpty()) return QString();
    return QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

// No filter but the evaluated one: the split parts of every booking are read whole, as without
// a filter (the parts of the bookings left out are never asked for).
bool reads_all_parts(const BookingFilter& filter) {
    BookingFilter plain = filter;
    plain.evaluated_only = false;
    database::Params unused;
    return filter_clause(plain, unused).isEmpty();
}

// Whether a booking has split rows at all; only those ids go to the split look-up.
const QString HAS_SPLITS_COLUMN =
    QStringLiteral("EXISTS (SELECT 1 FROM transaction_splits hs WHERE hs.transaction_id = t.id)");

// The list order: the value date (booking day where it is null) descending, then id
// descending, bookings with neither date last. Sorted here rather than by SQLite's
// sorter, which is several times slower on wide rows; text compares by code points
// like SQLite's BINARY collation.
struct OrderKey {
    bool has_date = false;
    QString date;
    qint64 numeric = -1;  // YYYYMMDD for a plain ISO date: the same order as the text, compared faster
    qint64 id = 0;
};

char16_t code_at(const QString& text, qsizetype i) { return text.at(i).unicode(); }
char16_t code_at(QByteArrayView text, qsizetype i) { return char16_t(uchar(text.at(i))); }

// Of a QString or of stored UTF-8 bytes (an ISO date is ASCII either way).
template <typename Text>
qint64 numeric_date(const Text& date) {
    if (date.size() != 10 || code_at(date, 4) != u'-' || code_at(date, 7) != u'-') return -1;
    qint64 value = 0;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        const char16_t c = code_at(date, i);
        if (c < u'0' || c > u'9') return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

OrderKey make_order_key(qint64 id, const std::optional<QString>& date) {
    OrderKey key;
    key.id = id;
    if (date) {
        key.has_date = true;
        key.numeric = numeric_date(*date);
        if (key.numeric < 0) key.date = *date;
    }
    return key;
}

// The key of a read booking: its value date, else its booking day.
OrderKey list_key(const TransactionRow& row) {
    return make_order_key(row.id, row.value_date ? row.value_date : row.booking_date);
}

bool comes_first(const OrderKey& a, const OrderKey& b) {
    if (a.has_date != b.has_date) return a.has_date;
    if (a.has_date) {
        int c;
        if (a.numeric >= 0 && b.numeric >= 0) {
            c = a.numeric < b.numeric ? -1 : (a.numeric > b.numeric ? 1 : 0);
        } else {
            // Rare: a date that is not plain ISO. Compare the texts as SQLite would.
            const auto text_of = [](const OrderKey& k) {
                return k.numeric >= 0 ? QStringLiteral("%1-%2-%3")
                                            .arg(k.numeric / 10000, 4, 10, QLatin1Char('0'))
                                            .arg(k.numeric / 100 % 100, 2, 10, QLatin1Char('0'))
                                            .arg(k.numeric % 100, 2, 10, QLatin1Char('0'))
                                      : k.date;
            };
            c = text::compare_code_points(text_of(a), text_of(b));
        }
        if (c != 0) return c > 0;
    }
    return a.id > b.id;
}

// Rows as read, in blocks of many rows: nothing moves while it grows (unlike a vector),
// and a wide row is not an allocation of its own (as in a deque, whose blocks hold one).
template <typename Row>
class ReadRows {
public:
    Row& emplace_back() {
        if (size_ % BLOCK == 0) {
            blocks_.push_back(std::make_unique<Row[]>(BLOCK));
            taken_.push_back(0);
        }
        Row& row = blocks_.back()[size_ % BLOCK];
        ++size_;
        return row;
    }
    size_t size() const { return size_; }
    Row& operator[](size_t i) { return blocks_[i / BLOCK][i % BLOCK]; }
    // Row i has been moved out (each row once): a block is freed as soon as all its rows
    // are out, so the rows are not held twice while they are put in order.
    void moved_out(size_t i) {
        const size_t block = i / BLOCK;
        const size_t filled = block + 1 < blocks_.size() ? BLOCK : size_ - block * BLOCK;
        if (++taken_[block] == filled) blocks_[block].reset();
    }

private:
    static constexpr size_t BLOCK = 1024;
    std::vector<std::unique_ptr<Row[]>> blocks_;
    std::vector<size_t> taken_;
    size_t size_ = 0;
};

// Usual case: plain ISO dates and ids below 2^35 pack into one integer whose
// descending order is the list order.
bool packable(const OrderKey& k) {
    constexpr qint64 max_packed_id = qint64(1) << 35;
    return (!k.has_date || k.numeric >= 0) && k.id >= 0 && k.id < max_packed_id;
}

quint64 packed_key(const OrderKey& k) {
    const quint64 date_part = k.has_date ? ((quint64(1) << 62) | (quint64(k.numeric) << 35)) : 0;
    return date_part | quint64(k.id);
}

// Packed keys with their positions, in list order.
template <typename Position>
std::vector<std::pair<quint64, Position>> packed_in_list_order(const std::vector<OrderKey>& keys) {
    std::vector<std::pair<quint64, Position>> packed(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) packed[i] = {packed_key(keys[i]), Position(i)};
    std::sort(packed.begin(), packed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    return packed;
}

// Positions of `keys` in list order.
std::vector<size_t> list_order(const std::vector<OrderKey>& keys) {
    std::vector<size_t> order;
    order.reserve(keys.size());
    if (std::all_of(keys.begin(), keys.end(), packable)) {
        for (const auto& item : packed_in_list_order<size_t>(keys)) order.push_back(item.second);
    } else {
        for (size_t i = 0; i < keys.size(); ++i) order.push_back(i);
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return comes_first(keys[a], keys[b]); });
    }
    return order;
}

// Rows are moved once, in list order.
template <typename Row>
std::vector<Row> sorted_by_keys(ReadRows<Row>&& rows, std::vector<OrderKey>& keys) {
    std::vector<Row> sorted;
    sorted.reserve(rows.size());
    for (size_t i : list_order(keys)) {
        sorted.push_back(std::move(rows[i]));
        rows.moved_out(i);
    }
    return sorted;
}

// A category as the joins of a listing read it (see KNOWN_CATEGORIES_QUERY).
struct KnownCategory {
    qint64 id = 0;
    std::optional<QString> kind;
    std::optional<QString> own;
    std::optional<QString> parent;
    std::optional<QString> grandparent;
};
using KnownCategories = std::vector<KnownCategory>;

// Names of a category, read once per category id and query.
struct CategoryInfo {
    std::optional<qint64> id;
    std::optional<QString> kind;
    Levels levels;
};

class CategoryCache {
public:
    CategoryCache() = default;
    // Every known category, with texts of its own.
    explicit CategoryCache(const KnownCategories& known);
    // The category of this id; none when there is none (as a left join reads it).
    const CategoryInfo& find(const database::Statement& st, int column) const {
        if (st.column_is_null(column)) return none_;
        const CategoryInfo* known = find(st.column_int64(column));
        return known ? *known : none_;
    }
    // Columns: id, kind, own name, parent name, grandparent name, starting at `first`.
    const CategoryInfo& read(const database::Statement& st, int first) {
        if (st.column_is_null(first)) return none_;
        const qint64 key = st.column_int64(first);
        auto it = cache_.find(key);
        if (it != cache_.end()) return it->second;
        CategoryInfo info;
        info.id = key;
        info.kind = optional_text(st, first + 1);
        info.levels =
            levels_from(optional_text(st, first + 2), optional_text(st, first + 3), optional_text(st, first + 4));
        return cache_.emplace(key, std::move(info)).first->second;
    }
    // The category of this id, null when none was read.
    const CategoryInfo* find(qint64 id) const {
        auto it = cache_.find(id);
        return it == cache_.end() ? nullptr : &it->second;
    }
    const CategoryInfo& none() const { return none_; }

private:
    // Node-based: the references handed out stay valid while the cache grows.
    std::unordered_map<qint64, CategoryInfo> cache_;
    CategoryInfo none_;
};

class AccountNameCache {
public:
    // The joined account's id and name; empty text when the account does not exist.
    QString read(const database::Statement& st, int first) {
        if (st.column_is_null(first)) return QString();
        const qint64 key = st.column_int64(first);
        auto it = cache_.find(key);
        if (it != cache_.end()) return it.value();
        return cache_.insert(key, st.column_text(first + 1)).value();
    }

private:
    QHash<qint64, QString> cache_;
};

struct BaseResult {
    std::vector<TransactionRow> rows;
    std::vector<qint64> split_candidates;
    bool all_selected = false;  // no filter: every booking, so every split part, is wanted
};

// One WHERE clause of a listing with its bound values.
struct WhereClause {
    QString text;
    database::Params params;
};

// Texts that repeat from booking to booking (days, payees, IBANs, booking
// texts, currencies) are kept once and shared by the rows: fewer allocations
// while reading, less memory per row, and less to free when the list goes.
class SharedTexts {
public:
    std::optional<QString> read(const database::Statement& st, int column) {
        switch (st.column_type(column)) {
        case SQLITE_NULL:
            return std::nullopt;
        case SQLITE_TEXT:
            break;
        default:
            return st.column_text(column);  // a number or blob where text belongs: rare, not shared
        }
        // Looked up by the stored bytes, so a repeated text is neither decoded nor copied again.
        const QByteArrayView utf8 = st.column_utf8(column);
        const QByteArray key = QByteArray::fromRawData(utf8.data(), utf8.size());
        const auto it = texts_.constFind(key);
        if (it != texts_.constEnd()) return it.value();
        QString text = QString::fromUtf8(utf8);
        texts_.insert(QByteArray(utf8.data(), utf8.size()), text);
        return text;
    }

private:
    QHash<QByteArray, QString> texts_;  // stored UTF-8 bytes -> the shared text
};

// The columns a listing reads, in the order RowReader takes them.
enum RowColumn : size_t {
    ID_COLUMN,
    IMPORT_ID,
    ACCOUNT_ID,
    JOINED_ACCOUNT_ID,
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
    MANUAL_CHANGED,
    CATEGORY_ID,
    CATEGORY_KIND,
    CATEGORY_NAME,
    PARENT_NAME,
    GRANDPARENT_NAME,
    ROW_COLUMN_COUNT
};
const std::array<const char*, ROW_COLUMN_COUNT> ROW_COLUMN_SQL = {
    "t.id",         "t.import_id",    "t.account_id",    "a.id",
    "a.name",       "t.booking_date", "t.value_date",    "t.party_name",
    "t.party_iban", "t.party_bic",    "t.booking_text",  "t.purpose",
    "t.amount",     "t.currency",     "t.balance_after", "t.manual_changed",
    "c.id",         "c.kind",         "c.name",          "p.name",
    "g.name"};

// Which columns a listing reads; the others are read as NULL, and a join nobody reads is left out.
struct RowColumns {
    std::bitset<ROW_COLUMN_COUNT> read;
    // The category by the booking's category id from the categories read beforehand
    // (see KnownCategories), without the joins.
    bool known_categories = false;
    bool account() const { return read[JOINED_ACCOUNT_ID]; }
    bool category() const { return read[CATEGORY_ID]; }  // with the split parts
    static RowColumns all() { return {std::bitset<ROW_COLUMN_COUNT>().set()}; }
};

// Every category as the joins of a listing read it: id, kind, own, parent and
// grandparent name, read once for a read of many bookings.
const QString KNOWN_CATEGORIES_QUERY = QStringLiteral(
    "SELECT c.id, c.kind, c.name, p.name, g.name FROM categories c"
    " LEFT JOIN categories p ON p.id = c.parent_id"
    " LEFT JOIN categories g ON g.id = p.parent_id");

KnownCategories read_known_categories(database::Connection& conn) {
    KnownCategories known;
    auto st = conn.prepare(KNOWN_CATEGORIES_QUERY);
    while (st.step()) {
        KnownCategory& category = known.emplace_back();
        category.id = st.column_int64(0);
        category.kind = optional_text(st, 1);
        category.own = optional_text(st, 2);
        category.parent = optional_text(st, 3);
        category.grandparent = optional_text(st, 4);
    }
    return known;
}

// A deep copy: texts shared by rows of several threads would have their reference
// counts written by all of them.
std::optional<QString> own_copy(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return QString(text->constData(), text->size());
}

CategoryCache::CategoryCache(const KnownCategories& known) {
    for (const KnownCategory& category : known) {
        CategoryInfo info;
        info.id = category.id;
        info.kind = own_copy(category.kind);
        info.levels = levels_from(own_copy(category.own), own_copy(category.parent), own_copy(category.grandparent));
        cache_.insert_or_assign(category.id, std::move(info));
    }
}

// SELECT ... FROM ... of a listing reading `columns`; its last column is the split flag
// (whether a booking has parts), read as 0 without `split_flag`.
QString row_select(const RowColumns& columns, bool split_flag) {
    QString select = QStringLiteral("SELECT ");
    for (size_t column = 0; column < ROW_COLUMN_COUNT; ++column) {
        // The id always: RowReader reads every row's.
        if (columns.known_categories && column >= CATEGORY_ID) {
            select += column == CATEGORY_ID ? QStringLiteral("t.category_id,") : QStringLiteral("NULL,");
            continue;
        }
        const bool read = columns.read[column] || column == ID_COLUMN;
        select += QLatin1String(read ? ROW_COLUMN_SQL[column] : "NULL") + QLatin1Char(',');
    }
    select += split_flag ? HAS_SPLITS_COLUMN : QStringLiteral("0");
    select += QStringLiteral(" FROM transactions t");
    if (columns.account()) select += QStringLiteral(" LEFT JOIN accounts a ON a.id = t.account_id");
    if (columns.category() && !columns.known_categories) select += CATEGORY_JOINS;
    return select;
}

// Reads rows of a row_select into TransactionRow, with the caches of one listing. Only
// the columns read are asked for: each call into SQLite costs, on every row.
class RowReader {
public:
    explicit RowReader(const RowColumns& columns) : read_(columns.read) {}
    // Categories looked up among `known` (RowColumns::known_categories).
    RowReader(const RowColumns& columns, const KnownCategories& known)
        : read_(columns.read), known_categories_(true), categories_(known) {}

    // The statement's current row into `row` (overwriting what it read before); true when
    // the split flag says the booking has parts.
    bool read(const database::Statement& st, TransactionRow& row) {
        row.id = st.column_int64(ID_COLUMN);
        if (read_[IMPORT_ID]) row.import_id = st.column_int64(IMPORT_ID);
        if (read_[ACCOUNT_ID]) row.account_id = optional_id(st, ACCOUNT_ID);
        if (read_[JOINED_ACCOUNT_ID]) row.account_name = accounts_.read(st, JOINED_ACCOUNT_ID);
        if (read_[BOOKING_DATE]) row.booking_date = texts_.read(st, BOOKING_DATE);
        if (read_[VALUE_DATE]) row.value_date = texts_.read(st, VALUE_DATE);
        if (read_[PARTY_NAME]) row.party_name = texts_.read(st, PARTY_NAME);
        if (read_[PARTY_IBAN]) row.party_iban = texts_.read(st, PARTY_IBAN);
        if (read_[PARTY_BIC]) row.party_bic = texts_.read(st, PARTY_BIC);
        if (read_[BOOKING_TEXT]) row.booking_text = texts_.read(st, BOOKING_TEXT);
        if (read_[PURPOSE]) row.purpose = optional_text(st, PURPOSE);
        if (read_[AMOUNT]) row.amount = st.column_double(AMOUNT);
        if (read_[CURRENCY]) row.currency = texts_.read(st, CURRENCY);
        if (read_[BALANCE_AFTER]) {
            row.balance_after.reset();
            if (!st.column_is_null(BALANCE_AFTER)) row.balance_after = st.column_double(BALANCE_AFTER);
        }
        if (read_[MANUAL_CHANGED]) row.manual_changed = st.column_int(MANUAL_CHANGED);
        if (read_[CATEGORY_ID]) {
            const CategoryInfo& category =
                known_categories_ ? categories_.find(st, CATEGORY_ID) : categories_.read(st, CATEGORY_ID);
            row.category_id = category.id;
            row.category_kind = category.kind;
            row.level1_name = category.levels.level1_name;
            row.level2_name = category.levels.level2_name;
            row.level3_name = category.levels.level3_name;
            row.category_path = category.levels.category_path;
        }
        return st.column_int64(ROW_COLUMN_COUNT) != 0;
    }

private:
    std::bitset<ROW_COLUMN_COUNT> read_;
    bool known_categories_ = false;
    CategoryCache categories_;
    AccountNameCache accounts_;
    SharedTexts texts_;
};

// The rows of every clause (one statement each) in list order; all_selected: no clause
// filters, so every booking is read and the split flag is not needed.
BaseResult query_rows(const std::vector<WhereClause>& clauses, bool all_selected) {
    BaseResult result;
    result.all_selected = all_selected;
    const QString select = row_select(RowColumns::all(), !all_selected);

    ReadRows<TransactionRow> read;
    std::vector<OrderKey> keys;
    RowReader reader(RowColumns::all());
    auto conn = open_read_connection();
    for (const WhereClause& clause : clauses) {
        auto st = conn.prepare(select + clause.text);
        st.bind(clause.params);
        while (st.step()) {
            // Built in place: the row is moved only once, into list order.
            TransactionRow& row = read.emplace_back();
            if (reader.read(st, row)) result.split_candidates.push_back(row.id);
            keys.push_back(list_key(row));
        }
    }
    result.rows = sorted_by_keys(std::move(read), keys);
    return result;
}

BaseResult query_base_rows(const BookingFilter& filter) {
    WhereClause clause;
    clause.text = filter_clause(filter, clause.params);
    const bool all_selected = clause.text.isEmpty();
    return query_rows({clause}, all_selected);
}

// The slim row the evaluations need.
struct EntryBase {
    qint64 id = 0;
    std::optional<qint64> account_id;
    QString account_name;
    std::optional<QString> booking_date;
    double amount = 0.0;
    const CategoryInfo* category = nullptr;
    bool has_splits = false;
    int date_number = -1;                   // the filtered date as YYYYMMDD, see ReportEntryView
    std::optional<QString> irregular_date;  // the filtered date when it is not plain ISO
};

struct EntryBases {
    std::vector<EntryBase> bases;
    std::vector<qint64> split_candidates;
    bool all_selected = false;  // as in BaseResult
    CategoryCache categories;   // owns what EntryBase::category points to
};

// `totals_only`: the caller needs neither the account name nor the booking day.
void query_entry_bases(const BookingFilter& filter, bool totals_only, EntryBases& out) {
    database::Params params;
    const QString where = filter_clause(filter, params);
    out.all_selected = reads_all_parts(filter);
    // Unfiltered, every booking is a candidate: the split index answers cheaply for those without parts.
    const QString split_flag = out.all_selected ? QStringLiteral("1") : HAS_SPLITS_COLUMN;
    const bool by_value = filter.date_basis == QLatin1String("value");
    const QString query = totals_only
                              ? QStringLiteral(
                                    "SELECT t.id, t.account_id, NULL, NULL, t.booking_date, t.value_date, t.amount,"
                                    " c.id, c.kind, c.name, p.name, g.name, ") +
                                    split_flag + QStringLiteral(" FROM transactions t") + CATEGORY_JOINS + where
                              : QStringLiteral(
                                    "SELECT t.id, t.account_id, a.id, a.name, t.booking_date, t.value_date, t.amount,"
                                    " c.id, c.kind, c.name, p.name, g.name, ") +
                                    split_flag + BOOKING_JOINS + where;

    ReadRows<EntryBase> read;
    std::vector<OrderKey> keys;
    AccountNameCache accounts;
    auto conn = open_read_connection();
    auto st = conn.prepare(query);
    st.bind(params);
    while (st.step()) {
        EntryBase& base = read.emplace_back();
        base.id = st.column_int64(0);
        base.amount = st.column_double(6);
        base.category = &out.categories.read(st, 7);
        base.has_splits = st.column_int64(12) != 0;
        if (base.has_splits && !out.all_selected) out.split_candidates.push_back(base.id);
        const std::optional<QString> value_date = optional_text(st, 5);
        const std::optional<QString> booking_date = optional_text(st, 4);
        if (!totals_only) {
            base.account_id = optional_id(st, 1);
            base.account_name = accounts.read(st, 2);
            base.booking_date = booking_date;
        }
        const std::optional<QString> list_date = value_date ? value_date : booking_date;
        keys.push_back(make_order_key(base.id, list_date));
        const std::optional<QString>& filtered = by_value ? list_date : booking_date;
        if (filtered) {
            const qint64 number = by_value ? keys.back().numeric : numeric_date(*filtered);
            if (number >= 0)
                base.date_number = int(number);
            else
                base.irregular_date = filtered;
        }
    }
    out.bases = sorted_by_keys(std::move(read), keys);
}

template <typename Parts>
QString split_category_text(const Parts& parts) {
    QStringList paths;
    for (const auto& part : parts) {
        if (!text::is_blank(part.category_path)) paths << part.category_path;
    }
    if (paths.isEmpty()) return QStringLiteral("Aufgeteilt (%1)").arg(parts.size());
    QString preview = paths.mid(0, 2).join(QStringLiteral(", "));
    if (paths.size() > 2) preview += QStringLiteral(" +%1 weitere").arg(paths.size() - 2);
    return QStringLiteral("Aufgeteilt: ") + preview;
}

}  // namespace

qint64 _numeric_date(const QString& date) { return numeric_date(date); }

QString _euro_condition() {
    return QStringLiteral("(t.currency IS NULL OR UPPER(TRIM(t.currency)) IN ('', 'EUR', '€'))");
}

QString _evaluated_condition() { return _euro_condition() + QStringLiteral(" AND t.transfer_id IS NULL"); }

QString _date_column_expr(const QString& date_basis) {
    if (date_basis == QLatin1String("value")) return QStringLiteral("COALESCE(t.value_date, t.booking_date)");
    return QStringLiteral("t.booking_date");
}

std::vector<TransactionRow> _base_transaction_rows(const BookingFilter& filter) { return query_base_rows(filter).rows; }

namespace {

const QString SPLIT_QUERY = QStringLiteral(
    "SELECT s.id, s.transaction_id, s.split_order, s.amount, s.note,"
    " c.id, c.kind, c.name, p.name, g.name"
    " FROM transaction_splits s"
    " JOIN categories c ON c.id = s.category_id"
    " LEFT JOIN categories p ON p.id = c.parent_id"
    " LEFT JOIN categories g ON g.id = p.parent_id");

// Parts are read into a deque: no reallocation that holds two copies while it grows.
using SplitParts = std::deque<SplitPartRow>;

// The parts of one booking: a plain pair of iterators (clang 14 cannot check
// std::ranges::subrange over deque iterators with this standard library).
struct PartRange {
    SplitParts::const_iterator first{};
    SplitParts::const_iterator last{};
    SplitParts::const_iterator begin() const { return first; }
    SplitParts::const_iterator end() const { return last; }
    size_t size() const { return size_t(last - first); }
    bool empty() const { return first == last; }
};

void read_split_rows(database::Statement& st, CategoryCache& categories, SplitParts& result) {
    while (st.step()) {
        SplitPartRow& part = result.emplace_back();
        part.id = st.column_int64(0);
        part.transaction_id = st.column_int64(1);
        part.split_order = st.column_int(2);
        part.amount = st.column_double(3);
        part.note = optional_text(st, 4);
        const CategoryInfo& category = categories.read(st, 5);
        part.category_id = category.id.value_or(0);
        part.category_kind = category.kind;
        part.level1_name = category.levels.level1_name;
        part.level2_name = category.levels.level2_name;
        part.level3_name = category.levels.level3_name;
        part.category_path = category.levels.category_path;
    }
}

// Where each booking's parts start among parts sorted by booking id. A node-based map
// costs a tree walk of cache misses for every booking; here the ids that have parts are
// a bit set over their id range (when it is compact), so a booking without parts costs
// one bit test, one with parts a binary search in a flat array.
class PartStarts {
public:
    PartStarts() = default;
    template <typename Parts>
    explicit PartStarts(const Parts& parts) : part_count_(size_t(parts.size())) {
        for (size_t i = 0; i < part_count_; ++i) {
            if (starts_.empty() || starts_.back().first != parts[i].transaction_id) {
                starts_.emplace_back(parts[i].transaction_id, i);
            }
        }
        if (starts_.empty()) return;
        first_id_ = starts_.front().first;
        // Unsigned: ids at both ends of the 64-bit range must not overflow.
        const quint64 range = quint64(starts_.back().first) - quint64(first_id_) + 1;
        if (range <= quint64(starts_.size()) * 64 + (quint64(1) << 20)) {
            bits_.assign(size_t((range + 63) / 64), 0);
            for (const auto& start : starts_) {
                const quint64 offset = quint64(start.first) - quint64(first_id_);
                bits_[size_t(offset / 64)] |= quint64(1) << (offset % 64);
            }
        }
    }

    bool empty() const { return starts_.empty(); }
    // Booking ids with parts and the position of their first part, by id.
    const std::vector<std::pair<qint64, size_t>>& starts() const { return starts_; }

    // [first, last) of booking `id`'s parts; first == last when it has none.
    std::pair<size_t, size_t> range_of(qint64 id) const {
        if (starts_.empty() || id < first_id_ || id > starts_.back().first) return {0, 0};
        if (!bits_.empty()) {
            const quint64 offset = quint64(id) - quint64(first_id_);
            if ((bits_[size_t(offset / 64)] & (quint64(1) << (offset % 64))) == 0) return {0, 0};
        }
        const auto it = std::lower_bound(starts_.begin(), starts_.end(), id,
                                         [](const auto& start, qint64 key) { return start.first < key; });
        if (it == starts_.end() || it->first != id) return {0, 0};
        return {it->second, it + 1 == starts_.end() ? part_count_ : (it + 1)->second};
    }

private:
    size_t part_count_ = 0;
    std::vector<std::pair<qint64, size_t>> starts_;
    qint64 first_id_ = 0;
    std::vector<quint64> bits_;  // bit (id - first_id_) set when the booking has parts; empty: not kept
};

// The split parts of the read bookings, grouped by booking and in part order, with a
// look-up per listed booking (see PartStarts).
class SplitIndex {
public:
    explicit SplitIndex(SplitParts&& parts) {
        // Part order: booking id, split_order, then split id (sorted here, not by SQLite's sorter).
        std::vector<size_t> order(parts.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&parts](size_t a, size_t b) {
            const SplitPartRow& x = parts[a];
            const SplitPartRow& y = parts[b];
            if (x.transaction_id != y.transaction_id) return x.transaction_id < y.transaction_id;
            return x.split_order != y.split_order ? x.split_order < y.split_order : x.id < y.id;
        });
        // Applied in place, cycle by cycle: a second array of parts would double the peak memory.
        for (size_t k = 0; k < order.size(); ++k) {
            if (order[k] == k) continue;
            SplitPartRow held = std::move(parts[k]);
            size_t j = k;
            while (order[j] != k) {
                const size_t from = order[j];
                parts[j] = std::move(parts[from]);
                order[j] = j;
                j = from;
            }
            parts[j] = std::move(held);
            order[j] = j;
        }
        parts_ = std::move(parts);
        starts_ = PartStarts(parts_);
    }

    bool empty() const { return starts_.empty(); }

    // The parts of booking `id` in part order; empty when it has none.
    PartRange parts_of(qint64 id) const {
        const auto [first, last] = starts_.range_of(id);
        return {parts_.begin() + qsizetype(first), parts_.begin() + qsizetype(last)};
    }

    std::map<qint64, std::vector<SplitPartRow>> to_map() const {
        std::map<qint64, std::vector<SplitPartRow>> result;
        for (const auto& start : starts_.starts()) {
            const auto parts = parts_of(start.first);
            result.emplace_hint(result.end(), start.first, std::vector<SplitPartRow>(parts.begin(), parts.end()));
        }
        return result;
    }

private:
    SplitParts parts_;
    PartStarts starts_;
};

// Every split part: for an unfiltered listing, where all bookings are selected anyway,
// one plain query replaces the per-booking split flag and the id list.
SplitIndex all_split_rows() {
    SplitParts parts;
    CategoryCache categories;
    auto conn = open_read_connection();
    auto st = conn.prepare(SPLIT_QUERY);
    read_split_rows(st, categories, parts);
    return SplitIndex(std::move(parts));
}

// Set by tests only; 0 means the connection's limit.
std::atomic<int> split_lookup_batch_size{0};

// Runs `select` + " IN (?, ?, ...)" for the ids, one statement per batch within the
// connection's limit on bound parameters, and hands each statement to `read`.
template <typename Read>
void select_in_batches(database::Connection& conn, const QString& select, const std::vector<qint64>& ids, Read&& read) {
    const int override_size = split_lookup_batch_size.load();
    const int limit =
        override_size > 0 ? override_size : std::max(1, sqlite3_limit(conn.handle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1));
    const size_t batch_size = size_t(limit);
    for (size_t start = 0; start < ids.size(); start += batch_size) {
        const size_t count = std::min(batch_size, ids.size() - start);
        QString placeholders;
        placeholders.reserve(qsizetype(count * 2));
        database::Params params;
        params.reserve(qsizetype(count));
        for (size_t i = 0; i < count; ++i) {
            placeholders += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
            params << ids[start + i];
        }
        auto st = conn.prepare(select + QStringLiteral(" IN (") + placeholders + QStringLiteral(")"));
        st.bind(params);
        read(st);
    }
}

}  // namespace

void _set_split_lookup_batch_size(int ids_per_statement) {
    split_lookup_batch_size.store(std::max(0, ids_per_statement));
}

namespace {

SplitIndex split_rows_by_ids(const std::vector<qint64>& transaction_ids) {
    SplitParts result;
    if (transaction_ids.empty()) return SplitIndex(std::move(result));

    CategoryCache categories;
    auto conn = open_read_connection();
    select_in_batches(conn, SPLIT_QUERY + QStringLiteral(" WHERE s.transaction_id"), transaction_ids,
                      [&](database::Statement& st) { read_split_rows(st, categories, result); });
    return SplitIndex(std::move(result));
}

// The second query of a listing: all split parts when every booking is selected,
// else the parts of the bookings that have any.
SplitIndex split_rows_for(bool all_selected, bool any_booking, const std::vector<qint64>& candidates) {
    if (all_selected) return any_booking ? all_split_rows() : SplitIndex(SplitParts());
    return split_rows_by_ids(candidates);
}

}  // namespace

std::map<qint64, std::vector<SplitPartRow>> _split_rows_for_transactions(const std::vector<qint64>& transaction_ids) {
    return split_rows_by_ids(transaction_ids).to_map();
}

QString _rollup_name_from_levels(const std::optional<QString>& level1_name, const std::optional<QString>& level2_name,
                                 const std::optional<QString>& level3_name, const QString& category_path,
                                 int report_level) {
    const int level = std::clamp(report_level, 1, 3);
    if (!level1_name || level1_name->isEmpty()) {
        return category_path.isEmpty() ? NO_CATEGORY_NAME : category_path;
    }
    if (level <= 1 || !level2_name || level2_name->isEmpty()) return *level1_name;
    if (level == 2 || !level3_name || level3_name->isEmpty()) {
        return *level1_name + PATH_SEPARATOR + *level2_name;
    }
    return *level1_name + PATH_SEPARATOR + *level2_name + PATH_SEPARATOR + *level3_name;
}

namespace {

// One entry as the evaluations see it, pointing into the fetched rows.
struct EntryView {
    const EntryBase* base = nullptr;
    double amount = 0.0;
    std::optional<qint64> category_id;
    const std::optional<QString>* kind = nullptr;
    const std::optional<QString>* level1_name = nullptr;
    const std::optional<QString>* level2_name = nullptr;
    const std::optional<QString>* level3_name = nullptr;
    const QString* category_path = nullptr;
    bool is_split = false;
};

// Visits the entries in list order: the parts of a split booking in part order, else the booking itself.
template <typename Visit>
void visit_entries(const EntryBases& data, const SplitIndex& splits, Visit visit) {
    const bool any_split = !splits.empty();
    for (const auto& base : data.bases) {
        const auto parts = base.has_splits && any_split ? splits.parts_of(base.id) : PartRange();
        if (!parts.empty()) {
            for (const auto& part : parts) {
                visit(EntryView{&base, part.amount, part.category_id, &part.category_kind, &part.level1_name,
                                &part.level2_name, &part.level3_name, &part.category_path, true});
            }
            continue;
        }
        const CategoryInfo& category = *base.category;
        visit(EntryView{&base, base.amount, category.id, &category.kind, &category.levels.level1_name,
                        &category.levels.level2_name, &category.levels.level3_name, &category.levels.category_path,
                        false});
    }
}

}  // namespace

std::vector<ReportEntry> _expanded_entries(const BookingFilter& filter) {
    EntryBases data;
    query_entry_bases(filter, false, data);
    const auto splits = split_rows_for(data.all_selected, !data.bases.empty(), data.split_candidates);
    const QString neutral = QStringLiteral("neutral");

    std::vector<ReportEntry> entries;
    entries.reserve(data.bases.size() + data.split_candidates.size());
    visit_entries(data, splits, [&](const EntryView& view) {
        ReportEntry entry;
        entry.transaction_id = view.base->id;
        entry.account_id = view.base->account_id;
        entry.account_name = view.base->account_name.isEmpty() ? NO_ACCOUNT_NAME : view.base->account_name;
        entry.booking_date = view.base->booking_date;
        entry.amount = view.amount;
        entry.category_id = view.category_id;
        entry.category_kind = view.kind->value_or(neutral);
        entry.level1_name = *view.level1_name;
        entry.level2_name = *view.level2_name;
        entry.level3_name = *view.level3_name;
        entry.category_path = *view.category_path;
        entry.is_split = view.is_split;
        entries.push_back(std::move(entry));
    });
    return entries;
}

namespace {

// The entry read of the evaluations for the usual data: plain ISO dates and ids that
// pack into the list order key (see sorted_by_keys). Each booking is a small fixed row,
// without texts of its own, so a million of them cost little memory and no allocations
// per row; the split parts are read on a second connection while the bookings are.

// The list order of a booking packed into one integer, larger first; 0 when it does not pack.
constexpr quint64 LEAN_ID_LIMIT = quint64(1) << 35;
constexpr quint64 LEAN_DATE_FLAG = quint64(1) << 62;

struct LeanBooking {
    quint64 key = 0;  // list order, as sorted_by_keys packs it
    double amount = 0.0;
    quint32 category = 0;  // index into the chunk's categories
    int date_number = -1;  // the filtered date, YYYYMMDD; -1 without one
};

struct LeanPart {
    qint64 transaction_id = 0;
    qint64 id = 0;
    int split_order = 1;
    double amount = 0.0;
    const CategoryInfo* category = nullptr;
};

// The categories of one connection, read whole up front: a few hundred rows at most, where
// joining them to every booking costs three look-ups per booking.
class CategoryTable {
public:
    // The category of the id in `column`, as the joins would give it: none for NULL and
    // for an id without a category. The table is read at the first id; an id it lacks is
    // looked up alone (added since).
    const CategoryInfo& of(database::Connection& conn, const database::Statement& row, int column) {
        if (row.column_is_null(column)) return cache_.none();
        const qint64 id = row.column_int64(column);
        if (!read_) {
            auto st = conn.prepare(KNOWN_CATEGORIES_QUERY);
            while (st.step()) cache_.read(st, 0);
            read_ = true;
        }
        if (const CategoryInfo* known = cache_.find(id)) return *known;
        if (missing_.contains(id)) return cache_.none();
        auto st = conn.prepare(KNOWN_CATEGORIES_QUERY + QStringLiteral(" WHERE c.id = ?"));
        st.bind({id});
        if (st.step()) return cache_.read(st, 0);
        missing_.insert(id);
        return cache_.none();
    }

private:
    CategoryCache cache_;
    QSet<qint64> missing_;
    bool read_ = false;
};

constexpr int LEAN_NO_DATE = -1;
constexpr int LEAN_IRREGULAR_DATE = -2;

// YYYYMMDD of a stored plain ISO date read from its bytes, LEAN_NO_DATE for NULL,
// LEAN_IRREGULAR_DATE for anything else (another type or text: the full read handles those).
int lean_date(const database::Statement& st, int column) {
    const int type = st.column_type(column);
    if (type == SQLITE_NULL) return LEAN_NO_DATE;
    if (type != SQLITE_TEXT) return LEAN_IRREGULAR_DATE;
    const QByteArrayView bytes = st.column_utf8(column);
    if (bytes.size() != 10 || bytes[4] != '-' || bytes[7] != '-') return LEAN_IRREGULAR_DATE;
    int value = 0;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        const char c = bytes[i];
        if (c < '0' || c > '9') return LEAN_IRREGULAR_DATE;
        value = value * 10 + (c - '0');
    }
    return value;
}

// One part from the columns transaction_id, id, split_order, amount, category_id. A part
// whose category does not exist is left out, as an inner join with the categories would.
void read_lean_part(database::Connection& conn, const database::Statement& st, CategoryTable& categories,
                    std::vector<LeanPart>& parts) {
    const CategoryInfo& category = categories.of(conn, st, 4);
    if (!category.id) return;
    LeanPart& part = parts.emplace_back();
    part.transaction_id = st.column_int64(0);
    part.id = st.column_int64(1);
    part.split_order = st.column_int(2);
    part.amount = st.column_double(3);
    part.category = &category;
}

// The split parts of the selected bookings (all parts when every booking is selected),
// sorted into part order: booking id, split_order, split id.
std::vector<LeanPart> lean_split_parts(const QString& db_path, const BookingFilter& filter, bool all_selected,
                                       CategoryTable& categories) {
    QString query = QStringLiteral(
        "SELECT s.transaction_id, s.id, s.split_order, s.amount, s.category_id FROM transaction_splits s");
    database::Params params;
    if (!all_selected) query += QStringLiteral(" JOIN transactions t ON t.id = s.transaction_id");
    if (!all_selected) {
        const QString where = filter_clause(filter, params);
        query += where;
    }

    std::vector<LeanPart> parts;
    database::Connection conn(db_path, false);
    auto st = conn.prepare(query);
    st.bind(params);
    while (st.step()) read_lean_part(conn, st, categories, parts);
    std::sort(parts.begin(), parts.end(), [](const LeanPart& x, const LeanPart& y) {
        if (x.transaction_id != y.transaction_id) return x.transaction_id < y.transaction_id;
        return x.split_order != y.split_order ? x.split_order < y.split_order : x.id < y.id;
    });
    return parts;
}

// The parts of the bookings `ids`, as split_rows_by_ids reads them (in batches within
// the limit on bound parameters), sorted into part order.
std::vector<LeanPart> lean_split_parts_by_ids(const QString& db_path, const std::vector<qint64>& ids,
                                              CategoryTable& categories) {
    std::vector<LeanPart> parts;
    if (ids.empty()) return parts;
    database::Connection conn(db_path, false);
    select_in_batches(conn,
                      QStringLiteral("SELECT s.transaction_id, s.id, s.split_order, s.amount, s.category_id"
                                     " FROM transaction_splits s WHERE s.transaction_id"),
                      ids, [&](database::Statement& st) {
                          while (st.step()) read_lean_part(conn, st, categories, parts);
                      });
    std::sort(parts.begin(), parts.end(), [](const LeanPart& x, const LeanPart& y) {
        if (x.transaction_id != y.transaction_id) return x.transaction_id < y.transaction_id;
        return x.split_order != y.split_order ? x.split_order < y.split_order : x.id < y.id;
    });
    return parts;
}

// The parts of a booking by id (see PartStarts).
class LeanSplitIndex {
public:
    explicit LeanSplitIndex(std::vector<LeanPart>&& parts) : parts_(std::move(parts)), starts_(parts_) {}

    // [first, last) of booking `id`'s parts; first == last when it has none.
    std::pair<const LeanPart*, const LeanPart*> parts_of(qint64 id) const {
        const auto [first, last] = starts_.range_of(id);
        return {parts_.data() + first, parts_.data() + last};
    }

private:
    std::vector<LeanPart> parts_;
    PartStarts starts_;
};

// The bookings of one statement (a range of ids, or all), sorted into list order.
struct LeanChunk {
    std::vector<LeanBooking> bookings;
    CategoryTable categories;                      // owns what `category_of` points to
    std::vector<const CategoryInfo*> category_of;  // by LeanBooking::category
    std::unordered_map<qint64, quint32> index_of;  // category id -> index + 1
    quint32 none_index = 0;                        // "no category": index + 1; 0 until met

    // The index of the row's category (its id in column 4).
    quint32 category_index(database::Connection& conn, const database::Statement& st) {
        const bool none = st.column_is_null(4);
        quint32& stored = none ? none_index : index_of[st.column_int64(4)];
        if (stored == 0) {
            category_of.push_back(&categories.of(conn, st, 4));
            stored = quint32(category_of.size());
        }
        return stored - 1;
    }
    bool fits = true;                      // false: some booking does not fit the lean read
    std::vector<qint64> split_candidates;  // with a split flag column: the bookings that have parts
};

// `with_split_flag`: column 5 tells whether the booking has parts (collected as candidates).
// `one_of_ranges`: one range of a parallel read, on a worker thread.
void read_lean_chunk(const QString& db_path, const QString& query, const database::Params& params, bool by_value,
                     bool with_split_flag, bool one_of_ranges, LeanChunk& chunk,
                     const std::function<void()>& on_first_booking) {
    auto conn = database::Connection(db_path, false);
    // A range passes each page once: a small page cache does, and its pages would
    // otherwise stay with the worker thread's heap after the read.
    if (one_of_ranges) conn.execute_script(QStringLiteral("PRAGMA cache_size = -256"));
    auto st = conn.prepare(query);
    st.bind(params);
    while (st.step()) {
        if (chunk.bookings.empty() && on_first_booking) on_first_booking();
        const qint64 id = st.column_int64(0);
        const int booking_date = lean_date(st, 1);
        const int value_date = lean_date(st, 2);
        if (id < 0 || quint64(id) >= LEAN_ID_LIMIT || booking_date == LEAN_IRREGULAR_DATE ||
            value_date == LEAN_IRREGULAR_DATE) {
            chunk.fits = false;
            return;
        }
        LeanBooking& booking = chunk.bookings.emplace_back();
        const int list_date = value_date != LEAN_NO_DATE ? value_date : booking_date;
        booking.key = quint64(id) | (list_date != LEAN_NO_DATE ? LEAN_DATE_FLAG | (quint64(list_date) << 35) : 0);
        booking.amount = st.column_double(3);
        booking.category = chunk.category_index(conn, st);
        booking.date_number = by_value ? list_date : booking_date;
        if (with_split_flag && st.column_int64(5) != 0) chunk.split_candidates.push_back(id);
    }
    std::sort(chunk.bookings.begin(), chunk.bookings.end(),
              [](const LeanBooking& x, const LeanBooking& y) { return x.key > y.key; });
}

// Set by tests only: 0 decides by the size of the database file.
std::atomic<int> lean_read_threads{0};

// Statements over disjoint ranges of ids, each on its own connection and thread, pay
// off for a large file only; a small one is read by one statement.
int lean_thread_count(const QString& db_path, const BookingFilter& filter) {
    const int forced = lean_read_threads.load();
    if (forced > 0) return forced;
    // A filter an index may answer is left to SQLite's plan over the whole table.
    const bool by_value = filter.date_basis == QLatin1String("value");
    if (!filter.search_text.isEmpty() || is_given(filter.category_id)) return 1;
    if (!by_value && (is_given(filter.date_from) || is_given(filter.date_to))) return 1;
    constexpr qint64 parallel_file_size = qint64(16) << 20;
    if (QFileInfo(db_path).size() < parallel_file_size) return 1;
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

// The lean read; false (nothing visited) when a booking does not fit it.
bool visit_lean_entries(const BookingFilter& filter, const std::function<void(const ReportEntryView&)>& visit) {
    database::Params params;
    const QString where = filter_clause(filter, params);
    const bool all_selected = reads_all_parts(filter);
    const bool by_value = filter.date_basis == QLatin1String("value");
    // One statement: filtered, the split flag names the bookings whose parts are looked up.
    const QString select = QStringLiteral("SELECT t.id, t.booking_date, t.value_date, t.amount, t.category_id, ") +
                           (all_selected ? QStringLiteral("0") : HAS_SPLITS_COLUMN) +
                           QStringLiteral(" FROM transactions t") + where;
    const QString db_path = config::get_db_path();

    CategoryTable part_categories;  // the split reader's own: it may run on another thread
    std::future<std::vector<LeanPart>> split_read;
    std::once_flag split_started;
    // Only a read that finds bookings asks for their parts; all of them, or (on several
    // statements) those of the filtered bookings, alongside the bookings' read.
    const std::function<void()> start_split_read = [&] {
        std::call_once(split_started, [&] {
            split_read = std::async(std::launch::async, [&db_path, filter, all_selected, &part_categories] {
                return lean_split_parts(db_path, filter, all_selected, part_categories);
            });
        });
    };

    std::vector<std::unique_ptr<LeanChunk>> chunks;
    const int threads = lean_thread_count(db_path, filter);
    std::optional<std::pair<qint64, qint64>> id_range;
    if (threads > 1) {
        auto conn = database::Connection(db_path, false);
        // Two subqueries: each end is one step down the rowid tree (MIN and MAX together would scan).
        auto st = conn.prepare(
            QStringLiteral("SELECT (SELECT MIN(id) FROM transactions), (SELECT MAX(id) FROM transactions)"));
        if (st.step() && !st.column_is_null(0)) id_range = {st.column_int64(0), st.column_int64(1)};
    }
    if (id_range && quint64(id_range->second) - quint64(id_range->first) >= quint64(threads)) {
        // Disjoint ranges of ids; the rowid answers each range, never an index.
        const QString ranged = QStringLiteral(
                                   "SELECT t.id, t.booking_date, t.value_date, t.amount, t.category_id"
                                   " FROM transactions t NOT INDEXED") +
                               (where.isEmpty() ? QStringLiteral(" WHERE ") : where + " AND ") +
                               QStringLiteral("t.id BETWEEN ? AND ?");
        const auto [low, high] = *id_range;
        const quint64 span = quint64(high) - quint64(low) + 1;
        std::vector<std::future<void>> reads;
        for (int i = 0; i < threads; ++i) {
            const qint64 first = qint64(quint64(low) + span * quint64(i) / quint64(threads));
            const qint64 last = qint64(quint64(low) + span * quint64(i + 1) / quint64(threads) - 1);
            database::Params range_params = params;
            range_params << first << last;
            LeanChunk& chunk = *chunks.emplace_back(std::make_unique<LeanChunk>());
            // Ids are unique: a range holds at most this many bookings. Untouched room costs no memory.
            constexpr quint64 room_limit = quint64(1) << 24;
            chunk.bookings.reserve(size_t(std::min(quint64(last) - quint64(first) + 1, room_limit)));
            reads.push_back(std::async(std::launch::async, [&, range_params = std::move(range_params)] {
                read_lean_chunk(db_path, ranged, range_params, by_value, false, true, chunk, {});
            }));
        }
        // The split parts meanwhile, on this thread: their buffers stay in its heap.
        std::vector<LeanPart> parts;
        std::exception_ptr split_error;
        try {
            parts = lean_split_parts(db_path, filter, all_selected, part_categories);
        } catch (...) {
            split_error = std::current_exception();
        }
        // Every read ends before any error is passed on: they use this frame's data.
        for (auto& read : reads) read.wait();
        for (auto& read : reads) read.get();
        if (split_error) std::rethrow_exception(split_error);
        if (std::any_of(chunks.begin(), chunks.end(), [](const auto& chunk) { return !chunk->bookings.empty(); })) {
            split_read =
                std::async(std::launch::deferred, [read = std::move(parts)]() mutable { return std::move(read); });
        }
    } else {
        LeanChunk& chunk = *chunks.emplace_back(std::make_unique<LeanChunk>());
        read_lean_chunk(db_path, select, params, by_value, !all_selected, false, chunk,
                        all_selected ? start_split_read : std::function<void()>());
        // Filtered: the parts of the bookings that have any, by id, once the read is done.
        if (!all_selected && chunk.fits && !chunk.bookings.empty()) {
            split_read = std::async(std::launch::deferred, [&db_path, &chunk, &part_categories] {
                return lean_split_parts_by_ids(db_path, chunk.split_candidates, part_categories);
            });
        }
    }
    const bool fits = std::all_of(chunks.begin(), chunks.end(), [](const auto& chunk) { return chunk->fits; });
    if (!split_read.valid()) return fits;  // no bookings
    std::vector<LeanPart> parts = split_read.get();
    if (!fits) return false;
    const LeanSplitIndex splits(std::move(parts));

    // The chunks merged into list order: the largest key first (keys are unique).
    std::vector<std::pair<const LeanBooking*, const LeanBooking*>> heads;
    for (const auto& chunk : chunks) {
        if (!chunk->bookings.empty()) {
            heads.emplace_back(chunk->bookings.data(), chunk->bookings.data() + chunk->bookings.size());
        }
    }
    std::vector<const std::vector<const CategoryInfo*>*> categories_of;  // per head
    for (const auto& chunk : chunks) {
        if (!chunk->bookings.empty()) categories_of.push_back(&chunk->category_of);
    }
    while (!heads.empty()) {
        size_t best = 0;
        for (size_t h = 1; h < heads.size(); ++h) {
            if (heads[h].first->key > heads[best].first->key) best = h;
        }
        const LeanBooking& booking = *heads[best].first;
        const CategoryInfo& own_category = *(*categories_of[best])[booking.category];
        if (++heads[best].first == heads[best].second) {
            heads.erase(heads.begin() + qsizetype(best));
            categories_of.erase(categories_of.begin() + qsizetype(best));
        }

        const qint64 id = qint64(booking.key & (LEAN_ID_LIMIT - 1));
        const auto [first, last] = splits.parts_of(id);
        if (first != last) {
            for (const LeanPart* part = first; part != last; ++part) {
                const CategoryInfo& category = *part->category;
                visit(ReportEntryView{id, part->amount, category.id.value_or(0), &category.kind,
                                      &category.levels.level1_name, &category.levels.level2_name,
                                      &category.levels.level3_name, &category.levels.category_path, true,
                                      booking.date_number, nullptr});
            }
            continue;
        }
        const CategoryInfo& category = own_category;
        visit(ReportEntryView{id, booking.amount, category.id, &category.kind, &category.levels.level1_name,
                              &category.levels.level2_name, &category.levels.level3_name,
                              &category.levels.category_path, false, booking.date_number, nullptr});
    }
    return true;
}

}  // namespace

void _set_report_entry_read_threads(int threads) { lean_read_threads.store(std::max(0, threads)); }

void visit_report_entries(const BookingFilter& filter, const std::function<void(const ReportEntryView&)>& visit) {
    if (visit_lean_entries(filter, visit)) return;
    // Dates that are not plain ISO, or ids beyond the packed key: the full read.
    EntryBases data;
    query_entry_bases(filter, true, data);
    const auto splits = split_rows_for(data.all_selected, !data.bases.empty(), data.split_candidates);
    visit_entries(data, splits, [&visit](const EntryView& entry) {
        const EntryBase& base = *entry.base;
        visit(ReportEntryView{base.id, entry.amount, entry.category_id, entry.kind, entry.level1_name,
                              entry.level2_name, entry.level3_name, entry.category_path, entry.is_split,
                              base.date_number, base.irregular_date ? &*base.irregular_date : nullptr});
    });
}

std::vector<CategorySummaryRow> category_summary(const std::optional<QString>& date_from,
                                                 const std::optional<QString>& date_to, int report_level,
                                                 std::optional<qint64> account_id, const QString& date_basis) {
    struct Group {
        QString name;
        QString kind;
        double total = 0.0;
        int booking_count = 0;
        qint64 last_booking = 0;
        bool has_booking = false;
        GrossParts gross{};
    };
    std::vector<Group> groups;
    QHash<QString, size_t> index;  // name + '\x1f' + kind
    // Entries of one category always fall into the same group: look the group up once per category.
    std::unordered_map<qint64, size_t> group_of_category;
    std::optional<size_t> group_without_category;
    auto group_for = [&](const ReportEntryView& entry) -> size_t {
        const QString name = _rollup_name_from_levels(*entry.level1_name, *entry.level2_name, *entry.level3_name,
                                                      *entry.category_path, report_level);
        const auto& entry_kind = *entry.category_kind;
        const QString kind =
            (!entry_kind.has_value() || entry_kind->isEmpty()) ? QStringLiteral("neutral") : *entry_kind;
        const QString key = name + QChar(0x1f) + kind;
        auto it = index.find(key);
        if (it != index.end()) return it.value();
        const size_t pos = groups.size();
        index.insert(key, pos);
        groups.push_back(Group{name, kind});
        return pos;
    };
    const BookingFilter filter{.date_from = date_from,
                               .date_to = date_to,
                               .account_id = account_id,
                               .date_basis = date_basis,
                               .evaluated_only = true};
    visit_report_entries(filter, [&](const ReportEntryView& entry) {
        size_t pos;
        if (entry.category_id) {
            auto it = group_of_category.find(*entry.category_id);
            if (it != group_of_category.end()) {
                pos = it->second;
            } else {
                pos = group_for(entry);
                group_of_category.emplace(*entry.category_id, pos);
            }
        } else {
            if (!group_without_category) group_without_category = group_for(entry);
            pos = *group_without_category;
        }
        Group& group = groups[pos];
        group.total += entry.amount;
        // The entries of one booking are adjacent, so comparing with the last id counts distinct bookings.
        if (!group.has_booking || group.last_booking != entry.transaction_id) {
            ++group.booking_count;
            group.last_booking = entry.transaction_id;
            group.has_booking = true;
        }
        group.gross.add(entry.transaction_id, entry.amount);
    });

    std::vector<CategorySummaryRow> rows;
    rows.reserve(groups.size());
    for (const auto& group : groups) {
        rows.push_back(group.gross.row(group.name, group.kind, group.booking_count, group.total));
    }
    return _ordered_summary_rows(std::move(rows));
}

CategorySummaryRow GrossParts::row(const QString& name, const QString& kind, int booking_count, double total) const {
    CategorySummaryRow result{name, kind, booking_count, formatting::round_cents(total)};
    result.income_amount = formatting::round_cents(income);
    result.expense_amount = formatting::round_cents(expense);
    result.income_count = income_count;
    result.expense_count = expense_count;
    return result;
}

namespace {

bool without_parts(const CategorySummaryRow& row) {
    return row.income_amount == 0.0 && row.expense_amount == 0.0 && row.income_count == 0 && row.expense_count == 0;
}

CategorySummaryRow part_row(const CategorySummaryRow& row, double amount, int count) {
    CategorySummaryRow part = row;
    part.total_amount = amount;
    part.booking_count = count;
    part.income_amount = amount > 0 ? amount : 0.0;
    part.expense_amount = amount < 0 ? amount : 0.0;
    part.income_count = amount > 0 ? count : 0;
    part.expense_count = amount < 0 ? count : 0;
    return part;
}

}  // namespace

CategorySummaryRow income_part(const CategorySummaryRow& row) {
    if (without_parts(row))
        return row.total_amount > 0 ? part_row(row, row.total_amount, row.booking_count) : part_row(row, 0.0, 0);
    return part_row(row, row.income_amount, row.income_count);
}

CategorySummaryRow expense_part(const CategorySummaryRow& row) {
    if (without_parts(row))
        return row.total_amount < 0 ? part_row(row, row.total_amount, row.booking_count) : part_row(row, 0.0, 0);
    return part_row(row, row.expense_amount, row.expense_count);
}

std::vector<CategorySummaryRow> _ordered_summary_rows(std::vector<CategorySummaryRow> rows) {
    struct Sorted {
        CategorySummaryRow row;
        QString folded;
    };
    std::vector<Sorted> sorted;
    sorted.reserve(rows.size());
    for (CategorySummaryRow& row : rows) {
        QString folded = text::case_fold(row.category_name);
        sorted.push_back(Sorted{std::move(row), std::move(folded)});
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const Sorted& a, const Sorted& b) {
        const double abs_a = std::fabs(a.row.total_amount);
        const double abs_b = std::fabs(b.row.total_amount);
        if (abs_a != abs_b) return abs_a > abs_b;
        return text::compare_code_points(a.folded, b.folded) < 0;
    });
    rows.clear();
    for (auto& item : sorted) rows.push_back(std::move(item.row));
    return rows;
}

namespace {

// The account fallback and the category column, with the split parts where a booking has
// any (not read without `with_splits`: every booking then counts as not split).
void complete_row(TransactionRow& row, const SplitIndex& splits) {
    if (row.account_name.isEmpty()) row.account_name = NO_ACCOUNT_NAME;
    const auto parts = splits.empty() ? PartRange() : splits.parts_of(row.id);
    if (!parts.empty()) {
        row.split_count = int(parts.size());
        row.category_name = split_category_text(parts);
    } else {
        row.split_count = 0;
        row.category_name = row.category_path;
    }
}

// A split part as the category column needs it: a read of many bookings keeps only this.
struct LeanSplitPart {
    qint64 id = 0;
    qint64 transaction_id = 0;
    int split_order = 1;
    qint64 category_id = 0;
    QString category_path;  // shared by the parts of one category
};

// The lean parts of the read bookings, grouped by booking and in part order (as SplitIndex).
class LeanSplitParts {
public:
    // Rows of SPLIT_QUERY.
    explicit LeanSplitParts(database::Statement& st) {
        CategoryCache categories;
        while (st.step()) {
            LeanSplitPart& part = parts_.emplace_back();
            part.id = st.column_int64(0);
            part.transaction_id = st.column_int64(1);
            part.split_order = st.column_int(2);
            const CategoryInfo& category = categories.read(st, 5);
            part.category_id = category.id.value_or(0);
            part.category_path = category.levels.category_path;
        }
        std::sort(parts_.begin(), parts_.end(), [](const LeanSplitPart& x, const LeanSplitPart& y) {
            if (x.transaction_id != y.transaction_id) return x.transaction_id < y.transaction_id;
            return x.split_order != y.split_order ? x.split_order < y.split_order : x.id < y.id;
        });
        starts_ = PartStarts(parts_);
    }
    LeanSplitParts() = default;

    std::span<const LeanSplitPart> parts_of(qint64 id) const {
        const auto [first, last] = starts_.range_of(id);
        return {parts_.data() + first, last - first};
    }

private:
    std::vector<LeanSplitPart> parts_;
    PartStarts starts_;
};

// The category texts of split bookings by their parts' categories: bookings split
// alike share one text, built once.
class SplitTexts {
public:
    const QString& text_of(std::span<const LeanSplitPart> parts) {
        key_.clear();
        for (const LeanSplitPart& part : parts) key_.push_back(part.category_id);
        const auto found = texts_.find(key_);
        if (found != texts_.end()) return found->second;
        return texts_.emplace(key_, split_category_text(parts)).first->second;
    }

private:
    std::vector<qint64> key_;
    std::map<std::vector<qint64>, QString> texts_;
};

// complete_row for a read of one field: the parts' texts are built once per set of
// part categories.
void complete_field_row(TransactionRow& row, const LeanSplitParts& splits, SplitTexts& texts) {
    if (row.account_name.isEmpty()) row.account_name = NO_ACCOUNT_NAME;
    const auto parts = splits.parts_of(row.id);
    if (!parts.empty()) {
        row.split_count = int(parts.size());
        row.category_name = texts.text_of(parts);
    } else {
        row.split_count = 0;
        row.category_name = row.category_path;
    }
}

std::vector<TransactionRow> completed_rows(BaseResult&& base) {
    const auto splits = split_rows_for(base.all_selected, !base.rows.empty(), base.split_candidates);
    for (auto& row : base.rows) complete_row(row, splits);
    return std::move(base.rows);
}

// Ids per statement: well below SQLite's smallest default limit on bound parameters (999).
constexpr size_t ID_BATCH_SIZE = 500;

// Ids per reading thread of a visit: below this a thread costs more than it saves.
// Tests set it lower to read small sets on several threads.
std::atomic<quint64> ids_per_reading_thread{25000};

// What sorting by `field` reads; an unknown field reads everything.
RowColumns columns_for_field(const QString& field) {
    static const std::map<QString, std::vector<RowColumn>> columns_of_field = {
        {QStringLiteral("id"), {}},
        {QStringLiteral("import_id"), {IMPORT_ID}},
        {QStringLiteral("account_id"), {ACCOUNT_ID}},
        {QStringLiteral("account_name"), {JOINED_ACCOUNT_ID, ACCOUNT_NAME}},
        {QStringLiteral("booking_date"), {BOOKING_DATE}},
        {QStringLiteral("value_date"), {VALUE_DATE}},
        {QStringLiteral("party_name"), {PARTY_NAME}},
        {QStringLiteral("party_iban"), {PARTY_IBAN}},
        {QStringLiteral("party_bic"), {PARTY_BIC}},
        {QStringLiteral("booking_text"), {BOOKING_TEXT}},
        {QStringLiteral("purpose"), {PURPOSE}},
        {QStringLiteral("amount"), {AMOUNT}},
        {QStringLiteral("currency"), {CURRENCY}},
        {QStringLiteral("balance_after"), {BALANCE_AFTER}},
        {QStringLiteral("manual_changed"), {MANUAL_CHANGED}},
        {QStringLiteral("category_name"), {CATEGORY_ID, CATEGORY_KIND, CATEGORY_NAME, PARENT_NAME, GRANDPARENT_NAME}},
        {QStringLiteral("split_count"), {CATEGORY_ID, CATEGORY_KIND, CATEGORY_NAME, PARENT_NAME, GRANDPARENT_NAME}},
    };
    const auto found = columns_of_field.find(field);
    if (found == columns_of_field.end()) return RowColumns::all();
    RowColumns columns;
    for (const RowColumn column : found->second) columns.read.set(column);
    return columns;
}

// The list date of the current row (value date, else booking day) as an order key, without
// a text for a plain ISO date.
OrderKey order_key_of(const database::Statement& st, qint64 id, int booking_date, int value_date) {
    OrderKey key;
    key.id = id;
    const int column = !st.column_is_null(value_date) ? value_date : booking_date;
    if (st.column_is_null(column)) return key;
    key.has_date = true;
    if (st.column_type(column) == SQLITE_TEXT) {
        const QByteArrayView bytes = st.column_utf8(column);
        key.numeric = numeric_date(bytes);
        if (key.numeric < 0) key.date = QString::fromUtf8(bytes);
    } else {
        key.date = st.column_text(column);
        key.numeric = numeric_date(key.date);
        if (key.numeric >= 0) key.date.clear();
    }
    return key;
}

}  // namespace

std::vector<TransactionRow> list_transactions(const BookingFilter& filter) {
    return completed_rows(query_base_rows(filter));
}

void _set_ids_per_reading_thread(quint64 ids) { ids_per_reading_thread.store(std::max<quint64>(1, ids)); }

BookingIds list_transaction_ids(const BookingFilter& filter) {
    database::Params params;
    const QString query = QStringLiteral("SELECT t.id, t.amount, t.booking_date, t.value_date FROM transactions t") +
                          filter_clause(filter, params);
    std::vector<qint64> ids;
    std::vector<double> amounts;
    std::vector<OrderKey> keys;
    auto conn = open_read_connection();
    auto st = conn.prepare(query);
    st.bind(params);
    while (st.step()) {
        const qint64 id = st.column_int64(0);
        ids.push_back(id);
        amounts.push_back(st.column_double(1));
        keys.push_back(order_key_of(st, id, 2, 3));
    }
    BookingIds listed;
    listed.ids.reserve(ids.size());
    listed.amounts.reserve(ids.size());
    for (const size_t i : list_order(keys)) {
        listed.ids.push_back(ids[i]);
        listed.amounts.push_back(amounts[i]);
    }
    return listed;
}

void visit_transaction_field(const BookingFilter& filter, const QString& field,
                             const std::function<void(const TransactionRow&)>& visit) {
    visit_transaction_field_in_slices(
        filter, field, [](size_t) {}, [&](size_t, const TransactionRow& row) { visit(row); });
}

void visit_transaction_field_in_slices(const BookingFilter& filter, const QString& field,
                                       const std::function<void(size_t slices)>& start,
                                       const std::function<void(size_t slice, const TransactionRow&)>& visit) {
    RowColumns columns = columns_for_field(field);
    database::Params params;
    const QString where = filter_clause(filter, params);
    auto conn = open_read_connection();
    KnownCategories known;
    if (columns.category()) {
        known = read_known_categories(conn);
        columns.known_categories = true;
    }
    const QString select = row_select(columns, false) + where;
    // The parts of the bookings of a statement (all of them, or those of the filtered
    // bookings, in an id range), read first so that each booking is complete when it is
    // visited.
    const QString parts_select =
        SPLIT_QUERY + QStringLiteral(" WHERE s.transaction_id BETWEEN ? AND ?") +
        (where.isEmpty()
             ? QString()
             : QStringLiteral(" AND s.transaction_id IN (SELECT t.id FROM transactions t") + where + QLatin1Char(')'));
    const auto visit_range = [&](size_t slice, database::Connection& reading, const QString& rows_select,
                                 const database::Params& bounds) {
        LeanSplitParts splits;
        if (columns.category()) {
            auto st = reading.prepare(parts_select);
            database::Params part_params;
            part_params << bounds.at(bounds.size() - 2) << bounds.at(bounds.size() - 1);
            part_params.append(params);
            st.bind(part_params);
            splits = LeanSplitParts(st);
        }
        SplitTexts split_texts;
        RowReader reader(columns, known);
        TransactionRow row;
        auto st = reading.prepare(rows_select);
        st.bind(bounds);
        while (st.step()) {
            reader.read(st, row);
            complete_field_row(row, splits, split_texts);
            visit(slice, row);
        }
    };

    // Many bookings: the id range in slices, each read on a thread of its own connection.
    // Two sub-selects: each takes one end of the id index, where MIN and MAX in one
    // select would scan every booking.
    const auto range =
        conn.fetch_one(QStringLiteral("SELECT (SELECT MIN(id) FROM transactions), (SELECT MAX(id) FROM transactions)"));
    if (!range || range->at(0).isNull()) {
        start(0);
        return;
    }
    const qint64 lowest = range->at(0).toLongLong();
    const qint64 highest = range->at(1).toLongLong();
    const quint64 span = quint64(highest) - quint64(lowest) + 1;
    const size_t slice_total = slices::slice_count(size_t(span), size_t(ids_per_reading_thread.load()));
    const QString sliced = select + (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) +
                           QStringLiteral("t.id BETWEEN ? AND ?");
    const auto bounds_of = [&](qint64 first, qint64 last) {
        database::Params bounds = params;
        bounds << first << last;
        return bounds;
    };
    start(slice_total);
    if (slice_total == 1) {
        visit_range(0, conn, sliced, bounds_of(lowest, highest));
        return;
    }
    slices::for_slices_rethrowing(slice_total, slice_total, [&](size_t slice, size_t, size_t) {
        const qint64 first = qint64(quint64(lowest) + span / slice_total * slice);
        const qint64 last =
            slice + 1 == slice_total ? highest : qint64(quint64(lowest) + span / slice_total * (slice + 1) - 1);
        auto reading = open_read_connection();
        visit_range(slice, reading, sliced, bounds_of(first, last));
    });
}

namespace {

// The places of the keys read in slices, in list order: each slice's packed keys put in
// order on a thread of its own, then the slices merged.
std::vector<VisitPlace> merged_list_order(std::vector<std::vector<OrderKey>>& slice_keys, size_t total) {
    using Packed = std::vector<std::pair<quint64, quint32>>;
    std::vector<Packed> sorted(slice_keys.size());
    slices::for_slices(slice_keys.size(), slice_keys.size(), [&](size_t slice, size_t, size_t) {
        sorted[slice] = packed_in_list_order<quint32>(slice_keys[slice]);
        std::vector<OrderKey>().swap(slice_keys[slice]);
    });
    struct Head {
        quint64 key;
        quint32 slice;
        size_t next;  // in sorted[slice]
    };
    const auto later = [](const Head& a, const Head& b) { return a.key < b.key; };  // top: the largest
    std::vector<Head> heads;
    for (size_t slice = 0; slice < sorted.size(); ++slice) {
        if (!sorted[slice].empty()) heads.push_back({sorted[slice][0].first, quint32(slice), 0});
    }
    std::make_heap(heads.begin(), heads.end(), later);
    std::vector<VisitPlace> places;
    places.reserve(total);
    while (!heads.empty()) {
        std::pop_heap(heads.begin(), heads.end(), later);
        Head& head = heads.back();
        const Packed& from = sorted[head.slice];
        places.push_back({head.slice, from[head.next].second});
        if (++head.next < from.size()) {
            head.key = from[head.next].first;
            std::push_heap(heads.begin(), heads.end(), later);
        } else {
            heads.pop_back();
        }
    }
    return places;
}

// The same for keys that do not all pack: gathered and put in order at once.
std::vector<VisitPlace> gathered_list_order(std::vector<std::vector<OrderKey>>& slice_keys, size_t total) {
    std::vector<OrderKey> keys;
    std::vector<VisitPlace> place_of_key;
    keys.reserve(total);
    place_of_key.reserve(total);
    for (size_t slice = 0; slice < slice_keys.size(); ++slice) {
        std::vector<OrderKey>& read = slice_keys[slice];
        for (size_t i = 0; i < read.size(); ++i) {
            keys.push_back(std::move(read[i]));
            place_of_key.push_back({quint32(slice), quint32(i)});
        }
        std::vector<OrderKey>().swap(read);
    }
    std::vector<VisitPlace> places;
    places.reserve(total);
    for (const size_t i : list_order(keys)) places.push_back(place_of_key[i]);
    return places;
}

}  // namespace

std::vector<VisitPlace> visit_transactions_for_list(
    const BookingFilter& filter, const std::function<void(size_t slices)>& start,
    const std::function<void(size_t slice, const TransactionRow&)>& visit) {
    std::vector<std::vector<OrderKey>> slice_keys;
    visit_transaction_field_in_slices(
        filter, QString(),  // no field: every field is read
        [&](size_t slices) {
            slice_keys.resize(slices);
            start(slices);
        },
        [&](size_t slice, const TransactionRow& row) {
            slice_keys[slice].push_back(list_key(row));
            visit(slice, row);
        });
    size_t total = 0;
    for (const std::vector<OrderKey>& read : slice_keys) total += read.size();
    if (total == 0) return {};
    const bool all_packable = std::all_of(slice_keys.begin(), slice_keys.end(), [](const std::vector<OrderKey>& read) {
        return std::all_of(read.begin(), read.end(), packable);
    });
    return all_packable ? merged_list_order(slice_keys, total) : gathered_list_order(slice_keys, total);
}

std::vector<TransactionRow> list_transactions_by_ids(const std::vector<qint64>& ids) {
    std::vector<qint64> unique_ids = ids;
    std::sort(unique_ids.begin(), unique_ids.end());
    unique_ids.erase(std::unique(unique_ids.begin(), unique_ids.end()), unique_ids.end());
    if (unique_ids.empty()) return {};
    std::vector<WhereClause> clauses;
    for (size_t start = 0; start < unique_ids.size(); start += ID_BATCH_SIZE) {
        const size_t count = std::min(ID_BATCH_SIZE, unique_ids.size() - start);
        WhereClause clause;
        QString placeholders;
        placeholders.reserve(qsizetype(count * 2));
        for (size_t i = 0; i < count; ++i) {
            placeholders += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
            clause.params << unique_ids[start + i];
        }
        clause.text = QStringLiteral(" WHERE t.id IN (") + placeholders + QStringLiteral(")");
        clauses.push_back(std::move(clause));
    }
    return completed_rows(query_rows(clauses, false));
}

std::vector<qint64> ids_listed_by(const BookingFilter& filter, const std::vector<qint64>& ids) {
    std::vector<qint64> unique_ids = ids;
    std::sort(unique_ids.begin(), unique_ids.end());
    unique_ids.erase(std::unique(unique_ids.begin(), unique_ids.end()), unique_ids.end());
    std::vector<qint64> listed;
    if (unique_ids.empty()) return listed;
    auto conn = open_read_connection();
    for (size_t start = 0; start < unique_ids.size(); start += ID_BATCH_SIZE) {
        const size_t count = std::min(ID_BATCH_SIZE, unique_ids.size() - start);
        database::Params params;
        QString placeholders;
        for (size_t i = 0; i < count; ++i) placeholders += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
        // The filter's own clause as every listing builds it; SQLite flattens the inner query.
        const QString query = QStringLiteral("SELECT id FROM (SELECT t.id FROM transactions t") +
                              filter_clause(filter, params) + QStringLiteral(") WHERE id IN (") + placeholders +
                              QStringLiteral(") ORDER BY id");
        for (size_t i = 0; i < count; ++i) params << unique_ids[start + i];
        auto st = conn.prepare(query);
        st.bind(params);
        while (st.step()) listed.push_back(st.column_int64(0));
    }
    return listed;
}

}  // namespace reporting
