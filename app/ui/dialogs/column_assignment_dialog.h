#pragma once
// Lets the user say once what the columns of an unknown statement layout
// mean; the assignment is remembered for the next file of the same shape.
#include "app/import_service/column_assignment.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QTableWidget;

class ColumnAssignmentDialog : public QDialog {
    Q_OBJECT
public:
    explicit ColumnAssignmentDialog(const import_service::AssignmentSample& sample, QWidget* parent = nullptr);

    import_service::ColumnAssignment assignment() const;
    void accept() override;

    QLabel* message_label = nullptr;
    QLabel* header_label = nullptr;
    QTableWidget* table = nullptr;
    std::vector<QComboBox*> field_combos;  // one per column, objectName "assignmentCombo<N>" (from 1)
    QDialogButtonBox* button_box = nullptr;
};
