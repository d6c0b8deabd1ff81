// Recurring payments found in the stored bookings. Tab-separated lines without
// a header, amounts signed as -1234.50, dates ISO.
#include "bench/bench.h"
#include "app/contract_service.h"
#include "app/database.h"

#include <QElapsedTimer>

namespace {

QString plain_amount(qint64 cents) {
    const qint64 magnitude = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

int cmd_contracts(const QStringList& args) {
    std::optional<qint64> account;
    if (auto v = bench::option(args, "--account-id")) account = v->toLongLong();
    std::optional<QString> today = bench::option(args, "--today");
    database::init_db();
    QElapsedTimer timer;
    timer.start();
    const std::vector<contract_service::Contract> contracts = contract_service::detect(account, today);
    const qint64 elapsed = timer.elapsed();
    for (const contract_service::Contract& c : contracts) {
        bench::print_line(QStringList{c.name, c.account_name, c.interval, plain_amount(c.amount),
                                      plain_amount(c.yearly), c.next_date, c.status}
                              .join(QLatin1Char('\t')));
    }
    if (bench::has_flag(args, "--timing")) bench::print_line(bench::ms_field(elapsed));
    return 0;
}

const bench::Registration contracts_registration(
    QStringLiteral("contracts"), QStringLiteral("contracts [--account-id N] [--today YYYY-MM-DD] [--timing]"),
    cmd_contracts);

}  // namespace
