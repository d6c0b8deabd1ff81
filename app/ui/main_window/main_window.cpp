/*
 * Assembles the main window from nine tabs, the menus and the status bar, and decides when a tab
 * reloads its data. Tabs report changes through callbacks into refresh_all(), bookings_changed()
 * or refresh_tab(); the visible tab reloads at once through run_refresh(), the others are marked
 * in stale_ and reload when currentChanged brings them up. A position in APP_TABS is also the
 * index in the tab bar, which the lookups between key and index rely on. The constructor must
 * create the pages before adding them, and selects the start tab last.
 */
#include "app/ui/main_window/main_window.h"

#include "app/config.h"
#include "app/transfer_service.h"
#include "app/database.h"
#include "app/ui/accessible_names.h"
#include "app/ui/branding.h"
#include "app/help_content.h"
#include "app/ui/dialogs/help_dialog.h"
#include "app/ui/main_window/help_buttons.h"
#include "app/ui/dialogs/settings_dialog.h"
#include "app/ui/guarded_slots.h"
#include "app/ui/main_window/budgets_tab.h"
#include "app/ui/main_window/categories_tab.h"
#include "app/ui/main_window/file_actions.h"
#include "app/ui/main_window/help_tab.h"
#include "app/ui/main_window/imports_tab.h"
#include "app/ui/main_window/reports_tab.h"
#include "app/ui/main_window/rules_tab.h"
#include "app/ui/main_window/start_tab.h"
#include "app/ui/main_window/tab_labels.h"
#include "app/ui/main_window/template_action.h"
#include "app/ui/main_window/transactions_tab.h"
#include "app/ui/main_window/tutorial_tab.h"
#include "app/ui/prompts.h"
#include "app/ui/work_feedback.h"
#include "app/ui/style.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QGuiApplication>
#include <QScreen>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>

// The order here is the order of the tab bar, and code below uses a tab's index to look up its
// key. A new entry also needs a page in tab_widget_for_key() and a text at the same position in
// build_view_menu().
const std::vector<AppTab> APP_TABS{
    {QStringLiteral("start"), QStringLiteral("Start"), QStyle::SP_DirHomeIcon},
    {QStringLiteral("tutorial"), QStringLiteral("Erste Schritte"), QStyle::SP_DialogHelpButton},
    {QStringLiteral("categories"), QStringLiteral("Kategorien"), QStyle::SP_DirIcon},
    {QStringLiteral("rules"), QStringLiteral("Regeln"), QStyle::SP_FileDialogContentsView},
    {QStringLiteral("transactions"), QStringLiteral("Buchungen"), QStyle::SP_FileDialogDetailedView},
    {QStringLiteral("budgets"), QStringLiteral("Budget"), QStyle::SP_FileDialogListView},
    {QStringLiteral("reports"), QStringLiteral("Auswertung"), QStyle::SP_FileDialogInfoView},
    {QStringLiteral("imports"), QStringLiteral("Importe"), QStyle::SP_ArrowDown},
    {QStringLiteral("help"), QStringLiteral("Hilfe"), QStyle::SP_MessageBoxInformation},
};

const std::vector<std::pair<QString, QString>> APP_TAB_LABELS{
    {QStringLiteral("start"), QStringLiteral("Start")},
    {QStringLiteral("tutorial"), QStringLiteral("Erste Schritte")},
    {QStringLiteral("categories"), QStringLiteral("Kategorien")},
    {QStringLiteral("rules"), QStringLiteral("Regeln")},
    {QStringLiteral("transactions"), QStringLiteral("Buchungen")},
    {QStringLiteral("reports"), QStringLiteral("Auswertung")},
    {QStringLiteral("budgets"), QStringLiteral("Budgets")},
    {QStringLiteral("imports"), QStringLiteral("Importe")},
    {QStringLiteral("help"), QStringLiteral("Hilfe")},
};

// Turns a key into a tab bar index: "budgets" gives 5. An unknown key gives 0, so a stale or
// mistyped start tab setting opens the first tab instead of failing.
int tab_index_for_key(const QString& key) {
    for (size_t i = 0; i < APP_TABS.size(); ++i) {
        if (APP_TABS[i].key == key) return int(i);
    }
    return 0;
}

// Size for a window without a stored one. A free area of 1920 by 1040 gives 1728 by 936 in integer
// arithmetic; without a valid screen area a fixed size is used.
QSize first_window_size(const QRect& available) {
    if (!available.isValid()) return {1540, 980};
    // Nine tenths of the free area leave the desktop's edges in view.
    return QSize(available.width() * 9 / 10, available.height() * 9 / 10).boundedTo(available.size());
}

// Width and height are limited separately: 2560 by 900 stored, on a free area of 1920 by 1040,
// becomes 1920 by 900. Without a valid area the stored size is kept unchanged.
QSize fitted_window_size(const QSize& stored, const QRect& available) {
    if (!available.isValid()) return stored;
    return stored.boundedTo(available.size());
}

QSize start_window_size(const std::optional<QSize>& stored, const QRect& available) {
    return stored ? fitted_window_size(*stored, available) : first_window_size(available);
}

// Reads the text written by closeEvent(), such as "1540x980". Anything but two whole numbers
// around one "x" gives nullopt, which leads start_window_size() to the first size.
std::optional<QSize> parse_window_size(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('x'));
    if (parts.size() != 2) return std::nullopt;
    bool width_ok = false;
    bool height_ok = false;
    const int width = parts.at(0).toInt(&width_ok);
    const int height = parts.at(1).toInt(&height_ok);
    // Both limits are inclusive: "200x150" and "100000x100000" pass, "199x150" does not. This
    // keeps a damaged setting from producing a window too small to use or absurdly large.
    if (!width_ok || !height_ok || width < 200 || height < 150 || width > 100000 || height > 100000)
        return std::nullopt;
    return QSize(width, height);
}

// The longer text appears when the location is flagged as legacy, and names the standard folder so
// the user can see why the data is elsewhere.
QString data_folder_message(const config::DataLocation& location, const QString& data_dir) {
    QString text = QStringLiteral("Datenordner: ") + QDir::toNativeSeparators(data_dir);
    if (location.legacy) {
        text += QStringLiteral(
                    " (bisheriger Ort neben dem Programm, weil in „%1“ noch keine Datenbank liegt; "
                    "die Datei wird nicht verschoben)")
                    .arg(QDir::toNativeSeparators(location.standard_dir));
    }
    return text;
}

// The settings are loaded first because the start tab at the end depends on them. Pages come
// before the tab bar, and the tab bar before the change signal and the first selection.
MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    app_settings = settings_service::load_app_settings();

    setWindowTitle(config::APP_DISPLAY_NAME + QLatin1Char(' ') + config::APP_VERSION);
    setWindowIcon(branding::get_brand_icon());
    // The window may have no screen of its own yet, and there may be no primary screen either; the
    // empty rectangle then makes start_window_size() work without a limit.
    const QScreen* first_screen = screen() ? screen() : QGuiApplication::primaryScreen();
    resize(start_window_size(stored_window_size(), first_screen ? first_screen->availableGeometry() : QRect()));
    setStyleSheet(style::window_style_sheet());

    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("main_tabs"));
    tabs->setDocumentMode(true);

    // Creation order differs from the tab bar order: tabs that others link to come first.
    start_tab = create_start_tab();
    tutorial_tab = create_tutorial_tab();
    transactions_tab = create_transactions_tab();
    categories_tab = create_categories_tab();
    budgets_tab = create_budgets_tab();
    rules_tab = create_rules_tab();
    imports_tab = create_imports_tab();
    reports_tab = create_reports_tab();
    help_tab = create_help_tab();

    QStringList labels;
    for (const AppTab& tab : APP_TABS) {
        // Needs the page pointers set above, since tab_widget_for_key() returns what they hold
        // now. addTab() also makes the tab widget the parent of the page, which gives the pages
        // created without a parent their owner.
        tabs->addTab(tab_widget_for_key(tab.key), style()->standardIcon(tab.icon), tab.label);
        labels << tab.label;
    }
    tab_labels = new TabLabels(tabs, labels);
    setCentralWidget(tabs);
    // Connected after the pages are added, because adding the first page already changes the
    // current index. Connected earlier, that change would reach refresh_if_stale() before the
    // start tab is chosen.
    connect(tabs, &QTabWidget::currentChanged, this, [this](int index) { refresh_if_stale(index); });

    build_menus();
    accessible_names::name_inputs(this);

    // A permanent widget: the menus' status tips replace only temporary messages.
    statusBar()->setObjectName(QStringLiteral("main_status_bar"));
    auto* data_folder = new QLabel(data_folder_message(config::get_data_location(), config::get_data_dir()));
    data_folder->setObjectName(QStringLiteral("data_folder_label"));
    data_folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addPermanentWidget(data_folder, 1);
    if (database::is_read_only(config::get_db_path())) {
        auto* read_only = new QLabel(READ_ONLY_NOTICE);
        read_only->setObjectName(QStringLiteral("read_only_notice"));
        read_only->setStyleSheet(QStringLiteral("font-weight: bold;"));
        // Position 0 puts the notice to the left of the folder label added before it.
        statusBar()->insertPermanentWidget(0, read_only);
    }

    // Comes last, as it may fill a tab at once and thereby run its refresher and emit
    // tab_refreshed.
    select_start_tab();
}

// The constructor does not call this, so the creator of the window chooses the moment, for example
// after showing it.
void MainWindow::show_start_help_if_wanted() {
    if (app_settings.show_help_on_start) show_help();
}

QString MainWindow::about_text() {
    return config::APP_DISPLAY_NAME + QLatin1Char(' ') + config::APP_VERSION + QStringLiteral("\n\n") +
           QStringLiteral("Lokale Anwendung zur Auswertung von Kontoauszügen (CSV, Excel, camt, MT940).") +
           QStringLiteral("\n\n") +
           QStringLiteral(
               "Enthalten: Import mit Vorschau, Kategorien und Unterkategorien, Regeln, Diagramme, "
               "Excel-/PDF-Export, Importverwaltung und lokale Datensicherung.");
}

// ---- tabs -----------------------------------------------------------------
// Each factory builds one tab with the callbacks it needs. A tab that shows
// stored data registers its refresh.

// Every page gets a stable object name ("<key>_tab") for tests and lookups.
template <typename Tab>
Tab* MainWindow::named(Tab* tab, const QString& key) {
    // The template keeps the concrete type, so a factory can name its tab and return it in one
    // expression.
    tab->setObjectName(key + QStringLiteral("_tab"));
    return tab;
}

// The callbacks lead back into this window: a full refresh, the settings, a tab change with an
// optional import, and the booking template.
StartTab* MainWindow::create_start_tab() {
    auto* tab = new StartTab([this] { refresh_all(); }, [this] { open_settings(); },
                             [this](const QString& key, bool import_file) { open_tab(key, import_file); },
                             [this] { create_manual_booking_template(); }, this);
    // The lambda holds a plain pointer, so the page must live as long as this entry can be called.
    // Unlike the tabs filled on first show, this one gets no stale mark, so selecting it the first
    // time does not run the refresher.
    refreshers_[QStringLiteral("start")] = [tab] { tab->refresh(); };
    return named(tab, QStringLiteral("start"));
}

// Fixed texts: no refresh.
TutorialTab* MainWindow::create_tutorial_tab() {
    // Created without a parent; addTab() in the constructor adopts the page.
    auto* tab =
        new TutorialTab([this](const QString& key) { open_tab(key); }, [this] { create_manual_booking_template(); },
                        [this] { open_tab(QStringLiteral("transactions"), true); });
    return named(tab, QStringLiteral("tutorial"));
}

TransactionsTab* MainWindow::create_transactions_tab() {
    // Filled on its first show.
    auto* tab = new TransactionsTab([this] { bookings_changed(); }, this, false);
    // A rule change reported by this tab concerns the rules list alone, so one tab is refreshed or
    // marked instead of all.
    tab->set_rules_changed_callback([this] { refresh_tab(QStringLiteral("rules")); });
    refreshers_[QStringLiteral("transactions")] = [tab] { tab->refresh(); };
    // Belongs together with the false above: the tab starts empty, and without this mark
    // refresh_if_stale() would skip it on its first show.
    stale_.insert(QStringLiteral("transactions"));
    return named(tab, QStringLiteral("transactions"));
}

CategoriesTab* MainWindow::create_categories_tab() {
    // Filled on its first show.
    auto* tab = new CategoriesTab([this] { refresh_all(); }, this, false);
    // The tab's own change callback is refresh_all(), which comes back to this refresher while the
    // tab is visible.
    refreshers_[QStringLiteral("categories")] = [tab] { tab->refresh(); };
    stale_.insert(QStringLiteral("categories"));
    return named(tab, QStringLiteral("categories"));
}

BudgetsTab* MainWindow::create_budgets_tab() {
    // Filled on its first show.
    auto* tab = new BudgetsTab([this] { refresh_all(); }, this, false);
    // Registered under the same key as in APP_TABS; with a different spelling run_refresh() would
    // find no refresher and the page would stay empty.
    refreshers_[QStringLiteral("budgets")] = [tab] { tab->refresh(); };
    stale_.insert(QStringLiteral("budgets"));
    return named(tab, QStringLiteral("budgets"));
}

RulesTab* MainWindow::create_rules_tab() {
    // Filled on its first show.
    auto* tab = new RulesTab([this] { refresh_all(); }, this, false);
    refreshers_[QStringLiteral("rules")] = [tab] { tab->refresh(); };
    stale_.insert(QStringLiteral("rules"));
    return named(tab, QStringLiteral("rules"));
}

// After a deletion the tab calls refresh_all(): the imports tab is the visible one and reloads at
// once, while the other data tabs are marked and reload when opened. The tab passes the same
// callback on to its balance panel.
ImportsTab* MainWindow::create_imports_tab() {
    // Filled on its first show.
    auto* tab = new ImportsTab([this] { refresh_all(); }, this, false);
    refreshers_[QStringLiteral("imports")] = [tab] { tab->refresh(); };
    stale_.insert(QStringLiteral("imports"));
    return named(tab, QStringLiteral("imports"));
}

// Gets no refresh callback, unlike the other tabs with stored data. Its data is reloaded from
// outside, through refresh_tab() or the stale mark.
ReportsTab* MainWindow::create_reports_tab() {
    // Filled on its first show.
    auto* tab = new ReportsTab(this, false);
    refreshers_[QStringLiteral("reports")] = [tab] { tab->refresh(); };
    stale_.insert(QStringLiteral("reports"));
    return named(tab, QStringLiteral("reports"));
}

// Fixed texts: no refresh.
HelpTab* MainWindow::create_help_tab() {
    return named(new HelpTab([this](const QString& key) { open_tab(key); }), QStringLiteral("help"));
}

// Maps a key to its page through the members, so before the factories have run the result is null.
// An unknown key also gives null here, whereas tab_index_for_key() falls back to the first tab.
QWidget* MainWindow::tab_widget_for_key(const QString& key) const {
    const std::pair<const char*, QWidget*> pages[] = {
        {"start", start_tab},     {"tutorial", tutorial_tab},         {"categories", categories_tab},
        {"rules", rules_tab},     {"transactions", transactions_tab}, {"budgets", budgets_tab},
        {"reports", reports_tab}, {"imports", imports_tab},           {"help", help_tab},
    };
    for (const auto& [page_key, page] : pages) {
        if (key == QLatin1String(page_key)) return page;
    }
    return nullptr;
}

// The one place where a tab is reloaded: drops the mark, runs the refresher, then emits
// tab_refreshed. Called for a tab without a mark it reloads all the same, which the refresh menu
// entry relies on.
void MainWindow::run_refresh(const QString& key) {
    stale_.erase(key);
    auto it = refreshers_.find(key);
    // A first fill reads every booking: the cursor says the window is at work.
    const work_feedback::WaitCursor busy;
    // Checks both that the key is registered and that the function is not empty, since calling an
    // empty std::function throws.
    if (it != refreshers_.end() && it->second) it->second();
    // Emitted after the reload, so a directly connected slot sees the new content. The wait cursor
    // object is still alive at this point.
    emit tab_refreshed(key);
}

// Reloads the tab if it is visible, otherwise marks it. Several changes in a row therefore cost a
// hidden tab one reload: three calls for "reports" leave a single mark in the set.
void MainWindow::refresh_tab(const QString& key) {
    const int current = tabs->currentIndex();
    if (current >= 0 && size_t(current) < APP_TABS.size() && APP_TABS[size_t(current)].key == key) {
        run_refresh(key);
    } else {
        stale_.insert(key);
    }
}

// Runs on each change of the current tab and once more from select_start_tab(). A tab without a
// mark is left alone, so switching back and forth does not read the database again.
void MainWindow::refresh_if_stale(int index) {
    // The index is -1 when the tab widget has no current page; that case is tested before the cast
    // to an unsigned type.
    if (index < 0 || size_t(index) >= APP_TABS.size()) return;
    const QString& key = APP_TABS[size_t(index)].key;
    if (stale_.count(key) != 0) run_refresh(key);
}

bool MainWindow::is_stale(const QString& key) const { return stale_.count(key) != 0; }

// Goes through the seven tabs with a refresher. The visible one reloads now and the rest are
// marked; the tutorial and the help hold fixed texts and are left out.
void MainWindow::refresh_all() {
    for (const char* key : {"start", "transactions", "categories", "budgets", "rules", "imports", "reports"})
        refresh_tab(QString::fromLatin1(key));
}

// A narrower round than refresh_all(): categories, budgets and rules keep their current content
// and marks.
void MainWindow::refresh_reports() {
    for (const char* key : {"start", "transactions", "imports", "reports"}) refresh_tab(QString::fromLatin1(key));
}

// Callback of the transactions tab for changed bookings. That tab is not in the list, so it is not
// reloaded from here and has to bring its own view up to date.
void MainWindow::bookings_changed() {
    for (const char* key : {"start", "imports", "reports"}) refresh_tab(QString::fromLatin1(key));
}

// Switches first, which reloads the target if it is stale, and then starts the import if asked.
// When the tab is already current the switch has no effect, but the import still starts.
void MainWindow::open_tab(const QString& tab_key, bool import_file) {
    tabs->setCurrentIndex(tab_index_for_key(tab_key));
    if (import_file) start_import_file();
}

void MainWindow::select_start_tab() {
    // Selecting another tab than the current one emits currentChanged and fills it there; the call
    // below then finds no mark and does nothing.
    tabs->setCurrentIndex(tab_index_for_key(app_settings.start_tab));
    // No change signal when the start tab is already current.
    refresh_if_stale(tabs->currentIndex());
}

// ---- menus ----------------------------------------------------------------

QAction* MainWindow::add_menu_action(QMenu* menu, const QString& object_name, const QString& text,
                                     QStyle::StandardPixmap icon, const QKeySequence& shortcut) {
    QAction* action = menu->addAction(style()->standardIcon(icon), text);
    action->setObjectName(object_name);
    // The default of an empty sequence means an entry without a shortcut.
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        // Shortcuts of the menu bar work wherever the focus is in the window, also with the menu closed.
        action->setShortcutContext(Qt::WindowShortcut);
    }
    return action;
}

// Each entry gets an object name and a lambda that calls a method of this window. The entries hold
// no logic of their own, so a menu click and a tab callback take the same path.
void MainWindow::build_menus() {
    QMenu* file_menu = menuBar()->addMenu(QStringLiteral("&Datei"));
    file_menu->setObjectName(QStringLiteral("menu_file"));
    connect(add_menu_action(file_menu, QStringLiteral("action_import_file"),
                            QStringLiteral("&Datei importieren (CSV, Excel, camt, MT940)"), QStyle::SP_ArrowDown,
                            QKeySequence(Qt::CTRL | Qt::Key_O)),
            &QAction::triggered, this, [this] { start_import_file(); });
    connect(add_menu_action(file_menu, QStringLiteral("action_create_template"),
                            QStringLiteral("&Vorlage für manuelle Buchungen erstellen"), QStyle::SP_FileIcon),
            &QAction::triggered, this, [this] { create_manual_booking_template(); });
    connect(add_menu_action(file_menu, QStringLiteral("action_file_tutorial"), QStringLiteral("&Erste Schritte"),
                            QStyle::SP_DialogHelpButton),
            &QAction::triggered, this, [this] { open_tab(QStringLiteral("tutorial")); });
    connect(add_menu_action(file_menu, QStringLiteral("action_file_help"), QStringLiteral("&Hilfe öffnen"),
                            QStyle::SP_MessageBoxInformation),
            &QAction::triggered, this, [this] { open_tab(QStringLiteral("help")); });
    file_menu->addSeparator();
    // Both exports share export_report(); the argument chooses between Excel (false) and PDF
    // (true).
    connect(add_menu_action(file_menu, QStringLiteral("action_export_excel"),
                            QStringLiteral("Auswertung nach E&xcel exportieren"), QStyle::SP_DialogSaveButton,
                            QKeySequence(Qt::CTRL | Qt::Key_E)),
            &QAction::triggered, this, [this] { export_report(false); });
    connect(add_menu_action(file_menu, QStringLiteral("action_export_pdf"),
                            QStringLiteral("Auswertung nach &PDF exportieren"), QStyle::SP_DialogSaveButton,
                            QKeySequence(Qt::CTRL | Qt::Key_P)),
            &QAction::triggered, this, [this] { export_report(true); });
    file_menu->addSeparator();
    connect(add_menu_action(file_menu, QStringLiteral("action_create_backup"),
                            QStringLiteral("Datensicherung er&stellen"), QStyle::SP_DialogSaveButton),
            &QAction::triggered, this, [this] { create_backup(); });
    connect(add_menu_action(file_menu, QStringLiteral("action_restore_backup"),
                            QStringLiteral("Datensicherung &wiederherstellen"), QStyle::SP_BrowserReload),
            &QAction::triggered, this, [this] { restore_backup(); });
    connect(add_menu_action(file_menu, QStringLiteral("action_open_data_folder"), QStringLiteral("Datenordner ö&ffnen"),
                            QStyle::SP_DirOpenIcon),
            &QAction::triggered, this, [this] { open_data_folder(); });
    file_menu->addSeparator();
    // close() passes through closeEvent(), so quitting from the menu stores the window size as the
    // title bar button does.
    connect(add_menu_action(file_menu, QStringLiteral("action_quit"), QStringLiteral("&Beenden"),
                            QStyle::SP_DialogCloseButton, QKeySequence(Qt::CTRL | Qt::Key_Q)),
            &QAction::triggered, this, [this] { close(); });

    // Called at this point because menus appear in the order they are added: the view menu stands
    // between file and settings.
    build_view_menu();

    QMenu* settings_menu = menuBar()->addMenu(QStringLiteral("&Einstellungen"));
    settings_menu->setObjectName(QStringLiteral("menu_settings"));
    connect(add_menu_action(settings_menu, QStringLiteral("action_app_settings"),
                            QStringLiteral("&Anwendungseinstellungen"), QStyle::SP_FileDialogContentsView),
            &QAction::triggered, this, [this] { open_settings(); });
    connect(add_menu_action(settings_menu, QStringLiteral("action_manage_accounts"),
                            QStringLiteral("&Konten verwalten"), QStyle::SP_DirIcon),
            &QAction::triggered, this, [this] { manage_accounts(); });

    QMenu* help_menu = menuBar()->addMenu(QStringLiteral("&Hilfe"));
    help_menu->setObjectName(QStringLiteral("menu_help"));
    connect(add_menu_action(help_menu, QStringLiteral("action_help_open"), QStringLiteral("&Hilfe öffnen"),
                            QStyle::SP_MessageBoxInformation),
            &QAction::triggered, this, [this] { open_tab(QStringLiteral("help")); });
    connect(add_menu_action(help_menu, QStringLiteral("action_current_tab_help"),
                            QStringLiteral("Hilfe zu &diesem Bereich"), QStyle::SP_DialogHelpButton,
                            QKeySequence(Qt::Key_F1)),
            &QAction::triggered, this, [this] { show_current_tab_help(); });
    // Opens the help dialog, while the first entry of this menu switches to the help tab.
    connect(add_menu_action(help_menu, QStringLiteral("action_quick_help"), QStringLiteral("&Kurzhilfe"),
                            QStyle::SP_DialogHelpButton),
            &QAction::triggered, this, [this] { show_help(); });
    // Our logo, not the style's title bar icon (which is Qt's).
    QAction* about = add_menu_action(help_menu, QStringLiteral("action_about"), QStringLiteral("Ü&ber"),
                                     QStyle::SP_TitleBarMenuButton);
    about->setIcon(branding::get_brand_icon());
    connect(about, &QAction::triggered, this, [this] { show_about(); });
}

// Refreshing, searching and one entry per tab (Strg+1 to Strg+9, in tab bar order).
void MainWindow::build_view_menu() {
    QMenu* view_menu = menuBar()->addMenu(QStringLiteral("&Ansicht"));
    view_menu->setObjectName(QStringLiteral("menu_view"));
    connect(add_menu_action(view_menu, QStringLiteral("action_refresh"), QStringLiteral("&Aktualisieren"),
                            QStyle::SP_BrowserReload, QKeySequence(Qt::Key_F5)),
            &QAction::triggered, this, [this] { refresh_current_tab(); });
    connect(add_menu_action(view_menu, QStringLiteral("action_search_bookings"), QStringLiteral("In Buchungen &suchen"),
                            QStyle::SP_FileDialogContentsView, QKeySequence(Qt::CTRL | Qt::Key_F)),
            &QAction::triggered, this, [this] { search_bookings(); });
    view_menu->addSeparator();
    // Must follow the order of APP_TABS, since the loop pairs both lists by position. The texts
    // are separate from the tab labels because they carry their own mnemonics.
    const QStringList tab_entries{
        QStringLiteral("S&tart"),      QStringLiteral("&Erste Schritte"), QStringLiteral("&Kategorien"),
        QStringLiteral("&Regeln"),     QStringLiteral("&Buchungen"),      QStringLiteral("Bu&dget"),
        QStringLiteral("Aus&wertung"), QStringLiteral("&Importe"),        QStringLiteral("&Hilfe")};
    // Stops at the shorter of the two lists, so a tab without a text gets no entry instead of
    // reading past the end.
    for (size_t i = 0; i < APP_TABS.size() && i < size_t(tab_entries.size()); ++i) {
        // A copy captured by value, because the lambda runs long after this loop has ended.
        const QString key = APP_TABS[i].key;
        // The digit keys have consecutive codes: index 4 gives Ctrl+5, which opens the bookings.
        // Index 8 reaches Ctrl+9, and a tenth tab would run past the digits.
        connect(add_menu_action(view_menu, QStringLiteral("action_tab_%1").arg(key), tab_entries.at(int(i)),
                                APP_TABS[i].icon, QKeySequence(int(Qt::CTRL) | int(Qt::Key_1 + int(i)))),
                &QAction::triggered, this, [this, key] { open_tab(key); });
    }
}

// Reloads the visible tab even without a stale mark. The tutorial and the help have no refresher,
// so nothing happens there.
void MainWindow::refresh_current_tab() {
    const int current = tabs->currentIndex();
    if (current < 0 || size_t(current) >= APP_TABS.size()) return;
    const QString& key = APP_TABS[size_t(current)].key;
    if (refreshers_.count(key) != 0) run_refresh(key);
}

// Opening the tab first also fills it if it is stale. The field is looked up by object name; if
// that name changes, the command still switches tabs but sets no focus.
void MainWindow::search_bookings() {
    open_tab(QStringLiteral("transactions"));
    if (auto* field = transactions_tab->findChild<QLineEdit*>(QStringLiteral("transactions_search_edit"))) {
        field->setFocus(Qt::ShortcutFocusReason);
        // With the old search text selected, typing replaces it.
        field->selectAll();
    }
}

// The tab is opened first, so a stale report reloads before the export starts; the signal behind
// this runs within the call.
void MainWindow::export_report(bool pdf) {
    open_tab(QStringLiteral("reports"));
    if (pdf) {
        reports_tab->export_to_pdf();
    } else {
        reports_tab->export_to_excel();
    }
}

// Returns the first topic whose tab matches the current one, so the order of HELP_TOPICS decides
// when a tab has several. An empty result means no topic, and show_current_tab_help() then opens
// the general help.
QString MainWindow::current_help_topic() const {
    const int current = tabs->currentIndex();
    if (current < 0 || size_t(current) >= APP_TABS.size()) return {};
    const QString& key = APP_TABS[size_t(current)].key;
    for (const help_content::HelpTopic& topic : help_content::HELP_TOPICS) {
        if (topic.tab == key) return topic.key;
    }
    return {};
}

void MainWindow::show_current_tab_help() {
    const QString topic = current_help_topic();
    if (topic.isEmpty()) {
        show_help();
    } else {
        show_help_topic(this, topic);
    }
}

void MainWindow::show_about() {
    // Drawn for the screen's pixel ratio, so the logo stays sharp at 200 %.
    const qreal ratio = devicePixelRatioF();
    // At a ratio of 1.25 the logo is drawn 80 pixels wide, and the ratio set on the pixmap brings
    // it back to 64 logical units. Without that second step it would appear larger on scaled
    // screens.
    QPixmap logo = branding::get_logo_pixmap(qRound(64 * ratio));
    logo.setDevicePixelRatio(ratio);
    prompts::about(this, QStringLiteral("Über"), about_text(), logo);
}

// ---- flows behind menu entries and callbacks ------------------------------

void MainWindow::show_help() {
    HelpDialog dialog(this);
    prompts::exec_dialog(dialog);
}

// Loads, edits, stores and then applies the settings. A cancelled dialog or a failed save ends the
// method before anything in the window changes.
void MainWindow::open_settings() {
    // The stored settings, not our snapshot: the reports tab may have changed the chart type.
    SettingsDialog dialog(settings_service::load_app_settings(), this);
    // The result is not checked, so the dialog opens even when the transfer limit could not be
    // read.
    guarded_slots::run(this, QStringLiteral("Einstellungen lesen"),
                       [&] { dialog.set_transfer_max_days(transfer_service::max_days()); });
    if (prompts::exec_dialog(dialog) != QDialog::Accepted) return;
    if (!guarded_slots::run(this, QStringLiteral("Einstellungen speichern"), [&] {
            settings_service::save_app_settings(dialog.get_data());
            transfer_service::set_max_days(dialog.transfer_max_days());
            // Read back from storage instead of copied from the dialog, so the snapshot matches
            // what the next start will load.
            app_settings = settings_service::load_app_settings();
        }))
        return;
    // Needs the renewed snapshot from the guarded block, otherwise the old chart type would be set
    // again.
    reports_tab->set_chart_kind(app_settings.default_chart_type);
    // The window stays where the user is; the start tab applies at the next start.
    prompts::information(this, QStringLiteral("Einstellungen gespeichert"),
                         QStringLiteral("Die Einstellungen wurden gespeichert."));
}

// The leading :: picks the free function; without it the name would find this method, which takes
// no argument.
void MainWindow::create_manual_booking_template() { ::create_manual_booking_template(this); }

// The account dialog gets refresh_all() as its callback, as account names also appear in other
// tabs, such as the import list.
void MainWindow::manage_accounts() {
    file_actions::manage_accounts(this, [this] { refresh_all(); });
}

// The start tab's import of a file (file dialog, options, preview, import), without switching tabs.
void MainWindow::start_import_file() { start_tab->import_file(); }

// Shows the start tab before importing, whereas start_import_file() leaves the current tab in
// place.
void MainWindow::import_file_at(const QString& path) {
    open_tab(QStringLiteral("start"));
    start_tab->import_file_at(path);
}

// The folder comes from the snapshot that open_settings() renews, so a changed export folder
// applies without a restart.
void MainWindow::create_backup() { file_actions::create_backup(this, app_settings.export_directory); }

// Restored data can differ in all tabs, hence the full refresh as callback.
void MainWindow::restore_backup() {
    file_actions::restore_backup(this, app_settings.export_directory, [this] { refresh_all(); });
}

void MainWindow::open_data_folder() { file_actions::open_data_folder(this); }

// ---- the window's size across sessions ------------------------------------

std::optional<QSize> MainWindow::stored_window_size() {
    // Covers two kinds of trouble: a database error is caught below, and text that is no size
    // already gives nullopt in parse_window_size(). Both lead to the first size, so the
    // constructor can go on.
    try {
        return parse_window_size(database::get_setting(WINDOW_SIZE_KEY).toString());
    } catch (const std::exception&) {
        // An unreadable size is no reason to refuse the start: the first size serves.
        return std::nullopt;
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A maximised window keeps the size it had before; the screen decides the rest next time.
    const QSize size = (isMaximized() || isFullScreen()) ? normalGeometry().size() : this->size();
    // normalGeometry() can be empty, and an invalid size would overwrite a usable stored one.
    if (size.isValid()) {
        try {
            // The format must stay in step with parse_window_size(): 1540 by 980 is stored as
            // "1540x980".
            database::set_setting(WINDOW_SIZE_KEY, QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
        } catch (const std::exception&) {
            // Not worth a message while the window closes.
        }
    }
    // Reached after a failed save too, so a database error does not keep the window open.
    QMainWindow::closeEvent(event);
}
