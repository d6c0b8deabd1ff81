// Errors of a user action are shown where they happen: our own German
// messages under the action's title, a lock held by another instance as the
// busy message (never SQLite's text), anything else as an unexpected error.
// A refused write leaves the data and the window as they were.
#include "app/account_service.h"
#include "app/config.h"
#include "app/database.h"
#include "app/import_service/errors.h"
#include "app/maintenance_service.h"
#include "app/ui/dialogs/add_account_dialog.h"
#include "app/ui/dialogs/add_budget_dialog.h"
#include "app/ui/dialogs/add_category_dialog.h"
#include "app/ui/dialogs/assign_category_dialog.h"
#include "app/ui/dialogs/manage_accounts_dialog.h"
#include "app/ui/guarded_application.h"
#include "app/ui/guarded_slots.h"
#include "app/ui/main_window/budgets_tab.h"
#include "app/ui/main_window/categories_tab.h"
#include "app/ui/main_window/rules_tab.h"
#include "app/ui/main_window/transactions_tab.h"
#include "app/ui/main_window/widgets.h"
#include "app/ui/prompts.h"
#include "support/seeding.h"
#include "support/test_support.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

#include <functional>
#include <memory>
#include <stdexcept>

#include <sqlite3.h>

namespace {

// Causes errors in three ways and checks what the user is told: thrown directly inside
// guarded_slots::run, escaping from an event handler into GuardedApplication, and met by real
// clicks in the window while a second connection holds the write lock. throw_error turns a key
// from the data tables into an exception for the first two ways. For the third, make_scene builds
// a widget together with its trigger and row counter. The outcome is read from prompts::history(),
// which init empties before each row, along with creating a new data folder.
const QString ACTION = QStringLiteral("Etwas speichern");
// Differs from ACTION, so the checks can tell whether a message carries the failure title or the
// name of the action.
const QString FAILURE_TITLE = QStringLiteral("Nicht gespeichert");

// Every row of every table, so "nothing changed" means exactly that.
QString database_content() {
    // Builds one text from the whole database: a heading line per table, then a line per row with
    // the values joined by bars. Comparing two such texts shows a change in any table, including
    // those the action should not touch.
    QStringList lines;
    // Sorted by name so that two snapshots list the tables in the same order.
    const database::Rows tables =
        database::fetch_all(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    for (const database::Row& table : tables) {
        const QString name = table.at(0).toString();
        lines << QStringLiteral("== ") + name;
        // The name comes from the schema itself, never from input.
        const QString quoted =
            QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        // Doubled quotes keep an unusual name in one piece: a"b is queried as "a""b".
        for (const database::Row& row : database::fetch_all(QStringLiteral("SELECT * FROM ") + quoted)) {
            QStringList values;
            // NULL is spelled out to keep it apart from an empty text: the values 1, NULL and an
            // empty text become 1|NULL| in the snapshot.
            for (const QVariant& value : row.values())
                values << (value.isNull() ? QStringLiteral("NULL") : value.toString());
            lines << values.join(QLatin1Char('|'));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

// Clicks the dialog's real OK button, so its own checks and handlers run as for a user, and
// returns the resulting code as the answer of the script. The dialog must contain a button box
// with an OK button, as the lookups are not tested for null.
int press_ok(QDialog& dialog) {
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    return dialog.result();
}

// One action on real widgets: how to trigger it and how many rows the window lists.
struct Scene {
    // Holds the widget under its base type, which lets one Scene type serve tabs and dialogs
    // alike. The two functions below capture the same shared pointer and keep the widget alive
    // too.
    std::shared_ptr<QWidget> widget;
    std::function<void()> trigger;
    std::function<int()> listed;
    // Shared rather than a plain int because the tab's refresh callback keeps its own pointer to
    // it. The count therefore stays valid when the Scene is copied or returned.
    std::shared_ptr<int> refreshes = std::make_shared<int>(0);
};

// Separate from tab_scene because this table is a view on a model: rows are counted through
// model(), and there is no current cell to set by row and column.
Scene bookings_scene(const std::function<void(TransactionsTab&)>& act) {
    Scene scene;
    // The callback captures this copy of the pointer and not the local scene, which is gone once
    // the function has returned.
    auto refreshes = scene.refreshes;
    auto tab = std::make_shared<TransactionsTab>([refreshes] { ++*refreshes; });
    tab->resize(1200, 700);
    tab->show();
    // The actions work on the selected booking, so the data has to be seeded before the scene is
    // built.
    tab->table->selectRow(0);
    scene.widget = tab;
    // Copies act into the lambda. The parameter may refer to a temporary that ends with the call,
    // whereas the trigger runs much later.
    scene.trigger = [tab, act] { act(*tab); };
    scene.listed = [tab] { return tab->table->model()->rowCount(); };
    return scene;
}

// Works for a Tab that is constructed from a refresh callback and has a QTableWidget named table.
// The type must be given at the call, since it cannot be deduced from a lambda.
template <typename Tab>
Scene tab_scene(const std::function<void(Tab&)>& act) {
    Scene scene;
    auto refreshes = scene.refreshes;
    auto tab = std::make_shared<Tab>([refreshes] { ++*refreshes; });
    tab->resize(1200, 700);
    tab->show();
    tab->table->selectRow(0);
    // Sets the current cell in addition to the selection, so row 0 is the target whichever of the
    // two a tab goes by.
    tab->table->setCurrentCell(0, 0);
    scene.widget = tab;
    scene.trigger = [tab, act] { act(*tab); };
    scene.listed = [tab] { return tab->table->rowCount(); };
    return scene;
}

// Turns a key from the data table into a scene. The widgets load their rows here, so seeding comes
// first and the lock later. Each trigger that needs an answer queues it just before the click or
// key press, because the dialog opens and closes within that event.
Scene make_scene(const QString& key) {
    if (key == QLatin1String("bookings_delete")) {
        return bookings_scene([](TransactionsTab& tab) {
            prompts::answer_question(QMessageBox::Yes);
            QTest::keyClick(tab.table, Qt::Key_Delete);
        });
    }
    if (key == QLatin1String("bookings_set_category")) {
        return bookings_scene([](TransactionsTab& tab) {
            prompts::answer_dialog([](QDialog& d) {
                auto& dialog = static_cast<AssignCategoryDialog&>(d);
                // Picks the entry by category id. Tanken differs from the Lebensmittel the
                // bookings are seeded with, so a write that got through would show up in the
                // snapshot.
                dialog.category_combo->setCurrentIndex(
                    dialog.category_combo->findData(seeding::category_id(QStringLiteral("Tanken"), -1)));
                return press_ok(dialog);
            });
            QTest::mouseClick(tab.assign_button, Qt::LeftButton);
        });
    }
    if (key == QLatin1String("categories_add")) {
        return tab_scene<CategoriesTab>([](CategoriesTab& tab) {
            prompts::answer_dialog([](QDialog& d) {
                static_cast<AddCategoryDialog&>(d).name_edit->setText(QStringLiteral("Neu angelegt"));
                return press_ok(d);
            });
            QTest::mouseClick(tab.add_button, Qt::LeftButton);
        });
    }
    if (key == QLatin1String("budgets_add")) {
        return tab_scene<BudgetsTab>([](BudgetsTab& tab) {
            prompts::answer_dialog([](QDialog& d) {
                auto& dialog = static_cast<AddBudgetDialog&>(d);
                dialog.category_combo->setCurrentIndex(0);
                // Gives the new budget an amount, so that pressing OK gets as far as the write
                // that the lock refuses.
                dialog.amount_spin->setValue(50);
                return press_ok(dialog);
            });
            QTest::mouseClick(tab.add_button, Qt::LeftButton);
        });
    }
    if (key == QLatin1String("rules_delete")) {
        // Queues no answer: the click on the delete button is the whole script for this scene.
        return tab_scene<RulesTab>([](RulesTab& tab) { QTest::mouseClick(tab.delete_button, Qt::LeftButton); });
    }
    if (key == QLatin1String("accounts_add")) {
        Scene scene;
        // Here the dialog is itself the window under test, and the script answers the second
        // dialog that it opens. It takes no refresh callback, so the counter of this scene stays
        // at 0.
        auto dialog = std::make_shared<ManageAccountsDialog>();
        dialog->show();
        scene.widget = dialog;
        scene.trigger = [dialog] {
            prompts::answer_dialog([](QDialog& d) {
                static_cast<AddAccountDialog&>(d).name_edit->setText(QStringLiteral("Neues Konto"));
                return press_ok(d);
            });
            QTest::mouseClick(dialog->create_button, Qt::LeftButton);
        };
        scene.listed = [dialog] { return dialog->table->rowCount(); };
        return scene;
    }
    // A mistyped key stops here with a clear error instead of returning a scene whose empty
    // functions fail when called.
    throw std::logic_error("unknown scene");
}

// Throws the error of the kind it was given in its event.
class Thrower : public QObject {
public:
    QString kind;
    // Defined below throw_error, which it calls.
    bool event(QEvent* e) override;
};

// Each key leads to one exception, and the function does not return normally. The texts of the
// lock errors contain the word locked, so a message that passed them on would be noticed.
void throw_error(const QString& kind) {
    if (kind == QLatin1String("import")) throw import_service::ImportErrorFriendly(QStringLiteral("Datei unlesbar."));
    if (kind == QLatin1String("maintenance"))
        throw maintenance_service::MaintenanceErrorFriendly(QStringLiteral("Ordner fehlt."));
    if (kind == QLatin1String("rule")) throw import_service::RuleEvaluationError(QStringLiteral("Regel zu aufwendig."));
    // Busy and locked are separate SQLite result codes. Both are thrown here because the user
    // should see the same message for either.
    if (kind == QLatin1String("busy")) throw database::Error(SQLITE_BUSY, QStringLiteral("database is locked"));
    if (kind == QLatin1String("locked"))
        throw database::Error(SQLITE_LOCKED, QStringLiteral("database table is locked"));
    if (kind == QLatin1String("constraint"))
        throw database::Error(SQLITE_CONSTRAINT, QStringLiteral("UNIQUE constraint failed"));
    if (kind == QLatin1String("runtime")) throw std::runtime_error("kaputt");
    // Reached by the key int, or by any key not listed above. The value is no std::exception, so
    // just a catch-all handler can stop it, and there is no text to show.
    throw 7;
}

bool Thrower::event(QEvent* e) {
    // Throws for the User event alone. Other events keep their normal handling, so the object can
    // be created and destroyed without an error.
    if (e->type() == QEvent::User) throw_error(kind);
    return QObject::event(e);
}

}  // namespace

// Setup for the whole run is in initTestCase, setup for one data row in init. The busy limit is
// global state and is therefore set back at the end.
class TestGuardedSlots : public QObject {
    Q_OBJECT
    std::unique_ptr<test_support::DataFolder> folder_;

private slots:
    void initTestCase() {
        prompts::set_scripted(true);
        // The refusal is what these tests look at; the full wait is the lock-wait test's.
        database::set_busy_limit_for_tests(std::chrono::milliseconds(300));
    }
    void cleanupTestCase() { database::set_busy_limit_for_tests(std::chrono::milliseconds(0)); }
    void init() {
        prompts::clear();
        folder_ = std::make_unique<test_support::DataFolder>();
    }
    // Qt Test calls this after the test function has returned, so the widgets and the second
    // connection held there are gone before the folder is.
    void cleanup() { folder_.reset(); }

    void errors_are_shown_by_kind_data() {
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("database_text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // The kind travels through the table as an int, which needs no registration of the enum
        // with Qt's type system.
        const int warning = int(prompts::Kind::Warning);
        const int critical = int(prompts::Kind::Critical);
        const QString unexpected = widgets::UNEXPECTED_ERROR_TITLE;
        const QString busy = import_service::DATABASE_BUSY_MESSAGE;
        QTest::newRow("import") << "import" << false << warning << FAILURE_TITLE << "Datei unlesbar.";
        QTest::newRow("maintenance") << "maintenance" << false << warning << FAILURE_TITLE << "Ordner fehlt.";
        QTest::newRow("rule") << "rule" << false << warning << FAILURE_TITLE << "Regel zu aufwendig.";
        QTest::newRow("busy") << "busy" << false << warning << FAILURE_TITLE << busy;
        QTest::newRow("locked") << "locked" << false << warning << FAILURE_TITLE << busy;
        // Allowing the database text makes no difference to a lock: the busy message still
        // replaces it.
        QTest::newRow("busy, database text shown") << "busy" << true << warning << FAILURE_TITLE << busy;
        QTest::newRow("constraint") << "constraint" << false << critical << unexpected
                                    << widgets::unexpected_error_text(ACTION,
                                                                      QStringLiteral("UNIQUE constraint failed"));
        // The same error as in the row above, but with the flag set: the critical unexpected error
        // becomes a warning under the failure title that shows the database's own text.
        QTest::newRow("constraint, database text shown")
            << "constraint" << true << warning << FAILURE_TITLE << "UNIQUE constraint failed";
        QTest::newRow("other error") << "runtime" << false << critical << unexpected
                                     << widgets::unexpected_error_text(ACTION, QStringLiteral("kaputt"));
        // The key int matches no branch of throw_error and ends at its last line. The expected
        // text is built with an empty detail, as an int brings no message.
        QTest::newRow("not an exception")
            << "int" << false << critical << unexpected << widgets::unexpected_error_text(ACTION, QString());
    }
    void errors_are_shown_by_kind() {
        QFETCH(QString, error);
        QFETCH(bool, database_text);
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QString, text);
        guarded_slots::Action action(ACTION, FAILURE_TITLE);
        if (database_text) action.with_database_text();
        // Stays false if the exception really left the callback, which rules out that the code
        // behind the throw was still run.
        bool after_throw = false;
        const bool completed = guarded_slots::run(nullptr, action, [&] {
            throw_error(error);
            after_throw = true;
        });
        // The exception is turned into a false return, so it does not reach the caller, which can
        // still see that the action did not complete.
        QVERIFY(!completed);
        QVERIFY(!after_throw);
        QCOMPARE(prompts::history().size(), size_t(1));
        QCOMPARE(int(prompts::history().front().kind), kind);
        QCOMPARE(prompts::history().front().title, title);
        QCOMPARE(prompts::history().front().text, text);
    }

    void the_title_is_the_action_without_one() {
        // Passing the plain text builds an action without a failure title. For a busy error the
        // name of the action then serves as the title.
        QVERIFY(!guarded_slots::run(nullptr, ACTION, [] { throw_error(QStringLiteral("busy")); }));
        QCOMPARE(prompts::history().back().title, ACTION);
    }

    // What a slot let escape still never shows SQLite's text for a lock.
    void escaped_errors_are_shown_the_same_way_data() {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // No slot has named an action here, so the application's general guard text stands in the
        // title. An unexpected error keeps its own title and has the guard text inside the
        // message.
        QTest::newRow("busy") << "busy" << GuardedApplication::GUARD_ACTION << import_service::DATABASE_BUSY_MESSAGE;
        QTest::newRow("import") << "import" << GuardedApplication::GUARD_ACTION << "Datei unlesbar.";
        QTest::newRow("other error") << "runtime" << widgets::UNEXPECTED_ERROR_TITLE
                                     << widgets::unexpected_error_text(GuardedApplication::GUARD_ACTION,
                                                                       QStringLiteral("kaputt"));
    }
    void escaped_errors_are_shown_the_same_way() {
        QFETCH(QString, error);
        QFETCH(QString, title);
        QFETCH(QString, text);
        Thrower thrower;
        thrower.kind = error;
        // sendEvent does not take ownership, so the event may live on the stack.
        QEvent event(QEvent::User);
        // Delivery is synchronous and passes through the application object, where the guard
        // catches what the handler throws. The message is therefore already in the history on the
        // next line.
        QCoreApplication::sendEvent(&thrower, &event);
        QCOMPARE(prompts::history().size(), size_t(1));
        QCOMPARE(prompts::history().front().title, title);
        QCOMPARE(prompts::history().front().text, text);
    }

    void what_completes_shows_nothing_data() {
        QTest::addColumn<int>("returns");  // -1: nothing, 0: false, 1: true
        QTest::addColumn<bool>("completed");
        QTest::newRow("void") << -1 << true;
        QTest::newRow("true") << 1 << true;
        QTest::newRow("false: stopped by the action itself") << 0 << false;
    }
    // Shows that a false result has two meanings: after an error a message was shown, whereas an
    // action that returned false itself leaves the history empty.
    void what_completes_shows_nothing() {
        QFETCH(int, returns);
        QFETCH(bool, completed);
        int calls = 0;
        bool result = false;
        // Two calls are needed because a lambda has a single return type: one returns nothing and
        // counts as completed, the other returns the bool from the table.
        if (returns < 0)
            result = guarded_slots::run(nullptr, ACTION, [&] { ++calls; });
        else
            result = guarded_slots::run(nullptr, ACTION, [&] {
                ++calls;
                return returns == 1;
            });
        // The action runs once and is not repeated, even when it reports false.
        QCOMPARE(calls, 1);
        QCOMPARE(result, completed);
        QVERIFY(prompts::history().empty());
    }

    // Another instance holds the write lock: each write gives up after the
    // busy wait, says so in German and leaves data and window unchanged.
    void busy_lock_refuses_the_write_data() {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QString>("title");
        QTest::newRow("bookings: delete") << "bookings_delete"
                                          << "Buchung löschen";
        QTest::newRow("bookings: set category") << "bookings_set_category"
                                                << "Kategorie setzen";
        QTest::newRow("categories: add") << "categories_add"
                                         << "Kategorie konnte nicht angelegt werden";
        QTest::newRow("budgets: add") << "budgets_add"
                                      << "Budget anlegen";
        QTest::newRow("rules: delete") << "rules_delete"
                                       << "Regel löschen";
        QTest::newRow("accounts: add") << "accounts_add"
                                       << "Konto anlegen";
    }
    // The order matters: seed, build the scene, take the snapshot, lock, trigger, unlock, compare.
    // All scenes get the same data, so each table lists at least one row to begin with.
    void busy_lock_refuses_the_write() {
        QFETCH(QString, scene);
        QFETCH(QString, title);
        const qint64 import_id = seeding::add_import(QStringLiteral("2025-03-01 10:00:00"), QStringLiteral("a.csv"),
                                                     QStringLiteral("h1"), std::nullopt);
        const qint64 food = seeding::category_id(QStringLiteral("Lebensmittel"), -1);
        // Gives two bookings with different dates, parties and hashes: i = 0 is 2025-03-01 with
        // -12.5 and hash d0, i = 1 is 2025-03-02 with -13.5 and hash d1.
        for (int i = 0; i < 2; ++i) {
            seeding::Booking booking;
            booking.import_id = import_id;
            booking.booking_date = QStringLiteral("2025-03-0%1").arg(i + 1);
            booking.party_name = QStringLiteral("Markt %1").arg(i);
            booking.amount = -12.5 - i;
            booking.category_id = food;
            booking.duplicate_hash = QStringLiteral("d%1").arg(i);
            seeding::add_booking(booking);
        }
        // Uses Energie, a category the bookings do not have, and gives the budgets table its first
        // row.
        seeding::add_budget(seeding::category_id(QStringLiteral("Energie"), -1), 80, QStringLiteral("monthly"), 1);
        account_service::create_account(QStringLiteral("Girokonto"), QStringLiteral("DE02120300000000202051"),
                                        QString(), QString(), 1);
        database::execute(QStringLiteral("INSERT INTO rules (active, field_name, operator, pattern, condition_link, "
                                         "category_id, priority) VALUES (1, 'purpose', 'contains', 'MARKT', 'and', "
                                         "?, 100)"),
                          {food});

        const Scene under_test = make_scene(scene);
        const int listed_before = under_test.listed();
        // With an empty table there would be nothing selected to delete, and the equal row counts
        // at the end would prove little.
        QVERIFY(listed_before > 0);
        const QString before = database_content();
        {
            // The block limits the life of the lock: the connection closes at its end, so the
            // snapshot below is read without a rival.
            database::Connection other_instance(config::get_db_path(), true);
            // Nothing commits this insert. It is there to take the write lock, and the row
            // lock_holder must be gone by the final comparison.
            other_instance.execute(QStringLiteral("INSERT INTO settings(key, value) VALUES('lock_holder', 'x')"));
            under_test.trigger();
        }
        QVERIFY(!prompts::history().empty());
        // The last prompt is the refusal. Dialogs and questions that the script answered stand
        // before it.
        const prompts::Shown& shown = prompts::history().back();
        QCOMPARE(shown.kind, prompts::Kind::Warning);
        QCOMPARE(shown.title, title);
        QCOMPARE(shown.text, import_service::DATABASE_BUSY_MESSAGE);
        // Looks through all prompts, not just the last, so SQLite's wording cannot slip into an
        // earlier one.
        for (const prompts::Shown& any : prompts::history())
            QVERIFY2(!any.text.contains(QStringLiteral("locked")), qPrintable(any.text));
        QCOMPARE(database_content(), before);
        QCOMPARE(under_test.listed(), listed_before);
        // A refused write must not trigger a refresh, since no data has changed.
        QCOMPARE(*under_test.refreshes, 0);
    }
};

// Written out instead of using QTEST_MAIN, which would create a plain QApplication without the
// guard that the tests of escaped errors depend on. The application must exist before the first
// widget is built.
int main(int argc, char** argv) {
    GuardedApplication app(argc, argv);
    TestGuardedSlots test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_guarded_slots.moc"
