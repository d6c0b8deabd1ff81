// Recurring payments found in the stored bookings. Tab-separated lines without
// a header, amounts signed as -1234.50, dates ISO.
#include "bench/bench.h"
#include "app/contract_service.h"
#include "app/database.h"

#include <QElapsedTimer>

namespace {

// Both filters stay unset when their option is absent, and detect then receives nullopt. The text
// of --today is handed on as it was typed.
int cmd_contracts(const QStringList& args) {
    std::optional<qint64> account;
    if (auto v = bench::option(args, "--account-id")) account = v->toLongLong();
    std::optional<QString> today = bench::option(args, "--today");
    database::init_db();
    QElapsedTimer timer;
    // Started after init_db and read before the first line is printed, so the figure covers detect
    // alone.
    timer.start();
    const std::vector<contract_service::Contract> contracts = contract_service::detect(account, today);
    const qint64 elapsed = timer.elapsed();
    for (const contract_service::Contract& c : contracts) {
        bench::print_line(QStringList{c.name, c.account_name, c.interval, bench::plain_amount(c.amount),
                                      bench::plain_amount(c.yearly), c.next_date, c.status}
                              .join(QLatin1Char('\t')));
    }
    // Printed only on request, because the time differs from run to run and would spoil a plain
    // comparison of two outputs.
    if (bench::has_flag(args, "--timing")) bench::print_line(bench::ms_field(elapsed));
    return 0;
}

const bench::Registration contracts_registration(
    QStringLiteral("contracts"), QStringLiteral("contracts [--account-id N] [--today YYYY-MM-DD] [--timing]"),
    cmd_contracts);

}  // namespace
