// The Imports tab: the history table, selection, context menu and deleting runs with their bookings.
#include "app/database.h"
#include "app/formatting.h"
#include "app/ui/main_window/imports_tab.h"
#include "app/ui/style.h"
#include "import_ui_fixture.h"
#include "reporting_fixture.h"
#include "support/widget_test.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

using namespace import_ui;

namespace {

// Owns one ImportsTab and stands in for the program around it: the tab asks for a refresh through
// the callback, which is counted and answered by refreshing the tab. The lambda captures this, so
// a Harness has to stay where it was built; a moved one would leave the tab calling into the old
// object.
struct Harness {
    int refresh_all_calls = 0;
    std::unique_ptr<ImportsTab> tab;
    Harness() {
        // tab is assigned only once make_unique has returned, so the callback must not fire while
        // ImportsTab is still being constructed: tab-> would go through a null pointer.
        tab = std::make_unique<ImportsTab>([this] {
            ++refresh_all_calls;
            tab->refresh();
        });
        tab->resize(1200, 700);
    }
    QTableWidget* table() const { return tab->table; }
    int row_of_file(const QString& name) const {
        // Finds the row by its displayed text in column 3 and returns the first match, or -1. The
        // number holds only until the next sort or refresh, so tests look it up just before using
        // it.
        for (int row = 0; row < table()->rowCount(); ++row) {
            if (table()->item(row, 3)->text() == name) return row;
        }
        return -1;
    }
    void select_files(const QStringList& names) const {
        // The loop below only adds rows, so an earlier selection would otherwise stay in and be
        // deleted along with the named files.
        table()->clearSelection();
        for (const QString& name : names) {
            const int row = row_of_file(name);
            // A failing check returns from this helper only; the calling test is marked as failed
            // but runs on with the rows selected so far.
            QVERIFY2(row >= 0, qPrintable(name));
            // Select without Clear extends the selection row by row. QTableWidget::selectRow would
            // replace it each time in extended selection mode, leaving just the last file.
            table()->selectionModel()->select(table()->model()->index(row, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    QStringList files() const {
        QStringList names;
        // The names come in display order, so comparing this list checks the sorting as well as
        // the content.
        for (int row = 0; row < table()->rowCount(); ++row) names << table()->item(row, 3)->text();
        return names;
    }
};

// Filled by one arg() call with three strings, which replaces the places in a single pass; a
// percent sign in a file name is then not taken for another place.
const QString DELETE_QUESTION = QStringLiteral(
    "Sollen %1 Import(e) wirklich gelöscht werden?\n\nDateien: %2\n"
    "Zu löschende Buchungen: %3");

}  // namespace

class TestImportsTab : public QObject {
    Q_OBJECT
    std::unique_ptr<test_support::DataFolder> folder_;

    // Imports `count` files "datei_1.csv" ... with three bookings each.
    void import_files(int count) {
        // Files are imported in ascending order, so datei_1 is the oldest run. The text "Lauf 1",
        // "Lauf 2" and so on differs per file, and the tests count on three bookings from each run
        // with none dropped as a duplicate.
        for (int i = 1; i <= count; ++i) {
            const QString name = QStringLiteral("datei_%1.csv").arg(i);
            import_service::import_csv(
                write_bank_csv(folder_->temp_path(name), three_rows(QStringLiteral("Lauf %1").arg(i))));
        }
    }

private slots:
    void initTestCase() { widget_test::start_program(); }
    // Runs before each test function, so a test starts on its own folder. The new folder is set up
    // before the assignment releases the previous one.
    void init() { folder_ = widget_test::start_test_with_folder(); }

    void table_lists_runs_newest_first() {
        import_files(3);
        // A run without account, and one whose bookings were deleted by hand.
        const qint64 orphan = reporting_fixture::add_import(std::nullopt, QStringLiteral("2026-03-17T10:15:30"));
        // Removes only the bookings; the row in imports stays. That makes the numbers stored with
        // the run differ from the number of bookings counted now.
        database::execute(
            QStringLiteral("DELETE FROM transactions WHERE import_id = (SELECT id FROM imports "
                           "WHERE file_name = 'datei_2.csv')"));
        // No refresh is called before the first checks, so the tab shows what the database held
        // when it was built. Seeding has to be finished by here.
        Harness h;
        QTableWidget* table = h.table();
        QStringList headers;
        for (int c = 0; c < table->columnCount(); ++c) headers << table->horizontalHeaderItem(c)->text();
        QCOMPARE(headers, (QStringList{QStringLiteral("ID"), QStringLiteral("Importzeitpunkt"), QStringLiteral("Konto"),
                                       QStringLiteral("Dateiname"), QStringLiteral("Zeilen der Datei"),
                                       QStringLiteral("Importiert"), QStringLiteral("Dubletten"),
                                       QStringLiteral("Buchungen aktuell")}));
        // Three files plus the run without an account.
        QCOMPARE(table->rowCount(), 4);
        QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(table->selectionMode(), QAbstractItemView::ExtendedSelection);
        QVERIFY(!table->verticalHeader()->isVisible());
        QCOMPARE(table->minimumHeight(), 140);
        QVERIFY(table->isSortingEnabled());
        // Column 0 is the id, so descending order there means the newest run comes first.
        QCOMPARE(table->horizontalHeader()->sortIndicatorSection(), 0);
        QCOMPARE(table->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        // Highest id first.
        QCOMPARE(table->item(0, 0)->text(), QString::number(orphan));
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("17.03.2026 10:15:30"));
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("Ohne Konto"));
        // mid(1) leaves out the top row, the run without an account, whose file name is not under
        // test here.
        QCOMPARE(h.files().mid(1), (QStringList{QStringLiteral("datei_3.csv"), QStringLiteral("datei_2.csv"),
                                                QStringLiteral("datei_1.csv")}));
        const int second = h.row_of_file(QStringLiteral("datei_2.csv"));
        QCOMPARE(table->item(second, 2)->text(), QStringLiteral("Standardkonto"));
        // Columns 4 to 6 keep what the import recorded: 3 lines, 3 imported, 0 duplicates. Column
        // 7 is 0 because the bookings were deleted since; it would read 3 if it merely repeated
        // the stored number.
        QCOMPARE(table->item(second, 4)->text(), QStringLiteral("3"));
        QCOMPARE(table->item(second, 5)->text(), QStringLiteral("3"));
        QCOMPARE(table->item(second, 6)->text(), QStringLiteral("0"));
        QCOMPARE(table->item(second, 7)->text(), QStringLiteral("0"));

        // Numbers carry numeric sort keys, the time its ISO text; the user's order survives a refresh.
        QCOMPARE(table->item(0, 0)->data(Qt::UserRole).metaType(), QMetaType::fromType<qint64>());
        // ISO text sorts by time, while the displayed 17.03.2026 would sort by day of the month
        // first.
        QCOMPARE(table->item(0, 1)->data(Qt::UserRole).toString(), QStringLiteral("2026-03-17T10:15:30"));
        QCOMPARE(table->item(0, 7)->data(Qt::UserRole).metaType(), QMetaType::fromType<qint64>());
        // Reverses the initial order, so a refresh that fell back to newest first would put the
        // orphan in row 0 instead of row 3.
        table->sortItems(0, Qt::AscendingOrder);
        h.tab->refresh();
        QCOMPARE(table->item(0, 3)->text(), QStringLiteral("datei_1.csv"));
        QCOMPARE(table->item(3, 0)->text(), QString::number(orphan));

        auto* help = h.tab->help_button;
        QCOMPARE(help->toolTip(), QStringLiteral("Importe"));
        QTest::mouseClick(help, Qt::LeftButton);
        QCOMPARE(prompts::history().back().title, QStringLiteral("Importe"));
        QTest::mouseClick(h.tab->refresh_button, Qt::LeftButton);
        // Still four rows: a refresh replaces the content and does not append to it.
        QCOMPARE(table->rowCount(), 4);
    }

    void delete_two_of_three_with_the_button() {
        import_files(3);
        Harness h;
        // Selected in the order 1, 3 on purpose; the question further down has to list them as 3,
        // 1.
        h.select_files({QStringLiteral("datei_1.csv"), QStringLiteral("datei_3.csv")});
        QCOMPARE(h.tab->selected_import_ids().size(), 2);
        // The answer is set before the click, because the click runs the whole deletion, question
        // included, before mouseClick returns.
        prompts::answer_question(QMessageBox::Yes);
        QTest::mouseClick(h.tab->delete_button, Qt::LeftButton);

        QCOMPARE(prompts::history().size(), size_t(2));
        // A reference into the vector of shown prompts. Another prompt could reallocate it, so
        // nothing that opens one may run while question or result is in use.
        const auto& question = prompts::history().front();
        QCOMPARE(question.kind, prompts::Kind::Question);
        QCOMPARE(question.title, QStringLiteral("Importe löschen?"));
        // Row order of the table: newest first.
        QCOMPARE(question.text, DELETE_QUESTION.arg(QStringLiteral("2"), QStringLiteral("datei_3.csv, datei_1.csv"),
                                                    QStringLiteral("6")));
        // With No as the default, a hasty Enter does not delete anything.
        QCOMPARE(question.default_button, QMessageBox::No);
        const auto& result = prompts::history().back();
        QCOMPARE(result.kind, prompts::Kind::Information);
        QCOMPARE(result.title, QStringLiteral("Importe gelöscht"));
        QCOMPARE(result.text, QStringLiteral("Gelöschte Importe: 2\nGelöschte Buchungen: 6"));
        // One refresh for the whole deletion, not one per deleted run.
        QCOMPARE(h.refresh_all_calls, 1);
        QCOMPARE(h.files(), QStringList{QStringLiteral("datei_2.csv")});
        // Of 9 bookings 6 are gone, which leaves the 3 of datei_2 and its one run.
        QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), qint64(3));
        QCOMPARE(test_support::count_rows(QStringLiteral("imports")), qint64(1));
    }

    void context_menu_on_unselected_row_takes_only_that_row() {
        import_files(3);
        Harness h;
        h.tab->show();
        // The window has to be on screen first: visualRect needs a laid-out table, and the menu is
        // expected to become visible.
        QVERIFY(QTest::qWaitForWindowExposed(h.tab.get()));
        h.select_files({QStringLiteral("datei_1.csv"), QStringLiteral("datei_2.csv")});
        const int clicked = h.row_of_file(QStringLiteral("datei_3.csv"));
        // visualRect gives viewport coordinates, which is what show_context_menu gets here. Column
        // 3 shows that a click beside the id column finds the row too.
        const QPoint pos = h.table()->visualRect(h.table()->model()->index(clicked, 3)).center();
        h.tab->show_context_menu(pos);
        // The two rows selected before are dropped in favour of the clicked one, so the menu
        // cannot delete runs the user was not pointing at.
        QCOMPARE(h.tab->selected_import_ids().size(), 1);
        // Polls with the event loop running, since the popup may need a moment to appear.
        QTRY_VERIFY(h.tab->context_menu->isVisible());
        QCOMPARE(h.tab->context_menu->actions().size(), 1);
        QCOMPARE(h.tab->delete_action->text(), QStringLiteral("Ausgewählte Importe löschen"));
        // An open popup holds mouse and keyboard, so it is closed before the action brings up the
        // question.
        h.tab->context_menu->hide();
        prompts::answer_question(QMessageBox::Yes);
        h.tab->delete_action->trigger();
        QCOMPARE(prompts::history().front().text,
                 DELETE_QUESTION.arg(QStringLiteral("1"), QStringLiteral("datei_3.csv"), QStringLiteral("3")));
        QCOMPARE(prompts::history().back().text, QStringLiteral("Gelöschte Importe: 1\nGelöschte Buchungen: 3"));
        QCOMPARE(h.files(), (QStringList{QStringLiteral("datei_2.csv"), QStringLiteral("datei_1.csv")}));
    }

    void context_menu_on_selected_row_keeps_selection() {
        import_files(3);
        Harness h;
        h.tab->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.tab.get()));
        h.select_files({QStringLiteral("datei_1.csv"), QStringLiteral("datei_2.csv")});
        const int clicked = h.row_of_file(QStringLiteral("datei_2.csv"));
        // datei_2 is already part of the selection, so both rows must stay selected; reducing it
        // to the clicked row would give 1.
        h.tab->show_context_menu(h.table()->visualRect(h.table()->model()->index(clicked, 0)).center());
        QCOMPARE(h.tab->selected_import_ids().size(), 2);
        QTRY_VERIFY(h.tab->context_menu->isVisible());
        h.tab->context_menu->hide();

        // Below the last row with nothing selected: no menu.
        h.table()->clearSelection();
        // Two pixels above the lower edge of the viewport. Three rows do not fill a tab 700 pixels
        // high, so no row lies under this point.
        h.tab->show_context_menu(QPoint(5, h.table()->viewport()->height() - 2));
        QVERIFY(h.tab->selected_import_ids().isEmpty());
        // The menu was hidden above, so a visible one could only come from the call just made.
        QVERIFY(!h.tab->context_menu->isVisible());
    }

    void seven_runs_list_five_names() {
        import_files(7);
        // Seven runs with three bookings make 21; taking away the one with the lowest id leaves
        // 20. The question must count existing bookings, as the stored import numbers would still
        // add up to 21.
        database::execute(QStringLiteral("DELETE FROM transactions WHERE id IN (SELECT MIN(id) FROM transactions)"));
        Harness h;
        h.table()->selectAll();
        // No ends the run after the question, so the history holds exactly one prompt.
        prompts::answer_question(QMessageBox::No);
        h.tab->delete_selected_imports();
        QCOMPARE(prompts::history().size(), size_t(1));
        QCOMPARE(prompts::history().front().text,
                 DELETE_QUESTION.arg(QStringLiteral("7"),
                                     QStringLiteral("datei_7.csv, datei_6.csv, datei_5.csv, datei_4.csv, "
                                                    "datei_3.csv, ..."),
                                     QStringLiteral("20")));
    }

    void answering_no_changes_nothing() {
        import_files(2);
        Harness h;
        // Row counts of the tables before the click, to show afterwards that No left them all as
        // they were.
        const auto before = test_support::table_counts();
        h.select_files({QStringLiteral("datei_1.csv")});
        prompts::answer_question(QMessageBox::No);
        QTest::mouseClick(h.tab->delete_button, Qt::LeftButton);
        QCOMPARE(prompts::history().size(), size_t(1));
        QCOMPARE(test_support::table_counts(), before);
        QCOMPARE(h.refresh_all_calls, 0);
        QCOMPARE(h.table()->rowCount(), 2);
    }

    void nothing_selected_shows_hint() {
        import_files(1);
        Harness h;
        // Makes sure of an empty selection, whatever the tab selects on loading.
        h.table()->clearSelection();
        QTest::mouseClick(h.tab->delete_button, Qt::LeftButton);
        // No answer is prepared: the hint must be the only prompt, with no delete question after
        // it.
        QCOMPARE(prompts::history().size(), size_t(1));
        QCOMPARE(prompts::history().front().kind, prompts::Kind::Information);
        QCOMPARE(prompts::history().front().title, QStringLiteral("Keine Auswahl"));
        QCOMPARE(prompts::history().front().text, QStringLiteral("Bitte zuerst mindestens einen Import auswählen."));
    }

    void run_without_bookings_and_split_bookings() {
        import_files(2);
        // datei_1: bookings deleted by hand; datei_2: one booking split.
        database::execute(
            QStringLiteral("DELETE FROM transactions WHERE import_id = (SELECT id FROM imports "
                           "WHERE file_name = 'datei_1.csv')"));
        const auto booking = database::fetch_one(
            QStringLiteral("SELECT t.id, t.amount FROM transactions t JOIN imports i ON i.id = t.import_id "
                           "WHERE i.file_name = 'datei_2.csv' ORDER BY t.id LIMIT 1"));
        // The optional is read with booking-> below, which is only valid if a row was found.
        QVERIFY(booking.has_value());
        const qint64 food = reporting_fixture::add_category(QStringLiteral("Teil"), QStringLiteral("expense"));
        // A single split row carrying the full amount of its booking. It refers to the booking, so
        // deleting the run has to remove it as well.
        database::execute(QStringLiteral("INSERT INTO transaction_splits (transaction_id, category_id, amount) "
                                         "VALUES (?, ?, ?)"),
                          {booking->at(0), food, booking->at(1)});
        Harness h;
        h.select_files({QStringLiteral("datei_1.csv")});
        prompts::answer_question(QMessageBox::Yes);
        h.tab->delete_selected_imports();
        // A run without bookings can still be deleted; it is reported as 1 import and 0 bookings.
        QCOMPARE(prompts::history().back().text, QStringLiteral("Gelöschte Importe: 1\nGelöschte Buchungen: 0"));
        QCOMPARE(h.files(), QStringList{QStringLiteral("datei_2.csv")});

        // Drops the prompts of the first deletion, so the checks below see only those of the
        // second.
        prompts::clear();
        h.select_files({QStringLiteral("datei_2.csv")});
        prompts::answer_question(QMessageBox::Yes);
        h.tab->delete_selected_imports();
        // The split booking counts once: 3 bookings, not 4 with its split row.
        QCOMPARE(prompts::history().back().text, QStringLiteral("Gelöschte Importe: 1\nGelöschte Buchungen: 3"));
        QCOMPARE(test_support::count_rows(QStringLiteral("transaction_splits")), qint64(0));
        QCOMPARE(h.table()->rowCount(), 0);
    }

    void screenshots() {
        const QString target = qEnvironmentVariable("SALDARIUM_SCREENSHOT_DIR");
        // Leaves the test as skipped, so a normal run writes no image files.
        if (target.isEmpty()) QSKIP("set SALDARIUM_SCREENSHOT_DIR to write screenshots");
        import_files(4);
        reporting_fixture::add_import(std::nullopt, QStringLiteral("2026-03-17T10:15:30"));
        Harness h;
        h.tab->resize(1400, 700);
        h.tab->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.tab.get()));
        h.select_files({QStringLiteral("datei_2.csv")});
        // QPixmap::save does not create folders; it returns false if the target is missing, and
        // the test fails.
        QVERIFY(h.tab->grab().save(target + QStringLiteral("/imports_tab.png")));
    }
};

// Supplies main() with a QApplication, which widgets need, and runs the private slots in the order
// they are declared.
QTEST_MAIN(TestImportsTab)
#include "test_imports_tab.moc"
