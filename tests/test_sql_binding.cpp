// A source check: SQL text is built from fixed pieces only (values are bound
// with ?), and nothing starts a shell. Every place that splices text into a
// statement has been read and is listed below with the reason it is safe; a new
// one fails here until someone has looked at it.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <set>

namespace {

QString app_root() { return QDir::cleanPath(QStringLiteral(SALDARIUM_FIXTURES_DIR) + QStringLiteral("/../../app")); }

struct Source {
    QString name;  // relative to the repository root
    QStringList lines;
};

std::vector<Source> sources() {
    const QDir repo(QDir::cleanPath(app_root() + QStringLiteral("/..")));
    QStringList paths;
    QDirIterator it(app_root(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) paths << it.next();
    paths << repo.filePath(QStringLiteral("main.cpp"));
    paths.sort();
    std::vector<Source> out;
    for (const QString& path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        out.push_back({repo.relativeFilePath(path), QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))});
    }
    return out;
}

QString without_comment(const QString& line) {
    const qsizetype at = line.indexOf(QStringLiteral("//"));
    // "//" inside a string (URLs) is rare in SQL files; keep such lines whole.
    if (at < 0 || line.left(at).count(QLatin1Char('"')) % 2 == 1) return line;
    return line.left(at);
}

const QRegularExpression SQL_WORD(QStringLiteral(
    "\\b(SELECT|INSERT|UPDATE|DELETE|WHERE|FROM|VALUES|PRAGMA|LIKE|JOIN|ORDER BY|GROUP BY|CREATE|DROP|ALTER)\\b"));

// Lines (file, trimmed text) that splice fixed text into SQL, each reviewed.
const std::set<std::pair<QString, QString>> REVIEWED = {
    // Table names come from the schema's own fixed list.
    {QStringLiteral("app/database/migrations.cpp"),
     QStringLiteral("for (const Row& row : conn.fetch_all(QStringLiteral(\"PRAGMA table_info(\\\"%1\\\")\").arg(table))) {")},
    // Table, column and type of the schema's own migrations.
    {QStringLiteral("app/database/migrations.cpp"),
     QStringLiteral("conn.execute_script(QStringLiteral(\"ALTER TABLE %1 ADD COLUMN %2 %3\").arg(table, name, definition));")},
    // An error message next to a PRAGMA, not SQL.
    {QStringLiteral("app/database/migrations.cpp"),
     QStringLiteral("throw Error(SQLITE_CORRUPT, QStringLiteral(\"Die Datenbankdatei ist beschädigt (%1).\").arg(verdict));")},
    // A compile-time number.
    {QStringLiteral("app/import_service/import_runs.cpp"),
     QStringLiteral("conn.execute(QStringLiteral(\"PRAGMA cache_size = -%1\").arg(IMPORT_CACHE_KIB));")},
    // The shared category query is a constant.
    {QStringLiteral("app/import_service/rule_matching.cpp"), QStringLiteral(".arg(QString::fromUtf8(reporting::CATEGORY_BASE_QUERY)),")},
    {QStringLiteral("app/import_service/rule_matching.cpp"), QStringLiteral(".arg(QString::fromUtf8(reporting::CATEGORY_BASE_QUERY)));")},
    {QStringLiteral("app/rule_service.cpp"), QStringLiteral(".arg(QString::fromUtf8(reporting::CATEGORY_BASE_QUERY)));")},
    // The rule column list is a constant.
    {QStringLiteral("app/rule_service.cpp"),
     QStringLiteral("QStringLiteral(\"SELECT %1 FROM rules WHERE id = ?\").arg(QString::fromLatin1(RULE_COLUMNS)), {rule_id});")},
    {QStringLiteral("app/rule_service.cpp"), QStringLiteral(".arg(QString::fromLatin1(RULE_COLUMNS)));")},
    // One of two fixed date expressions.
    {QStringLiteral("app/reporting/budget_evaluation.cpp"),
     QStringLiteral("QString query = QStringLiteral(\"SELECT MAX(%1) FROM transactions t\").arg(_date_column_expr(date_basis));")},
    // Column names from a fixed list; the search text is bound.
    {QStringLiteral("app/reporting/transaction_rows.cpp"),
     QStringLiteral("fields << QStringLiteral(\"COALESCE(t.%1, '') LIKE ?\").arg(QLatin1String(field));")},
    // Fixed joins, a WHERE clause of fixed conditions with ?, a ?-placeholder list.
    {QStringLiteral("app/reporting/transaction_rows.cpp"),
     QStringLiteral("QStringLiteral(\" FROM transactions t LEFT JOIN accounts a ON a.id = t.account_id\") + CATEGORY_JOINS;")},
    {QStringLiteral("app/reporting/transaction_rows.cpp"),
     QStringLiteral("return QStringLiteral(\" WHERE \") + conditions.join(QStringLiteral(\" AND \"));")},
    {QStringLiteral("app/reporting/transaction_rows.cpp"),
     QStringLiteral("split_flag + QStringLiteral(\" FROM transactions t\") + CATEGORY_JOINS + where")},
    {QStringLiteral("app/reporting/transaction_rows.cpp"),
     QStringLiteral("auto st = conn.prepare(SPLIT_QUERY + QStringLiteral(\" WHERE s.transaction_id IN (\") + placeholders +")},
};

}  // namespace

class TestSqlBinding : public QObject {
    Q_OBJECT
private slots:
    void sources_are_found() {
        const auto all = sources();
        QVERIFY2(all.size() > 50, qPrintable(app_root()));
        bool database_seen = false;
        for (const auto& source : all) database_seen |= source.name == QLatin1String("app/database.h");
        QVERIFY(database_seen);
    }

    void sql_text_is_built_from_fixed_pieces() {
        // A string literal joined to something that is not a literal.
        const QRegularExpression joined_after(QStringLiteral("\"\\s*\\)?\\s*\\+\\s*[A-Za-z_]"));
        const QRegularExpression joined_before(QStringLiteral("[A-Za-z_0-9\\)]\\s*\\+\\s*QStringLiteral\\(\""));
        QStringList found;
        std::set<std::pair<QString, QString>> used;
        for (const auto& source : sources()) {
            for (int i = 0; i < source.lines.size(); ++i) {
                const QString line = without_comment(source.lines[i]);
                QStringList window;
                for (int j = std::max(0, i - 4); j <= i; ++j) window << without_comment(source.lines[j]);
                const bool arg_into_sql = line.contains(QStringLiteral(".arg(")) &&
                                          SQL_WORD.match(window.join(QLatin1Char('\n'))).hasMatch();
                const bool joined_sql =
                    (joined_after.match(line).hasMatch() || joined_before.match(line).hasMatch()) &&
                    SQL_WORD.match(line).hasMatch();
                if (!arg_into_sql && !joined_sql) continue;
                const std::pair<QString, QString> key{source.name, line.trimmed()};
                if (REVIEWED.count(key)) {
                    used.insert(key);
                    continue;
                }
                found << QStringLiteral("%1:%2: %3").arg(source.name).arg(i + 1).arg(line.trimmed());
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        // Entries of code that is gone are dropped from the list.
        for (const auto& entry : REVIEWED) {
            QVERIFY2(used.count(entry), qPrintable(entry.first + QStringLiteral(": ") + entry.second));
        }
    }

    void no_shell_is_started() {
        const QRegularExpression shell(QStringLiteral(
            "\\b(std::)?system\\s*\\(|\\bpopen\\s*\\(|\\bstartCommand\\b|\\bexec[lv]p?e?\\s*\\(|"
            "\"(/bin/)?(ba)?sh\"|\"cmd(\\.exe)?\"|\"/c\"|\"-c\"|sh -c|cmd /c|ShellExecute|WinExec"));
        QStringList found;
        for (const auto& source : sources()) {
            for (int i = 0; i < source.lines.size(); ++i) {
                const QString line = without_comment(source.lines[i]);
                if (shell.match(line).hasMatch()) {
                    found << QStringLiteral("%1:%2: %3").arg(source.name).arg(i + 1).arg(line.trimmed());
                }
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    void processes_get_their_arguments_as_a_list() {
        // QProcess::start / startDetached with one string would let Qt split a
        // command line; every call must pass a program and an argument list.
        const QRegularExpression one_string(QStringLiteral("\\bstart(Detached)?\\s*\\(\\s*[^,()]+\\)\\s*;"));
        QStringList found;
        for (const auto& source : sources()) {
            for (int i = 0; i < source.lines.size(); ++i) {
                const QString line = without_comment(source.lines[i]);
                if (!line.contains(QStringLiteral("QProcess")) && !line.contains(QStringLiteral("process"))) continue;
                if (one_string.match(line).hasMatch()) {
                    found << QStringLiteral("%1:%2: %3").arg(source.name).arg(i + 1).arg(line.trimmed());
                }
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestSqlBinding)
#include "test_sql_binding.moc"
