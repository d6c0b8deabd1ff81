// Money moved between the user's own accounts: proposals, confirming,
// rejecting, and pairs that outlive a replace and end with their bookings.
#include "app/account_service.h"
#include "app/database.h"
#include "app/import_service.h"
#include "app/transaction_edit_service.h"
#include "app/transfer_service.h"
#include "app/balance_service.h"
#include "app/reporting.h"
#include "app/reporting/other_currencies.h"
#include "support/test_support.h"

#include <QtTest>

using namespace import_service;

namespace {

// The first two belong to accounts that make_accounts() creates, the third to none of them. The
// test rows rely on this: a counterparty IBAN points either at an own account or outside.
const QString GIRO_IBAN = QStringLiteral("DE89370400440532013000");
const QString SAVINGS_IBAN = QStringLiteral("DE02120300000000202051");
const QString STRANGER_IBAN = QStringLiteral("DE44500105175407324931");

// Ids of the four accounts of a test. The field order matters, as make_accounts() fills the struct
// by position.
struct Accounts {
    qint64 giro, savings, cash, card;
};

// The initialisers run from left to right, so the accounts are created in the order of the fields.
// Kasse and Karte get no IBAN, so a booking cannot name them by one; their pairs have to be found
// by other signs.
Accounts make_accounts() {
    return {account_service::create_account(QStringLiteral("Giro"), GIRO_IBAN),
            account_service::create_account(QStringLiteral("Tagesgeld"), SAVINGS_IBAN, QString(), QString(), 1,
                                            QStringLiteral("tagesgeld")),
            account_service::create_account(QStringLiteral("Kasse"), QString(), QString(), QString(), 1,
                                            QStringLiteral("kasse")),
            account_service::create_account(QStringLiteral("Karte"), QString(), QString(), QString(), 1,
                                            QStringLiteral("kreditkarte"))};
}

// Maps the first field of a booking line to an account id. A name other than the first three means
// the card, so a further account needs its own line before the last return.
qint64 account_named(const Accounts& a, const QString& name) {
    if (name == QLatin1String("Giro")) return a.giro;
    if (name == QLatin1String("Tagesgeld")) return a.savings;
    if (name == QLatin1String("Kasse")) return a.cash;
    return a.card;
}

// Counts on across all tests of a run and is not reset, so a second import for the same account
// within one test gets a file name of its own.
int file_number = 0;

// Bookings "account|dd.mm.yyyy|amount|purpose|party IBAN[|currency]", one import per account.
void import_bookings(const test_support::DataFolder& folder, const Accounts& accounts, const QStringList& bookings) {
    // Keyed by account name, so the files are imported in the order of the names (Giro before
    // Tagesgeld), whatever the order of the lines. Within one account the lines keep their order.
    QMap<QString, QByteArray> files;
    for (const QString& line : bookings) {
        // Empty parts are kept: "Giro|03.03.2025|-500,00|Miete|" gives five fields with an empty
        // IBAN. The last bar is therefore needed even without an IBAN, since f[4] is read below.
        const QStringList f = line.split(QLatin1Char('|'));
        const QString currency = f.size() > 5 ? f[5] : QStringLiteral("EUR");
        // The order of the fields must match the header written below. Nothing is quoted, so a
        // purpose in the test data must not contain a semicolon.
        files[f[0]] += QStringLiteral("%1;%2;%3;%4;%5;Gegenseite\r\n").arg(f[1], f[2], f[3], f[4], currency).toUtf8();
    }
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString path = folder.temp_path(QStringLiteral("%1-%2.csv").arg(it.key()).arg(++file_number));
        test_support::write_file(path,
                                 "Buchungstag;Betrag;Verwendungszweck;IBAN Zahlungsbeteiligter;Waehrung;"
                                 "Name Zahlungsbeteiligter\r\n" +
                                     it.value());
        import_csv(path, ImportOptions{}, account_named(accounts, it.key()));
    }
}

// Turns each proposal into one line of text so that a whole result compares as a string list: both
// dates and accounts, cents, days apart, certainty, reasons. The order of detect() and of the
// reasons is kept and so is tested too. Without a value for days, detect() uses its own window.
QStringList proposal_lines(std::optional<int> days = std::nullopt) {
    QStringList lines;
    for (const auto& p : transfer_service::detect(days)) {
        lines << QStringLiteral("%1 %2 > %3 %4 %5 %6d %7 %8")
                     .arg(p.out.date, p.out.account_name, p.in.date, p.in.account_name)
                     .arg(p.cents)
                     .arg(p.days)
                     .arg(p.certainty, p.reasons.join(QLatin1Char(',')));
    }
    return lines;
}

// The result is read without a check, so the booking must exist. Date and amount must also pick
// out a single booking; where two share them, the tests look the booking up by account instead.
qint64 booking_id(const QString& date, double amount) {
    return database::fetch_one(QStringLiteral("SELECT id FROM transactions WHERE booking_date = ? AND amount = ?"),
                               {date, amount})
        ->at(0)
        .toLongLong();
}

}  // namespace

// Each test makes its own DataFolder and accounts before it imports, so none builds on the
// bookings of another. Qt Test calls proposals() once for each row of proposals_data(), which it
// finds by the name with "_data" added.
class TestTransfers : public QObject {
    Q_OBJECT

private slots:
    void proposals_data();
    void proposals();
    void confirmed_pair_is_kept_and_refuses_a_second();
    void rejected_pair_is_never_proposed_again();
    void replace_keeps_the_pair();
    void deleting_a_leg_ends_the_pair();
    void single_leg();
    void splitting_a_leg_ends_the_pair();
    void evaluations_leave_confirmed_legs_out();
};

void TestTransfers::proposals_data() {
    QTest::addColumn<QStringList>("bookings");
    QTest::addColumn<int>("days");  // the window; -1 for the setting's default
    QTest::addColumn<QStringList>("expected");
    // Each leg names the IBAN of the other account. That gives "sicher" although the purpose adds
    // no reason of its own; 500,00 is shown as 50000 cents.
    QTest::newRow("both IBANs")
        << QStringList{"Giro|03.03.2025|-500,00|Sparen|" + SAVINGS_IBAN,
                       "Tagesgeld|03.03.2025|500,00|Sparen|" + GIRO_IBAN}
        << -1 << QStringList{"2025-03-03 Giro > 2025-03-03 Tagesgeld 50000 0d sicher iban_beide,gleicher_tag"};
    // The incoming leg names no IBAN and comes a day later, so "gleicher_tag" is missing. One IBAN
    // together with the purpose still gives "sicher".
    QTest::newRow("one IBAN and the purpose")
        << QStringList{"Giro|03.03.2025|-500,00|Umbuchung auf Tagesgeld|" + SAVINGS_IBAN,
                       "Tagesgeld|04.03.2025|500,00|Gutschrift|"}
        << -1 << QStringList{"2025-03-03 Giro > 2025-03-04 Tagesgeld 50000 1d sicher iban_einseitig,zweck"};
    // Amount, day and the word "Umbuchung" on both sides agree, yet the foreign IBAN on the
    // outgoing leg rules the pair out.
    QTest::newRow("a payment to a stranger that looks like a transfer")
        << QStringList{"Giro|03.03.2025|-500,00|Umbuchung Miete|" + STRANGER_IBAN,
                       "Tagesgeld|03.03.2025|500,00|Umbuchung|"}
        << -1 << QStringList{};
    QTest::newRow("amount and date alone")
        << QStringList{"Giro|03.03.2025|-500,00|Miete|", "Tagesgeld|03.03.2025|500,00|Zinsen|"} << -1 << QStringList{};
    // Either outgoing leg fits the one incoming leg, so both pairs are proposed and marked
    // "mehrdeutig". The two expected lines are equal because a line shows neither purpose nor id;
    // the row checks the number and the marking, not which leg comes first.
    QTest::newRow("two equal outgoing legs and one incoming")
        << QStringList{"Giro|03.03.2025|-200,00|Übertrag|", "Giro|03.03.2025|-200,00|Übertrag Teil 2|",
                       "Tagesgeld|03.03.2025|200,00|Übertrag|"}
        << -1
        << QStringList{"2025-03-03 Giro > 2025-03-03 Tagesgeld 20000 0d mehrdeutig zweck,gleicher_tag",
                       "2025-03-03 Giro > 2025-03-03 Tagesgeld 20000 0d mehrdeutig zweck,gleicher_tag"};
    QTest::newRow("cash withdrawn into the cash box")
        << QStringList{"Giro|05.03.2025|-100,00|Bargeldauszahlung Geldautomat|", "Kasse|05.03.2025|100,00|Kasse|"} << -1
        << QStringList{"2025-03-05 Giro > 2025-03-05 Kasse 10000 0d wahrscheinlich bargeld,gleicher_tag"};
    // The opposite direction, from the cash box to the bank and a day apart: "bargeld" remains as
    // the sole reason.
    QTest::newRow("takings of the cash box paid in")
        << QStringList{"Kasse|07.03.2025|-320,00|Kasse zur Bank|", "Giro|08.03.2025|320,00|Einzahlung|"} << -1
        << QStringList{"2025-03-07 Kasse > 2025-03-08 Giro 32000 1d wahrscheinlich bargeld"};
    // From 1 to 6 March is 5 days, which the default window still includes. With the next row, at
    // 6 days, this fixes the limit from both sides.
    QTest::newRow("at the edge of the window")
        << QStringList{"Giro|01.03.2025|-50,00|Umbuchung|", "Tagesgeld|06.03.2025|50,00|Umbuchung|"} << -1
        << QStringList{"2025-03-01 Giro > 2025-03-06 Tagesgeld 5000 5d wahrscheinlich zweck"};
    QTest::newRow("one day past the window")
        << QStringList{"Giro|01.03.2025|-50,00|Umbuchung|", "Tagesgeld|07.03.2025|50,00|Umbuchung|"} << -1
        << QStringList{};
    // The bookings of the row before, unchanged; the window of 7 days alone makes the 6 days
    // acceptable.
    QTest::newRow("a wider window finds it")
        << QStringList{"Giro|01.03.2025|-50,00|Umbuchung|", "Tagesgeld|07.03.2025|50,00|Umbuchung|"} << 7
        << QStringList{"2025-03-01 Giro > 2025-03-07 Tagesgeld 5000 6d wahrscheinlich zweck"};
    QTest::newRow("a credit card settlement")
        << QStringList{"Giro|10.03.2025|-350,00|Kreditkartenabrechnung Februar|", "Karte|15.03.2025|350,00|Zahlung|"}
        << 7 << QStringList{"2025-03-10 Giro > 2025-03-15 Karte 35000 5d wahrscheinlich zweck"};
    // Both IBANs, the day, the purpose and the number 500,00 agree, so the currency in the sixth
    // field is all that keeps the pair from being proposed.
    QTest::newRow("legs in different currencies")
        << QStringList{"Giro|03.03.2025|-500,00|Umbuchung|" + SAVINGS_IBAN + "|EUR",
                       "Tagesgeld|03.03.2025|500,00|Umbuchung|" + GIRO_IBAN + "|USD"}
        << -1 << QStringList{};
}

void TestTransfers::proposals() {
    QFETCH(QStringList, bookings);
    QFETCH(int, days);
    QFETCH(QStringList, expected);
    test_support::DataFolder folder;
    const Accounts accounts = make_accounts();
    import_bookings(folder, accounts, bookings);
    // The int column cannot hold "no value", so a negative number stands for it and becomes
    // nullopt here. The whole list is compared, so a surplus proposal fails as well as a missing
    // one.
    QCOMPARE(proposal_lines(days < 0 ? std::nullopt : std::optional<int>(days)), expected);
}

void TestTransfers::confirmed_pair_is_kept_and_refuses_a_second() {
    test_support::DataFolder folder;
    const Accounts accounts = make_accounts();
    import_bookings(folder, accounts,
                    {"Giro|03.03.2025|-500,00|Umbuchung|", "Tagesgeld|03.03.2025|500,00|Umbuchung|",
                     "Kasse|03.03.2025|500,00|Einzahlung|"});
    const qint64 out = booking_id("2025-03-03", -500.0);
    // Looked up by account, because the bookings in Tagesgeld and Kasse share both date and amount
    // and booking_id() could return either.
    const qint64 in =
        database::fetch_one(QStringLiteral("SELECT id FROM transactions WHERE account_id = ?"), {accounts.savings})
            ->at(0)
            .toLongLong();
    const qint64 cash =
        database::fetch_one(QStringLiteral("SELECT id FROM transactions WHERE account_id = ?"), {accounts.cash})
            ->at(0)
            .toLongLong();
    transfer_service::confirm(out, in);
    QCOMPARE(int(transfer_service::list_pairs().size()), 1);
    QCOMPARE(transfer_service::list_pairs().front().cents, qint64(50000));
    // A leg is in one pair only; a paired leg is proposed no more.
    try {
        // The cash booking is still free and fits in amount and day, so the refusal can come only
        // from the outgoing leg being taken.
        transfer_service::confirm(out, cash);
        QFAIL("a paired leg is refused");
    } catch (const transfer_service::TransferError& e) {
        QCOMPARE(e.message(), QStringLiteral("Die Buchung gehört bereits zu einer Umbuchung."));
    }
    // The cash booking is unpaired, but the one outgoing leg it could go with is taken, so nothing
    // is left to propose.
    QVERIFY(transfer_service::detect().empty());
    // Called with the incoming leg: a pair can be ended from that side too, and both legs become
    // available again.
    QVERIFY(transfer_service::dissolve(in));
    QVERIFY(transfer_service::list_pairs().empty());
    QCOMPARE(int(transfer_service::detect().size()), 2);  // both candidates of the outgoing leg, equally strong
}

void TestTransfers::rejected_pair_is_never_proposed_again() {
    test_support::DataFolder folder;
    const Accounts accounts = make_accounts();
    import_bookings(folder, accounts, {"Giro|03.03.2025|-80,00|Übertrag|", "Tagesgeld|03.03.2025|80,00|Übertrag|"});
    const auto proposals = transfer_service::detect();
    QCOMPARE(int(proposals.size()), 1);
    transfer_service::reject(proposals.front().out.id, proposals.front().in.id);
    // The two bookings are unchanged since the first detect(), so the stored rejection alone keeps
    // the list empty.
    QVERIFY(transfer_service::detect().empty());
}

// The replace stores the bookings anew; the pair follows them by their hashes.
void TestTransfers::replace_keeps_the_pair() {
    test_support::DataFolder folder;
    const Accounts accounts = make_accounts();
    import_bookings(folder, accounts, {"Giro|03.03.2025|-500,00|Umbuchung|", "Tagesgeld|03.03.2025|500,00|Umbuchung|"});
    const auto p = transfer_service::detect().front();
    transfer_service::confirm(p.out.id, p.in.id);
    // The name contains the running file number, which depends on the tests run before, so it is
    // read back from the import.
    const QString giro_file =
        database::fetch_one(QStringLiteral("SELECT file_name FROM imports WHERE account_id = ?"), {accounts.giro})
            ->at(0)
            .toString();
    // The same path import_bookings() wrote to, so the identical file is imported again, this time
    // with the ids of the earlier import to replace.
    const QString path = folder.temp_path(giro_file);
    const ImportResult result = import_csv(path, ImportOptions{}, accounts.giro, existing_import_ids_for_file(path));
    QCOMPARE(result.transfers_dissolved, 0);
    const auto pairs = transfer_service::list_pairs();
    QCOMPARE(int(pairs.size()), 1);
    // A different id proves that the booking really was stored anew; with the old id the test
    // would not show that the pair had followed it.
    QVERIFY(pairs.front().out_id && *pairs.front().out_id != p.out.id);  // the new booking
    QCOMPARE(test_support::count_rows(QStringLiteral("transfers")), 1);
}

void TestTransfers::deleting_a_leg_ends_the_pair() {
    test_support::DataFolder folder;
    const Accounts accounts = make_accounts();
    import_bookings(folder, accounts, {"Giro|03.03.2025|-500,00|Umbuchung|", "Tagesgeld|03.03.2025|500,00|Umbuchung|"});
    auto p = transfer_service::detect().front();
    transfer_service::confirm(p.out.id, p.in.id);
    // Every account has its own import, so deleting this one removes the incoming leg and leaves
    // the Giro booking in place to be checked below.
    const qint64 savings_import =
        database::fetch_one(QStringLiteral("SELECT id FROM imports WHERE account_id = ?"), {accounts.savings})
            ->at(0)
            .toLongLong();
    int dissolved = 0;
    delete_imports(QList<qint64>{savings_import}, &dissolved);
    QCOMPARE(dissolved, 1);
    QCOMPARE(transfer_service::dissolved_message(dissolved), QStringLiteral("1 Umbuchung wurde aufgelöst."));
    QVERIFY(transfer_service::list_pairs().empty());
    QCOMPARE(database::fetch_one(QStringLiteral("SELECT transfer_id FROM transactions WHERE id = ?"), {p.out.id})
                 ->at(0)
                 .isNull(),
             true);

    // The booking itself deleted by hand: the same.
    import_bookings(folder, accounts, {"Tagesgeld|04.03.2025|500,00|Umbuchung|", "Giro|04.03.2025|-500,00|Umbuchung|"});
    // The Giro booking of 3 March is still there and fits the new incoming leg too. Whichever pair
    // comes first, p.in is the one Tagesgeld booking left, and the rest of the test depends on
    // that leg.
    p = transfer_service::detect().front();
    transfer_service::confirm(p.out.id, p.in.id);
    QCOMPARE(transaction_edit_service::delete_transactions({p.in.id}), 1);
    QVERIFY(transfer_service::list_pairs().empty());
}

void TestTransfers::single_leg() {
    test_support::DataFolder folder;
    const Accounts accounts = make_accounts();
    import_bookings(folder, accounts, {"Giro|03.03.2025|-250,00|Depot|"});
    const qint64 id = booking_id("2025-03-03", -250.0);
    transfer_service::confirm_single(id);
    const auto pairs = transfer_service::list_pairs();
    QCOMPARE(int(pairs.size()), 1);
    // The negative booking fills the outgoing side and the other side stays empty. With
    // value_or(0) a missing id fails the comparison instead of being read from an empty optional.
    QCOMPARE(pairs.front().out_id.value_or(0), id);
    QVERIFY(!pairs.front().in_id);
    QVERIFY(!database::fetch_one(QStringLiteral("SELECT transfer_id FROM transactions WHERE id = ?"), {id})
                 ->at(0)
                 .isNull());
}

void TestTransfers::splitting_a_leg_ends_the_pair() {
    test_support::DataFolder folder;
    const Accounts accounts = make_accounts();
    import_bookings(folder, accounts, {"Giro|03.03.2025|-500,00|Umbuchung|", "Tagesgeld|03.03.2025|500,00|Umbuchung|"});
    const auto p = transfer_service::detect().front();
    transfer_service::confirm(p.out.id, p.in.id);
    const qint64 category =
        database::fetch_one(QStringLiteral("SELECT id FROM categories ORDER BY id LIMIT 1"))->at(0).toLongLong();
    // The parts add up to the booking: -300 and -200 make -500. Which category they get does not
    // matter here, so the first one is used for both.
    transaction_edit_service::replace_transaction_splits(
        p.out.id, {{category, -300.0, QString()}, {category, -200.0, QString()}});
    QVERIFY(transfer_service::list_pairs().empty());
    // Counted over all bookings, so the incoming leg, which was not split, must have lost its link
    // as well.
    QCOMPARE(database::fetch_one(QStringLiteral("SELECT COUNT(*) FROM transactions WHERE transfer_id IS NOT NULL"))
                 ->at(0)
                 .toInt(),
             0);
}

namespace {

// Every figure of the evaluations for March 2025, in one text.
QString march_figures() {
    const QString from = QStringLiteral("2025-03-01");
    const QString to = QStringLiteral("2025-03-31");
    QStringList out;
    // Joining the rows as text makes the comparison strict: an added or missing category row or
    // another order shows up, not just a changed amount.
    for (const auto& row : reporting::category_summary(from, to, 3)) {
        out << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(row.category_name)
                   .arg(row.booking_count)
                   .arg(row.total_amount)
                   .arg(row.income_amount)
                   .arg(row.expense_amount);
    }
    const auto totals = reporting::booking_totals(from, to);
    out << QStringLiteral("totals %1 %2").arg(totals.income_total).arg(totals.expense_total);
    for (const auto& row : reporting::compare_periods(from, to, 3).rows) {
        out << QStringLiteral("compare %1 %2 %3")
                   .arg(row.category_name)
                   .arg(row.current_amount)
                   .arg(row.compare_amount);
    }
    for (const auto& row : reporting::budget_summary(from, to)) {
        out << QStringLiteral("budget %1 %2").arg(row.category_name).arg(row.current_month_actual);
    }
    return out.join(QLatin1Char('\n'));
}

}  // namespace

// A month with a salary, groceries and a transfer: the evaluations show the
// month as without the transfer; both balances keep it.
void TestTransfers::evaluations_leave_confirmed_legs_out() {
    const QStringList month = {"Giro|01.03.2025|2500,00|Gehalt März|", "Giro|05.03.2025|-120,00|Wocheneinkauf|"};
    const QStringList transfer = {"Giro|10.03.2025|-500,00|Umbuchung|", "Tagesgeld|10.03.2025|500,00|Umbuchung|"};
    // Filled inside the block below, whose end closes the first DataFolder before the second one
    // is made.
    QString without;
    {
        test_support::DataFolder folder;
        const Accounts accounts = make_accounts();
        import_bookings(folder, accounts, month);
        without = march_figures();
    }
    test_support::DataFolder folder;
    const Accounts accounts = make_accounts();
    import_bookings(folder, accounts, month + transfer);
    // Guards the comparison after confirming: if the two legs changed no figure to begin with,
    // equal figures would prove nothing.
    QVERIFY(march_figures() != without);  // unconfirmed, the legs still count
    const auto p = transfer_service::detect().front();
    transfer_service::confirm(p.out.id, p.in.id);
    QCOMPARE(march_figures(), without);
    const auto left_out =
        reporting::other_currency_bookings(QStringLiteral("2025-03-01"), QStringLiteral("2025-03-31"));
    // Both legs are counted as bookings, but the amount is that of the transfer, 500,00 and not
    // 1000,00.
    QCOMPARE(reporting::other_currency_note(left_out),
             QStringLiteral("Umbuchungen (nicht in Einnahmen und Ausgaben): 2 Buchungen, 500,00 €"));
    // The balances keep both legs.
    const auto giro = balance_service::balance_history(accounts.giro);
    // 2500,00 salary less 120,00 groceries less 500,00 moved leaves 1880,00, that is 188000 cents.
    QCOMPARE(giro.back().cents, qint64(250000 - 12000 - 50000));
    QCOMPARE(balance_service::balance_history(accounts.savings).back().cents, qint64(50000));
}

QTEST_GUILESS_MAIN(TestTransfers)
#include "test_transfers.moc"
