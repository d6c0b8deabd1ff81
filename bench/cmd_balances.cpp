// Accounts, the balance checks and deleting bookings, for batch checks of the
// balances: tab-separated lines without a header, amounts as -1234.50, dates ISO.
#include "bench/bench.h"
#include "app/account_service.h"
#include "app/balance_service.h"
#include "app/database.h"
#include "app/transaction_edit_service.h"

#include <QDate>
#include <QRegularExpression>

#include <cstdio>
#include <stdexcept>

namespace {

// "-1234.50", "12", "0.5": whole cents, or nothing.
std::optional<qint64> cents_of(const QString& text) {
    // A leading plus, a comma, a thousands separator or a third decimal makes the match fail and
    // so gives nothing. The limit of 13 digits before the point keeps the later multiplication by
    // 100 far inside qint64.
    static const QRegularExpression pattern(QStringLiteral("^(-?)(\\d{1,13})(?:\\.(\\d{1,2}))?$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) return std::nullopt;
    // The decimals are padded on the right, so "0.5" counts as 50 cents and "12" as 1200. The
    // minus is captured apart from the digits because a euro part of "-0" would lose its sign as a
    // number: "-0.50" has to end as -50.
    const qint64 cents =
        m.captured(2).toLongLong() * 100 + m.captured(3).leftJustified(2, QLatin1Char('0')).toLongLong();
    return m.captured(1).isEmpty() ? cents : -cents;
}

// Takes exactly one name and checks the kind before the database is touched, so a bad call ends
// with 2 and leaves no trace. Without --kind the account becomes a giro account. The new id is
// printed alone on its line, ready for a script to pass on as --account-id.
int cmd_account_add(const QStringList& args) {
    const QStringList names = bench::positional(args, {"--iban", "--kind"});
    const QString kind = bench::option(args, "--kind").value_or(QStringLiteral("giro"));
    if (names.size() != 1 || !account_service::is_account_kind(kind)) {
        std::fprintf(
            stderr,
            "usage: account-add NAME [--iban IBAN] [--kind giro|tagesgeld|kasse|kreditkarte|paypal|sonstiges]\n");
        return 2;
    }
    database::init_db();
    const qint64 id = account_service::create_account(names.first(), bench::option(args, "--iban").value_or(QString()),
                                                      QString(), QString(), 1, kind);
    bench::print_line(QString::number(id));
    return 0;
}

// Prints three sorts of line in a fixed order: checks, gaps, then days with negative cash. A check
// line starts with the numeric account id, the other two with a word, which is how a reader tells
// them apart.
int cmd_balances(const QStringList& args) {
    std::optional<qint64> account;
    if (auto v = bench::option(args, "--account-id")) account = v->toLongLong();
    database::init_db();
    const balance_service::BalanceReport report = balance_service::check_balances(account);
    for (const balance_service::BalanceCheck& c : report.checks) {
        QStringList explanation;
        for (const balance_service::Candidate& e : c.explanation) {
            explanation << QStringLiteral("%1:%2:%3").arg(e.source, e.booking_date, bench::plain_amount(e.cents));
        }
        // The explanation comes last and is joined with commas, each candidate as
        // source:date:amount. With no candidates the field is empty but its tab remains, so a
        // check line has eight columns either way.
        bench::print_line(QStringList{QString::number(c.account_id), c.date, c.kind, bench::plain_amount(c.stated),
                                      bench::plain_amount(c.computed), bench::plain_amount(c.difference), c.status,
                                      explanation.join(QLatin1Char(','))}
                              .join(QLatin1Char('\t')));
    }
    for (const balance_service::BalanceGap& g : report.gaps) {
        bench::print_line(QStringList{QStringLiteral("luecke"), QString::number(g.account_id), g.from, g.to,
                                      bench::plain_amount(g.cents)}
                              .join(QLatin1Char('\t')));
    }
    for (const balance_service::CashNegative& n : report.cash_negative) {
        bench::print_line(QStringList{QStringLiteral("kasse_negativ"), QString::number(n.account_id), n.date,
                                      bench::plain_amount(n.balance)}
                              .join(QLatin1Char('\t')));
    }
    return 0;
}

int cmd_balance_add(const QStringList& args) {
    const QStringList values = bench::positional(args, {});
    // The count is tested before values[2] is read, and again first in the condition below, where
    // it guards values[1] and values[3] by short-circuit. Keep that order, or a call with too few
    // arguments reads past the end of the list.
    const std::optional<qint64> cents = values.size() == 4 ? cents_of(values[2]) : std::nullopt;
    // The date has to exist in the calendar as well as have the right form: 2024-02-30 is turned
    // away here. What is stored afterwards is the text as typed, not a reformatted date.
    if (values.size() != 4 || !cents || !QDate::fromString(values[1], QStringLiteral("yyyy-MM-dd")).isValid() ||
        !balance_service::is_user_kind(values[3])) {
        std::fprintf(stderr, "usage: balance-add ACCOUNT_ID DATE AMOUNT kontoauszug|kassensturz|anfangsbestand\n");
        return 2;
    }
    database::init_db();
    bench::print_line(
        QString::number(balance_service::add_balance_point(values[0].toLongLong(), values[1], *cents, values[3])));
    return 0;
}

int cmd_delete_transactions(const QStringList& args) {
    const QStringList ids = bench::positional(args, {});
    if (ids.isEmpty()) {
        std::fprintf(stderr, "usage: delete-transactions ID [ID ...]\n");
        return 2;
    }
    std::vector<qint64> list;
    for (const QString& id : ids) list.push_back(id.toLongLong());
    database::init_db();
    transaction_edit_service::delete_transactions(list);
    // The figure is the number of ids given on the command line, so an id named twice counts
    // twice.
    bench::print_line(QStringLiteral("deleted=%1").arg(list.size()));
    return 0;
}

// Nothing refers to this object by name; its constructor does the work during static
// initialisation. The usage text is also written out in cmd_account_add, so a change to the
// options or kinds belongs in both places.
const bench::Registration account_add_registration(
    QStringLiteral("account-add"),
    QStringLiteral("account-add NAME [--iban IBAN] [--kind giro|tagesgeld|kasse|kreditkarte|paypal|sonstiges]"),
    cmd_account_add);
const bench::Registration balances_registration(QStringLiteral("balances"), QStringLiteral("balances [--account-id N]"),
                                                cmd_balances);
const bench::Registration balance_add_registration(
    QStringLiteral("balance-add"),
    QStringLiteral("balance-add ACCOUNT_ID DATE AMOUNT kontoauszug|kassensturz|anfangsbestand"), cmd_balance_add);
const bench::Registration delete_registration(QStringLiteral("delete-transactions"),
                                              QStringLiteral("delete-transactions ID [ID ...]"),
                                              cmd_delete_transactions);

}  // namespace
