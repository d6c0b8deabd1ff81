#pragma once
// Rules: text comparison, the six operators, one- and two-condition rules,
// and categorising bookings (during an import and again for stored ones).
#include "app/database.h"
#include "app/import_service/transaction_record.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace import_service {

struct Rule {
    qint64 id = 0;
    int active = 1;
    QString field_name;
    QString operator_;  // the `operator` column
    QString pattern;
    QString condition_link = QStringLiteral("and");
    std::optional<QString> field_name_2;
    std::optional<QString> operator_2;
    std::optional<QString> pattern_2;
    qint64 category_id = 0;
    int priority = 100;
};

// A row of the rules table (columns by name; `operator` included) as a Rule.
Rule rule_from_row(const database::Row& row);

struct RuleApplyResult {
    int checked_count = 0;
    int updated_count = 0;
};

QString normalize_rule_text(const std::optional<QString>& value);
QStringList split_rule_patterns(const std::optional<QString>& pattern);

bool matches_contains(const QString& value, const QString& pattern);
bool matches_not_contains(const QString& value, const QString& pattern);
bool matches_starts_with(const QString& value, const QString& pattern);
bool matches_ends_with(const QString& value, const QString& pattern);
bool matches_equals(const QString& value, const QString& pattern);
// Searches, case-insensitively; throws RuleEvaluationError for an invalid
// expression or one that exceeds the matcher's limits.
bool matches_regex(const QString& value, const QString& pattern);

using OperatorFn = bool (*)(const QString& value, const QString& pattern);
extern const std::map<QString, OperatorFn> OPERATORS;

// A booking's field by name, as text; a missing or null field is the empty text.
using RecordFieldLookup = std::function<QString(const QString& field_name)>;
QString record_field_text(const TransactionRecord& record, const QString& field_name);
QString record_field_text(const database::Row& booking, const QString& field_name);

bool rule_condition_matches(const TransactionRecord& record, const QString& field_name, const QString& op,
                            const std::optional<QString>& pattern);
bool rule_condition_matches(const database::Row& booking, const QString& field_name, const QString& op,
                            const std::optional<QString>& pattern);
bool has_second_condition(const Rule& rule);
bool rule_matches(const Rule& rule, const TransactionRecord& record);
bool rule_matches(const Rule& rule, const database::Row& booking);

std::optional<qint64> find_category_id_by_label(database::Connection& conn, const QString& label);
std::optional<qint64> categorize_transaction(database::Connection& conn, const TransactionRecord& record);
// Reports (done, total) at the start, every RULE_PROGRESS_STEP bookings and at the end.
// The run cannot be cancelled: the callback's return value is ignored.
using RuleProgress = std::function<bool(qint64 done, qint64 total)>;
inline constexpr qint64 RULE_PROGRESS_STEP = 2000;
RuleApplyResult apply_rules_to_existing_transactions(const RuleProgress& progress = {});

// The active rules, the category labels and the fallback category, loaded once
// on a connection and then applied to many bookings with the same results as
// categorize_transaction: terms are normalised and expressions compiled once.
class RuleSet {
public:
    explicit RuleSet(database::Connection& conn);
    std::optional<qint64> category_for_label(const QString& label) const;
    std::optional<qint64> categorize(const TransactionRecord& record) const;           // label, rules, fallback
    std::optional<qint64> categorize_by_rules(const RecordFieldLookup& fields) const;  // rules, fallback
    std::optional<qint64> fallback_category_id() const { return fallback_; }

    // The fields the rules read, in the order categorize_texts expects their texts.
    const QStringList& fields() const { return fields_; }
    // As categorize_by_rules, with texts[i] the text of fields()[i]. Safe to call
    // from several threads at once: nothing here changes while matching.
    std::optional<qint64> categorize_texts(const std::vector<QString>& texts) const;

private:
    struct Condition {
        int field = -1;  // index into fields_
        int op = -1;     // index into the operator kinds; -1 never matches
        bool usable = false;
        QStringList terms;  // normalised search terms
        QString pattern;    // as stored, for the expression and its messages
        QRegularExpression regex;
    };
    struct CompiledRule {
        Condition first;
        std::optional<Condition> second;
        bool link_or = false;
        qint64 category_id = 0;
    };
    struct Evaluation;
    Condition compile(const QString& field, const QString& op, const std::optional<QString>& pattern);
    bool condition_matches(const Condition& c, Evaluation& eval) const;
    std::optional<qint64> evaluate(Evaluation& eval) const;

    QStringList fields_;
    std::vector<CompiledRule> rules_;
    QHash<QString, qint64> labels_;  // path or own name -> lowest id
    std::optional<qint64> fallback_;
};

}  // namespace import_service
