#pragma once
// The Excel template for cash and other manual bookings. The import reads it
// back like a bank file: sheet "Buchungen", headers known to the column map.
#include <QString>
#include <QStringList>

namespace export_service {

inline const QString DEFAULT_TEMPLATE_ACCOUNT = QStringLiteral("Kasse / Bar");
inline constexpr int TEMPLATE_PREFILLED_ROWS = 200;
inline const QStringList TEMPLATE_HEADERS = {QStringLiteral("Buchungstag"),
                                             QStringLiteral("Valutadatum"),
                                             QStringLiteral("Name Zahlungsbeteiligter"),
                                             QStringLiteral("Buchungstext"),
                                             QStringLiteral("Verwendungszweck"),
                                             QStringLiteral("Betrag"),
                                             QStringLiteral("Währung"),
                                             QStringLiteral("Konto"),
                                             QStringLiteral("Kategorie"),
                                             QStringLiteral("Notiz"),
                                             QStringLiteral("Belegnummer")};
extern const QStringList TEMPLATE_NOTES;  // the sixteen lines of "Hinweise"

// Writes the template; without accounts the only account is "Kasse / Bar".
// Returns the path written.
QString export_manual_bookings_template(const QString& file_path, const QStringList& categories = {},
                                        const QStringList& accounts = {});

// The lists the main window passes: paths of the active categories and names
// of the active accounts ("Kasse / Bar" when there is none).
QStringList template_category_paths();
QStringList template_account_names();

// "manuelle_buchungen_vorlage_YYYYMMDD_HHMMSS.xlsx" from the local time now.
QString suggest_template_file_name();

}  // namespace export_service
