// Own-account moves: proposals, confirming, rejecting and ending pairs.
// Tab-separated lines without a header, amounts as 1234.50, dates ISO.
#include "bench/bench.h"
#include "app/database.h"
#include "app/transfer_service.h"

#include <cstdio>

namespace {

// Puts the transfer service on the command line. Detecting and listing print one row per result,
// with an empty field where a pair lacks one side. Confirming and rejecting go through two_ids,
// which checks the arguments, and then change, which opens the database, runs the call and turns a
// TransferError into a line of output; the single confirmation uses change directly. A refusal
// still returns 0, so callers must read the printed line, while 2 means wrong arguments.
QString optional_id(const std::optional<qint64>& id) { return id ? QString::number(*id) : QString(); }

int cmd_detect(const QStringList& args) {
    // Stays empty without --days, so the service can tell "not given" from 0. A value that is no
    // number becomes 0.
    std::optional<int> days;
    if (auto v = bench::option(args, "--days")) days = v->toInt();
    database::init_db();
    for (const transfer_service::Proposal& p : transfer_service::detect(days)) {
        // Eight columns, the outgoing side before the incoming one. The reasons are joined by
        // commas so that they stay within the last column however many there are.
        bench::print_line(QStringList{p.out.date, p.out.account_name, p.in.date, p.in.account_name,
                                      bench::plain_amount(p.cents), QString::number(p.days), p.certainty,
                                      p.reasons.join(QLatin1Char(','))}
                              .join(QLatin1Char('\t')));
    }
    return 0;
}

// Runs one change and prints "ok", or the German refusal.
template <typename Fn>
int change(Fn&& fn) {
    // Opening the database is inside the try as well, but only TransferError is caught; other
    // exceptions pass through to the caller.
    try {
        database::init_db();
        fn();
        // Reached only if fn returned without throwing, so a run prints either "ok" or the
        // refusal, not both.
        bench::print_line(QStringLiteral("ok"));
        return 0;
    } catch (const transfer_service::TransferError& e) {
        bench::print_line(QStringLiteral("refused: %1").arg(e.message()));
        return 0;
    }
}

// Takes a plain function pointer, so service functions with two IDs can be passed directly. The
// order matters: the first argument is the outgoing booking, the second the incoming one.
int two_ids(const QStringList& args, const char* usage, void (*fn)(qint64, qint64)) {
    const QStringList ids = bench::positional(args, {});
    if (ids.size() != 2) {
        std::fprintf(stderr, "usage: %s OUT_ID IN_ID\n", usage);
        return 2;
    }
    // Capturing by reference is fine because change runs the lambda before it returns, while ids
    // still exists.
    return change([&] { fn(ids[0].toLongLong(), ids[1].toLongLong()); });
}

int cmd_confirm(const QStringList& args) { return two_ids(args, "transfers-confirm", transfer_service::confirm); }
int cmd_reject(const QStringList& args) { return two_ids(args, "transfers-reject", transfer_service::reject); }

int cmd_single(const QStringList& args) {
    const QStringList ids = bench::positional(args, {});
    if (ids.size() != 1) {
        std::fprintf(stderr, "usage: transfers-single ID\n");
        return 2;
    }
    return change([&] { transfer_service::confirm_single(ids[0].toLongLong()); });
}

int cmd_dissolve(const QStringList& args) {
    const QStringList ids = bench::positional(args, {});
    if (ids.size() != 1) {
        std::fprintf(stderr, "usage: transfers-dissolve ID\n");
        return 2;
    }
    database::init_db();
    // The service answers with a bool here, so the refusal text is chosen in this function instead
    // of coming from an exception.
    bench::print_line(transfer_service::dissolve(ids[0].toLongLong()) ? QStringLiteral("ok")
                                                                      : QStringLiteral("refused: keine Umbuchung"));
    return 0;
}

int cmd_list(const QStringList&) {
    database::init_db();
    for (const transfer_service::Pair& p : transfer_service::list_pairs()) {
        // Both tabs are printed even if an ID is missing: a pair with only out ID 7 and 1000 cents
        // gives 7, an empty field and 10.00.
        bench::print_line(QStringList{optional_id(p.out_id), optional_id(p.in_id), bench::plain_amount(p.cents)}.join(
            QLatin1Char('\t')));
    }
    return 0;
}

const bench::Registration detect_registration(QStringLiteral("transfers-detect"),
                                              QStringLiteral("transfers-detect [--days N]"), cmd_detect);
// This name is also the text cmd_confirm hands to two_ids for its usage line, so both must change
// together; the same holds for transfers-reject.
const bench::Registration confirm_registration(QStringLiteral("transfers-confirm"),
                                               QStringLiteral("transfers-confirm OUT_ID IN_ID"), cmd_confirm);
const bench::Registration single_registration(QStringLiteral("transfers-single"), QStringLiteral("transfers-single ID"),
                                              cmd_single);
const bench::Registration reject_registration(QStringLiteral("transfers-reject"),
                                              QStringLiteral("transfers-reject OUT_ID IN_ID"), cmd_reject);
const bench::Registration dissolve_registration(QStringLiteral("transfers-dissolve"),
                                                QStringLiteral("transfers-dissolve ID"), cmd_dissolve);
const bench::Registration list_registration(QStringLiteral("transfers-list"), QStringLiteral("transfers-list"),
                                            cmd_list);

}  // namespace
