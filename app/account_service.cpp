/*
 * Reads and writes the accounts table and turns its rows into values for display and for choice
 * boxes. Rows pass through account_from_row, which looks columns up by name, so a query that feeds
 * it must select all seven. The writing functions trim the text fields, and those that store a
 * kind first check it against the fixed list in account_kinds. Deleting is refused with a message
 * for the user while imports or bookings still refer to the account.
 */
#include "app/account_service.h"

#include <algorithm>
#include <stdexcept>

#include "app/database.h"
#include "app/text.h"

namespace account_service {
namespace {

// Keeps NULL apart from an empty text: NULL gives nullopt, a stored '' gives an optional that
// holds an empty string.
std::optional<QString> optional_text(const QVariant& value) {
    if (value.isNull()) return std::nullopt;
    return value.toString();
}

Account account_from_row(const database::Row& row) {
    Account account;
    account.id = row.value(QStringLiteral("id")).toLongLong();
    account.name = row.value(QStringLiteral("name")).toString();
    account.iban = optional_text(row.value(QStringLiteral("iban")));
    account.bic = optional_text(row.value(QStringLiteral("bic")));
    account.note = optional_text(row.value(QStringLiteral("note")));
    account.active = row.value(QStringLiteral("active")).toInt();
    account.kind = row.value(QStringLiteral("kind")).toString();
    return account;
}

}  // namespace

QString account_display_name(const Account& account) {
    // Trimming comes before the empty test, so a name made only of blanks gets the fallback label
    // too.
    QString name = text::trim(account.name);
    if (name.isEmpty()) name = QStringLiteral("Ohne Konto");
    const QString iban = text::trim(account.iban.value_or(QString()));
    // Both values go into one arg call, which fills the places in a single pass: a "%2" inside the
    // account name stays as it is. The name "Giro" with the IBAN "DE12" gives "Giro (DE12)".
    if (!iban.isEmpty()) return QStringLiteral("%1 (%2)").arg(name, iban);
    return name;
}

// No account and an account with a blank name share the same label. Dereferencing selects the
// Account overload, so this does not call itself.
QString account_display_name(const std::optional<Account>& account) {
    if (!account) return QStringLiteral("Ohne Konto");
    return account_display_name(*account);
}

std::vector<Account> list_accounts(bool include_inactive) {
    QString query = QStringLiteral("SELECT id, name, iban, bic, note, active, kind FROM accounts");
    if (!include_inactive) query += QStringLiteral(" WHERE active = 1");
    // The id settles the order of names that are equal in lower case, so repeated calls list them
    // alike.
    query += QStringLiteral(" ORDER BY LOWER(name), id");
    std::vector<Account> accounts;
    for (const auto& row : database::fetch_all(query)) accounts.push_back(account_from_row(row));
    return accounts;
}

std::vector<AccountChoice> list_accounts_for_combo(bool include_all) {
    std::vector<AccountChoice> choices;
    if (include_all) {
        AccountChoice all;
        all.name = ALL_ACCOUNTS_LABEL;
        all.display_name = ALL_ACCOUNTS_LABEL;
        choices.push_back(all);
    }
    // Inactive accounts are left out whatever include_all says; that flag only adds the leading
    // entry.
    for (const auto& account : list_accounts(false)) {
        AccountChoice choice;
        choice.id = account.id;
        choice.name = account.name;
        choice.iban = account.iban;
        choice.bic = account.bic;
        choice.note = account.note;
        choice.active = account.active;
        choice.display_name = account_display_name(account);
        choices.push_back(choice);
    }
    return choices;
}

const std::vector<AccountKind>& account_kinds() {
    // Built once on the first call, so the returned reference stays valid between calls. The keys
    // are what the accounts table stores, and check_balances compares with "kasse" literally: a
    // renamed key would no longer match existing rows or that test.
    static const std::vector<AccountKind> kinds = {{QStringLiteral("giro"), QStringLiteral("Girokonto")},
                                                   {QStringLiteral("tagesgeld"), QStringLiteral("Tagesgeld")},
                                                   {QStringLiteral("kasse"), QStringLiteral("Kasse")},
                                                   {QStringLiteral("kreditkarte"), QStringLiteral("Kreditkarte")},
                                                   {QStringLiteral("paypal"), QStringLiteral("PayPal")},
                                                   {QStringLiteral("sonstiges"), QStringLiteral("Sonstiges")}};
    return kinds;
}

QString compact_iban(const QString& iban) {
    QString out;
    for (const QChar c : iban) {
        // isSpace also covers tabs and no-break spaces, as they come with pasted text; other
        // separators such as hyphens stay.
        if (!c.isSpace()) out.append(c.toUpper());
    }
    return out;
}

bool is_account_kind(const QString& key) {
    const auto& kinds = account_kinds();
    return std::any_of(kinds.begin(), kinds.end(), [&](const AccountKind& k) { return k.key == key; });
}

qint64 create_account(const QString& name, const QString& iban, const QString& bic, const QString& note, int active,
                      const QString& kind) {
    // Checked before the INSERT, so an unknown kind leaves the table untouched. The comparison is
    // exact: "Giro" is refused, "giro" accepted.
    if (!is_account_kind(kind)) throw std::invalid_argument("account kind");
    return database::execute(
        QStringLiteral("INSERT INTO accounts (name, iban, bic, note, active, kind) VALUES (?, ?, ?, ?, ?, ?)"),
        {text::trim(name), text::trim(iban), text::trim(bic), text::trim(note), active, kind});
}

void set_account_kind(qint64 account_id, const QString& kind) {
    if (!is_account_kind(kind)) throw std::invalid_argument("account kind");
    database::execute(QStringLiteral("UPDATE accounts SET kind = ? WHERE id = ?"), {kind, account_id});
}

// Overwrites all five columns. A caller that leaves out an argument does not keep the old value:
// the default blanks the text or sets active back to 1. The kind is not touched here;
// set_account_kind changes it.
void update_account(qint64 account_id, const QString& name, const QString& iban, const QString& bic,
                    const QString& note, int active) {
    database::execute(
        QStringLiteral("UPDATE accounts SET name = ?, iban = ?, bic = ?, note = ?, active = ? WHERE id = ?"),
        {text::trim(name), text::trim(iban), text::trim(bic), text::trim(note), active, account_id});
}

std::pair<bool, QString> delete_account(qint64 account_id) {
    // One transaction: no import or booking can take the account between the check and the delete.
    return database::in_transaction([&](database::Connection& conn) -> std::pair<bool, QString> {
        const auto imports =
            conn.fetch_one(QStringLiteral("SELECT COUNT(*) FROM imports WHERE account_id = ?"), {account_id});
        const auto bookings =
            conn.fetch_one(QStringLiteral("SELECT COUNT(*) FROM transactions WHERE account_id = ?"), {account_id});
        // A single import or booking is enough to keep the account, and nothing has been written
        // when this returns.
        if ((imports && imports->at(0).toLongLong() > 0) || (bookings && bookings->at(0).toLongLong() > 0)) {
            return {false, QStringLiteral("Dieses Konto wird noch in Importen oder Buchungen verwendet "
                                          "und kann daher nicht gelöscht werden.")};
        }
        // An id that has no account and no references also gets here: the DELETE matches no row
        // and the result is still true.
        conn.execute(QStringLiteral("DELETE FROM accounts WHERE id = ?"), {account_id});
        return {true, QString()};
    });
}

}  // namespace account_service
