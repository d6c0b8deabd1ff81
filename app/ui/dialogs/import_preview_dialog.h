#pragma once
// Shows the first rows of a file as they will be imported, so the user can
// check columns, texts, amounts and dates before the import runs.
#include "app/import_service/statement_files.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

// German headers of the internal bank columns; other columns keep their names.
QString preview_column_label(const QString& column);
// The rows that cannot be read, one line each ("Zeile 6: Ungültiger Betrag: abc"), the first 20.
QString unreadable_rows_text(const std::vector<import_service::UnreadableRow>& rows);

class ImportPreviewDialog : public QDialog {
    Q_OBJECT
public:
    explicit ImportPreviewDialog(const import_service::ImportPreviewResult& preview, QWidget* parent = nullptr);

    QLabel* file_label = nullptr;
    QLabel* options_label = nullptr;
    QLabel* hint_label = nullptr;
    QLabel* layout_label = nullptr;      // recognised format, header line, pending rows (delimited files)
    QLabel* balance_label = nullptr;     // the file against its own balances; only when they contradict
    QLabel* unreadable_label = nullptr;  // the rows that cannot be read, when there are any
    QTableWidget* table = nullptr;
    QPushButton* import_button = nullptr;
    QPushButton* cancel_button = nullptr;
};
