#pragma once
// The start-up error box, and building the main window so that any error
// during its construction ends in that box instead of an abort.
#include "app/database.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class MainWindow;
class QSplashScreen;

namespace start_up {

// The file to import named on the command line (`arguments` without the
// program's own name): the first argument that is not an option, as an
// absolute path; empty when there is none. "--" ends the options.
QString file_to_open(const QStringList& arguments, const QString& working_directory);

// "Saldarium kann nicht starten"
QString error_title();
// The stage that failed, the data folder (left out when empty) and the error.
QString error_text(const QString& intro, const QString& folder, const QString& error);

// Closes the splash screen (may be null) and shows the box; unattended runs
// (SALDARIUM_NONINTERACTIVE_ERRORS set) get its content on stderr instead.
// Returns the program's exit code.
int fail_start(QSplashScreen* splash, const QString& intro, const QString& folder, const QString& error);

// What the start says while another program holds the database's write lock.
QString locked_database_text(const QString& technical);

// init_db_at_start. While another program holds the database past the wait,
// the box says so and offers "Erneut versuchen"; nothing when the start is to
// end (the user gave up, or the start-up box was shown).
std::optional<database::FileCheck> prepare_database(QSplashScreen* splash, const QString& data_dir);

// The window made by `build`; when that throws anything, the start-up box, and null.
std::unique_ptr<MainWindow> build_main_window(QSplashScreen* splash, const QString& data_dir,
                                              const std::function<std::unique_ptr<MainWindow>()>& build);

}  // namespace start_up
