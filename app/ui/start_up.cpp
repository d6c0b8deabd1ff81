/*
 * Takes the program from preparing the database to a built main window and turns failures on the
 * way into one German message. Both stages report through fail_start, ignore the exit code it
 * returns and hand back an empty result, which tells the caller to end the start. Choosing the
 * file named on the command line is separate and touches neither stage.
 */
#include "app/ui/start_up.h"

#include "app/config.h"
#include "app/ui/main_window/main_window.h"
#include "app/ui/main_window/widgets.h"
#include "app/ui/prompts.h"

#include <QDir>
#include <QSplashScreen>
#include <QUrl>

#include <cstdio>
#include <exception>

namespace start_up {

QString error_title() { return config::APP_DISPLAY_NAME + QStringLiteral(" kann nicht starten"); }

QString error_text(const QString& intro, const QString& folder, const QString& error) {
    QString text = intro;
    if (!folder.isEmpty()) text += QStringLiteral("\n\nDatenordner: ") + QDir::toNativeSeparators(folder);
    text += QStringLiteral("\n\nFehler: ") + error + QStringLiteral("\n\nDie Anwendung wird beendet.");
    return text;
}

int fail_start(QSplashScreen* splash, const QString& intro, const QString& folder, const QString& error) {
    // A splash screen stays on top of other windows and could cover the box.
    if (splash) splash->close();
    const QString title = error_title();
    const QString text = error_text(intro, folder, error);
    // A box nobody can close would hang scripts and tests.
    if (qEnvironmentVariableIsSet("SALDARIUM_NONINTERACTIVE_ERRORS")) {
        // Written with fputs, not as a format string, so a percent sign in a path or error is
        // printed as it is.
        std::fputs(qUtf8Printable(title + QStringLiteral("\n") + text + QStringLiteral("\n")), stderr);
        return 1;
    }
    prompts::critical(nullptr, title, text);
    return 1;
}

QString locked_database_text(const QString& technical) {
    return QStringLiteral(
               "Die Datenbank wird gerade von einem anderen Programm verwendet, zum Beispiel von einer "
               "zweiten geöffneten Saldarium-Instanz oder einem Sicherungsprogramm. Bitte beenden Sie "
               "dort den laufenden Vorgang und wählen Sie dann „Erneut versuchen“.\n\n"
               "Technische Angabe: ") +
           technical;
}

std::optional<database::FileCheck> prepare_database(QSplashScreen* splash, const QString& data_dir) {
    const QString intro = QStringLiteral("Die Datenbank konnte nicht vorbereitet werden.");
    // There is no limit on attempts: only success, another kind of error, an unattended run or the
    // user's refusal ends the loop.
    for (;;) {
        try {
            return database::init_db_at_start();
        } catch (const database::Error& error) {
            // This handler must stand before the one for std::exception, which would also catch
            // database::Error and end the start without offering a retry.
            if (!error.is_busy()) {
                fail_start(splash, intro, data_dir, widgets::error_text(error));
                return std::nullopt;
            }
            const QString text = locked_database_text(QString::fromUtf8(error.what()));
            // Nobody could answer the question in an unattended run, so a busy database ends the
            // start at once. Any value of the variable counts, even "0".
            if (qEnvironmentVariableIsSet("SALDARIUM_NONINTERACTIVE_ERRORS")) {
                fail_start(splash, intro, data_dir, text);
                return std::nullopt;
            }
            // Hidden and not closed for good, because a retry shows it again.
            if (splash) splash->hide();
            const int answer = prompts::choice(nullptr, error_title(), text,
                                               {QStringLiteral("Erneut versuchen"), QStringLiteral("Beenden")}, 0, 1);
            // Index 0 is the retry button; "Beenden" and Escape both give 1. No second box
            // follows, since the user has just read the reason.
            if (answer != 0) return std::nullopt;
            if (splash) splash->show();
        } catch (const std::exception& error) {
            fail_start(splash, intro, data_dir, widgets::error_text(error));
            return std::nullopt;
        }
    }
}

std::unique_ptr<MainWindow> build_main_window(QSplashScreen* splash, const QString& data_dir,
                                              const std::function<std::unique_ptr<MainWindow>()>& build) {
    const QString intro = QStringLiteral("Das Hauptfenster konnte nicht aufgebaut werden.");
    try {
        return build();
    } catch (const std::exception& error) {
        fail_start(splash, intro, data_dir, widgets::error_text(error));
    } catch (...) {
        // Something thrown that is no std::exception carries no text to show, but it must not
        // leave this function either.
        fail_start(splash, intro, data_dir, QStringLiteral("Unbekannter Fehler"));
    }
    return nullptr;
}

QString file_to_open(const QStringList& arguments, const QString& working_directory) {
    bool options_ended = false;
    for (const QString& argument : arguments) {
        if (argument.isEmpty()) continue;
        if (!options_ended && argument == QLatin1String("--")) {
            // Only the first "--" is dropped. From then on a leading dash belongs to the name, so
            // "--" followed by "-x.csv" gives the file "-x.csv".
            options_ended = true;
            continue;
        }
        // Options of the desktop or of Qt ("-style", "--session") are no file names.
        if (!options_ended && argument.startsWith(QLatin1Char('-'))) continue;
        // A file manager may hand over a URL of a local file.
        const QUrl url(argument);
        const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
        // With the working directory "/home/u", "../in/x.csv" becomes "/home/in/x.csv"; an
        // absolute path ignores the working directory.
        return QDir::cleanPath(QDir(working_directory).absoluteFilePath(path));
    }
    return {};
}

}  // namespace start_up
