// The main window: tabs, menus, status bar, start tab, refresh order, about box;
// the branding images; and the guard that keeps exceptions out of the event loop.
#include "app/config.h"
#include "app/database.h"
#include "app/settings_service.h"
#include "app/ui/branding.h"
#include "app/ui/branding_assets.h"
#include "app/ui/guarded_application.h"
#include "app/ui/dialogs/settings_dialog.h"
#include "app/ui/main_window/budgets_tab.h"
#include "app/ui/main_window/categories_tab.h"
#include "app/ui/main_window/help_tab.h"
#include "app/ui/main_window/imports_tab.h"
#include "app/ui/main_window/reports_tab.h"
#include "app/ui/main_window/rules_tab.h"
#include "app/ui/main_window/start_tab.h"
#include "app/ui/main_window/transactions_model.h"
#include "app/ui/main_window/transactions_tab.h"
#include "app/ui/main_window/main_window.h"
#include "app/ui/start_up.h"
#include "app/ui/main_window/tutorial_tab.h"
#include "app/ui/main_window/widgets.h"
#include "app/ui/dialogs/assign_category_dialog.h"
#include "app/ui/prompts.h"
#include "bookings_fixture.h"
#include "support/test_support.h"

#include <QAction>
#include <QComboBox>
#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QTableWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QCursor>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

// One expected entry of menus_in_order. A null text means that only isSeparator() is checked and
// the icon is ignored. Being a plain aggregate, a row may leave out the shortcut, which then
// stands for "must have none".
struct MenuEntry {
    const char* text;             // nullptr: separator
    QStyle::StandardPixmap icon;  // SP_CustomBase: our logo
    const char* shortcut = "";    // portable text of the key sequence; empty: none
};

// QIcon has no comparison of its own, so icons are compared by what they draw. Both sides must be
// rendered at the same size, here 16 x 16, for the images to be comparable.
QImage icon_image(const QIcon& icon) { return icon.pixmap(QSize(16, 16)).toImage(); }

// The null check is needed because two null images compare equal: without it an entry without an
// icon would pass wherever the style has no such standard icon. The style must be the window's
// own, since another style may draw the same standard icon differently.
bool same_icon(const QIcon& icon, QStyle::StandardPixmap standard, QStyle* style) {
    return !icon.isNull() && icon_image(icon) == icon_image(style->standardIcon(standard));
}

// Stores a whole AppSettings with its defaults and only the start tab changed, so earlier stored
// settings are replaced. The tests call it before they build a MainWindow, because the window
// picks its first tab while it is constructed. The key is stored unchecked, which lets them try
// unknown keys.
void set_start_tab(const QString& key) {
    settings_service::AppSettings s;
    s.start_tab = key;
    settings_service::save_app_settings(s);
}

// Takes coordinates in physical pixels of the image, whatever the pixmap's device pixel ratio is.
// Callers that think in logical pixels have to multiply first: logical x 124 at a ratio of 1.5 is
// 186 here.
QColor pixel(const QPixmap& pixmap, int x, int y) { return pixmap.toImage().pixelColor(x, y); }

// Receiver whose event() throws, to drive the guard in GuardedApplication. Two event types choose
// what is thrown: User throws a std::exception with a text, User + 1 an int that no handler for
// std::exception can catch. Other events go to QObject as usual.
class Thrower : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("Ereignis kaputt");
        if (e->type() == QEvent::Type(QEvent::User + 1)) throw 42;
        return QObject::event(e);
    }
};

}  // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row and reads its values with QFETCH.
class TestMainWindow : public QObject {
    Q_OBJECT
private:
    // Data folder of the running test. init() replaces it, so settings, rules and bookings stored
    // by one test or data row do not reach the next. The assignment there builds the new folder
    // before it destroys the old one, so for a moment two exist.
    std::unique_ptr<test_support::DataFolder> folder;

private slots:
    // Runs once, before the tests. In scripted mode dialogs and message boxes are noted in
    // prompts::history() and answered by the test; without it a modal dialog would wait for a user
    // and the run would hang.
    void initTestCase() { prompts::set_scripted(true); }
    // Qt Test calls this before each test function and again before each data row. Clearing the
    // prompts lets a test count from zero, as in history().size() == 1.
    void init() {
        folder = std::make_unique<test_support::DataFolder>();
        prompts::clear();
    }

    void window_frame() {
        MainWindow window;
        // The title contains the version, and so does the text in about_box: a new version number
        // has to be changed in both tests.
        QCOMPARE(window.windowTitle(), QStringLiteral("Saldarium 0.61.0"));
        QVERIFY(!window.windowIcon().isNull());
        // Nine tenths of the test's 1920 x 1080 screen.
        QCOMPARE(window.size(), QSize(1728, 972));
        QCOMPARE(window.centralWidget(), window.tabs);
        QVERIFY(window.tabs->documentMode());
        QCOMPARE(window.tabs->objectName(), QStringLiteral("main_tabs"));
    }

    // The four lists are read by position: entry i of labels, keys, icons and members describes
    // the tab at index i. Moving a tab therefore means moving its entry in all four, and in
    // APP_TABS.
    void tabs_in_order_with_labels_and_icons() {
        MainWindow window;
        const QStringList labels{"Start",  "Erste Schritte", "Kategorien", "Regeln", "Buchungen",
                                 "Budget", "Auswertung",     "Importe",    "Hilfe"};
        const QStringList keys{"start",   "tutorial", "categories", "rules", "transactions",
                               "budgets", "reports",  "imports",    "help"};
        const QStyle::StandardPixmap icons[] = {QStyle::SP_DirHomeIcon,
                                                QStyle::SP_DialogHelpButton,
                                                QStyle::SP_DirIcon,
                                                QStyle::SP_FileDialogContentsView,
                                                QStyle::SP_FileDialogDetailedView,
                                                QStyle::SP_FileDialogListView,
                                                QStyle::SP_FileDialogInfoView,
                                                QStyle::SP_ArrowDown,
                                                QStyle::SP_MessageBoxInformation};
        QCOMPARE(window.tabs->count(), 9);
        // The window's public tab pointers. Comparing them with tabs->widget(i) makes sure that a
        // pointer such as budgets_tab leads to the page that is really shown under that label,
        // which the other tests rely on.
        QWidget* const members[] = {window.start_tab,   window.tutorial_tab,     window.categories_tab,
                                    window.rules_tab,   window.transactions_tab, window.budgets_tab,
                                    window.reports_tab, window.imports_tab,      window.help_tab};
        // For i = 5 the label is "Budget", the key "budgets" and the object name "budgets_tab".
        // APP_TABS must keep the same order as the tab widget, as its entry at index i has to
        // carry the key of tab i.
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(window.tabs->tabText(i), labels[i]);
            QVERIFY2(same_icon(window.tabs->tabIcon(i), icons[i], window.style()), qPrintable(labels[i]));
            QCOMPARE(window.tabs->widget(i), members[i]);
            QCOMPARE(window.tabs->widget(i)->objectName(), keys[i] + QStringLiteral("_tab"));
            QCOMPARE(APP_TABS[size_t(i)].key, keys[i]);
        }
    }

    // The list offered in the settings differs from the tab bar on purpose of this check: reports
    // stand before budgets, and the label is "Budgets" where the tab says "Budget". Only the keys
    // link the two lists, so neither an index nor a label from one may be used in the other.
    void settings_tab_labels() {
        QStringList keys, labels;
        for (const auto& [key, label] : APP_TAB_LABELS) {
            keys << key;
            labels << label;
        }
        QCOMPARE(keys, (QStringList{"start", "tutorial", "categories", "rules", "transactions", "reports", "budgets",
                                    "imports", "help"}));
        QCOMPARE(labels, (QStringList{"Start", "Erste Schritte", "Kategorien", "Regeln", "Buchungen", "Auswertung",
                                      "Budgets", "Importe", "Hilfe"}));
    }

    // Walks the real menus beside the expected table: top[m] belongs to titles[m] and expected[m],
    // and entry i of the menu, separators included, to expected[m][i].
    void menus_in_order() {
        MainWindow window;
        const QList<QAction*> top = window.menuBar()->actions();
        QCOMPARE(top.size(), 4);
        const QStringList titles{"&Datei", "&Ansicht", "&Einstellungen", "&Hilfe"};
        // The ampersand marks the access key and is part of the compared text. In the second menu
        // the nine tab entries follow the order of the tab bar, so Ctrl+1 to Ctrl+9 match tab
        // indexes 0 to 8, and they show the same icons as the tabs. A moved tab changes this block
        // too.
        const std::vector<std::vector<MenuEntry>> expected{
            {{"&Datei importieren (CSV, Excel, camt, MT940)", QStyle::SP_ArrowDown, "Ctrl+O"},
             {"&Vorlage für manuelle Buchungen erstellen", QStyle::SP_FileIcon},
             {"&Erste Schritte", QStyle::SP_DialogHelpButton},
             {"&Hilfe öffnen", QStyle::SP_MessageBoxInformation},
             {nullptr, QStyle::SP_CustomBase},
             {"Auswertung nach E&xcel exportieren", QStyle::SP_DialogSaveButton, "Ctrl+E"},
             {"Auswertung nach &PDF exportieren", QStyle::SP_DialogSaveButton, "Ctrl+P"},
             {nullptr, QStyle::SP_CustomBase},
             {"Datensicherung er&stellen", QStyle::SP_DialogSaveButton},
             {"Datensicherung &wiederherstellen", QStyle::SP_BrowserReload},
             {"Datenordner ö&ffnen", QStyle::SP_DirOpenIcon},
             {nullptr, QStyle::SP_CustomBase},
             {"&Beenden", QStyle::SP_DialogCloseButton, "Ctrl+Q"}},
            {{"&Aktualisieren", QStyle::SP_BrowserReload, "F5"},
             {"In Buchungen &suchen", QStyle::SP_FileDialogContentsView, "Ctrl+F"},
             {nullptr, QStyle::SP_CustomBase},
             {"S&tart", QStyle::SP_DirHomeIcon, "Ctrl+1"},
             {"&Erste Schritte", QStyle::SP_DialogHelpButton, "Ctrl+2"},
             {"&Kategorien", QStyle::SP_DirIcon, "Ctrl+3"},
             {"&Regeln", QStyle::SP_FileDialogContentsView, "Ctrl+4"},
             {"&Buchungen", QStyle::SP_FileDialogDetailedView, "Ctrl+5"},
             {"Bu&dget", QStyle::SP_FileDialogListView, "Ctrl+6"},
             {"Aus&wertung", QStyle::SP_FileDialogInfoView, "Ctrl+7"},
             {"&Importe", QStyle::SP_ArrowDown, "Ctrl+8"},
             {"&Hilfe", QStyle::SP_MessageBoxInformation, "Ctrl+9"}},
            {{"&Anwendungseinstellungen", QStyle::SP_FileDialogContentsView},
             {"&Konten verwalten", QStyle::SP_DirIcon}},
            {{"&Hilfe öffnen", QStyle::SP_MessageBoxInformation},
             {"Hilfe zu &diesem Bereich", QStyle::SP_DialogHelpButton, "F1"},
             {"&Kurzhilfe", QStyle::SP_DialogHelpButton},
             {"Ü&ber", QStyle::SP_CustomBase}},
        };
        // Kept across all four menus, because the tests look actions up by object name from the
        // window down. The text cannot serve for that: "&Hilfe öffnen" and "&Erste Schritte" each
        // occur in two menus.
        QSet<QString> names;
        for (int m = 0; m < 4; ++m) {
            QCOMPARE(top[m]->text(), titles[m]);
            QMenu* menu = top[m]->menu();
            QVERIFY(menu);
            const QList<QAction*> entries = menu->actions();
            // Must come before the loop: QCOMPARE leaves the function when it fails, so
            // expected[m][i] below is not read past its end when a menu has gained an entry.
            QCOMPARE(size_t(entries.size()), expected[size_t(m)].size());
            for (int i = 0; i < entries.size(); ++i) {
                const MenuEntry& want = expected[size_t(m)][size_t(i)];
                QAction* action = entries[i];
                // Separators are done here, so the rules below on object names, icons and
                // shortcuts bind the real entries only.
                if (!want.text) {
                    QVERIFY(action->isSeparator());
                    continue;
                }
                QCOMPARE(action->text(), QString::fromUtf8(want.text));
                // The about entry shows our logo, not the style's title bar icon (Qt's).
                if (want.icon == QStyle::SP_CustomBase) {
                    QVERIFY(!action->icon().isNull());
                    QVERIFY(!same_icon(action->icon(), QStyle::SP_TitleBarMenuButton, window.style()));
                } else {
                    QVERIFY2(same_icon(action->icon(), want.icon, window.style()), want.text);
                }
                // An empty text gives an empty key sequence. The line therefore also fails when an
                // entry listed without a shortcut has got one, not only when a listed shortcut is
                // wrong.
                QCOMPARE(action->shortcut(), QKeySequence(QString::fromLatin1(want.shortcut)));
                QVERIFY(!action->objectName().isEmpty());
                QVERIFY2(!names.contains(action->objectName()), qPrintable(action->objectName()));
                names.insert(action->objectName());
            }
        }
    }

    void status_bar_shows_data_folder() {
        MainWindow window;
        // isVisible() is true only when the parents are visible too, so the window has to be on
        // screen before the label can be judged.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The label has to be a permanent widget of the status bar. QStatusBar hides its normal
        // widgets while a temporary message is shown, and the checks after the status tip would
        // then fail.
        auto* label = window.statusBar()->findChild<QLabel*>(QStringLiteral("data_folder_label"));
        QVERIFY(label);
        const QString expected = QStringLiteral("Datenordner: ") + QDir::toNativeSeparators(folder->data_dir());
        QCOMPARE(label->text(), expected);
        QVERIFY(label->isVisible());

        // A menu's status tip arrives as a status tip event; it must not hide the folder.
        window.findChild<QAction*>(QStringLiteral("action_quit"))->setStatusTip(QStringLiteral("Beendet Saldarium"));
        // Sent straight to the window, this is the event Qt delivers when the pointer rests on an
        // entry with a status tip. QMainWindow turns it into a temporary message, which the next
        // comparison confirms before the label's visibility is checked.
        QStatusTipEvent tip(QStringLiteral("Beendet Saldarium"));
        QApplication::sendEvent(&window, &tip);
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Beendet Saldarium"));
        QVERIFY(label->isVisible());
        // An empty tip takes the message away again, as leaving the entry does. The braces matter:
        // with round brackets the line would declare a function instead of an object.
        QStatusTipEvent cleared{QString()};
        QApplication::sendEvent(&window, &cleared);
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), expected);

        // Opening a menu and hovering its entries leaves it in place too.
        QMenu* file_menu = window.findChild<QMenu*>(QStringLiteral("menu_file"));
        // popup() returns at once, unlike exec(), so the test itself can go through the entries
        // and close the menu.
        file_menu->popup(window.mapToGlobal(QPoint(10, 10)));
        QVERIFY(QTest::qWaitForWindowExposed(file_menu));
        for (QAction* action : file_menu->actions()) {
            if (!action->isSeparator()) file_menu->setActiveAction(action);
        }
        file_menu->close();
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), expected);
    }

    void status_bar_names_the_old_place_and_why() {
        config::DataLocation location;
        location.dir = QStringLiteral("/opt/saldarium/data");
        location.legacy = true;
        location.standard_dir = QStringLiteral("/home/juergen/.local/share/Saldarium");
        // With legacy set, the message gives the folder in use and then the reason, naming
        // standard_dir as the place where no database lies yet. Both paths pass through
        // toNativeSeparators, so the expected text is built the same way.
        QCOMPARE(data_folder_message(location, location.dir),
                 QStringLiteral("Datenordner: ") + QDir::toNativeSeparators(location.dir) +
                     QStringLiteral(" (bisheriger Ort neben dem Programm, weil in „") +
                     QDir::toNativeSeparators(location.standard_dir) +
                     QStringLiteral("“ noch keine Datenbank liegt; die Datei wird nicht verschoben)"));
        // Only the flag changes and standard_dir stays filled in, which shows that the flag alone
        // decides whether the reason is added.
        location.legacy = false;
        QCOMPARE(data_folder_message(location, location.dir),
                 QStringLiteral("Datenordner: ") + QDir::toNativeSeparators(location.dir));
    }

    // The size is nine tenths of the available area, cut down to whole pixels and not rounded: 824
    // * 0.9 = 741.6 gives 741, and 1536 * 0.9 = 1382.4 gives 1382. The position plays no part, as
    // the screen at x = -1600 shows with 1600 * 0.9 = 1440.
    void first_size_fits_the_screen_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("full HD at 100 %") << QRect(0, 0, 1920, 1040) << QSize(1728, 936);
        QTest::newRow("full HD at 125 %") << QRect(0, 0, 1536, 824) << QSize(1382, 741);
        QTest::newRow("full HD at 150 %") << QRect(0, 0, 1280, 680) << QSize(1152, 612);
        QTest::newRow("second screen to the left") << QRect(-1600, 0, 1600, 860) << QSize(1440, 774);
        // A default QRect is empty, and nine tenths of it would be a window without any area.
        // first_window_size then gives the fixed size of 1540 x 980.
        QTest::newRow("no screen known") << QRect() << QSize(1540, 980);
    }
    void first_size_fits_the_screen() {
        QFETCH(QRect, available);
        QFETCH(QSize, expected);
        QCOMPARE(first_window_size(available), expected);
    }

    void start_tab_from_settings_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::newRow("default") << "start"
                                 << "Start";
        QTest::newRow("budgets") << "budgets"
                                 << "Budget";
        QTest::newRow("reports") << "reports"
                                 << "Auswertung";
        QTest::newRow("help") << "help"
                              << "Hilfe";
        // A stored key that matches no tab leads to the start tab rather than to an error.
        QTest::newRow("unknown") << "kontoauszug"
                                 << "Start";
        // The lookup goes by key. "Budget" is the label of a tab whose key is "budgets", so it
        // counts as unknown and the start tab is shown.
        QTest::newRow("label is no key") << "Budget"
                                         << "Start";
    }
    void start_tab_from_settings() {
        QFETCH(QString, key);
        QFETCH(QString, label);
        set_start_tab(key);
        MainWindow window;
        QCOMPARE(window.tabs->tabText(window.tabs->currentIndex()), label);
        // The window keeps the key as it was stored even when it cannot use it: for "kontoauszug"
        // the start tab is shown, yet app_settings still holds "kontoauszug".
        QCOMPARE(window.app_settings.start_tab, key);
    }

    void start_tab_from_unreadable_settings() {
        // The stored text is broken JSON. Reading it must not let an exception out of the
        // constructor; the window opens on the tab at index 0 instead.
        database::set_setting(settings_service::SETTINGS_KEY, QStringLiteral("{kaputt"));
        MainWindow window;
        QCOMPARE(window.tabs->currentIndex(), 0);
    }

    // The file to import named on the command line, as "Öffnen mit" or a terminal give it.
    void file_to_open_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");  // relative to /arbeit
        QTest::newRow("none") << QStringList() << QString();
        QTest::newRow("absolute") << QStringList{"/home/anna/Konto.csv"} << "/home/anna/Konto.csv";
        QTest::newRow("relative") << QStringList{"auszug.xml"} << "/arbeit/auszug.xml";
        // The percent codes are UTF-8 bytes: %C3%A4 is the one letter ä, so the path must be
        // decoded as a URL and not just stripped of its prefix.
        QTest::newRow("url of a local file") << QStringList{"file:///home/anna/M%C3%A4rz.sta"} << "/home/anna/März.sta";
        QTest::newRow("options skipped") << QStringList{"-style", "--session=x", "Konto.zip"} << "/arbeit/Konto.zip";
        // The double dash ends the options. The name after it is taken although it begins with a
        // dash, and it is still completed with the working folder.
        QTest::newRow("after --, a dash name") << QStringList{"--", "-auszug.csv"} << "/arbeit/-auszug.csv";
        QTest::newRow("first file only") << QStringList{"a.csv", "b.csv"} << "/arbeit/a.csv";
        // No usable argument yields an empty string, which is how a caller recognises that there
        // is nothing to open.
        QTest::newRow("only options") << QStringList{"--help"} << QString();
    }
    void file_to_open() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        // The list is passed without the program's own name, as its first element may already be
        // the file. The second argument is the folder against which relative names are resolved:
        // "auszug.xml" becomes "/arbeit/auszug.xml".
        QCOMPARE(start_up::file_to_open(arguments, QStringLiteral("/arbeit")), expected);
    }

    // A file given to the program starts its import: the start tab, then the import's own steps.
    void file_given_to_the_program_starts_its_import() {
        // The space and the umlaut in the name are part of the test, since such a path has to
        // reach the import intact.
        const QString file = folder->temp_path(QStringLiteral("Konto März.csv"));
        test_support::write_file(file, "Buchungstag;Betrag\n02.03.2026;-8,40\n");
        MainWindow window;
        // Leaves the start tab first, so that finding it current after import_file_at proves a
        // switch and not just the initial state.
        window.open_tab(QStringLiteral("reports"));
        prompts::clear();
        window.import_file_at(file);
        QCOMPARE(window.tabs->currentWidget(), window.start_tab);
        QVERIFY(!prompts::history().empty());
        // No file dialog: the options of the import come first.
        QCOMPARE(prompts::history().front().kind, prompts::Kind::Dialog);
        QCOMPARE(prompts::history().front().dialog_class, QStringLiteral("ImportOptionsDialog"));

        // A file that is not there is refused with a message, nothing is read.
        prompts::clear();
        // The refusal has to come before the options dialog, hence the check that the first prompt
        // is not a dialog. The row count at the end covers both calls: the first import, whose
        // options dialog got no scripted answer, has stored nothing either.
        window.import_file_at(folder->temp_path(QStringLiteral("fehlt.csv")));
        QVERIFY(!prompts::history().empty());
        QVERIFY(prompts::history().front().kind != prompts::Kind::Dialog);
        QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), 0);
    }

    void open_tab_selects_by_key() {
        MainWindow window;
        window.open_tab(QStringLiteral("imports"));
        QCOMPARE(window.tabs->currentWidget(), window.imports_tab);
        // An unknown key selects index 0. Because the imports tab is open before, the check sees a
        // real move to the first tab and not a call without effect.
        window.open_tab(QStringLiteral("nicht da"));
        QCOMPARE(window.tabs->currentIndex(), 0);
        window.open_tab(QStringLiteral("transactions"), true);
        QCOMPARE(window.tabs->currentWidget(), window.transactions_tab);
    }

    void menu_entries_that_open_tabs() {
        MainWindow window;
        window.findChild<QAction*>(QStringLiteral("action_file_tutorial"))->trigger();
        QCOMPARE(window.tabs->currentWidget(), window.tutorial_tab);
        window.findChild<QAction*>(QStringLiteral("action_file_help"))->trigger();
        QCOMPARE(window.tabs->currentWidget(), window.help_tab);
        // The help tab is already open from the action before. Without going back to the first tab
        // the last check would pass even if action_help_open did nothing.
        window.tabs->setCurrentIndex(0);
        window.findChild<QAction*>(QStringLiteral("action_help_open"))->trigger();
        QCOMPARE(window.tabs->currentWidget(), window.help_tab);
    }

    void quit_closes_the_window() {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.findChild<QAction*>(QStringLiteral("action_quit"))->trigger();
        QVERIFY(!window.isVisible());
    }

    // Fixes the rule behind refreshing: a refresh call reloads just the tab on screen and marks
    // the others as stale, and a stale tab reloads when it is next shown. The signal tab_refreshed
    // carries the key of each tab as it reloads, so the order can be read from the spy.
    void refresh_order() {
        MainWindow window;
        QSignalSpy spy(&window, &MainWindow::tab_refreshed);
        // Returns the keys collected so far and empties the spy, so each comparison below sees
        // only what happened since the one before.
        auto keys = [&spy] {
            QStringList out;
            for (const auto& args : spy) out << args.at(0).toString();
            spy.clear();
            return out;
        };
        // The tab on screen refreshes at once, the others when next shown, each once.
        window.refresh_all();
        QCOMPARE(keys(), QStringList{"start"});
        window.refresh_reports();
        QCOMPARE(keys(), QStringList{"start"});
        for (const char* key : {"transactions", "categories", "budgets", "rules", "imports", "reports"})
            QVERIFY2(window.is_stale(QString::fromLatin1(key)), key);
        // Index 0 is already current and up to date, so "start" does not appear in the result. The
        // six stale tabs reload in the order of the tab bar, not in the order in which they are
        // listed above; tutorial and help announce no refresh.
        for (int i = 0; i < window.tabs->count(); ++i) window.tabs->setCurrentIndex(i);
        QCOMPARE(keys(), (QStringList{"categories", "rules", "transactions", "budgets", "reports", "imports"}));
        // A second round over the same tabs must stay silent, because the first one has cleared
        // the stale marks.
        for (int i = 0; i < window.tabs->count(); ++i) window.tabs->setCurrentIndex(i);
        QCOMPARE(keys(), QStringList());

        // refresh_reports leaves the categories, budgets and rules tabs alone.
        window.open_tab(QStringLiteral("help"));
        // With the help tab on screen none of the affected tabs is visible, so nothing reloads at
        // once. Even the start tab, which reloaded immediately in the steps above, is only marked
        // this time.
        window.refresh_reports();
        QCOMPARE(keys(), QStringList());
        for (const char* key : {"start", "transactions", "imports", "reports"})
            QVERIFY2(window.is_stale(QString::fromLatin1(key)), key);
        for (const char* key : {"categories", "budgets", "rules"})
            QVERIFY2(!window.is_stale(QString::fromLatin1(key)), key);
    }

    void a_bookings_edit_refreshes_no_tab_twice() {
        bookings_fixture::add_booking(bookings_fixture::Booking{});
        MainWindow window;
        window.open_tab(QStringLiteral("transactions"));
        // Shows each tab once so that all are filled and none is stale. Otherwise the stale marks
        // checked after the edit could be left over from the start.
        for (int i = 0; i < window.tabs->count(); ++i) window.tabs->setCurrentIndex(i);
        window.open_tab(QStringLiteral("transactions"));
        QCOMPARE(window.transactions_tab->model->rowCount(), 1);
        // Created only after the walk over the tabs, so that it counts the refreshes caused by the
        // edit alone.
        QSignalSpy spy(&window, &MainWindow::tab_refreshed);
        window.transactions_tab->table->selectRow(0);
        // The answer must be in place before the click, because the dialog runs inside the click
        // and is over when click() returns. The function gets the live dialog and its return value
        // is the dialog's result.
        prompts::answer_dialog([](QDialog& dialog) {
            auto* assign = qobject_cast<AssignCategoryDialog*>(&dialog);
            // Moves to the second entry of the list if there is one. If another kind of dialog
            // appears, the cast gives null and the dialog is accepted unchanged.
            if (assign && assign->category_combo->count() > 1) assign->category_combo->setCurrentIndex(1);
            return int(QDialog::Accepted);
        });
        // A change made in the bookings tab updates that tab directly, without the signal
        // tab_refreshed. If the general refresh also reloaded it, the count below would be 1 and
        // the table would be loaded twice for one edit.
        window.transactions_tab->assign_button->click();
        // The bookings tab shows its own change; the others wait for their next show.
        QCOMPARE(spy.count(), 0);
        for (const char* key : {"start", "imports", "reports"})
            QVERIFY2(window.is_stale(QString::fromLatin1(key)), key);
        QVERIFY(!window.is_stale(QStringLiteral("transactions")));
        for (int i = 0; i < window.tabs->count(); ++i) window.tabs->setCurrentIndex(i);
        QStringList keys;
        for (const auto& args : spy) keys << args.at(0).toString();
        // Start comes first since the walk now begins by leaving the bookings tab for index 0.
        // Categories, rules and budgets are absent: an assigned category does not make them stale.
        QCOMPARE(keys, (QStringList{"start", "reports", "imports"}));
    }

    void tabs_fill_on_their_first_show_data() {
        QTest::addColumn<QString>("key");
        for (const char* key : {"categories", "budgets", "imports", "transactions", "rules", "reports"})
            QTest::newRow(key) << QString::fromLatin1(key);
    }
    void tabs_fill_on_their_first_show() {
        QFETCH(QString, key);
        // One stored row for each kind of tab, written before the window exists. The budget and
        // the rule take their category from the first one found, so a new data folder must already
        // contain categories; with none, the two INSERT ... SELECT statements would add nothing
        // and those tabs would stay empty.
        database::execute(
            QStringLiteral("INSERT INTO imports(file_name, file_hash, imported_at, row_count)"
                           " VALUES ('konto.csv', 'abc', '2026-03-17 10:00:00', 0)"));
        database::execute(
            QStringLiteral("INSERT INTO budgets(category_id, amount, period_type, active)"
                           " SELECT id, 100.0, 'monthly', 1 FROM categories LIMIT 1"));
        database::execute(
            QStringLiteral("INSERT INTO rules (field_name, operator, pattern, category_id)"
                           " SELECT 'party_name', 'contains', 'rewe', id FROM categories LIMIT 1"));
        bookings_fixture::add_booking(bookings_fixture::Booking{});
        MainWindow window;
        // Whether the tab shows what is stored.
        const std::map<QString, std::function<bool()>> filled{
            {QStringLiteral("categories"), [&window] { return window.categories_tab->table->rowCount() > 0; }},
            {QStringLiteral("budgets"), [&window] { return window.budgets_tab->table->rowCount() > 0; }},
            {QStringLiteral("imports"), [&window] { return window.imports_tab->table->rowCount() > 0; }},
            {QStringLiteral("transactions"), [&window] { return window.transactions_tab->model->rowCount() > 0; }},
            {QStringLiteral("rules"), [&window] { return window.rules_tab->table->rowCount() > 0; }},
            {QStringLiteral("reports"), [&window] { return !window.reports_tab->summary_label->text().isEmpty(); }},
        };
        // Together with the next line this shows that building the window loads nothing into a tab
        // that is not on screen: it is marked stale and its table or summary is empty.
        QVERIFY(window.is_stale(key));
        // at() throws for a key that is not in the map, so a new row in the data function needs
        // its own entry there.
        QVERIFY(!filled.at(key)());
        QSignalSpy spy(&window, &MainWindow::tab_refreshed);
        // The fill runs under the wait cursor, seen by a timer while it lets the window repaint.
        bool saw_cursor = false;
        // A timer of 0 ms fires whenever events are processed. It can see the wait cursor only if
        // the fill handles events between setting and restoring it, which is what lets the window
        // repaint meanwhile.
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&saw_cursor] {
            const QCursor* cursor = QApplication::overrideCursor();
            saw_cursor = saw_cursor || (cursor && cursor->shape() == Qt::WaitCursor);
        });
        // Runs just around open_tab. The result is kept in saw_cursor once it is true, since the
        // cursor is gone again by the time the test can look.
        watch.start(0);
        window.open_tab(key);
        watch.stop();
        QVERIFY(saw_cursor);
        // Override cursors form a stack, so one that is not restored would leave the whole program
        // with the wait cursor.
        QVERIFY(!QApplication::overrideCursor());
        // Exactly one refresh: the first show must not load the tab once for being shown and again
        // for being stale.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), key);
        QVERIFY(!window.is_stale(key));
        QVERIFY(filled.at(key)());
    }

    void start_tab_other_than_start_is_filled_at_once_data() {
        QTest::addColumn<QString>("key");
        for (const char* key : {"categories", "transactions", "rules"}) QTest::newRow(key) << QString::fromLatin1(key);
    }
    void start_tab_other_than_start_is_filled_at_once() {
        QFETCH(QString, key);
        bookings_fixture::add_booking(bookings_fixture::Booking{});
        database::execute(
            QStringLiteral("INSERT INTO rules (field_name, operator, pattern, category_id)"
                           " SELECT 'party_name', 'contains', 'rewe', id FROM categories LIMIT 1"));
        set_start_tab(key);
        MainWindow window;
        QCOMPARE(window.tabs->currentIndex(), tab_index_for_key(key));
        // The window is not shown in this test. The tab chosen as start tab has to be filled by
        // the constructor itself, since no later change of tab would trigger it.
        QVERIFY(!window.is_stale(key));
        // Any key other than categories and rules falls through to the bookings model, so a
        // further row in the data function needs its own branch here.
        const int rows = key == QLatin1String("categories") ? window.categories_tab->table->rowCount()
                         : key == QLatin1String("rules")    ? window.rules_tab->table->rowCount()
                                                            : window.transactions_tab->model->rowCount();
        QVERIFY(rows > 0);
    }

    void about_box() {
        MainWindow window;
        window.findChild<QAction*>(QStringLiteral("action_about"))->trigger();
        QCOMPARE(prompts::history().size(), size_t(1));
        const auto& shown = prompts::history().front();
        QCOMPARE(shown.kind, prompts::Kind::Information);
        QCOMPARE(shown.title, QStringLiteral("Über"));
        QCOMPARE(
            shown.text,
            QStringLiteral("Saldarium 0.61.0\n\nLokale Anwendung zur Auswertung von "
                           "Kontoauszügen (CSV, Excel, camt, MT940).\n\nEnthalten: Import mit Vorschau, Kategorien und "
                           "Unterkategorien, Regeln, Diagramme, Excel-/PDF-Export, Importverwaltung "
                           "und lokale Datensicherung."));
        // The box must take its text from about_text(), so the two cannot drift apart.
        QCOMPARE(MainWindow::about_text(), shown.text);
    }

    void quick_help_opens_the_help_dialog() {
        MainWindow window;
        // Building the window must not prompt; the single entry counted below therefore comes from
        // the menu action.
        QVERIFY(prompts::history().empty());
        window.findChild<QAction*>(QStringLiteral("action_quick_help"))->trigger();
        QCOMPARE(prompts::history().size(), size_t(1));
        QCOMPARE(prompts::history().front().kind, prompts::Kind::Dialog);
        QCOMPARE(prompts::history().front().dialog_class, QStringLiteral("HelpDialog"));
    }

    void help_on_start_shows_the_dialog_after_the_window_data() {
        QTest::addColumn<bool>("wanted");
        QTest::newRow("wanted") << true;
        QTest::newRow("not wanted") << false;
    }
    void help_on_start_shows_the_dialog_after_the_window() {
        QFETCH(bool, wanted);
        settings_service::AppSettings s;
        s.show_help_on_start = wanted;
        settings_service::save_app_settings(s);
        bool parent_visible = false;
        // The parent's visibility has to be noted while the dialog runs. After the call the window
        // is visible in any case, so a check there could not tell whether help came up too early.
        // A dialog without a parent also leaves the flag false.
        prompts::answer_dialog([&parent_visible](QDialog& dialog) {
            parent_visible = dialog.parentWidget() && dialog.parentWidget()->isVisible();
            return int(QDialog::Accepted);
        });
        MainWindow window;
        // Building the window opens nothing.
        QVERIFY(prompts::history().empty());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Neither the constructor nor show() opens the help; this separate call does. Whoever
        // starts the program has to make it after the window is on screen.
        window.show_start_help_if_wanted();
        if (!wanted) {
            QVERIFY(prompts::history().empty());
            return;
        }
        QCOMPARE(prompts::history().size(), size_t(1));
        QCOMPARE(prompts::history().front().dialog_class, QStringLiteral("HelpDialog"));
        QVERIFY(parent_visible);
    }

    void settings_cancelled_stores_nothing() {
        MainWindow window;
        // Index 4 is the bookings tab, not the start tab, so a jump to the start tab after the
        // dialog would be noticed.
        window.tabs->setCurrentIndex(4);
        // The raw stored value is compared, not the loaded settings. This way even writing back
        // equal settings in another form would count as a change.
        const QVariant before = database::get_setting(settings_service::SETTINGS_KEY);
        prompts::answer_dialog([](QDialog&) { return int(QDialog::Rejected); });
        window.findChild<QAction*>(QStringLiteral("action_app_settings"))->trigger();
        QCOMPARE(prompts::history().size(), size_t(1));
        QCOMPARE(prompts::history().front().dialog_class, QStringLiteral("SettingsDialog"));
        QCOMPARE(database::get_setting(settings_service::SETTINGS_KEY), before);
        QCOMPARE(window.tabs->currentIndex(), 4);
    }

    void settings_accepted_stays_on_the_tab_and_start_tab_applies_next_time() {
        // Three different tabs are in play: rules as the stored start tab, reports as the open one
        // and budgets as the new choice. The checks can so tell staying put from jumping to the
        // old or the new start tab.
        set_start_tab(QStringLiteral("rules"));
        MainWindow window;
        window.open_tab(QStringLiteral("reports"));
        prompts::answer_dialog([](QDialog& dialog) {
            // The cast to a reference throws if another dialog appears, so the test cannot go on
            // quietly with the wrong one.
            auto& settings = dynamic_cast<SettingsDialog&>(dialog);
            // The dialog shows the stored settings; pick "Budgets".
            const int index = settings.start_tab_combo->findText(QStringLiteral("Budgets"));
            settings.start_tab_combo->setCurrentIndex(index);
            return int(QDialog::Accepted);
        });
        window.findChild<QAction*>(QStringLiteral("action_app_settings"))->trigger();
        QCOMPARE(window.tabs->tabText(window.tabs->currentIndex()), QStringLiteral("Auswertung"));
        QCOMPARE(window.app_settings.start_tab, QStringLiteral("budgets"));
        QCOMPARE(settings_service::load_app_settings().start_tab, QStringLiteral("budgets"));
        // The history holds the settings dialog first and then the message that confirms the
        // saving, in this order.
        QCOMPARE(prompts::history().size(), size_t(2));
        QCOMPARE(prompts::history().back().kind, prompts::Kind::Information);
        QCOMPARE(prompts::history().back().title, QStringLiteral("Einstellungen gespeichert"));
        QCOMPARE(prompts::history().back().text, QStringLiteral("Die Einstellungen wurden gespeichert."));

        // A second window on the same data folder plays the next start of the program: it reads
        // what the first one has stored. "Budgets" chosen in the dialog becomes the tab labelled
        // "Budget", linked by the key "budgets".
        MainWindow next_start;
        QCOMPARE(next_start.tabs->tabText(next_start.tabs->currentIndex()), QStringLiteral("Budget"));
    }

    void settings_accepted_unchanged_repairs_chart_and_applies_it() {
        // Written as raw JSON to store a chart type that the program does not know. The dialog
        // falls back to "Torte", and accepting it without a change replaces "donut" by "pie" in
        // the stored settings.
        database::set_setting(settings_service::SETTINGS_KEY,
                              QStringLiteral("{\"start_tab\": \"rules\", \"default_chart_type\": \"donut\"}"));
        MainWindow window;
        window.tabs->setCurrentIndex(4);
        QString shown_chart;
        prompts::answer_dialog([&shown_chart](QDialog& dialog) {
            shown_chart = dynamic_cast<SettingsDialog&>(dialog).chart_type_combo->currentText();
            return int(QDialog::Accepted);
        });
        window.findChild<QAction*>(QStringLiteral("action_app_settings"))->trigger();
        QCOMPARE(shown_chart, QStringLiteral("Torte"));
        QCOMPARE(settings_service::load_app_settings().default_chart_type, QStringLiteral("pie"));
        QCOMPARE(window.tabs->tabText(window.tabs->currentIndex()), QStringLiteral("Buchungen"));

        // Choosing the bar chart switches the reports tab at once.
        prompts::answer_dialog([](QDialog& dialog) {
            auto& settings = dynamic_cast<SettingsDialog&>(dialog);
            // Selects by the stored value and not by the visible label, which is German in this
            // list ("Torte" for "pie").
            settings.chart_type_combo->setCurrentIndex(settings.chart_type_combo->findData(QStringLiteral("bar")));
            return int(QDialog::Accepted);
        });
        window.findChild<QAction*>(QStringLiteral("action_app_settings"))->trigger();
        // The bookings tab is still the open one, so the setting has to reach the reports tab
        // directly, not only when that tab is next shown.
        QCOMPARE(window.reports_tab->chart_type_combo->currentData().toString(), QStringLiteral("bar"));
        QCOMPARE(settings_service::load_app_settings().default_chart_type, QStringLiteral("bar"));
    }

    void manage_accounts_then_refreshes_everything() {
        MainWindow window;
        QSignalSpy spy(&window, &MainWindow::tab_refreshed);
        // No answer is scripted for this dialog. Once it closes, everything counts as changed: the
        // start tab reloads and the six other data tabs are marked stale.
        window.findChild<QAction*>(QStringLiteral("action_manage_accounts"))->trigger();
        QCOMPARE(prompts::history().size(), size_t(1));
        QCOMPARE(prompts::history().front().dialog_class, QStringLiteral("ManageAccountsDialog"));
        QCOMPARE(spy.count(), 1);  // the tab on screen; the other six when next shown
        for (const char* key : {"transactions", "categories", "budgets", "rules", "imports", "reports"})
            QVERIFY2(window.is_stale(QString::fromLatin1(key)), key);
    }

    void template_entry_asks_for_a_file_name() {
        MainWindow window;
        window.findChild<QAction*>(QStringLiteral("action_create_template"))->trigger();
        QCOMPARE(prompts::history().size(), size_t(1));
        // The question for a file name is the only prompt. With no name scripted, neither a
        // success message nor an error may follow.
        QCOMPARE(prompts::history().front().kind, prompts::Kind::SaveFile);
    }

    // ---- branding ----------------------------------------------------------

    void built_in_logo_is_a_512_rgba_png() {
        const QByteArray png = branding::embedded_logo_png();
        // The header is read byte by byte because a loaded image no longer tells how it was
        // stored. After the 8 bytes of signature and 4 of length, the chunk name stands at 12 and
        // its data begins at 16; width and height take 8 bytes, which puts the bit depth at 24,
        // the colour type at 25 and the interlace flag at 28.
        QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
        QCOMPARE(png.mid(12, 4), QByteArray("IHDR"));
        QCOMPARE(int(quint8(png[24])), 8);  // bits per channel
        QCOMPARE(int(quint8(png[25])), 6);  // truecolour with alpha
        QCOMPARE(int(quint8(png[28])), 0);  // not interlaced
        QBuffer buffer;
        buffer.setData(png);
        // The reader opens the buffer itself and reads from it, so the buffer has to outlive the
        // reader. Naming the format keeps it from guessing another one.
        QImageReader reader(&buffer, "PNG");
        const QImage image = reader.read();
        QCOMPARE(image.size(), QSize(512, 512));
        QVERIFY(image.hasAlphaChannel());
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);  // rounded corners are transparent

        const QPixmap pixmap = branding::_load_embedded_logo_pixmap();
        QCOMPARE(pixmap.size(), QSize(512, 512));
    }

    void logo_sizes_data() {
        QTest::addColumn<int>("size");
        QTest::newRow("default") << 64;
        QTest::newRow("start tab") << 44;
        QTest::newRow("splash") << 84;
        QTest::newRow("tiny") << 1;
    }
    void logo_sizes() {
        QFETCH(int, size);
        // The row of 64 calls the function without an argument and so checks the default size as
        // well; a changed default would fail in that row.
        const QPixmap logo = size == 64 ? branding::get_logo_pixmap() : branding::get_logo_pixmap(size);
        QVERIFY(!logo.isNull());
        QCOMPARE(logo.size(), QSize(size, size));
    }

    void resource_paths() {
        QCOMPARE(branding::LOGO_ICON_PATH(),
                 config::get_resource_path({QStringLiteral("assets"), QStringLiteral("saldarium.ico")}));
        QCOMPARE(branding::LOGO_PNG_PATH(),
                 config::get_resource_path({QStringLiteral("assets"), QStringLiteral("saldarium_logo_1024.png")}));
        QVERIFY(!branding::get_brand_icon().isNull());
    }

    void fallback_logo() {
        const QPixmap logo = branding::draw_fallback_logo(64);
        QCOMPARE(logo.size(), QSize(64, 64));
        QCOMPARE(pixel(logo, 0, 0).alpha(), 0);
        // Row 2 lies above the area from 16 to 47 that is searched for the letter below, so this
        // pixel belongs to the background. Blue is only compared with red, which leaves room for
        // other shades in the gradient.
        const QColor edge = pixel(logo, 32, 2);  // gradient, away from the letter
        QCOMPARE(edge.alpha(), 255);
        QVERIFY(edge.blue() > edge.red());
        // The white initial is drawn somewhere in the middle.
        const QImage image = logo.toImage();
        bool white = false;
        // Both loops stop at the first hit. Only pure white counts, so the blended pixels at the
        // edge of the letter are not enough; one fully covered pixel is.
        for (int y = 16; y < 48 && !white; ++y)
            for (int x = 16; x < 48 && !white; ++x) white = image.pixelColor(x, y) == QColor(Qt::white);
        QVERIFY(white);
    }

    void splash_pixmap_is_sharp_at_the_screen_scale_data() {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("100 %") << 1.0;
        QTest::newRow("150 %") << 1.5;
        QTest::newRow("200 %") << 2.0;
    }
    void splash_pixmap_is_sharp_at_the_screen_scale() {
        QFETCH(qreal, ratio);
        const QPixmap splash = branding::build_splash_pixmap(ratio);
        QCOMPARE(splash.devicePixelRatio(), ratio);
        QCOMPARE(splash.deviceIndependentSize(), QSizeF(760, 420));
        // The pixmap grows with the ratio while its logical size stays 760 x 420: at 1.5 it has
        // 1140 x 630 pixels, and the bar is looked up at 186, 510 instead of 124, 340.
        QCOMPARE(splash.size(), QSize(qRound(760 * ratio), qRound(420 * ratio)));
        // The first bar at the same place in logical pixels.
        QCOMPARE(pixel(splash, qRound(124 * ratio), qRound(340 * ratio)), QColor("#22c55e"));
    }

    // The call without an argument must give the same picture as a ratio of 1. The points are
    // fixed positions in the drawing, so a change to the layout of the splash image has to move
    // them too.
    void splash_pixmap() {
        const QPixmap splash = branding::build_splash_pixmap();
        QCOMPARE(splash.size(), QSize(760, 420));
        QCOMPARE(pixel(splash, 0, 0).alpha(), 0);              // rounded corner
        QCOMPARE(pixel(splash, 124, 340), QColor("#22c55e"));  // first bar
        // This point and the next one bracket the top of the bar: at y = 190 it is red, at y = 175
        // the picture is opaque but no longer red, so the edge lies in between.
        QCOMPARE(pixel(splash, 262, 190), QColor("#ef4444"));  // fourth bar rises above the frame
        QCOMPARE(pixel(splash, 262, 175).alpha(), 255);
        QVERIFY(pixel(splash, 262, 175) != QColor("#ef4444"));  // ... by 28 pixels, not more
        QCOMPARE(pixel(splash, 407, 245), QColor("#93c5fd"));   // first bullet
    }

    // ---- the guard around event delivery ---------------------------------

    void exception_in_event_is_shown_and_app_goes_on() {
        Thrower thrower;
        QEvent event(QEvent::User);
        // sendEvent passes through the application's notify(), where the guard sits. It returns
        // normally here although the receiver threw; without the guard the exception would come
        // out of this call and end the test.
        QCoreApplication::sendEvent(&thrower, &event);
        QCOMPARE(prompts::history().size(), size_t(1));
        QCOMPARE(prompts::history().front().kind, prompts::Kind::Critical);
        QCOMPARE(prompts::history().front().title, widgets::UNEXPECTED_ERROR_TITLE);
        // Only the end is compared, since the message may put an introduction before the text of
        // the exception.
        QVERIFY(prompts::history().front().text.endsWith(QStringLiteral("Ereignis kaputt")));

        QEvent odd(QEvent::Type(QEvent::User + 1));
        QCoreApplication::sendEvent(&thrower, &odd);
        // Both events go to the same object, and the history now holds one message for each. An
        // exception without a text is reported too, with a general wording in its place.
        QCOMPARE(prompts::history().size(), size_t(2));
        QVERIFY(prompts::history().back().text.endsWith(QStringLiteral("Unbekannter Fehler")));
    }

    void exception_in_slot_from_event_loop() {
        bool later_ran = false;
        // The exception is thrown while the event loop delivers a timer, with no calling code of
        // ours above it. The second timer shows that the loop goes on afterwards.
        QTimer::singleShot(0, qApp, [] { throw std::runtime_error("Zeitgeber kaputt"); });
        QTimer::singleShot(0, qApp, [&later_ran] { later_ran = true; });
        // Keeps processing events until the flag is set or a time limit runs out; without a
        // running event loop neither timer would fire.
        QTRY_VERIFY(later_ran);
        QCOMPARE(prompts::history().size(), size_t(1));
        QVERIFY(prompts::history().front().text.endsWith(QStringLiteral("Zeitgeber kaputt")));
    }
};

// Written out instead of using QTEST_MAIN, which would create a plain QApplication and leave the
// two exception tests without their guard. The application must be created before the test object
// and, by the order of declaration, is destroyed after it.
int main(int argc, char** argv) {
    GuardedApplication app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_main_window.moc"
