/*
 * Puts the outcome of a balance check into short German sentences and decides which finding is
 * told when there are several. The functions keep no state: they read a finished report or status
 * and return text, and an empty result tells the caller to show nothing. Where an account report
 * exists, its findings come before the status of the imported file.
 */
#include "app/ui/main_window/balance_texts.h"

#include "app/formatting.h"

#include <algorithm>

namespace balance_texts {

QString status_label(const QString& status) {
    if (status == QLatin1String("anker")) return QStringLiteral("Anker");
    if (status == QLatin1String("stimmig")) return QStringLiteral("Stimmig");
    if (status == QLatin1String("abweichung")) return QStringLiteral("Abweichung");
    return status;
}

namespace {

const QString CHECK_PREFIX = QStringLiteral("Saldenprüfung: ");

QString difference_line(qint64 cents) {
    return CHECK_PREFIX +
           QStringLiteral("Abweichung %1 (Details unter Importe)").arg(formatting::format_euro_cents(cents));
}

}  // namespace

QStringList import_result_lines(import_service::BalanceStatus file_status, const QString& file_message,
                                const std::optional<balance_service::BalanceReport>& account_report) {
    using import_service::BalanceStatus;
    if (account_report) {
        const auto& checks = account_report->checks;
        // The first difference is where the account starts to disagree; later ones follow from it.
        const auto differing = std::find_if(checks.begin(), checks.end(), [](const balance_service::BalanceCheck& c) {
            return c.status == QLatin1String("abweichung");
        });
        if (differing != checks.end()) return {difference_line(differing->difference)};
        // A gap is told only when no check differs, and then only the first one. Either finding
        // returns before the file's own status is looked at, so a consistent file cannot hide it.
        if (!account_report->gaps.empty()) return {difference_line(account_report->gaps.front().cents)};
    }
    // Without an account the file's own contradiction is all there is to tell.
    if (file_status == BalanceStatus::Inconsistent) {
        QStringList lines{CHECK_PREFIX + QStringLiteral("Abweichung")};
        if (!file_message.isEmpty()) lines << file_message;
        return lines;
    }
    // A report that gets this far has neither a differing check nor a gap, so a single balance
    // point is enough to call the account consistent.
    if (file_status == BalanceStatus::Consistent || (account_report && account_report->has_points())) {
        return {CHECK_PREFIX + QStringLiteral("stimmig")};
    }
    return {};
}

QString start_summary(const balance_service::BalanceReport& report) {
    if (!report.has_points()) return {};
    return report.all_agree() ? QStringLiteral("Alle Salden stimmen.")
                              : QStringLiteral("Salden weichen ab – Details unter Importe.");
}

}  // namespace balance_texts
