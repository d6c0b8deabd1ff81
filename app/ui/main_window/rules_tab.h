#pragma once
// The "Regeln" tab: the categorisation rules as one filterable, sortable
// table, with create, edit, copy, test, switch, reorder and delete, and the
// re-categorisation of stored bookings. Rule edits refresh only this tab; a
// rule changes no booking until it is applied.
#include "app/import_service/rule_matching.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QMenu;
class QPoint;
class QPushButton;
class QTableWidget;
class QToolButton;

class RulesTab : public QWidget {
    Q_OBJECT
public:
    // fill_now false: the owner fills the tab later (the main window on its first show).
    explicit RulesTab(std::function<void()> refresh_all_callback, QWidget* parent = nullptr, bool fill_now = true);

    void refresh();
    std::optional<qint64> selected_rule_id() const;
    // The selected rule's stored fields; none without selection or when it is gone.
    std::optional<import_service::Rule> selected_rule_row() const;

    void add_rule();
    void edit_rule();
    void duplicate_rule();
    void test_rule();
    void toggle_rule_active();
    void shift_priority(int step);
    void apply_rules_to_existing();
    void delete_rule();

    void show_context_menu(const QPoint& position);
    // The menu show_context_menu would open, without opening it; null when no
    // rule is selected. The caller owns it.
    QMenu* build_context_menu(const QPoint& position);

    QLabel* hint_label = nullptr;
    QPushButton* add_button = nullptr;
    QPushButton* edit_button = nullptr;
    QPushButton* copy_button = nullptr;
    QPushButton* test_button = nullptr;
    QPushButton* toggle_button = nullptr;
    QPushButton* priority_up_button = nullptr;
    QPushButton* priority_down_button = nullptr;
    QPushButton* apply_button = nullptr;
    QPushButton* delete_button = nullptr;
    QToolButton* help_button = nullptr;
    QLineEdit* filter_edit = nullptr;
    QTableWidget* table = nullptr;

private:
    // The selected rule id, or the "Keine Auswahl" box and none.
    std::optional<qint64> require_selection();

    std::function<void()> refresh_all_;
};
