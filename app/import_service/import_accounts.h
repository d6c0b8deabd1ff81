#pragma once
// Which account an import run and each of its bookings belong to. These work
// on the run's open connection, so accounts created by a failed run vanish with it.
#include "app/database.h"
#include "app/import_service/import_table.h"

#include <QHash>

#include <optional>

namespace import_service {

inline const QString AUTO_ACCOUNT_NOTE = QStringLiteral("Automatisch aus manueller Excel-Vorlage angelegt");

// The active account with the lowest id, or none.
std::optional<qint64> get_default_account_id(database::Connection& conn);
std::optional<qint64> determine_import_account_id(database::Connection& conn, const ImportTable& table,
                                                  std::optional<qint64> chosen_account_id);
// Finds the named account (ASCII case ignored, active first, then lowest id)
// or creates it; without a name the chosen account, else the default account.
std::optional<qint64> resolve_transaction_account_id(database::Connection& conn, const QString& account_name,
                                                     std::optional<qint64> chosen_account_id);

// resolve_transaction_account_id for the many rows of one run: the same
// answers, with lookups remembered until an account is created.
class AccountResolver {
public:
    AccountResolver(database::Connection& conn, std::optional<qint64> chosen_account_id);
    std::optional<qint64> resolve(const QString& account_name);

private:
    database::Connection& conn_;
    std::optional<qint64> chosen_;
    std::optional<std::optional<qint64>> fallback_;  // outer: known yet
    QHash<QString, qint64> by_name_;
};

}  // namespace import_service
