// A rule expression with exponential backtracking on a long purpose ends the
// operation with the rule's error instead of hanging, and stores nothing.
#include "app/database.h"
#include "app/import_service.h"
#include "harden_support.h"
#include "support/test_support.h"

#include <QtTest>

using namespace import_service;
using test_support::DataFolder;

namespace {

const QString PATTERN = QStringLiteral("(a+)+$");
const int LENGTH = 50000;

QByteArray csv_row(int day, const QString& party, const QString& purpose) {
    return QStringLiteral("%1.03.2024;%1.03.2024;%2;DE89370400440532013000;COBADEFFXXX;Lastschrift;%3;-12,50;EUR;;\r\n")
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(party, purpose)
        .toUtf8();
}

QByteArray statement_with(const QString& purpose) {
    QByteArray out =
        "Buchungstag;Valutadatum;Name Zahlungsbeteiligter;IBAN Zahlungsbeteiligter;"
        "BIC (SWIFT-Code) Zahlungsbeteiligter;Buchungstext;Verwendungszweck;Betrag;Waehrung;"
        "Saldo nach Buchung;Konto\r\n";
    // Ordinary rows first, so that the run has stored bookings before it meets the long purpose.
    out += csv_row(1, QStringLiteral("REWE Markt GmbH"), QStringLiteral("Einkauf 1"));
    out += csv_row(2, QStringLiteral("Aral Tankstelle"), QStringLiteral("Tanken 2"));
    out += csv_row(3, QStringLiteral("Vereinskasse"), purpose);
    out += csv_row(4, QStringLiteral("REWE Markt GmbH"), QStringLiteral("Einkauf 4"));
    return out;
}

void add_rules() {
    // The ordinary rule comes first, so the expression is tried only where it does not match.
    database::execute(
        QStringLiteral("INSERT INTO rules (field_name, operator, pattern, category_id, priority) "
                       "VALUES ('party_name', 'contains', 'rewe', 2, 200)"));
    database::execute(QStringLiteral("INSERT INTO rules (field_name, operator, pattern, category_id) "
                                     "VALUES ('purpose', 'regex', ?, 11)"),
                      {PATTERN});
}

QString rule_error(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const RuleEvaluationError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

}  // namespace

class CatastrophicRegexTest : public QObject {
    Q_OBJECT

private slots:
    void through_import_data();
    void through_import();
    void through_stored_bookings_data();
    void through_stored_bookings();
    void long_matching_purpose_is_categorised();
};

// Values on which the expression backtracks exponentially before it fails.
void CatastrophicRegexTest::through_import_data() {
    QTest::addColumn<QString>("purpose");
    QTest::newRow("a run with a different last character") << QString(LENGTH - 1, QLatin1Char('a')) + QLatin1Char('!');
    QTest::newRow("upper case, ignored case") << QString(LENGTH - 1, QLatin1Char('A')) + QLatin1Char('b');
    QTest::newRow("a break in the middle") << QString(LENGTH / 2, QLatin1Char('a')) + QLatin1Char(' ') +
                                                  QString(LENGTH / 2 - 2, QLatin1Char('a')) + QLatin1Char('#');
}

void CatastrophicRegexTest::through_import() {
    QFETCH(QString, purpose);
    QCOMPARE(purpose.size(), LENGTH);
    DataFolder folder;
    add_rules();
    const QString file = folder.temp_path(QStringLiteral("langer_zweck.csv"));
    test_support::write_file(file, statement_with(purpose));
    const QString before = harden::fingerprint();

    const QString message = rule_error([&] { import_csv(file); });
    QVERIFY2(message.contains(PATTERN), qPrintable(message.left(200)));
    QCOMPARE(harden::fingerprint(), before);
    QCOMPARE(harden::integrity_check(folder.db_path()), QStringLiteral("ok"));
}

void CatastrophicRegexTest::through_stored_bookings_data() { through_import_data(); }

void CatastrophicRegexTest::through_stored_bookings() {
    QFETCH(QString, purpose);
    DataFolder folder;
    const QString file = folder.temp_path(QStringLiteral("langer_zweck.csv"));
    test_support::write_file(file, statement_with(purpose));
    import_csv(file);  // no rules yet: everything is "Ungeklärt"
    QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), 4);
    add_rules();
    const QString before = harden::fingerprint();

    // The bookings before the long one would be moved; the whole run is discarded.
    const QString message = rule_error([] { apply_rules_to_existing_transactions(); });
    QVERIFY2(message.contains(PATTERN), qPrintable(message.left(200)));
    QCOMPARE(harden::fingerprint(), before);
    QCOMPARE(
        database::fetch_one(QStringLiteral("SELECT COUNT(*) FROM transactions WHERE category_id = 1"))->at(0).toInt(),
        4);
    QCOMPARE(harden::integrity_check(folder.db_path()), QStringLiteral("ok"));
}

// The length alone is no problem: where the expression matches, it matches at once.
void CatastrophicRegexTest::long_matching_purpose_is_categorised() {
    DataFolder folder;
    add_rules();
    const QString file = folder.temp_path(QStringLiteral("langer_zweck.csv"));
    test_support::write_file(file, statement_with(QString(LENGTH, QLatin1Char('a'))));
    const ImportResult result = import_csv(file);
    QCOMPARE(result.imported_count, 4);
    const auto row =
        database::fetch_one(QStringLiteral("SELECT category_id, length(purpose) FROM transactions "
                                           "WHERE party_name = 'Vereinskasse'"));
    QVERIFY(row);
    QCOMPARE(row->at(0).toInt(), 11);
    QCOMPARE(row->at(1).toInt(), LENGTH);
    QCOMPARE(apply_rules_to_existing_transactions().updated_count, 0);
}

QTEST_GUILESS_MAIN(CatastrophicRegexTest)
#include "test_catastrophic_regex.moc"
