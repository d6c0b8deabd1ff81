#pragma once
// Menu actions of the main window around the data file: backup, restore,
// opening the data folder, and the account management.
#include <QString>

#include <functional>

class QWidget;

namespace file_actions {

// "Datensicherung erstellen": save dialog with the proposed name in the default
// export folder of `export_directory`, copy, result box.
void create_backup(QWidget* parent, const QString& export_directory = QString());
// "Datensicherung wiederherstellen": file dialog in the default export folder
// of `export_directory`, question (default No), restore, then refresh_all.
void restore_backup(QWidget* parent, const QString& export_directory, const std::function<void()>& refresh_all);
// "Datenordner öffnen".
void open_data_folder(QWidget* parent);
// "Konten verwalten": the management dialog, then refresh_all however it was closed.
void manage_accounts(QWidget* parent, const std::function<void()>& refresh_all);

}  // namespace file_actions
