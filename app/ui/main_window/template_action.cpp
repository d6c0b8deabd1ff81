/*
 * Asks for a target path, has the export service write the Excel template there, and reports
 * success or failure to the user in a dialog.
 */
#include "app/ui/main_window/template_action.h"

#include "app/config.h"
#include "app/export_service.h"
#include "app/settings_service.h"
#include "app/ui/main_window/widgets.h"
#include "app/ui/prompts.h"

#include <QDir>

QString with_xlsx_ending(const QString& path) {
    // "Liste.XLSX" stays as it is, while "Liste.xls" becomes "Liste.xls.xlsx": another ending is
    // kept, not replaced.
    return path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".xlsx");
}

void create_manual_booking_template(QWidget* parent) {
    const QString folder = config::get_default_export_dir(settings_service::load_app_settings().export_directory);
    const QString suggested = QDir(folder).filePath(export_service::suggest_template_file_name());
    QString path = prompts::save_file_name(parent, QStringLiteral("Excel-Vorlage für manuelle Buchungen speichern"),
                                           suggested, QStringLiteral("Excel-Dateien (*.xlsx)"));
    // Must come before the ending is added: an empty path would turn into ".xlsx" and no longer be
    // recognised as no choice.
    if (path.isEmpty()) return;
    path = with_xlsx_ending(path);
    try {
        // The category paths and account names are fetched inside the try as well, so a
        // std::exception from either ends in the error dialog below. The success message shows the
        // path returned here, not the one asked for.
        const QString written = export_service::export_manual_bookings_template(
            path, export_service::template_category_paths(), export_service::template_account_names());
        prompts::information(parent, QStringLiteral("Excel-Vorlage erstellt"),
                             QStringLiteral("Die Vorlage für manuelle Buchungen wurde erstellt:\n%1\n\n"
                                            "Sie können darin Kassenzettel, Barausgaben oder manuelle "
                                            "Einnahmen/Ausgaben erfassen.")
                                 .arg(written));
    } catch (const std::exception& error) {
        prompts::critical(
            parent, QStringLiteral("Vorlage konnte nicht erstellt werden"),
            QStringLiteral("Die Excel-Vorlage konnte nicht erstellt werden:\n%1").arg(widgets::error_text(error)));
    }
}
