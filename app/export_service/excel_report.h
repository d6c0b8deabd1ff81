#pragma once
// The report workbook of the Reports tab and the pieces it shares with the PDF
// report and the manual bookings template: headers, styles, totals, file names.
#include "app/export_service/xlsx_writer.h"
#include "app/formatting.h"
#include "app/reporting/transaction_rows.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace export_service {

// One implementation with the tabs.
using formatting::format_euro;
using formatting::iso_to_display;
using formatting::KIND_LABELS;
using formatting::make_period_text;
QString kind_label(const QString& kind);  // unknown kinds as stored

inline const QStringList SUMMARY_HEADERS = {QStringLiteral("Kategorie"), QStringLiteral("Typ"),
                                            QStringLiteral("Buchungen"), QStringLiteral("Summe")};
// The gross parts beside each row's net sum.
inline const QStringList GROSS_HEADERS = {QStringLiteral("Einnahmen"), QStringLiteral("Ausgaben")};
inline const QStringList DETAIL_HEADERS = {QStringLiteral("ID"),
                                           QStringLiteral("Buchungstag"),
                                           QStringLiteral("Valutadatum"),
                                           QStringLiteral("Name Zahlungsbeteiligter"),
                                           QStringLiteral("IBAN Zahlungsbeteiligter"),
                                           QStringLiteral("BIC (SWIFT-Code) Zahlungsbeteiligter"),
                                           QStringLiteral("Buchungstext"),
                                           QStringLiteral("Verwendungszweck"),
                                           QStringLiteral("Betrag"),
                                           QStringLiteral("Währung"),
                                           QStringLiteral("Saldo nach Buchung"),
                                           QStringLiteral("Kategorie"),
                                           QStringLiteral("Manuell geändert")};
inline const QStringList BUDGET_SHEET_HEADERS = {
    QStringLiteral("Kategorie"),         QStringLiteral("Budget Monat"),   QStringLiteral("Ist akt. Monat"),
    QStringLiteral("Abw. akt. Monat"),   QStringLiteral("Budget Quartal"), QStringLiteral("Ist akt. Quartal"),
    QStringLiteral("Abw. akt. Quartal"), QStringLiteral("Budget Jahr"),    QStringLiteral("Ist Jahr"),
    QStringLiteral("Abw. Jahr")};

inline const QString AMOUNT_FORMAT = QStringLiteral("#,##0.00 €;[Red]-#,##0.00 €");
inline const QString BUDGET_AMOUNT_FORMAT = QStringLiteral("#,##0.00 [$€-407]");

// Cell styles (colours 0xRRGGBB).
inline constexpr std::uint32_t HEADER_FILL = 0x1F4E78;
inline constexpr std::uint32_t HEADER_FONT_COLOR = 0xFFFFFF;
inline constexpr double TITLE_FONT_SIZE = 14;
inline constexpr std::uint32_t SUBTITLE_FONT_COLOR = 0x666666;
inline constexpr std::uint32_t THIN_BORDER_COLOR = 0xD9D9D9;
xlsx::CellStyle header_fill_font();  // HEADER_FILL + HEADER_FONT
xlsx::CellStyle header_style();      // plus centred and THIN_BORDER
xlsx::CellStyle title_style();
xlsx::CellStyle subtitle_style();

// Gross income and expenses: the income and the expense parts of every row. The one
// computation of "Einnahmen gesamt" and "Ausgaben gesamt" for the tab and both exports.
struct Totals {
    double income_total = 0;
    double expense_total = 0;  // negative
    double saldo = 0;
};
Totals calculate_totals(const std::vector<reporting::CategorySummaryRow>& rows);

// "Zeitraum nach Valutadatum: … | Ebene: n"
QString report_period_line(const std::optional<QString>& date_from, const std::optional<QString>& date_to,
                           int report_level);
// "Auswertung März 2025", "Auswertung 01.03.2025 bis 15.03.2025", "Auswertung aller Buchungen".
QString report_title(const std::optional<QString>& date_from, const std::optional<QString>& date_to);
// "Exportiert am: DD.MM.YYYY HH:MM:SS", local time now.
QString exported_at_line();

// Told (done, total) as the work goes on; the answer (go on or not) is ignored
// by work that cannot stop half-way.
using ProgressCallback = std::function<bool(qint64, qint64)>;

// Writes the four-sheet report workbook; returns the path. `progress` hears
// the rows of the bookings sheet written.
QString export_summary_to_excel(const QString& file_path, const std::optional<QString>& date_from = std::nullopt,
                                const std::optional<QString>& date_to = std::nullopt, int report_level = 3,
                                std::optional<qint64> account_id = std::nullopt, const ProgressCallback& progress = {});

// "Saldarium_Auswertung_<period>.<suffix>", the period as the name of what the
// file holds: "2025-03" (a month), "2025-Q1", "2025", "2025-03-05_bis_2025-04-20",
// "ab_…", "bis_…", or "gesamt" without bounds.
QString suggest_export_file_name(const QString& suffix, const std::optional<QString>& date_from = std::nullopt,
                                 const std::optional<QString>& date_to = std::nullopt);
// The suggested file in the default export folder (the setting `export_directory`, may be empty).
QString suggest_export_file(const QString& suffix, const QString& export_directory,
                            const std::optional<QString>& date_from = std::nullopt,
                            const std::optional<QString>& date_to = std::nullopt);
// Appends `suffix` (".xlsx") unless the name already ends with it, compared without case.
QString with_file_suffix(const QString& path, const QString& suffix);

}  // namespace export_service
