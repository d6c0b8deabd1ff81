#pragma once
// Backup and restore of the database file, and opening the data folder.
#include <QString>

#include <stdexcept>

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
// Replaces the database file with a checked and migrated copy of source_path;
// the replaced one is kept at previous_database_path(). Returns the database path.
QString restore_database_from_backup(const QString& source_path);
// Where a restore keeps the database it replaced.
QString previous_database_path();
void open_data_directory();
// Opens a file or folder as the desktop does (its own program, the file manager).
void open_location(const QString& path);

}  // namespace maintenance_service

using maintenance_service::MaintenanceErrorFriendly;
