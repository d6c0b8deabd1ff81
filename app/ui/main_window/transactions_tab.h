#pragma once
// The bookings tab ("Buchungen"): filters, the sortable bookings table, the
// actions that set categories, split and delete bookings, and the stored
// column layout of the table (order, visibility, widths).
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QDateEdit;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class TransactionsModel;
class QToolButton;
class SimpleAccountCombo;
class SimpleCategoryCombo;

namespace reporting {
struct TransactionRow;
}

class TransactionsTab : public QWidget {
    Q_OBJECT
public:
    // fill_now false: the owner fills the tab later (the main window on its first show).
    explicit TransactionsTab(std::function<void()> refresh_reports_callback, QWidget* parent = nullptr,
                             bool fill_now = true);

    // ---- filters and table
    void refresh();
    void reset_filters();
    QString current_period_mode() const;
    void on_period_preset_changed(bool trigger_refresh = true);
    std::pair<std::optional<QString>, std::optional<QString>> _period_bounds() const;
    std::optional<QString> current_date_from() const;
    std::optional<QString> current_date_to() const;
    std::vector<qint64> selected_transaction_ids() const;
    std::vector<qint64> visible_transaction_ids() const;
    // True when any filter control narrows the list (search text, category, account, period).
    bool filter_active() const;

    // ---- setting categories, splitting, deleting
    void assign_category_to_selection();
    void assign_category_to_filtered();
    void apply_category_to_transaction_ids(const std::vector<qint64>& transaction_ids, qint64 category_id);
    void show_row_context_menu(const QPoint& position);
    void delete_selected_transactions();
    void split_selected_transaction();

    // ---- transfers between own accounts
    void detect_transfers();
    void mark_selected_as_transfer();
    void dissolve_selected_transfer();
    // After an edit: reads these bookings afresh and updates their rows in
    // place (a booking that is gone leaves the list); scroll position and
    // selection stay. The other bookings are not read again.
    void update_bookings(const std::vector<qint64>& transaction_ids);

    // ---- one booking
    // Opens the booking shown in `row`: its fields, its category to change, a rule from it.
    void open_booking(int row);
    // The rule dialog prefilled with the booking's party; creates the rule on OK.
    void create_rule_from_booking(const reporting::TransactionRow& booking);
    // Called after a rule was created here, so that the rules list follows.
    void set_rules_changed_callback(std::function<void()> callback) { rules_changed_callback_ = std::move(callback); }

    // ---- column layout
    void show_columns_button_menu();
    void show_header_context_menu(const QPoint& position);
    // A new menu; the caller owns it.
    QMenu* build_column_menu();
    void set_column_visible(int column_index, bool visible);
    void on_column_order_changed(int logical_index, int old_visual_index, int new_visual_index);
    void on_column_resized(int logical_index, int old_size, int new_size);
    void ensure_column_visible(int logical_index);
    QStringList column_order_keys() const;
    void save_column_order();
    void apply_saved_column_order();
    void reset_column_order();
    // Amount and category right after the dates, IBAN and BIC hidden, every other column shown.
    void apply_standard_view();
    void save_column_widths();
    // Stores the width of the one column the user resized; the other stored widths stay.
    void save_column_width(int logical_index);
    void apply_saved_column_widths();
    void save_column_visibility();
    void apply_saved_column_visibility();

    QLineEdit* search_edit = nullptr;
    SimpleCategoryCombo* category_filter = nullptr;
    SimpleAccountCombo* account_filter = nullptr;
    QComboBox* period_combo = nullptr;
    QLabel* custom_range_label = nullptr;
    QDateEdit* date_from_edit = nullptr;
    QDateEdit* date_to_edit = nullptr;
    QPushButton* filter_button = nullptr;
    QPushButton* reset_button = nullptr;
    QPushButton* assign_button = nullptr;
    QPushButton* split_button = nullptr;
    QPushButton* assign_filtered_button = nullptr;
    QPushButton* transfers_button = nullptr;  // "Umbuchungen erkennen…"
    QPushButton* columns_button = nullptr;
    QTableView* table = nullptr;
    TransactionsModel* model = nullptr;
    QLabel* summary_label = nullptr;  // count and sum of the listed bookings

protected:
    // The Delete key on the table deletes the selection.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Marks resizes and visibility changes made by the program, so that only
    // the user's own resizes are stored.
    class LayoutChange {
    public:
        explicit LayoutChange(TransactionsTab& tab) : tab_(tab) { ++tab_.layout_change_depth_; }
        ~LayoutChange() { --tab_.layout_change_depth_; }

    private:
        TransactionsTab& tab_;
    };

    void move_sections_to(const QStringList& keys);
    void scroll_to_left_later();
    std::vector<int> selected_rows() const;
    // The stored rows of these bookings, read by id; with `account_id` only
    // those of that account.
    std::vector<reporting::TransactionRow> read_bookings(const std::vector<qint64>& transaction_ids,
                                                         std::optional<qint64> account_id = std::nullopt) const;
    // The category all these listed bookings have, if they share one and none is split.
    std::optional<qint64> shared_category(const std::vector<qint64>& transaction_ids) const;
    void after_edit(const std::vector<qint64>& transaction_ids);
    void update_summary();
    // Caps the fitted widths of the long text columns (see transactions_columns::fitted_width_limit).
    void limit_fitted_widths();

    std::function<void()> refresh_reports_callback_;
    std::function<void()> rules_changed_callback_;
    int layout_change_depth_ = 0;
};
