#pragma once
// The "Budget" tab: lists the planned budgets with a search and an active-only
// filter, and creates, edits and deletes them through AddBudgetDialog.
#include "app/reporting/budget_evaluation.h"

#include <QPoint>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;
class QToolButton;

class BudgetsTab : public QWidget {
    Q_OBJECT
public:
    // fill_now false: the owner fills the tab later (the main window on its first show).
    explicit BudgetsTab(std::function<void()> refresh_all, QWidget* parent = nullptr, bool fill_now = true);

    std::vector<reporting::BudgetRow> _filtered_rows() const;
    void refresh();
    std::optional<reporting::BudgetRow> selected_budget_row() const;
    // The menu for a position in the table's viewport; none when no budget is
    // selected afterwards. A row under the position that is not selected gets selected.
    std::unique_ptr<QMenu> context_menu_at(const QPoint& pos);
    void show_context_menu(const QPoint& pos);
    void add_budget();
    void edit_budget();
    void delete_budget();

    QLabel* hint_label = nullptr;
    QLineEdit* search_edit = nullptr;
    QCheckBox* active_only_check = nullptr;
    QPushButton* refresh_button = nullptr;
    QToolButton* help_button = nullptr;
    QPushButton* add_button = nullptr;
    QPushButton* edit_button = nullptr;
    QPushButton* delete_button = nullptr;
    QLabel* info_label = nullptr;
    QTableWidget* table = nullptr;

private:
    std::function<void()> refresh_all_;
};
