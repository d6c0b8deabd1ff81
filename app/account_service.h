#pragma once
// Accounts: listing, display names, creating, changing and deleting.
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace account_service {

struct Account {
    qint64 id = 0;
    QString name;
    std::optional<QString> iban;
    std::optional<QString> bic;
    std::optional<QString> note;
    int active = 1;
    QString kind = QStringLiteral("giro");
};

// The kinds of account, as stored, with their labels: a cash account ("kasse")
// has no bank file, its counted cash is its check.
struct AccountKind {
    QString key;
    QString label;
};
const std::vector<AccountKind>& account_kinds();
// An IBAN as it is compared: without blanks, in capitals.
QString compact_iban(const QString& iban);
bool is_account_kind(const QString& key);

// An entry of a choice box: an account with its display name, or the leading
// "Alle Konten" entry without id.
struct AccountChoice {
    std::optional<qint64> id;
    QString name;
    std::optional<QString> iban;
    std::optional<QString> bic;
    std::optional<QString> note;
    int active = 1;
    QString display_name;
};

inline const QString ALL_ACCOUNTS_LABEL = QStringLiteral("Alle Konten");

QString account_display_name(const std::optional<Account>& account);
QString account_display_name(const Account& account);

// Ordered by LOWER(name) (ASCII folding only), then id.
std::vector<Account> list_accounts(bool include_inactive = false);
std::vector<AccountChoice> list_accounts_for_combo(bool include_all = false);

qint64 create_account(const QString& name, const QString& iban = QString(), const QString& bic = QString(),
                      const QString& note = QString(), int active = 1, const QString& kind = QStringLiteral("giro"));
// Throws std::invalid_argument for an unknown kind.
void set_account_kind(qint64 account_id, const QString& kind);
void update_account(qint64 account_id, const QString& name, const QString& iban = QString(),
                    const QString& bic = QString(), const QString& note = QString(), int active = 1);
// (false, message) while an import or booking uses the account; (true, "") after deleting it.
std::pair<bool, QString> delete_account(qint64 account_id);

}  // namespace account_service
