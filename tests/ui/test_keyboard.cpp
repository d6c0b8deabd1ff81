// The window without a mouse: every shortcut of the menus does its job, no
// two shortcuts or mnemonics collide, each dialog's tab order follows what
// the eye reads, Enter presses the default button and Escape cancels.
#include "app/ui/accessible_names.h"
#include "app/ui/main_window/budgets_tab.h"
#include "app/ui/main_window/categories_tab.h"
#include "app/ui/main_window/imports_tab.h"
#include "app/ui/main_window/main_window.h"
#include "app/ui/main_window/reports_tab.h"
#include "app/ui/main_window/rules_tab.h"
#include "app/ui/main_window/transactions_tab.h"
#include "category_rule_fixture.h"
#include "dialog_catalogue.h"
#include "reports_ui_fixture.h"
#include "support/widget_test.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>

namespace {

// The letter after a single "&", lower case; none for "&&" or no mnemonic.
QChar mnemonic(const QString& text) {
    // Stops one short of the end because the letter is read at i + 1; a lone "&" as the last
    // character counts as no mnemonic.
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&')) continue;
        if (text.at(i + 1) == QLatin1Char('&')) {
            // Steps over the second half of the pair, which would otherwise be taken for a new
            // "&". In "R&&D" the search jumps from index 1 to 3 and ends with a null QChar.
            ++i;
            continue;
        }
        // Lower case, because Alt combinations ignore case: "&Datei" and "&drucken" have to count
        // as the same letter.
        return text.at(i + 1).toLower();
    }
    return {};
}

// The controls Tab reaches in `dialog`, in order, by their spoken names.
QStringList tab_order(QDialog& dialog) {
    QStringList names;
    QWidget* first = nullptr;
    // Qt links the widgets of a window in a ring, so the walk ends when it comes back to the
    // dialog itself.
    for (QWidget* w = dialog.nextInFocusChain(); w && w != &dialog; w = w->nextInFocusChain()) {
        // The ring also holds labels, frames and hidden widgets that Tab passes over. isVisibleTo
        // asks whether a widget would show once the dialog does, so it also works before the
        // dialog is on screen.
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(&dialog) || !w->isEnabled()) continue;
        if (!accessible_names::is_interactive(w)) continue;
        // Second way out, should the ring return to the first control without passing the dialog.
        if (w == first) break;
        if (!first) first = w;
        // Views get one fixed name whatever they are called, which keeps the expected lists short.
        names << (qobject_cast<QAbstractItemView*>(w) ? QStringLiteral("<Liste>") : accessible_names::spoken_name(w));
    }
    return names;
}

QStringList menu_bar_mnemonics(MainWindow& window) {
    QStringList letters;
    // An entry without a mnemonic still adds an element, so the comparison with the expected
    // letters fails instead of skipping it.
    for (QAction* top : window.menuBar()->actions()) letters << mnemonic(top->text());
    return letters;
}

void press_in_window(MainWindow& window, QKeyCombination key) {
    window.activateWindow();
    // Keys go to the widget with the focus, as from a real keyboard, so a field that swallows a
    // shortcut shows up here. The window itself serves when nothing has the focus.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    QTest::keyClick(target, key.key(), key.keyboardModifiers());
    // Lets queued events run, so that effects of the key which arrive later are in place when the
    // caller checks.
    QCoreApplication::processEvents();
}

}  // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
    std::unique_ptr<test_support::DataFolder> folder;

private slots:
    void initTestCase() { widget_test::start_program(); }
    void init() {
        // The folder comes first, because the seeding below writes the household into the database
        // set up with it.
        folder = widget_test::start_test_with_folder();
        reports_ui::seed_household_with_budget();
    }
    void cleanup() {
        folder.reset();
        // Puts the program's clock back, so a date set for one test does not carry over into the
        // next.
        appclock::reset();
    }

    void shortcuts_of_the_menus_data() {
        // Column names and types must match the QFETCH calls in shortcuts_of_the_menus, which runs
        // once for each row added here.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("import") << "action_import_file" << QKeySequence(QStringLiteral("Ctrl+O"));
        QTest::newRow("search") << "action_search_bookings" << QKeySequence(QStringLiteral("Ctrl+F"));
        QTest::newRow("refresh") << "action_refresh" << QKeySequence(QStringLiteral("F5"));
        QTest::newRow("excel") << "action_export_excel" << QKeySequence(QStringLiteral("Ctrl+E"));
        QTest::newRow("pdf") << "action_export_pdf" << QKeySequence(QStringLiteral("Ctrl+P"));
        QTest::newRow("tab help") << "action_current_tab_help" << QKeySequence(QStringLiteral("F1"));
        QTest::newRow("quit") << "action_quit" << QKeySequence(QStringLiteral("Ctrl+Q"));
        // The first nine tabs get Ctrl+1 to Ctrl+9. The index starts at 0 and the key at 1, so
        // "tab 1" takes APP_TABS[0] and Ctrl+1.
        for (int i = 0; i < 9; ++i) {
            QTest::newRow(qPrintable(QStringLiteral("tab %1").arg(i + 1)))
                << QStringLiteral("action_tab_%1").arg(APP_TABS[size_t(i)].key)
                << QKeySequence(QStringLiteral("Ctrl+%1").arg(i + 1));
        }
    }
    // Each key, pressed in the window, does what its menu entry does.
    void shortcuts_of_the_menus() {
        QFETCH(QString, action);
        QFETCH(QKeySequence, keys);
        MainWindow window;
        window.show();
        window.activateWindow();
        // Window shortcuts fire only in the active window, so pressing keys before this point
        // could do nothing.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* entry = window.findChild<QAction*>(action);
        QVERIFY(entry);
        // Checks the key on the entry itself; the press below then shows that it really reaches
        // the entry.
        QCOMPARE(entry->shortcut(), keys);
        QSignalSpy refreshed(&window, &MainWindow::tab_refreshed);
        prompts::clear();
        // Starts from the reports tab, which the refresh, export and help branches below rely on.
        window.open_tab(QStringLiteral("reports"));
        QCoreApplication::processEvents();
        // Opening the tab may itself report a refresh. Clearing the spy afterwards makes the count
        // of 1 below belong to F5 alone.
        refreshed.clear();
        // A QKeySequence can hold several key combinations in a row; those in the table have just
        // one, so the first is enough.
        press_in_window(window, keys[0]);

        const std::vector<prompts::Shown>& shown = prompts::history();
        // Only the first prompt matters here: the key has to lead to the file dialog, whatever
        // follows it.
        if (action == QLatin1String("action_import_file")) {
            QVERIFY(!shown.empty());
            QCOMPARE(shown.front().kind, prompts::Kind::OpenFile);
        } else if (action == QLatin1String("action_search_bookings")) {
            // Coming from the reports tab, the key has to switch tabs and also put the cursor into
            // the search field.
            QCOMPARE(window.tabs->currentWidget(), window.transactions_tab);
            QCOMPARE(QApplication::focusWidget(), window.transactions_tab->search_edit);
        } else if (action == QLatin1String("action_refresh")) {
            QCOMPARE(refreshed.count(), 1);
            QCOMPARE(refreshed.at(0).at(0).toString(), QStringLiteral("reports"));
        } else if (action == QLatin1String("action_export_excel") || action == QLatin1String("action_export_pdf")) {
            QCOMPARE(window.tabs->currentWidget(), window.reports_tab);
            QVERIFY(!shown.empty());
            QCOMPARE(shown.front().kind, prompts::Kind::SaveFile);
            const QString suffix =
                action.endsWith(QLatin1String("pdf")) ? QStringLiteral(".pdf") : QStringLiteral(".xlsx");
            // Both exports open a save dialog from the same tab; only the suffix of the suggested
            // name tells them apart.
            QVERIFY2(shown.front().text.endsWith(suffix), qPrintable(shown.front().text));
        } else if (action == QLatin1String("action_current_tab_help")) {
            QVERIFY(!shown.empty());
            QCOMPARE(shown.front().kind, prompts::Kind::Information);
            QCOMPARE(shown.front().title, QStringLiteral("Zeitraum in Auswertung"));
        } else if (action == QLatin1String("action_quit")) {
            // Quitting is judged by the closed window, as the test program itself has to run on.
            QVERIFY(!window.isVisible());
        } else {
            // The rest of the action name is the key of the tab: "action_tab_reports" gives
            // "reports".
            const QString key = action.mid(QStringLiteral("action_tab_").size());
            QCOMPARE(window.tabs->currentIndex(), tab_index_for_key(key));
        }
    }

    // F1 on a tab without a topic of its own opens the short help.
    void help_key_on_the_help_tab() {
        MainWindow window;
        window.open_tab(QStringLiteral("help"));
        prompts::clear();
        // Triggered directly instead of by key, because this window is never shown and a shortcut
        // needs an active one.
        window.findChild<QAction*>(QStringLiteral("action_current_tab_help"))->trigger();
        QCOMPARE(prompts::history().size(), size_t(1));
        QCOMPARE(prompts::history().front().dialog_class, QStringLiteral("HelpDialog"));
    }

    // No two keys alike in the window; no mnemonic twice in a menu, the menu bar, a tab or a dialog;
    // no button of a tab takes a letter of the menu bar.
    void no_shortcut_collides() {
        MainWindow window;
        // Maps each key to the name of the action that holds it, so a failure message can name
        // both sides.
        QMap<QKeySequence, QString> taken;
        for (QAction* action : window.findChildren<QAction*>()) {
            // shortcuts() also returns alternative keys, which shortcut() would leave out.
            for (const QKeySequence& keys : action->shortcuts()) {
                QVERIFY2(!taken.contains(keys), qPrintable(keys.toString() + QStringLiteral(": ") + taken.value(keys) +
                                                           QStringLiteral(" / ") + action->objectName()));
                taken.insert(keys, action->objectName());
            }
        }
        for (QShortcut* shortcut : window.findChildren<QShortcut*>()) {
            // Entf of a table lives only while that table has the focus: it may repeat from table to table.
            if (shortcut->context() == Qt::WidgetWithChildrenShortcut || shortcut->context() == Qt::WidgetShortcut)
                continue;
            QVERIFY2(!taken.contains(shortcut->key()), qPrintable(shortcut->key().toString()));
        }
        // The seven named keys plus the nine tab keys of shortcuts_of_the_menus_data. An action
        // with a new shortcut changes this number and needs a row in that table too.
        QCOMPARE(taken.size(), 16);

        const QStringList bar = menu_bar_mnemonics(window);
        // The order is that of the menu bar from left to right.
        QCOMPARE(bar, (QStringList{"d", "a", "e", "h"}));
        for (QAction* top : window.menuBar()->actions()) {
            // A new set for each menu, because letters compete only within the menu that is open;
            // two menus may share one.
            QSet<QChar> letters;
            for (QAction* entry : top->menu()->actions()) {
                if (entry->isSeparator()) continue;
                const QChar letter = mnemonic(entry->text());
                // Menu entries must have a mnemonic, while buttons further down may go without.
                QVERIFY2(!letter.isNull(), qPrintable(entry->text()));
                QVERIFY2(!letters.contains(letter), qPrintable(entry->text()));
                letters.insert(letter);
            }
        }
        for (int i = 0; i < window.tabs->count(); ++i) {
            QSet<QChar> letters;
            // Starts with the letters of the menu bar, which stay reachable by Alt on any tab.
            // Different tabs may repeat a letter, as only one is in front at a time.
            for (const QString& letter : bar) letters.insert(letter.at(0));
            for (QAbstractButton* button : window.tabs->widget(i)->findChildren<QAbstractButton*>()) {
                const QChar letter = mnemonic(button->text());
                if (letter.isNull()) continue;
                QVERIFY2(!letters.contains(letter), qPrintable(button->text()));
                letters.insert(letter);
            }
        }
    }

    // Shares its rows with enter_and_escape; a row holds only an index into the catalogue, and the
    // test builds its own dialog from it.
    void dialog_mnemonics_are_unique_data() { dialogs_data(); }
    void dialog_mnemonics_are_unique() {
        QFETCH(int, index);
        std::unique_ptr<QDialog> dialog = dialog_catalogue::all()[size_t(index)].make();
        QSet<QChar> letters;
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
            // A hidden button does not compete for its letter. The dialog is never shown here, so
            // isVisible() would be false for all of them.
            if (!button->isVisibleTo(dialog.get())) continue;
            const QChar letter = mnemonic(button->text());
            if (letter.isNull()) continue;
            QVERIFY2(!letters.contains(letter), qPrintable(button->text()));
            letters.insert(letter);
        }
    }

    // What Tab reaches, in order, named as a screen reader names it; lists and tables as "<Liste>".
    void tab_order_follows_the_eye_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("expected");
        // Keyed by dialog name, so the order of the catalogue does not matter.
        const std::map<QString, QStringList> orders{
            {"AddAccountDialog", {"Name", "IBAN", "BIC", "Notiz", "Kontoart", "Konto aktiv", "OK", "Abbrechen"}},
            {"AddBudgetDialog", {"Kategorie", "Zeitraum", "Budget", "Notiz", "Budget aktiv", "OK", "Abbrechen"}},
            {"AddCategoryDialog", {"Name", "Überkategorie", "Typ", "OK", "Abbrechen"}},
            {"AddRuleDialog",
             {"Bedingung 1: Feld", "Bedingung 1: Operator", "Bedingung 1: Suchwert", "Zweite Bedingung verwenden",
              "Zielkategorie", "Priorität", "Aktiv", "OK", "Abbrechen"}},
            {"AssignCategoryDialog", {"Kategorie", "OK", "Abbrechen"}},
            {"CategorySelectionDialog", {"<Liste>", "Alle auswählen", "Alle abwählen", "OK", "Abbrechen"}},
            {"ColumnAssignmentDialog", {"<Liste>", "Zuordnung übernehmen", "Abbrechen"}},
            {"HelpDialog", {"Kurzhilfe", "Schließen"}},
            {"ImportOptionsDialog",
             {"Konto", "Konten …", "Trennzeichen", "Zeichensatz", "Dezimaltrennzeichen", "Tausendertrennzeichen",
              "Datumsformat", "Diese Einstellungen als Standard merken", "OK", "Abbrechen"}},
            {"ImportPreviewDialog", {"<Liste>", "Importieren", "Abbrechen"}},
            {"ManageAccountsDialog",
             {"Konto anlegen", "Bearbeiten", "Löschen", "Kontostand erfassen", "<Liste>", "Schließen"}},
            {"SettingsDialog",
             {"Start-Registerkarte", "Standard-Diagramm", "Standard-Exportordner", "Auswählen …",
              "Import-Einstellungen standardmäßig merken", "Kurzhilfe beim Start anzeigen", "Höchster Abstand in Tagen",
              "OK", "Abbrechen"}},
            {"SplitTransactionDialog", {"<Liste>", "Zeile hinzufügen", "Zeile entfernen", "OK", "Abbrechen"}},
            {"MarkTransferDialog", {"<Liste>", "OK", "Abbrechen"}},
            {"TransferReviewDialog", {"<Liste>", "Ausgewählte bestätigen", "Ablehnen", "Schließen"}},
        };
        const auto dialogs = dialog_catalogue::all();
        // Equal sizes catch an entry left behind for a removed dialog; at() below throws for a
        // dialog that has no entry. A new dialog therefore needs its tab order written down here.
        QCOMPARE(orders.size(), dialogs.size());
        for (int i = 0; i < int(dialogs.size()); ++i) {
            QTest::newRow(dialogs[size_t(i)].name) << i << orders.at(QString::fromLatin1(dialogs[size_t(i)].name));
        }
    }
    void tab_order_follows_the_eye() {
        QFETCH(int, index);
        QFETCH(QStringList, expected);
        std::unique_ptr<QDialog> dialog = dialog_catalogue::all()[size_t(index)].make();
        QStringList order;
        // The handler runs while exec_dialog has the dialog open. It writes to order by reference
        // and closes the dialog by returning Rejected.
        prompts::answer_dialog([&](QDialog& open) {
            open.show();
            order = tab_order(open);
            return int(QDialog::Rejected);
        });
        prompts::exec_dialog(*dialog);
        // If the handler had not run, order would be empty and the test would fail, since none of
        // the expected lists is empty.
        QCOMPARE(order, expected);
    }

    // Escape cancels every dialog; Enter presses its default button.
    void enter_and_escape_data() { dialogs_data(); }
    void enter_and_escape() {
        QFETCH(int, index);
        std::unique_ptr<QDialog> dialog = dialog_catalogue::all()[size_t(index)].make();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QPushButton* default_button = nullptr;
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            // An autoDefault button acts as the default while it has the focus. If several buttons
            // match, the last one found is used.
            if (button->isDefault() || (button->autoDefault() && button->hasFocus())) default_button = button;
        }
        // With no button marked that way, the first accepting button of the button box is taken as
        // the one Enter should press.
        if (!default_button) {
            if (auto* box = dialog->findChild<QDialogButtonBox*>()) {
                for (QAbstractButton* b : box->buttons()) {
                    auto* push = qobject_cast<QPushButton*>(b);
                    const auto role = box->buttonRole(b);
                    if (push && (role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::YesRole)) {
                        default_button = push;
                        break;
                    }
                }
            }
        }
        QVERIFY2(default_button, "no default button");
        // The fallback above looks only at the role, so it still has to be shown that Enter can
        // press this button.
        QVERIFY(default_button->isDefault() || default_button->autoDefault());
        // Enter from the first field.
        QWidget* first = dialog->nextInFocusChain();
        while (first && !(first->focusPolicy() & Qt::TabFocus)) first = first->nextInFocusChain();
        // Lists and text edits make their own use of Return, a text edit by starting a new line,
        // so the focus is not moved into them.
        if (first && !qobject_cast<QAbstractItemView*>(first) && !qobject_cast<QTextEdit*>(first)) first->setFocus();
        // The spy has to exist before the key is pressed, or the click would go unnoticed.
        QSignalSpy clicked(default_button, &QAbstractButton::clicked);
        // The key goes to the dialog itself, whose own key handling clicks the default button.
        QTest::keyClick(dialog.get(), Qt::Key_Return);
        QCOMPARE(clicked.count(), 1);
        // Enter on unfilled fields may have brought up a message; it is dropped before the second
        // half.
        prompts::clear();
        // Enter may have accepted and closed the dialog. It is shown again so that Escape has
        // something to close.
        if (!dialog->isVisible()) dialog->show();
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
        // Closing is not enough: a dialog accepted by Enter before must now report Rejected.
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
    }

    // Entf in a table with a delete button does what that button does.
    void delete_key_in_tables_data() {
        QTest::addColumn<QString>("tab");
        QTest::newRow("categories") << "categories";
        QTest::newRow("rules") << "rules";
        QTest::newRow("budgets") << "budgets";
    }
    void delete_key_in_tables() {
        QFETCH(QString, tab);
        // The other two tabs have rows from the seeded household; here a rule is added, and before
        // the window is built so that the tab can load it.
        if (tab == QLatin1String("rules"))
            crf::add_rule(reports_ui::category_id(QStringLiteral("Tanken")), QStringLiteral("ARAL"));
        MainWindow window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.open_tab(tab);
        QCoreApplication::processEvents();
        QTableWidget* table = window.tabs->currentWidget()->findChild<QTableWidget*>();
        QVERIFY(table);
        // In an empty table the key would have nothing to act on and the final check would say
        // nothing.
        QVERIFY(table->rowCount() > 0);
        // The key works only while the table has the focus, so that deleting text in a field does
        // not delete a row.
        table->setFocus();
        table->setCurrentCell(0, 0);
        table->selectRow(0);
        prompts::clear();
        // Taken just before the key; a deletion without a question must leave exactly one row
        // fewer.
        const int rows = table->rowCount();
        QTest::keyClick(table, Qt::Key_Delete);
        QCoreApplication::processEvents();
        // As the delete button: it asks first (or says why it cannot), or the row is gone.
        QVERIFY2(!prompts::history().empty() || table->rowCount() == rows - 1, "Entf did nothing");
    }

private:
    // Declared outside the private slots, because Qt Test would otherwise run it as a test of its
    // own. The *_data slots call it to add one row per dialog, named after the dialog so that a
    // failure shows which one it was.
    void dialogs_data() {
        QTest::addColumn<int>("index");
        const auto dialogs = dialog_catalogue::all();
        for (int i = 0; i < int(dialogs.size()); ++i) QTest::newRow(dialogs[size_t(i)].name) << i;
    }
};

QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
