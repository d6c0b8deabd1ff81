// How long SQLite's two checks of the database file take, to decide which one a start can afford.
#include "app/config.h"
#include "app/database.h"
#include "bench.h"

#include <QElapsedTimer>

#include <cstdio>
#include <exception>

namespace {

qint64 timed_check(const QString& pragma, QString& verdict) {
    database::Connection conn(config::get_db_path(), false);
    QElapsedTimer timer;
    timer.start();
    const database::Rows rows = conn.fetch_all(pragma);
    verdict = rows.empty() ? QString() : rows.front().at(0).toString();
    return timer.elapsed();
}

int cmd_file_checks(const QStringList&) {
    try {
        const auto count = database::fetch_one(QStringLiteral("SELECT COUNT(*) FROM transactions"))->at(0).toLongLong();
        QString quick;
        QString full;
        // The first read brings the file into the cache; both figures are then from memory.
        timed_check(QStringLiteral("PRAGMA quick_check(1)"), quick);
        const qint64 quick_ms = timed_check(QStringLiteral("PRAGMA quick_check(1)"), quick);
        const qint64 full_ms = timed_check(QStringLiteral("PRAGMA integrity_check(1)"), full);
        bench::print_line(QStringLiteral("file-checks bookings=%1 quick_ms=%2 (%3) integrity_ms=%4 (%5)")
                              .arg(count)
                              .arg(quick_ms)
                              .arg(quick)
                              .arg(full_ms)
                              .arg(full));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "error: %s\n", error.what());
        return 1;
    }
}

const bench::Registration file_checks(QStringLiteral("file-checks"), QStringLiteral("file-checks"), cmd_file_checks);

}  // namespace
