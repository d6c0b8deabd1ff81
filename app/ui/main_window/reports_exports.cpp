// The Reports tab's two export actions.
#include "app/export_service.h"
#include "app/maintenance_service.h"
#include "app/settings_service.h"
#include "app/ui/guarded_slots.h"
#include "app/ui/main_window/reports_tab.h"
#include "app/ui/main_window/widgets.h"
#include "app/ui/prompts.h"
#include "app/ui/work_feedback.h"

#include <QFileInfo>

#include <exception>

namespace {

const QString FAILED_TITLE = QStringLiteral("Export fehlgeschlagen");
const QString DONE_TITLE = QStringLiteral("Export abgeschlossen");

// Makes the path absolute first, so that the message names the full location and the folder can be
// derived from it.
void report_done(QWidget* parent, const QString& written_path) {
    const QString path = QFileInfo(written_path).absoluteFilePath();
    const int chosen =
        prompts::choice(parent, DONE_TITLE, QStringLiteral("Die Auswertung wurde gespeichert:\n") + path,
                        {QStringLiteral("Öffnen"), QStringLiteral("Ordner öffnen"), QStringLiteral("Schließen")}, 0, 2);
    // Only the first two buttons lead to an action; any other result just ends the dialog.
    if (chosen != 0 && chosen != 1) return;
    // Opening happens after the export's own try block has ended, so a problem here is not
    // reported as a failed export. The title names the action that was chosen.
    guarded_slots::run(parent, chosen == 0 ? QStringLiteral("Datei öffnen") : QStringLiteral("Ordner öffnen"), [&] {
        maintenance_service::open_location(chosen == 0 ? path : QFileInfo(path).absolutePath());
    });
}

// Runs one export under a wait cursor and a progress dialog, which are gone
// before any message; a failure is shown under `failure_intro` and nothing else happens.
template <typename Export>
void run_export(QWidget* parent, const QString& progress_label, const QString& failure_intro, Export&& write) {
    // Declared outside the try block because the path is still needed after the progress dialog is
    // gone.
    QString written;
    try {
        // Must stay inside the try block: leaving it, normally or by an exception, destroys the
        // dialog before a handler or report_done() opens a message.
        work_feedback::Progress progress(parent, progress_label, false);
        // The path reported later is the one the export returns, not the one that was requested.
        written = write(progress.callback());
    } catch (const std::exception& error) {
        prompts::critical(parent, FAILED_TITLE, failure_intro + QLatin1Char('\n') + widgets::error_text(error));
        return;
    } catch (...) {
        prompts::critical(parent, FAILED_TITLE, failure_intro + QStringLiteral("\nUnbekannter Fehler"));
        return;
    }
    report_done(parent, written);
}

}  // namespace

// Loads the settings on each call, so a changed export folder counts for the next suggestion
// without reopening the tab. The period's dates go into the suggestion as well.
QString ReportsTab::_suggest_export_file(const QString& suffix) const {
    return export_service::suggest_export_file(suffix, settings_service::load_app_settings().export_directory,
                                               current_date_from(), current_date_to());
}

void ReportsTab::export_to_excel() {
    QString path =
        prompts::save_file_name(this, QStringLiteral("Excel-Datei speichern"),
                                _suggest_export_file(QStringLiteral("xlsx")), QStringLiteral("Excel-Dateien (*.xlsx)"));
    // An empty path means the dialog was cancelled. The test must come before the suffix is
    // handled, or a cancelled dialog could turn into a file name.
    if (path.isEmpty()) return;
    path = export_service::with_file_suffix(path, QStringLiteral(".xlsx"));
    run_export(this, QStringLiteral("Excel-Datei wird erstellt …"),
               QStringLiteral("Die Excel-Datei konnte nicht erstellt werden:"),
               [&](const export_service::ProgressCallback& progress) {
                   // Period, level and account are read from the tab when the export runs. The
                   // chart settings are not passed, unlike in the PDF export. Capturing by
                   // reference works because run_export() calls this function before it returns.
                   return export_service::export_summary_to_excel(path, current_date_from(), current_date_to(),
                                                                  current_report_level(), current_account_id(),
                                                                  progress);
               });
}

void ReportsTab::export_to_pdf() {
    QString path =
        prompts::save_file_name(this, QStringLiteral("PDF-Datei speichern"),
                                _suggest_export_file(QStringLiteral("pdf")), QStringLiteral("PDF-Dateien (*.pdf)"));
    if (path.isEmpty()) return;
    path = export_service::with_file_suffix(path, QStringLiteral(".pdf"));
    run_export(this, QStringLiteral("PDF-Datei wird erstellt …"),
               QStringLiteral("Die PDF-Datei konnte nicht erstellt werden:"),
               [&](const export_service::ProgressCallback& progress) {
                   // Also passes the chart's kind, scope and category selection. The selection
                   // goes in as last stored; selected_chart_rows(), which trims it to the
                   // available names, is not called here.
                   return export_service::export_summary_to_pdf(
                       path, current_date_from(), current_date_to(), current_chart_kind(), current_chart_scope(),
                       selected_chart_categories, current_report_level(), current_account_id(), progress);
               });
}
