/*
 * Lists, edits and tests the categorising rules. Reads turn table rows into Rule values through
 * import_service::rule_from_row, and create, update and copy turn a Rule back into bound
 * parameters through editable_fields. Those parameters are positional, so editable_fields,
 * INSERT_RULE and the UPDATE in update_rule must keep one column order. Functions that open their
 * own connection commit before they report success. The expression checks work on a Rule value,
 * stored or not, which lets test_rule reject a bad pattern before it reads any booking.
 */
#include "app/rule_service.h"

#include "app/import_service/errors.h"
#include "app/regex_message.h"
#include "app/reporting/category_tree.h"
#include "app/text.h"

#include <QRegularExpression>

#include <algorithm>

namespace rule_service {

// The first text of each pair is what a rule stores in field_name, the second is only shown. A
// label can change freely, while a changed key leaves stored rules with a name that lookup no
// longer finds.
const std::vector<std::pair<QString, QString>> RULE_FIELD_LABELS = {
    {QStringLiteral("party_name"), QStringLiteral("Name Zahlungsbeteiligter")},
    {QStringLiteral("party_iban"), QStringLiteral("IBAN Zahlungsbeteiligter")},
    {QStringLiteral("booking_text"), QStringLiteral("Buchungstext")},
    {QStringLiteral("purpose"), QStringLiteral("Verwendungszweck")},
};

// The key "regex" is also compared literally in invalid_pattern, so renaming it here alone would
// switch off the expression check.
const std::vector<std::pair<QString, QString>> RULE_OPERATOR_LABELS = {
    {QStringLiteral("contains"), QStringLiteral("enthält")},
    {QStringLiteral("not_contains"), QStringLiteral("enthält nicht")},
    {QStringLiteral("starts_with"), QStringLiteral("beginnt mit")},
    {QStringLiteral("ends_with"), QStringLiteral("endet mit")},
    {QStringLiteral("equals"), QStringLiteral("ist genau")},
    {QStringLiteral("regex"), QStringLiteral("regulärer Ausdruck")},
};

const std::vector<std::pair<QString, QString>> RULE_LINK_LABELS = {
    {QStringLiteral("and"), QStringLiteral("UND")},
    {QStringLiteral("or"), QStringLiteral("ODER")},
};

namespace {

// Linear search, enough for tables this short. Returning an unknown key as it is keeps a rule with
// an unfamiliar stored value readable in the list.
QString lookup(const std::vector<std::pair<QString, QString>>& table, const std::optional<QString>& key) {
    if (!key) return QString();
    for (const auto& [k, label] : table) {
        if (k == *key) return label;
    }
    return *key;
}

// Columns for the reads that go through rule_from_row without a join. list_rules spells out the
// same ones with table aliases, so a new rule column has to be added in both places.
const char* const RULE_COLUMNS =
    "id, active, field_name, operator, pattern, condition_link, field_name_2, operator_2, pattern_2, "
    "category_id, priority";

// An unset value becomes a null QVariant and not an empty text, which keeps an absent second
// condition distinct from an empty one.
QVariant optional_text(const std::optional<QString>& value) { return value ? QVariant(*value) : QVariant(); }

// The link column only admits "and" and "or"; anything else is stored as "and",
// which is how matching reads it anyway.
QString stored_link(const QString& link) {
    return text::lower(link) == QLatin1String("or") ? QStringLiteral("or") : QStringLiteral("and");
}

// The ten values in placeholder order. The id is left out because INSERT_RULE has no place for it
// and update_rule appends it itself.
database::Params editable_fields(const import_service::Rule& r) {
    return {r.field_name,
            r.operator_,
            r.pattern,
            stored_link(r.condition_link),
            optional_text(r.field_name_2),
            optional_text(r.operator_2),
            optional_text(r.pattern_2),
            r.category_id,
            r.priority,
            r.active ? 1 : 0};
}

const char* const INSERT_RULE =
    "INSERT INTO rules (field_name, operator, pattern, condition_link, field_name_2, operator_2, pattern_2, "
    "category_id, priority, active) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// Only the operator "regex" with a pattern that is not blank is compiled; every other combination
// counts as valid. The result carries the pattern as entered, untrimmed, along with the message.
std::optional<InvalidExpression> invalid_pattern(const QString& op, const std::optional<QString>& pattern) {
    if (op != QLatin1String("regex") || !pattern || text::is_blank(*pattern)) return std::nullopt;
    const QRegularExpression re(
        *pattern, QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    if (re.isValid()) return std::nullopt;
    return InvalidExpression{*pattern, regex_message::invalid_regex_message(re)};
}

}  // namespace

QString label_rule_field(const std::optional<QString>& key) { return lookup(RULE_FIELD_LABELS, key); }
QString label_rule_operator(const std::optional<QString>& key) { return lookup(RULE_OPERATOR_LABELS, key); }
QString label_rule_link(const std::optional<QString>& key) { return lookup(RULE_LINK_LABELS, key); }

QString format_rule_condition(const std::optional<QString>& field_name, const std::optional<QString>& op,
                              const std::optional<QString>& pattern) {
    // An incomplete condition gives an empty text, not a fragment such as a field name without a
    // pattern.
    if (!field_name || field_name->isEmpty() || !op || op->isEmpty() || !pattern || text::is_blank(*pattern))
        return QString();
    // Only the pattern is trimmed: "purpose", "equals" and " Miete " give "Verwendungszweck ist
    // genau Miete".
    return label_rule_field(field_name) + QLatin1Char(' ') + label_rule_operator(op) + QLatin1Char(' ') +
           text::trim(*pattern);
}

int effective_priority(const QVariant& stored_priority) {
    if (stored_priority.isNull() || !stored_priority.isValid()) return 100;
    // toInt gives 0 for a value that is not a number, so such a value ends up at 100 as well.
    const int value = stored_priority.toInt();
    return value == 0 ? 100 : value;
}

std::vector<RuleListEntry> list_rules() {
    const database::Rows rows = database::fetch_all(
        QStringLiteral("SELECT r.id AS id, r.active AS active, r.field_name AS field_name, r.operator AS operator, "
                       "r.pattern AS pattern, r.condition_link AS condition_link, r.field_name_2 AS field_name_2, "
                       "r.operator_2 AS operator_2, r.pattern_2 AS pattern_2, r.category_id AS category_id, "
                       "r.priority AS priority, cat.path AS category_path "
                       "FROM rules r JOIN (%1) cat ON cat.id = r.category_id "
                       "ORDER BY r.priority DESC, r.id ASC")
            .arg(QString::fromUtf8(reporting::CATEGORY_BASE_QUERY)));
    std::vector<RuleListEntry> result;
    result.reserve(rows.size());
    for (const auto& row : rows) {
        // The path exists only in the joined row and is not part of Rule, so it is carried beside
        // it.
        result.push_back({import_service::rule_from_row(row), row.value(QStringLiteral("category_path")).toString()});
    }
    return result;
}

std::optional<import_service::Rule> get_rule(qint64 rule_id) {
    const auto row = database::fetch_one(
        QStringLiteral("SELECT %1 FROM rules WHERE id = ?").arg(QString::fromLatin1(RULE_COLUMNS)), {rule_id});
    if (!row) return std::nullopt;
    return import_service::rule_from_row(*row);
}

qint64 create_rule(const import_service::Rule& rule) {
    return database::execute(QString::fromLatin1(INSERT_RULE), editable_fields(rule));
}

bool update_rule(qint64 rule_id, const import_service::Rule& rule) {
    database::Connection conn = database::get_connection();
    database::Params params = editable_fields(rule);
    // The id goes last because the WHERE placeholder follows the ten field placeholders.
    params << rule_id;
    conn.execute(QStringLiteral("UPDATE rules SET field_name = ?, operator = ?, pattern = ?, condition_link = ?, "
                                "field_name_2 = ?, operator_2 = ?, pattern_2 = ?, category_id = ?, priority = ?, "
                                "active = ? WHERE id = ?"),
                 params);
    // No touched row means that no rule has this id, and the caller gets false.
    const bool changed = conn.changes() > 0;
    conn.commit();
    return changed;
}

std::optional<qint64> duplicate_rule(qint64 rule_id) {
    database::Connection conn = database::get_connection();
    const auto row = conn.fetch_one(
        QStringLiteral("SELECT %1 FROM rules WHERE id = ?").arg(QString::fromLatin1(RULE_COLUMNS)), {rule_id});
    if (!row) return std::nullopt;
    import_service::Rule copy = import_service::rule_from_row(*row);
    // The priority is taken from the raw row, so a null or 0 is written to the copy as an explicit
    // 100. The other fields, the active flag included, go over as read.
    copy.priority = effective_priority(row->value(QStringLiteral("priority")));
    const qint64 id = conn.execute(QString::fromLatin1(INSERT_RULE), editable_fields(copy));
    conn.commit();
    return id;
}

bool toggle_rule_active(qint64 rule_id) {
    database::Connection conn = database::get_connection();
    // The switch happens inside the statement, with no separate read of the old state. Any value
    // other than 0 counts as on and becomes 0.
    conn.execute(QStringLiteral("UPDATE rules SET active = CASE WHEN active != 0 THEN 0 ELSE 1 END WHERE id = ?"),
                 {rule_id});
    const bool changed = conn.changes() > 0;
    conn.commit();
    return changed;
}

bool shift_priority(qint64 rule_id, int step) {
    database::Connection conn = database::get_connection();
    const auto row = conn.fetch_one(QStringLiteral("SELECT priority FROM rules WHERE id = ?"), {rule_id});
    if (!row) return false;
    // The sum is formed in 64 bits so that a large step cannot overflow before the clamp. A stored
    // 0 with step -10 gives 90, and 9995 with step 10 gives 9999. At a limit the value stays put
    // and the result is still true.
    const qint64 priority =
        std::clamp<qint64>(qint64(effective_priority(row->at(0))) + step, RULE_PRIORITY_MIN, RULE_PRIORITY_MAX);
    conn.execute(QStringLiteral("UPDATE rules SET priority = ? WHERE id = ?"), {priority, rule_id});
    conn.commit();
    return true;
}

bool delete_rule(qint64 rule_id) {
    database::Connection conn = database::get_connection();
    conn.execute(QStringLiteral("DELETE FROM rules WHERE id = ?"), {rule_id});
    const bool changed = conn.changes() > 0;
    conn.commit();
    return changed;
}

std::optional<InvalidExpression> find_invalid_expression(const import_service::Rule& rule) {
    if (auto first = invalid_pattern(rule.operator_, rule.pattern)) return first;
    // The second pattern is looked at only when the rule really has a second condition.
    // Dereferencing operator_2 relies on has_second_condition being true only when it is set.
    if (import_service::has_second_condition(rule)) return invalid_pattern(*rule.operator_2, rule.pattern_2);
    return std::nullopt;
}

std::optional<InvalidExpression> find_invalid_active_expression() {
    const database::Rows rows =
        database::fetch_all(QStringLiteral("SELECT %1 FROM rules WHERE active = 1 ORDER BY priority DESC, id ASC")
                                .arg(QString::fromLatin1(RULE_COLUMNS)));
    for (const auto& row : rows) {
        // Stops at the first bad rule, so the one reported is the one with the highest priority,
        // and the lowest id among equals.
        if (auto invalid = find_invalid_expression(import_service::rule_from_row(row))) return invalid;
    }
    return std::nullopt;
}

RuleTestResult test_rule(const import_service::Rule& rule, int example_limit) {
    // Checked once up front, so a bad expression raises an error even when there are no bookings
    // to match.
    if (const auto invalid = find_invalid_expression(rule)) {
        throw import_service::RuleEvaluationError(invalid->message);
    }
    const database::Rows bookings = database::fetch_all(QStringLiteral(
        "SELECT id, booking_date, party_name, booking_text, purpose, party_iban, amount FROM transactions "
        "ORDER BY booking_date DESC, id DESC"));
    RuleTestResult result;
    for (const auto& booking : bookings) {
        if (!import_service::rule_matches(rule, booking)) continue;
        ++result.total;
        // total goes on counting after the examples are full: 20 matches with a limit of 8 give
        // total 20 and the 8 newest bookings. A limit of 0 gives the count alone.
        if (int(result.examples.size()) < example_limit) result.examples.push_back(booking);
    }
    return result;
}

}  // namespace rule_service
