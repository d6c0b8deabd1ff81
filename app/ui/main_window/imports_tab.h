#pragma once
// The import history, one row per run; selected runs can be deleted with
// their bookings. The place to undo a wrong import, and to see whether the
// imported bookings agree with the balances of the banks.
#include <QList>
#include <QWidget>

#include <functional>

class BalanceChecksPanel;
class QAction;
class QMenu;
class QPushButton;
class QTableWidget;
class QToolButton;

class ImportsTab : public QWidget {
    Q_OBJECT
public:
    // fill_now false: the owner fills the tab later (the main window on its first show).
    explicit ImportsTab(std::function<void()> refresh_all, QWidget* parent = nullptr, bool fill_now = true);

    void refresh();
    // Ids of the rows holding a selected cell, in ascending row order.
    QList<qint64> selected_import_ids() const;
    // `pos` in viewport coordinates of the table. Opens the menu without
    // blocking; the menu stays reachable as `context_menu`.
    void show_context_menu(const QPoint& pos);
    void delete_selected_imports();

    QTableWidget* table = nullptr;
    QPushButton* refresh_button = nullptr;
    QToolButton* help_button = nullptr;
    QPushButton* delete_button = nullptr;
    QMenu* context_menu = nullptr;
    QAction* delete_action = nullptr;
    BalanceChecksPanel* balance_panel = nullptr;

private:
    QList<int> selected_rows() const;

    std::function<void()> refresh_all_;
};
