/*
 * Checks how accounts are named, listed, changed and deleted through account_service, against a
 * real database in a temporary folder. Each case that touches the database builds its own
 * DataFolder first, and init_db leaves one account, "Standardkonto", in it, so expected list sizes
 * count that account too. The listing checks also compare account_service with reporting, and the
 * refusal checks compare row counts before and after the call.
 */
#include "app/account_service.h"
#include "app/database.h"
#include "app/reporting.h"
#include "reporting_fixture.h"
#include "support/test_support.h"

#include <QtTest>

using namespace reporting_fixture;

class TestAccountService : public QObject {
    Q_OBJECT
private slots:
    void display_name_data();
    void display_name();
    void create_trims_and_lists();
    void order_by_ascii_lower_then_id();
    void inactive_accounts_hidden_from_choices();
    void update_replaces_fields();
    void delete_refused_while_used_data();
    void delete_refused_while_used();
    void delete_last_account();
};

void TestAccountService::display_name_data() {
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("iban");
    QTest::addColumn<QString>("expected");
    // Name and IBAN are trimmed at the ends only: " DE02 1203 " keeps its inner blank and becomes
    // "(DE02 1203)". A name left empty by trimming falls back to "Ohne Konto", yet an IBAN is
    // still appended to that fallback. An IBAN of blanks adds no brackets.
    QTest::newRow("absent") << false << QString() << QVariant() << "Ohne Konto";
    QTest::newRow("name only") << true << "Girokonto" << QVariant(QString()) << "Girokonto";
    QTest::newRow("null iban") << true << "Girokonto" << QVariant() << "Girokonto";
    QTest::newRow("with iban") << true << " Girokonto " << QVariant(" DE02 1203 ") << "Girokonto (DE02 1203)";
    QTest::newRow("blank name") << true << "   " << QVariant(QString()) << "Ohne Konto";
    QTest::newRow("blank name with iban") << true << "" << QVariant("DE1") << "Ohne Konto (DE1)";
    QTest::newRow("blank iban") << true << "Kasse" << QVariant("   ") << "Kasse";
}

void TestAccountService::display_name() {
    QFETCH(bool, present);
    QFETCH(QString, name);
    QFETCH(QVariant, iban);
    QFETCH(QString, expected);
    std::optional<account_service::Account> account;
    if (present) {
        account_service::Account a;
        a.name = name;
        // An empty QVariant leaves iban as the Account constructor set it, so the "null iban" row
        // tests an account whose IBAN was never assigned.
        if (!iban.isNull()) a.iban = iban.toString();
        account = a;
    }
    QCOMPARE(account_service::account_display_name(account), expected);
}

void TestAccountService::create_trims_and_lists() {
    test_support::DataFolder folder;
    const qint64 id = account_service::create_account(QStringLiteral("  Sparkonto  "), QStringLiteral(" DE99 "),
                                                      QStringLiteral(" BIC1 "), QStringLiteral(" Notiz "));
    const auto accounts = account_service::list_accounts();
    // The new account and the default one. "Sparkonto" comes first because the list is sorted by
    // name, not by id: "sp" sorts before "st".
    QCOMPARE(accounts.size(), size_t(2));
    QCOMPARE(accounts[0].id, id);
    QCOMPARE(accounts[0].name, QStringLiteral("Sparkonto"));
    QCOMPARE(accounts[0].iban, std::optional<QString>(QStringLiteral("DE99")));
    QCOMPARE(accounts[0].bic, std::optional<QString>(QStringLiteral("BIC1")));
    QCOMPARE(accounts[0].note, std::optional<QString>(QStringLiteral("Notiz")));
    QCOMPARE(accounts[0].active, 1);
    QCOMPARE(accounts[1].name, QStringLiteral("Standardkonto"));

    const auto choices = account_service::list_accounts_for_combo();
    QCOMPARE(choices.size(), size_t(2));
    QCOMPARE(choices[0].display_name, QStringLiteral("Sparkonto (DE99)"));
    QCOMPARE(choices[0].id, std::optional<qint64>(id));
    QCOMPARE(choices[1].display_name, QStringLiteral("Standardkonto"));
    const auto with_all = account_service::list_accounts_for_combo(true);
    QCOMPARE(with_all.size(), size_t(3));
    // The entry for all accounts is put in front and carries no id, which is how a caller tells it
    // from a real account.
    QVERIFY(!with_all[0].id);
    QCOMPARE(with_all[0].name, QStringLiteral("Alle Konten"));
    QCOMPARE(with_all[0].display_name, QStringLiteral("Alle Konten"));

    // The reporting unit gives the same listings.
    const auto from_reporting = reporting::list_accounts_for_combo(true);
    QCOMPARE(from_reporting.size(), with_all.size());
    for (size_t i = 0; i < with_all.size(); ++i) {
        QCOMPARE(from_reporting[i].id, with_all[i].id);
        QCOMPARE(from_reporting[i].display_name, with_all[i].display_name);
    }
    QCOMPARE(reporting::list_accounts(true).size(), account_service::list_accounts(true).size());
}

void TestAccountService::order_by_ascii_lower_then_id() {
    test_support::DataFolder folder;
    const qint64 standard = account_service::list_accounts().at(0).id;
    const qint64 upper = account_service::create_account(QStringLiteral("KASSE"));
    const qint64 lower = account_service::create_account(QStringLiteral("kasse"));
    const qint64 umlaut = account_service::create_account(QStringLiteral("Ärztekasse"));
    const qint64 zeta = account_service::create_account(QStringLiteral("Zahlungen"));
    QList<qint64> ids;
    for (const auto& a : account_service::list_accounts()) ids << a.id;
    // "KASSE" and "kasse" are equal once ASCII letters are lowered, so the smaller id goes first.
    // Lowering leaves "Ä" alone, and as a non-ASCII character it sorts after "z", which puts
    // "Ärztekasse" behind "Zahlungen" and not near the front as a German dictionary order would.
    QCOMPARE(ids, (QList<qint64>{upper, lower, standard, zeta, umlaut}));
}

void TestAccountService::inactive_accounts_hidden_from_choices() {
    test_support::DataFolder folder;
    const qint64 old =
        account_service::create_account(QStringLiteral("Altes Konto"), QString(), QString(), QString(), 0);
    // The default call lists active accounts only, so just "Standardkonto" is left. With true the
    // inactive one appears as well, first by name.
    QCOMPARE(account_service::list_accounts().size(), size_t(1));
    const auto all = account_service::list_accounts(true);
    QCOMPARE(all.size(), size_t(2));
    QCOMPARE(all[0].id, old);
    QCOMPARE(all[0].active, 0);
    // Here true adds the "Alle Konten" entry and does not bring in inactive accounts, unlike the
    // same argument of list_accounts. That entry has an empty id, which compares unequal to any
    // number and so passes.
    for (const auto& choice : account_service::list_accounts_for_combo(true)) QVERIFY(choice.id != old);
}

void TestAccountService::update_replaces_fields() {
    test_support::DataFolder folder;
    const qint64 id = account_service::create_account(QStringLiteral("Giro"), QStringLiteral("DE1"),
                                                      QStringLiteral("B1"), QStringLiteral("N1"));
    account_service::update_account(id, QStringLiteral(" Giro neu "), QString(), QStringLiteral(" B2 "),
                                    QStringLiteral("N2"), 0);
    // The update sets active to 0, so the account is found only when inactive ones are listed too.
    const auto all = account_service::list_accounts(true);
    const auto it = std::find_if(all.begin(), all.end(), [&](const auto& a) { return a.id == id; });
    QVERIFY(it != all.end());
    QCOMPARE(it->name, QStringLiteral("Giro neu"));
    // Passing an empty IBAN overwrites "DE1" with an empty text. The old value is not kept, and
    // the field reads back as a present but empty string, not as nullopt.
    QCOMPARE(it->iban, std::optional<QString>(QString()));
    QCOMPARE(it->bic, std::optional<QString>(QStringLiteral("B2")));
    QCOMPARE(it->note, std::optional<QString>(QStringLiteral("N2")));
    QCOMPARE(it->active, 0);
}

void TestAccountService::delete_refused_while_used_data() {
    QTest::addColumn<bool>("with_import");
    QTest::addColumn<bool>("with_booking");
    QTest::newRow("import") << true << false;
    QTest::newRow("booking") << false << true;
}

void TestAccountService::delete_refused_while_used() {
    QFETCH(bool, with_import);
    QFETCH(bool, with_booking);
    test_support::DataFolder folder;
    const qint64 id = account_service::create_account(QStringLiteral("Giro"));
    // An import row is needed in both cases, because a booking refers to one. In the "booking"
    // case it belongs to account 1, so the booking is the only thing that ties the new account
    // down, and each reason for refusal is tested alone.
    const qint64 import_id = add_import(with_import ? std::optional<qint64>(id) : std::optional<qint64>(1));
    if (with_booking) {
        Booking b;
        b.booking_date = QStringLiteral("2024-01-01");
        b.account_id = id;
        b.import_id = import_id;
        add_booking(b);
    }
    const auto before = test_support::table_counts();
    const auto [ok, message] = account_service::delete_account(id);
    QVERIFY(!ok);
    QCOMPARE(message, QStringLiteral("Dieses Konto wird noch in Importen oder Buchungen verwendet und kann daher "
                                     "nicht gelöscht werden."));
    QCOMPARE(test_support::table_counts(), before);
}

void TestAccountService::delete_last_account() {
    test_support::DataFolder folder;
    const qint64 id = account_service::list_accounts().at(0).id;
    const auto [ok, message] = account_service::delete_account(id);
    QVERIFY(ok);
    QCOMPARE(message, QString());
    QVERIFY(account_service::list_accounts(true).empty());
    QVERIFY(account_service::list_accounts_for_combo().empty());
    // With no account left, the choice list still offers "Alle Konten".
    QCOMPARE(account_service::list_accounts_for_combo(true).size(), size_t(1));
    // The next start creates the default account again.
    database::init_db();
    QCOMPARE(account_service::list_accounts().at(0).name, QStringLiteral("Standardkonto"));
}

QTEST_GUILESS_MAIN(TestAccountService)
#include "test_account_service.moc"
