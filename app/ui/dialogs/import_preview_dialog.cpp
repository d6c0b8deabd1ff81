/*
 * Shows a prepared import preview and lets the user go on or cancel; it neither reads the file nor
 * imports anything. The constructor turns the ImportPreviewResult into a column of labels and a
 * table, where preview_column_label translates the headers and shown_value formats the cells.
 * Labels for the layout, a balance contradiction and unreadable rows are created only when there
 * is something to say, so their pointers stay null otherwise and must be checked before use. The
 * two buttons just accept or reject, and the caller acts on the result.
 */
#include "app/ui/dialogs/import_preview_dialog.h"

#include "app/formatting.h"

#include "app/import_service/statement_files.h"
#include "app/formatting.h"
#include "app/transactions_columns.h"
#include "app/ui/main_window/widgets.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// "erste Zeile", "erste 20 Zeilen", "keine Zeilen".
QString preview_rows_text(qint64 rows) {
    if (rows <= 0) return QStringLiteral("keine Zeilen");
    // The singular drops the number in German, so it cannot go through the counted form below.
    if (rows == 1) return QStringLiteral("erste Zeile");
    return QStringLiteral("erste ") + formatting::count_text(rows, QStringLiteral("Zeile"), QStringLiteral("Zeilen"));
}

}  // namespace

namespace {

// The booking fields of the file shown under the bookings table's own headers.
const QStringList LABELLED_COLUMNS = {
    QStringLiteral("booking_date"),  QStringLiteral("value_date"), QStringLiteral("party_name"),
    QStringLiteral("party_iban"),    QStringLiteral("party_bic"),  QStringLiteral("booking_text"),
    QStringLiteral("purpose"),       QStringLiteral("amount"),     QStringLiteral("currency"),
    QStringLiteral("balance_after"),
};

// The template's own columns, which the bookings table does not show as such.
const std::vector<std::pair<QString, QString>> OPTIONAL_LABELS = {
    {QStringLiteral("category_name"), QStringLiteral("Kategorie")},
    {QStringLiteral("account_name"), QStringLiteral("Konto")},
    {QStringLiteral("note"), QStringLiteral("Notiz")},
    {QStringLiteral("receipt_number"), QStringLiteral("Belegnummer")},
};

// A date or amount as the bookings tab shows it; other cells as read.
QString shown_value(const QString& column, const QString& raw,
                    const std::optional<import_service::TransactionRecord>& record) {
    // Picks the display text of one cell. Without a parsed record the file's own text is the only
    // thing to show. A record whose date or balance is absent falls through to the raw text as
    // well, so the user still sees what the file holds.
    if (!record) return raw;
    if (column == QLatin1String("booking_date") && record->booking_date) {
        return formatting::format_date_display(*record->booking_date);
    }
    if (column == QLatin1String("value_date") && record->value_date) {
        return formatting::format_date_display(*record->value_date);
    }
    // Unlike the dates and the balance, the amount is not optional in a record, so it is formatted
    // whenever a record exists.
    if (column == QLatin1String("amount")) return formatting::format_euro(record->amount);
    if (column == QLatin1String("balance_after") && record->balance_after) {
        return formatting::format_euro(*record->balance_after);
    }
    return raw;
}

}  // namespace

// Looks first among the template's own columns, then among the bookings table's headers, and
// otherwise returns the name unchanged. So "category_name" becomes "Kategorie", "amount" gets the
// header of the bookings table, and a column known to neither keeps the name it came with.
QString preview_column_label(const QString& column) {
    for (const auto& [name, label] : OPTIONAL_LABELS) {
        if (name == column) return label;
    }
    const int index = transactions_columns::column_index(column);
    // Both tests are needed: a negative index must not reach the array below, and a bookings
    // column outside LABELLED_COLUMNS keeps its internal name even though a header exists for it.
    if (index < 0 || !LABELLED_COLUMNS.contains(column)) return column;
    return transactions_columns::COLUMNS[size_t(index)].header;
}

namespace {

QLabel* make_label(QWidget* parent, const QString& name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // File names and headers come from outside: never read them as HTML.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// Builds a heading, up to 20 rows and a closing count. For 23 rows that is the heading, 20 lines
// and "… und 3 weitere"; for exactly 20 the last line is left out. An empty vector would still
// give the heading, so the constructor checks for rows first.
QString unreadable_rows_text(const std::vector<import_service::UnreadableRow>& rows) {
    constexpr size_t SHOWN = 20;
    QStringList lines;
    lines << QStringLiteral("Diese Zeilen können nicht gelesen werden und werden nicht importiert:");
    for (size_t i = 0; i < rows.size() && i < SHOWN; ++i) lines << rows[i].text();
    // The comparison also protects the subtraction, which is unsigned and would wrap around for
    // fewer than 20 rows.
    if (rows.size() > SHOWN) lines << QStringLiteral("… und %1 weitere").arg(rows.size() - SHOWN);
    return lines.join(QLatin1Char('\n'));
}

ImportPreviewDialog::ImportPreviewDialog(const import_service::ImportPreviewResult& preview, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("importPreviewDialog"));
    setWindowTitle(QStringLiteral("Import-Vorschau"));
    resize(1200, 650);

    auto* layout = new QVBoxLayout(this);
    // All three values go into one arg call, which replaces the markers in a single pass. With
    // chained calls a file name containing "%2" would be filled in by the next value.
    file_label = make_label(this, QStringLiteral("previewFileLabel"),
                            QStringLiteral("Datei: %1 | Zeilen insgesamt: %2 | Vorschau: %3")
                                .arg(preview.file_name, formatting::format_number(double(preview.row_count)),
                                     preview_rows_text(qint64(preview.preview_rows.size()))));
    options_label = make_label(this, QStringLiteral("previewOptionsLabel"),
                               QStringLiteral("Aktive Import-Einstellungen: ") + preview.options_description);
    hint_label = make_label(this, QStringLiteral("previewHintLabel"),
                            QStringLiteral("Bitte prüfen Sie vor dem Import, ob Spalten, Texte, Beträge und "
                                           "Datumswerte korrekt aussehen."));
    layout->addWidget(file_label);
    layout->addWidget(options_label);
    // Without a layout name there is no label, and the skipped counts below, which are appended to
    // its text, are not shown either.
    if (!preview.layout_name.isEmpty()) {
        QString format = import_service::detected_format_text(preview.layout_name, preview.header_line,
                                                              preview.detected_encoding, preview.detected_separator);
        if (preview.pending_skipped > 0) {
            // The noun and the verb change together with the count: 1 gives "1 vorgemerkter Umsatz
            // wird übersprungen.", 3 gives "3 vorgemerkte Umsätze werden übersprungen."
            format +=
                QStringLiteral(" | %1 %2 übersprungen.")
                    .arg(formatting::format_number(double(preview.pending_skipped)),
                         formatting::number_form(preview.pending_skipped, QStringLiteral("vorgemerkter Umsatz wird"),
                                                 QStringLiteral("vorgemerkte Umsätze werden")));
        }
        if (preview.cancelled_skipped > 0) {
            format += QStringLiteral(" | %1 stornierte oder abgelehnte Umsätze werden übersprungen.")
                          .arg(preview.cancelled_skipped);
        }
        layout_label = make_label(this, QStringLiteral("previewLayoutLabel"), format);
        layout->addWidget(layout_label);
    }
    if (!preview.balance_warning.isEmpty()) {
        // Said before the user decides: the file may still be imported.
        balance_label = make_label(this, QStringLiteral("previewBalanceLabel"),
                                   QStringLiteral("Saldenprüfung der Datei: ") + preview.balance_warning +
                                       QStringLiteral(" Sie können die Datei trotzdem importieren; die "
                                                      "Abweichung steht danach unter Importe."));
        balance_label->setProperty("warningText", true);
        balance_label->setAccessibleName(QStringLiteral("Saldenprüfung der Datei"));
        layout->addWidget(balance_label);
    }
    // Created earlier but added only here, so that the request to check the data stands below the
    // format and balance lines and above any unreadable rows.
    layout->addWidget(hint_label);
    if (!preview.unreadable_rows.empty()) {
        unreadable_label =
            make_label(this, QStringLiteral("previewUnreadableLabel"), unreadable_rows_text(preview.unreadable_rows));
        unreadable_label->setProperty("warningText", true);
        layout->addWidget(unreadable_label);
    }

    const QStringList& columns = preview.preview_columns;
    // Rows and columns are fixed up front, because setItem needs a cell that already exists.
    table = new QTableWidget(int(preview.preview_rows.size()), int(columns.size()), this);
    table->setObjectName(QStringLiteral("previewTable"));
    QStringList headers;
    // Only the header is translated; the loop below still looks up each value by its internal
    // column name.
    for (const QString& column : columns) headers << preview_column_label(column);
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    int row = 0;
    for (const auto& values : preview.preview_rows) {
        for (int column = 0; column < columns.size(); ++column) {
            const QString& name = columns.at(column);
            const QString raw = values.value(name);
            const QString shown = shown_value(
                name, raw,
                size_t(row) < preview.preview_records.size() ? preview.preview_records[size_t(row)] : std::nullopt);
            auto* item = new QTableWidgetItem(shown);
            // What the file says, for comparison.
            if (shown != raw) item->setToolTip(QStringLiteral("In der Datei: %1").arg(raw));
            // Tested by internal name, not by header, so the alignment does not depend on the
            // label's wording.
            if (name == QLatin1String("amount") || name == QLatin1String("balance_after")) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            table->setItem(row, column, item);
        }
        ++row;
    }
    // Has to follow the filling, since the widths are taken from the cells present at this moment.
    table->resizeColumnsToContents();
    layout->addWidget(table, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    // With unreadable rows the user's word is to leave them out.
    const QString import_text = preview.unreadable_rows.empty() ? QStringLiteral("&Importieren")
                                                                : QStringLiteral("Ohne diese Zeilen &importieren");
    import_button = widgets::style_button(new QPushButton(import_text, this), QStringLiteral("success"));
    import_button->setObjectName(QStringLiteral("previewImportButton"));
    cancel_button =
        widgets::style_button(new QPushButton(QStringLiteral("&Abbrechen"), this), QStringLiteral("secondary"));
    cancel_button->setObjectName(QStringLiteral("previewCancelButton"));
    buttons->addWidget(import_button);
    buttons->addWidget(cancel_button);
    layout->addLayout(buttons);

    // Accepting also stands for agreeing to the unreadable rows being left out, which the button's
    // text says in that case.
    connect(import_button, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
}
