/*
 * Lets the user assign a meaning to each column of a sample from a statement file. The constructor
 * builds a table whose first row holds one combo box per column, preset from the sample's
 * suggestion, with the sample rows below it. assignment() reads the boxes from left to right into
 * a list of field values, so the position in the list is the column index. The overridden accept()
 * has that list checked by the import service and closes the dialog only when no problem is
 * reported.
 */
#include "app/ui/dialogs/column_assignment_dialog.h"

#include "app/ui/main_window/widgets.h"
#include "app/ui/prompts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

ColumnAssignmentDialog::ColumnAssignmentDialog(const import_service::AssignmentSample& sample, QWidget* parent)
    : QDialog(parent) {
    using namespace import_service;
    setObjectName(QStringLiteral("columnAssignmentDialog"));
    setWindowTitle(QStringLiteral("Spalten zuordnen"));
    resize(1000, 480);

    auto* layout = new QVBoxLayout(this);
    message_label = new QLabel(sample.message + QStringLiteral(" Die Zuordnung wird für weitere Dateien dieser Form "
                                                               "gespeichert."),
                               this);
    message_label->setObjectName(QStringLiteral("assignmentMessageLabel"));
    message_label->setWordWrap(true);
    layout->addWidget(message_label);
    // header_line counts from 1 here; 0 or less stands for a file without a header line.
    header_label = new QLabel(sample.header_line > 0
                                  ? QStringLiteral("Als Kopfzeile verwendet: Zeile %1").arg(sample.header_line)
                                  : QStringLiteral("Die Datei hat keine Kopfzeile; die erste Zeile ist eine Buchung."),
                              this);
    header_label->setObjectName(QStringLiteral("assignmentHeaderLabel"));
    layout->addWidget(header_label);

    // First row: the choice per column; below, the first rows of the file.
    const int columns = sample.column_count;
    // One row more than the sample has, because row 0 is taken by the combo boxes.
    table = new QTableWidget(int(sample.rows.size()) + 1, columns, this);
    table->setObjectName(QStringLiteral("assignmentTable"));
    QStringList headers;
    for (int c = 0; c < columns; ++c) {
        // The header may be shorter than column_count, so the index is checked first. A missing or
        // blank heading is replaced by its number counted from 1: column index 2 becomes "Spalte
        // 3".
        const QString name = c < sample.header.size() ? sample.header[c].trimmed() : QString();
        headers << (name.isEmpty() ? QStringLiteral("Spalte %1").arg(c + 1) : name);
    }
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    for (int c = 0; c < columns; ++c) {
        auto* combo = new QComboBox(table);
        combo->setObjectName(QStringLiteral("assignmentCombo%1").arg(c + 1));
        // The entry for an unused column carries an empty string and has to stay first: a new box
        // starts at index 0, and the test on the suggestion below relies on that position.
        combo->addItem(QStringLiteral("Nicht verwenden"), QString());
        for (const auto& [value, label] : ASSIGNABLE_FIELDS) combo->addItem(label, value);
        const int suggested = combo->findData(sample.suggestion.fields.value(c));
        // value(c) gives an empty string when the suggestion has fewer fields than there are
        // columns. Both an unknown field (-1) and the unused entry (0) therefore leave the box at
        // "Nicht verwenden".
        if (suggested > 0) combo->setCurrentIndex(suggested);
        table->setCellWidget(0, c, combo);
        // Pushed in column order; assignment() depends on this, since it stores no column number
        // next to a field.
        field_combos.push_back(combo);
    }
    for (size_t r = 0; r < sample.rows.size(); ++r) {
        for (int c = 0; c < columns; ++c) {
            // Sample row r goes to table row r + 1, below the boxes. value(c) fills the cells of a
            // short row with empty text instead of reading past its end.
            table->setItem(int(r) + 1, c, new QTableWidgetItem(sample.rows[r].value(c)));
        }
    }
    table->resizeColumnsToContents();
    layout->addWidget(table, 1);

    button_box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    button_box->setObjectName(QStringLiteral("assignmentButtonBox"));
    widgets::localize_dialog_buttons(button_box);
    button_box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Zuordnung übernehmen"));
    connect(button_box, &QDialogButtonBox::accepted, this, &ColumnAssignmentDialog::accept);
    connect(button_box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(button_box);
}

import_service::ColumnAssignment ColumnAssignmentDialog::assignment() const {
    import_service::ColumnAssignment a;
    for (const QComboBox* combo : field_combos) a.fields.append(combo->currentData().toString());
    return a;
}

// Overrides the virtual QDialog::accept, so the check applies to calls through the base class as
// well as to the OK button. An empty problem text means that the assignment is complete.
void ColumnAssignmentDialog::accept() {
    const QString problem = import_service::column_assignment_problem(assignment());
    if (!problem.isEmpty()) {
        prompts::warning(this, QStringLiteral("Zuordnung unvollständig"), problem);
        return;
    }
    // The qualified call is needed: a plain accept() would call this method again without end.
    QDialog::accept();
}
