#pragma once
// Creates or edits the budget of one category: period type, amount, active flag, note.
#include "app/reporting/budget_evaluation.h"

#include <QDialog>
#include <QString>

#include <optional>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;

class AddBudgetDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddBudgetDialog(QWidget* parent = nullptr,
                             const std::optional<reporting::BudgetRow>& initial_data = std::nullopt);

    // The arguments of budget_service::upsert_budget.
    struct Data {
        qint64 category_id = 0;
        QString period_type;
        double amount = 0.0;
        bool active = true;
        QString note;  // trimmed
    };
    Data get_data() const;

    void _apply_initial_data();
    void _validate();

    QLabel* info_label = nullptr;
    QComboBox* category_combo = nullptr;
    // Shown only while editing a budget whose category is inactive: that
    // category cannot be offered in the combo, so the budget stays on it
    // until the user picks another one.
    QLabel* inactive_category_note = nullptr;
    QComboBox* period_combo = nullptr;
    QDoubleSpinBox* amount_spin = nullptr;
    QLineEdit* note_edit = nullptr;
    QCheckBox* active_check = nullptr;
    QDialogButtonBox* button_box = nullptr;

private:
    // Editing onto a category that has a budget of its own replaces that one: asks first.
    bool confirm_replacing();
    // The category the budget keeps while no combo entry is chosen.
    std::optional<qint64> kept_category_id() const;

    std::optional<reporting::BudgetRow> initial_data_;
    bool initial_category_inactive_ = false;
};
