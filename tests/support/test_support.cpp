/*
 * Gives a test its own data root and the helpers that check what happened in it. The constructor
 * redirects LOCALAPPDATA before it prepares the database, and the path methods derive from that
 * same temporary folder, so the fixture must outlive every use of its paths. table_counts runs
 * count_rows over a fixed list of tables, and a test compares the map taken before an action with
 * the one taken after it.
 */
#include "support/test_support.h"

#include "app/config.h"
#include "app/database.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace test_support {

DataFolder::DataFolder(bool init_database) : dir_(std::make_unique<QTemporaryDir>()) {
    if (!dir_->isValid()) qFatal("cannot create a temporary folder");
    qputenv("LOCALAPPDATA", QFile::encodeName(dir_->path()));
    if (init_database) database::init_db();
}

QString DataFolder::root() const { return dir_->path(); }
QString DataFolder::data_dir() const { return QDir(dir_->path()).filePath(config::APP_NAME); }
QString DataFolder::db_path() const { return QDir(data_dir()).filePath(QStringLiteral("saldarium.db")); }
QString DataFolder::temp_path(const QString& name) const { return QDir(dir_->path()).filePath(name); }

QString fixture_path(const QString& name) { return QDir(QStringLiteral(SALDARIUM_FIXTURES_DIR)).filePath(name); }

qint64 count_rows(const QString& table) {
    // Table names come from the test code itself, never from input.
    auto row = database::fetch_one(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table));
    // COUNT(*) gives 0 for an empty table, so -1 stands apart as the sign that no row came back.
    return row ? row->at(0).toLongLong() : -1;
}

QMap<QString, qint64> table_counts() {
    QMap<QString, qint64> counts;
    for (const char* table :
         {"accounts", "imports", "categories", "rules", "transactions", "transaction_splits", "budgets", "settings"}) {
        counts.insert(QString::fromLatin1(table), count_rows(QString::fromLatin1(table)));
    }
    return counts;
}

QByteArray read_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

}  // namespace test_support
