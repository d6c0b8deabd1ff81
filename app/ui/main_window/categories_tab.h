#pragma once
// The "Kategorien" tab: the category tree as one filterable, sortable table,
// with create, edit, deactivate, merge and delete. Every change is followed by
// refresh_all, so that all tabs show the new tree.
#include "app/ui/dialogs/add_category_dialog.h"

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

class CategoriesTab : public QWidget {
    Q_OBJECT
public:
    // fill_now false: the owner fills the tab later (the main window on its first show).
    explicit CategoriesTab(std::function<void()> refresh_all_callback, QWidget* parent = nullptr, bool fill_now = true);

    void refresh();
    // The category of the current row with its child_count; none without a
    // current row or when the category no longer exists.
    std::optional<CategoryEditRecord> selected_category() const;

    void add_category();
    void edit_category();
    void deactivate_category();
    void merge_category();
    void delete_category();

    // Makes the row under `position` (viewport coordinates) current and opens the menu there.
    void show_context_menu(const QPoint& position);
    // The menu show_context_menu would open, without opening it; null when no
    // category is current. The caller owns it.
    QMenu* build_context_menu(const QPoint& position);

    QLabel* hint_label = nullptr;
    QPushButton* add_button = nullptr;
    QPushButton* edit_button = nullptr;
    QPushButton* deactivate_button = nullptr;
    QPushButton* merge_button = nullptr;
    QPushButton* delete_button = nullptr;
    QToolButton* help_button = nullptr;
    QLineEdit* filter_edit = nullptr;
    QTableWidget* table = nullptr;

private:
    void changed();

    std::function<void()> refresh_all_;
};
