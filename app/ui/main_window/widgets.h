#pragma once
// Helpers shared by every tab and dialog: table set-up and sortable items,
// the dynamic properties read by the style sheet, German button texts, metric
// cards and the two error boxes. Everything lives in namespace `widgets`.
// The styling helpers return the widget they were given, so calls can be
// nested in layout code.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableWidgetItem>
#include <QVariant>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QAbstractItemView;
class QDialogButtonBox;
class QFrame;
class QLabel;
class QTableView;
class QTableWidget;
class QWidget;

namespace widgets {

// A table item that sorts by a hidden key (Qt::UserRole) instead of its text.
// Without a key it sorts by its case-folded text. Numbers compare as numbers,
// texts by code points (not by locale); a number against a text compares
// their text forms.
class SortableTableWidgetItem : public QTableWidgetItem {
public:
    // An invalid `sort_key` means "no key"; any valid value (also 0 or "") is stored.
    explicit SortableTableWidgetItem(const QString& text, const QVariant& sort_key = QVariant(),
                                     std::optional<Qt::Alignment> alignment = std::nullopt);
    bool operator<(const QTableWidgetItem& other) const override;
};

// The key an item sorts by: its stored key, otherwise its case-folded text.
QVariant sort_key_of(const QTableWidgetItem& item);
// true if `left` sorts before `right` under the rules above.
bool sort_key_less(const QVariant& left, const QVariant& right);
// The text form of a value, as shown in a cell: numbers as written in
// Python ("2.5", "10", "True"), texts unchanged, a null value as empty text.
QString display_text(const QVariant& value);

// The look and scrolling shared by every table of the application.
void configure_table_view(QTableView* table, bool stretch_last = false, bool movable_columns = false);
QTableWidget* configure_table(QTableWidget* table, bool stretch_last = false, bool movable_columns = false);
// The read-only list of the categories and rules tabs: whole rows selected, no
// row numbers, a context menu, sortable, newest (highest first column) first.
QTableWidget* create_listing_table(QWidget* parent, const QString& object_name, const QStringList& headers);
SortableTableWidgetItem* make_table_item(const QVariant& display_value, const QVariant& sort_value = QVariant(),
                                         bool align_right = false);

// The records behind a view's selected rows and its current row, by id, so
// that a refill selects the same records again wherever they are now.
struct SelectionById {
    std::vector<qint64> selected;
    std::optional<qint64> current;
    int current_column = 0;
};
// The id of the record shown in a row; none for a row without one.
using RowId = std::function<std::optional<qint64>(int row)>;
SelectionById remember_selection(const QAbstractItemView* view, const RowId& id_of_row);
// The plain item delegate, except while fit_columns_to_contents runs: then each
// distinct text of a column is measured once, and kept for the next fitting
// while the table's font and style stay the same. For models whose cells of
// one column differ in nothing but their text (no fonts, icons or check boxes
// per cell), so the fitted widths are those of the plain delegate.
class FittingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    friend void fit_columns_to_contents(QTableView* table);
    bool fitting_ = false;
    QString measured_with_;                            // font and style the kept sizes were measured with
    mutable QHash<int, QHash<QString, QSize>> sizes_;  // by column, then by text
};
// QTableView::resizeColumnsToContents; faster with the table's FittingDelegate.
void fit_columns_to_contents(QTableView* table);

// Records that are gone stay unselected; without any, nothing is selected.
void restore_selection(QAbstractItemView* view, const SelectionById& selection, const RowId& id_of_row);
// The same for a listing table whose column `id_column` holds the id as text.
SelectionById remember_selection(const QTableWidget* table, int id_column = 0);
void restore_selection(QTableWidget* table, const SelectionById& selection, int id_column = 0);

// Roles: "primary" (default, or any unknown role: no property), "secondary",
// "danger", "success" (property set to the text "true"); plus the pointing hand.
// Entf in `table` presses `button` (the tab's delete button), while the table has the focus
// and the button can be pressed; the button's own confirmation follows.
void delete_key_presses(QAbstractItemView* table, QAbstractButton* button);
QAbstractButton* style_button_impl(QAbstractButton* button, const QString& role);
template <typename Button>
Button* style_button(Button* button, const QString& role = QStringLiteral("primary")) {
    style_button_impl(button, role);
    return button;
}

QLabel* set_muted(QLabel* label);
QLabel* set_section_title(QLabel* label);
// Re-applies the style sheet after a dynamic property changed on a shown widget.
QWidget* polish_widget(QWidget* widget);
// German texts for the standard buttons the box has (OK, Abbrechen, Schließen, Ja, Nein, Speichern).
QDialogButtonBox* localize_dialog_buttons(QDialogButtonBox* button_box);

struct MetricCard {
    QFrame* card;
    QLabel* value_label;
};
// A new card (cardRole "metric", accentColor = accent) with a title and a value label showing "0".
MetricCard create_metric_card(const QString& title, const QString& accent);
// Shows `text` as the card's value; a screen reader reads the card as "title: value".
void set_metric_text(const MetricCard& card, const QString& text);
void set_metric_text(QLabel* value_label, const QString& text);

// The complete German message of a friendly error (ImportErrorFriendly,
// MaintenanceErrorFriendly), under the caller's title.
void show_friendly_error(QWidget* parent, const QString& title, const std::exception& error);
void show_friendly_error(QWidget* parent, const QString& title, const QString& message);
// Any other error an action caught: names the action and the error's text.
void show_unexpected_error(QWidget* parent, const QString& action, const std::exception& error);
void show_unexpected_error(QWidget* parent, const QString& action, const QString& error_text);

// The texts of the unexpected-error box, for callers and tests.
inline const QString UNEXPECTED_ERROR_TITLE = QStringLiteral("Unerwarteter Fehler");
QString unexpected_error_text(const QString& action, const QString& message);
// An exception's message as text (what() read as UTF-8).
QString error_text(const std::exception& error);

}  // namespace widgets
