/*
 * Carries out the data file actions as straight sequences: ask for a path, run the maintenance
 * call, report the result. An empty path means the user cancelled and ends the action silently.
 * Maintenance calls go through one guarded helper, and a false result from it skips the refresh
 * and the success message that would follow. The functions keep no state between calls; the parent
 * widget, export directory and refresh callback come from the caller.
 */
#include "app/ui/main_window/file_actions.h"

#include "app/config.h"
#include "app/maintenance_service.h"
#include "app/ui/dialogs/manage_accounts_dialog.h"
#include "app/ui/dialogs/restore_choice_dialog.h"
#include "app/ui/guarded_slots.h"
#include "app/ui/main_window/widgets.h"
#include "app/ui/prompts.h"

#include <QDir>
#include <QFileInfo>

namespace file_actions {
namespace {

// Runs a maintenance call; friendly errors under `title`, others as
// unexpected errors of `action`. False when the action must stop.
template <typename Call>
bool run_maintenance(QWidget* parent, const QString& title, const QString& action, Call&& call) {
    // The braces take the action first and the title second, the reverse of this function's own
    // parameter order.
    return guarded_slots::run(parent, {action, title}, std::forward<Call>(call));
}

}  // namespace

void create_backup(QWidget* parent, const QString& export_directory) {
    using namespace maintenance_service;
    // In the user's export folder: a bare name would start in the working directory, "/" from a menu launch.
    const QString folder = config::get_default_export_dir(export_directory);
    const QString path = prompts::save_file_name(parent, QStringLiteral("Datensicherung speichern"),
                                                 QDir(folder).filePath(default_backup_filename()), BACKUP_FILE_FILTER);
    if (path.isEmpty()) return;
    QString written;
    // The lambda fills `written` by reference, so the path is only meaningful once the helper has
    // returned true.
    if (!run_maintenance(parent, QStringLiteral("Datensicherung nicht möglich"),
                         QStringLiteral("Datensicherung erstellen"), [&] { written = create_database_backup(path); })) {
        return;
    }
    prompts::information(parent, QStringLiteral("Datensicherung erstellt"),
                         QStringLiteral("Die Sicherung wurde gespeichert:\n") + written);
}

namespace {

// One of the kept earlier databases or another file; empty when the user cancelled.
QString choose_restore_source(QWidget* parent, const QString& export_directory) {
    // The choice dialog appears only if there are kept databases; otherwise the file dialog opens
    // directly.
    const auto kept = maintenance_service::kept_databases();
    if (!kept.empty()) {
        RestoreChoiceDialog choice(parent, kept);
        if (prompts::exec_dialog(choice) != QDialog::Accepted) return QString();
        // Accepting with an empty path means another file is wanted, so control falls through to
        // the file dialog below. Cancelling has already returned above, which keeps the two cases
        // apart.
        if (!choice.chosen_path().isEmpty()) return choice.chosen_path();
    }
    return prompts::open_file_name(parent, QStringLiteral("Datensicherung auswählen"),
                                   config::get_default_export_dir(export_directory),
                                   maintenance_service::BACKUP_FILE_FILTER);
}

}  // namespace

// Nothing is replaced until a source is chosen and the question is answered with Yes. Every
// earlier exit leaves the database and the tabs as they were.
void restore_backup(QWidget* parent, const QString& export_directory, const std::function<void()>& refresh_all) {
    using namespace maintenance_service;
    const QString path = choose_restore_source(parent, export_directory);
    if (path.isEmpty()) return;
    const auto answer = prompts::question(parent, QStringLiteral("Datensicherung wiederherstellen?"),
                                          QStringLiteral("Die aktuelle lokale Datenbank wird dabei überschrieben. "
                                                         "Fortfahren?"),
                                          QMessageBox::No);
    // Comparing with Yes, not No, makes any other answer stop the restore as well.
    if (answer != QMessageBox::Yes) return;
    QString restored;
    QString kept;
    if (!run_maintenance(parent, QStringLiteral("Wiederherstellung nicht möglich"),
                         QStringLiteral("Datensicherung wiederherstellen"),
                         [&] { restored = restore_database_from_backup(path, &kept); })) {
        return;
    }
    // The refresh comes before the success message, so the views are reloaded from the restored
    // data first. The check is needed because calling an empty std::function throws.
    if (refresh_all) refresh_all();
    QString text = QStringLiteral("Die lokale Datenbank wurde wiederhergestellt:\n") + restored;
    // `kept` stays empty unless the restore reports where it put the replaced database; the
    // paragraph about it is then left out.
    if (!kept.isEmpty()) {
        text += QStringLiteral("\n\nDie bisherige Datenbank wurde aufbewahrt:\n") + QDir::toNativeSeparators(kept) +
                QStringLiteral(
                    "\n\nAufbewahrt werden die letzten fünf ersetzten Datenbanken, ältere werden entfernt. "
                    "Unter „Datensicherung wiederherstellen“ können Sie zu ihnen zurückkehren.");
    }
    prompts::information(parent, QStringLiteral("Wiederherstellung abgeschlossen"), text);
}

void open_data_folder(QWidget* parent) {
    // The result can be ignored, as no step follows that depends on it.
    run_maintenance(parent, QStringLiteral("Datenordner nicht verfügbar"), QStringLiteral("Datenordner öffnen"),
                    [] { maintenance_service::open_data_directory(); });
}

void manage_accounts(QWidget* parent, const std::function<void()>& refresh_all) {
    ManageAccountsDialog dialog(parent);
    prompts::exec_dialog(dialog);
    // Runs without looking at the dialog's result, so a cancelled dialog refreshes too.
    if (refresh_all) refresh_all();
}

}  // namespace file_actions
