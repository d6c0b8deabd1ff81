#pragma once
// The German texts of the balance checks that the tabs and the import flow
// show: amounts in cents through the one euro formatter.
#include "app/balance_service.h"
#include "app/import_service/import_runs.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace balance_texts {

// "Anker", "Stimmig", "Abweichung"; other keys as they are.
QString status_label(const QString& status);

// The lines the import result adds: none without any balance, else
// "Saldenprüfung: stimmig" or "Saldenprüfung: Abweichung -2,50 € (Details unter Importe)".
// `account_report` is the check of the import's account after the import, if it has one.
QStringList import_result_lines(import_service::BalanceStatus file_status, const QString& file_message,
                                const std::optional<balance_service::BalanceReport>& account_report);

// The Start tab's sentence; empty when there is no balance point at all.
QString start_summary(const balance_service::BalanceReport& report);

}  // namespace balance_texts
