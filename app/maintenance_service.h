#pragma once
// Backup and restore of the database file, and opening the data folder.
#include "app/kept_databases.h"

#include <QString>

#include <stdexcept>
#include <vector>

namespace maintenance_service {

// An expected failure with a finished German message for the user.
class MaintenanceErrorFriendly : public std::runtime_error {
public:
    explicit MaintenanceErrorFriendly(const QString& message);
    QString message() const { return message_; }

private:
    QString message_;
};

inline const QString BACKUP_FILE_FILTER = QStringLiteral("Datenbank-Sicherungen (*.db *.bak *.sqlite *.sqlite3)");

// "saldarium_backup_YYYYMMDD_HHMMSS.db" from the local time.
QString default_backup_filename();
// Writes a consistent copy of the database to target_path (exactly that name)
// and returns it. An older file of that name stays intact when this fails.
QString create_database_backup(const QString& target_path);
// Replaces the database file with a checked and migrated copy of the committed
// state of source_path (its rollback journal or write-ahead log beside it
// taken into account). The replaced one is kept under a dated name, given in
// kept_path (empty when there was none); only the last five are kept.
// Returns the database path.
QString restore_database_from_backup(const QString& source_path, QString* kept_path = nullptr);
// The databases earlier restores replaced, newest first.
std::vector<kept_databases::KeptDatabase> kept_databases();
void open_data_directory();
// Opens a file or folder as the desktop does (its own program, the file manager).
void open_location(const QString& path);

}  // namespace maintenance_service

using maintenance_service::MaintenanceErrorFriendly;
