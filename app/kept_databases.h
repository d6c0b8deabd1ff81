#pragma once
// The databases a restore replaced, kept in the data folder under names with
// the date and time of the restore, so that the user can go back to any of
// the last few.
#include <QDateTime>
#include <QString>

#include <vector>

namespace kept_databases {

inline constexpr int KEPT_COUNT = 5;

struct KeptDatabase {
    QString path;
    QDateTime replaced_at;  // local time of the restore that replaced it
};

// A new, unused name for the database replaced at `when`:
// "saldarium.vor-wiederherstellung.YYYYMMDD_HHMMSS.db".
QString new_path(const QString& data_dir, const QDateTime& when);
// The kept databases of the data folder, newest first.
std::vector<KeptDatabase> list(const QString& data_dir);
// Removes all but the newest `keep`; gives the paths removed.
QStringList remove_older(const QString& data_dir, int keep = KEPT_COUNT);

}  // namespace kept_databases
