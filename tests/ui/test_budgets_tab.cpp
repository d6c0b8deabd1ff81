// The budgets tab and the budget dialog: list, filters, create, edit, delete, validation.
#include "app/budget_service.h"
#include "app/database.h"
#include "app/ui/dialogs/add_budget_dialog.h"
#include "app/ui/main_window/budgets_tab.h"
#include "app/ui/prompts.h"
#include "app/ui/style.h"
#include "reporting_fixture.h"
#include "support/test_support.h"
#include "support/widget_reading.h"
#include "support/widget_test.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

using reporting_fixture::add_budget;
using reporting_fixture::category_id;

namespace {

// Expected for an empty database and also when the filters leave no row.
const QString EMPTY_TEXT =
    QStringLiteral("Noch keine Budgets vorhanden. Legen Sie hier Ihr erstes Monats- oder Jahresbudget an.");

// Throws std::bad_cast if the open dialog is not the budget dialog, so a test cannot go on with
// the wrong one.
AddBudgetDialog& as_budget_dialog(QDialog& dialog) { return dynamic_cast<AddBudgetDialog&>(dialog); }

// Presses the real button so that the dialog's own checks run; calling accept() could pass them
// by. Afterwards result() tells whether the input was taken.
void click_ok(AddBudgetDialog& dialog) { dialog.button_box->button(QDialogButtonBox::Ok)->click(); }

// Scripts the next budget dialog: `fill` sets its widgets, then OK is pressed.
void answer_budget_dialog(const std::function<void(AddBudgetDialog&)>& fill) {
    // Copies `fill` because the answer runs only when the dialog opens, after this function has
    // returned.
    prompts::answer_dialog([fill](QDialog& d) {
        AddBudgetDialog& dialog = as_budget_dialog(d);
        fill(dialog);
        click_ok(dialog);
        // A refused OK leaves the result at Rejected, so the scripted answer then counts as a
        // cancel.
        return dialog.result();
    });
}

// Needs the exact path as shown in the combo. A failed check returns from this helper only, so the
// calling test goes on and is still reported as failed.
void choose_category(AddBudgetDialog& dialog, const QString& path) {
    const int index = dialog.category_combo->findText(path);
    QVERIFY2(index >= 0, qPrintable(path));
    dialog.category_combo->setCurrentIndex(index);
}

using widget_reading::column_texts;

// Column 1 holds the category. Tests look rows up this way because the row number depends on the
// sort order.
int row_of(const QTableWidget* table, const QString& category) { return widget_reading::row_with(table, 1, category); }

using widget_reading::combo_texts;

// Reads the column itself, so that NULL can be told from an empty text. A budget with this id must
// exist, since the result is used without a check.
QVariant stored_note(qint64 budget_id) {
    return database::fetch_one(QStringLiteral("SELECT note FROM budgets WHERE id = ?"), {budget_id})->at(0);
}

}  // namespace

// Every test gets its own data folder and a counter at zero. The counter shows whether an action
// reported a change: a completed create, edit or delete raises it by one, while refused input or a
// No leaves it alone.
class TestBudgetsTab : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test_support::DataFolder> folder_;
    // Counts the calls of the callback handed to the tab. It has to be reset by hand, because one
    // test object serves all tests.
    int refresh_calls_ = 0;
    // The tab loads its rows when it is built: budgets added before this call are listed at once,
    // those added later need refresh(). The callback holds `this`, so the tab must not outlive the
    // test object.
    std::unique_ptr<BudgetsTab> make_tab() {
        auto tab = std::make_unique<BudgetsTab>([this] { ++refresh_calls_; });
        tab->resize(1200, 800);
        return tab;
    }

private slots:
    void initTestCase() { widget_test::start_program(); }
    void init() {
        folder_ = widget_test::start_test_with_folder();
        // Without this, the calls counted in earlier tests would add up.
        refresh_calls_ = 0;
    }

    void lists_budgets_with_sort_keys_and_info_label() {
        auto tab = make_tab();
        QCOMPARE(tab->info_label->text(), EMPTY_TEXT);
        QCOMPARE(tab->table->columnCount(), 6);
        QCOMPARE(tab->table->horizontalHeaderItem(5)->text(), QStringLiteral("Notiz"));

        // The three amounts are chosen so that sorting as text and sorting by value give different
        // orders.
        add_budget(category_id(QStringLiteral("Lebensmittel")), 1234.5);
        // The last two arguments make this a yearly and inactive budget, which shows up as "Jahr"
        // and "nein" below.
        add_budget(category_id(QStringLiteral("Reisen")), 90, QStringLiteral("yearly"), 0);
        add_budget(category_id(QStringLiteral("Drogerie")), 200);
        // The tab already exists, so it learns of the new rows only through this call.
        tab->refresh();
        // The count includes the inactive budget.
        QCOMPARE(tab->info_label->text(),
                 QStringLiteral("3 Budgets. Hier legen Sie die Planwerte fest; in der Auswertung sehen Sie nur den "
                                "aktuellen Stand im gewählten Zeitraum."));
        const int r = row_of(tab->table, QStringLiteral("Reisen"));
        QVERIFY(r >= 0);
        QCOMPARE(tab->table->item(r, 2)->text(), QStringLiteral("Jahr"));
        QCOMPARE(tab->table->item(r, 3)->text(), QStringLiteral("90,00 €"));
        QCOMPARE(tab->table->item(r, 4)->text(), QStringLiteral("nein"));
        QCOMPARE(tab->table->item(row_of(tab->table, QStringLiteral("Lebensmittel")), 2)->text(),
                 QStringLiteral("Monat"));
        // Tests the single flag, because the alignment may also carry a vertical part.
        QVERIFY(tab->table->item(r, 3)->textAlignment() & Qt::AlignRight);

        // Amounts sort by value, not by text ("1.234,50 €" < "200,00 €" as text).
        tab->table->sortItems(3, Qt::AscendingOrder);
        QCOMPARE(column_texts(tab->table, 3),
                 (QStringList{QStringLiteral("90,00 €"), QStringLiteral("200,00 €"), QStringLiteral("1.234,50 €")}));
        // A refresh keeps the header's sort order.
        tab->refresh();
        // 90,00 € in front after the refresh means that the ascending order was applied to the new
        // rows too.
        QCOMPARE(column_texts(tab->table, 3).first(), QStringLiteral("90,00 €"));
    }

    void search_and_active_filter() {
        const qint64 food = add_budget(category_id(QStringLiteral("Lebensmittel")), 300);
        // Inactive, and the category name does not contain the search text, so only the note can
        // make this budget a match.
        const qint64 trips = add_budget(category_id(QStringLiteral("Reisen")), 100, QStringLiteral("monthly"), 0);
        database::execute(QStringLiteral("UPDATE budgets SET note = ? WHERE id = ?"),
                          {QStringLiteral("Rest für LEBENSMITTEL"), trips});
        add_budget(category_id(QStringLiteral("Tanken")), 80);
        Q_UNUSED(food);
        auto tab = make_tab();
        QCOMPARE(tab->table->rowCount(), 3);

        // Blanks around the text and its case must not matter. "lebens" finds one budget by its
        // category and the other by "LEBENSMITTEL" in its note.
        tab->search_edit->setText(QStringLiteral("  lebens "));
        QCOMPARE(tab->table->rowCount(), 2);
        QStringList found = column_texts(tab->table, 1);
        // The test is about which rows are found, so their order is evened out first.
        found.sort();
        QCOMPARE(found, (QStringList{QStringLiteral("Lebensmittel"), QStringLiteral("Reisen")}));

        // Both filters work together: the search text is still set, and of its two matches only
        // the active one remains.
        tab->active_only_check->setChecked(true);
        QCOMPARE(column_texts(tab->table, 1), QStringList{QStringLiteral("Lebensmittel")});

        tab->search_edit->setText(QStringLiteral("gibt es nicht"));
        QCOMPARE(tab->table->rowCount(), 0);
        // A search without a match shows the same text as an empty list, although three budgets
        // are stored.
        QCOMPARE(tab->info_label->text(), EMPTY_TEXT);
    }

    void create_refuses_without_category_and_without_amount() {
        // Every active category has a budget: the combo is empty.
        for (const auto& row : database::fetch_all(QStringLiteral("SELECT id FROM categories WHERE active = 1"))) {
            // Runs over a finished list of ids, so adding budgets does not disturb the query.
            add_budget(row.at(0).toLongLong(), 10);
        }
        auto tab = make_tab();
        // Counts the rows of the tables, so that the comparison at the end also notices writes
        // outside the budgets table.
        const auto before = test_support::table_counts();
        bool stayed_open = false;
        prompts::answer_dialog([&](QDialog& d) {
            AddBudgetDialog& dialog = as_budget_dialog(d);
            // A failing QCOMPARE executes a plain return, which does not compile in a lambda that
            // returns int. The inner lambda returns nothing and so makes the check possible.
            [&] { QCOMPARE(dialog.category_combo->count(), 0); }();
            // A valid amount, so that only the missing category can be the reason for the refusal.
            dialog.amount_spin->setValue(50);
            click_ok(dialog);
            // Noted here and checked after the flow, because the outer lambda cannot use QVERIFY
            // itself.
            stayed_open = dialog.result() != QDialog::Accepted;
            // Closes the dialog like a cancel; it is still open after the refused OK.
            return int(QDialog::Rejected);
        });
        tab->add_budget();
        QVERIFY(stayed_open);
        // One entry for the dialog and one for its warning, in the order in which they appeared.
        QCOMPARE(prompts::history().size(), size_t(2));
        QCOMPARE(prompts::history()[0].kind, prompts::Kind::Dialog);
        QCOMPARE(prompts::history()[0].title, QStringLiteral("Budget anlegen"));
        QCOMPARE(prompts::history()[1].kind, prompts::Kind::Warning);
        QCOMPARE(prompts::history()[1].title, QStringLiteral("Kategorie fehlt"));
        QCOMPARE(prompts::history()[1].text, QStringLiteral("Bitte eine Kategorie auswählen."));
        QCOMPARE(test_support::table_counts(), before);
        // Nothing was stored, so the callback must not have been called.
        QCOMPARE(refresh_calls_, 0);
    }

    void zero_amount_is_refused() {
        auto tab = make_tab();
        bool stayed_open = false;
        prompts::answer_dialog([&](QDialog& d) {
            AddBudgetDialog& dialog = as_budget_dialog(d);
            // With a category chosen, the amount of 0 is the only thing left to refuse.
            choose_category(dialog, QStringLiteral("Lebensmittel"));
            dialog.amount_spin->setValue(0);
            click_ok(dialog);
            stayed_open = dialog.result() != QDialog::Accepted;
            // The spin box stops at one million.
            dialog.amount_spin->setValue(2000000);
            // setValue() limits 2000000 to the maximum of the box instead of refusing it.
            [&] { QCOMPARE(dialog.amount_spin->value(), 1000000.0); }();
            return int(QDialog::Rejected);
        });
        tab->add_budget();
        QVERIFY(stayed_open);
        // The warning came last, after the entry of the dialog itself.
        QCOMPARE(prompts::history().back().kind, prompts::Kind::Warning);
        QCOMPARE(prompts::history().back().title, QStringLiteral("Budget fehlt"));
        QCOMPARE(prompts::history().back().text, QStringLiteral("Bitte einen Budgetbetrag größer als 0 eingeben."));
        QCOMPARE(test_support::count_rows(QStringLiteral("budgets")), 0);
    }

    void dialog_widgets() {
        // Built without a budget, the dialog is in its create mode.
        AddBudgetDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Budget anlegen"));
        QCOMPARE(dialog.size(), QSize(560, 280));
        QCOMPARE(combo_texts(dialog.period_combo), (QStringList{QStringLiteral("Monat"), QStringLiteral("Jahr")}));
        QCOMPARE(dialog.amount_spin->decimals(), 2);
        QCOMPARE(dialog.amount_spin->singleStep(), 10.0);
        QCOMPARE(dialog.amount_spin->suffix(), QStringLiteral(" €"));
        QCOMPARE(dialog.note_edit->placeholderText(), QStringLiteral("optional, z. B. Sparziel oder Hinweis"));
        QVERIFY(dialog.active_check->isChecked());
        QCOMPARE(dialog.button_box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
        // isHidden() works although the dialog is never shown here; isVisible() would be false for
        // every widget in it.
        QVERIFY(dialog.inactive_category_note->isHidden());
        // Active categories in path order, with their ids.
        QCOMPARE(dialog.category_combo->itemText(0), QStringLiteral("Auto"));
        // The id stored with the item is what ties the displayed path to the category.
        QCOMPARE(dialog.category_combo->itemData(0).toLongLong(), category_id(QStringLiteral("Auto")));
        // None of them is chosen for the user: the box asks, and OK without a choice is refused.
        QCOMPARE(dialog.category_combo->currentIndex(), -1);
        QCOMPARE(dialog.category_combo->placeholderText(), QStringLiteral("Bitte Kategorie wählen …"));
        // Makes the amount valid, so the refusal below must be due to the category.
        dialog.amount_spin->setValue(100);
        click_ok(dialog);
        // The result of a dialog starts as Rejected, and the refused OK leaves it so.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(prompts::history().back().title, QStringLiteral("Kategorie fehlt"));
        QCOMPARE(prompts::history().back().text, QStringLiteral("Bitte eine Kategorie auswählen."));
    }

    void create_stores_budget_and_blank_note_as_null() {
        auto tab = make_tab();
        answer_budget_dialog([](AddBudgetDialog& dialog) {
            choose_category(dialog, QStringLiteral("Lebensmittel"));
            // Index 1 is "Jahr" and must be stored as "yearly".
            dialog.period_combo->setCurrentIndex(1);
            dialog.amount_spin->setValue(2400);
            // Blanks only: after trimming nothing is left, which is stored as NULL and not as an
            // empty text.
            dialog.note_edit->setText(QStringLiteral("   "));
            dialog.active_check->setChecked(false);
        });
        tab->add_budget();
        // One stored budget, one call.
        QCOMPARE(refresh_calls_, 1);
        const auto budgets = budget_service::list_budgets();
        QCOMPARE(budgets.size(), size_t(1));
        QCOMPARE(budgets[0].category_path, QStringLiteral("Lebensmittel"));
        QCOMPARE(budgets[0].period_type, QStringLiteral("yearly"));
        QCOMPARE(budgets[0].amount, 2400.0);
        QCOMPARE(budgets[0].active, 0);
        QVERIFY(stored_note(budgets[0].id).isNull());

        // The category now has a budget: the next create dialog leaves it out.
        AddBudgetDialog next;
        // findText() gives -1 for a path that is not in the list.
        QCOMPARE(next.category_combo->findText(QStringLiteral("Lebensmittel")), -1);
    }

    void edit_applies_initial_data_and_overwrites() {
        const qint64 id = add_budget(category_id(QStringLiteral("Tanken")), 150, QStringLiteral("yearly"), 0);
        database::execute(QStringLiteral("UPDATE budgets SET note = 'Auto voll' WHERE id = ?"), {id});
        // A second budget, so that the dialog has a category it must leave out.
        add_budget(category_id(QStringLiteral("Reisen")), 70);
        auto tab = make_tab();
        // edit_budget() works on the selected row, so the right one has to be selected first.
        tab->table->selectRow(row_of(tab->table, QStringLiteral("Tanken")));
        // This lambda returns nothing, so QCOMPARE can stand in it directly. A failed check ends
        // only the lambda; OK is still pressed afterwards.
        answer_budget_dialog([](AddBudgetDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Budget bearbeiten"));
            QCOMPARE(dialog.category_combo->currentText(), QStringLiteral("Tanken"));
            // The other budgeted category is not offered, the edited one is.
            QCOMPARE(dialog.category_combo->findText(QStringLiteral("Reisen")), -1);
            QCOMPARE(dialog.period_combo->currentData().toString(), QStringLiteral("yearly"));
            QCOMPARE(dialog.amount_spin->value(), 150.0);
            QVERIFY(!dialog.active_check->isChecked());
            QCOMPARE(dialog.note_edit->text(), QStringLiteral("Auto voll"));
            dialog.amount_spin->setValue(175.5);
            // The blanks must be gone in the database, see "neu" below.
            dialog.note_edit->setText(QStringLiteral("  neu  "));
        });
        tab->edit_budget();
        QCOMPARE(refresh_calls_, 1);
        // Looked up by category and compared by id: an edit has to change the existing row, not
        // replace it with a new one.
        const auto row =
            database::fetch_one(QStringLiteral("SELECT id, amount, note FROM budgets WHERE category_id = ?"),
                                {category_id(QStringLiteral("Tanken"))});
        QCOMPARE(row->at(0).toLongLong(), id);
        QCOMPARE(row->at(1).toDouble(), 175.5);
        QCOMPARE(row->at(2).toString(), QStringLiteral("neu"));
    }

    void edit_with_other_category_moves_the_budget() {
        const qint64 id = add_budget(category_id(QStringLiteral("Tanken")), 150);
        auto tab = make_tab();
        // There is only one budget, so row 0 is the right one whatever the order.
        tab->table->selectRow(0);
        answer_budget_dialog([](AddBudgetDialog& dialog) {
            choose_category(dialog, QStringLiteral("Energie"));
            dialog.amount_spin->setValue(90);
        });
        tab->edit_budget();
        QCOMPARE(prompts::history().size(), size_t(1));  // no question: Energie had no budget
        // Still one row with the old id: the budget moved to the new category and left nothing
        // behind.
        QCOMPARE(test_support::count_rows(QStringLiteral("budgets")), 1);
        const auto row = database::fetch_one(QStringLiteral("SELECT id, category_id, amount FROM budgets"));
        QCOMPARE(row->at(0).toLongLong(), id);
        QCOMPARE(row->at(1).toLongLong(), category_id(QStringLiteral("Energie")));
        QCOMPARE(row->at(2).toDouble(), 90.0);
    }

    // A budget the target got meanwhile (say, in a second window) is replaced only after a Yes.
    void edit_onto_a_budgeted_category_asks_data() {
        // Holds the button as an int, which the test casts back to the button type.
        QTest::addColumn<int>("answer");
        QTest::newRow("yes replaces") << int(QMessageBox::Yes);
        QTest::newRow("no keeps the dialog open") << int(QMessageBox::No);
    }
    void edit_onto_a_budgeted_category_asks() {
        QFETCH(int, answer);
        const qint64 fuel = category_id(QStringLiteral("Tanken"));
        const qint64 energy = category_id(QStringLiteral("Energie"));
        const qint64 id = add_budget(fuel, 150);
        auto tab = make_tab();
        tab->table->selectRow(0);
        // Filled inside the dialog's answer, because the second budget comes into being only
        // there.
        qint64 other = 0;
        // The question appears while OK is being processed inside the dialog, so its answer has to
        // be queued before the edit starts.
        prompts::answer_question(QMessageBox::StandardButton(answer));
        prompts::answer_dialog([&](QDialog& d) {
            AddBudgetDialog& dialog = as_budget_dialog(d);
            choose_category(dialog, QStringLiteral("Energie"));
            // Must come after the dialog was opened and the category chosen: a category that
            // already has a budget is not offered in the combo.
            other = add_budget(energy, 80);
            click_ok(dialog);
            // After a No the dialog stays open, so it is closed here to let edit_budget() return.
            if (dialog.result() != QDialog::Accepted) dialog.reject();
            return dialog.result();
        });
        tab->edit_budget();
        // Entry 0 is the dialog, entry 1 the question asked from within it.
        const auto& question = prompts::history().at(1);
        QCOMPARE(question.kind, prompts::Kind::Question);
        QCOMPARE(question.title, QStringLiteral("Budget ersetzen"));
        QCOMPARE(
            question.text,
            QStringLiteral("Für „Energie“ besteht bereits ein Budget. Soll es durch dieses Budget ersetzt werden?"));
        // Yes leaves 2 - 1 = 1 budget, No leaves both.
        QCOMPARE(test_support::count_rows(QStringLiteral("budgets")), 2 - int(answer == QMessageBox::Yes));
        const auto energy_budget =
            database::fetch_one(QStringLiteral("SELECT id, amount FROM budgets WHERE category_id = ?"), {energy});
        // After a Yes the edited budget stands under Energie with its own id and its 150,00; the
        // one added meanwhile is gone. After a No that one keeps its id and its 80,00.
        QCOMPARE(energy_budget->at(0).toLongLong(), answer == QMessageBox::Yes ? id : other);
        QCOMPARE(energy_budget->at(1).toDouble(), answer == QMessageBox::Yes ? 150.0 : 80.0);
    }

    void edit_of_inactive_category_keeps_it() {
        const qint64 fuel = category_id(QStringLiteral("Tanken"));
        const qint64 id = add_budget(fuel, 150);
        // Set before the tab is built, so the tab and the dialog both meet an inactive category.
        database::execute(QStringLiteral("UPDATE categories SET active = 0 WHERE id = ?"), {fuel});
        auto tab = make_tab();
        QCOMPARE(tab->table->rowCount(), 1);  // budgets of inactive categories are listed here
        tab->table->selectRow(0);
        answer_budget_dialog([](AddBudgetDialog& dialog) {
            QVERIFY(!dialog.inactive_category_note->isHidden());
            // The note is shown greyed out, as information and not as something to operate.
            QVERIFY(!dialog.inactive_category_note->isEnabled());
            QVERIFY(dialog.inactive_category_note->text().contains(QStringLiteral("Tanken")));
            // No choice in the combo is acceptable in this case: OK keeps the inactive category,
            // whereas a new budget without a choice is refused.
            QCOMPARE(dialog.category_combo->currentIndex(), -1);
            QCOMPARE(dialog.category_combo->findText(QStringLiteral("Tanken")), -1);
            dialog.amount_spin->setValue(160);
        });
        tab->edit_budget();
        QCOMPARE(test_support::count_rows(QStringLiteral("budgets")), 1);
        const auto row =
            database::fetch_one(QStringLiteral("SELECT category_id, amount FROM budgets WHERE id = ?"), {id});
        // Only the amount changed; the missing choice must not have cleared the category.
        QCOMPARE(row->at(0).toLongLong(), fuel);
        QCOMPARE(row->at(1).toDouble(), 160.0);

        // Choosing an active category moves the budget there.
        tab->table->selectRow(0);
        // Leaves the amount alone, so this edit changes nothing but the category.
        answer_budget_dialog([](AddBudgetDialog& dialog) { choose_category(dialog, QStringLiteral("Auto")); });
        tab->edit_budget();
        QCOMPARE(test_support::count_rows(QStringLiteral("budgets")), 1);
        // Looked up by the old id, so this also shows that the row was kept.
        QCOMPARE(database::fetch_one(QStringLiteral("SELECT category_id FROM budgets WHERE id = ?"), {id})
                     ->at(0)
                     .toLongLong(),
                 category_id(QStringLiteral("Auto")));
    }

    void delete_asks_and_only_yes_deletes() {
        add_budget(category_id(QStringLiteral("Lebensmittel")), 300);
        auto tab = make_tab();
        tab->table->selectRow(0);
        // Queued before the call, because delete_budget() asks its question while it runs.
        prompts::answer_question(QMessageBox::No);
        tab->delete_budget();
        QCOMPARE(test_support::count_rows(QStringLiteral("budgets")), 1);
        QCOMPARE(prompts::history().back().kind, prompts::Kind::Question);
        QCOMPARE(prompts::history().back().title, QStringLiteral("Budget löschen"));
        QCOMPARE(prompts::history().back().text, QStringLiteral("Budget für „Lebensmittel“ löschen?"));
        // A No changes nothing and so must not trigger a refresh.
        QCOMPARE(refresh_calls_, 0);

        prompts::answer_question(QMessageBox::Yes);
        // Works without selecting the row again: the No left the selection in place.
        tab->delete_budget();
        QCOMPARE(test_support::count_rows(QStringLiteral("budgets")), 0);
        QCOMPARE(refresh_calls_, 1);
    }

    void actions_without_selection() {
        // A row exists but is not selected, so the message below is about the selection and not
        // about an empty list.
        add_budget(category_id(QStringLiteral("Lebensmittel")), 300);
        auto tab = make_tab();
        tab->edit_budget();
        tab->delete_budget();
        // One message for each of the two calls and no dialog or question before it.
        QCOMPARE(prompts::history().size(), size_t(2));
        for (const prompts::Shown& shown : prompts::history()) {
            QCOMPARE(shown.kind, prompts::Kind::Information);
            QCOMPARE(shown.title, QStringLiteral("Keine Auswahl"));
            QCOMPARE(shown.text, QStringLiteral("Bitte zuerst ein Budget auswählen."));
        }
        // A budget deleted elsewhere is no longer a selection.
        tab->table->selectRow(0);
        // Bypasses the tab, whose table still shows and selects the row.
        database::execute(QStringLiteral("DELETE FROM budgets"));
        // The selection counts only if the budget still exists in the database, so the result is
        // empty here.
        QVERIFY(!tab->selected_budget_row());
    }

    void context_menu() {
        add_budget(category_id(QStringLiteral("Lebensmittel")), 300);
        add_budget(category_id(QStringLiteral("Reisen")), 100);
        auto tab = make_tab();
        // The positions of rows and cells used below need a window that has been laid out.
        tab->show();
        QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
        // Below the last row with no selection: no menu.
        const QPoint below(10, tab->table->viewport()->height() - 5);
        // Makes sure that the point really lies below the rows; otherwise the next check would
        // prove nothing.
        QVERIFY(!tab->table->indexAt(below).isValid());
        QVERIFY(!tab->context_menu_at(below));

        // On an unselected row: that row is selected and the menu offers the three actions.
        const int r = row_of(tab->table, QStringLiteral("Reisen"));
        // visualItemRect() gives viewport coordinates, the same ones that context_menu_at() takes.
        const QPoint on_row = tab->table->visualItemRect(tab->table->item(r, 1)).center();
        // The menu is returned and not opened, so the test can read its entries without blocking.
        std::unique_ptr<QMenu> menu = tab->context_menu_at(on_row);
        QVERIFY(menu);
        // No row was selected before, so the selection comes from asking for the menu.
        QCOMPARE(tab->selected_budget_row()->category_path, QStringLiteral("Reisen"));
        QStringList texts;
        for (QAction* action : menu->actions()) texts << action->text();
        QCOMPARE(texts, (QStringList{QStringLiteral("Budget anlegen"), QStringLiteral("Budget bearbeiten"),
                                     QStringLiteral("Budget löschen")}));
        prompts::answer_question(QMessageBox::Yes);
        // Entry 2 is "Budget löschen", as the comparison of the texts above has fixed.
        menu->actions().at(2)->trigger();
        // Keeps the event loop running while it waits, so the check also holds if the action does
        // its work later.
        QTRY_COMPARE(test_support::count_rows(QStringLiteral("budgets")), 1);
        QCOMPARE(prompts::history().back().text, QStringLiteral("Budget für „Reisen“ löschen?"));
    }

    void buttons_and_double_click() {
        add_budget(category_id(QStringLiteral("Lebensmittel")), 300);
        auto tab = make_tab();
        // The property is set as the text "true", which is why it is compared as a string.
        QCOMPARE(tab->add_button->property("success").toString(), QStringLiteral("true"));
        QCOMPARE(tab->delete_button->property("danger").toString(), QStringLiteral("true"));
        QCOMPARE(tab->help_button->toolTip(), QStringLiteral("Budgets"));
        tab->show();
        QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
        // Cancels the dialog that the double click opens; without a queued answer the flow would
        // have nothing to close it with.
        prompts::answer_dialog([](QDialog&) { return int(QDialog::Rejected); });
        const QRect cell = tab->table->visualItemRect(tab->table->item(0, 1));
        // The single click selects the row first, since editing needs a selected budget.
        QTest::mouseClick(tab->table->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(tab->table->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(prompts::history().back().kind, prompts::Kind::Dialog);
        // The title shows that the double click edits the row and does not create a new budget.
        QCOMPARE(prompts::history().back().title, QStringLiteral("Budget bearbeiten"));
    }

    void screenshot() {
        const QString target = qEnvironmentVariable("SALDARIUM_SCREENSHOT_DIR");
        // QSKIP ends the test here, so a normal run writes no pictures.
        if (target.isEmpty()) QSKIP("set SALDARIUM_SCREENSHOT_DIR to write screenshots");
        add_budget(category_id(QStringLiteral("Lebensmittel")), 450);
        add_budget(category_id(QStringLiteral("Miete/Wohnen")), 1100);
        add_budget(category_id(QStringLiteral("Reisen")), 1800, QStringLiteral("yearly"), 0);
        add_budget(category_id(QStringLiteral("Energie")), 120);
        // The amount singles out the travel budget, the only one with 1800.
        database::execute(QStringLiteral("UPDATE budgets SET note = 'Sommerurlaub an der Ostsee' WHERE amount = 1800"));
        auto tab = make_tab();
        tab->resize(1400, 820);
        tab->show();
        QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
        // save() returns false if the picture cannot be written, for example when the folder does
        // not exist, and the test then fails.
        QVERIFY(tab->grab().save(target + QStringLiteral("/budgets_tab.png")));
        AddBudgetDialog dialog(tab.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.grab().save(target + QStringLiteral("/budget_dialog.png")));

        // Comes after the first pictures, which should still show the category as active.
        database::execute(QStringLiteral("UPDATE categories SET active = 0 WHERE name = 'Energie'"));
        // Read again after the change, so that the dialog below gets the budget with its now
        // inactive category.
        const auto budgets = budget_service::list_budgets();
        const auto energy = std::find_if(budgets.begin(), budgets.end(),
                                         [](const auto& b) { return b.category_path == QStringLiteral("Energie"); });
        // The iterator is dereferenced below, so it must point to a budget.
        QVERIFY(energy != budgets.end());
        // Passing a budget opens the dialog in its edit mode, here with the note about the
        // inactive category.
        AddBudgetDialog edit(tab.get(), *energy);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QVERIFY(edit.grab().save(target + QStringLiteral("/budget_dialog_inactive.png")));
    }
};

// Generates main() for this test program; the moc file below is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_MAIN(TestBudgetsTab)
#include "test_budgets_tab.moc"
