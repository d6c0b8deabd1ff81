// The Kategorien tab and the category dialog, driven offscreen: filter,
// levels and kinds, the locked dialog, the protected "Ungeklärt", refused and
// confirmed deletion, and merges with bookings, rules, split parts and budgets.
#include "app/database.h"
#include "app/reporting/category_tree.h"
#include "app/ui/dialogs/add_category_dialog.h"
#include "app/ui/dialogs/assign_category_dialog.h"
#include "app/ui/main_window/categories_tab.h"
#include "app/ui/prompts.h"
#include "app/ui/style.h"
#include "category_rule_fixture.h"
#include "support/test_support.h"
#include "support/widget_reading.h"
#include "support/widget_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

using widget_reading::column_texts;
using widget_reading::combo_texts;
using widget_reading::row_with_id;
using widget_test::last_shown;
using widget_test::press_ok;

}  // namespace

// Runs the categories tab and its dialogs against a database in a fresh data folder, and checks
// each action by what the user was shown and what was stored. A test seeds rows through crf,
// builds the tab with make_tab, picks a row with select and queues its answers in prompts before
// it calls the action, because the dialogs open and close inside that call. Afterwards it reads
// prompts::history or last_shown for the messages, the database for the result and
// refresh_all_calls for whether the tab reported a change. Rows added after make_tab need a
// refresh before the table lists them. Qt Test runs init and cleanup around each test function and
// each data row, so no test sees another's categories.
class TestCategoriesTab : public QObject {
    Q_OBJECT

    std::unique_ptr<test_support::DataFolder> folder;
    // Declared after folder, so it is destroyed before folder when the fixture itself goes away:
    // members are destroyed in reverse order.
    std::unique_ptr<CategoriesTab> tab;
    // Counts how often the tab asked for a program-wide refresh. The tests expect 0 after a
    // refused, cancelled or failed action and 1 after a change that was stored.
    int refresh_all_calls = 0;

    // Builds a new tab on the current database and starts the count at zero. The tab lists
    // existing categories straight away, which is why tests can call select right after this. The
    // callback reaches the tab through the member, which is assigned only once the constructor has
    // returned, so it is meant for calls made later by actions.
    void make_tab() {
        refresh_all_calls = 0;
        tab = std::make_unique<CategoriesTab>([this] {
            ++refresh_all_calls;
            tab->refresh();
        });
        tab->resize(1200, 760);
    }
    // Selects by category id because row numbers shift whenever a category is added, removed or
    // filtered. Tests call it again before a further action, since a refresh may have rebuilt the
    // table in between.
    void select(qint64 id) { widget_test::select_id(tab->table, id, "category not listed"); }

private slots:
    void initTestCase() { widget_test::start_program(); }
    // Runs before every test function and every data row. The previous folder is released by this
    // assignment, when cleanup has already dropped the tab that worked on it.
    void init() { folder = widget_test::start_test_with_folder(); }
    // Runs even when a check failed and left the test early, so the tab never outlives its test.
    void cleanup() { tab.reset(); }

    void layout_and_default_order() {
        make_tab();
        QCOMPARE(tab->hint_label->text(),
                 QStringLiteral("Kategorien können jetzt als Hierarchie mit bis zu drei Ebenen aufgebaut werden. "
                                "Beispiele: Freizeit > Bergsport > Bergausrüstung oder Auto > Betrieb > Tanken."));
        QCOMPARE(tab->add_button->text(), QStringLiteral("Kategorie anlegen"));
        QCOMPARE(tab->add_button->property("success").toString(), QStringLiteral("true"));
        QCOMPARE(tab->merge_button->property("secondary").toString(), QStringLiteral("true"));
        QCOMPARE(tab->delete_button->property("danger").toString(), QStringLiteral("true"));
        QCOMPARE(tab->help_button->toolTip(), QStringLiteral("Kategorien"));
        QCOMPARE(tab->filter_edit->placeholderText(), QStringLiteral("Kategorien filtern …"));
        QStringList headers;
        for (int c = 0; c < tab->table->columnCount(); ++c) headers << tab->table->horizontalHeaderItem(c)->text();
        // The other tests address cells by these positions: 0 is the id, 1 to 3 the levels, 5 the
        // kind and 6 the active flag. Moving a column means changing those indexes too.
        QCOMPARE(headers, (QStringList{"ID", "Ebene 1", "Ebene 2", "Ebene 3", "Pfad", "Typ", "Aktiv"}));
        QVERIFY(!tab->table->horizontalHeader()->sectionsMovable());

        // Added after the tab was built, so the explicit refresh below is needed before the row
        // can appear.
        const qint64 newest = crf::add_category(QStringLiteral("Zuletzt"), QStringLiteral("income"));
        tab->refresh();
        // A new database already holds the default categories, so the expected count is their
        // number plus the one added here.
        QCOMPARE(tab->table->rowCount(), int(database::DEFAULT_CATEGORIES.size()) + 1);
        QCOMPARE(tab->table->item(0, 0)->text(), QString::number(newest));  // ID descending by default
        QCOMPARE(tab->table->item(0, 5)->text(), QStringLiteral("Einnahme"));
        QCOMPARE(tab->table->item(0, 6)->text(), QStringLiteral("ja"));
        // Ids sort as numbers, not as texts.
        const QStringList ids = column_texts(tab->table, 0);
        // Each id must be strictly greater than the next. Sorted as texts in descending order, 9
        // would come before 10 and this comparison would fail at that pair.
        for (int i = 1; i < ids.size(); ++i) QVERIFY(ids[i - 1].toLongLong() > ids[i].toLongLong());
    }

    void filter_finds_inactive_and_kinds() {
        // The arguments after the kind are the parent, the active flag and the level. Here there
        // is no parent and the flag is 0, which makes this the one inactive category.
        const qint64 off = crf::add_category(QStringLiteral("Altlasten"), QStringLiteral("expense"), std::nullopt, 0);
        crf::add_category(QStringLiteral("Verein"), QStringLiteral("income"));
        make_tab();
        // Spaces around the text and capital letters must not matter: this has to match the "nein"
        // in the active column. Exactly one row may remain, so inactive categories are listed and
        // can be found by that word.
        tab->filter_edit->setText(QStringLiteral("  NEIN "));
        QCOMPARE(tab->table->rowCount(), 1);
        QCOMPARE(tab->table->item(0, 0)->text(), QString::number(off));
        QCOMPARE(tab->table->item(0, 6)->text(), QStringLiteral("nein"));
        tab->filter_edit->setText(QStringLiteral("einnahme"));
        // "Verein" is found only through its kind, shown as "Einnahme", while "Einnahmen" also
        // matches by name. Verein comes first because the filtered list keeps the descending id
        // order and it was added last.
        QCOMPARE(column_texts(tab->table, 1), (QStringList{"Verein", "Einnahmen"}));
        tab->filter_edit->clear();
        // Clearing the filter brings back everything: the defaults plus the two categories added
        // above, the inactive one included.
        QCOMPARE(tab->table->rowCount(), int(database::DEFAULT_CATEGORIES.size()) + 2);
    }

    void level_three_child_takes_the_parent_kind() {
        const qint64 top = crf::add_category(QStringLiteral("Bergwelt"), QStringLiteral("income"));
        // Parent, active flag and level are passed explicitly, giving the chain Bergwelt (1),
        // Sport (2) and Klettern (3).
        const qint64 mid = crf::add_category(QStringLiteral("Sport"), QStringLiteral("income"), top, 1, 2);
        const qint64 leaf = crf::add_category(QStringLiteral("Klettern"), QStringLiteral("income"), mid, 1, 3);
        make_tab();
        QStringList offered;
        prompts::answer_dialog([&](QDialog& d) {
            // The cast is unchecked and relies on add_category opening exactly this dialog class.
            // The same holds for the other handlers in these tests.
            auto& dialog = static_cast<AddCategoryDialog&>(d);
            offered = combo_texts(dialog.parent_combo);
            dialog.name_edit->setText(QStringLiteral("  Bouldern "));
            // The kind is set to expense before the parent is chosen, so the checks below prove
            // that choosing a parent replaces a kind the user had already picked.
            dialog.kind_combo->setCurrentIndex(dialog.kind_combo->findData(QStringLiteral("expense")));
            dialog.parent_combo->setCurrentIndex(offered.indexOf(QStringLiteral("Bergwelt > Sport  → Ebene 3")));
            // QVERIFY and QCOMPARE leave the enclosing function with a plain return, which does
            // not fit a handler that returns int. Inside this void lambda a failed check leaves
            // only the lambda, and the handler still presses OK, so the dialog is closed.
            [&] {
                QVERIFY(!dialog.kind_combo->isEnabled());
                QCOMPARE(dialog.kind_combo->currentData().toString(), QStringLiteral("income"));
                QCOMPARE(dialog.level_label->text(), QStringLiteral("Ebene: 3"));
                QCOMPARE(dialog.info_label->text(),
                         QStringLiteral("Unterkategorien übernehmen automatisch den Typ der Überkategorie: Einnahme."));
                // A new category gets no checkbox for the active flag, so the pointer is null in
                // this mode. Code shared with edit mode has to test it before use.
                QVERIFY(!dialog.active_check);
            }();
            return press_ok(dialog);
        });
        tab->add_category();
        QCOMPARE(prompts::history().front().title, QStringLiteral("Kategorie anlegen"));
        QCOMPARE(offered.front(), QStringLiteral("— Hauptkategorie (Ebene 1) —"));
        QVERIFY(offered.contains(QStringLiteral("Bergwelt  → Ebene 2")));
        QVERIFY(!offered.contains(QStringLiteral("Bergwelt > Sport > Klettern  → Ebene 4")));  // level 3 never a parent
        // One stored category means one refresh request, and the table read below is the result of
        // that refresh.
        QCOMPARE(refresh_all_calls, 1);

        const qint64 created = crf::category_id(QStringLiteral("Bouldern"));
        const auto row = reporting::get_category_by_id(created);
        QVERIFY(row);
        QCOMPARE(row->path, QStringLiteral("Bergwelt > Sport > Bouldern"));
        QCOMPARE(row->kind, QStringLiteral("income"));
        // The level column is read directly because the path alone would not show a wrong stored
        // level. The parent is on level 2, so the new row must hold 3.
        QCOMPARE(crf::scalar(QStringLiteral("SELECT level FROM categories WHERE id = ?"), {created}), 3);
        QCOMPARE(crf::scalar(QStringLiteral("SELECT active FROM categories WHERE id = ?"), {created}), 1);
        const int table_row = row_with_id(tab->table, created);
        QCOMPARE(tab->table->item(table_row, 3)->text(), QStringLiteral("Bouldern"));

        // Editing the top category offers neither itself nor its descendants as parent.
        select(top);
        QStringList edit_offered;
        prompts::answer_dialog([&](QDialog& d) {
            edit_offered = combo_texts(static_cast<AddCategoryDialog&>(d).parent_combo);
            // Rejecting ends the edit without saving; only the list of offered parents is of
            // interest here.
            return int(QDialog::Rejected);
        });
        tab->edit_category();
        // Without this check the loop below would pass on an empty list and prove nothing.
        QVERIFY(!edit_offered.isEmpty());
        // A path starts with the name of its top category, so this one prefix covers Bergwelt
        // itself as well as Sport, Klettern and Bouldern beneath it. Offering any of them would
        // allow a category to become its own ancestor.
        for (const QString& text : edit_offered)
            QVERIFY2(!text.startsWith(QStringLiteral("Bergwelt")), qPrintable(text));
        QVERIFY(edit_offered.contains(QStringLiteral("Lebensmittel  → Ebene 2")));
        // Klettern has to exist for the level 4 check above, but its id is not needed.
        Q_UNUSED(leaf);
    }

    // Tests the dialog on its own, without a tab: the starting state of create mode, the refusal
    // of an empty name and the values handed back by get_data.
    void dialog_validation_and_modes() {
        AddCategoryDialog create(nullptr);
        QCOMPARE(create.windowTitle(), QStringLiteral("Kategorie anlegen"));
        QCOMPARE(create.size(), QSize(620, 340));
        QCOMPARE(create.name_edit->placeholderText(), QStringLiteral("z. B. Freizeit oder Bergausrüstung"));
        QCOMPARE(combo_texts(create.kind_combo), (QStringList{"Ausgabe", "Einnahme", "Neutral"}));
        QCOMPARE(create.level_label->text(), QStringLiteral("Ebene: 1"));
        QCOMPARE(
            create.info_label->text(),
            QStringLiteral("Sie können eine Hauptkategorie oder eine Unterkategorie bis maximal Ebene 3 anlegen."));
        QVERIFY(create.kind_combo->isEnabled());
        // Spaces alone count as no name. OK then shows a warning and does not accept the dialog,
        // so the same dialog can be corrected and confirmed below.
        create.name_edit->setText(QStringLiteral("   "));
        QCOMPARE(press_ok(create), int(QDialog::Rejected));
        QCOMPARE(last_shown().kind, prompts::Kind::Warning);
        QCOMPARE(last_shown().title, QStringLiteral("Fehlende Eingabe"));
        QCOMPARE(last_shown().text, QStringLiteral("Bitte einen Kategorienamen eingeben."));
        create.name_edit->setText(QStringLiteral(" Neu "));
        QCOMPARE(press_ok(create), int(QDialog::Accepted));
        // The name comes back trimmed and the kind as its stored key, not its label: the first
        // entry, "Ausgabe", yields "expense". No parent was chosen, so parent_id is empty, and
        // active is 1 although there is no checkbox.
        const AddCategoryDialog::Data data = create.get_data();
        QCOMPARE(data.name, QStringLiteral("Neu"));
        QCOMPARE(data.kind, QStringLiteral("expense"));
        QCOMPARE(data.active, 1);
        QVERIFY(!data.parent_id);
    }

    // A refresh keeps the selected category selected by id, wherever its row goes.
    void selection_survives_a_refresh() {
        const qint64 chosen = crf::add_category(QStringLiteral("Haustiere"), QStringLiteral("expense"));
        make_tab();
        select(chosen);
        const int row_before = tab->table->currentRow();
        crf::add_category(QStringLiteral("Garten"), QStringLiteral("expense"));  // newest first: listed above
        tab->refresh();
        // Haustiere was the newest category and stood in row 0. Garten gets a higher id and takes
        // that row, so Haustiere moves to row 1. Without this check the test could pass with a
        // selection that merely kept its row number.
        QVERIFY(tab->table->currentRow() != row_before);
        QCOMPARE(tab->selected_category()->category.id, chosen);
        // The old row must not stay selected next to the new one.
        QCOMPARE(tab->table->selectionModel()->selectedRows().size(), 1);

        // Filtered out, it is no longer selected.
        tab->filter_edit->setText(QStringLiteral("Garten"));
        // selected_category must come back empty here. Otherwise an action could hit a category
        // the user no longer sees.
        QVERIFY(!tab->selected_category());
    }

    void locked_dialog_for_a_category_with_children() {
        const qint64 top = crf::add_category(QStringLiteral("Haushalt"), QStringLiteral("expense"));
        crf::add_category(QStringLiteral("Putzmittel"), QStringLiteral("expense"), top, 0, 2);  // inactive child counts
        make_tab();
        select(top);
        const auto selected = tab->selected_category();
        QVERIFY(selected);
        QCOMPARE(selected->child_count, 1);
        // Set only after the last check in the handler. If the dialog never opens or a check fails
        // early, it stays false and the test fails after the edit.
        bool checked = false;
        prompts::answer_dialog([&](QDialog& d) {
            auto& dialog = static_cast<AddCategoryDialog&>(d);
            [&] {
                QCOMPARE(dialog.windowTitle(), QStringLiteral("Kategorie bearbeiten"));
                // Parent and kind are locked because the children depend on both: their level
                // follows from the parent and their kind is taken over from it. Name and active
                // flag can still be changed, as the rename below shows.
                QVERIFY(!dialog.parent_combo->isEnabled());
                QVERIFY(!dialog.kind_combo->isEnabled());
                QCOMPARE(dialog.info_label->text(),
                         QStringLiteral("Diese Kategorie hat bereits Unterkategorien. Überkategorie und Typ bleiben "
                                        "deshalb fixiert."));
                QCOMPARE(dialog.name_edit->text(), QStringLiteral("Haushalt"));
                QVERIFY(dialog.active_check && dialog.active_check->isChecked());
                checked = true;
            }();
            dialog.name_edit->setText(QStringLiteral("Haushalt & Wohnen"));
            return press_ok(dialog);
        });
        tab->edit_category();
        QVERIFY(checked);
        QCOMPARE(reporting::get_category_by_id(top)->local_name, QStringLiteral("Haushalt & Wohnen"));
        QCOMPARE(refresh_all_calls, 1);
    }

    void edit_keeps_an_inactive_parent() {
        const qint64 top = crf::add_category(QStringLiteral("Ruhend"), QStringLiteral("neutral"), std::nullopt, 0);
        const qint64 child = crf::add_category(QStringLiteral("Kind"), QStringLiteral("neutral"), top, 1, 2);
        make_tab();
        select(child);
        prompts::answer_dialog([&](QDialog& d) {
            auto& dialog = static_cast<AddCategoryDialog&>(d);
            // The inactive parent must still be offered and preselected. If it were missing, the
            // combo would stand on another entry and a simple rename would move the child there.
            [&] { QCOMPARE(dialog.parent_combo->currentText(), QStringLiteral("Ruhend  → Ebene 2")); }();
            dialog.name_edit->setText(QStringLiteral("Kind neu"));
            return press_ok(dialog);
        });
        tab->edit_category();
        const auto row = reporting::get_category_by_id(child);
        QCOMPARE(row->local_name, QStringLiteral("Kind neu"));
        // Checks that saving a new name left the parent link as it was.
        QCOMPARE(row->parent_id, std::optional<qint64>(top));
    }

    void ungeklaert_is_protected() {
        make_tab();
        const qint64 fallback = crf::category_id(QStringLiteral("Ungeklärt"));
        select(fallback);
        // First attempt: a new name only. The dialog accepts it, and the refusal comes from the
        // tab when it tries to save.
        prompts::answer_dialog([&](QDialog& d) {
            static_cast<AddCategoryDialog&>(d).name_edit->setText(QStringLiteral("Offen"));
            return press_ok(d);
        });
        tab->edit_category();
        QCOMPARE(last_shown().kind, prompts::Kind::Warning);
        QCOMPARE(last_shown().title, QStringLiteral("Kategorie kann nicht geändert werden"));
        QCOMPARE(last_shown().text, QStringLiteral("Die Standardkategorie „Ungeklärt“ darf nicht umbenannt, verschoben "
                                                   "oder in ihrem Typ geändert werden."));
        QCOMPARE(reporting::get_category_by_id(fallback)->local_name, QStringLiteral("Ungeklärt"));
        QCOMPARE(refresh_all_calls, 0);

        // Moving it under a parent is refused as well.
        select(fallback);
        prompts::answer_dialog([&](QDialog& d) {
            auto& dialog = static_cast<AddCategoryDialog&>(d);
            // Index 0 is the entry for a top-level category, so index 1 is the first real parent
            // and counts as a move.
            dialog.parent_combo->setCurrentIndex(1);
            return press_ok(d);
        });
        tab->edit_category();
        QCOMPARE(last_shown().title, QStringLiteral("Kategorie kann nicht geändert werden"));
        QVERIFY(!reporting::get_category_by_id(fallback)->parent_id);

        // Switching it off is allowed.
        select(fallback);
        prompts::answer_dialog([&](QDialog& d) {
            static_cast<AddCategoryDialog&>(d).active_check->setChecked(false);
            return press_ok(d);
        });
        tab->edit_category();
        QCOMPARE(reporting::get_category_by_id(fallback)->active, 0);
        // Still 1 in total: the refused rename and the refused move added nothing, and only
        // switching it off was stored.
        QCOMPARE(refresh_all_calls, 1);

        select(fallback);
        // No answer is queued for the delete or for the merge below, because both must be refused
        // with a message before any question or target dialog matters.
        tab->delete_category();
        QCOMPARE(last_shown().title, QStringLiteral("Kategorie kann nicht gelöscht werden"));
        QCOMPARE(last_shown().text, QStringLiteral("Die Standardkategorie „Ungeklärt“ darf nicht gelöscht werden."));
        select(fallback);
        tab->merge_category();
        QCOMPARE(last_shown().title, QStringLiteral("Kategorie kann nicht zusammengeführt werden"));
        QCOMPARE(last_shown().text,
                 QStringLiteral("Die Standardkategorie „Ungeklärt“ kann nicht als Quellkategorie verwendet werden."));
        QVERIFY(reporting::get_category_by_id(fallback));
    }

    void a_fourth_level_is_refused() {
        const qint64 a = crf::add_category(QStringLiteral("Oben"));
        const qint64 b = crf::add_category(QStringLiteral("Mitte"), QStringLiteral("expense"), a, 1, 2);
        const qint64 moved = crf::add_category(QStringLiteral("Wandert"));
        const qint64 other = crf::add_category(QStringLiteral("Anderswo"));
        make_tab();
        select(moved);
        prompts::answer_dialog([&](QDialog& d) {
            auto& dialog = static_cast<AddCategoryDialog&>(d);
            // Here Anderswo is still a top-level category, so the dialog offers it as a valid
            // parent.
            dialog.parent_combo->setCurrentIndex(dialog.parent_combo->findData(QVariant(other)));
            // Meanwhile the chosen parent moved down to level 3.
            database::execute(QStringLiteral("UPDATE categories SET parent_id = ? WHERE id = ?"), {b, other});
            return press_ok(dialog);
        });
        tab->edit_category();
        QCOMPARE(last_shown().title, QStringLiteral("Ebene nicht erlaubt"));
        QCOMPARE(last_shown().text, QStringLiteral("Unterkategorien sind maximal bis Ebene 3 erlaubt."));
        QVERIFY(!reporting::get_category_by_id(moved)->parent_id);
        QCOMPARE(refresh_all_calls, 0);
    }

    void database_errors_are_shown_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("title");
        QTest::newRow("create") << "create"
                                << "Kategorie konnte nicht angelegt werden";
        QTest::newRow("edit") << "edit"
                              << "Kategorie konnte nicht gespeichert werden";
        QTest::newRow("delete") << "delete"
                                << "Kategorie konnte nicht gelöscht werden";
    }
    // Makes the database refuse every write to categories and checks that each action shows the
    // error under its own title, leaves the row unchanged and requests no refresh.
    void database_errors_are_shown() {
        QFETCH(QString, action);
        QFETCH(QString, title);
        // Must be added before the triggers exist, since the first of them would reject this
        // insert too.
        const qint64 id = crf::add_category(QStringLiteral("Gesperrt"));
        // RAISE(ABORT) undoes the statement and passes its text on as the error message, which is
        // how the test recognises the database's own error in the warning.
        database::execute(QStringLiteral(
            "CREATE TRIGGER t1 BEFORE INSERT ON categories BEGIN SELECT RAISE(ABORT, 'gesperrt durch Test'); END; "));
        database::execute(QStringLiteral(
            "CREATE TRIGGER t2 BEFORE UPDATE ON categories BEGIN SELECT RAISE(ABORT, 'gesperrt durch Test'); END; "));
        database::execute(QStringLiteral(
            "CREATE TRIGGER t3 BEFORE DELETE ON categories BEGIN SELECT RAISE(ABORT, 'gesperrt durch Test'); END; "));
        make_tab();
        select(id);
        // The dialog answer and the Yes below are queued for all three actions. Create and edit
        // use the dialog, delete uses the question.
        prompts::answer_dialog([](QDialog& d) {
            static_cast<AddCategoryDialog&>(d).name_edit->setText(QStringLiteral("Neuer Name"));
            return press_ok(d);
        });
        prompts::answer_question(QMessageBox::Yes);
        if (action == QLatin1String("create")) tab->add_category();
        if (action == QLatin1String("edit")) tab->edit_category();
        if (action == QLatin1String("delete")) tab->delete_category();
        QCOMPARE(last_shown().kind, prompts::Kind::Warning);
        QCOMPARE(last_shown().title, title);
        // Only part of the text is compared, so the message may put other words around the
        // database error.
        QVERIFY2(last_shown().text.contains(QStringLiteral("gesperrt durch Test")), qPrintable(last_shown().text));
        QCOMPARE(refresh_all_calls, 0);
        QCOMPARE(reporting::get_category_by_id(id)->local_name, QStringLiteral("Gesperrt"));
    }

    void no_selection_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("text");
        QTest::newRow("edit") << "edit"
                              << "Bitte zuerst eine Kategorie wählen.";
        QTest::newRow("deactivate") << "deactivate"
                                    << "Bitte zuerst eine Kategorie wählen.";
        QTest::newRow("delete") << "delete"
                                << "Bitte zuerst eine Kategorie wählen.";
        QTest::newRow("merge") << "merge"
                               << "Bitte zuerst eine Quellkategorie wählen.";
    }
    void no_selection() {
        QFETCH(QString, action);
        QFETCH(QString, text);
        make_tab();
        // A current cell of -1, -1 means none, so no category is selected.
        tab->table->setCurrentCell(-1, -1);
        if (action == QLatin1String("edit")) tab->edit_category();
        if (action == QLatin1String("deactivate")) tab->deactivate_category();
        if (action == QLatin1String("delete")) tab->delete_category();
        if (action == QLatin1String("merge")) tab->merge_category();
        // Exactly one message: no dialog or question may appear before the hint about the missing
        // selection.
        QCOMPARE(prompts::history().size(), size_t(1));
        QCOMPARE(last_shown().kind, prompts::Kind::Information);
        QCOMPARE(last_shown().title, QStringLiteral("Keine Auswahl"));
        QCOMPARE(last_shown().text, text);
        QCOMPARE(refresh_all_calls, 0);
    }

    void deactivate_keeps_children_active() {
        const qint64 top = crf::add_category(QStringLiteral("Hobby"));
        const qint64 child = crf::add_category(QStringLiteral("Modellbau"), QStringLiteral("expense"), top, 1, 2);
        make_tab();
        select(top);
        tab->deactivate_category();
        QVERIFY(prompts::history().empty());  // no question
        QCOMPARE(reporting::get_category_by_id(top)->active, 0);
        QCOMPARE(reporting::get_category_by_id(child)->active, 1);
        // The category stays listed after it is switched off, and the table already shows the new
        // state without a refresh by the test.
        QCOMPARE(tab->table->item(row_with_id(tab->table, top), 6)->text(), QStringLiteral("nein"));
    }

    void delete_refusal_names_the_uses_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("uses");
        QTest::newRow("bookings and rule") << "bookings"
                                           << "3 Buchungen, 1 Regel";
        QTest::newRow("child") << "child"
                               << "1 Unterkategorie";
        QTest::newRow("split parts and budget") << "splits"
                                                << "2 Teilbuchungen, 1 Budget";
    }
    // Creates the uses named by the data row and expects the refusal to list them with their
    // counts. The expected texts cover both word forms: three bookings give "3 Buchungen", one
    // rule gives "1 Regel".
    void delete_refusal_names_the_uses() {
        QFETCH(QString, setup);
        QFETCH(QString, uses);
        const qint64 id = crf::add_category(QStringLiteral("Benutzt"));
        const qint64 other = crf::add_category(QStringLiteral("Andere"));
        if (setup == QLatin1String("bookings")) {
            for (int i = 0; i < 3; ++i) crf::book(id);
            crf::add_rule(id, QStringLiteral("x"));
        }
        if (setup == QLatin1String("child")) crf::add_category(QStringLiteral("Kind"), QStringLiteral("expense"), id);
        if (setup == QLatin1String("splits")) {
            // Each split booking has one part in each of the two categories. Two of them, with the
            // order swapped, give this category 2 parts, and the expected text names them as split
            // parts, not as ordinary bookings.
            crf::split_booking(id, other);
            crf::split_booking(other, id);
            crf::add_budget(id);
        }
        make_tab();
        // Taken after the setup, so any difference at the end would come from the refused
        // deletion.
        const auto before = test_support::table_counts();
        select(id);
        tab->delete_category();
        QCOMPARE(prompts::history().size(), size_t(1));
        QCOMPARE(last_shown().kind, prompts::Kind::Information);
        QCOMPARE(last_shown().title, QStringLiteral("Kategorie wird noch verwendet"));
        QCOMPARE(last_shown().text, QStringLiteral("Die Kategorie kann nicht gelöscht werden, weil sie noch verwendet "
                                                   "wird in: ") +
                                        uses +
                                        QStringLiteral(".\nBitte ändern oder entfernen Sie zuerst diese "
                                                       "Zuordnungen."));
        QCOMPARE(test_support::table_counts(), before);
    }

    void delete_asks_first() {
        const qint64 id = crf::add_category(QStringLiteral("Unbenutzt"));
        make_tab();
        select(id);
        prompts::answer_question(QMessageBox::No);
        tab->delete_category();
        QCOMPARE(last_shown().kind, prompts::Kind::Question);
        QCOMPARE(last_shown().title, QStringLiteral("Kategorie löschen?"));
        QCOMPARE(last_shown().text, QStringLiteral("Soll die Kategorie 'Unbenutzt' wirklich gelöscht werden?"));
        // No is the default button, so pressing Enter by reflex does not delete anything.
        QCOMPARE(last_shown().default_button, QMessageBox::No);
        QVERIFY(reporting::get_category_by_id(id));
        QCOMPARE(refresh_all_calls, 0);

        select(id);
        prompts::answer_question(QMessageBox::Yes);
        tab->delete_category();
        QVERIFY(!reporting::get_category_by_id(id));
        QCOMPARE(refresh_all_calls, 1);
        // row_with_id gives -1 for an id that is not in the table, so the deleted row is gone from
        // the view as well.
        QCOMPARE(row_with_id(tab->table, id), -1);
    }

    void merge_moves_bookings_and_rules() {
        const qint64 top = crf::add_category(QStringLiteral("Mobil"));
        const qint64 source = crf::add_category(QStringLiteral("Tankstelle"), QStringLiteral("expense"), top, 1, 2);
        // Tanken already exists in a new database and is a top-level category, which is why the
        // messages below show it without a parent.
        const qint64 target = crf::category_id(QStringLiteral("Tanken"));
        for (int i = 0; i < 5; ++i) crf::book(source);
        crf::add_rule(source, QStringLiteral("Shell"));
        crf::add_rule(source, QStringLiteral("Aral"));
        make_tab();
        select(source);
        prompts::answer_dialog([&](QDialog& d) {
            auto& dialog = static_cast<AssignCategoryDialog&>(d);
            dialog.category_combo->setCurrentIndex(dialog.category_combo->findData(QVariant(target)));
            return press_ok(dialog);
        });
        prompts::answer_question(QMessageBox::Yes);
        tab->merge_category();

        const auto& shown = prompts::history();
        // The order is fixed: choose the target, confirm, then read the result. The checks below
        // use these three positions.
        QCOMPARE(shown.size(), size_t(3));
        QCOMPARE(shown[0].kind, prompts::Kind::Dialog);
        QCOMPARE(shown[0].title, QStringLiteral("Zielkategorie für Zusammenführung wählen"));
        QCOMPARE(shown[1].title, QStringLiteral("Kategorien zusammenführen?"));
        // The source is named by its full path, so categories with the same name under different
        // parents can be told apart.
        QCOMPARE(shown[1].text, QStringLiteral("Sollen alle Buchungen und Regeln von\n\nMobil > Tankstelle\n\nin die "
                                               "Zielkategorie\n\nTanken\n\nüberführt und die Quellkategorie danach "
                                               "gelöscht werden?"));
        QCOMPARE(shown[1].default_button, QMessageBox::No);
        QCOMPARE(shown[2].kind, prompts::Kind::Information);
        QCOMPARE(shown[2].title, QStringLiteral("Kategorien zusammengeführt"));
        QCOMPARE(shown[2].text, QStringLiteral("Die Quellkategorie wurde in 'Tanken' überführt."));

        QVERIFY(!reporting::get_category_by_id(source));
        // All five bookings must now belong to the target and also be marked as changed by hand; a
        // booking moved without that mark would not be counted.
        QCOMPARE(crf::scalar(QStringLiteral("SELECT COUNT(*) FROM transactions WHERE category_id = ? AND "
                                            "manual_changed = 1"),
                             {target}),
                 5);
        QCOMPARE(crf::scalar(QStringLiteral("SELECT COUNT(*) FROM rules WHERE category_id = ?"), {target}), 2);
        QCOMPARE(refresh_all_calls, 1);
        QCOMPARE(crf::dangling_references(), 0);
    }

    // In the last two rows the text is empty, which tells the test to compare the title only.
    // There the last thing shown is the question or the dialog itself, because no message follows
    // a No or a cancel.
    void merge_refusals_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("into itself") << "self"
                                     << "Keine Änderung"
                                     << "Quell- und Zielkategorie sind identisch.";
        QTest::newRow("both budgets")
            << "budgets"
            << "Zusammenführen nicht möglich"
            << "Beide Kategorien haben ein Budget, eine Kategorie kann aber nur ein Budget haben.\nBitte entfernen Sie "
               "zuerst im Reiter \u201EBudget\u201C eines der beiden Budgets und führen Sie die Kategorien danach "
               "zusammen.";
        QTest::newRow("source with children") << "children"
                                              << "Zusammenführen derzeit nur für Endkategorien"
                                              << "Kategorien mit Unterkategorien können derzeit nicht zusammengeführt "
                                                 "werden. Bitte führen Sie zuerst die "
                                                 "Unterkategorien zusammen oder verschieben Sie sie manuell.";
        QTest::newRow("answered no") << "no"
                                     << "Kategorien zusammenführen?"
                                     << "";
        QTest::newRow("dialog cancelled") << "cancel"
                                          << "Zielkategorie für Zusammenführung wählen"
                                          << "";
    }
    void merge_refusals() {
        QFETCH(QString, setup);
        QFETCH(QString, title);
        QFETCH(QString, text);
        const qint64 source = crf::add_category(QStringLiteral("Quelle"));
        const qint64 target = crf::add_category(QStringLiteral("Ziel"));
        crf::book(source);
        // The source has a budget in every case, so adding one to the target is enough to create
        // the conflict over two budgets.
        crf::add_budget(source);
        if (setup == QLatin1String("budgets")) crf::add_budget(target);
        if (setup == QLatin1String("children"))
            crf::add_category(QStringLiteral("Kind"), QStringLiteral("expense"), source);
        make_tab();
        select(source);
        const qint64 chosen = setup == QLatin1String("self") ? source : target;
        // For the cancelled case no dialog answer is queued, and the dialog then ends without
        // being accepted.
        if (setup != QLatin1String("cancel")) {
            prompts::answer_dialog([&](QDialog& d) {
                auto& dialog = static_cast<AssignCategoryDialog&>(d);
                dialog.category_combo->setCurrentIndex(dialog.category_combo->findData(QVariant(chosen)));
                return press_ok(dialog);
            });
        }
        // Queued in every case but needed only where the question is reached. For the refusals
        // before it, the title check shows that the merge stopped earlier.
        prompts::answer_question(QMessageBox::No);
        const auto before = test_support::table_counts();
        tab->merge_category();
        QCOMPARE(last_shown().title, title);
        if (!text.isEmpty()) QCOMPARE(last_shown().text, text);
        QCOMPARE(test_support::table_counts(), before);
        QVERIFY(reporting::get_category_by_id(source));
        // The row counts would stay equal if the budget had merely moved to the target. This query
        // returns the source id only while the budget still belongs to it.
        QCOMPARE(crf::scalar(QStringLiteral("SELECT category_id FROM budgets WHERE category_id = ?"), {source}),
                 source);
        QCOMPARE(refresh_all_calls, 0);
    }

    void merge_moves_split_parts_and_the_budget() {
        const qint64 source = crf::add_category(QStringLiteral("Quelle"));
        const qint64 target = crf::add_category(QStringLiteral("Ziel"));
        const qint64 other = crf::add_category(QStringLiteral("Andere"));
        // Gives source and Andere one part each, so after the merge exactly one part may point to
        // the target.
        crf::split_booking(source, other);
        crf::add_budget(source, 80.0);
        make_tab();
        select(source);
        prompts::answer_dialog([&](QDialog& d) {
            auto& dialog = static_cast<AssignCategoryDialog&>(d);
            dialog.category_combo->setCurrentIndex(dialog.category_combo->findData(QVariant(target)));
            return press_ok(dialog);
        });
        prompts::answer_question(QMessageBox::Yes);
        tab->merge_category();
        QCOMPARE(last_shown().title, QStringLiteral("Kategorien zusammengeführt"));
        QCOMPARE(crf::scalar(QStringLiteral("SELECT COUNT(*) FROM transaction_splits WHERE category_id = ?"), {target}),
                 1);
        // No condition is needed: there is one budget row, and it must have followed the bookings
        // to the target instead of being deleted with the source.
        QCOMPARE(crf::scalar(QStringLiteral("SELECT category_id FROM budgets")), target);
        QCOMPARE(crf::dangling_references(), 0);
    }

    void context_menu_and_double_click() {
        const qint64 id = crf::add_category(QStringLiteral("Menü"));
        make_tab();
        // The table has to be visible and laid out before cell positions and mouse clicks mean
        // anything.
        tab->show();
        QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
        const int row = row_with_id(tab->table, id);
        const QRect cell = tab->table->visualItemRect(tab->table->item(row, 1));
        // The caller owns the returned menu, hence the unique_ptr. Building it also makes the row
        // under the given point current, so the menu entries act on the row that was clicked.
        std::unique_ptr<QMenu> menu(tab->build_context_menu(cell.center()));
        QVERIFY(menu);
        QCOMPARE(tab->table->currentRow(), row);
        QCOMPARE(widget_test::menu_texts(menu.get()),
                 (QStringList{"Kategorie bearbeiten", "Kategorie deaktivieren", "Kategorien zusammenführen", "|",
                              "Kategorie löschen"}));
        // The entry is found by its object name, so its visible text can change without breaking
        // this step.
        menu->findChild<QAction*>(QStringLiteral("deactivate_category_action"))->trigger();
        QCOMPARE(reporting::get_category_by_id(id)->active, 0);

        // Without a current row there is no menu.
        tab->table->setCurrentCell(-1, -1);
        std::unique_ptr<QMenu> none(tab->build_context_menu(QPoint(5, tab->table->viewport()->height() - 2)));
        QVERIFY(!none);

        // A double click edits that row's category.
        prompts::answer_dialog([](QDialog&) { return int(QDialog::Rejected); });
        // The row is looked up again because deactivating refreshed the table. The click lands in
        // column 2, so a cell other than the id or the name must open the editor too.
        widget_test::double_click_cell(tab->table, row_with_id(tab->table, id), 2);
        // Waits with the event loop running, since the dialog may open only after the click has
        // been handled. The history was still empty, because deactivating shows no prompt.
        QTRY_VERIFY(!prompts::history().empty());
        QCOMPARE(last_shown().kind, prompts::Kind::Dialog);
        QCOMPARE(last_shown().title, QStringLiteral("Kategorie bearbeiten"));
        QCOMPARE(last_shown().dialog_class, QStringLiteral("AddCategoryDialog"));
    }

    void screenshots() {
        const QString target = qEnvironmentVariable("SALDARIUM_SCREENSHOT_DIR");
        // QSKIP ends the test here, so a normal run writes no files. The folder must be given from
        // outside.
        if (target.isEmpty()) QSKIP("set SALDARIUM_SCREENSHOT_DIR to write screenshots");
        const qint64 top = crf::add_category(QStringLiteral("Freizeit & Sport"), QStringLiteral("expense"));
        const qint64 mid = crf::add_category(QStringLiteral("Bergsport"), QStringLiteral("expense"), top, 1, 2);
        crf::add_category(QStringLiteral("Bergausrüstung"), QStringLiteral("expense"), mid, 1, 3);
        crf::add_category(QStringLiteral("Alte Kategorie"), QStringLiteral("neutral"), std::nullopt, 0);
        make_tab();
        tab->show();
        QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
        QVERIFY(tab->grab().save(target + QStringLiteral("/categories_tab.png")));

        // The 1 is the number of children, passed by hand because no tab supplies the record here.
        // It matches Bergausrüstung below Bergsport and puts the dialog into its locked state.
        AddCategoryDialog dialog(nullptr, CategoryEditRecord{*reporting::get_category_by_id(mid), 1});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.grab().save(target + QStringLiteral("/add_category_dialog_locked.png")));
        AddCategoryDialog create(nullptr);
        // Choosing a level 2 parent makes the picture show the level 3 label and the locked kind
        // instead of the plain starting state.
        create.parent_combo->setCurrentIndex(
            create.parent_combo->findText(QStringLiteral("Freizeit & Sport > Bergsport  → Ebene 3")));
        create.show();
        QVERIFY(QTest::qWaitForWindowExposed(&create));
        QVERIFY(create.grab().save(target + QStringLiteral("/add_category_dialog.png")));
    }
};

// Supplies main with the Qt application the widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestCategoriesTab)
#include "test_categories_tab.moc"
