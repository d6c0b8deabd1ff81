/*
 * Chooses a category for a booking from the active rules and applies the rules to the bookings
 * already stored. A single booking can be checked directly against rules read from the database,
 * or through a RuleSet, which compiles rules, category labels and the fallback once and then
 * serves many bookings. Both ways share the same term, regex and normalisation helpers, so that
 * they reach the same decision. The bulk run loads the RuleSet first, reads the bookings with just
 * the fields its rules name, matches them in slices, and then writes the changes in id order on
 * one connection before it commits.
 */
#include "app/import_service/rule_matching.h"

#include "app/config.h"
#include "app/import_service/deferred_index.h"
#include "app/import_service/errors.h"
#include "app/json_text.h"
#include "app/regex_message.h"
#include "app/reporting/category_tree.h"
#include "app/slices.h"
#include "app/text.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <iterator>

namespace import_service {

namespace {

// Found by name in the categories table. Without a category of this name an unmatched booking gets
// no category at all.
const QString FALLBACK_CATEGORY = QStringLiteral("Ungeklärt");

// The values start at 0, which leaves -1 free to mark an unknown operator.
enum OperatorKind { Contains, NotContains, StartsWith, EndsWith, Equals, Regex };

// Names are compared exactly, including case. They have to stay the same as the keys of OPERATORS,
// or a rule would behave differently in a RuleSet than in a direct check.
int operator_kind(const QString& op) {
    static const QHash<QString, int> kinds = {
        {QStringLiteral("contains"), Contains},      {QStringLiteral("not_contains"), NotContains},
        {QStringLiteral("starts_with"), StartsWith}, {QStringLiteral("ends_with"), EndsWith},
        {QStringLiteral("equals"), Equals},          {QStringLiteral("regex"), Regex},
    };
    return kinds.value(op, -1);
}

// Splits first and normalises each term afterwards, so terms go through the same folding as the
// value they are compared with.
QStringList normalized_terms(const QString& pattern) {
    QStringList terms = split_rule_patterns(pattern);
    for (QString& term : terms) term = normalize_rule_text(term);
    return terms;
}

// QString::contains for the short texts of bookings, without its set-up cost.
bool contains_text(const QString& value, const QString& term) {
    const qsizetype m = term.size();
    const qsizetype n = value.size();
    // An empty term is contained in every text. Handling it here also keeps needle[0] and the
    // length m - 1 below meaningful.
    if (m == 0) return value.contains(term);
    if (m > n) return false;
    const char16_t* hay = reinterpret_cast<const char16_t*>(value.constData());
    const char16_t* needle = reinterpret_cast<const char16_t*>(term.constData());
    const char16_t first = needle[0];
    // The last start that still leaves room for the whole term is n - m: for "rewe markt" (10) and
    // "markt" (5) that is 5, exactly where the match lies.
    for (qsizetype i = 0, last = n - m; i <= last; ++i) {
        // The first character filters out most positions cheaply; the rest is compared in bytes,
        // hence the sizeof. For a one-character term the compared length is 0 and the first
        // character alone decides.
        if (hay[i] == first && std::memcmp(hay + i + 1, needle + 1, size_t(m - 1) * sizeof(char16_t)) == 0) {
            return true;
        }
    }
    return false;
}

// Expects value and terms already normalised. The terms are alternatives: with "rewe, edeka" the
// text "edeka markt" satisfies contains through the second term, and for the same reason fails
// not_contains, which needs every term to be absent. An empty list makes NotContains true and the
// other kinds false, so callers sort out blank patterns beforehand.
bool terms_match(int kind, const QString& value, const QStringList& terms) {
    switch (kind) {
    case Contains:
        for (const QString& t : terms)
            if (contains_text(value, t)) return true;
        return false;
    case NotContains:
        for (const QString& t : terms)
            if (contains_text(value, t)) return false;
        return true;
    case StartsWith:
        for (const QString& t : terms)
            if (value.startsWith(t)) return true;
        return false;
    case EndsWith:
        for (const QString& t : terms)
            if (value.endsWith(t)) return true;
        return false;
    case Equals:
        for (const QString& t : terms)
            if (value == t) return true;
        return false;
    // Regex has no terms and is sent to regex_search by the callers; it and the unknown kind -1
    // match nothing here.
    default:
        return false;
    }
}

// The pattern is used as written: it is not split at commas or semicolons, and no folding is
// applied to it. Case is ignored through the option instead, and the Unicode option lets classes
// such as \w accept letters like "ü".
QRegularExpression compile_regex(const QString& pattern) {
    QRegularExpression re(pattern,
                          QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// The matcher reports an exhausted match limit only through an invalid match
// object; treat it as a failure instead of "no match".
bool regex_search(const QRegularExpression& re, const QString& pattern, const QString& value) {
    // Checked before matching, so that a syntax error is reported with its own message and not as
    // an expression that was too expensive.
    if (!re.isValid()) {
        throw RuleEvaluationError(regex_message::invalid_regex_message(re));
    }
    const QRegularExpressionMatch m = re.match(value);
    if (!m.isValid()) {
        throw RuleEvaluationError(
            QStringLiteral("Der reguläre Ausdruck einer Regel ließ sich nicht auswerten (zu aufwendig): %1")
                .arg(pattern));
    }
    // The search is not anchored: a hit anywhere in the value counts unless the pattern itself
    // uses ^ or $.
    return m.hasMatch();
}

// Doubles take the same float_repr path as the amounts of a TransactionRecord, so a rule on an
// amount sees the same text for a fetched row as for a record being imported.
QString variant_text(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return QString();
    if (v.typeId() == QMetaType::Double) return json_text::float_repr(v.toDouble());
    return v.toString();
}

// Keeps NULL apart from an empty text, unlike a plain toString().
std::optional<QString> optional_text(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return std::nullopt;
    return v.toString();
}

// Works for records and database rows alike through the overloads of record_field_text. An
// incomplete condition is false whatever its operator, so even not_contains with a blank pattern
// matches nothing instead of everything.
template <typename Record>
bool condition_matches_impl(const Record& record, const QString& field_name, const QString& op,
                            const std::optional<QString>& pattern) {
    if (field_name.isEmpty() || op.isEmpty() || !pattern || text::is_blank(*pattern)) return false;
    const QString value = record_field_text(record, field_name);
    const auto it = OPERATORS.find(op);
    if (it == OPERATORS.end()) return false;
    // The operator gets the raw field text and does its own normalising, because regex has to see
    // the text unchanged.
    return it->second(value, *pattern);
}

// Both conditions are computed before they are linked, so a regex error in the second one surfaces
// even where the first already settles the result.
template <typename Record>
bool rule_matches_impl(const Rule& rule, const Record& record) {
    const bool first = condition_matches_impl(record, rule.field_name, rule.operator_, rule.pattern);
    if (!has_second_condition(rule)) return first;
    // has_second_condition has made sure that these optionals hold a value before they are
    // dereferenced.
    const bool second = condition_matches_impl(record, *rule.field_name_2, *rule.operator_2, rule.pattern_2);
    // Only "or", in any case, links with or; an empty or unknown link means and.
    if (text::lower(rule.condition_link) == QLatin1String("or")) return first || second;
    return first && second;
}

// The first matching rule wins, so this order is part of the result: higher priority first, and
// the lower id among equals. RuleSet and categorize_transaction both use this query and therefore
// try the rules in the same sequence.
const char* const ACTIVE_RULES_QUERY =
    "SELECT id, active, field_name, operator, pattern, condition_link, field_name_2, operator_2, pattern_2, "
    "category_id, priority FROM rules WHERE active = 1 ORDER BY priority DESC, id ASC";

// Where several categories carry the name, the lowest id is taken; nullopt when there is none.
std::optional<qint64> fallback_category(database::Connection& conn) {
    const auto row = conn.fetch_one(QStringLiteral("SELECT id FROM categories WHERE name = ? ORDER BY id LIMIT 1"),
                                    {FALLBACK_CATEGORY});
    if (!row) return std::nullopt;
    return row->at(0).toLongLong();
}

}  // namespace

// Fills gaps left by NULL columns: active counts as 1, priority as 100, and a missing link becomes
// an empty text, which the matching reads as and.
Rule rule_from_row(const database::Row& row) {
    Rule r;
    r.id = row.value(QStringLiteral("id")).toLongLong();
    const QVariant active = row.value(QStringLiteral("active"));
    r.active = active.isNull() ? 1 : active.toInt();
    r.field_name = row.value(QStringLiteral("field_name")).toString();
    r.operator_ = row.value(QStringLiteral("operator")).toString();
    r.pattern = row.value(QStringLiteral("pattern")).toString();
    const QVariant link = row.value(QStringLiteral("condition_link"));
    r.condition_link = link.isNull() ? QString() : link.toString();
    // The three parts of the second condition stay optional, since their presence decides whether
    // the rule has a second condition.
    r.field_name_2 = optional_text(row.value(QStringLiteral("field_name_2")));
    r.operator_2 = optional_text(row.value(QStringLiteral("operator_2")));
    r.pattern_2 = optional_text(row.value(QStringLiteral("pattern_2")));
    r.category_id = row.value(QStringLiteral("category_id")).toLongLong();
    const QVariant priority = row.value(QStringLiteral("priority"));
    r.priority = priority.isNull() ? 100 : priority.toInt();
    return r;
}

QString normalize_rule_text(const std::optional<QString>& value) {
    if (!value) return QString();
    QString t = *value;
    // Non-breaking spaces become plain ones before the whitespace is collapsed, so a pattern typed
    // with an ordinary space also finds texts that contain them.
    t.replace(QChar(0x00A0), QLatin1Char(' '));
    return text::case_fold(text::collapse_whitespace(t));
}

// Commas and semicolons both separate terms, and empty pieces are dropped: " rewe, ;edeka " gives
// "rewe" and "edeka". A missing or blank pattern gives an empty list.
QStringList split_rule_patterns(const std::optional<QString>& pattern) {
    if (!pattern) return {};
    const QString trimmed = text::trim(*pattern);
    if (trimmed.isEmpty()) return {};
    QStringList terms;
    qsizetype start = 0;
    // Runs one step past the end so that the last piece is closed as well. The size test comes
    // first in the condition, which keeps trimmed[i] from being read at that position.
    for (qsizetype i = 0; i <= trimmed.size(); ++i) {
        if (i == trimmed.size() || trimmed[i] == QLatin1Char(',') || trimmed[i] == QLatin1Char(';')) {
            const QString piece = text::trim(trimmed.mid(start, i - start));
            if (!piece.isEmpty()) terms.append(piece);
            start = i + 1;
        }
    }
    // A pattern made only of separators, such as ",;", is kept whole as one literal term;
    // otherwise it would leave no terms and not_contains would match every booking.
    if (terms.isEmpty()) terms.append(trimmed);
    return terms;
}

// This and the next four functions normalise both sides on every call. That suits a single check;
// RuleSet prepares the terms once and calls terms_match itself.
bool matches_contains(const QString& value, const QString& pattern) {
    return terms_match(Contains, normalize_rule_text(value), normalized_terms(pattern));
}
bool matches_not_contains(const QString& value, const QString& pattern) {
    return terms_match(NotContains, normalize_rule_text(value), normalized_terms(pattern));
}
bool matches_starts_with(const QString& value, const QString& pattern) {
    return terms_match(StartsWith, normalize_rule_text(value), normalized_terms(pattern));
}
bool matches_ends_with(const QString& value, const QString& pattern) {
    return terms_match(EndsWith, normalize_rule_text(value), normalized_terms(pattern));
}
bool matches_equals(const QString& value, const QString& pattern) {
    return terms_match(Equals, normalize_rule_text(value), normalized_terms(pattern));
}
// Compiles the expression anew on each call and searches the raw value, in contrast to the term
// operators above.
bool matches_regex(const QString& value, const QString& pattern) {
    return regex_search(compile_regex(pattern), pattern, value);
}

// The lookup table for direct checks. A new operator needs an entry here, one in operator_kind and
// a case in terms_match, otherwise the direct check and the RuleSet disagree about it.
const std::map<QString, OperatorFn> OPERATORS = {
    {QStringLiteral("contains"), &matches_contains},       {QStringLiteral("not_contains"), &matches_not_contains},
    {QStringLiteral("starts_with"), &matches_starts_with}, {QStringLiteral("ends_with"), &matches_ends_with},
    {QStringLiteral("equals"), &matches_equals},           {QStringLiteral("regex"), &matches_regex},
};

// Field names are matched exactly. An unknown field and a missing date or balance read as the
// empty text, so not_contains is normally true for them while contains is false.
QString record_field_text(const TransactionRecord& r, const QString& f) {
    if (f == QLatin1String("party_name")) return r.party_name;
    if (f == QLatin1String("purpose")) return r.purpose;
    if (f == QLatin1String("booking_text")) return r.booking_text;
    if (f == QLatin1String("party_iban")) return r.party_iban;
    if (f == QLatin1String("party_bic")) return r.party_bic;
    if (f == QLatin1String("booking_date")) return r.booking_date.value_or(QString());
    if (f == QLatin1String("value_date")) return r.value_date.value_or(QString());
    if (f == QLatin1String("amount")) return json_text::float_repr(r.amount);
    if (f == QLatin1String("currency")) return r.currency;
    if (f == QLatin1String("balance_after"))
        return r.balance_after ? json_text::float_repr(*r.balance_after) : QString();
    if (f == QLatin1String("category_name")) return r.category_name;
    if (f == QLatin1String("account_name")) return r.account_name;
    if (f == QLatin1String("note")) return r.note;
    if (f == QLatin1String("receipt_number")) return r.receipt_number;
    return QString();
}

QString record_field_text(const database::Row& booking, const QString& field_name) {
    return variant_text(booking.value(field_name));
}

bool rule_condition_matches(const TransactionRecord& record, const QString& field_name, const QString& op,
                            const std::optional<QString>& pattern) {
    return condition_matches_impl(record, field_name, op, pattern);
}

bool rule_condition_matches(const database::Row& booking, const QString& field_name, const QString& op,
                            const std::optional<QString>& pattern) {
    return condition_matches_impl(booking, field_name, op, pattern);
}

// All three parts must be non-blank. A half-filled second condition is ignored, and the rule then
// stands on its first condition alone instead of failing an and.
bool has_second_condition(const Rule& rule) {
    auto usable = [](const std::optional<QString>& v) { return v && !text::is_blank(*v); };
    return usable(rule.field_name_2) && usable(rule.operator_2) && usable(rule.pattern_2);
}

bool rule_matches(const Rule& rule, const TransactionRecord& record) { return rule_matches_impl(rule, record); }
bool rule_matches(const Rule& rule, const database::Row& booking) { return rule_matches_impl(rule, booking); }

// The label may be a full path or just a local name; if several categories fit, the lowest id
// wins. The constructor of RuleSet rebuilds this precedence in its label map, so a change here has
// to be made there too.
std::optional<qint64> find_category_id_by_label(database::Connection& conn, const QString& label) {
    const QString trimmed = text::trim(label);
    if (trimmed.isEmpty()) return std::nullopt;
    const auto row = conn.fetch_one(QStringLiteral("SELECT id FROM (%1) WHERE path = ? OR local_name = ? "
                                                   "ORDER BY id LIMIT 1")
                                        .arg(QString::fromUtf8(reporting::CATEGORY_BASE_QUERY)),
                                    {trimmed, trimmed});
    if (!row) return std::nullopt;
    return row->at(0).toLongLong();
}

// A category name that did not come from the bank is tried as a label first and, if it is found,
// overrides all rules. Otherwise the first matching rule decides, then the fallback. The rules are
// fetched anew on each call, which makes this the costly way for many bookings.
std::optional<qint64> categorize_transaction(database::Connection& conn, const TransactionRecord& record) {
    if (!record.category_from_bank) {
        if (const auto id = find_category_id_by_label(conn, record.category_name)) return id;
    }
    for (const auto& row : conn.fetch_all(QString::fromLatin1(ACTIVE_RULES_QUERY))) {
        const Rule rule = rule_from_row(row);
        if (rule_matches(rule, record)) return rule.category_id;
    }
    return fallback_category(conn);
}

// ---- RuleSet: the same decisions, prepared once per run ----

// A booking's texts are read and normalised only when a condition needs them,
// either through the lookup or from texts given in field order.
struct RuleSet::Evaluation {
    // One of lookup and texts is set, the other is null; condition_matches prefers texts.
    const RecordFieldLookup* lookup = nullptr;
    const std::vector<QString>* texts = nullptr;
    // Both caches have one slot per entry of fields_. An empty optional means not read yet,
    // whereas an empty text is a finished result and is not fetched again.
    std::vector<std::optional<QString>> raw;
    std::vector<std::optional<QString>> normalized;
};

// Prepares one condition and registers its field. Each distinct field gets one index: conditions
// on purpose, party_name and purpose again yield 0, 1 and 0, so the third reuses the text already
// read for the first. An incomplete condition returns early, stays unusable and registers no
// field.
RuleSet::Condition RuleSet::compile(const QString& field, const QString& op, const std::optional<QString>& pattern) {
    Condition c;
    if (field.isEmpty() || op.isEmpty() || !pattern || text::is_blank(*pattern)) return c;
    c.usable = true;
    c.op = operator_kind(op);
    c.pattern = *pattern;
    qsizetype index = fields_.indexOf(field);
    if (index < 0) {
        fields_.append(field);
        index = fields_.size() - 1;
    }
    c.field = int(index);
    // A regex keeps its pattern for error messages and gets no terms. optimize() does the
    // compiling work now instead of at the first match.
    if (c.op == Regex) {
        c.regex = compile_regex(*pattern);
        // An invalid expression fails when it is evaluated, as it would one booking at a time.
        if (c.regex.isValid()) c.regex.optimize();
    } else if (c.op >= 0) {
        c.terms = normalized_terms(*pattern);
    }
    return c;
}

// Takes a snapshot: rules or categories changed later are not seen by this object. Rules are
// stored in query order, which evaluate depends on.
RuleSet::RuleSet(database::Connection& conn) {
    for (const auto& row : conn.fetch_all(QString::fromLatin1(ACTIVE_RULES_QUERY))) {
        const Rule rule = rule_from_row(row);
        CompiledRule compiled;
        compiled.first = compile(rule.field_name, rule.operator_, rule.pattern);
        if (has_second_condition(rule)) {
            compiled.second = compile(*rule.field_name_2, *rule.operator_2, rule.pattern_2);
            compiled.link_or = text::lower(rule.condition_link) == QLatin1String("or");
        }
        compiled.category_id = rule.category_id;
        rules_.push_back(std::move(compiled));
    }
    const auto categories = conn.fetch_all(QStringLiteral("SELECT id, path, local_name FROM (%1) ORDER BY id")
                                               .arg(QString::fromUtf8(reporting::CATEGORY_BASE_QUERY)));
    for (const auto& row : categories) {
        const qint64 id = row.at(0).toLongLong();
        for (int col : {1, 2}) {
            const QString label = row.at(col).toString();
            // The first entry wins, and rows come in id order. If category 3 has the local name
            // "Miete" and category 7 the path "Miete", the label leads to 3, as in
            // find_category_id_by_label.
            if (!labels_.contains(label)) labels_.insert(label, id);
        }
    }
    fallback_ = fallback_category(conn);
}

// nullopt tells the caller to go on with the rules; the fallback is not applied here.
std::optional<qint64> RuleSet::category_for_label(const QString& label) const {
    const QString trimmed = text::trim(label);
    if (trimmed.isEmpty()) return std::nullopt;
    const auto it = labels_.constFind(trimmed);
    if (it == labels_.constEnd()) return std::nullopt;
    return it.value();
}

// Fills the caches in eval and leaves the RuleSet untouched, so several threads can match with one
// RuleSet as long as each booking has its own Evaluation.
bool RuleSet::condition_matches(const Condition& c, Evaluation& eval) const {
    // Must come before the slots are accessed: an unusable condition has no registered field to
    // index with.
    if (!c.usable || c.op < 0) return false;
    auto& raw = eval.raw[size_t(c.field)];
    if (!raw) raw = eval.texts ? (*eval.texts)[size_t(c.field)] : (*eval.lookup)(fields_[c.field]);
    // A regex works on the raw text, so the normalised form is not even computed for a field that
    // only regex conditions read.
    if (c.op == Regex) return regex_search(c.regex, c.pattern, *raw);
    auto& normalized = eval.normalized[size_t(c.field)];
    if (!normalized) normalized = normalize_rule_text(*raw);
    return terms_match(c.op, *normalized, c.terms);
}

// The lookup is called at most once per field and booking, and not at all for fields that no
// evaluated condition reaches.
std::optional<qint64> RuleSet::categorize_by_rules(const RecordFieldLookup& fields) const {
    Evaluation eval{&fields, nullptr, std::vector<std::optional<QString>>(size_t(fields_.size())),
                    std::vector<std::optional<QString>>(size_t(fields_.size()))};
    return evaluate(eval);
}

// texts must hold one entry per element of fields(), in that order, because conditions address it
// by index without a check.
std::optional<qint64> RuleSet::categorize_texts(const std::vector<QString>& texts) const {
    Evaluation eval{nullptr, &texts, std::vector<std::optional<QString>>(size_t(fields_.size())),
                    std::vector<std::optional<QString>>(size_t(fields_.size()))};
    return evaluate(eval);
}

// Returns at the first match, so the expressions of later rules are not evaluated and cannot fail
// for this booking. An exhausted or invalid expression leaves as RuleEvaluationError.
std::optional<qint64> RuleSet::evaluate(Evaluation& eval) const {
    for (const CompiledRule& rule : rules_) {
        const bool first = condition_matches(rule.first, eval);
        bool matched = first;
        if (rule.second) {
            // Both conditions are evaluated, so that a failing expression fails here too.
            const bool second = condition_matches(*rule.second, eval);
            matched = rule.link_or ? (first || second) : (first && second);
        }
        if (matched) return rule.category_id;
    }
    return fallback_;
}

// Follows the same order as categorize_transaction: label, rules, fallback.
std::optional<qint64> RuleSet::categorize(const TransactionRecord& record) const {
    if (!record.category_from_bank) {
        if (const auto id = category_for_label(record.category_name)) return id;
    }
    return categorize_by_rules([&](const QString& field) { return record_field_text(record, field); });
}

namespace {

// The columns a rule can name when stored bookings are checked; any other
// field reads as the empty text.
const char* const BOOKING_COLUMNS[] = {"id",         "booking_date", "value_date",    "party_name",
                                       "party_iban", "party_bic",    "booking_text",  "purpose",
                                       "amount",     "currency",     "balance_after", "category_id"};

// A stored value as record_field_text gives it for a fetched row.
QString stored_text(const database::Statement& stmt, int i) {
    // SQLite types each value, not the column, so the stored type is asked for every cell. An
    // amount stored as an integer reads as "5", while one stored as a float goes through
    // float_repr.
    switch (stmt.column_type(i)) {
    case SQLITE_NULL:
        return QString();
    case SQLITE_TEXT:
        return stmt.column_text(i);
    case SQLITE_FLOAT:
        return json_text::float_repr(stmt.column_double(i));
    case SQLITE_INTEGER:
        return QString::number(stmt.column_int64(i));
    default:
        return variant_text(stmt.column(i));
    }
}

// category is the stored one, with nullopt for NULL; it is compared later with what the rules
// choose.
struct StoredBooking {
    qint64 id = 0;
    std::optional<qint64> category;
    std::vector<QString> texts;  // in the order of RuleSet::fields()
};

// The columns must stay in the order of BOOKING_COLUMNS, and read_id_range also relies on id at 0
// and category_id at 11. Bookings changed by hand are left out here, so the run neither counts nor
// overwrites them.
const char* const BOOKINGS_QUERY =
    "SELECT id, booking_date, value_date, party_name, party_iban, party_bic, booking_text, purpose, amount, "
    "currency, balance_after, category_id FROM transactions "
    "WHERE (manual_changed = 0 OR manual_changed IS NULL) AND id BETWEEN ? AND ? ORDER BY id ASC";

// The booking column of each field the rules read; -1: not a booking column, always empty.
std::vector<int> columns_of_fields(const QStringList& fields) {
    // Resolves names once per run rather than per booking. The fields purpose and note, for
    // example, become 7 and -1.
    std::vector<int> column_of_field;
    for (const QString& field : fields) {
        int column = -1;
        for (int c = 0; c < int(std::size(BOOKING_COLUMNS)); ++c)
            if (field == QLatin1String(BOOKING_COLUMNS[c])) column = c;
        column_of_field.push_back(column);
    }
    return column_of_field;
}

// Typed, and only the columns the rules read are turned into text: no row of variants per booking.
std::vector<StoredBooking> read_id_range(database::Connection& conn, const std::vector<int>& column_of_field,
                                         qint64 first, qint64 last) {
    database::Statement stmt = conn.prepare(QString::fromLatin1(BOOKINGS_QUERY));
    // Both ends are included, as BETWEEN does.
    stmt.bind({first, last});
    std::vector<StoredBooking> bookings;
    while (stmt.step()) {
        StoredBooking b;
        b.id = stmt.column_int64(0);
        if (!stmt.column_is_null(11)) b.category = stmt.column_int64(11);
        b.texts.reserve(column_of_field.size());
        for (const int column : column_of_field) b.texts.push_back(column < 0 ? QString() : stored_text(stmt, column));
        bookings.push_back(std::move(b));
    }
    return bookings;
}

// Ids per reading connection: below this one statement reads faster.
constexpr quint64 IDS_PER_READ_SLICE = 16384;

// The bookings in id order. `conn` holds the write lock (BEGIN IMMEDIATE) and has written
// nothing yet, so further connections reading ranges of ids on their own threads see
// exactly what it would see.
std::vector<StoredBooking> read_bookings(database::Connection& conn, const QStringList& fields) {
    const std::vector<int> column_of_field = columns_of_fields(fields);
    // Two subqueries: each end is one step down the rowid tree.
    const auto range =
        conn.fetch_one(QStringLiteral("SELECT (SELECT MIN(id) FROM transactions), (SELECT MAX(id) FROM transactions)"));
    // MIN over an empty table is NULL, so there is nothing to read.
    if (!range || range->at(0).isNull()) return {};
    const qint64 low = range->at(0).toLongLong();
    const qint64 high = range->at(1).toLongLong();
    // Unsigned arithmetic avoids signed overflow for far-apart ids. If they cover the whole 64-bit
    // range the count wraps to 0, which the next line treats as a single part. The span counts
    // ids, not bookings, so gaps can leave the parts unevenly filled.
    const quint64 span = quint64(high) - quint64(low) + 1;
    const size_t parts = span == 0 ? 1 : slices::slice_count(size_t(span), IDS_PER_READ_SLICE);
    if (parts == 1) return read_id_range(conn, column_of_field, low, high);

    std::vector<std::vector<StoredBooking>> read(parts);
    const QString path = config::get_db_path();
    // Parts are half-open offsets from low, while the query includes both ends, hence the - 1.
    // With low 101, the offsets 0 to 20000 read ids 101 to 20100 and the next part starts at
    // 20101.
    slices::for_slices_rethrowing(size_t(span), parts, [&](size_t part, size_t from, size_t to) {
        // Each part opens its own connection and fills only its own element of read, so no lock is
        // needed.
        database::Connection reader(path, false);
        read[part] = read_id_range(reader, column_of_field, qint64(quint64(low) + from), qint64(quint64(low) + to - 1));
    });
    size_t total = 0;
    for (const auto& bookings : read) total += bookings.size();
    std::vector<StoredBooking> bookings;
    bookings.reserve(total);
    // Joining the parts in sequence keeps the id order, since each part is sorted and covers
    // higher ids than the one before.
    for (auto& part : read) std::move(part.begin(), part.end(), std::back_inserter(bookings));
    return bookings;
}

// Bookings per thread of matching: below this one thread is faster.
constexpr size_t BOOKINGS_PER_THREAD = 16384;

struct Categories {
    // After a failure only the entries before failed_at are complete; later ones may still be
    // unset, which looks the same as no category.
    std::vector<std::optional<qint64>> of_booking;
    // The first booking whose rules could not be evaluated, and why.
    size_t failed_at = SIZE_MAX;
    std::exception_ptr failure;
};

// The rules' category of every booking, matched on a few threads. Matching stops
// at a failing booking; the earliest one is kept, as one pass in order would meet it.
Categories categorize_all(const RuleSet& rules, const std::vector<StoredBooking>& bookings) {
    Categories out;
    const size_t count = bookings.size();
    out.of_booking.resize(count);
    const size_t parts = slices::slice_count(count, BOOKINGS_PER_THREAD);
    std::vector<size_t> failed_at(parts, SIZE_MAX);
    std::vector<std::exception_ptr> failures(parts);
    // Slices write to separate elements of vectors sized beforehand, so they need no lock. The
    // exception is stored rather than passed on, because a later slice may fail sooner in time
    // than an earlier one.
    slices::for_slices(count, parts, [&](size_t part, size_t first, size_t last) {
        for (size_t i = first; i < last; ++i) {
            try {
                out.of_booking[i] = rules.categorize_texts(bookings[i].texts);
            } catch (...) {
                failed_at[part] = i;
                failures[part] = std::current_exception();
                // Ends this slice only; the others carry on, as one of them may hold an earlier
                // failure.
                return;
            }
        }
    });
    // Parts follow booking order, so the first part with a failure holds the lowest index: with
    // failures at 5000 in part 0 and 20000 in part 1, 5000 is kept.
    for (size_t part = 0; part < parts; ++part) {
        if (failures[part]) {
            out.failed_at = failed_at[part];
            out.failure = failures[part];
            break;
        }
    }
    return out;
}

// From this many changing bookings (and half of all) the category index is
// built again after the writes: updating it row by row cost half the run.
constexpr size_t REBUILT_INDEX_FROM = 20000;

// New categories written many bookings per statement, in id order: one
// statement per booking costs more than the write itself.
class CategoryWrites {
public:
    // batch_ has placeholders for exactly one full batch, so a smaller remainder goes through
    // single_.
    explicit CategoryWrites(database::Connection& conn)
        : batch_(conn.prepare(QStringLiteral("WITH changed(id, category_id) AS (VALUES %1) "
                                             "UPDATE transactions SET category_id = changed.category_id FROM changed "
                                             "WHERE transactions.id = changed.id")
                                  .arg(BATCH_PAIRS))),
          single_(conn.prepare(QStringLiteral("UPDATE transactions SET category_id = ? WHERE id = ?"))) {}
    // Collects changes and writes them once 256 are waiting. Of 600 changes, 512 go out in two
    // batches and 88 wait for flush().
    void add(qint64 id, const std::optional<qint64>& category) {
        pending_.emplace_back(id, category);
        if (pending_.size() < BATCH) return;
        // SQLite numbers parameters from 1. Every batch binds all 512 of them again, so no value
        // of the previous batch remains.
        int index = 1;
        for (const auto& [pending_id, pending_category] : pending_) {
            batch_.bind_int64(index++, pending_id);
            bind_category(batch_, index++, pending_category);
        }
        batch_.execute();
        pending_.clear();
    }
    // Has to be called after the last add(): there is no destructor that writes what is still
    // pending.
    void flush() {
        for (const auto& [id, category] : pending_) {
            bind_category(single_, 1, category);
            single_.bind_int64(2, id);
            single_.execute();
        }
        pending_.clear();
    }

private:
    static constexpr size_t BATCH = 256;
    // "(?, ?), (?, ?), ..." for one full batch.
    inline static const QString BATCH_PAIRS = [] {
        QStringList pairs;
        for (size_t i = 0; i < BATCH; ++i) pairs << QStringLiteral("(?, ?)");
        return pairs.join(QStringLiteral(", "));
    }();
    // nullopt is written as NULL, which removes the booking's category.
    static void bind_category(database::Statement& stmt, int index, const std::optional<qint64>& category) {
        if (category)
            stmt.bind_int64(index, *category);
        else
            stmt.bind_null(index);
    }
    database::Statement batch_;
    database::Statement single_;
    std::vector<std::pair<qint64, std::optional<qint64>>> pending_;
};

}  // namespace

// One pass over the stored bookings in one transaction.
static RuleApplyResult apply_rules_once(const RuleProgress& progress) {
    database::Connection conn = database::get_connection();
    // The rules are loaded before the bookings because compiling them fills fields(), which
    // decides what read_bookings turns into text and in which order.
    const RuleSet rules(conn);
    // Nearly every page of the table is rewritten: room for all of them, so
    // that none is written out twice before the commit.
    conn.execute(QStringLiteral("PRAGMA cache_size = -262144"));
    const std::vector<StoredBooking> bookings = read_bookings(conn, rules.fields());
    RuleApplyResult result;
    CategoryWrites writes(conn);
    const qint64 total = qint64(bookings.size());
    if (progress) progress(0, total);
    const Categories categories = categorize_all(rules, bookings);
    // A booking is written when its category changes; one without that stays without needs no write.
    auto is_written = [&](size_t i) { return categories.of_booking[i] != bookings[i].category; };
    // Most bookings written: the category index is built again afterwards
    // rather than updated booking by booking.
    size_t changing = 0;
    // Counts only up to a failing booking, since the entries after it are not valid results and
    // will not be written.
    for (size_t i = 0; i < std::min(bookings.size(), categories.failed_at); ++i) changing += is_written(i) ? 1 : 0;
    // Set up before the first write, as it decides how the index is handled during the writes.
    // With 50000 bookings, 24000 changes leave the index in place (48000 is below 50000), while
    // 26000 have it built again.
    DeferredIndex rebuilt_index(conn, category_index(),
                                changing >= REBUILT_INDEX_FROM && changing * 2 >= bookings.size());
    for (size_t i = 0; i < bookings.size(); ++i) {
        if (progress && result.checked_count > 0 && result.checked_count % RULE_PROGRESS_STEP == 0)
            progress(result.checked_count, total);
        ++result.checked_count;
        // Raised at the booking's own turn, after the progress calls for those before it, and
        // before the commit is reached.
        if (i == categories.failed_at) std::rethrow_exception(categories.failure);
        const StoredBooking& booking = bookings[i];
        const std::optional<qint64>& category = categories.of_booking[i];
        // Two equal categories are skipped; a stored category for which the rules now find none
        // differs and is cleared.
        const bool differs = !category || !booking.category || *booking.category != *category;
        if (!differs) continue;
        // A booking without category that stays without one still counts.
        if (is_written(i)) writes.add(booking.id, category);
        ++result.updated_count;
    }
    // The order matters: the remaining changes first, then the index over the final values, then
    // the commit that covers both.
    writes.flush();
    rebuilt_index.build(conn);
    conn.commit();
    if (progress) progress(total, total);
    return result;
}

RuleApplyResult apply_rules_to_existing_transactions(const RuleProgress& progress) {
    return refuse_when_busy([&progress] { return apply_rules_once(progress); });
}

}  // namespace import_service
