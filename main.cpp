// Entry point: splash screen, style sheet, database, main window.
#include "app/config.h"
#include "app/database.h"
#include "app/native_paths.h"
#include "app/temporary_files.h"
#include "app/ui/branding.h"
#include "app/ui/guarded_application.h"
#include "app/ui/lock_wait.h"
#include "app/ui/main_window/main_window.h"
#include "app/ui/main_window/widgets.h"
#include "app/ui/qt_translations.h"
#include "app/ui/start_up.h"
#include "app/ui/style.h"

#include <QDir>
#include <QFont>
#include <QSplashScreen>
#include <QTimer>

#include <exception>
#include <memory>
#include <optional>

int main(int argc, char** argv) {
    // Qt sees the program name only; the one argument read here is a file to import.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
#if defined(Q_OS_WIN)
        arguments << QString::fromLocal8Bit(argv[i]);
#else
        // From the bytes: a file name that is no UTF-8 must still open.
        arguments << native_paths::from_native(QByteArray(argv[i]));
#endif
    }
    static char fallback_name[] = "saldarium";
    static char* qt_argv[] = {argc > 0 && argv[0] ? argv[0] : fallback_name, nullptr};
    static int qt_argc = 1;

    GuardedApplication app(qt_argc, qt_argv);
    app.setApplicationName(config::APP_DISPLAY_NAME);
    app.setWindowIcon(branding::get_brand_icon());
    app.setFont(QFont(QStringLiteral("Segoe UI"), 10));
    lock_wait::install();
    // Qt's own buttons and file dialogs in German, like the rest of the window.
    qt_translations::install_german(app);

    QSplashScreen splash(branding::build_splash_pixmap(), Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
    splash.setFont(QFont(QStringLiteral("Segoe UI"), 11));
    splash.show();
    branding::show_splash_message(app, splash, QStringLiteral("Anwendung wird geladen \u2026"));

    app.setStyleSheet(style::APP_STYLESHEET);

    // Everything is linked into the executable; there is nothing left to load.
    branding::show_splash_message(app, splash, QStringLiteral("Module werden geladen \u2026"));

    branding::show_splash_message(app, splash, QStringLiteral("Datenbank wird vorbereitet \u2026"));
    QString data_dir;
    try {
        data_dir = config::get_data_dir();
    } catch (const std::exception& error) {
        return start_up::fail_start(&splash, QStringLiteral("Der Datenordner konnte nicht angelegt werden."), QString(),
                                    widgets::error_text(error));
    }
    // Temporary files of a backup, export or restore that was killed halfway.
    temporary_files::remove_stale();
    const QString database_intro = QStringLiteral("Die Datenbank konnte nicht vorbereitet werden.");
    // The damaged-file check may still run while the window is built; it is
    // waited for before anything is shown, and its refusal comes first.
    std::optional<database::FileCheck> prepared = start_up::prepare_database(&splash, data_dir);
    if (!prepared) return 1;
    database::FileCheck file_check = std::move(*prepared);
    QString refusal;
    auto refused = [&file_check, &refusal] {
        try {
            file_check.finish();
        } catch (const std::exception& error) {
            refusal = widgets::error_text(error);
        }
        return !refusal.isEmpty();
    };

    branding::show_splash_message(app, splash, QStringLiteral("Oberfläche wird aufgebaut \u2026"));
    // Building the window reads the database; a lock held by another instance
    // or a full disk ends in the start-up box, never in an abort.
    std::unique_ptr<MainWindow> window =
        start_up::build_main_window(&splash, data_dir, [&refused]() -> std::unique_ptr<MainWindow> {
            try {
                return std::make_unique<MainWindow>();
            } catch (...) {
                // A damaged file explains a failed construction better than the failure itself.
                if (refused()) return nullptr;
                throw;
            }
        });
    if (refusal.isEmpty() && refused()) window.reset();
    if (!refusal.isEmpty()) return start_up::fail_start(&splash, database_intro, data_dir, refusal);
    if (!window) return 1;

    branding::show_splash_message(app, splash,
                                  QStringLiteral("Fast fertig \u2013 Menüs und Auswertung werden aktiviert \u2026"));

    window->show();
    splash.finish(window.get());
    // Queued: the window paints first, then the import of a file given to the
    // program, or else the short help, opens above it.
    const QString file = start_up::file_to_open(arguments, QDir::currentPath());
    QTimer::singleShot(0, window.get(), [&window, file] {
        if (file.isEmpty()) {
            window->show_start_help_if_wanted();
        } else {
            window->import_file_at(file);
        }
    });
    app.exec();
    return 0;
}
