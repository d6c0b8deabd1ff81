// Setting a category by hand and the rule proposed from it. Tab-separated
// lines without a header.
#include "bench/bench.h"
#include "app/database.h"
#include "app/rule_suggestion.h"
#include "app/transaction_edit_service.h"

#include <cstdio>

namespace {

// Runs the steps around a category set by hand: storing it, asking for a rule proposal and
// declining that proposal. Each command checks its argument count first and returns 2 with a usage
// line before the database is opened, then makes one service call. The commands keep nothing in
// memory for each other, so whatever a later one is to see has to be in the database.
int cmd_set_category(const QStringList& args) {
    const QStringList values = bench::positional(args, {});
    if (values.size() != 2) {
        std::fprintf(stderr, "usage: set-category TX_ID CATEGORY_ID\n");
        return 2;
    }
    database::init_db();
    transaction_edit_service::apply_category_to_transaction_ids({values[0].toLongLong()}, values[1].toLongLong());
    bench::print_line(QStringLiteral("ok"));
    return 0;
}

// Prints one line if there is a proposal and nothing otherwise. Both cases return 0, so a caller
// tells them apart by the empty output.
int cmd_rule_suggest(const QStringList& args) {
    const QStringList values = bench::positional(args, {});
    if (values.size() != 1) {
        std::fprintf(stderr, "usage: rule-suggest TX_ID [--on-demand]\n");
        return 2;
    }
    database::init_db();
    const auto s = rule_suggestion::suggest(values[0].toLongLong(), bench::has_flag(args, "--on-demand"));
    if (s) {
        // Readers depend on this column order, as no header names the fields; the two counts come
        // last.
        bench::print_line(QStringList{s->field, s->op, s->value, s->category_path, QString::number(s->changes),
                                      QString::number(s->manual_kept)}
                              .join(QLatin1Char('\t')));
    }
    return 0;
}

int cmd_rule_suggest_decline(const QStringList& args) {
    const QStringList values = bench::positional(args, {});
    if (values.size() != 1) {
        std::fprintf(stderr, "usage: rule-suggest-decline TX_ID\n");
        return 2;
    }
    database::init_db();
    // Only the transaction ID is passed, not the proposal's field or value. Text that is no number
    // turns into ID 0 here, as in the other two commands.
    rule_suggestion::decline(values[0].toLongLong());
    bench::print_line(QStringLiteral("ok"));
    return 0;
}

// The command name stands here, in the usage text beside it and in the function's own usage
// message; a rename has to change all three.
const bench::Registration set_category_registration(QStringLiteral("set-category"),
                                                    QStringLiteral("set-category TX_ID CATEGORY_ID"), cmd_set_category);
const bench::Registration rule_suggest_registration(QStringLiteral("rule-suggest"),
                                                    QStringLiteral("rule-suggest TX_ID [--on-demand]"),
                                                    cmd_rule_suggest);
const bench::Registration rule_suggest_decline_registration(QStringLiteral("rule-suggest-decline"),
                                                            QStringLiteral("rule-suggest-decline TX_ID"),
                                                            cmd_rule_suggest_decline);

}  // namespace
