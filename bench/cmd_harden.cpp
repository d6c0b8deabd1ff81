// Commands that run one service operation on an already prepared data folder,
// the way a second running instance would: no init_db first. Tests start them
// as child processes to kill them halfway or to race them against each other.
#include "bench/bench.h"

#include "app/database.h"
#include "app/import_service.h"
#include "app/maintenance_service.h"

#include <QElapsedTimer>
#include <QThread>

#include <cstdio>

namespace {

// Runs fn and prints its line; refusals the user would read and other errors
// get one line each, like the import command.
template <typename Fn>
int report(Fn&& fn) {
    try {
        bench::print_line(fn());
        return 0;
    } catch (const import_service::ImportErrorFriendly& e) {
        bench::print_line(QStringLiteral("refused: %1").arg(e.message()));
        return 0;
    } catch (const maintenance_service::MaintenanceErrorFriendly& e) {
        bench::print_line(QStringLiteral("refused: %1").arg(e.message()));
        return 0;
    } catch (const std::exception& e) {
        bench::print_line(QStringLiteral("error: %1").arg(QString::fromUtf8(e.what())));
        return 1;
    }
}

int cmd_import_only(const QStringList& args) {
    const QStringList files = bench::positional(args, {"--account-id"});
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: import-only FILE [--account-id N]\n");
        return 2;
    }
    return report([&] {
        std::optional<qint64> account;
        if (auto v = bench::option(args, "--account-id")) account = v->toLongLong();
        QElapsedTimer timer;
        timer.start();
        const auto result = import_service::import_csv(files.first(), std::nullopt, account);
        return QStringLiteral("imported rows=%1 imported=%2 duplicates=%3 %4")
            .arg(result.row_count)
            .arg(result.imported_count)
            .arg(result.duplicate_count)
            .arg(bench::ms_field(timer.elapsed()));
    });
}

int cmd_apply_rules(const QStringList& args) {
    Q_UNUSED(args);
    return report([] {
        QElapsedTimer timer;
        timer.start();
        const auto result = import_service::apply_rules_to_existing_transactions();
        return QStringLiteral("applied checked=%1 updated=%2 %3")
            .arg(result.checked_count)
            .arg(result.updated_count)
            .arg(bench::ms_field(timer.elapsed()));
    });
}

int cmd_delete_imports(const QStringList& args) {
    const QStringList ids = bench::positional(args, {});
    if (ids.isEmpty()) {
        std::fprintf(stderr, "usage: delete-imports ID [ID ...]\n");
        return 2;
    }
    return report([&] {
        QList<qint64> list;
        for (const QString& id : ids) list.append(id.toLongLong());
        QElapsedTimer timer;
        timer.start();
        const auto [runs, bookings] = import_service::delete_imports(list);
        return QStringLiteral("deleted imports=%1 bookings=%2 %3")
            .arg(runs)
            .arg(bookings)
            .arg(bench::ms_field(timer.elapsed()));
    });
}

// Like "restore", but with the one-line answers of the commands above.
int cmd_restore_run(const QStringList& args) {
    const QStringList files = bench::positional(args, {});
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: restore-run FILE\n");
        return 2;
    }
    return report([&] {
        QElapsedTimer timer;
        timer.start();
        const QString path = maintenance_service::restore_database_from_backup(files.first());
        return QStringLiteral("restored %1 %2").arg(path, bench::ms_field(timer.elapsed()));
    });
}

// Holds the write lock with one uncommitted change for --ms milliseconds, as
// another instance in the middle of an import would, then rolls back.
int cmd_hold_lock(const QStringList& args) {
    const int ms = bench::option(args, "--ms").value_or("10000").toInt();
    return report([&] {
        database::Connection conn = database::get_connection();
        conn.execute(QStringLiteral("INSERT INTO settings (key, value) VALUES (?, ?)"),
                     {QStringLiteral("bench_hold_lock"), QStringLiteral("1")});
        bench::print_line(QStringLiteral("holding"));
        QThread::msleep(ulong(ms));
        return QStringLiteral("released");
    });
}

const bench::Registration import_only_registration(QStringLiteral("import-only"),
                                                   QStringLiteral("import-only FILE [--account-id N]"),
                                                   cmd_import_only);
const bench::Registration apply_rules_registration(QStringLiteral("apply-rules"), QStringLiteral("apply-rules"),
                                                   cmd_apply_rules);
const bench::Registration delete_imports_registration(QStringLiteral("delete-imports"),
                                                      QStringLiteral("delete-imports ID [ID ...]"), cmd_delete_imports);
const bench::Registration restore_run_registration(QStringLiteral("restore-run"), QStringLiteral("restore-run FILE"),
                                                   cmd_restore_run);
const bench::Registration hold_lock_registration(QStringLiteral("hold-lock"), QStringLiteral("hold-lock [--ms N]"),
                                                 cmd_hold_lock);

}  // namespace
