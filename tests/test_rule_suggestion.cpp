// The rule proposed after a category set by hand: its condition, what it
// would change, and when nothing is proposed.
#include "app/database.h"
#include "app/import_service.h"
#include "app/rule_service.h"
#include "app/rule_suggestion.h"
#include "app/transaction_edit_service.h"
#include "support/test_support.h"

#include <QtTest>

using namespace import_service;

namespace {

// Shared by three differently named parties in one data row, so that the IBAN is the only thing
// their bookings have in common.
const QString IBAN = QStringLiteral("DE12500105170648489890");

// The result is dereferenced unchecked, so the name must already exist among the categories; the
// tests here use Energie and Sonstiges and create neither.
qint64 category(const QString& name) {
    return database::fetch_one(QStringLiteral("SELECT id FROM categories WHERE name = ?"), {name})->at(0).toLongLong();
}

// Bookings "party|iban", one a day from 01.03.2025, each with its own amount.
void import_parties(const test_support::DataFolder& folder, const QStringList& parties) {
    // The column order must match the placeholders in the row template below.
    QByteArray csv = "Buchungstag;Betrag;Name Zahlungsbeteiligter;IBAN Zahlungsbeteiligter;Verwendungszweck\r\n";
    int day = 1;
    for (const QString& p : parties) {
        const QStringList f = p.split(QLatin1Char('|'));
        // The second arg fills both %2 places, so amount and purpose change together: the first
        // row for "REWE Markt 1234" becomes "01.03.2025;-11,00;REWE Markt 1234;;Rechnung 11". An
        // entry without "|" leaves the IBAN empty through value(1). The day is the row number, so
        // a list may hold at most 31 parties.
        csv += QStringLiteral("%1.03.2025;-%2,00;%3;%4;Rechnung %2\r\n")
                   .arg(day, 2, 10, QLatin1Char('0'))
                   .arg(day + 10)
                   .arg(f[0], f.value(1))
                   .toUtf8();
        ++day;
    }
    const QString path = folder.temp_path(QStringLiteral("konto.csv"));
    test_support::write_file(path, csv);
    import_csv(path, ImportOptions{});
}

// The lowest id stands for the first party of the list, and the tests reach the later ones by
// adding to it, which relies on ids rising by one in file order. With no bookings MIN yields NULL,
// and this returns 0.
qint64 first_booking() {
    return database::fetch_one(QStringLiteral("SELECT MIN(id) FROM transactions"))->at(0).toLongLong();
}

// Folds the whole suggestion into one string, so a single comparison covers condition, category
// and both counts; "-" stands for no suggestion.
QString line_of(const std::optional<rule_suggestion::Suggestion>& s) {
    if (!s) return QStringLiteral("-");
    return QStringLiteral("%1 %2 %3 > %4 changes=%5 kept=%6")
        .arg(s->field, s->op, s->value, s->category_path)
        .arg(s->changes)
        .arg(s->manual_kept);
}

}  // namespace

// Each test sets up its own DataFolder, imports bookings, sets a category by hand and only then
// asks for a suggestion, because the suggestion starts from the id of a corrected booking.
class TestRuleSuggestion : public QObject {
    Q_OBJECT

private slots:
    void suggestions_data();
    void suggestions();
    void declined_is_not_offered_again();
    void not_when_the_rules_give_it();
    void text_of_the_offer();
};

// In every row the first booking is the one corrected to Energie, and it is not counted in
// changes: five bookings with four equal names give changes=3.
void TestRuleSuggestion::suggestions_data() {
    QTest::addColumn<QStringList>("parties");
    QTest::addColumn<QStringList>("set_by_hand");  // "booking number (1-based)|category", before the correction
    QTest::addColumn<QString>("expected");
    QTest::newRow("equal names") << QStringList{"Stadtwerke Musterstadt", "Stadtwerke Musterstadt",
                                                "Stadtwerke Musterstadt", "Stadtwerke Musterstadt", "Bäckerei"}
                                 << QStringList{}
                                 << "party_name equals Stadtwerke Musterstadt > Energie changes=3 kept=0";
    // The numbers differ, so only the shared words "REWE Markt" are left for a contains condition.
    QTest::newRow("names with a common part")
        << QStringList{"REWE Markt 1234", "REWE Markt 0815", "REWE Markt 4711", "Bäckerei"} << QStringList{}
        << "party_name contains REWE Markt > Energie changes=2 kept=0";
    QTest::newRow("names differing with one IBAN")
        << QStringList{"SWM Versorgung|" + IBAN, "Stadtwerke M.|" + IBAN, "M-Strom Service|" + IBAN, "Bäckerei"}
        << QStringList{} << "party_iban equals " + IBAN + " > Energie changes=2 kept=0";
    // Of four equal parties, one is the correction and booking 3 keeps its Sonstiges, which leaves
    // changes=2 and kept=1.
    QTest::newRow("a party set by hand elsewhere")
        << QStringList{"Stadtwerke Musterstadt", "Stadtwerke Musterstadt", "Stadtwerke Musterstadt",
                       "Stadtwerke Musterstadt"}
        << QStringList{"3|Sonstiges"} << "party_name equals Stadtwerke Musterstadt > Energie changes=2 kept=1";
    QTest::newRow("one other booking only")
        << QStringList{"Stadtwerke Musterstadt", "Stadtwerke Musterstadt"} << QStringList{} << "-";
    // Same two bookings as in the row above, but the second already has Energie by hand: the rule
    // is offered although it would change nothing.
    QTest::newRow("the same correction a second time")
        << QStringList{"Stadtwerke Musterstadt", "Stadtwerke Musterstadt"} << QStringList{"2|Energie"}
        << "party_name equals Stadtwerke Musterstadt > Energie changes=0 kept=0";
    QTest::newRow("a party of digits only") << QStringList{"12345", "12345", "12345"} << QStringList{} << "-";
    // Bookings 3 and 4 equal the first one; "AB 2" must stay outside the condition.
    QTest::newRow("a party of two letters: equal only") << QStringList{"AB 1", "AB 2", "AB 1", "AB 1"} << QStringList{}
                                                        << "party_name equals AB 1 > Energie changes=2 kept=0";
}

void TestRuleSuggestion::suggestions() {
    QFETCH(QStringList, parties);
    QFETCH(QStringList, set_by_hand);
    QFETCH(QString, expected);
    test_support::DataFolder folder;
    import_parties(folder, parties);
    const qint64 first = first_booking();
    for (const QString& entry : set_by_hand) {
        const QStringList f = entry.split(QLatin1Char('|'));
        // Booking numbers count from 1, so "3|Sonstiges" addresses first + 2.
        transaction_edit_service::apply_category_to_transaction_ids({first + f[0].toLongLong() - 1}, category(f[1]));
    }
    // Comes after the manual settings, so that the suggestion sees them as already made.
    transaction_edit_service::apply_category_to_transaction_ids({first}, category(QStringLiteral("Energie")));
    QCOMPARE(line_of(rule_suggestion::suggest(first)), expected);
}

void TestRuleSuggestion::declined_is_not_offered_again() {
    test_support::DataFolder folder;
    import_parties(folder, {"Stadtwerke Musterstadt", "Stadtwerke Musterstadt", "Stadtwerke Musterstadt"});
    const qint64 first = first_booking();
    transaction_edit_service::apply_category_to_transaction_ids({first}, category(QStringLiteral("Energie")));
    // Shows that an offer exists beforehand; otherwise the empty results below would prove nothing
    // about decline.
    QVERIFY(rule_suggestion::suggest(first).has_value());
    rule_suggestion::decline(first);
    QVERIFY(!rule_suggestion::suggest(first).has_value());
    QVERIFY(!rule_suggestion::suggest(first + 1).has_value());  // the same party
    // On demand ("Regel aus dieser Buchung erstellen…") it is there.
    QVERIFY(rule_suggestion::suggest(first, true).has_value());
}

void TestRuleSuggestion::not_when_the_rules_give_it() {
    test_support::DataFolder folder;
    Rule rule;
    rule.field_name = QStringLiteral("party_name");
    rule.operator_ = QStringLiteral("contains");
    rule.pattern = QStringLiteral("Stadtwerke");
    rule.category_id = category(QStringLiteral("Energie"));
    // Created before the import, and its pattern is contained in all three party names, so Energie
    // set by hand adds nothing to what the rule gives.
    rule_service::create_rule(rule);
    import_parties(folder, {"Stadtwerke Musterstadt", "Stadtwerke Musterstadt", "Stadtwerke Musterstadt"});
    const qint64 first = first_booking();
    transaction_edit_service::apply_category_to_transaction_ids({first}, category(QStringLiteral("Energie")));
    QVERIFY(!rule_suggestion::suggest(first).has_value());
    // Another category than the rule's: proposed, and above the rule that decides these bookings now.
    transaction_edit_service::apply_category_to_transaction_ids({first}, category(QStringLiteral("Sonstiges")));
    const auto s = rule_suggestion::suggest(first);
    QVERIFY(s.has_value());
    // The two bookings not set by hand would move from the rule's category to Sonstiges.
    QCOMPARE(s->changes, 2);
    QVERIFY(s->priority > 100);
}

void TestRuleSuggestion::text_of_the_offer() {
    test_support::DataFolder folder;
    import_parties(folder, {"Stadtwerke Musterstadt", "Stadtwerke Musterstadt", "Stadtwerke Musterstadt"});
    const qint64 first = first_booking();
    transaction_edit_service::apply_category_to_transaction_ids({first}, category(QStringLiteral("Energie")));
    // Compares the exact wording: the offer shows a German field label and "ist gleich" in place
    // of party_name and equals.
    QCOMPARE(
        rule_suggestion::suggest(first)->text,
        QStringLiteral("Regel vorschlagen: Name Zahlungsbeteiligter ist gleich „Stadtwerke Musterstadt“ → Energie"));
}

QTEST_GUILESS_MAIN(TestRuleSuggestion)
#include "test_rule_suggestion.moc"
