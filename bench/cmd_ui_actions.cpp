// ui-actions: builds the real main window offscreen on the current data folder
// and times what a user does, from the input until the event loop is idle.
#include "bench/bench.h"
#include "bench/event_loop.h"
#include "bench/process_stats.h"

#include "app/database.h"
#include "app/ui/dialogs/assign_category_dialog.h"
#include "app/ui/dialogs/split_transaction_dialog.h"
#include "app/ui/main_window/choice_boxes.h"
#include "app/ui/main_window/main_window.h"
#include "app/ui/main_window/reports_tab.h"
#include "app/ui/main_window/rules_tab.h"
#include "app/ui/main_window/transactions_model.h"
#include "app/ui/main_window/transactions_tab.h"
#include "app/ui/prompts.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <cmath>
#include <functional>

namespace {

// Drives the main window through its own buttons, boxes and header, and prints one line per timed
// action. cmd_ui_actions runs the steps on one window, so each step starts from what the earlier
// ones left, including the edits to bookings. Where a step opens a dialog, its answer is handed to
// prompts before the click, because the dialog is dealt with inside the timed action. At the end
// the recorded prompts decide the exit code.
void report(const QString& action, qint64 ms, const QString& extra = QString()) {
    bench::print_line(QStringLiteral("action=%1 %2%3 peak_rss_mb=%4")
                          .arg(action, bench::ms_field(ms), extra.isEmpty() ? QString() : QLatin1Char(' ') + extra)
                          .arg(bench::peak_rss_mb(), 0, 'f', 1));
}

// Selects the first rows, at most as many as the model has: a count of 1000 on 300 rows selects
// 300. With an empty model the old selection stays.
void select_rows(QTableView* table, int count) {
    QItemSelectionModel* selection = table->selectionModel();
    const int rows = std::min(count, table->model()->rowCount());
    if (rows <= 0) return;
    const QModelIndex first = table->model()->index(0, 0);
    const QModelIndex last = table->model()->index(rows - 1, table->model()->columnCount() - 1);
    // One range over all columns selects the rows in a single step and makes them count as whole
    // rows, as QItemSelectionModel::selectedRows requires.
    selection->select(QItemSelection(first, last), QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current cell without touching the selection just made.
    selection->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
}

void answer_assign_dialog() {
    prompts::answer_dialog([](QDialog& dialog) {
        auto* assign = qobject_cast<AssignCategoryDialog*>(&dialog);
        // The dialog preselects the bookings' category: take another one, so that the change is real.
        if (assign && assign->category_combo->count() > 1) {
            const int current = assign->category_combo->currentIndex();
            // With 5 entries, index 1 moves to 2 and index 3 moves to 1. With only 2 entries,
            // index 1 gives 2 % 2 = 0, which is still a change.
            assign->category_combo->setCurrentIndex(current == 1 ? 2 % assign->category_combo->count() : 1);
        }
        return int(QDialog::Accepted);
    });
}

// Splits the booking into two parts of the first two categories, half and the rest.
void answer_split_dialog(double amount) {
    // The amount is captured by value, since the callback can run after this function has
    // returned.
    prompts::answer_dialog([amount](QDialog& dialog) {
        auto* split = qobject_cast<SplitTransactionDialog*>(&dialog);
        // The cast to int gives both return statements the same type, which the lambda's deduced
        // return type needs.
        if (!split) return int(QDialog::Rejected);
        while (split->parts_table->rowCount() < 2) split->add_row();
        while (split->parts_table->rowCount() > 2) split->remove_row();
        // Multiplying by 50 and dividing by 100 gives half the amount in whole cents. For 0.25
        // that is round(12.5) / 100 = 0.13, and the rest is 0.12, so the parts add up to the
        // amount again. Negative amounts mirror this, as round goes away from zero.
        const double half = std::round(amount * 50.0) / 100.0;
        const double parts[2] = {half, std::round((amount - half) * 100.0) / 100.0};
        for (int row = 0; row < 2; ++row) {
            auto* combo = qobject_cast<QComboBox*>(split->parts_table->cellWidget(row, 0));
            // Rows 0 and 1 take entries 1 and 2, so entry 0 is passed over and the two parts
            // differ. A shorter list leaves the box as it was.
            if (combo && combo->count() > row + 1) combo->setCurrentIndex(row + 1);
            if (auto* spin = qobject_cast<QDoubleSpinBox*>(split->parts_table->cellWidget(row, 1)))
                spin->setValue(parts[row]);
        }
        // Clicking the button runs what the dialog has connected to it, and result() then passes
        // on whether the dialog was accepted.
        split->button_box->button(QDialogButtonBox::Ok)->click();
        return split->result();
    });
}

// Times `action`, then reports it with the bookings tab's row count afterwards.
void report_rows(const QString& name, TransactionsTab* bookings, const std::function<void()>& action) {
    const qint64 ms = bench::timed_until_idle(action);
    // The count is read after the event loop is idle, so it shows the list the action led to and
    // adds nothing to the time.
    report(name, ms, QStringLiteral("rows=%1").arg(bookings->model->rowCount()));
}

// The category changes, the split and the deletion go to the open database and are not undone
// here, so a second run on the same folder starts from different data.
int cmd_ui_actions(const QStringList& args) {
    database::init_db();
    const bool with_exports = !bench::has_flag(args, QStringLiteral("--no-exports"));
    // Has to come before the window is built, so that prompts during its construction are covered
    // too.
    prompts::set_scripted(true);

    MainWindow* window = nullptr;
    report(QStringLiteral("start-up"), bench::timed_until_idle([&] {
               // Created inside the timed action so that construction counts as start-up; the
               // pointer lives outside because the later steps need the window.
               window = new MainWindow;
               window->show();
           }));

    for (int i = 0; i < window->tabs->count(); ++i) {
        const QString name = window->tabs->widget(i)->objectName();
        // Setting the index that is already current does nothing in Qt, so the tab open at the
        // start reports next to no time.
        report(QStringLiteral("tab:%1").arg(name), bench::timed_until_idle([&] { window->tabs->setCurrentIndex(i); }));
    }

    TransactionsTab* bookings = window->transactions_tab;
    window->tabs->setCurrentWidget(bookings);
    // The loop above ended on the last tab. Waiting here keeps the switch back out of the search
    // time.
    bench::settle();
    const QString search = bench::option(args, QStringLiteral("--search")).value_or(QStringLiteral("Miete"));
    report_rows(QStringLiteral("search"), bookings, [&] {
        bookings->search_edit->setText(search);
        bookings->filter_button->click();
    });
    const QString category = bench::option(args, QStringLiteral("--category")).value_or(QStringLiteral("Energie"));
    report_rows(QStringLiteral("category-filter"), bookings, [&] {
        bookings->search_edit->clear();
        const int index = bookings->category_filter->findText(category, Qt::MatchContains);
        // findText gives -1 when no entry contains the text, and max turns that into the first
        // entry.
        bookings->category_filter->setCurrentIndex(std::max(0, index));
        bookings->filter_button->click();
    });
    report_rows(QStringLiteral("filter-reset"), bookings, [&] { bookings->reset_button->click(); });

    QHeaderView* header = bookings->table->horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column)) continue;
        const QString key = bookings->model->headerData(column, Qt::Horizontal).toString();
        report(QStringLiteral("sort:%1").arg(column), bench::timed_until_idle([&] {
                   // What a header click does: the indicator moves, and the view sorts by it.
                   const bool same = header->sortIndicatorSection() == column;
                   // Only a column already sorted ascending turns to descending. The order has to
                   // differ from the current one, since setSortIndicator returns without sorting
                   // when column and order are unchanged.
                   const Qt::SortOrder order = same && header->sortIndicatorOrder() == Qt::AscendingOrder
                                                   ? Qt::DescendingOrder
                                                   : Qt::AscendingOrder;
                   header->setSortIndicator(column, order);
               }),
               QStringLiteral("column=\"%1\"").arg(key));
    }

    for (int count : {1, 1000}) {
        // Selects anew in each round, as the edit before may have rebuilt the list. The printed
        // count is the one asked for, even if fewer rows exist.
        select_rows(bookings->table, count);
        answer_assign_dialog();
        report(QStringLiteral("set-category:%1").arg(count),
               bench::timed_until_idle([&] { bookings->assign_button->click(); }));
    }

    select_rows(bookings->table, 1);
    if (bookings->model->rowCount() > 0) {
        // Row 0 is the row selected above, so the two parts are worked out from the amount of the
        // booking being split. Without rows there is no transaction(0) to read.
        answer_split_dialog(bookings->model->transaction(0).amount);
        report(QStringLiteral("split"), bench::timed_until_idle([&] { bookings->split_button->click(); }));
    }

    select_rows(bookings->table, 1);
    prompts::answer_question(QMessageBox::Yes);
    report(QStringLiteral("delete:1"), bench::timed_until_idle([&] { bookings->delete_selected_transactions(); }));

    RulesTab* rules = window->rules_tab;
    // A tab marked stale by the edits above refreshes on this show.
    report(QStringLiteral("tab-after-edits:rules_tab"),
           bench::timed_until_idle([&] { window->tabs->setCurrentWidget(rules); }));
    report(QStringLiteral("apply-rules"), bench::timed_until_idle([&] { rules->apply_button->click(); }));

    ReportsTab* reports = window->reports_tab;
    report(QStringLiteral("tab-after-edits:reports_tab"),
           bench::timed_until_idle([&] { window->tabs->setCurrentWidget(reports); }));
    // With a single entry, index 1 would be out of range and clear the choice, hence the count
    // check.
    if (reports->compare_combo->count() > 1) reports->compare_combo->setCurrentIndex(1);
    if (reports->history_combo->count() > 1) reports->history_combo->setCurrentIndex(1);
    report(QStringLiteral("reports-refresh"), bench::timed_until_idle([&] { reports->refresh_button->click(); }));
    report(QStringLiteral("chart-kind"), bench::timed_until_idle([&] {
               // Wraps around at the end: with 3 kinds, index 2 goes to (2 + 1) % 3 = 0.
               const int next = (reports->chart_type_combo->currentIndex() + 1) % reports->chart_type_combo->count();
               reports->chart_type_combo->setCurrentIndex(next);
           }));

    if (with_exports) {
        // The folder and both exported files are removed when this block ends.
        QTemporaryDir out;
        prompts::answer_file(QDir(out.path()).filePath(QStringLiteral("bericht.xlsx")));
        report(QStringLiteral("export-excel"), bench::timed_until_idle([&] { reports->excel_button->click(); }));
        prompts::answer_file(QDir(out.path()).filePath(QStringLiteral("bericht.pdf")));
        report(QStringLiteral("export-pdf"), bench::timed_until_idle([&] { reports->pdf_button->click(); }));
    }

    int failures = 0;
    // Goes through the prompts of the whole run. Only warnings and critical messages count as
    // failures; a single one makes the command return 1.
    for (const prompts::Shown& shown : prompts::history()) {
        if (shown.kind == prompts::Kind::Warning || shown.kind == prompts::Kind::Critical) {
            bench::print_line(QStringLiteral("message=\"%1: %2\"").arg(shown.title, shown.text.left(200)));
            ++failures;
        }
    }
    delete window;
    return failures == 0 ? 0 : 1;
}

const bench::Registration ui_actions(
    QStringLiteral("ui-actions"),
    QStringLiteral("ui-actions [--search TEXT] [--category NAME] [--no-exports]   time the main window's actions"),
    cmd_ui_actions);

}  // namespace
