#pragma once
// Helpers for the crash and concurrency tests: statement files, the harness
// as a child process, and fingerprints of the whole database.
#include "app/database.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

namespace harden {

// Template-style statement with an account column: every row names `account`,
// so a run creates that account. Purposes carry `tag` and the row number, so
// two files with different tags share no booking.
inline QByteArray statement_bytes(int rows, const QString& tag, const QString& account) {
    QByteArray out;
    out.reserve(qsizetype(rows) * 130 + 200);
    out +=
        "Buchungstag;Valutadatum;Name Zahlungsbeteiligter;IBAN Zahlungsbeteiligter;"
        "BIC (SWIFT-Code) Zahlungsbeteiligter;Buchungstext;Verwendungszweck;Betrag;Waehrung;"
        "Saldo nach Buchung;Konto\r\n";
    const QByteArray tag_bytes = tag.toUtf8();
    const QByteArray account_bytes = account.toUtf8();
    for (int i = 0; i < rows; ++i) {
        const int day = 1 + i % 28;
        const int month = 1 + (i / 28) % 12;
        const int cents = 100 + (i * 37) % 90000;
        out += QByteArray::number(day).rightJustified(2, '0') + '.' + QByteArray::number(month).rightJustified(2, '0') +
               ".2024;";
        out += QByteArray::number(day).rightJustified(2, '0') + '.' + QByteArray::number(month).rightJustified(2, '0') +
               ".2024;";
        out += (i % 3 == 0 ? "REWE Markt GmbH" : i % 3 == 1 ? "Aral Tankstelle" : "Stadtwerke");
        out += ";DE89370400440532013000;COBADEFFXXX;Lastschrift;";
        out += tag_bytes + ' ' + QByteArray::number(i) + ";-" + QByteArray::number(cents / 100) + ',' +
               QByteArray::number(cents % 100).rightJustified(2, '0') + ";EUR;;" + account_bytes + "\r\n";
    }
    return out;
}

inline void write_statement(const QString& path, int rows, const QString& tag, const QString& account) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
    f.write(statement_bytes(rows, tag, account));
}

// What the database holds, in a form that changes whenever a booking, its
// category, account or run, a run, an account, a split or a rule changes.
inline QString fingerprint() {
    const char* const queries[] = {
        "SELECT COUNT(*), TOTAL(id), TOTAL(id * COALESCE(category_id, -7)), TOTAL(id * COALESCE(account_id, -3)), "
        "TOTAL(id * import_id), TOTAL(manual_changed) FROM transactions",
        "SELECT COUNT(*), group_concat(id || ':' || file_hash || ':' || imported_count, '|') "
        "FROM (SELECT * FROM imports ORDER BY id)",
        "SELECT COUNT(*), group_concat(id || ':' || name, '|') FROM (SELECT * FROM accounts ORDER BY id)",
        "SELECT COUNT(*), TOTAL(id * transaction_id), TOTAL(amount) FROM transaction_splits",
        "SELECT COUNT(*), group_concat(id || ':' || pattern, '|') FROM (SELECT * FROM rules ORDER BY id)",
        "SELECT COUNT(*), group_concat(id || ':' || name, '|') FROM (SELECT * FROM categories ORDER BY id)",
        "SELECT COUNT(*) FROM budgets",
        "SELECT COUNT(*), group_concat(key, '|') FROM (SELECT * FROM settings ORDER BY key)",
    };
    QStringList parts;
    for (const char* q : queries) {
        const auto row = database::fetch_one(QString::fromLatin1(q));
        QStringList values;
        for (const QVariant& v : row->values()) values << v.toString();
        parts << values.join(QLatin1Char(','));
    }
    return parts.join(QLatin1String("\n"));
}

inline QString integrity_check(const QString& db_path) {
    database::Connection conn(db_path, false);
    QStringList lines;
    for (const auto& row : conn.fetch_all(QStringLiteral("PRAGMA integrity_check"))) lines << row.at(0).toString();
    return lines.join(QLatin1Char('\n'));
}

// Every row of every table of the file, in rowid order: equal for two files
// that hold the same data, whatever their pages look like.
inline QString content(const QString& db_path) {
    database::Connection conn(db_path, false);
    QStringList lines;
    for (const auto& table : conn.fetch_all(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name"))) {
        const QString name = table.at(0).toString();
        lines << QStringLiteral("[%1]").arg(name);
        // Names from the file's own schema, quoted as identifiers.
        QString quoted = name;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        for (const auto& row : conn.fetch_all(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(quoted))) {
            QStringList values;
            for (const QVariant& v : row.values()) values << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            lines << values.join(QLatin1Char('|'));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

inline qint64 file_size(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.size() : -1;
}

inline void start_bench(QProcess& p, const QStringList& args,
                        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    p.setProcessEnvironment(environment);
    p.setProgram(QStringLiteral(SALDARIUM_BENCH_EXE));
    p.setArguments(args);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start();
    if (!p.waitForStarted(10000)) qFatal("cannot start the harness");
}

// Runs the harness to its end and gives its first stdout line.
inline QString run_bench(const QStringList& args, int timeout_ms = 120000) {
    QProcess p;
    start_bench(p, args);
    if (!p.waitForFinished(timeout_ms)) {
        p.kill();
        p.waitForFinished();
        return QStringLiteral("<timeout>");
    }
    return QString::fromUtf8(p.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
}

// Polls `condition` about every millisecond while the child runs and kills it
// (SIGKILL) as soon as the condition holds. False when the child ended first
// or the condition never held within timeout_ms.
inline bool kill_when(QProcess& p, const std::function<bool(qint64 elapsed_ms)>& condition, int timeout_ms = 120000) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeout_ms) {
        if (condition(timer.elapsed())) {
            if (p.state() == QProcess::NotRunning) return false;
            p.kill();
            p.waitForFinished(10000);
            return p.exitStatus() == QProcess::CrashExit;
        }
        if (p.waitForFinished(1)) return false;
    }
    p.kill();
    p.waitForFinished(10000);
    return false;
}

}  // namespace harden

namespace harden {

// `count` bookings of run `import_id` written straight into the table, with
// the category "Ungeklärt" (id 1); every 50th is marked as set by hand.
inline void insert_bookings(database::Connection& conn, qint64 import_id, int count, const QString& hash_prefix) {
    conn.execute(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                       "INSERT INTO transactions (import_id, account_id, booking_date, value_date, party_name, "
                       "party_iban, booking_text, purpose, amount, currency, category_id, manual_changed, "
                       "duplicate_hash, raw_json) "
                       "SELECT ?, 1, '2024-01-01', '2024-01-02', "
                       "CASE i % 3 WHEN 0 THEN 'REWE Markt GmbH' WHEN 1 THEN 'Aral Tankstelle' ELSE 'Stadtwerke' END, "
                       "'DE89370400440532013000', 'Lastschrift', 'Verwendungszweck Nummer ' || i, -(i % 5000) / 100.0, "
                       "'EUR', 1, i % 50 = 0, ? || i, '{}' FROM n"),
        {count, qlonglong(import_id), hash_prefix});
}

inline qint64 insert_run(database::Connection& conn, const QString& file_name, int bookings) {
    return conn.execute(
        QStringLiteral("INSERT INTO imports (imported_at, file_name, file_hash, account_id, row_count, "
                       "imported_count, duplicate_count) VALUES ('2024-01-05T10:00:00', ?, ?, 1, ?, ?, 0)"),
        {file_name, QStringLiteral("hash-%1").arg(file_name), bookings, bookings});
}

}  // namespace harden
