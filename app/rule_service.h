#pragma once
// The rules table as the Rules tab edits it: listing with the target path,
// create, edit, copy, switch, reorder, delete, and the rule test over the
// stored bookings. Matching itself is import_service's.
#include "app/database.h"
#include "app/import_service/rule_matching.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace rule_service {

// Key -> label, in the order the rule dialog offers them.
extern const std::vector<std::pair<QString, QString>> RULE_FIELD_LABELS;
extern const std::vector<std::pair<QString, QString>> RULE_OPERATOR_LABELS;
extern const std::vector<std::pair<QString, QString>> RULE_LINK_LABELS;

// The label of a key, the key itself when unknown, the empty text for null.
QString label_rule_field(const std::optional<QString>& key);
QString label_rule_operator(const std::optional<QString>& key);
QString label_rule_link(const std::optional<QString>& key);

// "Verwendungszweck enthält ALDI; LIDL"; empty when field or operator is empty or the pattern blank.
QString format_rule_condition(const std::optional<QString>& field_name, const std::optional<QString>& op,
                              const std::optional<QString>& pattern);

// The priorities a rule can have, in the service and in the rule dialog alike.
inline constexpr int RULE_PRIORITY_MIN = 1;
inline constexpr int RULE_PRIORITY_MAX = 9999;

// A stored priority as the tab uses it: 100 when null or 0.
int effective_priority(const QVariant& stored_priority);

struct RuleListEntry {
    import_service::Rule rule;
    QString category_path;
};
// Rules whose target category exists, with its path; priority descending, id ascending.
std::vector<RuleListEntry> list_rules();
std::optional<import_service::Rule> get_rule(qint64 rule_id);

// The ten editable fields of `rule` (its id is ignored).
qint64 create_rule(const import_service::Rule& rule);
bool update_rule(qint64 rule_id, const import_service::Rule& rule);
// A new rule with all fields of the given one (priority 100 when null or 0); its id, or none when it is gone.
std::optional<qint64> duplicate_rule(qint64 rule_id);
bool toggle_rule_active(qint64 rule_id);
// Priority (100 when null or 0) plus step, kept within RULE_PRIORITY_MIN..RULE_PRIORITY_MAX.
bool shift_priority(qint64 rule_id, int step);
bool delete_rule(qint64 rule_id);

// The first pattern of the rule's regular-expression conditions that does not
// compile, with the German message naming it (the engine's text goes to the
// log only); none when all are valid.
struct InvalidExpression {
    QString pattern;
    QString message;
};
std::optional<InvalidExpression> find_invalid_expression(const import_service::Rule& rule);
// The same over all active rules (the rules that categorise), in their order.
std::optional<InvalidExpression> find_invalid_active_expression();

struct RuleTestResult {
    int total = 0;
    database::Rows examples;  // id, booking_date, party_name, booking_text, purpose, party_iban, amount
};
// Matches the rule against all stored bookings, newest first, whatever its
// active flag and including manually categorised bookings. Changes nothing.
// Throws import_service::RuleEvaluationError for an expression that cannot be evaluated.
RuleTestResult test_rule(const import_service::Rule& rule, int example_limit = 8);

}  // namespace rule_service
