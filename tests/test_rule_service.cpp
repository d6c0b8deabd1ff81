// The rules table as the Rules tab writes it: condition texts, listing,
// copy, switch, priority range, and the rule test over stored bookings.
#include "app/database.h"
#include "app/import_service/errors.h"
#include "app/rule_service.h"
#include "category_rule_fixture.h"
#include "support/test_support.h"

#include <QtTest>

using import_service::Rule;

namespace {

// Builds a one-condition rule on the purpose field with link "and", priority 100 and active 1. The
// second condition and the id stay as Rule itself sets them, so a test that needs two conditions
// fills field_name_2, operator_2 and pattern_2 afterwards. Nothing is stored here.
Rule make_rule(qint64 category, const QString& pattern, const QString& op = QStringLiteral("contains")) {
    Rule r;
    r.field_name = QStringLiteral("purpose");
    r.operator_ = op;
    r.pattern = pattern;
    r.condition_link = QStringLiteral("and");
    r.category_id = category;
    r.priority = 100;
    r.active = 1;
    return r;
}

}  // namespace

// Qt Test runs the slots in the order they are declared, and a slot with a matching _data slot
// once per row of it. Each slot that reaches the database opens its own DataFolder first and adds
// the rows it needs. Only the text tests at the top do without one, because they store nothing.
class TestRuleService : public QObject {
    Q_OBJECT
private slots:
    // The column names and types must match the QFETCH calls in condition_text. The plain literals
    // go into QString columns, which Qt Test fills by reading them as UTF-8, so the umlauts in the
    // expected texts arrive intact.
    void condition_text_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        // Only the outer spaces go: "  ALDI; LIDL " ends up as "ALDI; LIDL", with the space after
        // the semicolon kept.
        QTest::newRow("labels and trimmed pattern") << "purpose"
                                                    << "contains"
                                                    << "  ALDI; LIDL "
                                                    << "Verwendungszweck enthält ALDI; LIDL";
        QTest::newRow("regex label") << "booking_text"
                                     << "regex"
                                     << "^Last"
                                     << "Buchungstext regulärer Ausdruck ^Last";
        // Neither "amount" nor "greater" has a label here, so both keys are put into the text
        // unchanged instead of being dropped or failing.
        QTest::newRow("unknown keys as they are") << "amount"
                                                  << "greater"
                                                  << "5"
                                                  << "amount greater 5";
        // Three spaces trim down to nothing and count as no pattern. The result is then empty as a
        // whole, not the two labels with a gap behind them.
        QTest::newRow("blank pattern") << "purpose"
                                       << "contains"
                                       << "   "
                                       << "";
        QTest::newRow("empty field") << ""
                                     << "contains"
                                     << "x"
                                     << "";
        QTest::newRow("empty operator") << "purpose"
                                        << ""
                                        << "x"
                                        << "";
    }
    void condition_text() {
        QFETCH(QString, field);
        QFETCH(QString, op);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        QCOMPARE(rule_service::format_rule_condition(field, op, pattern), expected);
    }

    // Known keys give German labels. An unknown link such as "xor" comes back as it is, and a
    // missing one gives an empty text.
    void labels() {
        QCOMPARE(rule_service::label_rule_field(QStringLiteral("party_iban")),
                 QStringLiteral("IBAN Zahlungsbeteiligter"));
        QCOMPARE(rule_service::label_rule_operator(QStringLiteral("not_contains")), QStringLiteral("enthält nicht"));
        QCOMPARE(rule_service::label_rule_link(QStringLiteral("or")), QStringLiteral("ODER"));
        QCOMPARE(rule_service::label_rule_link(QStringLiteral("xor")), QStringLiteral("xor"));
        QCOMPARE(rule_service::label_rule_link(std::nullopt), QString());
        // A missing field is handled like the empty field in the rows above: no condition text at
        // all, although operator and pattern are present.
        QCOMPARE(rule_service::format_rule_condition(std::nullopt, QStringLiteral("contains"), QStringLiteral("x")),
                 QString());
    }

    void create_get_and_update_round_trip() {
        test_support::DataFolder folder;
        const qint64 cat = crf::category_id(QStringLiteral("Lebensmittel"));
        Rule r = make_rule(cat, QStringLiteral("ALDI; LIDL"));
        // Link "or", priority 110 and active 0 all differ from what make_rule sets, so a value
        // lost on the way to the table or back would show in the comparisons below.
        r.condition_link = QStringLiteral("or");
        r.field_name_2 = QStringLiteral("booking_text");
        r.operator_2 = QStringLiteral("starts_with");
        r.pattern_2 = QStringLiteral("Lastschrift");
        r.priority = 110;
        r.active = 0;
        const qint64 id = rule_service::create_rule(r);
        auto stored = rule_service::get_rule(id);
        QVERIFY(stored);
        QCOMPARE(stored->pattern, QStringLiteral("ALDI; LIDL"));
        QCOMPARE(stored->condition_link, QStringLiteral("or"));
        // pattern_2 is optional, so it is compared with a filled optional. That checks that a
        // value is present as well as its text.
        QCOMPARE(stored->pattern_2, std::optional<QString>(QStringLiteral("Lastschrift")));
        QCOMPARE(stored->priority, 110);
        QCOMPARE(stored->active, 0);

        // This rule has no second field or operator. Updating with it must clear what the first
        // version stored in those columns, not leave "booking_text" and "starts_with" behind.
        Rule plain = make_rule(cat, QStringLiteral("REWE"));
        plain.pattern_2 = QString(QLatin1String(""));
        QVERIFY(rule_service::update_rule(id, plain));
        // Reads the columns directly, because the checks are about what is null in the table
        // itself.
        const auto row = database::fetch_one(
            QStringLiteral("SELECT condition_link, field_name_2, operator_2, pattern_2 FROM rules WHERE id = ?"), {id});
        QCOMPARE(row->at(0).toString(), QStringLiteral("and"));
        QVERIFY(row->at(1).isNull());
        QVERIFY(row->at(2).isNull());
        QVERIFY(!row->at(3).isNull());  // the empty text, not null
        QCOMPARE(row->at(3).toString(), QString());
        // An unknown id makes update_rule report false, and the lookup after it shows that no row
        // was created under that id either.
        QVERIFY(!rule_service::update_rule(99999, plain));
        QVERIFY(!rule_service::get_rule(99999));
    }

    // The rules go in as 90, 110, 110 and must come out as 110, 110, 90. Of the two with equal
    // priority, the one added first stays ahead.
    void list_orders_by_priority_and_drops_orphans() {
        test_support::DataFolder folder;
        const qint64 top = crf::add_category(QStringLiteral("Auto2"));
        const qint64 sub = crf::add_category(QStringLiteral("Tanken2"), QStringLiteral("expense"), top);
        const qint64 low = crf::add_rule(sub, QStringLiteral("a"), 90);
        const qint64 high = crf::add_rule(sub, QStringLiteral("b"), 110);
        const qint64 tie = crf::add_rule(top, QStringLiteral("c"), 110);
        // No category has this id. With priority 500 the rule would head the list if it were kept,
        // so both the size and the first entry would give it away.
        crf::add_rule(424242, QStringLiteral("orphan"), 500);
        const auto rules = rule_service::list_rules();
        QCOMPARE(rules.size(), size_t(3));
        QCOMPARE(rules[0].rule.id, high);
        QCOMPARE(rules[1].rule.id, tie);
        QCOMPARE(rules[2].rule.id, low);
        // The path runs from the parent category to the rule's own one, joined with " > ".
        QCOMPARE(rules[0].category_path, QStringLiteral("Auto2 > Tanken2"));
    }

    void duplicate_toggle_and_delete() {
        test_support::DataFolder folder;
        const qint64 cat = crf::category_id(QStringLiteral("Tanken"));
        // Priority and active flag are both stored as 0, yet the copy treats them differently: the
        // flag stays 0 while the priority becomes 100.
        const qint64 id = crf::add_rule(cat, QStringLiteral("Shell"), 0, 0);
        const auto copy = rule_service::duplicate_rule(id);
        QVERIFY(copy);
        QVERIFY(*copy != id);
        const auto original = rule_service::get_rule(id);
        const auto duplicate = rule_service::get_rule(*copy);
        QCOMPARE(duplicate->pattern, original->pattern);
        QCOMPARE(duplicate->active, 0);
        QCOMPARE(duplicate->category_id, cat);
        QCOMPARE(duplicate->priority, 100);  // 0 is read as the default
        QVERIFY(!rule_service::duplicate_rule(99999));

        // toggle_rule_active returns true for both directions, so its result tells that the switch
        // was made, not which state the rule is in now. The state has to be read back.
        QVERIFY(rule_service::toggle_rule_active(id));
        QCOMPARE(rule_service::get_rule(id)->active, 1);
        QVERIFY(rule_service::toggle_rule_active(id));
        QCOMPARE(rule_service::get_rule(id)->active, 0);

        QVERIFY(rule_service::delete_rule(*copy));
        QVERIFY(!rule_service::get_rule(*copy));
        // The second delete finds no row any more and reports false.
        QVERIFY(!rule_service::delete_rule(*copy));
    }

    // The new priority is the stored one plus the step, held within 1 to 9999. For example 5 - 10
    // = -5 becomes 1, and 9995 + 10 = 10005 becomes 9999.
    void priority_steps_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("expected");
        QTest::newRow("down to the floor") << 5 << -10 << 1;
        QTest::newRow("stays at the floor") << 1 << -10 << 1;
        // The default is put in before the step: 100 + 10 = 110. Adding to the bare 0 would give
        // 10.
        QTest::newRow("zero counts as 100") << 0 << 10 << 110;
        QTest::newRow("up to the ceiling") << 9995 << 10 << 9999;
        QTest::newRow("stays at the ceiling") << 9999 << 10 << 9999;
        // The limits apply to the result, not to the stored value: 10005 - 10 = 9995. Limiting
        // first would give 9999 - 10 = 9989.
        QTest::newRow("above the ceiling comes down into the range") << 10005 << -10 << 9995;
        QTest::newRow("plain down") << 100 << -10 << 90;
    }
    void priority_steps() {
        QFETCH(int, stored);
        QFETCH(int, step);
        QFETCH(int, expected);
        test_support::DataFolder folder;
        // The rows with 0 and 10005 need a rule stored with exactly that priority, outside the
        // range shift_priority keeps to.
        const qint64 id = crf::add_rule(crf::category_id(QStringLiteral("Tanken")), QStringLiteral("x"), stored);
        QVERIFY(rule_service::shift_priority(id, step));
        QCOMPARE(rule_service::get_rule(id)->priority, expected);
    }

    void test_counts_all_and_shows_the_newest() {
        test_support::DataFolder folder;
        const qint64 cat = crf::category_id(QStringLiteral("Tanken"));
        QList<qint64> matching;
        for (int day = 1; day <= 12; ++day) {
            crf::Booking b;
            // The day is padded to two digits, so 5 becomes "05" and the dates also sort correctly
            // as text.
            b.booking_date = QStringLiteral("2024-05-%1").arg(day, 2, 10, QLatin1Char('0'));
            b.purpose = QStringLiteral("Tankstelle Nord");
            b.manual_changed = day % 3 == 0 ? 1 : 0;  // manual bookings are tested too
            matching << crf::add_booking(b);
        }
        // This booking does not match but is newer than all the others. If it slipped in, the
        // total would be 13 and it would be the first example.
        crf::book(std::nullopt, QStringLiteral("Bäckerei"), QStringLiteral("2024-06-01"));
        // The pattern is in lower case while the bookings say "Tankstelle Nord", so the test also
        // needs "contains" to ignore case.
        Rule rule = make_rule(cat, QStringLiteral("tankstelle"));
        rule.active = 0;  // the active flag plays no part
        const auto result = rule_service::test_rule(rule);
        // The total counts every hit, while the examples stop at eight, newest first. Of days 1 to
        // 12 that leaves 12 down to 5.
        QCOMPARE(result.total, 12);
        QCOMPARE(result.examples.size(), size_t(8));
        QCOMPARE(result.examples.front().value(QStringLiteral("booking_date")).toString(),
                 QStringLiteral("2024-05-12"));
        QCOMPARE(result.examples.back().value(QStringLiteral("booking_date")).toString(), QStringLiteral("2024-05-05"));
        QCOMPARE(rule_service::test_rule(make_rule(cat, QStringLiteral("gibt es nicht"))).total, 0);
    }

    void invalid_expressions() {
        test_support::DataFolder folder;
        const qint64 cat = crf::category_id(QStringLiteral("Tanken"));
        // The group is never closed, which makes the text invalid as a regular expression.
        Rule bad = make_rule(cat, QStringLiteral("(offen"), QStringLiteral("regex"));
        const auto invalid = rule_service::find_invalid_expression(bad);
        QVERIFY(invalid);
        QCOMPARE(invalid->pattern, QStringLiteral("(offen"));
        // The user reads German and the pattern; the engine's English text goes to the log.
        const QString message = QStringLiteral("Der Suchwert \u201E(offen\u201C ist kein gültiger regulärer Ausdruck.");
        QCOMPARE(invalid->message, message);
        // Even without any booking to evaluate, the test refuses.
        QString thrown;
        // The exception is caught here so that its message can be compared. If nothing is thrown,
        // the text stays empty and the comparison below fails.
        try {
            rule_service::test_rule(bad);
        } catch (const import_service::RuleEvaluationError& e) {
            thrown = e.message();
        }
        QCOMPARE(thrown, message);
        // "contains" takes the same text literally.
        QVERIFY(!rule_service::find_invalid_expression(make_rule(cat, QStringLiteral("(offen"))));

        // The first condition is fine and only the second has a broken expression, an unclosed
        // character class. The search must look at both and name the pattern at fault.
        Rule second = make_rule(cat, QStringLiteral("ok"));
        second.field_name_2 = QStringLiteral("purpose");
        second.operator_2 = QStringLiteral("regex");
        second.pattern_2 = QStringLiteral("[a-");
        QCOMPARE(rule_service::find_invalid_expression(second)->pattern, QStringLiteral("[a-"));

        // The three checks build on one table: no rules yet, then a broken but inactive one, then
        // a broken active one beside it. Only the last may be reported.
        QVERIFY(!rule_service::find_invalid_active_expression());
        crf::add_rule(cat, QStringLiteral("(inaktiv"), 100, 0, QStringLiteral("regex"));
        QVERIFY(!rule_service::find_invalid_active_expression());
        crf::add_rule(cat, QStringLiteral("(aktiv"), 100, 1, QStringLiteral("regex"));
        QCOMPARE(rule_service::find_invalid_active_expression()->pattern, QStringLiteral("(aktiv"));
    }
};

// Runs the tests without a GUI application. The moc file has to be included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRuleService)
#include "test_rule_service.moc"
