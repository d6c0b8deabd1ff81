// Rule conditions, rule order, category labels and categorising bookings.
#include "app/database.h"
#include "app/import_service.h"
#include "app/import_service/deferred_index.h"
#include "support/test_support.h"

#include <QtTest>

using namespace import_service;

namespace {

// Builds a record with one text field filled in and the others left at their defaults. A field
// name outside the four listed here gives back an untouched record and the value is dropped
// without a message, so a test on another field has to extend this chain first.
TransactionRecord record_with(const QString& field, const QString& value) {
    TransactionRecord r;
    if (field == QLatin1String("party_name"))
        r.party_name = value;
    else if (field == QLatin1String("purpose"))
        r.purpose = value;
    else if (field == QLatin1String("booking_text"))
        r.booking_text = value;
    else if (field == QLatin1String("party_iban"))
        r.party_iban = value;
    return r;
}

// Looks a category up by its exact name and takes the lowest id when several share it. The result
// is dereferenced without a test, so the name must already be in the database, either from the
// fresh data folder or from add_category.
qint64 category_id(const QString& name) {
    return database::fetch_one(QStringLiteral("SELECT id FROM categories WHERE name = ? ORDER BY id"), {name})
        ->at(0)
        .toLongLong();
}

// Without a parent the category is stored with a NULL parent_id, which makes it top-level. The
// kind is fixed to 'expense', and the id of the new row is returned for use in rules and
// comparisons.
qint64 add_category(const QString& name, std::optional<qint64> parent = std::nullopt, int active = 1) {
    return database::execute(
        QStringLiteral("INSERT INTO categories (name, kind, active, parent_id) VALUES (?, 'expense', ?, ?)"),
        {name, active, parent ? QVariant(qlonglong(*parent)) : QVariant()});
}

// The defaults describe an active rule of priority 100 with a single condition: the three fields
// of the second condition stay NULL unless given. Insertion order matters to callers, because
// among rules of equal priority the one added first wins (see rule_order).
qint64 add_rule(const QString& field, const QString& op, const QString& pattern, qint64 category, int priority = 100,
                int active = 1, const QString& link = "and", const QVariant& field2 = {}, const QVariant& op2 = {},
                const QVariant& pattern2 = {}) {
    return database::execute(
        QStringLiteral("INSERT INTO rules (active, field_name, operator, pattern, condition_link, field_name_2, "
                       "operator_2, pattern_2, category_id, priority) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {active, field, op, pattern, link, field2, op2, pattern2, qlonglong(category), priority});
}

// Decides one record in two ways and insists on the same answer. The RuleSet is built anew on each
// call, so rules added or changed between two calls of a test are seen. A mismatch ends the whole
// program through qFatal, since QCOMPARE leaves its function with a plain return and so does not
// fit one that returns a value.
std::optional<qint64> categorize(const TransactionRecord& r) {
    database::Connection conn = database::get_connection();
    const auto naive = categorize_transaction(conn, r);
    const RuleSet rules(conn);
    const auto prepared = rules.categorize(r);
    // The once-per-run path must decide exactly like the one-at-a-time path.
    if (naive != prepared) qFatal("prepared rules differ from categorize_transaction");
    return naive;
}

// Stores one booking under an import row of its own. No category means NULL in the table, which is
// different from the fallback category, and manual = 1 marks a booking that applying the rules
// must leave alone.
qint64 add_booking(const QString& party, const QString& purpose, std::optional<qint64> category, int manual = 0) {
    // Static, so the number keeps rising across the tests of one run and no two bookings made here
    // share a duplicate_hash.
    static int counter = 0;
    const qint64 import_id = database::execute(QStringLiteral(
        "INSERT INTO imports (imported_at, file_name, file_hash) VALUES ('2026-03-01T10:00:00', 'x', 'h')"));
    return database::execute(
        QStringLiteral("INSERT INTO transactions (import_id, booking_date, party_name, purpose, amount, category_id, "
                       "manual_changed, duplicate_hash) VALUES (?, '2026-03-01', ?, ?, -1.0, ?, ?, ?)"),
        {qlonglong(import_id), party, purpose, category ? QVariant(qlonglong(*category)) : QVariant(), manual,
         QStringLiteral("hash-%1").arg(++counter)});
}

}  // namespace

// Qt Test finds the tests through the private slots. A slot ending in _data fills the table for
// the slot of the same name, which then runs once per row. Tests that touch the database create
// their own DataFolder first, so rules and bookings of one test do not reach the next; a new test
// must do so before its first query.
class TestRuleMatching : public QObject {
    Q_OBJECT
private slots:
    void normalisation_data();
    void normalisation();
    void splitting_data();
    void splitting();
    void conditions_data();
    void conditions();
    void second_condition_data();
    void second_condition();
    void invalid_and_catastrophic_expressions_data();
    void invalid_and_catastrophic_expressions();
    void rule_order();
    void labels_data();
    void labels();
    void fallback_category();
    void apply_to_stored_bookings();
    void apply_fails_whole_on_invalid_expression();
    void apply_reports_progress_data();
    void apply_reports_progress();
    void apply_on_many_bookings_decides_as_one_at_a_time();
    void apply_on_many_bookings_fails_at_the_first_failing_data();
    void apply_on_many_bookings_fails_at_the_first_failing();
    void deferred_index_leaves_an_index_of_another_shape();
};

void TestRuleMatching::normalisation_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("normalized");
    // Three things happen in one row: blanks at both ends go, the double blank shrinks to one, and
    // the no-break space followed by a normal blank counts as a single run. The text therefore
    // ends up with exactly two blanks.
    QTest::newRow("runs and no-break space") << QString("  NETTO  Markt\u00A0 Filiale ") << "netto markt filiale";
    // Full folding turns ß into ss, which plain lower-casing does not do. With lower-casing alone
    // this row would keep its ß and never equal the folded form of STRASSE in the next row.
    QTest::newRow("full case folding") << "Straße"
                                       << "strasse";
    QTest::newRow("capitals fold too") << "STRASSE"
                                       << "strasse";
    QTest::newRow("empty") << ""
                           << "";
}

void TestRuleMatching::normalisation() {
    QFETCH(QString, text);
    QFETCH(QString, normalized);
    QCOMPARE(normalize_rule_text(text), normalized);
    // A field without a value normalises to the same result as an empty text. QCOMPARE treats a
    // null and an empty QString as equal, so this does not tell the two apart.
    QCOMPARE(normalize_rule_text(std::nullopt), QString());
}

void TestRuleMatching::splitting_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("terms");
    QTest::newRow("comma and semicolon") << "ALDI; LIDL, NETTO" << QStringList{"ALDI", "LIDL", "NETTO"};
    // Pieces are trimmed before the test for emptiness: the piece between ";;" and the one holding
    // just a blank both vanish, leaving two terms out of six pieces.
    QTest::newRow("empty pieces dropped") << " ;ALDI;; ,LIDL; " << QStringList{"ALDI", "LIDL"};
    // When splitting leaves nothing although the pattern is not blank, the trimmed pattern itself
    // becomes the one term. That is what lets a rule search for a semicolon, as two rows of
    // conditions_data do.
    QTest::newRow("only separators") << " ; " << QStringList{";"};
    // A blank pattern gives no terms at all, not one empty term. An empty term would be contained
    // in every text and turn such a rule into one that matches everything.
    QTest::newRow("blank") << "   " << QStringList{};
}

void TestRuleMatching::splitting() {
    QFETCH(QString, pattern);
    QFETCH(QStringList, terms);
    QCOMPARE(split_rule_patterns(pattern), terms);
}

// Each row is one condition on one value. The text operators compare normalised texts and succeed
// on one fitting term, not_contains needs all its terms to be absent, and regex works on the raw
// value with the pattern in one piece.
void TestRuleMatching::conditions_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("matches");
    QTest::newRow("contains normalised") << "party_name"
                                         << "contains"
                                         << "netto markt" << QString("NETTO  Markt\u00A0Filiale") << true;
    QTest::newRow("contains one of terms") << "purpose"
                                           << "contains"
                                           << "ALDI; LIDL"
                                           << "Lidl Filiale 12" << true;
    // One present term is enough to fail: LIDL is found, so the absence of ALDI does not help.
    // Read as "some term is missing" the condition would wrongly hold here.
    QTest::newRow("not_contains with a term present") << "purpose"
                                                      << "not_contains"
                                                      << "ALDI; LIDL"
                                                      << "Lidl Filiale 12" << false;
    QTest::newRow("not_contains with none present") << "purpose"
                                                    << "not_contains"
                                                    << "ALDI; LIDL"
                                                    << "Rewe" << true;
    QTest::newRow("not_contains on empty value") << "purpose"
                                                 << "not_contains"
                                                 << "Miete"
                                                 << "" << true;
    // A blank pattern has no terms, so "none of them is present" would be true for any text. The
    // condition has to be refused explicitly, or a rule left blank would claim every booking that
    // reaches it.
    QTest::newRow("not_contains blank pattern never matches") << "purpose"
                                                              << "not_contains"
                                                              << "  "
                                                              << "Rewe" << false;
    QTest::newRow("semicolon pattern matches a semicolon") << "purpose"
                                                           << "contains"
                                                           << ";"
                                                           << "a;b" << true;
    QTest::newRow("semicolon pattern without one") << "purpose"
                                                   << "contains"
                                                   << ";"
                                                   << "a,b" << false;
    QTest::newRow("equals normalised") << "purpose"
                                       << "equals"
                                       << "Miete"
                                       << " MIETE " << true;
    QTest::newRow("equals is whole") << "purpose"
                                     << "equals"
                                     << "Miete"
                                     << "Miete Juni" << false;
    // The pattern splits into "x" and "stadt". The value does not start with the first, but its
    // folded form "stadtwerke köln" starts with the second, and that is enough.
    QTest::newRow("starts_with") << "party_name"
                                 << "starts_with"
                                 << "x, stadt"
                                 << "Stadtwerke Köln" << true;
    // The value ends in a blank, which normalising removes before the ends are compared. On the
    // raw text the last character would be the blank and the match would fail.
    QTest::newRow("ends_with") << "party_name"
                               << "ends_with"
                               << "KÖLN"
                               << "Stadtwerke köln " << true;
    QTest::newRow("ends_with no") << "party_name"
                                  << "ends_with"
                                  << "Bonn"
                                  << "Stadtwerke Köln" << false;
    QTest::newRow("folding in terms") << "party_name"
                                      << "contains"
                                      << "STRASSE"
                                      << "Hauptstraße 1" << true;
    QTest::newRow("regex anchored start") << "party_name"
                                          << "regex"
                                          << "^netto"
                                          << "NETTO Markt" << true;
    // The same expression as in the row before, but the value has a leading blank. Normalising it
    // first would strip the blank and make ^ match, so this row pins down that regex gets the text
    // as it is.
    QTest::newRow("regex sees leading blank") << "party_name"
                                              << "regex"
                                              << "^netto"
                                              << " NETTO Markt" << false;
    // The comma belongs to the expression, and the match may lie anywhere in the value: "a,b" is
    // found inside "xa,by".
    QTest::newRow("regex pattern is not split") << "purpose"
                                                << "regex"
                                                << "a,b"
                                                << "xa,by" << true;
    // The counterpart that would catch splitting: cut at the comma, the term "a" would match the
    // value "a". As one expression it needs the comma and the b as well.
    QTest::newRow("regex pattern is not split (no)") << "purpose"
                                                     << "regex"
                                                     << "a,b"
                                                     << "a" << false;
    // Ignoring case must reach beyond ASCII, because Ä in the pattern has to meet ä in the value.
    QTest::newRow("regex unicode case") << "purpose"
                                        << "regex"
                                        << "ÄRZTE\\w+"
                                        << "ärztehaus" << true;
    QTest::newRow("unknown operator") << "purpose"
                                      << "like"
                                      << "x"
                                      << "x" << false;
    QTest::newRow("empty field name") << ""
                                      << "contains"
                                      << "x"
                                      << "x" << false;
    QTest::newRow("empty operator") << "purpose"
                                    << ""
                                    << "x"
                                    << "x" << false;
    // A field the booking does not have reads as empty text instead of raising an error. An empty
    // text contains no "x", so not_contains holds, just as it does for an empty value.
    QTest::newRow("field the booking lacks") << "colour"
                                             << "not_contains"
                                             << "x"
                                             << "x" << true;
}

void TestRuleMatching::conditions() {
    QFETCH(QString, field);
    QFETCH(QString, op);
    QFETCH(QString, pattern);
    QFETCH(QString, value);
    QFETCH(bool, matches);
    // For the unknown and the empty field name the value is put into purpose, while the condition
    // still asks for the original name. That way the text is present in the booking and a wrong
    // fallback to another field would show up.
    const QString record_field =
        field == QLatin1String("colour") || field.isEmpty() ? QStringLiteral("purpose") : field;
    const TransactionRecord r = record_with(record_field, value);
    QCOMPARE(rule_condition_matches(r, field, op, pattern), matches);
    // The same judgement on a stored booking row.
    const database::Row row(std::make_shared<const QStringList>(QStringList{record_field}), {value});
    // The row has a single column named after the filled field. Both overloads must agree, since
    // imports judge records while applying rules judges stored rows.
    QCOMPARE(rule_condition_matches(row, field, op, pattern), matches);
}

// The first condition is always "purpose contains Miete", so each row varies just the link, the
// second pattern and the text.
void TestRuleMatching::second_condition_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QVariant>("pattern2");
    QTest::addColumn<QString>("purpose");
    QTest::addColumn<bool>("matches");
    QTest::newRow("and, both") << "and" << QVariant("Juni") << "Miete Juni" << true;
    QTest::newRow("and, first only") << "and" << QVariant("Juli") << "Miete Juni" << false;
    QTest::newRow("or, second only") << "or" << QVariant("Strom") << "Strom Juni" << true;
    QTest::newRow("OR upper case") << "OR" << QVariant("Strom") << "Strom Juni" << true;
    // An empty link falls back to "and". The second pattern fits but Miete is missing, so the
    // result is false; taken as "or" it would be true.
    QTest::newRow("null link is and") << "" << QVariant("Strom") << "Strom Juni" << false;
    // With a blank second pattern the link plays no part and the first condition decides alone.
    // Miete is not in "Strom Juni", so the rule fails even under "or".
    QTest::newRow("blank second pattern: one condition") << "or" << QVariant("  ") << "Strom Juni" << false;
    // The same rule seen from "and": if the missing pattern counted as a failed condition, this
    // rule could never match. It is ignored, and Miete alone is enough.
    QTest::newRow("null second pattern: one condition") << "and" << QVariant() << "Miete" << true;
}

void TestRuleMatching::second_condition() {
    QFETCH(QString, link);
    QFETCH(QVariant, pattern2);
    QFETCH(QString, purpose);
    QFETCH(bool, matches);
    Rule rule;
    rule.field_name = QStringLiteral("purpose");
    rule.operator_ = QStringLiteral("contains");
    rule.pattern = QStringLiteral("Miete");
    rule.condition_link = link;
    rule.field_name_2 = QStringLiteral("purpose");
    rule.operator_2 = QStringLiteral("contains");
    // For a null value pattern_2 is left as the Rule constructor sets it, so the missing pattern
    // is tested as well as the blank one.
    if (!pattern2.isNull()) rule.pattern_2 = pattern2.toString();
    QCOMPARE(has_second_condition(rule), !pattern2.isNull() && !pattern2.toString().trimmed().isEmpty());
    QCOMPARE(rule_matches(rule, record_with("purpose", purpose)), matches);
}

void TestRuleMatching::invalid_and_catastrophic_expressions_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("value");
    QTest::newRow("invalid") << "([a-z"
                             << "abc";
    // The nested repetition lets a run of a's be divided in exponentially many ways, and the
    // closing b makes each of them fail at $. The matcher gives up at its limit, and that must
    // surface as an error and not as a plain "no match", which would quietly file the booking
    // elsewhere.
    QTest::newRow("catastrophic backtracking") << "(a+)+$" << QString(5000, QLatin1Char('a')) + "b";
}

void TestRuleMatching::invalid_and_catastrophic_expressions() {
    QFETCH(QString, pattern);
    QFETCH(QString, value);
    QVERIFY_THROWS_EXCEPTION(RuleEvaluationError, matches_regex(value, pattern));
    test_support::DataFolder folder;
    add_rule("purpose", "regex", pattern, category_id("Lebensmittel"));
    database::Connection conn = database::get_connection();
    // Built outside the check for an exception on purpose: preparing the rules must succeed even
    // with an invalid expression. The error belongs to the moment a booking reaches that rule, so
    // both ways of deciding fail at the same point.
    const RuleSet rules(conn);
    QVERIFY_THROWS_EXCEPTION(RuleEvaluationError, rules.categorize(record_with("purpose", value)));
    QVERIFY_THROWS_EXCEPTION(RuleEvaluationError, categorize_transaction(conn, record_with("purpose", value)));
    // The same expression still matches where it can.
    if (pattern == QLatin1String("(a+)+$")) QVERIFY(matches_regex(QStringLiteral("aaaa"), pattern));
}

void TestRuleMatching::rule_order() {
    test_support::DataFolder folder;
    const qint64 food = category_id("Lebensmittel");
    const qint64 fuel = category_id("Tanken");
    const qint64 other = category_id("Sonstiges");
    // Higher numbers go first. Of the three rules that fit "Markt 1", the one with 200 is inactive
    // and passed over, so 110 beats 100 and fuel is the answer, although the food rule was added
    // earlier.
    add_rule("purpose", "contains", "Markt", food, 100);
    add_rule("purpose", "contains", "Markt", fuel, 110);
    add_rule("purpose", "contains", "Markt", other, 200, /*active*/ 0);
    QCOMPARE(categorize(record_with("purpose", "Markt 1")), std::optional<qint64>(fuel));
    // Two active rules with the same pattern and priority: the earlier one decides. Without a
    // fixed order for ties the result could change from run to run.
    add_rule("purpose", "contains", "Super", food, 100);
    add_rule("purpose", "contains", "Super", other, 100);
    QCOMPARE(categorize(record_with("purpose", "Super")), std::optional<qint64>(food));
    // A rule assigns its category even when that category is inactive.
    database::execute(QStringLiteral("UPDATE categories SET active = 0 WHERE id = ?"), {qlonglong(fuel)});
    QCOMPARE(categorize(record_with("purpose", "Markt 1")), std::optional<qint64>(fuel));
}

void TestRuleMatching::labels_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("expected");  // name of the category, "" none
    // A label may be a category's own name or "parent > name". The comparison is exact apart from
    // blanks at the ends: the rows below show that neither a different case nor a ">" without its
    // blanks is accepted.
    QTest::newRow("path") << "Freizeit > Modellbau"
                          << "Modellbau";
    QTest::newRow("own name") << "Modellbau"
                              << "Modellbau";
    QTest::newRow("trimmed") << "  Freizeit > Modellbau "
                             << "Modellbau";
    QTest::newRow("case matters") << "lebensmittel"
                                  << "";
    QTest::newRow("path without blanks") << "Freizeit>Modellbau"
                                         << "";
    QTest::newRow("inactive counts") << "Alt"
                                     << "Alt";
    QTest::newRow("blank") << "  "
                           << "";
}

void TestRuleMatching::labels() {
    QFETCH(QString, label);
    QFETCH(QString, expected);
    test_support::DataFolder folder;
    const qint64 modellbau = add_category("Modellbau", category_id("Freizeit"));
    add_category("Modellbau");  // a later, top-level namesake: the lowest id wins
    add_category("Alt", std::nullopt, 0);
    // This rule matches the purpose "Bastelbedarf" used below, whatever the label. Lebensmittel as
    // the result therefore shows that the label found nothing and the rules took over.
    add_rule("purpose", "contains", "Bastel", category_id("Lebensmittel"), 500);
    database::Connection conn = database::get_connection();
    // The direct lookup and the one prepared in RuleSet must give the same id, or the same
    // absence. This matters most for the two categories called Modellbau, where each side has to
    // choose the same one.
    const auto found = find_category_id_by_label(conn, label);
    const RuleSet rules(conn);
    QCOMPARE(rules.category_for_label(label), found);
    if (expected.isEmpty()) {
        QVERIFY(!found.has_value());
    } else {
        QVERIFY(found.has_value());
        QCOMPARE(*found, expected == QLatin1String("Modellbau") ? modellbau : category_id(expected));
    }
    // A named category wins over a matching rule; otherwise the rules decide.
    TransactionRecord r = record_with("purpose", "Bastelbedarf");
    r.category_name = label;
    const auto decided = categorize_transaction(conn, r);
    QCOMPARE(decided, found ? found : std::optional<qint64>(category_id("Lebensmittel")));
    QCOMPARE(rules.categorize(r), decided);
}

void TestRuleMatching::fallback_category() {
    test_support::DataFolder folder;
    // The fallback is found by its name. After the rename below there is no category of that name,
    // so a booking that no rule matches gets no category at all instead of an error.
    const qint64 unclear = category_id("Ungeklärt");
    QCOMPARE(categorize(record_with("purpose", "nichts")), std::optional<qint64>(unclear));
    database::execute(QStringLiteral("UPDATE categories SET name = 'Unklar' WHERE id = ?"), {qlonglong(unclear)});
    QCOMPARE(categorize(record_with("purpose", "nichts")), std::optional<qint64>());
}

void TestRuleMatching::apply_to_stored_bookings() {
    test_support::DataFolder folder;
    const qint64 unclear = category_id("Ungeklärt");
    const qint64 fuel = category_id("Tanken");
    const qint64 food = category_id("Lebensmittel");
    const qint64 a = add_booking("Tankstelle Nord", "Super E10", unclear);
    const qint64 b = add_booking("Tankstelle Süd", "Diesel", food, /*manual*/ 1);
    const qint64 c = add_booking("Bäckerei", "Brötchen", food);      // from a file's category column
    const qint64 d = add_booking("Kiosk", "Zeitung", std::nullopt);  // no category at all
    const qint64 e = add_booking("Kiosk", "Zeitung 2", unclear);
    add_rule("party_name", "contains", "Tankstelle", fuel);
    RuleApplyResult result = apply_rules_to_existing_transactions();
    // Booking b was changed by hand and is not checked, which leaves four. Of these a goes from
    // unclear to fuel, c from food to unclear and d from NULL to unclear; e already has its
    // result, so three are updated.
    QCOMPARE(result.checked_count, 4);
    QCOMPARE(result.updated_count, 3);
    auto category_of = [](qint64 id) {
        return database::fetch_one(QStringLiteral("SELECT category_id FROM transactions WHERE id = ?"), {qlonglong(id)})
            ->at(0)
            .toLongLong();
    };
    QCOMPARE(category_of(a), fuel);
    QCOMPARE(category_of(b), food);
    // A category that came with the file is not protected: no rule matches, so the fallback
    // replaces food. Just the manual flag keeps a category in place, as b shows.
    QCOMPARE(category_of(c), unclear);
    QCOMPARE(category_of(d), unclear);
    QCOMPARE(category_of(e), unclear);
    // A second run finds every decision already stored. It still checks the four bookings but must
    // write none of them.
    result = apply_rules_to_existing_transactions();
    QCOMPARE(result.checked_count, 4);
    QCOMPARE(result.updated_count, 0);
    // Applying rules must not set the manual flag. If it did, the bookings it touched would be
    // skipped by later runs and new rules would no longer reach them.
    QCOMPARE(database::fetch_one(QStringLiteral("SELECT SUM(manual_changed) FROM transactions"))->at(0).toInt(), 1);
}

void TestRuleMatching::apply_reports_progress_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<qint64>>("reported");
    // Progress is reported at the start, after each 2000 bookings and at the end. With no
    // bookings, start and end are both reported, hence 0 twice.
    QTest::newRow("none") << 0 << QList<qint64>{0, 0};
    // The end falls exactly on a step and is reported once, not a second time as the closing
    // report.
    QTest::newRow("one step") << 2000 << QList<qint64>{0, 2000};
    QTest::newRow("steps and rest") << 4500 << QList<qint64>{0, 2000, 4000, 4500};
}

void TestRuleMatching::apply_reports_progress() {
    QFETCH(int, count);
    QFETCH(QList<qint64>, reported);
    test_support::DataFolder folder;
    const qint64 unclear = category_id("Ungeklärt");
    {
        auto conn = database::get_connection();
        const qint64 import_id = conn.execute(QStringLiteral(
            "INSERT INTO imports (imported_at, file_name, file_hash) VALUES ('2026-03-01T10:00:00', 'x', 'h')"));
        auto insert = conn.prepare(QStringLiteral(
            "INSERT INTO transactions (import_id, booking_date, party_name, amount, category_id, manual_changed,"
            " duplicate_hash) VALUES (?, '2026-03-01', 'Tankstelle', -1.0, ?, ?, ?)"));
        // One changed by hand more: it is not checked, so not counted.
        for (int i = 0; i <= count; ++i)
            insert.run({qlonglong(import_id), qlonglong(unclear), i == count ? 1 : 0, QStringLiteral("h%1").arg(i)});
        // The commit has to come before the connection leaves this scope. Without it the rows
        // would be lost and the run below would find nothing to check.
        conn.commit();
    }
    add_rule("party_name", "contains", "Tankstelle", category_id("Tanken"));
    QList<qint64> done;
    QList<qint64> totals;
    const RuleApplyResult result = apply_rules_to_existing_transactions([&](qint64 rows, qint64 total) {
        done << rows;
        totals << total;
        return false;  // not a cancel: the run goes on
    });
    QCOMPARE(done, reported);
    // The total is known from the first call and stays the same: 4500 bookings give the list 4500,
    // 4500, 4500, 4500. The extra booking changed by hand is not part of it.
    QCOMPARE(totals, QList<qint64>(reported.size(), qint64(count)));
    QCOMPARE(result.checked_count, count);
    // The bookings start in the fallback category and the one rule sends them to another, so the
    // number updated equals the number checked.
    QCOMPARE(result.updated_count, count);
}

void TestRuleMatching::apply_fails_whole_on_invalid_expression() {
    test_support::DataFolder folder;
    const qint64 unclear = category_id("Ungeklärt");
    add_booking("Tankstelle", "x", unclear);
    add_booking("Kiosk", "y", unclear);
    // With priority 200 this rule settles the first booking before the invalid expression at 100
    // is reached. The Kiosk booking misses it and runs into the error, so the failure comes after
    // a valid decision already exists, and that decision must not be stored.
    add_rule("party_name", "contains", "Tankstelle", category_id("Tanken"), 200);
    add_rule("party_name", "regex", "(", category_id("Tanken"), 100);
    QVERIFY_THROWS_EXCEPTION(RuleEvaluationError, apply_rules_to_existing_transactions());
    QCOMPARE(database::fetch_one(QStringLiteral("SELECT COUNT(*) FROM transactions WHERE category_id = ?"),
                                 {qlonglong(unclear)})
                 ->at(0)
                 .toInt(),
             2);
}

namespace {

// Enough bookings that the matching is split over several threads.
constexpr int MANY = 40000;

// SQLite keeps the text of a CREATE INDEX statement in sqlite_master, so comparing this text with
// category_index_sql() shows whether the index has its original shape and not merely its name.
const QString CATEGORY_INDEX_SQL = category_index().create_sql;

// The category index as it stands, or empty without one.
QString category_index_sql() {
    const auto row = database::fetch_one(
        QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = 'idx_transactions_category_id'"));
    return row ? row->at(0).toString() : QString();
}

// Bookings with varied texts, amounts, dates and categories (some without).
void add_many_bookings(const std::function<QString(int)>& party) {
    auto conn = database::get_connection();
    const qint64 import_id = conn.execute(QStringLiteral(
        "INSERT INTO imports (imported_at, file_name, file_hash) VALUES ('2026-03-01T10:00:00', 'x', 'h')"));
    auto insert = conn.prepare(QStringLiteral(
        "INSERT INTO transactions (import_id, booking_date, party_name, purpose, amount, category_id, manual_changed,"
        " duplicate_hash) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    // The remainders spread the special cases independently: each 11th booking has no date, each
    // 5th no category, and each 97th is marked as changed by hand. The other categories are the
    // ids 1 to 6, which must exist in the fresh database. The purpose holds a double and a
    // no-break blank, so raw and normalised text differ.
    for (int i = 0; i < MANY; ++i) {
        insert.run({qlonglong(import_id),
                    i % 11 == 0 ? QVariant() : QVariant(QStringLiteral("2026-03-%1").arg(1 + i % 28)), party(i),
                    QStringLiteral("Zahlung  Nr.\u00a0%1 REF").arg(i * 7), -1.5 * (i % 100),
                    i % 5 == 0 ? QVariant() : QVariant(qlonglong(1 + i % 6)), i % 97 == 0 ? 1 : 0,
                    QStringLiteral("many-%1").arg(i)});
    }
    conn.commit();
}

}  // namespace

void TestRuleMatching::apply_on_many_bookings_decides_as_one_at_a_time() {
    test_support::DataFolder folder;
    const QStringList parties = {"Tankstelle Nord", "BÄCKEREI", "Kiosk", "", "Stadtwerke  Süd", "Apotheke"};
    add_many_bookings([&](int i) { return parties[i % parties.size()]; });
    // The rules mix operators, several terms, a linked condition and columns that are not text, in
    // falling priority. Their exact results are not written down anywhere: the test asks whether
    // the run over many bookings agrees with deciding them singly.
    add_rule("party_name", "contains", "tankstelle; bäckerei", category_id("Tanken"), 300);
    add_rule("amount", "starts_with", "-1", category_id("Lebensmittel"), 250);
    add_rule("purpose", "regex", "nr\\.\\s\\d*5 ", add_category("Fünfer"), 200);
    add_rule("booking_date", "ends_with", "-07", add_category("Siebter"), 150, 1, "or", "id", "equals", "12345");
    add_rule("note", "equals", "x", add_category("Nie"), 120);  // not a column of stored bookings: always empty
    add_rule("party_name", "equals", "kiosk", add_category("Kiosk"), 100, 1, "and", "purpose", "not_contains", "0 ");

    // What one booking at a time decides, before anything is written.
    std::map<qint64, std::optional<qint64>> expected;
    int differing = 0;
    {
        database::Connection conn = database::get_connection();
        const RuleSet rules(conn);
        for (const auto& row : conn.fetch_all(QStringLiteral(
                 "SELECT id, booking_date, value_date, party_name, party_iban, party_bic, booking_text, purpose, "
                 "amount, currency, balance_after, category_id FROM transactions WHERE manual_changed = 0"))) {
            // Goes through the same field access as a stored row needs, so numbers and dates
            // become text before the rules see them. The label lookup is left out because stored
            // bookings are decided by the rules alone.
            const auto category =
                rules.categorize_by_rules([&](const QString& field) { return record_field_text(row, field); });
            expected[row.value("id").toLongLong()] = category;
            const QVariant current = row.value("category_id");
            // Counts what the run will have to write. A NULL category needs its own test, because
            // toLongLong() would turn it into 0 and hide that the booking had none.
            if (!category || current.isNull() || current.toLongLong() != *category) ++differing;
        }
    }
    const RuleApplyResult result = apply_rules_to_existing_transactions();
    QCOMPARE(result.checked_count, int(expected.size()));
    QCOMPARE(result.updated_count, differing);
    // Guards the test data itself: were few bookings to change, the index might never be dropped,
    // and the index checks below would prove nothing about building it again.
    QVERIFY(differing > MANY / 2);
    int compared = 0;
    for (const auto& row :
         database::fetch_all(QStringLiteral("SELECT id, category_id, manual_changed FROM transactions ORDER BY id"))) {
        // Bookings changed by hand were not selected above and have no entry in the map, where
        // at() would throw for them.
        if (row.value("manual_changed").toInt() != 0) continue;
        const QVariant stored = row.value("category_id");
        const auto want = expected.at(row.value("id").toLongLong());
        QCOMPARE(stored.isNull() ? std::optional<qint64>() : std::optional<qint64>(stored.toLongLong()), want);
        ++compared;
    }
    // Makes sure the loop really covered the checked bookings; if rows had disappeared, the
    // comparisons above would simply have been fewer.
    QCOMPARE(compared, result.checked_count);
    // Most bookings changed: the category index was built again, whole.
    QCOMPARE(category_index_sql(), CATEGORY_INDEX_SQL);
    // SQLite also compares the indexes with their tables here, so an entry missing after the index
    // was built again would be reported instead of "ok".
    QCOMPARE(database::fetch_one(QStringLiteral("PRAGMA integrity_check"))->at(0).toString(), QStringLiteral("ok"));
    // INDEXED BY forces the count through the category index and NOT INDEXED forces a scan of the
    // table. Equal counts show that the index holds the new categories and not those from before
    // the run.
    QCOMPARE(database::fetch_one(QStringLiteral("SELECT COUNT(*) FROM transactions INDEXED BY "
                                                "idx_transactions_category_id WHERE category_id = ?"),
                                 {category_id("Tanken")})
                 ->at(0)
                 .toInt(),
             database::fetch_one(QStringLiteral("SELECT COUNT(*) FROM transactions NOT INDEXED WHERE category_id = ?"),
                                 {category_id("Tanken")})
                 ->at(0)
                 .toInt());
}

// Only the index as the schema creates it is dropped and built again.
void TestRuleMatching::deferred_index_leaves_an_index_of_another_shape() {
    test_support::DataFolder folder;
    // The same name but one more column. DeferredIndex must look at the definition and not just
    // the name, or it would replace this index with the standard one.
    const QString other = QStringLiteral("CREATE INDEX idx_transactions_category_id ON transactions(category_id, id)");
    database::execute(QStringLiteral("DROP INDEX idx_transactions_category_id"));
    database::execute(other);
    {
        database::Connection conn = database::get_connection();
        DeferredIndex index(conn, category_index(), true);
        QCOMPARE(conn.fetch_one(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = "
                                               "'idx_transactions_category_id'"))
                     ->at(0)
                     .toInt(),
                 1);
        // The index was never dropped, so build() must do nothing. Creating it again would fail on
        // the name already in use.
        index.build(conn);
        conn.commit();
    }
    QCOMPARE(category_index_sql(), other);
    {
        // As the schema creates it: dropped, and after a failed write (no commit) back as it was.
        database::execute(QStringLiteral("DROP INDEX idx_transactions_category_id"));
        database::execute(CATEGORY_INDEX_SQL);
        database::Connection conn = database::get_connection();
        // Declared after the connection and therefore destroyed before it. build() and commit()
        // are left out to imitate a failed write: SQLite treats dropping an index as part of the
        // transaction, so when the connection goes the drop is undone.
        DeferredIndex index(conn, category_index(), true);
        // Asked over the same connection, which sees its own uncommitted drop.
        QVERIFY(
            !conn.fetch_one(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = "
                                           "'idx_transactions_category_id'")));
    }
    QCOMPARE(category_index_sql(), CATEGORY_INDEX_SQL);
}

void TestRuleMatching::apply_on_many_bookings_fails_at_the_first_failing_data() {
    QTest::addColumn<int>("failing");
    QTest::addColumn<qint64>("last_reported");
    // Progress is reported up to the first booking that fails, wherever it lies.
    QTest::newRow("first") << 0 << qint64(0);
    // Positions count from 0, so 20001 lies in the block from 20000 to 21999. That block never
    // completes, and the last report is the 20000 from the block before it.
    QTest::newRow("middle") << 20001 << qint64(20000);
    // Position 39999 belongs to the final block, which begins at 38000. Neither that block nor the
    // end is reported.
    QTest::newRow("last") << MANY - 1 << qint64(38000);
}

void TestRuleMatching::apply_on_many_bookings_fails_at_the_first_failing() {
    QFETCH(int, failing);
    QFETCH(qint64, last_reported);
    test_support::DataFolder folder;
    // Bookings from `failing` on reach the invalid expression; the ones changed
    // by hand are not checked, so the position is counted among the others.
    add_many_bookings([&](int i) { return i >= failing ? QStringLiteral("Spät") : QStringLiteral("Früh"); });
    // Clears the flag that add_many_bookings sets on each 97th booking. Now booking i is also the
    // i-th one checked, and `failing` can be compared with the reported positions directly.
    database::execute(QStringLiteral("UPDATE transactions SET manual_changed = 0"));
    // Priority 200 settles the early bookings before the invalid expression at 100 comes up. From
    // `failing` on the party is "Spät", this rule misses, and the expression is reached.
    add_rule("party_name", "contains", "früh", category_id("Tanken"), 200);
    add_rule("purpose", "regex", "(", category_id("Tanken"), 100);
    // Joins the categories of the whole table into one text to compare afterwards. group_concat
    // leaves out NULL, so coalesce writes "-" instead; otherwise a booking going from NULL to a
    // category and one going the other way could not be told from an unchanged table.
    const QString before =
        database::fetch_one(QStringLiteral("SELECT group_concat(coalesce(category_id, '-'), ',') FROM transactions"))
            ->at(0)
            .toString();
    QList<qint64> done;
    QVERIFY_THROWS_EXCEPTION(RuleEvaluationError, apply_rules_to_existing_transactions([&](qint64 rows, qint64) {
                                 done << rows;
                                 return true;
                             }));
    // last() must not be called on an empty list, so this comes first. It also shows that the
    // start was reported even when the very first booking fails.
    QVERIFY(!done.isEmpty());
    QCOMPARE(done.last(), last_reported);
    QCOMPARE(
        database::fetch_one(QStringLiteral("SELECT group_concat(coalesce(category_id, '-'), ',') FROM transactions"))
            ->at(0)
            .toString(),
        before);
    // A failed run has to leave the index in place as well as the categories, even if it had
    // already been dropped for the writing.
    QCOMPARE(category_index_sql(), CATEGORY_INDEX_SQL);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the class with Q_OBJECT is defined in a .cpp file and not in a header.
QTEST_GUILESS_MAIN(TestRuleMatching)
#include "test_rule_matching.moc"
