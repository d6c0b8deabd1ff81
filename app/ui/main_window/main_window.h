#pragma once
// The application's only top-level window: nine tabs created once, the menu
// bar, the status bar, and the callbacks through which tabs reach each other.
#include "app/config.h"
#include "app/settings_service.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStyle>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class HelpTab;
class BudgetsTab;
class CategoriesTab;
class ReportsTab;
class HelpTab;
class ImportsTab;
class RulesTab;
class StartTab;
class TransactionsTab;
class TutorialTab;
class QAction;
class TabLabels;
class QMenu;
class QTabWidget;
class TutorialTab;

// One entry of the tab bar, in tab bar order.
struct AppTab {
    QString key;
    QString label;
    QStyle::StandardPixmap icon;
};
extern const std::vector<AppTab> APP_TABS;
// Key and label for the start-tab choice of the settings dialog. Order and one
// label ("Budgets") differ from the tab bar on purpose.
extern const std::vector<std::pair<QString, QString>> APP_TAB_LABELS;
// The tab bar index of a key; 0 (Start) for a key not in the table.
int tab_index_for_key(const QString& key);
// The status bar's first message: the data folder, and why when it is the old
// folder beside the program.
QString data_folder_message(const config::DataLocation& location, const QString& data_dir);

// Shown in the status bar when the database file or its folder cannot be written.
inline const QString READ_ONLY_NOTICE = QStringLiteral(
    "Die Datenbank ist schreibgeschützt. Sie können die Daten ansehen und exportieren, aber nicht ändern.");
// The window's first size: nine tenths of the screen's free area (a 1920 x 1080
// screen at 125 % or 150 % has 1536 x 864 or 1280 x 720). An empty area: 1540 x 980.
QSize first_window_size(const QRect& available);
// A size kept from an earlier session, shrunk to a screen smaller than the one it was kept on.
QSize fitted_window_size(const QSize& stored, const QRect& available);
// The kept size fitted to the screen, or the first size when none was kept.
QSize start_window_size(const std::optional<QSize>& stored, const QRect& available);
// "1540x980" as kept in the settings table; absent for anything else.
std::optional<QSize> parse_window_size(const QString& text);
// Settings key of the window's size at its last close.
inline const QString WINDOW_SIZE_KEY = QStringLiteral("main_window_size");

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    static QString about_text();

    // Selects the tab of `tab_key` (unknown: Start); with import_file the
    // start tab's import of a file follows.
    void open_tab(const QString& tab_key, bool import_file = false);
    // The import of a file given to the program; the start tab is shown first.
    void import_file_at(const QString& path);
    // start, transactions, categories, budgets, rules, imports, reports. The tab on
    // screen refreshes at once; the others are marked stale and refresh when next shown.
    void refresh_all();
    // start, transactions, imports, reports; at once or when next shown, as above
    void refresh_reports();
    // Whether the tab of `key` waits for its next show to refresh.
    bool is_stale(const QString& key) const;
    // Selects the tab configured as start tab in app_settings.
    void select_start_tab();
    void show_help();
    // The short help when the settings ask for it at start. Called once the
    // window is on screen, so the help opens on top of it.
    void show_start_help_if_wanted();
    void show_about();
    void open_settings();
    void create_manual_booking_template();

    settings_service::AppSettings app_settings;
    QTabWidget* tabs = nullptr;
    TabLabels* tab_labels = nullptr;
    StartTab* start_tab = nullptr;
    TutorialTab* tutorial_tab = nullptr;
    TransactionsTab* transactions_tab = nullptr;
    CategoriesTab* categories_tab = nullptr;
    BudgetsTab* budgets_tab = nullptr;
    RulesTab* rules_tab = nullptr;
    ImportsTab* imports_tab = nullptr;
    ReportsTab* reports_tab = nullptr;
    HelpTab* help_tab = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

signals:
    // Emitted when the tab of `key` has refreshed: at once for the tab on screen, on its
    // next show for a stale one.
    void tab_refreshed(const QString& key);

private:
    StartTab* create_start_tab();
    TutorialTab* create_tutorial_tab();
    TransactionsTab* create_transactions_tab();
    CategoriesTab* create_categories_tab();
    BudgetsTab* create_budgets_tab();
    RulesTab* create_rules_tab();
    ImportsTab* create_imports_tab();
    ReportsTab* create_reports_tab();
    HelpTab* create_help_tab();
    template <typename Tab>
    Tab* named(Tab* tab, const QString& key);
    QWidget* tab_widget_for_key(const QString& key) const;

    void build_menus();
    static std::optional<QSize> stored_window_size();
    void build_view_menu();
    QAction* add_menu_action(QMenu* menu, const QString& object_name, const QString& text, QStyle::StandardPixmap icon,
                             const QKeySequence& shortcut);
    QAction* add_menu_action(QMenu* menu, const QString& object_name, const QString& text,
                             QStyle::StandardPixmap icon) {
        return add_menu_action(menu, object_name, text, icon, {});
    }
    // The first help topic of the tab on screen; empty when it has none.
    QString current_help_topic() const;
    void show_current_tab_help();
    void refresh_current_tab();
    void search_bookings();
    void export_report(bool pdf);
    // Refreshes the tab of `key` now if it is on screen, else marks it stale.
    void refresh_tab(const QString& key);
    void run_refresh(const QString& key);
    // A shown tab that is stale refreshes once.
    void refresh_if_stale(int index);
    // After the bookings tab changed bookings: it shows its own change, the others follow.
    void bookings_changed();

    // Menu actions whose flows belong to other units.
    void start_import_file();
    void create_backup();
    void restore_backup();
    void open_data_folder();
    void manage_accounts();

    // key -> the tab's refresh(); tabs with fixed texts have no entry.
    std::map<QString, std::function<void()>> refreshers_;
    std::set<QString> stale_;
};
