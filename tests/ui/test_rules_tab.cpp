// The Regeln tab and the rule dialog, driven offscreen: listing and filter,
// create/edit/copy, the rule test, switching, the priority range, applying
// rules to stored bookings, and broken regular expressions.
#include "app/database.h"
#include "app/formatting.h"
#include "app/rule_service.h"
#include "app/ui/dialogs/add_rule_dialog.h"
#include "app/ui/dialogs/assign_category_dialog.h"
#include "app/ui/main_window/rules_tab.h"
#include "app/ui/prompts.h"
#include "app/ui/style.h"
#include "category_rule_fixture.h"
#include "support/test_support.h"
#include "support/widget_reading.h"
#include "support/widget_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

using widget_reading::row_with_id;

// Each column needs an item: item() returns nullptr for a cell that was never filled, and the call
// to text() would crash.
QStringList row_texts(QTableWidget* table, int row) {
    QStringList texts;
    for (int c = 0; c < table->columnCount(); ++c) texts << table->item(row, c)->text();
    return texts;
}

using widget_test::press_ok;

// An unknown key gives index -1 and clears the choice instead of failing, so a mistyped key only
// shows up in a later check.
void choose(QComboBox* combo, const QVariant& data) { combo->setCurrentIndex(combo->findData(data)); }

using widget_test::last_shown;

// Written straight to the table, past the dialog and its checks. The callers use the returned
// value as the id of the new rule. Its priority of 120 differs from the dialog's default of 100,
// so a lost value is noticed.
qint64 add_two_condition_rule(qint64 category) {
    return database::execute(
        QStringLiteral("INSERT INTO rules (active, field_name, operator, pattern, condition_link, field_name_2, "
                       "operator_2, pattern_2, category_id, priority) VALUES (1, 'purpose', 'contains', 'ALDI; LIDL', "
                       "'and', 'booking_text', 'starts_with', 'Lastschrift', ?, 120)"),
        {category});
}

}  // namespace

// Each test gets a fresh data folder, seeds it, then builds the tab with make_tab(). Message boxes
// and dialogs do not wait for a user: they are recorded in prompts::history(), and answer_dialog()
// supplies the reaction to a dialog. The tests therefore check both what was stored and what was
// shown.
class TestRulesTab : public QObject {
    Q_OBJECT

    std::unique_ptr<test_support::DataFolder> folder;
    // Declared after the folder and reset in cleanup(), so the tab is gone before the data it
    // works on.
    std::unique_ptr<RulesTab> tab;
    // Counts how often the tab asks the whole program to refresh. Editing rules must leave it at
    // 0; only applying them changes bookings.
    int refresh_all_calls = 0;
    // Stays empty if the callback never ran or ran without an override cursor.
    std::optional<Qt::CursorShape> cursor_during_refresh;

    // Call this after seeding; rules added later need tab->refresh() before they are listed. It
    // also clears what the callback has recorded.
    void make_tab() {
        refresh_all_calls = 0;
        cursor_during_refresh.reset();
        // The callback stands in for the main window's refresh. It uses the member tab, which is
        // only assigned once the constructor has returned, so the constructor must not call it.
        tab = std::make_unique<RulesTab>([this] {
            ++refresh_all_calls;
            if (const QCursor* cursor = QApplication::overrideCursor()) cursor_during_refresh = cursor->shape();
            tab->refresh();
        });
        tab->resize(1500, 760);
    }
    // Selects by id rather than by row, since a row number may change with each refresh. A rule
    // that is not listed is reported with the given text.
    void select(qint64 id) { widget_test::select_id(tab->table, id, "rule not listed"); }

private slots:
    void initTestCase() { widget_test::start_program(); }
    void init() { folder = widget_test::start_test_with_folder(); }
    void cleanup() { tab.reset(); }

    void layout_listing_and_links() {
        const qint64 cat = crf::category_id(QStringLiteral("Lebensmittel"));
        const qint64 two = add_two_condition_rule(cat);
        // Stored with blanks around the pattern, priority 90 and inactive. The listing below shows
        // "REWE" without the blanks, and "nein".
        const qint64 one = crf::add_rule(cat, QStringLiteral(" REWE "), 90, 0);
        crf::add_rule(424242, QStringLiteral("verwaist"));  // its category is gone: not listed
        make_tab();
        QVERIFY(tab->hint_label->text().startsWith(
            QStringLiteral("Regeln werden automatisch beim Import von Kontoauszügen und Vorlagen")));
        QCOMPARE(tab->apply_button->text(), QStringLiteral("Regeln auf bestehende Buchungen anwenden"));
        QCOMPARE(tab->apply_button->property("success").toString(), QStringLiteral("true"));
        QCOMPARE(tab->priority_down_button->text(), QStringLiteral("Priorität -"));
        QCOMPARE(tab->delete_button->property("danger").toString(), QStringLiteral("true"));
        QCOMPARE(tab->help_button->toolTip(), QStringLiteral("Regeln"));
        QCOMPARE(tab->filter_edit->placeholderText(), QStringLiteral("Regeln filtern …"));
        QStringList headers;
        for (int c = 0; c < 7; ++c) headers << tab->table->horizontalHeaderItem(c)->text();
        QCOMPARE(headers, (QStringList{"ID", "Aktiv", "Bedingung 1", "Verknüpfung", "Bedingung 2", "Zielkategorie",
                                       "Priorität"}));
        // Three rules are stored, but the one with the unknown category 424242 is left out.
        QCOMPARE(tab->table->rowCount(), 2);
        // Newest first by default.
        QCOMPARE(row_texts(tab->table, 0), (QStringList{QString::number(one), "nein", "Verwendungszweck enthält REWE",
                                                        "", "", "Lebensmittel", "90"}));
        // This rule was added first and so comes second. Its semicolon list is shown as stored,
        // and the link and the second condition fill the two columns that stay empty in the row
        // above.
        QCOMPARE(row_texts(tab->table, 1),
                 (QStringList{QString::number(two), "ja", "Verwendungszweck enthält ALDI; LIDL", "UND",
                              "Buchungstext beginnt mit Lastschrift", "Lebensmittel", "120"}));
    }

    // Each row reaches a rule through a different column, so the filter has to search what the
    // table shows and not just the patterns.
    void filter_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("patterns");
        QTest::newRow("priority") << "110" << QStringList{"Aral"};
        // Blanks around the text and its case are ignored: " NEIN " finds the "nein" in the column
        // "Aktiv".
        QTest::newRow("inactive") << " NEIN " << QStringList{"Shell"};
        // Neither pattern contains the word; both rules are found through their target category.
        QTest::newRow("category path") << "tanken" << QStringList{"Shell", "Aral"};
        // "UND" appears only for a rule with a second condition, so the two fuel rules drop out.
        QTest::newRow("link label") << "und" << QStringList{"Rewe"};
        QTest::newRow("nothing") << "zzz" << QStringList{};
    }
    void filter() {
        QFETCH(QString, filter);
        QFETCH(QStringList, patterns);
        const qint64 fuel = crf::category_id(QStringLiteral("Tanken"));
        crf::add_rule(fuel, QStringLiteral("Aral"), 110);
        crf::add_rule(fuel, QStringLiteral("Shell"), 100, 0);
        // Active and priority are left to the defaults of the table. The rule must not turn up
        // under "nein" or "110".
        database::execute(
            QStringLiteral("INSERT INTO rules (field_name, operator, pattern, condition_link, field_name_2, "
                           "operator_2, pattern_2, category_id) VALUES ('purpose', 'contains', 'Rewe', "
                           "'and', 'booking_text', 'contains', 'Karte', ?)"),
            {crf::category_id(QStringLiteral("Lebensmittel"))});
        make_tab();
        tab->filter_edit->setText(filter);
        QStringList shown;
        // The last word of the column "Bedingung 1" is the pattern: "Verwendungszweck enthält
        // Aral" gives "Aral". This works only while the patterns here contain no blank.
        for (int row = 0; row < tab->table->rowCount(); ++row)
            shown << tab->table->item(row, 2)->text().section(QLatin1Char(' '), -1);
        // Both lists are sorted, so this test is about which rules are shown and not about their
        // order.
        shown.sort();
        patterns.sort();
        QCOMPARE(shown, patterns);
    }

    void create_through_the_dialog() {
        const qint64 cat = crf::category_id(QStringLiteral("Tanken"));
        make_tab();
        // The answer has to be registered before add_rule() opens the dialog. The cast is valid
        // only because the dialog opened there is an AddRuleDialog.
        prompts::answer_dialog([&](QDialog& d) {
            auto& dialog = static_cast<AddRuleDialog&>(d);
            // QCOMPARE and QVERIFY leave their function with a bare return, which a lambda
            // returning int does not allow. The inner lambda returns nothing, so a failure is
            // recorded, ends only that block, and the dialog still gets its answer.
            [&] {
                QCOMPARE(dialog.windowTitle(), QStringLiteral("Regel anlegen"));
                QVERIFY(!dialog.link_combo->isEnabled());
                QVERIFY(!dialog.pattern_edit_2->isEnabled());
                QCOMPARE(dialog.priority_spin->value(), 100);
                QVERIFY(dialog.active_check->isChecked());
            }();
            // With the first pattern empty, OK has to be refused with a warning. If the dialog
            // closes anyway there is nothing left to fill in, so the handler stops here.
            if (press_ok(dialog) == QDialog::Accepted) return int(QDialog::Accepted);  // must not happen
            choose(dialog.field_combo, QStringLiteral("party_name"));
            choose(dialog.operator_combo, QStringLiteral("starts_with"));
            // The blanks are there on purpose: the stored pattern further down is "Aral".
            dialog.pattern_edit->setText(QStringLiteral("  Aral "));
            dialog.second_condition_check->setChecked(true);
            [&] { QVERIFY(dialog.pattern_edit_2->isEnabled() && dialog.operator_combo_2->isEnabled()); }();
            // The second condition is switched on but has no pattern yet, so OK must be refused a
            // second time.
            if (press_ok(dialog) == QDialog::Accepted) return int(QDialog::Accepted);
            choose(dialog.link_combo, QStringLiteral("or"));
            choose(dialog.field_combo_2, QStringLiteral("purpose"));
            choose(dialog.operator_combo_2, QStringLiteral("regex"));
            dialog.pattern_edit_2->setText(QStringLiteral("tank(stelle)?"));
            choose(dialog.category_combo, QVariant(cat));
            dialog.priority_spin->setValue(250);
            return press_ok(dialog);
        });
        tab->add_rule();
        const auto& shown = prompts::history();
        // The dialog itself is entry 0; the two refused attempts follow as entries 1 and 2.
        QCOMPARE(shown.size(), size_t(3));
        QCOMPARE(shown[1].title, QStringLiteral("Fehlende Eingabe"));
        QCOMPARE(shown[1].text, QStringLiteral("Bitte einen Suchwert für Bedingung 1 eingeben."));
        QCOMPARE(shown[2].text, QStringLiteral("Bitte einen Suchwert für Bedingung 2 eingeben oder die zweite "
                                               "Bedingung deaktivieren."));
        // The tab lists the new rule by itself, with no refresh() from the test.
        QCOMPARE(tab->table->rowCount(), 1);
        const auto rules = rule_service::list_rules();
        QCOMPARE(rules.size(), size_t(1));
        const auto& r = rules.front().rule;
        QCOMPARE(r.field_name, QStringLiteral("party_name"));
        QCOMPARE(r.operator_, QStringLiteral("starts_with"));
        QCOMPARE(r.pattern, QStringLiteral("Aral"));
        QCOMPARE(r.condition_link, QStringLiteral("or"));
        QCOMPARE(r.pattern_2, std::optional<QString>(QStringLiteral("tank(stelle)?")));
        QCOMPARE(r.category_id, cat);
        QCOMPARE(r.priority, 250);
        QCOMPARE(refresh_all_calls, 0);  // a rule changes no booking until applied
        // Columns 2 to 4 hold the first condition, the link and the second condition, with fields
        // and operators shown by their German labels instead of the stored keys.
        QCOMPARE(row_texts(tab->table, 0).mid(2, 3),
                 (QStringList{"Name Zahlungsbeteiligter beginnt mit Aral", "ODER",
                              "Verwendungszweck regulärer Ausdruck tank(stelle)?"}));
    }

    // Switching off the second condition has to clear its stored parts, while the first condition
    // and the priority stay as they were.
    void edit_unchecking_the_second_condition() {
        const qint64 cat = crf::category_id(QStringLiteral("Lebensmittel"));
        const qint64 id = add_two_condition_rule(cat);
        make_tab();
        select(id);
        prompts::answer_dialog([&](QDialog& d) {
            auto& dialog = static_cast<AddRuleDialog&>(d);
            [&] {
                QCOMPARE(dialog.windowTitle(), QStringLiteral("Regel bearbeiten"));
                QVERIFY(dialog.second_condition_check->isChecked());
                QVERIFY(dialog.pattern_edit_2->isEnabled());
                QCOMPARE(dialog.pattern_edit_2->text(), QStringLiteral("Lastschrift"));
                QCOMPARE(dialog.operator_combo_2->currentData().toString(), QStringLiteral("starts_with"));
                QCOMPARE(dialog.priority_spin->value(), 120);
            }();
            // The text "Lastschrift" is not deleted by hand, so the saved row shows whether the
            // dialog drops it on its own.
            dialog.second_condition_check->setChecked(false);
            [&] { QVERIFY(!dialog.field_combo_2->isEnabled()); }();
            return press_ok(dialog);
        });
        tab->edit_rule();
        // Read directly from the table, because NULL and an empty text have to be told apart here.
        const auto row = database::fetch_one(
            QStringLiteral("SELECT condition_link, field_name_2, operator_2, pattern_2, pattern, priority FROM rules "
                           "WHERE id = ?"),
            {id});
        // The link goes back to "and" and never to NULL, even though it has nothing to join.
        QCOMPARE(row->at(0).toString(), QStringLiteral("and"));
        QVERIFY(row->at(1).isNull());
        QVERIFY(row->at(2).isNull());
        // The second pattern is an empty text and not NULL. The comparison alone would not show
        // this, since toString() turns NULL into an empty string as well.
        QVERIFY(!row->at(3).isNull());
        QCOMPARE(row->at(3).toString(), QString());
        QCOMPARE(row->at(4).toString(), QStringLiteral("ALDI; LIDL"));
        QCOMPARE(row->at(5).toInt(), 120);
        // The stored "and" is not displayed when there is no second condition.
        QCOMPARE(tab->table->item(row_with_id(tab->table, id), 3)->text(), QString());
    }

    void edit_keeps_an_inactive_target_data() {
        QTest::addColumn<bool>("choose_other");
        QTest::newRow("only the priority changes") << false;
        QTest::newRow("another category is chosen") << true;
    }
    // A rule may point to a category that was switched off later. Editing something else must not
    // move it to another category, while a deliberate choice must.
    void edit_keeps_an_inactive_target() {
        QFETCH(bool, choose_other);
        const qint64 gone = crf::add_category(QStringLiteral("Ruhend"), QStringLiteral("expense"), std::nullopt, 0);
        const qint64 fuel = crf::category_id(QStringLiteral("Tanken"));
        const qint64 id = crf::add_rule(gone, QStringLiteral("x"), 0);
        make_tab();
        select(id);
        prompts::answer_dialog([&](QDialog& d) {
            auto& dialog = static_cast<AddRuleDialog&>(d);
            [&] {
                // With nothing selected the user sees that the old target is not on offer.
                // Preselecting the first entry would change the rule's category on OK without
                // anyone asking for it.
                QCOMPARE(dialog.category_combo->currentIndex(), -1);
                QCOMPARE(dialog.category_combo->findData(gone), -1);  // inactive categories are not offered
                // isHidden() asks for the note's own flag, so the answer does not depend on
                // whether the dialog is on screen.
                QVERIFY(!dialog.inactive_category_note->isHidden());
                QCOMPARE(dialog.inactive_category_note->text(),
                         QStringLiteral("Bisherige Kategorie (inaktiv): Ruhend. Ohne neue Auswahl bleibt die Regel bei "
                                        "dieser Kategorie."));
                QCOMPARE(dialog.priority_spin->value(), 100);  // 0 is read as the default
                QVERIFY(!dialog.second_condition_check->isChecked());
                QCOMPARE(dialog.link_combo->currentData().toString(), QStringLiteral("and"));
            }();
            dialog.priority_spin->setValue(130);
            if (choose_other) choose(dialog.category_combo, fuel);
            return press_ok(dialog);
        });
        tab->edit_rule();
        QCOMPARE(prompts::history().size(), size_t(1));  // no warning: the dialog was accepted
        // Without a new choice the rule keeps the inactive category, although the combo box had no
        // selection when OK was pressed.
        QCOMPARE(rule_service::get_rule(id)->category_id, choose_other ? fuel : gone);
        QCOMPARE(rule_service::get_rule(id)->priority, 130);
    }

    // "Priorität +" stops where the dialog's box stops, so a later edit keeps the priority.
    void priority_up_stops_at_the_dialog_maximum() {
        // One step is 10, so 9995 would become 10005. It has to stop at 9999, the maximum of the
        // dialog's spin box, which would otherwise cut the value down at the next edit.
        const qint64 id = crf::add_rule(crf::category_id(QStringLiteral("Tanken")), QStringLiteral("x"), 9995);
        make_tab();
        select(id);
        tab->priority_up_button->click();
        QCOMPARE(rule_service::get_rule(id)->priority, 9999);
        select(id);
        // Filled inside the handler and compared after it, because the handler returns int and
        // cannot hold a QCOMPARE of its own.
        int shown = 0;
        prompts::answer_dialog([&](QDialog& d) {
            auto& dialog = static_cast<AddRuleDialog&>(d);
            shown = dialog.priority_spin->value();
            return press_ok(dialog);
        });
        tab->edit_rule();
        QCOMPARE(shown, 9999);
        QCOMPARE(rule_service::get_rule(id)->priority, 9999);
    }

    void edit_of_a_vanished_rule() {
        const qint64 id = crf::add_rule(crf::category_id(QStringLiteral("Tanken")), QStringLiteral("x"));
        make_tab();
        select(id);
        // Deleted behind the tab's back: the row is still listed and selected, but the rule can no
        // longer be loaded.
        database::execute(QStringLiteral("DELETE FROM rules WHERE id = ?"), {id});
        tab->edit_rule();
        // One entry means that only the warning came up and no edit dialog was opened.
        QCOMPARE(prompts::history().size(), size_t(1));
        QCOMPARE(last_shown().kind, prompts::Kind::Warning);
        QCOMPARE(last_shown().title, QStringLiteral("Regel nicht gefunden"));
        QCOMPARE(last_shown().text, QStringLiteral("Die ausgewählte Regel konnte nicht gefunden werden."));
    }

    void no_selection_data() {
        QTest::addColumn<int>("action");
        // One data row for each action in the switch below; the last one, 6, runs through default.
        // A new action needs a higher bound here too.
        for (int i = 0; i < 7; ++i) QTest::newRow(qPrintable(QString::number(i))) << i;
    }
    void no_selection() {
        QFETCH(int, action);
        crf::add_rule(crf::category_id(QStringLiteral("Tanken")), QStringLiteral("x"));
        make_tab();
        // A rule does exist, so the message has to come from the missing selection and not from an
        // empty table.
        tab->table->setCurrentCell(-1, -1);
        const auto before = test_support::table_counts();
        switch (action) {
        case 0:
            tab->edit_rule();
            break;
        case 1:
            tab->duplicate_rule();
            break;
        case 2:
            tab->test_rule();
            break;
        case 3:
            tab->toggle_rule_active();
            break;
        case 4:
            tab->shift_priority(10);
            break;
        case 5:
            tab->delete_rule();
            break;
        default:
            tab->shift_priority(-10);
            break;
        }
        // Each action has to stop after a single message, without opening its dialog as well.
        QCOMPARE(prompts::history().size(), size_t(1));
        QCOMPARE(last_shown().kind, prompts::Kind::Information);
        QCOMPARE(last_shown().title, QStringLiteral("Keine Auswahl"));
        QCOMPARE(last_shown().text, QStringLiteral("Bitte zuerst eine Regel wählen."));
        // Equal row counts show that neither the copy nor the deletion went through.
        QCOMPARE(test_support::table_counts(), before);
    }

    // The tab's own refresh keeps the rule selected by id, even where it moves to another row.
    void selection_survives_the_refresh() {
        const qint64 fuel = crf::category_id(QStringLiteral("Tanken"));
        const qint64 low = crf::add_rule(fuel, QStringLiteral("Shell"), 95);
        const qint64 high = crf::add_rule(fuel, QStringLiteral("Aral"), 110);
        make_tab();
        select(low);
        // Two clicks without selecting again: 95 becomes 105 and then 115, passing the 110 of the
        // other rule. If the refresh lost the selection, the second click would only bring up
        // "Keine Auswahl".
        tab->priority_up_button->click();
        tab->priority_up_button->click();  // no "Keine Auswahl" the second time
        QVERIFY(prompts::history().empty());
        QCOMPARE(rule_service::get_rule(low)->priority, 115);
        QCOMPARE(tab->selected_rule_id(), std::optional<qint64>(low));
        QCOMPARE(tab->table->currentRow(), row_with_id(tab->table, low));
        // The current row and the selected rows are separate things in Qt. Both have to point to
        // the same single rule.
        QCOMPARE(tab->table->selectionModel()->selectedRows().size(), 1);
        tab->toggle_button->click();
        QCOMPARE(rule_service::get_rule(low)->active, 0);
        QCOMPARE(tab->selected_rule_id(), std::optional<qint64>(low));

        // A rule that is gone leaves nothing selected.
        database::execute(QStringLiteral("DELETE FROM rules WHERE id = ?"), {low});
        // The rule was deleted directly in the database, so the tab learns of it only through this
        // refresh.
        tab->refresh();
        QCOMPARE(tab->selected_rule_id(), std::nullopt);
        // The other rule is still listed. The selection must not jump to it, or the next click
        // would change a rule the user never picked.
        QVERIFY(row_with_id(tab->table, high) >= 0);
    }

    // Takes one rule through all the buttons that work without a dialog, one after another, so
    // each step builds on the priority and the rows left by the previous one.
    void copy_toggle_priority_and_delete() {
        const qint64 id = crf::add_rule(crf::category_id(QStringLiteral("Tanken")), QStringLiteral("Shell"), 5);
        make_tab();
        select(id);
        tab->priority_down_button->click();
        // 5 - 10 would be -5, so the priority stops at 1, the minimum of the dialog's spin box.
        // Another click leaves it there.
        QCOMPARE(rule_service::get_rule(id)->priority, 1);
        select(id);
        tab->priority_down_button->click();
        QCOMPARE(rule_service::get_rule(id)->priority, 1);
        QCOMPARE(tab->table->item(row_with_id(tab->table, id), 6)->text(), QStringLiteral("1"));
        select(id);
        tab->priority_up_button->click();
        // The step up starts from the limit that was reached: 1 + 10 = 11, not the original 5.
        QCOMPARE(rule_service::get_rule(id)->priority, 11);

        select(id);
        tab->copy_button->click();
        QCOMPARE(last_shown().title, QStringLiteral("Regel kopiert"));
        QCOMPARE(last_shown().text, QStringLiteral("Die ausgewählte Regel wurde als neue Regel dupliziert."));
        QCOMPARE(tab->table->rowCount(), 2);
        const qint64 copy = tab->table->item(0, 0)->text().toLongLong();  // newest first
        QVERIFY(copy != id);
        // Leaving out the ID column, the copy equals its source everywhere, including the priority
        // of 11 and the active flag.
        QCOMPARE(row_texts(tab->table, 0).mid(1), row_texts(tab->table, 1).mid(1));

        select(copy);
        tab->toggle_button->click();
        QCOMPARE(rule_service::get_rule(copy)->active, 0);
        QCOMPARE(tab->table->item(row_with_id(tab->table, copy), 1)->text(), QStringLiteral("nein"));

        // Copying has already left a message in the history, so the count is taken anew before
        // deleting.
        const size_t shown_before = prompts::history().size();
        select(copy);
        tab->delete_button->click();
        QCOMPARE(prompts::history().size(), shown_before);  // no question
        QVERIFY(!rule_service::get_rule(copy));
        QCOMPARE(tab->table->rowCount(), 1);
        // None of these steps touches a booking, so the other tabs need no refresh.
        QCOMPARE(refresh_all_calls, 0);
    }

    // The rule test reports the number of all hits but lists only the eight newest, and it writes
    // nothing.
    void test_shows_the_newest_eight() {
        // The rule is inactive and looks at the booking text, so a rule can be tried out before it
        // is switched on.
        const qint64 id = crf::add_rule(crf::category_id(QStringLiteral("Tanken")), QStringLiteral("tankstelle"), 100,
                                        0, QStringLiteral("contains"), QStringLiteral("booking_text"));
        // Twelve bookings on consecutive days, all hit by "tankstelle" through "TANKSTELLE Karte";
        // case does not matter. The amount equals the day, which makes each line recognisable.
        for (int day = 1; day <= 12; ++day) {
            crf::Booking b;
            b.booking_date = QStringLiteral("2024-05-%1").arg(day, 2, 10, QLatin1Char('0'));
            // Days 12, 11 and 10 are special cases: no purpose, so the booking text is shown
            // instead; no party, so "-" is shown; and changed by hand, which still counts as a hit
            // in the test.
            b.purpose = day == 12 ? QString() : QStringLiteral("Tankstelle %1").arg(day);
            b.booking_text = QStringLiteral("TANKSTELLE Karte");
            b.party_name = day == 11 ? QString() : QStringLiteral("Aral");
            b.amount = -day;
            b.manual_changed = day == 10 ? 1 : 0;
            crf::add_booking(b);
        }
        // The newest booking of all, but not a hit. It must neither raise the total of 12 nor take
        // up one of the eight lines.
        crf::book(std::nullopt, QStringLiteral("Bäcker"), QStringLiteral("2024-06-01"));
        make_tab();
        const auto before = test_support::table_counts();
        select(id);
        tab->test_button->click();
        QCOMPARE(last_shown().kind, prompts::Kind::Information);
        QCOMPARE(last_shown().title, QStringLiteral("Regeltest"));
        const QStringList lines = last_shown().text.split(QLatin1Char('\n'));
        // Three heading lines and eight examples. The hits run from day 12 down to day 5, so index
        // 3 is day 12 and index 10 is day 5.
        QCOMPARE(lines.size(), 3 + 8);
        QCOMPARE(lines.mid(0, 3), (QStringList{"Treffer insgesamt: 12", "", "Beispiele:"}));
        // Built with the program's own formatters, so the test fixes the order and choice of the
        // columns and not the date or money format.
        auto line = [](const QString& date, const QString& party, const QString& text, double amount) {
            return QStringList{formatting::format_date_display(date), party, text, formatting::format_euro(amount)}
                .join(QStringLiteral(" | "));
        };
        QCOMPARE(lines[3],
                 line(QStringLiteral("2024-05-12"), QStringLiteral("Aral"), QStringLiteral("TANKSTELLE Karte"), -12));
        QCOMPARE(lines[4],
                 line(QStringLiteral("2024-05-11"), QStringLiteral("-"), QStringLiteral("Tankstelle 11"), -11));
        QCOMPARE(lines[10],
                 line(QStringLiteral("2024-05-05"), QStringLiteral("Aral"), QStringLiteral("Tankstelle 5"), -5));
        QCOMPARE(test_support::table_counts(), before);

        const qint64 none = crf::add_rule(crf::category_id(QStringLiteral("Tanken")), QStringLiteral("Flughafen"));
        // The second rule was added after the tab was built; without this refresh select() would
        // not find it.
        tab->refresh();
        select(none);
        tab->test_rule();
        QCOMPARE(last_shown().text, QStringLiteral("Treffer insgesamt: 0\n\nBeispiele:\nKeine Treffer im aktuellen "
                                                   "Datenbestand."));
    }

    void invalid_expression_during_test_and_apply() {
        const qint64 fuel = crf::category_id(QStringLiteral("Tanken"));
        // The group is never closed, so the expression cannot be compiled.
        const qint64 bad = crf::add_rule(fuel, QStringLiteral("(tank"), 100, 1, QStringLiteral("regex"));
        // This rule is valid and matches one of the bookings. That the booking stays where it is
        // shows that one broken rule stops the whole run and not just itself.
        crf::add_rule(fuel, QStringLiteral("Tankstelle"), 200);
        crf::book(crf::category_id(QStringLiteral("Ungeklärt")), QStringLiteral("Tankstelle Süd"));
        crf::book(crf::category_id(QStringLiteral("Ungeklärt")), QStringLiteral("Kiosk"));
        make_tab();
        // Taken before the run and ordered by id, so that the rows can be compared by index
        // afterwards.
        const auto categories =
            database::fetch_all(QStringLiteral("SELECT id, category_id FROM transactions ORDER BY id"));
        select(bad);
        tab->test_rule();
        QCOMPARE(last_shown().kind, prompts::Kind::Warning);
        QCOMPARE(last_shown().title, QStringLiteral("Ungültiger regulärer Ausdruck"));
        // German only: the engine's "(missing closing parenthesis)" stays in the log.
        QCOMPARE(last_shown().text,
                 QStringLiteral("Die Regel kann nicht getestet werden, weil ihr Suchwert \u201E(tank\u201C kein "
                                "gültiger regulärer Ausdruck ist.\nBitte korrigieren Sie die Regel."));

        tab->apply_rules_to_existing();
        QCOMPARE(last_shown().kind, prompts::Kind::Warning);
        QCOMPARE(last_shown().title, QStringLiteral("Ungültiger regulärer Ausdruck"));
        QCOMPARE(last_shown().text,
                 QStringLiteral("Die Regeln wurden nicht angewendet, weil der Suchwert \u201E(tank\u201C einer "
                                "aktiven Regel kein gültiger regulärer Ausdruck ist.\nBitte korrigieren oder "
                                "deaktivieren Sie diese Regel. Es wurden keine Buchungen geändert."));
        // Nothing was changed, so the other tabs are not asked to refresh.
        QCOMPARE(refresh_all_calls, 0);
        const auto after = database::fetch_all(QStringLiteral("SELECT id, category_id FROM transactions ORDER BY id"));
        for (size_t i = 0; i < after.size(); ++i) QCOMPARE(after[i].values(), categories[i].values());

        // Switched off, the broken rule no longer stops the run.
        select(bad);
        // The selection has to be the broken rule here; only active rules are checked for valid
        // expressions when applying.
        tab->toggle_rule_active();
        tab->apply_rules_to_existing();
        QCOMPARE(last_shown().title, QStringLiteral("Regeln angewendet"));
    }

    void apply_moves_non_manual_bookings() {
        const qint64 fallback = crf::category_id(QStringLiteral("Ungeklärt"));
        const qint64 fuel = crf::category_id(QStringLiteral("Tanken"));
        const qint64 food = crf::category_id(QStringLiteral("Lebensmittel"));
        const qint64 a = crf::book(fallback, QStringLiteral("Tankstelle Nord"));
        // Written in capitals and with two blanks, this must still be found by the pattern
        // "Tankstelle".
        const qint64 b = crf::book(fallback, QStringLiteral("TANKSTELLE  süd"));
        crf::Booking manual;
        manual.purpose = QStringLiteral("Tankstelle West");
        manual.category_id = food;
        // A category chosen by hand is protected. This booking would match the rule but has to
        // stay in Lebensmittel.
        manual.manual_changed = 1;
        const qint64 m = crf::add_booking(manual);
        crf::book(fallback, QStringLiteral("Bäckerei"));
        make_tab();
        prompts::answer_dialog([&](QDialog& d) {
            auto& dialog = static_cast<AddRuleDialog&>(d);
            choose(dialog.field_combo, QStringLiteral("purpose"));
            dialog.pattern_edit->setText(QStringLiteral("Tankstelle"));
            choose(dialog.category_combo, QVariant(fuel));
            return press_ok(dialog);
        });
        tab->add_rule();
        tab->apply_button->click();
        QCOMPARE(last_shown().kind, prompts::Kind::Information);
        QCOMPARE(last_shown().title, QStringLiteral("Regeln angewendet"));
        // Four bookings exist. The one changed by hand is not even counted as checked, which
        // leaves 3; Bäckerei matches nothing, which leaves 2 moved.
        QCOMPARE(last_shown().text, QStringLiteral("Geprüfte Buchungen: 3\nNeu zugeordnet oder geändert: 2"));
        // One run causes exactly one refresh of the other tabs. Creating the rule just before
        // caused none.
        QCOMPARE(refresh_all_calls, 1);
        // The run and the refresh of the other tabs happen under the wait cursor; the result box comes after it.
        QCOMPARE(cursor_during_refresh, std::optional<Qt::CursorShape>(Qt::WaitCursor));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QCOMPARE(crf::scalar(QStringLiteral("SELECT category_id FROM transactions WHERE id = ?"), {a}), fuel);
        QCOMPARE(crf::scalar(QStringLiteral("SELECT category_id FROM transactions WHERE id = ?"), {b}), fuel);
        QCOMPARE(crf::scalar(QStringLiteral("SELECT category_id FROM transactions WHERE id = ?"), {m}), food);
        // A category set by a rule does not count as set by hand, so later runs may change it
        // again.
        QCOMPARE(crf::scalar(QStringLiteral("SELECT manual_changed FROM transactions WHERE id = ?"), {a}), 0);

        // A second run checks the same 3 bookings but counts no change, because the two hits
        // already have their target category.
        tab->apply_rules_to_existing();
        QCOMPARE(last_shown().text, QStringLiteral("Geprüfte Buchungen: 3\nNeu zugeordnet oder geändert: 0"));
    }

    void apply_shows_cursor_and_progress() {
        const qint64 fallback = crf::category_id(QStringLiteral("Ungeklärt"));
        const qint64 fuel = crf::category_id(QStringLiteral("Tanken"));
        const qint64 a = crf::book(fallback, QStringLiteral("Tankstelle Nord"));
        crf::add_rule(fuel, QStringLiteral("Tankstelle"));
        make_tab();
        // The click is passed in as a function, so that watch_busy() can look at the cursor and
        // the progress dialog while the run is still going on.
        const auto seen = widget_test::watch_busy(tab.get(), QStringLiteral("Regeln werden angewendet …"),
                                                  [&] { tab->apply_button->click(); });
        QVERIFY(seen.wait_cursor);
        QVERIFY(seen.progress_dialog);
        // The run cannot be cancelled, so the dialog must not offer a button for it.
        QVERIFY(!seen.cancel_button);
        // The result box comes after the dialog and the cursor are gone.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(tab->findChildren<QProgressDialog*>().isEmpty());
        QCOMPARE(last_shown().title, QStringLiteral("Regeln angewendet"));
        QCOMPARE(crf::scalar(QStringLiteral("SELECT category_id FROM transactions WHERE id = ?"), {a}), fuel);
    }

    void dialog_refuses_without_an_active_category() {
        // This has to come before the dialog is built: the list of categories is already checked
        // right after the constructor.
        database::execute(QStringLiteral("UPDATE categories SET active = 0"));
        AddRuleDialog dialog(nullptr);
        QCOMPARE(dialog.category_combo->count(), 0);
        // With a pattern filled in, the missing category is the only reason left to refuse OK.
        dialog.pattern_edit->setText(QStringLiteral("x"));
        QCOMPARE(press_ok(dialog), int(QDialog::Rejected));
        QCOMPARE(last_shown().kind, prompts::Kind::Warning);
        QCOMPARE(last_shown().title, NO_ACTIVE_CATEGORY_TITLE);
        QCOMPARE(last_shown().text, NO_ACTIVE_CATEGORY_TEXT);
    }

    // A new rule names no target until the user picks one; OK without one asks for it.
    void new_rule_starts_without_a_category() {
        AddRuleDialog dialog(nullptr);
        QVERIFY(dialog.category_combo->count() > 0);
        // With no default target, a hasty OK cannot file bookings under whichever category happens
        // to come first.
        QCOMPARE(dialog.category_combo->currentIndex(), -1);
        QCOMPARE(dialog.category_combo->placeholderText(), QStringLiteral("Bitte Kategorie wählen …"));
        dialog.pattern_edit->setText(QStringLiteral("ALDI"));
        QCOMPARE(press_ok(dialog), int(QDialog::Rejected));
        QCOMPARE(last_shown().kind, prompts::Kind::Warning);
        QCOMPARE(last_shown().title, QStringLiteral("Kategorie fehlt"));
        QCOMPARE(last_shown().text, QStringLiteral("Bitte eine Zielkategorie auswählen."));
        const qint64 food = crf::category_id(QStringLiteral("Lebensmittel"));
        dialog.category_combo->setCurrentIndex(dialog.category_combo->findData(QVariant(food)));
        // The refused OK leaves the dialog usable: with a category chosen, the same dialog is
        // accepted and returns that category.
        QCOMPARE(press_ok(dialog), int(QDialog::Accepted));
        QCOMPARE(dialog.get_data().category_id, food);
    }

    // Checks the fixed choices of the dialog and the record it returns when only the first
    // condition is in use.
    void dialog_record_without_second_condition() {
        AddRuleDialog dialog(nullptr);
        QCOMPARE(dialog.size(), QSize(820, 560));
        // Any category will do here; without one OK would be refused.
        dialog.category_combo->setCurrentIndex(0);
        QStringList fields;
        for (int i = 0; i < dialog.field_combo->count(); ++i) fields << dialog.field_combo->itemData(i).toString();
        QCOMPARE(fields, (QStringList{"party_name", "party_iban", "booking_text", "purpose"}));
        QCOMPARE(dialog.operator_combo->count(), 6);
        QCOMPARE(dialog.priority_spin->minimum(), 1);
        QCOMPARE(dialog.priority_spin->maximum(), 9999);
        dialog.pattern_edit->setText(QStringLiteral(" ALDI "));
        // Text typed into the second condition while it is switched off must not end up in the
        // record.
        dialog.pattern_edit_2->setText(QStringLiteral("ignoriert"));
        dialog.active_check->setChecked(false);
        QCOMPARE(press_ok(dialog), int(QDialog::Accepted));
        const auto r = dialog.get_data();
        QCOMPARE(r.pattern, QStringLiteral("ALDI"));
        QCOMPARE(r.condition_link, QStringLiteral("and"));
        QVERIFY(!r.field_name_2);
        QVERIFY(!r.operator_2);
        // The optional is filled with an empty text and not left empty, unlike the field and the
        // operator. This is the same form edit_unchecking_the_second_condition() finds in the
        // database.
        QCOMPARE(r.pattern_2, std::optional<QString>(QString()));
        QCOMPARE(r.active, 0);
        // The user chose neither field nor operator, so these are the dialog's starting values.
        QCOMPARE(r.field_name, QStringLiteral("party_name"));
        QCOMPARE(r.operator_, QStringLiteral("contains"));
    }

    void context_menu() {
        const qint64 id = crf::add_rule(crf::category_id(QStringLiteral("Tanken")), QStringLiteral("Shell"));
        make_tab();
        tab->show();
        QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
        // With nothing selected, the menu itself has to pick the rule under the pointer, or its
        // actions would have no target.
        tab->table->setCurrentCell(-1, -1);
        const QRect cell = tab->table->visualItemRect(tab->table->item(row_with_id(tab->table, id), 2));
        // The caller owns the menu, hence the unique_ptr.
        std::unique_ptr<QMenu> menu(tab->build_context_menu(cell.center()));
        QVERIFY(menu);
        // The "|" entries stand for the separators between the groups.
        QCOMPARE(widget_test::menu_texts(menu.get()),
                 (QStringList{"Regel bearbeiten", "Regel kopieren", "Regel testen", "|", "Regel aktiv/inaktiv",
                              "Priorität +", "Priorität -", "|", "Regel löschen"}));
        menu->findChild<QAction*>(QStringLiteral("priority_up_action"))->trigger();
        QCOMPARE(rule_service::get_rule(id)->priority, 110);

        tab->table->setCurrentCell(-1, -1);
        // A point near the lower edge of the table, below its only row. Without a rule there, no
        // menu is built.
        std::unique_ptr<QMenu> none(tab->build_context_menu(QPoint(5, tab->table->viewport()->height() - 2)));
        QVERIFY(!none);

        // Registered before the double click, so the edit dialog it opens is closed again without
        // saving.
        prompts::answer_dialog([](QDialog&) { return int(QDialog::Rejected); });
        widget_test::double_click_cell(tab->table, row_with_id(tab->table, id), 2);
        // Waits with running events until the dialog has been recorded, instead of expecting it
        // right after the click.
        QTRY_VERIFY(!prompts::history().empty());
        QCOMPARE(last_shown().dialog_class, QStringLiteral("AddRuleDialog"));
        QCOMPARE(last_shown().title, QStringLiteral("Regel bearbeiten"));
    }

    void narrow_window_wraps_the_button_row() {
        make_tab();
        tab->show();
        QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
        // On a narrow window the button row wraps instead of cutting buttons off.
        tab->resize(1000, 700);
        // A shown window may take on its new size only later, so the positions are read once the
        // width has arrived.
        QTRY_COMPARE(tab->width(), 1000);
        QVERIFY(tab->apply_button->geometry().right() < tab->width());
        // The last button lies lower than the first, so the row has wrapped. The filter must then
        // move below the last button and not be covered by it.
        QVERIFY(tab->delete_button->geometry().top() > tab->add_button->geometry().top());
        QVERIFY(tab->filter_edit->geometry().top() > tab->delete_button->geometry().bottom());
    }

    void screenshots() {
        const QString target = qEnvironmentVariable("SALDARIUM_SCREENSHOT_DIR");
        // Without the variable the test is skipped, so a normal run writes no pictures.
        if (target.isEmpty()) QSKIP("set SALDARIUM_SCREENSHOT_DIR to write screenshots");
        const qint64 food = crf::category_id(QStringLiteral("Lebensmittel"));
        // The three rules show the variety of the table: two linked conditions, a pattern with
        // several words, and an inactive rule on another field.
        const qint64 two = add_two_condition_rule(food);
        crf::add_rule(crf::category_id(QStringLiteral("Tanken")), QStringLiteral("Aral; Shell; Tankstelle"), 110);
        crf::add_rule(crf::category_id(QStringLiteral("Einnahmen")), QStringLiteral("Gehalt"), 100, 0,
                      QStringLiteral("contains"), QStringLiteral("booking_text"));
        make_tab();
        tab->show();
        QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
        // save() returns false if the file cannot be written, for example when the target folder
        // does not exist, and the test then fails.
        QVERIFY(tab->grab().save(target + QStringLiteral("/rules_tab.png")));
        tab->resize(1000, 700);
        QTRY_COMPARE(tab->width(), 1000);
        QVERIFY(tab->grab().save(target + QStringLiteral("/rules_tab_narrow.png")));
        // Given a stored rule, the dialog opens filled in for editing; the picture shows both
        // conditions in use.
        AddRuleDialog dialog(nullptr, rule_service::get_rule(two));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.grab().save(target + QStringLiteral("/add_rule_dialog.png")));
    }
};

// Creates the application object the widgets need and runs the private slots. The moc output
// included below belongs to the class declared in this source file.
QTEST_MAIN(TestRulesTab)
#include "test_rules_tab.moc"
