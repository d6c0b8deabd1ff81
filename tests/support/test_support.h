#pragma once
// Shared test fixtures: a fresh temporary data folder per test case, fixture
// paths, and row counts for "nothing changed" checks.
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace test_support {

// Creates an empty temporary folder, points LOCALAPPDATA at it and (unless
// told otherwise) prepares the database. Restores nothing on destruction:
// the next fixture simply points LOCALAPPDATA elsewhere.
class DataFolder {
public:
    explicit DataFolder(bool init_database = true);
    QString root() const;      // the LOCALAPPDATA folder
    QString data_dir() const;  // root/Saldarium
    QString db_path() const;
    QString temp_path(const QString& name) const;  // a path inside root, for files a test writes
private:
    std::unique_ptr<QTemporaryDir> dir_;
};

QString fixture_path(const QString& name);
qint64 count_rows(const QString& table);
// Row counts of every table of the schema, for "the database is unchanged" checks.
QMap<QString, qint64> table_counts();
QByteArray read_file(const QString& path);
void write_file(const QString& path, const QByteArray& bytes);

}  // namespace test_support
