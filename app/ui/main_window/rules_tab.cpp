/*
 * Lists the stored rules in a table and turns buttons, menu entries and double clicks into calls
 * of rule_service and import_service. Actions on an existing rule take its id from the current
 * table row, run the service call through guarded_slots::run and then refill the table with
 * refresh(). No rule is cached between actions, so the ID column is the link between a row and its
 * record. Applying the rules to bookings reaches beyond this tab, so it uses the callback given to
 * the constructor where there is one.
 */
#include "app/ui/main_window/rules_tab.h"

#include "app/formatting.h"
#include "app/import_service/errors.h"
#include "app/rule_service.h"
#include "app/text.h"
#include "app/ui/dialogs/add_rule_dialog.h"
#include "app/ui/guarded_slots.h"
#include "app/ui/main_window/button_flow_layout.h"
#include "app/ui/main_window/help_buttons.h"
#include "app/ui/main_window/widgets.h"
#include "app/ui/prompts.h"
#include "app/ui/work_feedback.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shared by the rule test and by both places in the apply run that meet a broken expression, so
// the problem carries one title wherever it is found.
const QString INVALID_EXPRESSION_TITLE = QStringLiteral("Ungültiger regulärer Ausdruck");

// The parent owns the button from the start; the object name makes it reachable for style sheets
// and findChild().
QPushButton* action_button(const QString& text, const QString& role, const QString& name, QWidget* parent) {
    auto* button = widgets::style_button(new QPushButton(text, parent), role);
    button->setObjectName(name);
    return button;
}

// Python-style "a or b": an empty or null value falls through.
QString first_present(const QVariant& a, const QVariant& b, const QString& fallback) {
    // Nothing is trimmed: a value of one blank counts as present and is returned as it stands,
    // while NULL and "" go on to the next candidate.
    if (!a.isNull() && !a.toString().isEmpty()) return a.toString();
    if (!b.isNull() && !b.toString().isEmpty()) return b.toString();
    return fallback;
}

// Builds one example line of the rule test. A missing purpose is replaced by the booking text, and
// "-" fills a place that stays empty, so the four parts keep their positions: date | - | purpose |
// amount for a booking without a party.
QString example_line(const database::Row& booking) {
    return QStringList{formatting::format_date_display(booking.value(QStringLiteral("booking_date"))),
                       first_present(booking.value(QStringLiteral("party_name")), QVariant(), QStringLiteral("-")),
                       first_present(booking.value(QStringLiteral("purpose")),
                                     booking.value(QStringLiteral("booking_text")), QStringLiteral("-")),
                       formatting::format_euro(booking.value(QStringLiteral("amount")))}
        .join(QStringLiteral(" | "));
}

}  // namespace

// Creates the widgets first, connects them next and fills the table last, because refresh() reads
// both filter_edit and table. With fill_now false the table stays empty until refresh() is called
// from elsewhere.
RulesTab::RulesTab(std::function<void()> refresh_all_callback, QWidget* parent, bool fill_now)
    : QWidget(parent), refresh_all_(std::move(refresh_all_callback)) {
    setObjectName(QStringLiteral("rules_tab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    hint_label = new QLabel(
        QStringLiteral(
            "Regeln werden automatisch beim Import von Kontoauszügen und Vorlagen angewendet. Mit dem Button unten "
            "können Sie Regeln "
            "zusätzlich auf bereits vorhandene Buchungen anwenden. Textvergleiche arbeiten standardmäßig "
            "ohne Unterscheidung von Groß- und Kleinschreibung; zusätzliche Leerzeichen werden dabei ignoriert. "
            "Mehrere Suchbegriffe können mit Komma oder Semikolon in einer Regel angegeben werden. "
            "Optional kann eine zweite Bedingung mit UND oder ODER ergänzt werden. Als Zielkategorie "
            "können auch Unterkategorien bis Ebene 3 gewählt werden. Die Priorität steuert die "
            "Reihenfolge: höhere Werte werden zuerst angewendet."),
        this);
    hint_label->setObjectName(QStringLiteral("rules_hint_label"));
    // Without wrapping, the label would ask for the width of the whole text on one line and force
    // the window to be that wide.
    hint_label->setWordWrap(true);
    layout->addWidget(hint_label);

    const QString secondary = QStringLiteral("secondary");
    // Created without a parent; addLayout() below hands it to the tab's layout, which then owns
    // it.
    auto* buttons = new ButtonFlowLayout();
    add_button = action_button(QStringLiteral("Regel anlegen"), QStringLiteral("success"),
                               QStringLiteral("add_rule_button"), this);
    edit_button =
        action_button(QStringLiteral("Regel bearbeiten"), secondary, QStringLiteral("edit_rule_button"), this);
    copy_button = action_button(QStringLiteral("Regel kopieren"), secondary, QStringLiteral("copy_rule_button"), this);
    test_button = action_button(QStringLiteral("Regel testen"), secondary, QStringLiteral("test_rule_button"), this);
    toggle_button =
        action_button(QStringLiteral("Regel aktiv/inaktiv"), secondary, QStringLiteral("toggle_rule_button"), this);
    priority_up_button =
        action_button(QStringLiteral("Priorität +"), secondary, QStringLiteral("priority_up_button"), this);
    priority_down_button =
        action_button(QStringLiteral("Priorität -"), secondary, QStringLiteral("priority_down_button"), this);
    apply_button = action_button(QStringLiteral("Regeln auf bestehende Buchungen anwenden"), QStringLiteral("success"),
                                 QStringLiteral("apply_rules_button"), this);
    delete_button = action_button(QStringLiteral("Regel löschen"), QStringLiteral("danger"),
                                  QStringLiteral("delete_rule_button"), this);
    help_button = create_help_button(this, QStringLiteral("rules_basic"));
    // This list sets the order in the row, while keyboard focus follows the order of creation
    // above. Keep the two the same when a button is added.
    for (QWidget* w : std::initializer_list<QWidget*>{add_button, edit_button, copy_button, test_button, toggle_button,
                                                      priority_up_button, priority_down_button, apply_button,
                                                      delete_button, help_button})
        buttons->addWidget(w);
    layout->addLayout(buttons);

    filter_edit = new QLineEdit(this);
    filter_edit->setObjectName(QStringLiteral("rules_filter_edit"));
    filter_edit->setPlaceholderText(QStringLiteral("Regeln filtern …"));
    layout->addWidget(filter_edit);

    // The column numbers are used bare elsewhere: refresh() fills 0 to 6 in this order, and
    // selected_rule_id() reads the id from column 0. A moved column has to be moved there too.
    table = widgets::create_listing_table(
        this, QStringLiteral("rules_table"),
        {QStringLiteral("ID"), QStringLiteral("Aktiv"), QStringLiteral("Bedingung 1"), QStringLiteral("Verknüpfung"),
         QStringLiteral("Bedingung 2"), QStringLiteral("Zielkategorie"), QStringLiteral("Priorität")});
    layout->addWidget(table, 1);

    connect(add_button, &QPushButton::clicked, this, [this] { add_rule(); });
    connect(edit_button, &QPushButton::clicked, this, [this] { edit_rule(); });
    connect(copy_button, &QPushButton::clicked, this, [this] { duplicate_rule(); });
    connect(test_button, &QPushButton::clicked, this, [this] { test_rule(); });
    connect(toggle_button, &QPushButton::clicked, this, [this] { toggle_rule_active(); });
    // The lambda drops the bool that clicked() carries; connected directly, it would arrive as the
    // step. The same steps of 10 and -10 stand in build_context_menu(), so change them together.
    connect(priority_up_button, &QPushButton::clicked, this, [this] { shift_priority(10); });
    connect(priority_down_button, &QPushButton::clicked, this, [this] { shift_priority(-10); });
    connect(apply_button, &QPushButton::clicked, this, [this] { apply_rules_to_existing(); });
    connect(delete_button, &QPushButton::clicked, this, [this] { delete_rule(); });
    widgets::delete_key_presses(table, delete_button);
    // Typing does not just hide rows: each change of the text reads the rules again and rebuilds
    // the table.
    connect(filter_edit, &QLineEdit::textChanged, this, [this] { refresh(); });
    // edit_rule() works on the current row, so the cell that was double-clicked is made current
    // before it is called.
    connect(table, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        table->setCurrentCell(row, column);
        edit_rule();
    });
    connect(table, &QTableWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { show_context_menu(position); });

    if (fill_now) refresh();
}

// Reads the rules, drops those that miss the filter and fills the table with the rest. The order
// of the later steps matters: the selection is noted before the old items go, sorting is off while
// cells are set, and the selection returns once the rows have their final places.
void RulesTab::refresh() {
    std::vector<rule_service::RuleListEntry> rules = rule_service::list_rules();
    // Folded in the same way as the text it is compared with, so case plays no part. A filter of
    // blanks alone is empty after trimming and lets every rule through.
    const QString filter = text::case_fold(text::trim(filter_edit->text()));

    struct Line {
        // Points into the local vector rules, which is not changed after this; a Line must not
        // outlive this call.
        const rule_service::RuleListEntry* entry;
        QString condition_1, link, condition_2;
    };
    std::vector<Line> lines;
    lines.reserve(rules.size());
    for (const auto& entry : rules) {
        const import_service::Rule& r = entry.rule;
        Line line{&entry, rule_service::format_rule_condition(r.field_name, r.operator_, r.pattern), QString(),
                  rule_service::format_rule_condition(r.field_name_2, r.operator_2, r.pattern_2)};
        // An empty second text means there is no second condition; the link then stays empty too,
        // so the column shows no joining word with nothing after it.
        if (!line.condition_2.isEmpty()) line.link = rule_service::label_rule_link(r.condition_link);
        if (!filter.isEmpty()) {
            // The filter is searched in one joined text, not column by column. Typing 10 finds
            // priority 10 but also 110, and "10 | ja" narrows that to active rules, because
            // priority and state stand side by side. The id is not part of the text.
            const QString haystack = text::case_fold(
                QStringList{line.condition_1, line.link, line.condition_2, entry.category_path,
                            QString::number(r.priority), r.active ? QStringLiteral("ja") : QStringLiteral("nein")}
                    .join(QStringLiteral(" | ")));
            if (!haystack.contains(filter)) continue;
        }
        lines.push_back(line);
    }

    // The same records stay selected, wherever the refill puts them.
    const widgets::SelectionById selection = widgets::remember_selection(table);
    // With sorting on, setting a cell in the sorted column would move the row at once, and the
    // remaining setItem() calls for that row number would hit another rule.
    table->setSortingEnabled(false);
    table->clearContents();
    table->setRowCount(int(lines.size()));
    for (int row = 0; row < int(lines.size()); ++row) {
        const Line& line = lines[size_t(row)];
        const import_service::Rule& r = line.entry->rule;
        // The text of this cell has to stay the plain id, since selected_rule_id() parses it back
        // into a number.
        table->setItem(row, 0, widgets::make_table_item(r.id, r.id));
        table->setItem(
            row, 1,
            widgets::make_table_item(r.active ? QStringLiteral("ja") : QStringLiteral("nein"), r.active ? 1 : 0));
        table->setItem(row, 2, widgets::make_table_item(line.condition_1, text::case_fold(line.condition_1)));
        table->setItem(row, 3, widgets::make_table_item(line.link, text::case_fold(line.link)));
        table->setItem(row, 4, widgets::make_table_item(line.condition_2, text::case_fold(line.condition_2)));
        table->setItem(row, 5,
                       widgets::make_table_item(line.entry->category_path, text::case_fold(line.entry->category_path)));
        // The number itself goes in beside the displayed value; compared as text, "100" would come
        // before "20".
        table->setItem(row, 6, widgets::make_table_item(r.priority, r.priority));
    }
    table->resizeColumnsToContents();
    // Switching sorting on sorts at once by the column marked in the header, so row numbers from
    // the loop no longer hold. That is why the selection is restored by id and after this line.
    table->setSortingEnabled(true);
    widgets::restore_selection(table, selection);
}

// Goes by the current row, not by the highlighted ones, and reads the id from the cell, so it
// stays right however the table is sorted. No current row (-1), a missing item or a text that is
// no number all give an empty result.
std::optional<qint64> RulesTab::selected_rule_id() const {
    const int row = table->currentRow();
    if (row < 0) return std::nullopt;
    const QTableWidgetItem* item = table->item(row, 0);
    if (!item) return std::nullopt;
    bool ok = false;
    const qint64 id = item->text().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return id;
}

// Asks the service again instead of reading the cells, which hold the conditions just as formatted
// text.
std::optional<import_service::Rule> RulesTab::selected_rule_row() const {
    const auto id = selected_rule_id();
    if (!id) return std::nullopt;
    return rule_service::get_rule(*id);
}

// The message is already shown when the result is empty, so callers simply return.
std::optional<qint64> RulesTab::require_selection() {
    const auto id = selected_rule_id();
    if (!id)
        prompts::information(this, QStringLiteral("Keine Auswahl"), QStringLiteral("Bitte zuerst eine Regel wählen."));
    return id;
}

// The new rule is read from the dialog inside the guarded call, and a failed call leaves the table
// as it was. The dialog object lives on the stack, so its fields can still be read after it has
// closed.
void RulesTab::add_rule() {
    AddRuleDialog dialog(this);
    if (prompts::exec_dialog(dialog) != QDialog::Accepted) return;
    if (!guarded_slots::run(this, QStringLiteral("Regel anlegen"),
                            [&] { rule_service::create_rule(dialog.get_data()); }))
        return;
    refresh();
}

// The rule can vanish at two moments: before the dialog opens, when get_rule() comes back empty,
// and while it is open, when update_rule() returns false. Both lead to the same message. The id is
// fixed at the start, so the update goes to that rule whatever row is current later.
void RulesTab::edit_rule() {
    const auto id = require_selection();
    if (!id) return;
    const QString not_found_title = QStringLiteral("Regel nicht gefunden");
    const QString not_found_text = QStringLiteral("Die ausgewählte Regel konnte nicht gefunden werden.");
    const auto rule = rule_service::get_rule(*id);
    if (!rule) {
        prompts::warning(this, not_found_title, not_found_text);
        return;
    }
    AddRuleDialog dialog(this, rule);
    if (prompts::exec_dialog(dialog) != QDialog::Accepted) return;
    bool updated = false;
    if (!guarded_slots::run(this, QStringLiteral("Regel bearbeiten"),
                            [&] { updated = rule_service::update_rule(*id, dialog.get_data()); }))
        return;
    if (!updated) prompts::warning(this, not_found_title, not_found_text);
    // Runs after a missed update as well, so the table shows the list as it is now stored.
    refresh();
}

void RulesTab::duplicate_rule() {
    const auto id = require_selection();
    if (!id) return;
    bool copied = false;
    // The service answers with an optional; an empty one means that no copy was made. The table is
    // then refilled all the same, but the success message is left out.
    if (!guarded_slots::run(this, QStringLiteral("Regel kopieren"),
                            [&] { copied = rule_service::duplicate_rule(*id).has_value(); }))
        return;
    refresh();
    if (!copied) return;
    prompts::information(this, QStringLiteral("Regel kopiert"),
                         QStringLiteral("Die ausgewählte Regel wurde als neue Regel dupliziert."));
}

// Tests the rule as it is stored, not as the table shows it. If it is gone by now, the refresh
// takes the place of a message.
void RulesTab::test_rule() {
    const auto id = require_selection();
    if (!id) return;
    const auto rule = rule_service::get_rule(*id);
    if (!rule) {
        refresh();
        return;
    }
    // A rule can hold two search values; the check returns the one at fault so that the message
    // can quote it. It runs before the test, which would otherwise be the first to meet the bad
    // expression.
    if (const auto invalid = rule_service::find_invalid_expression(*rule)) {
        prompts::warning(this, INVALID_EXPRESSION_TITLE,
                         QStringLiteral("Die Regel kann nicht getestet werden, weil ihr Suchwert \u201E%1\u201C kein "
                                        "gültiger regulärer Ausdruck ist.\nBitte korrigieren Sie die Regel.")
                             .arg(invalid->pattern));
        return;
    }
    rule_service::RuleTestResult result;
    if (!guarded_slots::run(this, {QStringLiteral("Regel testen"), INVALID_EXPRESSION_TITLE},
                            [&] { result = rule_service::test_rule(*rule); }))
        return;
    // The empty string becomes a blank line in the joined text. Two examples make five lines: the
    // total, the blank, the heading and the two bookings.
    QStringList lines = {QStringLiteral("Treffer insgesamt: %1").arg(result.total), QString(),
                         QStringLiteral("Beispiele:")};
    if (result.examples.empty()) lines << QStringLiteral("Keine Treffer im aktuellen Datenbestand.");
    for (const auto& booking : result.examples) lines << example_line(booking);
    prompts::information(this, QStringLiteral("Regeltest"), lines.join(QLatin1Char('\n')));
}

// Passes just the id: the new state is not worked out from the "ja" or "nein" in the table, which
// may be older than the stored rule.
void RulesTab::toggle_rule_active() {
    const auto id = require_selection();
    if (!id) return;
    if (!guarded_slots::run(this, QStringLiteral("Regel aktiv/inaktiv"),
                            [&] { rule_service::toggle_rule_active(*id); }))
        return;
    refresh();
}

// The sign of step picks the title for messages; the new priority is worked out by the service.
// Repeated clicks keep hitting the same rule, because refresh() selects it again by id even when
// sorting has moved its row.
void RulesTab::shift_priority(int step) {
    const auto id = require_selection();
    if (!id) return;
    if (!guarded_slots::run(this, step > 0 ? QStringLiteral("Priorität +") : QStringLiteral("Priorität -"),
                            [&] { rule_service::shift_priority(*id, step); }))
        return;
    refresh();
}

void RulesTab::apply_rules_to_existing() {
    // Checked before anything is written: one broken active rule would stop the run halfway.
    if (const auto invalid = rule_service::find_invalid_active_expression()) {
        prompts::warning(this, INVALID_EXPRESSION_TITLE,
                         QStringLiteral("Die Regeln wurden nicht angewendet, weil der Suchwert \u201E%1\u201C einer "
                                        "aktiven Regel kein gültiger regulärer Ausdruck ist.\nBitte korrigieren "
                                        "oder deaktivieren Sie diese Regel. Es wurden keine Buchungen geändert.")
                             .arg(invalid->pattern));
        return;
    }
    // Filled inside the lambda and read after it; the counts mean something only when applied is
    // true.
    import_service::RuleApplyResult result;
    const bool applied = guarded_slots::run(
        this, {QStringLiteral("Regeln auf bestehende Buchungen anwenden"), QStringLiteral("Regeln nicht angewendet")},
        [&] {
            // The try block also bounds the life of the progress object. An exception destroys it
            // during unwinding, before the handler below or the one in guarded_slots::run shows a
            // box.
            try {
                // Over many bookings the run and the refresh after it take a while; every
                // message comes after the progress dialog and the cursor are gone.
                work_feedback::Progress progress(this, QStringLiteral("Regeln werden angewendet \u2026"), false);
                result = import_service::apply_rules_to_existing_transactions(progress.callback());
                // Calling an empty std::function would throw, so without a callback the tab at
                // least refreshes itself.
                if (refresh_all_)
                    refresh_all_();
                else
                    refresh();
            } catch (const import_service::RuleEvaluationError& e) {
                // Handled here rather than by guarded_slots::run, so that the text can add that no
                // bookings were changed. Returning false then keeps the success message below from
                // following the warning.
                prompts::warning(this, INVALID_EXPRESSION_TITLE,
                                 e.message() + QStringLiteral("\nEs wurden keine Buchungen geändert."));
                return false;
            }
            return true;
        });
    if (!applied) return;
    prompts::information(this, QStringLiteral("Regeln angewendet"),
                         QStringLiteral("Geprüfte Buchungen: %1\nNeu zugeordnet oder geändert: %2")
                             .arg(result.checked_count)
                             .arg(result.updated_count));
}

// The row is not removed by hand; the refresh reads the list again and so shows what the service
// holds after the call.
void RulesTab::delete_rule() {
    const auto id = require_selection();
    if (!id) return;
    if (!guarded_slots::run(this, QStringLiteral("Regel löschen"), [&] { rule_service::delete_rule(*id); })) return;
    refresh();
}

// The actions work on the current row, so a click on a cell first makes its row current; otherwise
// the menu would act on the rule chosen before.
QMenu* RulesTab::build_context_menu(const QPoint& position) {
    if (QTableWidgetItem* item = table->itemAt(position)) {
        table->selectRow(item->row());
        table->setCurrentCell(item->row(), item->column());
    }
    // A click on empty space leaves the current row alone, and the menu then belongs to that rule.
    // With no current row there is nothing to act on.
    if (!selected_rule_id()) return nullptr;
    // The tab is the parent, so a menu that its caller does not delete goes at the latest with the
    // tab. The actions belong to the menu.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("rules_context_menu"));
    auto add = [&](const QString& text, const QString& name, std::function<void()> action) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, std::move(action));
    };
    add(QStringLiteral("Regel bearbeiten"), QStringLiteral("edit_rule_action"), [this] { edit_rule(); });
    add(QStringLiteral("Regel kopieren"), QStringLiteral("copy_rule_action"), [this] { duplicate_rule(); });
    add(QStringLiteral("Regel testen"), QStringLiteral("test_rule_action"), [this] { test_rule(); });
    menu->addSeparator();
    add(QStringLiteral("Regel aktiv/inaktiv"), QStringLiteral("toggle_rule_action"), [this] { toggle_rule_active(); });
    add(QStringLiteral("Priorität +"), QStringLiteral("priority_up_action"), [this] { shift_priority(10); });
    add(QStringLiteral("Priorität -"), QStringLiteral("priority_down_action"), [this] { shift_priority(-10); });
    menu->addSeparator();
    add(QStringLiteral("Regel löschen"), QStringLiteral("delete_rule_action"), [this] { delete_rule(); });
    return menu;
}

// exec() blocks until the menu closes, and the chosen action, including dialogs it opens, runs
// before it returns. The position is relative to the viewport, not to the table with its headers,
// hence the mapping through viewport(). deleteLater() leaves the deletion to the event loop, when
// no menu code is on the stack.
void RulesTab::show_context_menu(const QPoint& position) {
    QMenu* menu = build_context_menu(position);
    if (!menu) return;
    menu->exec(table->viewport()->mapToGlobal(position));
    menu->deleteLater();
}
