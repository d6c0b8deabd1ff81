// The bookings tab, driven offscreen: periods, filters, sorting, setting
// categories, splitting, deleting, the row menu and the stored column layout.
#include "app/clock.h"
#include "app/database.h"
#include "app/help_content.h"
#include "app/import_service.h"
#include "app/transactions_columns.h"
#include "app/ui/dialogs/add_rule_dialog.h"
#include "app/ui/dialogs/assign_category_dialog.h"
#include "app/ui/dialogs/booking_details_dialog.h"
#include "app/ui/dialogs/split_transaction_dialog.h"
#include "app/ui/main_window/choice_boxes.h"
#include "app/ui/main_window/date_field.h"
#include "app/ui/main_window/transactions_model.h"
#include "app/ui/main_window/transactions_tab.h"
#include "app/ui/prompts.h"
#include "app/ui/style.h"
#include "bookings_fixture.h"
#include "support/test_support.h"
#include "support/widget_reading.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

using namespace bookings_fixture;
namespace cols = transactions_columns;

namespace {

// Builds a bookings tab over a data folder filled by the test, acts on its widgets and compares
// table, labels, database and stored settings. Replies to dialogs and popup menus are queued
// before the action that opens them, because that action returns only after they have closed.
// Helpers address columns by key and bookings by id, so the checks hold after sorting or moving
// columns. The message history is shared by the whole run, so init clears it before each test.
// Layout tests destroy one tab and build another over the same folder to see what was stored.
int column_of(const char* key) { return cols::column_index(QString::fromLatin1(key)); }

// One cell of the bookings table, read through its model as the view reads it.
struct Cell {
    // A QModelIndex is only good until the model changes, so read a Cell at once and fetch a new
    // one after a refresh, sort or edit.
    QModelIndex index;
    QString text() const { return index.data().toString(); }
    int textAlignment() const { return index.data(Qt::TextAlignmentRole).toInt(); }
};

Cell cell_at(const QTableView* table, int row, int column) { return {table->model()->index(row, column)}; }
using widget_reading::row_count;

// Holds the tab together with the number of times it reported a change through its callback. Tests
// compare the count to see that an edit reports once and that a refused one does not report.
struct TabUnderTest {
    std::unique_ptr<TransactionsTab> tab;
    int callbacks = 0;
};

std::unique_ptr<TabUnderTest> make_tab(QSize size = QSize(1500, 860)) {
    auto made = std::make_unique<TabUnderTest>();
    // The callback keeps this address. The object lives on the heap, so returning the unique_ptr
    // moves only the pointer and the address stays good as long as the caller keeps the result.
    TabUnderTest* raw = made.get();
    made->tab = std::make_unique<TransactionsTab>([raw] { ++raw->callbacks; });
    made->tab->resize(size);
    made->tab->show();
    // Handles the events that resize and show have posted, so that tests can read positions and
    // visibility straight away.
    QCoreApplication::processEvents();
    return made;
}

// Collects one column from the first row to the last in the order the table shows now, so
// comparing the result checks the sorting as well as the texts.
QStringList texts(TransactionsTab& tab, const char* key) {
    QStringList result;
    for (int row = 0; row < row_count(tab.table); ++row) {
        const Cell cell = cell_at(tab.table, row, column_of(key));
        // An index the model does not accept gives a marker instead of an empty text, so a missing
        // cell cannot pass for a booking without a value.
        result << (cell.index.isValid() ? cell.text() : QStringLiteral("<none>"));
    }
    return result;
}

// Copies the ids into a QList in row order. Comparing with a literal list therefore checks which
// bookings are listed and also how they are sorted.
QList<qint64> listed(TransactionsTab& tab) {
    QList<qint64> ids;
    for (const qint64 id : tab.visible_transaction_ids()) ids << id;
    return ids;
}

// The ids come in the row order of the table and not in the order they were selected. Tests that
// do not care about the order sort both sides first.
QList<qint64> selected(TransactionsTab& tab) {
    QList<qint64> ids;
    for (const qint64 id : tab.selected_transaction_ids()) ids << id;
    return ids;
}

// Searches the id texts in column 0 of the model. It reads the model and not the view, so it also
// works when the ID column is hidden or shown elsewhere. The result is -1 when the booking is not
// listed.
int row_of(TransactionsTab& tab, qint64 id) {
    for (int row = 0; row < row_count(tab.table); ++row) {
        if (cell_at(tab.table, row, 0).text().toLongLong() == id) return row;
    }
    return -1;
}

// Replaces the selection with the given bookings. The ids must be listed at the moment, because a
// row is looked up for each of them.
void select_ids(TransactionsTab& tab, const QList<qint64>& ids) {
    tab.table->clearSelection();
    for (const qint64 id : ids) {
        const int row = row_of(tab, id);
        QVERIFY(row >= 0);
        QAbstractItemModel* model = tab.table->model();
        // The range runs from the first to the last column, since selecting through the selection
        // model does not widen a cell to its row as a mouse click in the view does. Without Clear
        // in the flags the rows add up over the loop.
        tab.table->selectionModel()->select(
            QItemSelection(model->index(row, 0), model->index(row, model->columnCount() - 1)),
            QItemSelectionModel::Select);
    }
}

// Sets a filter box to the entry that carries this id, or without an id to entry 0, which stands
// for all. This alone does not refresh the table.
void choose(QComboBox* combo, std::optional<qint64> id) {
    const int index = id ? combo->findData(QVariant::fromValue<qint64>(*id)) : 0;
    QVERIFY(index >= 0);
    combo->setCurrentIndex(index);
}

void choose_period(TransactionsTab& tab, const QString& key) {
    // Changing the period refreshes the tab by itself, unlike the other filters. Choosing the
    // period that is already set changes no index and so triggers nothing.
    tab.period_combo->setCurrentIndex(tab.period_combo->findData(key));
}

// Clicks the header of a column until it is sorted in `order`.
void sort_by(TransactionsTab& tab, int logical, Qt::SortOrder order) {
    QHeaderView* header = tab.table->horizontalHeader();
    // The click goes to a pixel of the header, so the column has to be scrolled into view first.
    tab.ensure_column_visible(logical);
    QCoreApplication::processEvents();
    // Two clicks are enough: the first makes the column the sorted one in some direction or turns
    // its direction, the second turns it again.
    for (int click = 0; click < 2; ++click) {
        // Aims at the middle of the section, away from its borders, where pressing the mouse would
        // start resizing the column.
        const QPoint at(header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        if (header->sortIndicatorSection() == logical && header->sortIndicatorOrder() == order) return;
    }
    QFAIL("header click did not sort as asked");
}

// Answers the next modal dialog (an AssignCategoryDialog) with the category.
void answer_category(qint64 category_id) {
    // The lambda takes the id by value because it runs later, when the dialog opens and this
    // function has long returned.
    prompts::answer_dialog([category_id](QDialog& dialog) {
        auto* assign = qobject_cast<AssignCategoryDialog*>(&dialog);
        // A dialog of another class is rejected, so a wrong dialog shows up as a missing change in
        // the test.
        if (!assign) return int(QDialog::Rejected);
        assign->category_combo->setCurrentIndex(
            assign->category_combo->findData(QVariant::fromValue<qlonglong>(category_id)));
        // Clicks OK instead of returning Accepted, so the dialog's own handling of the button runs
        // and its result is the one passed back.
        assign->button_box->button(QDialogButtonBox::Ok)->click();
        return assign->result();
    });
}

// Answers the next split dialog with these parts (category, amount);
// `started_with` receives the amounts the dialog opened with.
void answer_split(const QList<QPair<qint64, double>>& parts, QList<double>* started_with = nullptr) {
    // parts is copied into the lambda, but started_with is only a pointer: the caller's list must
    // still exist when the dialog opens.
    prompts::answer_dialog([parts, started_with](QDialog& dialog) {
        auto* split = qobject_cast<SplitTransactionDialog*>(&dialog);
        if (!split) return int(QDialog::Rejected);
        if (started_with) {
            started_with->clear();
            // Read before the rows are added, removed or filled below, so these are the amounts
            // the dialog itself proposed.
            for (const auto& part : split->get_rows()) *started_with << part.amount;
        }
        while (split->parts_table->rowCount() < parts.size()) split->add_row();
        while (split->parts_table->rowCount() > parts.size()) split->remove_row();
        // The row count now equals the number of parts, so each part has its row: the category box
        // in column 0 and the amount field in column 1.
        for (int row = 0; row < parts.size(); ++row) {
            auto* combo = qobject_cast<QComboBox*>(split->parts_table->cellWidget(row, 0));
            combo->setCurrentIndex(combo->findData(QVariant::fromValue<qlonglong>(parts[row].first)));
            qobject_cast<QDoubleSpinBox*>(split->parts_table->cellWidget(row, 1))->setValue(parts[row].second);
        }
        split->button_box->button(QDialogButtonBox::Ok)->click();
        return split->result();
    });
}

// Runs `handler` on the next popup menu once it is open, then closes it.
// `seen` tells whether a popup opened at all.
void on_next_popup(const std::function<void(QMenu&)>& handler, bool* seen = nullptr) {
    // Set back on each call, so one variable can serve several popups in a test and a popup that
    // does not open leaves it false.
    if (seen) *seen = false;
    // Opening a menu blocks until it is closed. The zero timer fires inside the menu's own event
    // loop and so reaches the menu while it is open. If no menu opens, it fires the next time
    // events are handled and finds nothing.
    QTimer::singleShot(0, [handler, seen] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        if (seen) *seen = true;
        handler(*menu);
        // An open submenu is the active popup and has to be closed first. Closing the menu
        // afterwards ends the blocking call that opened it.
        if (QApplication::activePopupWidget()) QApplication::activePopupWidget()->close();
        menu->close();
    });
}

// Looks only at the entries of this menu itself and not into submenus. Categories sit in a submenu
// and are found with category_entry.
QAction* action_named(QMenu& menu, const QString& object_name) {
    for (QAction* action : menu.actions()) {
        if (action->objectName() == object_name) return action;
    }
    return nullptr;
}

// Finds the submenu by its object name and the entry by the text the user reads. The result is
// null when the submenu or the category is missing.
QAction* category_entry(QMenu& menu, const QString& path) {
    auto* sub = menu.findChild<QMenu*>(QStringLiteral("transactions_row_menu_categories"));
    if (!sub) return nullptr;
    for (QAction* action : sub->actions()) {
        if (action->text() == path) return action;
    }
    return nullptr;
}

// A point inside the booking's row, 10 pixels from the left and halfway down, in the coordinates
// of the table's viewport. The booking must be listed.
QPoint row_point(TransactionsTab& tab, qint64 id) {
    const int row = row_of(tab, id);
    return QPoint(10, tab.table->rowViewportPosition(row) + tab.table->rowHeight(row) / 2);
}

// The comma-separated bank statement of the fixtures, or (`path` given) a copy
// of it with its booking lines in reverse order: the same bookings in a file
// that was not imported yet.
import_service::ImportResult import_fixture(const QString& reversed_copy = QString()) {
    import_service::ImportOptions options;
    // The fixture separates its fields with commas, so the separator is given explicitly.
    options.separator = QStringLiteral(",");
    QString path = test_support::fixture_path(QStringLiteral("bank_comma.csv"));
    if (!reversed_copy.isEmpty()) {
        // The header line must stay on top, so only the lines after it are reversed: header, 1, 2,
        // 3 becomes header, 3, 2, 1.
        QList<QByteArray> lines = test_support::read_file(path).split('\n');
        while (!lines.isEmpty() && lines.back().trimmed().isEmpty()) lines.removeLast();
        // Takes the header out of the list, so the loop below sees booking lines only. Blank lines
        // at the end are gone by then and cannot end up right under the header.
        QByteArray bytes = lines.takeFirst() + '\n';
        for (auto it = lines.crbegin(); it != lines.crend(); ++it) bytes += *it + '\n';
        test_support::write_file(reversed_copy, bytes);
        path = reversed_copy;
    }
    return import_service::import_csv(path, options);
}

// Reads a setting as text. A setting that was not stored gives an empty text here, so tests that
// need to know whether anything was stored ask get_setting for isNull instead.
QString setting(const QString& key) { return database::get_setting(key).toString(); }

// Saved for looking at, only when SALDARIUM_SCREENSHOT_DIR is set.
void widget_test_shot(QWidget* widget, const QString& name) {
    const QString dir = qEnvironmentVariable("SALDARIUM_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    // Creates the folder with its parents when it is missing, since saving an image does not
    // create folders.
    QDir().mkpath(dir);
    widget->grab().save(QDir(dir).filePath(name));
}

// Null as long as nothing was shown. The pointer leads into the history itself, so read it before
// another message is added or the history is cleared.
const prompts::Shown* last_shown() { return prompts::history().empty() ? nullptr : &prompts::history().back(); }

}  // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills a
// table, and the slot of the same name without that ending runs once per row of it. init and
// cleanup run around each of these runs, so every row starts with an empty message history and the
// same clock.
class TestTransactionsTab : public QObject {
    Q_OBJECT
private slots:
    // The sum under the table adds euros only and says what it left out.
    void sum_leaves_other_currencies_out() {
        test_support::DataFolder folder;
        book(QStringLiteral("2026-01-10"), -20.0);
        const qint64 dollars = book(QStringLiteral("2026-01-11"), -55.0);
        // The currency is changed directly in the database after booking. It happens before the
        // tab is built, so the first listing already shows the dollar booking.
        database::execute(QStringLiteral("UPDATE transactions SET currency = 'USD' WHERE id = ?"), {dollars});
        auto t = make_tab();
        // Both bookings count, but only the -20,00 in euros is summed. Adding the -55,00 dollars
        // would show -75,00.
        QCOMPARE(t->tab->summary_label->text(),
                 QStringLiteral("2 Buchungen \u00B7 Summe -20,00 € (ohne 1 Buchung in anderer Währung)"));
    }

    void initTestCase() {
        // The tests compare widths, positions and scroll ranges, which depend on fonts and
        // margins, so the application's style sheet is applied before any tab is built.
        qApp->setStyleSheet(style::APP_STYLESHEET);
        prompts::set_scripted(true);
    }
    void init() {
        prompts::clear();
        // Pins today to 15 February 2026. The default custom range, the presets and the expected
        // dates in the tests are worked out from this day.
        appclock::set_fixed(QDateTime(QDate(2026, 2, 15), QTime(10, 0)));
    }
    // Qt Test calls this after a failed test too, so a pinned time does not stay behind for what
    // runs next.
    void cleanup() { appclock::reset(); }

    void controls_and_table() {
        test_support::DataFolder folder;
        auto t = make_tab();
        TransactionsTab& tab = *t->tab;
        QCOMPARE(tab.search_edit->placeholderText(),
                 QStringLiteral("Suche in Name, IBAN, BIC, Buchungstext oder Verwendungszweck"));
        QVERIFY(tab.search_edit->isClearButtonEnabled());
        QCOMPARE(tab.category_filter->itemText(0), QStringLiteral("Alle Kategorien"));
        QCOMPARE(tab.account_filter->itemText(0), QStringLiteral("Alle Konten"));
        QStringList presets, keys;
        for (int i = 0; i < tab.period_combo->count(); ++i) {
            presets << tab.period_combo->itemText(i);
            keys << tab.period_combo->itemData(i).toString();
        }
        // Texts and keys are compared separately: the user reads the German text, while the tab
        // and choose_period go by the key stored with each entry.
        QCOMPARE(presets, QStringList({"Alle", "Aktueller Monat", "Letzter Monat", "Aktuelles Quartal",
                                       "Letztes Quartal", "Aktuelles Jahr", "Letztes Jahr", "Benutzerdefiniert"}));
        QCOMPARE(keys, QStringList({"all", "current_month", "last_month", "current_quarter", "last_quarter",
                                    "current_year", "last_year", "custom"}));
        QCOMPARE(tab.current_period_mode(), QStringLiteral("all"));
        // The custom date fields exist from the start and already hold a range, but they are shown
        // only while the period is "custom".
        QVERIFY(!tab.custom_range_label->isVisible());
        QVERIFY(!tab.date_from_edit->isVisible());
        QVERIFY(!tab.date_to_edit->isVisible());
        // The range proposed first runs from the start of the current year to today, here 1
        // January to 15 February 2026.
        QCOMPARE(tab.date_from_edit->date(), QDate(2026, 1, 1));
        QCOMPARE(tab.date_to_edit->date(), QDate(2026, 2, 15));
        QCOMPARE(tab.date_from_edit->displayFormat(), QStringLiteral("dd.MM.yyyy"));
        QVERIFY(tab.date_from_edit->calendarPopup());

        QCOMPARE(tab.filter_button->text(), QStringLiteral("Filtern"));
        QCOMPARE(tab.filter_button->property("success").toString(), QStringLiteral("true"));
        QCOMPARE(tab.reset_button->property("secondary").toString(), QStringLiteral("true"));
        QCOMPARE(tab.assign_button->text(), QStringLiteral("Kategorie setzen"));
        QCOMPARE(tab.assign_button->property("success").toString(), QStringLiteral("true"));
        QCOMPARE(tab.split_button->text(), QStringLiteral("Buchung aufteilen"));
        QCOMPARE(tab.assign_filtered_button->text(), QStringLiteral("Kategorie für gefilterte Buchungen setzen"));
        QCOMPARE(tab.columns_button->text(), QStringLiteral("Spalten"));
        QCOMPARE(
            tab.columns_button->toolTip(),
            QStringLiteral("Spalten ein-/ausblenden oder die Reihenfolge per Drag-and-drop im Tabellenkopf ändern."));
        // The two "?" side by side: each tooltip names its topic.
        QCOMPARE(tab.findChild<QToolButton*>(QStringLiteral("helpButton_transactions_basic"))->toolTip(),
                 QStringLiteral("Hilfe: Buchungen"));
        QCOMPARE(tab.findChild<QToolButton*>(QStringLiteral("helpButton_split_booking"))->toolTip(),
                 QStringLiteral("Hilfe: Buchung aufteilen"));
        QCOMPARE(tab.summary_label->text(), QStringLiteral("0 Buchungen \u00B7 Summe 0,00 €"));

        QTableView* table = tab.table;
        QCOMPARE(table->model()->columnCount(), 15);
        // The model's columns must stand in the order of cols::COLUMNS, because column_of turns a
        // key into an index of that table and uses it on the model.
        for (int column = 0; column < 15; ++column)
            QCOMPARE(table->model()->headerData(column, Qt::Horizontal).toString(),
                     cols::COLUMNS[size_t(column)].header);
        QVERIFY(table->isSortingEnabled());
        // Newest first, by booking day.
        QCOMPARE(table->horizontalHeader()->sortIndicatorSection(), column_of("booking_date"));
        QCOMPARE(table->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(table->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(!table->verticalHeader()->isVisible());
        QCOMPARE(table->minimumHeight(), 300);
        QVERIFY(table->horizontalHeader()->sectionsMovable());
        // With a stretched last section the header would widen that column by itself, and its
        // width would no longer be the fitted or dragged one.
        QVERIFY(!table->horizontalHeader()->stretchLastSection());
        // A custom policy makes table and header ask for a menu through a signal. The tests call
        // the matching show_ methods directly.
        QCOMPARE(table->contextMenuPolicy(), Qt::CustomContextMenu);
        QCOMPARE(table->horizontalHeader()->contextMenuPolicy(), Qt::CustomContextMenu);
        QCOMPARE(row_count(table), 0);
    }

    void rows_show_bookings_newest_first() {
        test_support::DataFolder folder;
        const qint64 food = category_id(QStringLiteral("Lebensmittel"));
        Booking b;
        b.booking_date = QStringLiteral("2026-01-05");
        b.value_date = QStringLiteral("2026-01-06");
        b.amount = -1234.5;
        // The tags are part of the name on purpose: the cell must show them as typed and not turn
        // them into bold text.
        b.party_name = QStringLiteral("Bäckerei <b>Müller</b>");
        b.balance_after = 100.0;
        b.category_id = food;
        const qint64 first = add_booking(b);
        // The bookings are entered in another order than the expected one, so the listing cannot
        // come out right by insertion order alone.
        const qint64 second = book(QStringLiteral("2025-12-30"), 20.0);
        const qint64 split = book(QStringLiteral("2026-01-01"), -50.0);
        // The parts add up to the booking: -20,00 and -30,00 make -50,00. The category cell lists
        // their names in the order given by the second argument.
        add_split(split, 1, food, -20.0);
        add_split(split, 2, category_id(QStringLiteral("Drogerie")), -30.0);
        auto t = make_tab();
        TransactionsTab& tab = *t->tab;
        QCOMPARE(listed(tab), QList<qint64>({first, split, second}));  // by booking day, newest first
        const int row = row_of(tab, first);
        auto cell = [&](const char* key) { return cell_at(tab.table, row, column_of(key)); };
        QCOMPARE(cell("booking_date").text(), QStringLiteral("05.01.2026"));
        QCOMPARE(cell("value_date").text(), QStringLiteral("06.01.2026"));
        QCOMPARE(cell("party_name").text(), QStringLiteral("Bäckerei <b>Müller</b>"));
        QCOMPARE(cell("amount").text(), QStringLiteral("-1.234,50 €"));
        // The alignment is compared as a whole number, so the amount must be right-aligned and
        // centred vertically at the same time.
        QCOMPARE(cell("amount").textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
        QCOMPARE(cell("balance_after").text(), QStringLiteral("100,00 €"));
        QCOMPARE(cell("account_name").text(), QStringLiteral("Standardkonto"));
        QCOMPARE(cell("category_name").text(), QStringLiteral("Lebensmittel"));
        QCOMPARE(cell("manual_changed").text(), QStringLiteral("nein"));
        QCOMPARE(cell("split_count").text(), QStringLiteral("0"));
        // This booking was entered without a balance: its cell stays empty and does not show 0,00
        // €.
        QCOMPARE(cell_at(tab.table, row_of(tab, second), column_of("balance_after")).text(), QString());
        const int split_row = row_of(tab, split);
        QCOMPARE(cell_at(tab.table, split_row, column_of("category_name")).text(),
                 QStringLiteral("Aufgeteilt: Lebensmittel, Drogerie"));
        QCOMPARE(cell_at(tab.table, split_row, column_of("split_count")).text(), QStringLiteral("2"));
        // Scrolled to the far left after the event loop turned.
        QTRY_COMPARE(tab.table->horizontalScrollBar()->value(), 0);
    }

    void period_bounds_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        // One row per preset: the box reaches the shared bounds (their date arithmetic: test_period_bounds).
        const QDate feb15(2026, 2, 15);
        // "all" has no bounds. An empty text in this table stands for a bound that is absent.
        QTest::newRow("all") << feb15 << "all" << QString() << QString();
        // In February the last quarter lies in the year before, so this row also covers the step
        // across the turn of the year.
        QTest::newRow("15.02. last quarter") << feb15 << "last_quarter"
                                             << "2025-10-01"
                                             << "2025-12-31";
        QTest::newRow("15.02. last month") << feb15 << "last_month"
                                           << "2026-01-01"
                                           << "2026-01-31";
        QTest::newRow("15.02. current month") << feb15 << "current_month"
                                              << "2026-02-01"
                                              << "2026-02-15";
        // A current period ends today and not at the end of the quarter: 15 February and not 31
        // March.
        QTest::newRow("15.02. current quarter") << feb15 << "current_quarter"
                                                << "2026-01-01"
                                                << "2026-02-15";
        QTest::newRow("current year") << feb15 << "current_year"
                                      << "2026-01-01"
                                      << "2026-02-15";
        QTest::newRow("last year") << feb15 << "last_year"
                                   << "2025-01-01"
                                   << "2025-12-31";
    }
    void period_bounds() {
        QFETCH(QDate, today);
        QFETCH(QString, preset);
        QFETCH(QString, first);
        QFETCH(QString, last);
        test_support::DataFolder folder;
        auto t = make_tab();
        choose_period(*t->tab, preset);
        // The clock is set again after the preset was chosen. At one minute to midnight the bounds
        // must still name the same day, so the time of day plays no part.
        appclock::set_fixed(QDateTime(today, QTime(23, 59)));
        const auto bounds = t->tab->_period_bounds();
        QCOMPARE(bounds.first.value_or(QString()), first);
        // value_or alone could not tell an absent bound from an empty text, so its presence is
        // checked separately.
        QCOMPARE(bounds.first.has_value(), !first.isEmpty());
        QCOMPARE(bounds.second.value_or(QString()), last);
        // The two accessors must give what _period_bounds gives, so the bounds have one meaning
        // wherever they are read.
        QCOMPARE(t->tab->current_date_from(), bounds.first);
        QCOMPARE(t->tab->current_date_to(), bounds.second);
    }

    void custom_period_and_booking_day() {
        test_support::DataFolder folder;
        const qint64 inside = book(QStringLiteral("2026-01-10"), -1.0);
        const qint64 outside = book(QStringLiteral("2025-12-20"), -2.0);
        Booking late;  // booked before the period, valued inside it
        // Booking day 31 December 2025 and value day 2 January 2026 fall into different years, so
        // the result shows which of the two days the period filter goes by.
        late.booking_date = QStringLiteral("2025-12-31");
        late.value_date = QStringLiteral("2026-01-02");
        const qint64 valued_inside = add_booking(late);
        Booking undated;
        // Without a booking day the booking belongs to no period, even though its value day lies
        // in January 2026. Only "all" lists it.
        undated.booking_date.reset();
        undated.value_date = QStringLiteral("2026-01-05");
        const qint64 no_booking_day = add_booking(undated);
        auto t = make_tab();
        TransactionsTab& tab = *t->tab;
        QCOMPARE(listed(tab).size(), 4);

        // Start and end are entered the wrong way round on purpose: 31 January to 1 January. The
        // bounds must come out in order, starting with 2026-01-01.
        tab.date_from_edit->setDate(QDate(2026, 1, 31));
        tab.date_to_edit->setDate(QDate(2026, 1, 1));
        choose_period(tab, QStringLiteral("custom"));  // the change refreshes
        QVERIFY(tab.date_from_edit->isVisible());
        QVERIFY(tab.custom_range_label->isVisible());
        QCOMPARE(tab._period_bounds().first, std::optional<QString>(QStringLiteral("2026-01-01")));
        // Only the booking of 10 January is left. The one with its value day in January and the
        // one without a booking day are both out.
        QCOMPARE(listed(tab), QList<qint64>({inside}));

        tab.date_from_edit->setDate(QDate(2026, 1, 1));
        tab.date_to_edit->setDate(QDate(2026, 1, 31));
        // New dates alone do not change the listing, so the refresh is asked for here.
        tab.refresh();
        QCOMPARE(listed(tab), QList<qint64>({inside}));

        choose_period(tab, QStringLiteral("current_year"));
        QVERIFY(!tab.date_from_edit->isVisible());
        QCOMPARE(listed(tab), QList<qint64>({inside}));
        choose_period(tab, QStringLiteral("last_year"));
        // Last year lists the booking of 31 December although its value day is in January, and
        // before the one of 20 December because newer days come first.
        QCOMPARE(listed(tab), QList<qint64>({valued_inside, outside}));
        choose_period(tab, QStringLiteral("all"));
        QVERIFY(listed(tab).contains(no_booking_day));
    }

    // A typed date arrives as typed, whatever date the field held before.
    void typed_dates_are_taken_as_typed_data() {
        QTest::addColumn<QDate>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("expected");
        // Typed piece by piece, the day 31 would meet the February still in the field and could be
        // cut to 28. The row checks that the date is taken as a whole.
        QTest::newRow("31.12. into February") << QDate(2025, 2, 15) << "31.12.2023" << QDate(2023, 12, 31);
        // 29 February exists only in the typed year 2024 and not in 2025, the year the field held
        // before.
        QTest::newRow("29.02. of a leap year") << QDate(2025, 3, 15) << "29.02.2024" << QDate(2024, 2, 29);
        // The step goes from a day 31 to a month with 30 days, so the old day must not be carried
        // into the new month.
        QTest::newRow("30.04. into January") << QDate(2025, 1, 31) << "30.04.2025" << QDate(2025, 4, 30);
    }
    void typed_dates_are_taken_as_typed() {
        QFETCH(QDate, before);
        QFETCH(QString, typed);
        QFETCH(QDate, expected);
        test_support::DataFolder folder;
        auto t = make_tab();
        TransactionsTab& tab = *t->tab;
        choose_period(tab, QStringLiteral("custom"));
        // Keyboard input needs a window that is really on screen, so the test waits for it.
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        for (QDateEdit* edit : {tab.date_from_edit, tab.date_to_edit}) {
            edit->setDate(before);
            edit->setFocus();
            // Puts the cursor on the day, so that Ctrl+A has to widen the selection from one part
            // to the whole text.
            edit->setCurrentSection(QDateTimeEdit::DaySection);
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit, typed);
            // Leaving the field with Tab is what makes it take the typed text.
            QTest::keyClick(edit, Qt::Key_Tab);
            QCOMPARE(edit->date(), expected);
            QCOMPARE(edit->text(), typed);
        }
        QCOMPARE(tab.date_from_edit->objectName(), QStringLiteral("transactions_date_from"));
        QCOMPARE(tab.date_to_edit->objectName(), QStringLiteral("transactions_date_to"));
        const QString iso = expected.toString(Qt::ISODate);
        // Both fields now hold the same day. That is a valid period of one day, and both bounds
        // name it.
        QCOMPARE(tab._period_bounds(), std::make_pair(std::optional<QString>(iso), std::optional<QString>(iso)));
    }

    // The "von" field reached with Tab from the period box, typed over as a whole:
    // the date is taken on leaving, the filter uses it only on "Filtern".
    void tab_into_the_period_and_type_data() {
        QTest::addColumn<QString>("from_typed");
        QTest::addColumn<QString>("to_typed");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<bool>("from_refused");
        QTest::newRow("both typed") << "20.02.2022"
                                    << "31.03.2022" << QDate(2022, 2, 20) << QDate(2022, 3, 31) << false;
        // Day and month may be typed without a leading zero: 1.2.2022 is 1 February 2022, in the
        // order day, month, year.
        QTest::newRow("short forms") << "1.2.2022"
                                     << "5.3.2022" << QDate(2022, 2, 1) << QDate(2022, 3, 5) << false;
        // 30 February does not exist, so the field goes back to 1 January 2026, the date it held
        // before. The end date is typed correctly and is still taken.
        QTest::newRow("no such day") << "30.02.2022"
                                     << "31.03.2026" << QDate(2026, 1, 1) << QDate(2026, 3, 31) << true;
    }
    void tab_into_the_period_and_type() {
        QFETCH(QString, from_typed);
        QFETCH(QString, to_typed);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(bool, from_refused);
        test_support::DataFolder folder;
        auto t = make_tab();
        TransactionsTab& tab = *t->tab;
        choose_period(tab, QStringLiteral("custom"));
        // Only an active window passes the focus on with Tab, so the window is made active and the
        // test waits for that.
        QApplication::setActiveWindow(&tab);
        QVERIFY(QTest::qWaitForWindowActive(&tab));
        tab.period_combo->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(tab.period_combo, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), tab.date_from_edit);
        // Nothing is selected by the test here: typing must replace the whole old date just
        // because the field was reached with Tab.
        QTest::keyClicks(tab.date_from_edit, from_typed);
        QCOMPARE(tab.date_from_edit->date(), QDate(2026, 1, 1));  // nothing taken while typing
        QTest::keyClick(tab.date_from_edit, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), tab.date_to_edit);
        QTest::keyClicks(tab.date_to_edit, to_typed);
        // Return takes the typed end date as Tab does, but without moving on to another field.
        QTest::keyClick(tab.date_to_edit, Qt::Key_Return);
        QCOMPARE(tab.date_from_edit->date(), from);
        QCOMPARE(tab.date_to_edit->date(), to);
        const auto* from_field = qobject_cast<DateField*>(tab.date_from_edit);
        QVERIFY(from_field);
        // The field keeps a message only when it refused the text. After a date it could read, the
        // message must be empty.
        QCOMPARE(!from_field->input_error().isEmpty(), from_refused);
        QTest::mouseClick(tab.filter_button, Qt::LeftButton);
        QCOMPARE(tab._period_bounds(), std::make_pair(std::optional<QString>(from.toString(Qt::ISODate)),
                                                      std::optional<QString>(to.toString(Qt::ISODate))));
    }

    void category_filter_matches_own_category_and_parts() {
        test_support::DataFolder folder;
        const qint64 food = category_id(QStringLiteral("Lebensmittel"));
        // A subcategory of the filtered category. Filtering by the parent must leave its bookings
        // out.
        const qint64 sub = add_category(QStringLiteral("Supermarkt"), QStringLiteral("expense"), food);
        const qint64 own = book(QStringLiteral("2026-01-02"), -5.0, food);
        const qint64 of_sub = book(QStringLiteral("2026-01-03"), -6.0, sub);
        const qint64 split = book(QStringLiteral("2026-01-04"), -50.0);
        add_split(split, 1, category_id(QStringLiteral("Drogerie")), -20.0);
        add_split(split, 2, food, -30.0);
        // A booking in an unrelated category, so that a filter that does nothing would show four
        // rows and not pass.
        book(QStringLiteral("2026-01-05"), -7.0, category_id(QStringLiteral("Tanken")));
        auto t = make_tab();
        TransactionsTab& tab = *t->tab;
        choose(tab.category_filter, food);
        QCOMPARE(listed(tab).size(), 4);  // no refresh without "Filtern"
        QTest::mouseClick(tab.filter_button, Qt::LeftButton);
        // The split booking is listed because one of its two parts has the category. It comes
        // first because it is two days newer.
        QCOMPARE(listed(tab), QList<qint64>({split, own}));
        QVERIFY(!listed(tab).contains(of_sub));
        choose(tab.category_filter, sub);
        tab.refresh();
        QCOMPARE(listed(tab), QList<qint64>({of_sub}));

        // Deactivated in the categories tab: the next refresh falls back to all.
        database::execute(QStringLiteral("UPDATE categories SET active = 0 WHERE id = ?"), {sub});
        tab.refresh();
        // The chosen category is no longer offered, so the box returns to entry 0, and the same
        // refresh already lists all four bookings again.
        QCOMPARE(tab.category_filter->currentIndex(), 0);
        QCOMPARE(tab.category_filter->current_category_id(), std::nullopt);
        QCOMPARE(listed(tab).size(), 4);
    }

    void search_and_account_filters() {
        test_support::DataFolder folder;
        const qint64 other_account = add_account(QStringLiteral("Vereinskasse"));
        const qint64 netto = book(QStringLiteral("2026-01-02"), -5.0, std::nullopt, QStringLiteral("NETTO Filiale"));
        Booking b;
        b.account_id = other_account;
        b.party_name = QStringLiteral("Kassenbuch");
        const qint64 cash = add_booking(b);
        auto t = make_tab();
        TransactionsTab& tab = *t->tab;
        tab.search_edit->setText(QStringLiteral("   "));
        tab.refresh();
        QCOMPARE(listed(tab).size(), 2);  // blanks are no filter

        // Blanks at both ends and small letters: the search must still find "NETTO Filiale".
        tab.search_edit->setText(QStringLiteral(" netto "));
        QCOMPARE(listed(tab).size(), 2);  // typing alone does not refresh
        // Return in the search field refreshes, so the filter button is not needed for a search.
        QTest::keyClick(tab.search_edit, Qt::Key_Return);
        QCOMPARE(listed(tab), QList<qint64>({netto}));

        tab.search_edit->clear();
        choose(tab.account_filter, other_account);
        tab.refresh();
        QCOMPARE(listed(tab), QList<qint64>({cash}));
    }

    void reset_filters_hides_custom_fields() {
        test_support::DataFolder folder;
        book(QStringLiteral("2020-01-02"), -5.0, std::nullopt, QStringLiteral("Alt"));
        book(QStringLiteral("2026-01-02"), -6.0, std::nullopt, QStringLiteral("Neu"));
        auto t = make_tab();
        TransactionsTab& tab = *t->tab;
        tab.search_edit->setText(QStringLiteral("Neu"));
        choose(tab.category_filter, category_id(QStringLiteral("Tanken")));
        tab.date_from_edit->setDate(QDate(2026, 1, 1));
        tab.date_to_edit->setDate(QDate(2026, 1, 31));
        choose_period(tab, QStringLiteral("custom"));
        // The text "Neu" matches a booking, but that booking has no category, so together with the
        // category filter nothing is left. The filters must all match.
        QCOMPARE(listed(tab).size(), 0);
        QVERIFY(tab.date_to_edit->isVisible());

        // The reset fills the table once, also when it changes the period.
        QSignalSpy fills(tab.model, &QAbstractItemModel::modelReset);
        QTest::mouseClick(tab.reset_button, Qt::LeftButton);
        QCOMPARE(fills.count(), 1);
        QCOMPARE(tab.search_edit->text(), QString());
        QCOMPARE(tab.category_filter->currentIndex(), 0);
        QCOMPARE(tab.account_filter->currentIndex(), 0);
        QCOMPARE(tab.current_period_mode(), QStringLiteral("all"));
        QVERIFY(!tab.date_from_edit->isVisible());
        QVERIFY(!tab.date_to_edit->isVisible());
        QVERIFY(!tab.custom_range_label->isVisible());
        // The hidden fields get their first range back as well: the end date moves from 31 January
        // to today, 15 February.
        QCOMPARE(tab.date_from_edit->date(), QDate(2026, 1, 1));
        QCOMPARE(tab.date_to_edit->date(), QDate(2026, 2, 15));
        QCOMPARE(listed(tab).size(), 2);
    }

    void sorting() {
        test_support::DataFolder folder;
        // One Booking is changed and added again and again. Each add writes the fields as they are
        // now, so a field that is not set again keeps the value of the booking before.
        Booking b;
        b.booking_date = QStringLiteral("2025-12-01");
        b.amount = 10.0;
        b.balance_after = 500.0;
        const qint64 ten = add_booking(b);
        b.booking_date = QStringLiteral("2026-03-05");
        b.amount = -5.0;
        // Without the reset this booking would keep the balance of 500,00 from the one before.
        b.balance_after.reset();
        const qint64 minus_five = add_booking(b);
        b.booking_date = QStringLiteral("2025-05-12");
        b.amount = 2.5;
        b.balance_after = -20.0;
        const qint64 two_half = add_booking(b);
        b.booking_date = QStringLiteral("2024-12-31");
        b.amount = 100.0;
        b.balance_after = 0.0;
        const qint64 hundred = add_booking(b);
        auto t = make_tab();
        TransactionsTab& tab = *t->tab;
        QCOMPARE(listed(tab), QList<qint64>({minus_five, ten, two_half, hundred}));  // booking day descending

        sort_by(tab, column_of("amount"), Qt::AscendingOrder);
        // The order is by number: -5, 2.5, 10, 100. Sorted as text, 100 and 10 would come before
        // 2.5.
        QCOMPARE(listed(tab), QList<qint64>({minus_five, two_half, ten, hundred}));
        sort_by(tab, column_of("balance_after"), Qt::AscendingOrder);
        // The booking without a balance comes first, even before -20,00, then 0,00 and 500,00.
        QCOMPARE(listed(tab), QList<qint64>({minus_five, two_half, hundred, ten}));
        sort_by(tab, column_of("booking_date"), Qt::AscendingOrder);
        QCOMPARE(listed(tab), QList<qint64>({hundred, two_half, ten, minus_five}));
        // The shown texts are not in alphabetical order: 31.12.2024 stands before 01.12.2025,
        // because the column sorts by the date itself.
        QCOMPARE(texts(tab, "booking_date"), QStringList({"31.12.2024", "12.05.2025", "01.12.2025", "05.03.2026"}));
        // A refresh keeps the user's last sort.
        tab.refresh();
        QCOMPARE(listed(tab), QList<qint64>({hundred, two_half, ten, minus_five}));
        sort_by(tab, column_of("booking_date"), Qt::DescendingOrder);
        QCOMPARE(listed(tab), QList<qint64>({minus_five, ten, two_half, hundred}));
    }

    // Equal keys keep their order in both directions; the selection moves with its bookings.
    void sorting_is_stable_and_keeps_the_selection() {
        test_support::DataFolder folder;
        const qint64 a = book(QStringLiteral("2026-01-01"), 5.0);
        const qint64 b = book(QStringLiteral("2026-01-02"), 1.0);
        const qint64 c = book(QStringLiteral("2026-01-03"), 5.0);
        const qint64 d = book(QStringLiteral("2026-01-04"), 1.0);
        auto t = make_tab();
        TransactionsTab& tab = *t->tab;
        // The amounts will tie in pairs: a and c have 5,00, b and d have 1,00. This starting order
        // decides how the ties must come out.
        QCOMPARE(listed(tab), QList<qint64>({d, c, b, a}));
        select_ids(tab, {c, b});
        // Makes c the current row without touching the selection. Current row and selection are
        // kept separately, so both are checked after sorting.
        tab.table->selectionModel()->setCurrentIndex(tab.table->model()->index(row_of(tab, c), 0),
                                                     QItemSelectionModel::NoUpdate);
        sort_by(tab, column_of("amount"), Qt::AscendingOrder);
        // The two 1,00 come first and keep their old order d before b. Then come the two 5,00 with
        // c before a.
        QCOMPARE(listed(tab), QList<qint64>({d, b, c, a}));
        QCOMPARE(selected(tab), QList<qint64>({b, c}));
        QCOMPARE(tab.table->currentIndex().row(), row_of(tab, c));
        sort_by(tab, column_of("amount"), Qt::DescendingOrder);
        // Descending is not the ascending list turned round: the groups change places, but c stays
        // before a and d before b.
        QCOMPARE(listed(tab), QList<qint64>({c, a, d, b}));
        QCOMPARE(selected(tab), QList<qint64>({c, b}));
        QCOMPARE(tab.table->currentIndex().row(), row_of(tab, c));
    }

    // Texts sort case-folded and by code points, not by UTF-16 units: a character
    // beyond U+FFFF (surrogates D835...) comes after U+FF41.
    void text_columns_sort_by_folded_code_points() {
        test_support::DataFolder folder;
        const QString beyond = QString::fromUcs4(U"\U0001D538");
        const qint64 b = book(QStringLiteral("2026-01-01"), -1.0, std::nullopt, QStringLiteral("b"));
        const qint64 capital_a = book(QStringLiteral("2026-01-02"), -1.0, std::nullopt, QStringLiteral("A"));
        // A full-width capital A, U+FF21, which folds to U+FF41. It is the neighbour that shows
        // whether whole code points or UTF-16 units are compared.
        const qint64 wide_a = book(QStringLiteral("2026-01-03"), -1.0, std::nullopt, QStringLiteral("\uFF21"));
        const qint64 far = book(QStringLiteral("2026-01-04"), -1.0, std::nullopt, beyond);
        auto t = make_tab();
        TransactionsTab& tab = *t->tab;
        sort_by(tab, column_of("party_name"), Qt::AscendingOrder);
        // Folded, the "A" sorts before "b". By UTF-16 units the last two would change places,
        // because D835 is smaller than FF41.
        QCOMPARE(listed(tab), QList<qint64>({capital_a, b, wide_a, far}));
        sort_by(tab, column_of("party_name"), Qt::DescendingOrder);
        QCOMPARE(listed(tab), QList<qint64>({far, wide_a, b, capital_a}));
    }

    // The table is refilled in place: fewer, more and other rows show exactly the new result.
    void refill_after_sorting_shows_new_rows() {
        test_support::DataFolder folder;
        QList<qint64> ids;
        // Names and amounts run together: "Partei 0" has -1,00 and "Partei 5" has -6,00. A row
        // that kept a cell from an older fill would show a pair that does not belong together.
        for (int i = 0; i < 6; ++i)
            ids << book(QStringLiteral("2026-01-%1").arg(i + 1, 2, 10, QLatin1Char('0')), -i - 1.0, std::nullopt,
                        QStringLiteral("Partei %1").arg(i));
        auto t = make_tab();
        TransactionsTab& tab = *t->tab;
        sort_by(tab, column_of("party_name"), Qt::AscendingOrder);
        tab.search_edit->setText(QStringLiteral("Partei 1"));
        tab.refresh();
        // Six rows shrink to one, and "Partei 1" moves from the second place to the first. After
        // the search is cleared the table has to grow back to six.
        QCOMPARE(listed(tab), QList<qint64>({ids[1]}));
        QCOMPARE(texts(tab, "amount"), QStringList({"-2,00 €"}));
        tab.search_edit->clear();
        tab.refresh();
        QCOMPARE(texts(tab, "party_name"),
                 QStringList({"Partei 0", "Partei 1", "Partei 2", "Partei 3", "Partei 4", "Partei 5"}));
        QCOMPARE(texts(tab, "amount"), QStringList({"-1,00 €", "-2,00 €", "-3,00 €", "-4,00 €", "-5,00 €", "-6,00 €"}));
        // Row 0 has been filled three times by now and must still be right-aligned.
        QCOMPARE(cell_at(tab.table, 0, column_of("amount")).textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    }

    void split_and_categorise() {
        test_support::DataFolder folder;
        const qint64 food = category_id(QStringLiteral("Lebensmittel"));
        const qint64 drug = category_id(QStringLiteral("Drogerie"));
        const qint64 fuel = category_id(QStringLiteral("Tanken"));
        const qint64 id = book(QStringLiteral("2026-01-02"), -50.0, food, QStringLiteral("Markt"));
        const qint64 other = book(QStringLiteral("2026-01-03"), -9.0, food);
        auto t = make_tab();
        TransactionsTab& tab = *t->tab;

        select_ids(tab, {id});
        // The answer has to be queued before the click, because the click returns only after the
        // dialog has closed. The parts add up to the -50,00 of the booking.
        answer_split({{food, -20.0}, {drug, -30.0}});
        QTest::mouseClick(tab.split_button, Qt::LeftButton);
        QCOMPARE(prompts::history().back().dialog_class, QStringLiteral("SplitTransactionDialog"));
        QCOMPARE(prompts::history().back().title, QStringLiteral("Buchung aufteilen"));
        QCOMPARE(split_count(id), 2);
        QCOMPARE(t->callbacks, 1);
        // The row is looked up again after the edit, because the position from before need not be
        // the right one any more.
        int row = row_of(tab, id);
        QCOMPARE(cell_at(tab.table, row, column_of("category_name")).text(),
                 QStringLiteral("Aufgeteilt: Lebensmittel, Drogerie"));
        QCOMPARE(cell_at(tab.table, row, column_of("manual_changed")).text(), QStringLiteral("ja"));
        QCOMPARE(cell_at(tab.table, row, column_of("split_count")).text(), QStringLiteral("2"));
        // The booking was in Lebensmittel before. Once it is split, its own category is emptied
        // and only the parts carry one.
        QVERIFY(booking_row(id)[QStringLiteral("category_id")].isNull());

        // Splitting again starts with two rows, the first holding the whole amount
        // (the old parts are not shown), and replaces the parts.
        select_ids(tab, {id});
        QList<double> started_with;
        answer_split({{fuel, -10.0}, {fuel, -15.0}, {drug, -25.0}}, &started_with);
        tab.split_selected_transaction();
        // The whole -50,00 stands in the first row and nothing in the second, although the booking
        // already has parts of -20,00 and -30,00.
        QCOMPARE(started_with, QList<double>({-50.0, 0.0}));
        const database::Rows parts = database::fetch_all(
            QStringLiteral("SELECT split_order, category_id FROM transaction_splits WHERE transaction_id = ?"
                           " ORDER BY split_order"),
            {id});
        // Three parts and not five: the new ones take the place of the old two. Their numbering
        // starts at 1 again.
        QCOMPARE(int(parts.size()), 3);
        QCOMPARE(parts[0].at(0).toInt(), 1);
        QCOMPARE(parts[0].at(1).toLongLong(), fuel);

        // A refused dialog (Cancel) changes nothing.
        select_ids(tab, {id});
        prompts::answer_dialog([](QDialog&) { return int(QDialog::Rejected); });
        tab.split_selected_transaction();
        QCOMPARE(split_count(id), 3);
        // Still 2 from the two splits before: a cancelled dialog is not reported as a change.
        QCOMPARE(t->callbacks, 2);

        // Setting a category removes the parts.
        select_ids(tab, {id, other});
        answer_category(fuel);
        QTest::mouseClick(tab.assign_button, Qt::LeftButton);
        QCOMPARE(prompts::history().back().dialog_class, QStringLiteral("AssignCategoryDialog"));
        QCOMPARE(prompts::history().back().title, QStringLiteral("Kategorie zuweisen"));
        QCOMPARE(split_count(id), 0);
        // Two bookings were changed, but the callback counts one more only: it reports the edit
        // and not each booking.
        QCOMPARE(t->callbacks, 3);
        row = row_of(tab, id);
        QCOMPARE(cell_at(tab.table, row, column_of("category_name")).text(), QStringLiteral("Tanken"));
        QCOMPARE(cell_at(tab.table, row, column_of("split_count")).text(), QStringLiteral("0"));
        QCOMPARE(cell_at(tab.table, row_of(tab, other), column_of("manual_changed")).text(), QStringLiteral("ja"));
        // The refresh after the change keeps the same bookings selected.
        std::vector<qint64> kept = tab.selected_transaction_ids();
        // The selection comes in row order and the expected ids in the order they were entered, so
        // both are sorted before comparing.
        std::sort(kept.begin(), kept.end());
        std::vector<qint64> chosen{id, other};
        std::sort(chosen.begin(), chosen.end());
        QCOMPARE(kept, chosen);
    }

    void split_looks_up_in_the_chosen_account() {
        test_support::DataFolder folder;
        const qint64 club = add_account(QStringLiteral("Vereinskasse"));
        const qint64 id = book(QStringLiteral("2026-01-02"), -50.0);
        auto t = make_tab();
        TransactionsTab& tab = *t->tab;
        // The table still lists the booking, but the account box already names another account.
        // Splitting goes by the box, so the booking is not found there.
        choose(tab.account_filter, club);  // without "Filtern"
        select_ids(tab, {id});
        tab.split_selected_transaction();
        // One message only: the warning appears instead of the split dialog and not before it.
        QCOMPARE(int(prompts::history().size()), 1);
        QCOMPARE(last_shown()->kind, prompts::Kind::Warning);
        QCOMPARE(last_shown()->title, QStringLiteral("Buchung nicht gefunden"));
        QCOMPARE(last_shown()->text, QStringLiteral("Die ausgewählte Buchung konnte nicht geladen werden."));
        QCOMPARE(split_count(id), 0);
    }

    void refusals_without_a_fitting_selection() {
        test_support::DataFolder folder;
        const qint64 a = book(QStringLiteral("2026-01-02"), -50.0);
        const qint64 b = book(QStringLiteral("2026-01-03"), -5.0);
        auto t = make_tab();
        TransactionsTab& tab = *t->tab;
        // Splitting needs exactly one booking, so two are refused with the same message as none at
        // all further down.
        select_ids(tab, {a, b});
        QTest::mouseClick(tab.split_button, Qt::LeftButton);
        QCOMPARE(last_shown()->kind, prompts::Kind::Information);
        QCOMPARE(last_shown()->title, QStringLiteral("Buchung wählen"));
        QCOMPARE(last_shown()->text, QStringLiteral("Bitte genau eine Buchung auswählen, die aufgeteilt werden soll."));

        tab.table->clearSelection();
        tab.split_selected_transaction();
        QCOMPARE(last_shown()->title, QStringLiteral("Buchung wählen"));
        tab.assign_category_to_selection();
        QCOMPARE(last_shown()->kind, prompts::Kind::Information);
        QCOMPARE(last_shown()->title, QStringLiteral("Keine Auswahl"));
        QCOMPARE(last_shown()->text, QStringLiteral("Bitte zuerst mindestens eine Buchung markieren."));
        // The number of messages so far. Deleting without a selection must not add one, unlike
        // splitting and assigning, which explain themselves.
        const auto shown = prompts::history().size();
        tab.delete_selected_transactions();  // nothing selected: no message
        QCOMPARE(prompts::history().size(), shown);
        QCOMPARE(t->callbacks, 0);
    }

    void assign_to_filtered() {
        test_support::DataFolder folder;
        const qint64 fuel = category_id(QStringLiteral("Tanken"));
        const qint64 a = book(QStringLiteral("2026-01-02"), -50.0, std::nullopt, QStringLiteral("Tankstelle"));
        const qint64 b = book(QStringLiteral("2026-01-03"), -5.0, std::nullopt, QStringLiteral("Tankstelle"));
        const qint64 c = book(QStringLiteral("2026-01-04"), -6.0, std::nullopt, QStringLiteral("Kiosk"));
        auto t = make_tab();
        TransactionsTab& tab = *t->tab;
        tab.search_edit->setText(QStringLiteral("Tankstelle"));
        tab.refresh();
        QCOMPARE(tab.visible_transaction_ids().size(), size_t(2));

        prompts::answer_question(QMessageBox::No);
        QTest::mouseClick(tab.assign_filtered_button, Qt::LeftButton);
        QCOMPARE(last_shown()->kind, prompts::Kind::Question);
        QCOMPARE(last_shown()->title, QStringLiteral("Kategorie für gefilterte Buchungen setzen?"));
        // The question names the number of bookings concerned, here the 2 of 3 that match the
        // search.
        QCOMPARE(last_shown()->text,
                 QStringLiteral("Soll für 2 gefilterte Buchungen gemeinsam eine Kategorie gesetzt werden?"));
        // No is the default, so pressing Return by mistake does not change a whole list.
        QCOMPARE(last_shown()->default_button, QMessageBox::No);
        QCOMPARE(int(prompts::history().size()), 1);  // no dialog after No

        // Changed without "Filtern": the action applies the filter as it now stands,
        // so the bookings the user no longer sees stay as they are.
        tab.search_edit->setText(QStringLiteral("Kiosk"));
        prompts::answer_question(QMessageBox::Yes);
        // Two answers are needed for one action: Yes to the question, then the category in the
        // dialog that follows.
        answer_category(fuel);
        tab.assign_category_to_filtered();
        // Entry 0 is the question answered with No, entry 1 is this one. The last entry is by now
        // the category dialog, so last_shown would not do.
        QCOMPARE(prompts::history().at(1).text,
                 QStringLiteral("Soll für 1 gefilterte Buchung gemeinsam eine Kategorie gesetzt werden?"));
        QCOMPARE(booking_row(c)[QStringLiteral("category_id")].toLongLong(), fuel);
        for (const qint64 id : {a, b}) QVERIFY(booking_row(id)[QStringLiteral("category_id")].isNull());
        // The listing has followed the search text too: it shows the Kiosk booking and no longer
        // the two that were listed before the action.
        QCOMPARE(tab.visible_transaction_ids(), std::vector<qint64>{c});
        QCOMPARE(t->callbacks, 1);

        // Without any filter the question says so.
        prompts::clear();
        tab.search_edit->clear();
        prompts::answer_question(QMessageBox::No);
        tab.assign_category_to_filtered();
        // All 3 bookings are meant, and the text says that no filter is active, so that nobody
        // takes the number for a filtered one.
        QCOMPARE(
            last_shown()->text,
            QStringLiteral("Soll für alle 3 Buchungen, kein Filter aktiv, gemeinsam eine Kategorie gesetzt werden?"));
        QCOMPARE(int(prompts::history().size()), 1);

        prompts::clear();
        tab.search_edit->setText(QStringLiteral("nichts davon"));
        tab.refresh();
        tab.assign_category_to_filtered();
        // With an empty listing there is only the information: neither the question nor the
        // category dialog appears.
        QCOMPARE(int(prompts::history().size()), 1);
        QCOMPARE(last_shown()->kind, prompts::Kind::Information);
        QCOMPARE(last_shown()->title, QStringLiteral("Keine Buchungen"));
        QCOMPARE(last_shown()->text, QStringLiteral("Im aktuellen Filter sind keine Buchungen vorhanden."));
    }

    void assign_dialog_refuses_without_active_category() {
        test_support::DataFolder folder;
        // Deactivates all categories before the dialog is built, so its box has nothing to offer.
        database::execute(QStringLiteral("UPDATE categories SET active = 0"));
        AssignCategoryDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Kategorie zuweisen"));
        QCOMPARE(dialog.category_combo->count(), 0);
        QCOMPARE(dialog.selected_category_id(), std::nullopt);
        dialog.button_box->button(QDialogButtonBox::Ok)->click();
        // OK was clicked, but without a category the dialog must not be accepted. result() then
        // still reads Rejected.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(last_shown()->kind, prompts::Kind::Warning);
        QCOMPARE(last_shown()->title, QStringLiteral("Keine Kategorie"));
        QCOMPARE(dialog.button_box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
    }

    void delete_and_import_again() {
        test_support::DataFolder folder;
        const import_service::ImportResult first = import_fixture();
        // At least two bookings are needed: one is deleted, and the others must be recognised as
        // duplicates later.
        QVERIFY(first.imported_count >= 2);
        auto t = make_tab();
        TransactionsTab& tab = *t->tab;
        QCOMPARE(row_count(tab.table), first.imported_count);
        const qint64 victim = listed(tab).front();
        // The name is remembered now, because the row is gone after the deletion and the booking
        // comes back as a new record.
        const QString party = cell_at(tab.table, row_of(tab, victim), column_of("party_name")).text();
        select_ids(tab, {victim});

        prompts::answer_question(QMessageBox::No);
        tab.delete_selected_transactions();
        QCOMPARE(last_shown()->title, QStringLiteral("Buchung löschen?"));
        // One booking is asked about in the singular. The plural form is checked in
        // delete_key_deletes_the_selection.
        QCOMPARE(last_shown()->text, QStringLiteral("Soll 1 ausgewählte Buchung dauerhaft gelöscht werden?"));
        QCOMPARE(last_shown()->default_button, QMessageBox::No);
        QCOMPARE(row_count(tab.table), first.imported_count);

        const auto imports_before = import_service::list_imports();
        prompts::answer_question(QMessageBox::Yes);
        tab.delete_selected_transactions();
        QCOMPARE(row_count(tab.table), first.imported_count - 1);
        QCOMPARE(t->callbacks, 1);
        // The import record keeps telling how many bookings the file brought in. Deleting one of
        // them later does not lower that number.
        QCOMPARE(import_service::list_imports().front()[QStringLiteral("imported_count")],
                 imports_before.front()[QStringLiteral("imported_count")]);

        // The copy is another file with the same bookings in reverse order, so what counts as a
        // duplicate is decided booking by booking and not by the file or the position of a line.
        const import_service::ImportResult again = import_fixture(folder.temp_path(QStringLiteral("wieder.csv")));
        // Only the deleted booking is new again. The others are still stored and count as
        // duplicates, so deleting does not block a later import.
        QCOMPARE(again.imported_count, 1);
        QCOMPARE(again.duplicate_count, first.imported_count - 1);
        tab.refresh();
        QCOMPARE(row_count(tab.table), first.imported_count);
        QVERIFY(texts(tab, "party_name").contains(party));
    }

    void row_menu_acts_on_clicked_or_selected_rows() {
        test_support::DataFolder folder;
        const qint64 fuel = category_id(QStringLiteral("Tanken"));
        const qint64 energy = category_id(QStringLiteral("Energie"));
        const qint64 a = book(QStringLiteral("2026-01-02"), -1.0);
        const qint64 b = book(QStringLiteral("2026-01-03"), -2.0);
        const qint64 c = book(QStringLiteral("2026-01-04"), -3.0);
        auto t = make_tab();
        TransactionsTab& tab = *t->tab;

        // Right click on an unselected row: that row alone.
        select_ids(tab, {a, b});
        bool seen = false;
        QStringList entries;
        on_next_popup(
            [&](QMenu& menu) {
                // Separators have no text and appear as empty entries in this list, so the
                // expected list also fixes where the groups of the menu begin.
                for (QAction* action : menu.actions()) entries << action->text();
                // The right click has already moved the selection from a and b to c by the time
                // the menu opens, so the user sees which booking the menu will change.
                QVERIFY(selected(tab) == QList<qint64>({c}));
                category_entry(menu, QStringLiteral("Tanken"))->trigger();
            },
            &seen);
        tab.show_row_context_menu(row_point(tab, c));
        QVERIFY(seen);
        QCOMPARE(entries,
                 QStringList({"Kategorie setzen", "", "Kategorie über Auswahlfenster setzen", "Buchung aufteilen",
                              "Ausgewählte Buchung löschen", "", "Als Umbuchung markieren…", "Umbuchung auflösen"}));
        QCOMPARE(booking_row(c)[QStringLiteral("category_id")].toLongLong(), fuel);
        QVERIFY(booking_row(a)[QStringLiteral("category_id")].isNull());
        QVERIFY(booking_row(b)[QStringLiteral("category_id")].isNull());
        QCOMPARE(t->callbacks, 1);
        QVERIFY(prompts::history().empty());  // applied at once, no question

        // Right click on a selected row keeps the selection.
        select_ids(tab, {a, b});
        // Both a and b get the category although only the row of a was clicked, since the click
        // landed inside the selection.
        on_next_popup([&](QMenu& menu) { category_entry(menu, QStringLiteral("Energie"))->trigger(); }, &seen);
        tab.show_row_context_menu(row_point(tab, a));
        QVERIFY(seen);
        QCOMPARE(booking_row(a)[QStringLiteral("category_id")].toLongLong(), energy);
        QCOMPARE(booking_row(b)[QStringLiteral("category_id")].toLongLong(), energy);

        // The dialog and the split entries act on the same rows.
        select_ids(tab, {a, b, c});
        answer_category(fuel);
        // This entry opens the category dialog from inside the menu, so the dialog's answer is
        // queued first and the menu handler after it.
        on_next_popup([&](QMenu& menu) { action_named(menu, QStringLiteral("row_menu_assign_dialog"))->trigger(); });
        tab.show_row_context_menu(row_point(tab, b));
        QCOMPARE(booking_row(a)[QStringLiteral("category_id")].toLongLong(), fuel);
        QCOMPARE(booking_row(b)[QStringLiteral("category_id")].toLongLong(), fuel);
        QCOMPARE(booking_row(c)[QStringLiteral("category_id")].toLongLong(), fuel);
        select_ids(tab, {a, c});
        on_next_popup([&](QMenu& menu) { action_named(menu, QStringLiteral("row_menu_split"))->trigger(); });
        tab.show_row_context_menu(row_point(tab, c));
        // The menu was opened on c, but a and c are selected. Splitting refuses two bookings and
        // does not fall back to the clicked one.
        QCOMPARE(last_shown()->title, QStringLiteral("Buchung wählen"));

        // Delete through the menu.
        select_ids(tab, {b});
        prompts::answer_question(QMessageBox::Yes);
        on_next_popup([&](QMenu& menu) { action_named(menu, QStringLiteral("row_menu_delete"))->trigger(); }, &seen);
        tab.show_row_context_menu(row_point(tab, b));
        QCOMPARE(listed(tab), QList<qint64>({c, a}));

        // Below the last row with nothing selected: no menu.
        tab.table->clearSelection();
        on_next_popup([](QMenu&) {}, &seen);
        // Two pixels above the lower edge of the viewport. With two short rows in a tall table
        // there is no row at this point.
        tab.show_row_context_menu(QPoint(10, tab.table->viewport()->height() - 2));
        // No menu opened, so nothing has run the timer of on_next_popup yet. Handling events here
        // lets it fire and find no popup before the test ends.
        QCoreApplication::processEvents();
        QVERIFY(!seen);
    }

    void hide_columns_through_the_menu() {
        test_support::DataFolder folder;
        book(QStringLiteral("2026-01-02"), -1.0);
        // Every column shown, as after the user showed IBAN and BIC again.
        database::set_setting(cols::COLUMN_SETTING_KEY, QStringLiteral("[]"));
        {
            auto t = make_tab();
            TransactionsTab& tab = *t->tab;
            on_next_popup([](QMenu& menu) {
                action_named(menu, QStringLiteral("column_action_party_bic"))->trigger();
                action_named(menu, QStringLiteral("column_action_party_iban"))->trigger();
            });
            tab.show_columns_button_menu();
            // BIC was hidden first and IBAN second, but the stored list follows the order of the
            // table's columns.
            QCOMPARE(setting(cols::COLUMN_SETTING_KEY), QStringLiteral("[\"party_iban\", \"party_bic\"]"));
            QVERIFY(tab.table->isColumnHidden(column_of("party_iban")));
            // Hiding stores no widths.
            QVERIFY(database::get_setting(cols::COLUMN_WIDTHS_SETTING_KEY).isNull());
        }
        // A second tab over the same data folder has nothing but the stored settings to go by, as
        // after a restart.
        auto t = make_tab();
        TransactionsTab& tab = *t->tab;
        QVERIFY(tab.table->isColumnHidden(column_of("party_iban")));
        QVERIFY(tab.table->isColumnHidden(column_of("party_bic")));
        // The caller owns the menu that is built here, so it is held in a unique_ptr.
        std::unique_ptr<QMenu> menu(tab.build_column_menu());
        QStringList labels;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            labels << action->text();
            // A tick means that the column is shown. The two entries that can be unticked here are
            // the columns hidden above; the commands at the end of the menu are not checkable and
            // are passed over.
            if (action->isCheckable())
                QCOMPARE(action->isChecked(),
                         action->text() != QLatin1String("IBAN Zahlungsbeteiligter") &&
                             action->text() != QLatin1String("BIC (SWIFT-Code) Zahlungsbeteiligter"));
        }
        QCOMPARE(labels, cols::column_headers()
                             << QStringLiteral("Standardansicht") << QStringLiteral("Spaltenreihenfolge zurücksetzen"));

        // The header's menu is the same; showing a column again stores it.
        on_next_popup([](QMenu& menu) { action_named(menu, QStringLiteral("column_action_party_iban"))->trigger(); });
        tab.show_header_context_menu(QPoint(5, 5));
        QCOMPARE(setting(cols::COLUMN_SETTING_KEY), QStringLiteral("[\"party_bic\"]"));
    }

    void column_order_is_stored_and_restored() {
        test_support::DataFolder folder;
        const qint64 a = book(QStringLiteral("2026-01-02"), -1.0);
        const qint64 b = book(QStringLiteral("2026-01-03"), -2.0);
        QStringList expected_start{"amount", "id", "account_name"};
        {
            auto t = make_tab();
            TransactionsTab& tab = *t->tab;
            QHeaderView* header = tab.table->horizontalHeader();
            header->moveSection(header->visualIndex(column_of("amount")), 0);  // what a drag ends with
            const QStringList stored = cols::parse_key_list(setting(cols::COLUMN_ORDER_SETTING_KEY));
            // Moving a section stores the order at once, without a refresh or closing the tab. The
            // stored list holds all 15 keys and not just the moved one.
            QCOMPARE(stored.mid(0, 3), expected_start);
            QCOMPARE(stored.size(), 15);
            QVERIFY(setting(cols::COLUMN_ORDER_SETTING_KEY).startsWith(QStringLiteral("[\"amount\", \"id\", ")));
            tab.refresh();
            QCOMPARE(tab.column_order_keys().mid(0, 3), expected_start);
            // The ids are read from the ID column wherever it is shown, also when it is hidden.
            select_ids(tab, {a});
            QCOMPARE(selected(tab), QList<qint64>({a}));
            // The ID column is hidden, yet the selection, the listing and the assignment below
            // must still find the bookings.
            tab.set_column_visible(0, false);
            select_ids(tab, {b, a});
            QCOMPARE(selected(tab), QList<qint64>({b, a}));
            QCOMPARE(listed(tab), QList<qint64>({b, a}));
            answer_category(category_id(QStringLiteral("Tanken")));
            tab.assign_category_to_selection();
            QCOMPARE(booking_row(a)[QStringLiteral("manual_changed")].toInt(), 1);
            QCOMPARE(booking_row(b)[QStringLiteral("manual_changed")].toInt(), 1);
        }
        auto t = make_tab();
        TransactionsTab& tab = *t->tab;
        QCOMPARE(tab.column_order_keys().mid(0, 3), expected_start);
        // Place 0 on screen now belongs to the amount column. Its logical index stays the same,
        // which is why cells are still read with column_of.
        QCOMPARE(tab.table->horizontalHeader()->logicalIndex(0), column_of("amount"));
        QVERIFY(tab.table->isColumnHidden(0));

        // Reset restores the table's order and stores it; hidden stays hidden.
        on_next_popup([](QMenu& menu) { action_named(menu, QStringLiteral("column_action_reset_order"))->trigger(); });
        tab.show_columns_button_menu();
        QCOMPARE(tab.column_order_keys(), cols::column_keys());
        // The reset writes the full order into the setting and does not delete it, so the next tab
        // shows this order and not the standard view.
        QCOMPARE(cols::parse_key_list(setting(cols::COLUMN_ORDER_SETTING_KEY)), cols::column_keys());
        QVERIFY(tab.table->isColumnHidden(0));
        // The menu keeps the table order after the header was rearranged.
        QHeaderView* header = tab.table->horizontalHeader();
        header->moveSection(header->visualIndex(column_of("purpose")), 1);
        std::unique_ptr<QMenu> menu(tab.build_column_menu());
        QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("ID"));
        // purpose has index 8 in the table of columns. It was just dragged to place 1 of the
        // header, and the menu must not follow that.
        QCOMPARE(menu->actions().at(8)->text(), QStringLiteral("Verwendungszweck"));
    }

    void stored_layout_edge_cases_data() {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("hidden");
        QTest::addColumn<QStringList>("expected_start");
        QTest::addColumn<QStringList>("expected_hidden");
        // Only two keys are stored. They come first, and the columns that are missing follow in
        // table order from id on.
        QTest::newRow("partial order") << "[\"purpose\", \"amount\"]"
                                       << "[]" << QStringList({"purpose", "amount", "id", "account_name"})
                                       << QStringList();
        // "nope" stands for a key the program does not know, such as one of another version. It is
        // skipped in both lists, and "currency" beside it still counts.
        QTest::newRow("unknown keys") << "[\"nope\", \"currency\"]"
                                      << "[\"nope\", \"currency\"]" << QStringList({"currency", "id"})
                                      << QStringList({"currency"});
        // Text that cannot be read hides nothing, so IBAN and BIC are shown here. This is not the
        // same as no stored text, where the standard view hides them.
        QTest::newRow("not json") << "[\"amount\""
                                  << "{" << QStringList({"id", "account_name"}) << QStringList();
        QTest::newRow("wrong form") << "{\"amount\": 1}"
                                    << "7" << QStringList({"id", "account_name"}) << QStringList();
    }
    void stored_layout_edge_cases() {
        QFETCH(QString, order);
        QFETCH(QString, hidden);
        QFETCH(QStringList, expected_start);
        QFETCH(QStringList, expected_hidden);
        test_support::DataFolder folder;
        database::set_setting(cols::COLUMN_ORDER_SETTING_KEY, order);
        database::set_setting(cols::COLUMN_SETTING_KEY, hidden);
        // The widths are broken in all cases, as an array instead of an object, and must not keep
        // the order and the hidden columns from being applied.
        database::set_setting(cols::COLUMN_WIDTHS_SETTING_KEY, QStringLiteral("[1, 2]"));
        auto t = make_tab();
        TransactionsTab& tab = *t->tab;
        QCOMPARE(tab.column_order_keys().mid(0, expected_start.size()), expected_start);
        QStringList hidden_now;
        for (int column = 0; column < 15; ++column)
            if (tab.table->isColumnHidden(column)) hidden_now << cols::COLUMNS[size_t(column)].key;
        QCOMPARE(hidden_now, expected_hidden);
        // Applying stored values stores nothing.
        QCOMPARE(setting(cols::COLUMN_ORDER_SETTING_KEY), order);
    }

    void widths_only_from_the_user() {
        test_support::DataFolder folder;
        book(QStringLiteral("2026-01-02"), -1.0, std::nullopt, QStringLiteral("Ein recht langer Name einer Partei"));
        int fitted_purpose = 0;
        {
            auto t = make_tab();
            TransactionsTab& tab = *t->tab;
            QHeaderView* header = tab.table->horizontalHeader();
            // The width the tab chose for itself. The tab built at the end must arrive at the same
            // one, because the user did not drag this column.
            fitted_purpose = header->sectionSize(column_of("purpose"));
            // Fitting the columns resizes sections too, but that must not be stored. Neither must
            // the refresh and the hiding that follow.
            QVERIFY(database::get_setting(cols::COLUMN_WIDTHS_SETTING_KEY).isNull());
            tab.refresh();
            tab.set_column_visible(column_of("currency"), false);
            QVERIFY(database::get_setting(cols::COLUMN_WIDTHS_SETTING_KEY).isNull());

            header->resizeSection(column_of("party_name"), 333);  // the user drags a border
            const QString stored = setting(cols::COLUMN_WIDTHS_SETTING_KEY);
            QVERIFY(stored.startsWith(QStringLiteral("{\"id\": ")));
            QVERIFY(stored.contains(QStringLiteral("\"party_name\": 333")));
            // A column without a width of the user's own is stored as 0. Here that column is also
            // hidden.
            QVERIFY(stored.contains(QStringLiteral("\"currency\": 0")));
            // A refresh fits the columns again but keeps the stored widths.
            tab.refresh();
            QCOMPARE(setting(cols::COLUMN_WIDTHS_SETTING_KEY), stored);
            // Hiding a column and showing it again changes its section size twice. Neither change
            // is the user's, so the stored text must stay the same to the letter.
            tab.set_column_visible(column_of("purpose"), false);
            tab.set_column_visible(column_of("purpose"), true);
            QCOMPARE(setting(cols::COLUMN_WIDTHS_SETTING_KEY), stored);
        }
        auto t = make_tab();
        QHeaderView* header = t->tab->table->horizontalHeader();
        QCOMPARE(header->sectionSize(column_of("party_name")), 333);
        // 0 for a hidden column keeps the fitted width once it is shown again.
        t->tab->set_column_visible(column_of("currency"), true);
        QVERIFY(header->sectionSize(column_of("currency")) > 0);
        // purpose was stored as 0, which means no width of the user's, so it is fitted again and
        // not shrunk to nothing.
        QCOMPARE(header->sectionSize(column_of("purpose")), fitted_purpose);
    }

    // Widths the user dragged come back after every refresh's fitting; a drag
    // stores its own column only, never the fitted widths of the others.
    void dragged_widths_survive_a_refresh() {
        test_support::DataFolder folder;
        book(QStringLiteral("2026-01-02"), -1.0, std::nullopt, QStringLiteral("Ein recht langer Name einer Partei"));
        auto t = make_tab();
        TransactionsTab& tab = *t->tab;
        QHeaderView* header = tab.table->horizontalHeader();
        // Leaves only widths above 0, which are the ones the user set. Entries of 0 are stored for
        // the other columns and would hide what this test looks for.
        auto stored_nonzero = [] {
            std::map<QString, int> out;
            for (const auto& [key, width] : cols::parse_widths(database::get_setting(cols::COLUMN_WIDTHS_SETTING_KEY)))
                if (width > 0) out[key] = width;
            return out;
        };
        header->resizeSection(column_of("party_name"), 333);
        // Only the dragged column has a width. If the fitted ones were stored with it, they would
        // stay fixed and no longer follow the texts.
        QCOMPARE(stored_nonzero(), (std::map<QString, int>{{QStringLiteral("party_name"), 333}}));
        tab.refresh();
        QCOMPARE(header->sectionSize(column_of("party_name")), 333);

        // A second drag after the refresh: the first width must stay in the stored text and the
        // new one join it.
        header->resizeSection(column_of("purpose"), 251);
        QCOMPARE(stored_nonzero(),
                 (std::map<QString, int>{{QStringLiteral("party_name"), 333}, {QStringLiteral("purpose"), 251}}));
        tab.refresh();
        QCOMPARE(header->sectionSize(column_of("party_name")), 333);
        QCOMPARE(header->sectionSize(column_of("purpose")), 251);
    }

    // The fitted widths are those the plain item delegate measures, also where
    // many rows share a text and where one long text stands among short ones.
    void fitted_widths_match_the_plain_measure() {
        test_support::DataFolder folder;
        for (int i = 0; i < 40; ++i) {
            Booking b;
            // Days 1 to 28 come round again after 28 bookings, so the date is valid for all 40.
            b.booking_date = QStringLiteral("2026-01-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
            // Every third amount is large and grows with i, up to -493.826,80 for i = 39, so the
            // widest amount is not in the first rows.
            b.amount = i % 3 == 0 ? -12345.67 * (i + 1) : -1.0;
            // One long name among 39 short ones. Measuring only the first rows or only some of
            // them would miss it.
            b.party_name = i == 17 ? QStringLiteral("Ein sehr langer Name einer Partei mit Zusatz GmbH & Co. KG")
                                   : QStringLiteral("Kurz");
            // These texts all differ, while the booking texts below share two values between them.
            // Both cases have to give the right width.
            b.purpose = QStringLiteral("Verwendungszweck Nummer %1").arg(i * 7919);
            b.booking_text = i % 2 ? QStringLiteral("LASTSCHRIFT") : QStringLiteral("GUTSCHRIFT UEBERWEISUNG");
            b.party_iban = QStringLiteral("DE02120300000000202051");
            add_booking(b);
        }
        auto t = make_tab();
        TransactionsTab& tab = *t->tab;
        QHeaderView* header = tab.table->horizontalHeader();
        const auto widths = [&] {
            std::vector<int> out;
            for (int column = 0; column < cols::column_count(); ++column) out.push_back(header->sectionSize(column));
            return out;
        };
        // Measures the widths the view would choose with Qt's own delegate and then puts
        // everything back. It serves as the yardstick for the tab's own fitting.
        const auto plain_widths = [&] {
            QAbstractItemDelegate* own = tab.table->itemDelegate();
            // The view does not take over this local delegate, so the tab's own one must be set
            // again before the lambda ends.
            QStyledItemDelegate plain;
            tab.table->setItemDelegate(&plain);
            // Quiet: the tab would store these widths as the user's own.
            const std::vector<int> before = widths();
            const QSignalBlocker quiet(header);
            tab.table->resizeColumnsToContents();
            const std::vector<int> out = widths();
            // Puts the earlier widths back while the header's signals are still blocked, so the
            // measurement leaves no trace in the table or in the settings.
            for (int column = 0; column < cols::column_count(); ++column)
                header->resizeSection(column, before[size_t(column)]);
            tab.table->setItemDelegate(own);
            return out;
        };
        // The long text columns stop at their limit and elide the rest.
        const auto limited = [&](std::vector<int> plain) {
            const int char_width = tab.table->fontMetrics().averageCharWidth();
            for (int column = 0; column < cols::column_count(); ++column) {
                if (const int chars = cols::fitted_width_limit(column))
                    plain[size_t(column)] = std::min(plain[size_t(column)], chars * char_width);
            }
            return plain;
        };
        tab.refresh();
        std::vector<int> fitted = widths();
        // Makes sure that the name column is clearly wider than a short one. Otherwise the
        // comparison below could agree on columns that are all equally narrow.
        QVERIFY(fitted[size_t(column_of("party_name"))] > fitted[size_t(column_of("currency"))] + 100);
        QCOMPARE(limited(plain_widths()), fitted);
        // The long name needs more room than its column gets, so the limit really comes into play
        // in this test.
        QVERIFY(plain_widths()[size_t(column_of("party_name"))] > fitted[size_t(column_of("party_name"))]);
        // Again with the texts measured before and new ones, then in a larger font.
        Booking longer;
        longer.purpose = QStringLiteral("Ein noch viel längerer Verwendungszweck, der die Spalte breiter macht");
        add_booking(longer);
        tab.refresh();
        // A longer text added later must widen the column, although the other texts have been
        // measured before.
        QVERIFY(widths()[size_t(column_of("purpose"))] > fitted[size_t(column_of("purpose"))]);
        QCOMPARE(limited(plain_widths()), widths());
        fitted = widths();
        QFont larger = tab.table->font();
        // With a font 1.6 times as large, widths measured in the old one are too small. The
        // refresh has to measure the texts again.
        larger.setPointSizeF(larger.pointSizeF() * 1.6);
        tab.table->setFont(larger);
        tab.refresh();
        QVERIFY(widths()[size_t(column_of("purpose"))] > fitted[size_t(column_of("purpose"))]);
        QCOMPARE(limited(plain_widths()), widths());
    }

    // A refresh keeps the same bookings selected, also when they move to other rows.
    void selection_kept_by_id_across_a_refresh() {
        test_support::DataFolder folder;
        const qint64 a = book(QStringLiteral("2026-01-02"), -1.0);
        const qint64 b = book(QStringLiteral("2026-01-03"), -2.0);
        const qint64 c = book(QStringLiteral("2026-01-04"), -3.0);
        auto t = make_tab();
        TransactionsTab& tab = *t->tab;
        select_ids(tab, {a, c});
        // The current cell is placed in column 2 and not in 0, so that losing the column would be
        // noticed after the refresh.
        tab.table->selectionModel()->setCurrentIndex(tab.table->model()->index(row_of(tab, c), 2),
                                                     QItemSelectionModel::NoUpdate);
        const int row_before = row_of(tab, c);
        book(QStringLiteral("2026-01-05"), -4.0);  // listed first: the others move down a row
        tab.refresh();
        // Makes sure that the booking really moved. Without that, a selection kept by row number
        // would pass as well.
        QVERIFY(row_of(tab, c) != row_before);
        std::vector<qint64> kept = tab.selected_transaction_ids();
        std::sort(kept.begin(), kept.end());
        QCOMPARE(kept, (std::vector<qint64>{a, c}));
        QCOMPARE(tab.table->currentIndex().row(), row_of(tab, c));
        QCOMPARE(tab.table->currentIndex().column(), 2);

        // A booking that is gone is simply no longer selected.
        database::execute(QStringLiteral("DELETE FROM transactions WHERE id = ?"), {a});
        tab.refresh();
        // Only c stays selected. The row where a used to be must not hand its selection to another
        // booking.
        QCOMPARE(tab.selected_transaction_ids(), std::vector<qint64>{c});
        // b is there only to stand unselected between the two selected bookings. The macro keeps
        // the compiler from warning about it.
        Q_UNUSED(b);
    }

    void hiding_every_column_leaves_the_menu() {
        test_support::DataFolder folder;
        book(QStringLiteral("2026-01-02"), -1.0);
        auto t = make_tab();
        TransactionsTab& tab = *t->tab;
        for (int column = 0; column < 15; ++column) tab.set_column_visible(column, false);
        QCOMPARE(cols::parse_key_list(setting(cols::COLUMN_SETTING_KEY)), cols::column_keys());
        bool seen = false;
        on_next_popup([](QMenu& menu) { action_named(menu, QStringLiteral("column_action_amount"))->trigger(); },
                      &seen);
        // With all columns hidden the header has nothing left to click, so the button is the way
        // back to the menu.
        QTest::mouseClick(tab.columns_button, Qt::LeftButton);
        QVERIFY(seen);
        QVERIFY(!tab.table->isColumnHidden(column_of("amount")));
        // The booking was listed all the time: hiding columns does not change what the model
        // holds.
        QCOMPARE(tab.visible_transaction_ids().size(), size_t(1));
    }

    void moved_column_scrolls_into_view() {
        test_support::DataFolder folder;
        for (int i = 0; i < 5; ++i)
            book(QStringLiteral("2026-01-0%1").arg(i + 1), -1.0, category_id(QStringLiteral("Lebensmittel")),
                 QStringLiteral("Eine Partei mit einem ziemlich langen Namen %1").arg(i));
        // The table's own order, every column shown.
        cols::save_column_order(cols::column_keys());
        cols::save_hidden_columns({});
        // A narrow window, so that the columns do not fit and the table has to scroll sideways.
        auto t = make_tab(QSize(700, 600));
        TransactionsTab& tab = *t->tab;
        QHeaderView* header = tab.table->horizontalHeader();
        QScrollBar* bar = tab.table->horizontalScrollBar();
        QTRY_COMPARE(bar->value(), 0);
        // Without a scroll range the checks below would have nothing to show.
        QVERIFY(bar->maximum() > 0);
        // Drag "ID" into the middle, beyond the visible area: it ends 40 pixels inside the right edge.
        header->moveSection(header->visualIndex(0), 7);
        // The scrolling happens after the move and not during it, so the test waits for the bar to
        // leave 0.
        QTRY_VERIFY(bar->value() > 0);
        QVERIFY(bar->value() < bar->maximum());
        // The right edge of the moved column lies 40 pixels before the edge of the view, so a
        // piece of the next column can be seen as well.
        QCOMPARE(header->sectionViewportPosition(0) + header->sectionSize(0), tab.table->viewport()->width() - 40);
        // And back to the front: it starts 40 pixels inside the left edge, or at 0.
        header->moveSection(header->visualIndex(0), 0);
        // The column is the first one again. Forty pixels before its start would be left of the
        // table's beginning, so the bar stops at 0.
        QTRY_COMPARE(bar->value(), 0);
    }

    // An edit re-reads the edited bookings only: no reset of the model, the
    // view stays scrolled where it was and the edited bookings stay selected.
    void edit_keeps_view_and_selection_data() {
        QTest::addColumn<QString>("edit");
        QTest::newRow("assign button") << QStringLiteral("assign");
        QTest::newRow("row menu category") << QStringLiteral("menu");
        QTest::newRow("split button") << QStringLiteral("split");
    }
    void edit_keeps_view_and_selection() {
        QFETCH(QString, edit);
        test_support::DataFolder folder;
        const qint64 food = category_id(QStringLiteral("Lebensmittel"));
        const qint64 drug = category_id(QStringLiteral("Drogerie"));
        const qint64 fuel = category_id(QStringLiteral("Tanken"));
        QList<qint64> ids;
        // 60 bookings with long names make the table larger than the window in both directions.
        // Days repeat after 28, so many bookings share one.
        for (int i = 0; i < 60; ++i)
            ids << book(QStringLiteral("2026-01-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')), -1.0 - i, food,
                        QStringLiteral("Ein Zahlungsbeteiligter mit einem recht langen Namen Nummer %1").arg(i));
        auto t = make_tab(QSize(800, 560));
        TransactionsTab& tab = *t->tab;
        QScrollBar* vertical = tab.table->verticalScrollBar();
        QScrollBar* horizontal = tab.table->horizontalScrollBar();
        QTRY_COMPARE(horizontal->value(), 0);
        // Both bars need room to move. If the table fitted the window, the position would be kept
        // without the tab doing anything.
        QVERIFY(vertical->maximum() > 10 && horizontal->maximum() > 100);
        vertical->setValue(vertical->maximum() / 2);
        horizontal->setValue(horizontal->maximum() / 2);
        const int vertical_before = vertical->value();
        const int horizontal_before = horizontal->value();
        // Two bookings in view, in the middle of the list.
        const int first_row = tab.table->rowAt(tab.table->viewport()->height() / 2);
        const qint64 a = tab.model->transaction_id(first_row);
        const qint64 b = tab.model->transaction_id(first_row + 1);
        // Row 0 is not edited, so its category must read the same afterwards.
        const QString untouched_before = cell_at(tab.table, 0, column_of("category_name")).text();
        int resets = 0;
        // Counts full refills of the model. One of them would drop the scroll position and the
        // selection, even if the tab put them back later.
        connect(tab.model, &QAbstractItemModel::modelReset, &tab, [&resets] { ++resets; });

        QString expected_category;
        QList<qint64> edited;
        if (edit == QLatin1String("split")) {
            edited = {a};
            select_ids(tab, edited);
            // The amount comes from the model because it depends on which row landed in the middle
            // of the view.
            const double amount = tab.model->find(a)->amount;
            // The parts have to add up to the booking: for -30,00 they are -29,00 and -1,00.
            answer_split({{drug, amount + 1.0}, {fuel, -1.0}});
            QTest::mouseClick(tab.split_button, Qt::LeftButton);
            expected_category = QStringLiteral("Aufgeteilt: Drogerie, Tanken");
        } else if (edit == QLatin1String("menu")) {
            edited = {a, b};
            select_ids(tab, edited);
            on_next_popup([](QMenu& menu) { category_entry(menu, QStringLiteral("Tanken"))->trigger(); });
            tab.show_row_context_menu(row_point(tab, a));
            expected_category = QStringLiteral("Tanken");
        } else {
            edited = {a, b};
            select_ids(tab, edited);
            answer_category(fuel);
            QTest::mouseClick(tab.assign_button, Qt::LeftButton);
            expected_category = QStringLiteral("Tanken");
        }
        QCoreApplication::processEvents();
        QCOMPARE(t->callbacks, 1);
        QCOMPARE(resets, 0);
        QCOMPARE(vertical->value(), vertical_before);
        QCOMPARE(horizontal->value(), horizontal_before);
        // a stands in the row above b, and the selection is given in row order, so the lists can
        // be compared without sorting.
        QCOMPARE(selected(tab), edited);
        for (const qint64 id : edited) {
            QCOMPARE(cell_at(tab.table, row_of(tab, id), column_of("category_name")).text(), expected_category);
            QCOMPARE(cell_at(tab.table, row_of(tab, id), column_of("manual_changed")).text(), QStringLiteral("ja"));
        }
        // The booking day did not change, so under the standard sort the edited booking must stay
        // in its row.
        QCOMPARE(row_of(tab, a), first_row);
        QCOMPARE(cell_at(tab.table, 0, column_of("category_name")).text(), untouched_before);
        QCOMPARE(listed(tab).size(), 60);
    }

    // An edited booking the filter no longer lists leaves the list: count and sum
    // follow, the bookings in view stay where they were, the others stay selected.
    void edit_leaving_the_filter_leaves_the_list_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("a_stays");
        QTest::addColumn<bool>("b_stays");
        QTest::addColumn<QString>("summary");
        // 42 bookings are listed before the edit: -20,00, -35,00 and forty times -1,00, in all
        // -95,00. Without the first two, 40 with -40,00 remain.
        QTest::newRow("assign button, both to Tanken")
            << "assign" << false << false << QStringLiteral("40 Buchungen \u00B7 Summe -40,00 €");
        QTest::newRow("row menu, both to Tanken")
            << "menu" << false << false << QStringLiteral("40 Buchungen \u00B7 Summe -40,00 €");
        // Only the -20,00 booking leaves, so the sum goes from -95,00 to -75,00, and b stays.
        QTest::newRow("one of two selected to Tanken")
            << "one" << false << true << QStringLiteral("41 Buchungen \u00B7 Summe -75,00 €");
        // Assigning the category the booking already has is an edit as well and calls the
        // callback, but nothing leaves the list.
        QTest::newRow("assign again the filtered category")
            << "same" << true << true << QStringLiteral("42 Buchungen \u00B7 Summe -95,00 €");
        QTest::newRow("split away from the category")
            << "split_away" << false << true << QStringLiteral("41 Buchungen \u00B7 Summe -75,00 €");
        // One part of -5,00 in the category keeps the booking listed, and the sum counts its full
        // -20,00 and not just that part.
        QTest::newRow("split with a part in the category")
            << "split_keeps" << true << true << QStringLiteral("42 Buchungen \u00B7 Summe -95,00 €");
        QTest::newRow("all filtered to Tanken")
            << "filtered" << false << false << QStringLiteral("0 Buchungen \u00B7 Summe 0,00 €");
    }
    void edit_leaving_the_filter_leaves_the_list() {
        QFETCH(QString, edit);
        QFETCH(bool, a_stays);
        QFETCH(bool, b_stays);
        QFETCH(QString, summary);
        test_support::DataFolder folder;
        const qint64 food = category_id(QStringLiteral("Lebensmittel"));
        const qint64 drug = category_id(QStringLiteral("Drogerie"));
        const qint64 fuel = category_id(QStringLiteral("Tanken"));
        // The two edited bookings are the newest: above the rows in view once scrolled.
        const qint64 a = book(QStringLiteral("2026-01-28"), -20.0, food, QStringLiteral("Markt A"));
        const qint64 b = book(QStringLiteral("2026-01-27"), -35.0, food, QStringLiteral("Markt B"));
        // These fall on days 1 to 20, so they are all older than the two edited bookings and stand
        // below them.
        for (int i = 0; i < 40; ++i)
            book(QStringLiteral("2026-01-%1").arg(i % 20 + 1, 2, 10, QLatin1Char('0')), -1.0, food);
        // Already in Tanken and outside the filter from the start. It must not slip into the list,
        // count or sum when others change to that category.
        book(QStringLiteral("2026-01-05"), -9.0, fuel, QStringLiteral("Tankstelle"));
        auto t = make_tab(QSize(800, 560));
        TransactionsTab& tab = *t->tab;
        choose(tab.category_filter, food);
        QTest::mouseClick(tab.filter_button, Qt::LeftButton);
        QCOMPARE(tab.summary_label->text(), QStringLiteral("42 Buchungen \u00B7 Summe -95,00 €"));
        QScrollBar* vertical = tab.table->verticalScrollBar();
        QVERIFY(vertical->maximum() > 100);
        vertical->setValue(vertical->maximum() / 2);
        const int top_row = tab.table->rowAt(0);
        // a and b take rows 0 and 1, so a top row beyond 2 means that both are scrolled out of
        // sight above the view.
        QVERIFY(top_row > 2);
        // A third booking inside the view, selected along with the others in two cases to see that
        // an unedited booking stays selected.
        const qint64 other = tab.model->transaction_id(top_row + 1);

        if (edit == QLatin1String("assign")) {
            select_ids(tab, {a, b});
            answer_category(fuel);
            QTest::mouseClick(tab.assign_button, Qt::LeftButton);
        } else if (edit == QLatin1String("menu")) {
            select_ids(tab, {a, b});
            on_next_popup([](QMenu& menu) { category_entry(menu, QStringLiteral("Tanken"))->trigger(); });
            tab.show_row_context_menu(row_point(tab, a));
        } else if (edit == QLatin1String("one") || edit == QLatin1String("same")) {
            select_ids(tab, {a, b, other});
            // Three bookings are selected, but only a is changed: the ids passed in count and not
            // the selection.
            tab.apply_category_to_transaction_ids({a}, edit == QLatin1String("one") ? fuel : food);
        } else if (edit.startsWith(QLatin1String("split"))) {
            select_ids(tab, {a});
            // The second part decides whether the booking stays: Lebensmittel keeps it in the
            // filtered list, Tanken takes it out.
            const qint64 kept = edit == QLatin1String("split_keeps") ? food : fuel;
            answer_split({{drug, -15.0}, {kept, -5.0}});
            QTest::mouseClick(tab.split_button, Qt::LeftButton);
        } else {
            prompts::answer_question(QMessageBox::Yes);
            answer_category(fuel);
            QTest::mouseClick(tab.assign_filtered_button, Qt::LeftButton);
        }
        QCoreApplication::processEvents();
        QCOMPARE(t->callbacks, 1);
        QCOMPARE(listed(tab).contains(a), a_stays);
        QCOMPARE(listed(tab).contains(b), b_stays);
        QCOMPARE(tab.summary_label->text(), summary);
        // The listing in the model agrees with a fresh one of the same filter.
        const QList<qint64> now = listed(tab);
        // The edit changed the listing piece by piece. A full refresh reads the same filter anew
        // and has to give the same bookings in the same order.
        tab.refresh();
        QCOMPARE(listed(tab), now);
        // The list is empty now and so is the selection, which leaves nothing to compare.
        if (edit == QLatin1String("filtered")) return;
        if (edit == QLatin1String("one") || edit == QLatin1String("same")) {
            QList<qint64> expected_selection = {b, other};
            // a is expected in the selection only if it is still listed. A booking that left the
            // list must not stay selected.
            if (a_stays) expected_selection.prepend(a);
            std::sort(expected_selection.begin(), expected_selection.end());
            QList<qint64> now_selected = selected(tab);
            std::sort(now_selected.begin(), now_selected.end());
            QCOMPARE(now_selected, expected_selection);
        }
    }

    // The first booking in view stays in its place when edited bookings above it leave.
    void leaving_bookings_keep_the_view_in_place() {
        test_support::DataFolder folder;
        const qint64 food = category_id(QStringLiteral("Lebensmittel"));
        const qint64 fuel = category_id(QStringLiteral("Tanken"));
        const qint64 a = book(QStringLiteral("2026-01-28"), -20.0, food, QStringLiteral("Markt A"));
        const qint64 b = book(QStringLiteral("2026-01-27"), -35.0, food, QStringLiteral("Markt B"));
        for (int i = 0; i < 40; ++i)
            book(QStringLiteral("2026-01-%1").arg(i % 20 + 1, 2, 10, QLatin1Char('0')), -1.0, food);
        auto t = make_tab(QSize(800, 560));
        TransactionsTab& tab = *t->tab;
        choose(tab.category_filter, food);
        tab.refresh();
        QScrollBar* vertical = tab.table->verticalScrollBar();
        vertical->setValue(vertical->maximum() / 2);
        const int top_row = tab.table->rowAt(0);
        QVERIFY(top_row > 2);
        const qint64 top_id = tab.model->transaction_id(top_row);
        // The distance of the top row from the upper edge, which can be negative when the row is
        // cut off. It is kept in order to compare pixels and not only rows.
        const int top_y = tab.table->rowViewportPosition(top_row);
        // Both edited bookings stand above the view. When they leave, the rows below move up by
        // two, and the scroll bar has to give way by the same amount.
        QVERIFY(row_of(tab, a) < top_row && row_of(tab, b) < top_row);
        tab.apply_category_to_transaction_ids({a, b}, fuel);
        QCoreApplication::processEvents();
        QCOMPARE(tab.model->transaction_id(tab.table->rowAt(0)), top_id);
        // The same booking is at the top and at the same height to the pixel, although its row
        // number has changed.
        QCOMPARE(tab.table->rowViewportPosition(row_of(tab, top_id)), top_y);
    }

    // The Delete key asks the menu's question and takes the bookings out of the
    // list, in place; "Nein" keeps them. The help text names the key.
    void delete_key_deletes_the_selection() {
        test_support::DataFolder folder;
        const qint64 a = book(QStringLiteral("2026-01-02"), -1.0);
        const qint64 b = book(QStringLiteral("2026-01-03"), -2.0);
        const qint64 c = book(QStringLiteral("2026-01-04"), -3.0);
        const qint64 d = book(QStringLiteral("2026-01-05"), -4.0);
        auto t = make_tab();
        TransactionsTab& tab = *t->tab;
        int resets = 0;
        connect(tab.model, &QAbstractItemModel::modelReset, &tab, [&resets] { ++resets; });
        // Key presses go to the table itself, so it gets the focus as it would after a click.
        tab.table->setFocus();
        // The two selected bookings are not neighbours, so the deletion has to take out two
        // separate rows, with c between them and a below.
        select_ids(tab, {d, b});

        prompts::answer_question(QMessageBox::No);
        QTest::keyClick(tab.table, Qt::Key_Delete);
        QCOMPARE(last_shown()->kind, prompts::Kind::Question);
        QCOMPARE(last_shown()->title, QStringLiteral("Buchungen löschen?"));
        QCOMPARE(last_shown()->text, QStringLiteral("Sollen 2 ausgewählte Buchungen dauerhaft gelöscht werden?"));
        QCOMPARE(last_shown()->default_button, QMessageBox::No);
        QCOMPARE(listed(tab), QList<qint64>({d, c, b, a}));
        // Answering No is not a change, so the callback is not called.
        QCOMPARE(t->callbacks, 0);

        prompts::answer_question(QMessageBox::Yes);
        QTest::keyClick(tab.table, Qt::Key_Delete);
        QCOMPARE(listed(tab), QList<qint64>({c, a}));
        QCOMPARE(database::fetch_all(QStringLiteral("SELECT id FROM transactions ORDER BY id")).size(), size_t(2));
        // The rows are taken out one by one or in groups, but the model is not filled anew.
        QCOMPARE(resets, 0);
        QCOMPARE(t->callbacks, 1);
        // -3,00 and -1,00 remain. Count and sum follow the deletion without a refresh.
        QCOMPARE(tab.summary_label->text(), QStringLiteral("2 Buchungen \u00B7 Summe -4,00 €"));

        // The row menu names the key; the help of the tab mentions it.
        on_next_popup([](QMenu& menu) {
            // The menu shows the key beside the entry, so the user can learn it there.
            QCOMPARE(action_named(menu, QStringLiteral("row_menu_delete"))->shortcut(), QKeySequence(Qt::Key_Delete));
        });
        tab.show_row_context_menu(row_point(tab, c));
        QVERIFY(help_content::help_body(QStringLiteral("transactions_basic")).contains(QStringLiteral("Taste Entf")));
        // The key without a selection does nothing.
        tab.table->clearSelection();
        // Without a selection the key must not ask anything, so the number of messages stays as it
        // is.
        const size_t shown = prompts::history().size();
        QTest::keyClick(tab.table, Qt::Key_Delete);
        QCOMPARE(prompts::history().size(), shown);
    }

    void summary_line_data() {
        QTest::addColumn<QList<double>>("amounts");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("expected");
        // Together -12.345,67: the sum needs a thousands point, two decimals and a sign, with
        // amounts of both signs in it.
        const QList<double> three{-12000.0, -400.67, 55.0};
        QTest::newRow("all") << three << QString() << QStringLiteral("3 Buchungen \u00B7 Summe -12.345,67 €");
        // The names count from 0, so "Partei 2" is the third amount, 55,00. It also checks the
        // singular "1 Buchung".
        QTest::newRow("one") << three << QStringLiteral("Partei 2") << QStringLiteral("1 Buchung \u00B7 Summe 55,00 €");
        QTest::newRow("none") << three << QStringLiteral("niemand")
                              << QStringLiteral("0 Buchungen \u00B7 Summe 0,00 €");
        // Cents add up exactly: ten times 0,10 is 1,00, not 0,99999.
        QTest::newRow("cents") << QList<double>(10, 0.1) << QString()
                               << QStringLiteral("10 Buchungen \u00B7 Summe 1,00 €");
    }
    void summary_line() {
        QFETCH(QList<double>, amounts);
        QFETCH(QString, search);
        QFETCH(QString, expected);
        test_support::DataFolder folder;
        for (int i = 0; i < amounts.size(); ++i)
            book(QStringLiteral("2026-01-02"), amounts[i], std::nullopt, QStringLiteral("Partei %1").arg(i));
        auto t = make_tab();
        TransactionsTab& tab = *t->tab;
        tab.search_edit->setText(search);
        QTest::keyClick(tab.search_edit, Qt::Key_Return);
        QCOMPARE(tab.summary_label->text(), expected);
        QVERIFY(tab.summary_label->isVisible());
        // The line stands below the table and does not cover its last row.
        QVERIFY(tab.summary_label->geometry().top() >= tab.table->geometry().bottom());
    }

    // The dialog opens on the category the bookings have, when they share one.
    void assign_dialog_preselects_the_current_category_data() {
        QTest::addColumn<QStringList>("categories");  // per booking; "split" for a split booking
        QTest::addColumn<QString>("expected");        // empty: the box's first entry
        QTest::newRow("one booking") << QStringList({"Tanken"}) << QStringLiteral("Tanken");
        QTest::newRow("all share one") << QStringList({"Drogerie", "Drogerie"}) << QStringLiteral("Drogerie");
        QTest::newRow("different") << QStringList({"Tanken", "Drogerie"}) << QString();
        // One booking has a category and the other none. That is not a shared category, so the box
        // must not propose Tanken for both.
        QTest::newRow("one without") << QStringList({"Tanken", ""}) << QString();
        // Both parts are in Tanken, yet the booking counts as having no category of its own, so
        // the box starts at its first entry.
        QTest::newRow("split") << QStringList({"split"}) << QString();
    }
    void assign_dialog_preselects_the_current_category() {
        QFETCH(QStringList, categories);
        QFETCH(QString, expected);
        test_support::DataFolder folder;
        QList<qint64> ids;
        for (const QString& name : categories) {
            if (name == QLatin1String("split")) {
                const qint64 id = book(QStringLiteral("2026-01-02"), -10.0);
                add_split(id, 1, category_id(QStringLiteral("Tanken")), -4.0);
                add_split(id, 2, category_id(QStringLiteral("Tanken")), -6.0);
                ids << id;
            } else {
                ids << book(QStringLiteral("2026-01-02"), -10.0,
                            name.isEmpty() ? std::nullopt : std::optional<qint64>(category_id(name)));
            }
        }
        auto t = make_tab();
        TransactionsTab& tab = *t->tab;
        select_ids(tab, ids);
        // Filled inside the dialog's answer, since the dialog is gone when the click returns.
        QString shown, first;
        prompts::answer_dialog([&](QDialog& dialog) {
            auto* assign = qobject_cast<AssignCategoryDialog*>(&dialog);
            if (!assign) return int(QDialog::Rejected);
            shown = assign->category_combo->currentText();
            first = assign->category_combo->itemText(0);
            // Rejected on purpose: the test only looks at the proposal, and no booking may change
            // through it.
            return int(QDialog::Rejected);
        });
        QTest::mouseClick(tab.assign_button, Qt::LeftButton);
        // The first entry is read from the box itself, so the test does not depend on which
        // category sorts first.
        QCOMPARE(shown, expected.isEmpty() ? first : expected);
        QCOMPARE(t->callbacks, 0);
    }

    // "Standardansicht": amount and category after the dates, IBAN and BIC
    // hidden, the rest shown; stored like the user's own layout.
    void standard_view_from_the_columns_menu() {
        test_support::DataFolder folder;
        book(QStringLiteral("2026-01-02"), -1.0);
        QStringList expected_order{"id", "account_name", "booking_date", "value_date", "amount", "category_name"};
        {
            auto t = make_tab();
            TransactionsTab& tab = *t->tab;
            // The first sight is the standard view, stored only once the user changes it.
            QCOMPARE(tab.column_order_keys(), cols::STANDARD_VIEW_ORDER);
            QVERIFY(tab.table->isColumnHidden(column_of("party_iban")));
            QVERIFY(tab.table->isColumnHidden(column_of("party_bic")));
            QVERIFY(database::get_setting(cols::COLUMN_ORDER_SETTING_KEY).isNull());
            QVERIFY(database::get_setting(cols::COLUMN_SETTING_KEY).isNull());
            // First moves away from the standard view, with another order and a hidden currency
            // column. Otherwise choosing it would change nothing and prove nothing.
            tab.reset_column_order();
            QCOMPARE(tab.column_order_keys(), cols::column_keys());
            tab.set_column_visible(column_of("currency"), false);
            on_next_popup([](QMenu& menu) {
                QAction* action = action_named(menu, QStringLiteral("column_action_standard_view"));
                QCOMPARE(action->text(), QStringLiteral("Standardansicht"));
                action->trigger();
            });
            QTest::mouseClick(tab.columns_button, Qt::LeftButton);
            QCOMPARE(tab.column_order_keys().mid(0, 6), expected_order);
            QCOMPARE(tab.column_order_keys().size(), 15);
            // The standard view replaces the list of hidden columns and does not add to it:
            // currency is no longer in it.
            QCOMPARE(setting(cols::COLUMN_SETTING_KEY), QStringLiteral("[\"party_iban\", \"party_bic\"]"));
            QCOMPARE(cols::parse_key_list(setting(cols::COLUMN_ORDER_SETTING_KEY)), tab.column_order_keys());
            // A column the user had hidden comes back with the standard view, as only IBAN and BIC
            // are hidden there.
            QVERIFY(!tab.table->isColumnHidden(column_of("currency")));
        }
        auto t = make_tab();
        QCOMPARE(t->tab->column_order_keys().mid(0, 6), expected_order);
        QVERIFY(t->tab->table->isColumnHidden(column_of("party_iban")));
        QVERIFY(t->tab->table->isColumnHidden(column_of("party_bic")));
        QVERIFY(!t->tab->table->isColumnHidden(column_of("purpose")));
    }

    // After a first import: the standard view, amount and category on screen,
    // a long purpose elided with its whole text in the tooltip, newest first;
    // a second import with longer texts keeps the widths.
    void first_sight_after_an_import() {
        test_support::DataFolder folder;
        import_fixture();
        // More than a thousand characters, with one unbroken word of forty letters near the start,
        // so the text exceeds the column's limit and offers no place to break early.
        const QString long_purpose = QStringLiteral("SEPA-Lastschrift Rechnung ") + QString(40, QLatin1Char('x')) +
                                     QStringLiteral(" ") + QStringLiteral("Mandat 4711 ").repeated(80);
        Booking long_one;
        // Newer than the bakery booking in the statement would need 2 March or later, so the
        // listing is checked by comparing days and not by expecting this booking on top.
        long_one.booking_date = QStringLiteral("2026-03-01");
        long_one.purpose = long_purpose;
        long_one.party_name = QStringLiteral("Ein Versorger mit einem sehr langen Namen und Zusatz GmbH & Co. KG");
        long_one.amount = -12.0;
        const qint64 long_id = add_booking(long_one);
        auto t = make_tab(QSize(1540, 980));
        TransactionsTab& tab = *t->tab;
        tab.refresh();
        QTRY_COMPARE(tab.table->horizontalScrollBar()->value(), 0);
        QCOMPARE(tab.column_order_keys(), cols::STANDARD_VIEW_ORDER);
        QVERIFY(tab.table->isColumnHidden(column_of("party_iban")));
        QVERIFY(tab.table->isColumnHidden(column_of("party_bic")));
        // Amount and category are in view without scrolling.
        QHeaderView* header = tab.table->horizontalHeader();
        // The right edge of each column must lie inside the view. On failure the key tells which
        // column does not fit.
        for (const char* key : {"booking_date", "amount", "category_name", "party_name"}) {
            const int column = column_of(key);
            QVERIFY2(
                header->sectionViewportPosition(column) + header->sectionSize(column) <= tab.table->viewport()->width(),
                key);
        }
        // The long purpose is elided at its limit; the tooltip holds it whole.
        const int purpose = column_of("purpose");
        const int limit = cols::fitted_width_limit(purpose) * tab.table->fontMetrics().averageCharWidth();
        // The column is exactly as wide as its limit, so the long text was cut by the limit and
        // not by some other width.
        QCOMPARE(header->sectionSize(purpose), limit);
        const QModelIndex cell = tab.model->index(row_of(tab, long_id), purpose);
        QCOMPARE(cell.data(Qt::ToolTipRole).toString(), long_purpose);
        // The amount fits its cell and offers no tooltip, which the model expresses with an
        // invalid value.
        QCOMPARE(tab.model->index(row_of(tab, long_id), column_of("amount")).data(Qt::ToolTipRole), QVariant());
        // Newest first by booking day.
        const QStringList days = texts(tab, "booking_date");
        QStringList newest_first = days;
        // Compares the days as dates, because the shown form starts with the day and would sort
        // wrongly as text. Only the day texts are compared, so bookings of the same day may stand
        // in any order.
        std::sort(newest_first.begin(), newest_first.end(), [](const QString& a, const QString& b) {
            return QDate::fromString(a, QStringLiteral("dd.MM.yyyy")) >
                   QDate::fromString(b, QStringLiteral("dd.MM.yyyy"));
        });
        QCOMPARE(days, newest_first);
        widget_test_shot(&tab, QStringLiteral("transactions_first_import_1540x980.png"));

        // Another import with longer texts still: the long columns keep their widths.
        std::vector<int> before;
        for (int column = 0; column < cols::column_count(); ++column) before.push_back(header->sectionSize(column));
        long_one.purpose = long_purpose + long_purpose;
        long_one.party_name = long_one.party_name->repeated(3);
        add_booking(long_one);
        tab.refresh();
        for (const char* key : {"purpose", "party_name"})
            QCOMPARE(header->sectionSize(column_of(key)), before[size_t(column_of(key))]);
    }

    // A double click opens the booking with every field; its category can be changed
    // there, and a rule for its party starts from it.
    void double_click_opens_the_booking() {
        test_support::DataFolder folder;
        import_fixture();
        const qint64 food = category_id(QStringLiteral("Lebensmittel"));
        auto t = make_tab();
        TransactionsTab& tab = *t->tab;
        int rules_changed = 0;
        // Changes to rules are reported through a callback of their own, apart from the one that
        // counts changed bookings.
        tab.set_rules_changed_callback([&rules_changed] { ++rules_changed; });
        const qint64 bakery =
            database::fetch_one(QStringLiteral("SELECT id FROM transactions WHERE party_name = 'Bäckerei Müller'"))
                ->at(0)
                .toLongLong();
        const auto double_click = [&](qint64 id) {
            const QModelIndex index = tab.model->index(row_of(tab, id), column_of("party_name"));
            // The booking must be inside the view before its rectangle is taken, because the
            // clicks go to a pixel of the viewport.
            tab.table->scrollTo(index);
            const QPoint at = tab.table->visualRect(index).center();
            // A press comes before the double click, as with a real mouse, so the row is already
            // current and selected when the second click arrives.
            QTest::mousePress(tab.table->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(tab.table->viewport(), Qt::LeftButton, {}, at);
        };

        // Looked at, category changed, OK.
        QStringList fields;
        // Declared outside the answer because the labels belong to the dialog and cannot be read
        // after it has closed.
        QString purpose, splits, import_text, rule_text;
        prompts::answer_dialog([&](QDialog& d) {
            auto* dialog = qobject_cast<BookingDetailsDialog*>(&d);
            if (!dialog) return int(QDialog::Rejected);
            for (const char* key : {"booking_date", "amount", "party_name", "party_iban", "booking_text",
                                    "account_name", "balance_after"})
                fields << dialog->findChild<QLabel*>(QStringLiteral("booking_field_") + QLatin1String(key))->text();
            purpose = dialog->purpose_view->toPlainText();
            splits = dialog->splits_label->text();
            import_text = dialog->import_label->text();
            rule_text = dialog->rule_button->text();
            dialog->category_combo->setCurrentIndex(
                dialog->category_combo->findData(QVariant::fromValue<qlonglong>(food)));
            // OK stores the changed category. The checks after the double click look for it in the
            // database and in the table cell.
            dialog->button_box->button(QDialogButtonBox::Ok)->click();
            return dialog->result();
        });
        double_click(bakery);
        QCOMPARE(last_shown()->dialog_class, QStringLiteral("BookingDetailsDialog"));
        QCOMPARE(last_shown()->title, QStringLiteral("Buchung"));
        QCOMPARE(fields, (QStringList{"02.03.2026", "-8,40 €", "Bäckerei Müller", "DE89370400440532013000",
                                      "Kartenzahlung", "Standardkonto", "1.991,60 €"}));
        QCOMPARE(purpose, QStringLiteral("Brötchen und Kaffee"));
        QCOMPARE(rule_text, QStringLiteral("Regel aus dieser Buchung erstellen…"));
        QCOMPARE(splits, QStringLiteral("nicht aufgeteilt"));
        QVERIFY2(import_text.startsWith(QStringLiteral("bank_comma.csv, importiert am ")), qPrintable(import_text));
        QCOMPARE(booking_row(bakery)[QStringLiteral("category_id")].toLongLong(), food);
        QCOMPARE(cell_at(tab.table, row_of(tab, bakery), column_of("category_name")).text(),
                 QStringLiteral("Lebensmittel"));
        QCOMPARE(t->callbacks, 1);

        // A split booking lists its parts; its category is theirs.
        add_split(bakery, 1, food, -5.0, QStringLiteral("Brötchen"));
        add_split(bakery, 2, category_id(QStringLiteral("Drogerie")), -3.4);
        tab.refresh();
        bool combo_enabled = true;
        prompts::answer_dialog([&](QDialog& d) {
            auto* dialog = qobject_cast<BookingDetailsDialog*>(&d);
            if (!dialog) return int(QDialog::Rejected);
            splits = dialog->splits_label->text();
            combo_enabled = dialog->category_combo->isEnabled();
            widget_test_shot(dialog, QStringLiteral("booking_details_split.png"));
            return int(QDialog::Rejected);
        });
        double_click(bakery);
        // One line per part. The note stands in brackets and is left out together with them when a
        // part has none.
        QCOMPARE(splits, QStringLiteral("Lebensmittel: -5,00 € (Brötchen)\nDrogerie: -3,40 €"));
        // The category of a split booking cannot be changed here, because it comes from the parts.
        QVERIFY(!combo_enabled);

        // "Regel aus dieser Buchung erstellen…": the rule dialog with the party, its category chosen by the user.
        const qint64 works =
            database::fetch_one(QStringLiteral("SELECT id FROM transactions WHERE party_name = 'Stadtwerke Köln'"))
                ->at(0)
                .toLongLong();
        QString rule_pattern, rule_field, rule_title;
        int rule_category_index = 0;
        prompts::answer_dialog([&](QDialog& d) {
            auto* dialog = qobject_cast<BookingDetailsDialog*>(&d);
            if (!dialog) return int(QDialog::Rejected);
            // The rule dialog opens from inside the booking dialog. Its answer is queued here,
            // after the outer one has been taken and before the button is clicked.
            prompts::answer_dialog([&](QDialog& inner) {
                auto* rule = qobject_cast<AddRuleDialog*>(&inner);
                if (!rule) return int(QDialog::Rejected);
                rule_title = rule->windowTitle();
                rule_pattern = rule->pattern_edit->text();
                rule_field = rule->field_combo->currentData().toString();
                rule_category_index = rule->category_combo->currentIndex();
                // The rule dialog opens without a category, so one has to be chosen before OK.
                rule->category_combo->setCurrentIndex(
                    rule->category_combo->findData(QVariant(category_id(QStringLiteral("Miete/Wohnen")))));
                rule->button_box->button(QDialogButtonBox::Ok)->click();
                return rule->result();
            });
            dialog->rule_button->click();
            // The booking dialog is cancelled, yet the rule stays: it was stored when its own
            // dialog was accepted.
            return int(QDialog::Rejected);
        });
        double_click(works);
        // These checks come after both dialogs have closed, from the values the answers copied
        // out.
        QCOMPARE(rule_title, QStringLiteral("Regel anlegen"));
        QCOMPARE(rule_pattern, QStringLiteral("Stadtwerke Köln"));
        QCOMPARE(rule_field, QStringLiteral("party_name"));
        QCOMPARE(rule_category_index, -1);  // the user chooses the target
        QCOMPARE(rules_changed, 1);
        const auto stored = database::fetch_one(QStringLiteral("SELECT pattern, field_name, category_id FROM rules"));
        QVERIFY(stored);
        QCOMPARE(stored->at(0).toString(), QStringLiteral("Stadtwerke Köln"));
        QCOMPARE(stored->at(1).toString(), QStringLiteral("party_name"));
        QCOMPARE(stored->at(2).toLongLong(), category_id(QStringLiteral("Miete/Wohnen")));
    }

    // An edit as a user sees it afterwards, when SALDARIUM_SCREENSHOT_DIR is set.
    void screenshot_after_an_edit() {
        const QString dir = qEnvironmentVariable("SALDARIUM_SCREENSHOT_DIR");
        // Skips the test and reports it as skipped, so a run without the variable does not count
        // as one that made pictures.
        if (dir.isEmpty()) QSKIP("SALDARIUM_SCREENSHOT_DIR not set");
        test_support::DataFolder folder;
        for (int i = 0; i < 40; ++i)
            book(QStringLiteral("2026-01-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')), -12.5 * (i + 1),
                 category_id(QStringLiteral("Lebensmittel")), QStringLiteral("Supermarkt Filiale %1").arg(i));
        auto t = make_tab(QSize(1200, 700));
        TransactionsTab& tab = *t->tab;
        QTRY_COMPARE(tab.table->horizontalScrollBar()->value(), 0);
        // The standard view puts the edited category in sight.
        tab.apply_standard_view();
        // The table is scrolled in both directions before the edit, so the picture shows whether
        // the view stayed in its place.
        tab.table->verticalScrollBar()->setValue(tab.table->verticalScrollBar()->maximum() / 2);
        tab.table->horizontalScrollBar()->setValue(40);
        const int row = tab.table->rowAt(tab.table->viewport()->height() / 3);
        // Two neighbouring rows a third of the way down, so the edited bookings are in sight in
        // the picture.
        select_ids(tab, {tab.model->transaction_id(row), tab.model->transaction_id(row + 1)});
        answer_category(category_id(QStringLiteral("Tanken")));
        QTest::mouseClick(tab.assign_button, Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(tab.grab().save(dir + QStringLiteral("/transactions_tab_after_edit.png")));
    }

    // Saved for looking at, when SALDARIUM_SCREENSHOT_DIR is set.
    void screenshot() {
        const QString dir = qEnvironmentVariable("SALDARIUM_SCREENSHOT_DIR");
        if (dir.isEmpty()) QSKIP("SALDARIUM_SCREENSHOT_DIR not set");
        test_support::DataFolder folder;
        import_fixture();
        // This tab lives only until the end of the line. It serves to find the first listed
        // booking, whose id is copied out before the tab is gone.
        const qint64 split = listed(*make_tab()->tab).front();
        add_split(split, 1, category_id(QStringLiteral("Lebensmittel")), -5.0);
        add_split(split, 2, category_id(QStringLiteral("Drogerie")), -3.4);
        // Brings the booking into the state a split made in the tab leaves behind: no category of
        // its own and marked as changed by hand.
        database::execute(QStringLiteral("UPDATE transactions SET category_id = NULL, manual_changed = 1 WHERE id = ?"),
                          {split});
        auto t = make_tab(QSize(1500, 800));
        QTRY_COMPARE(t->tab->table->horizontalScrollBar()->value(), 0);
        QVERIFY(t->tab->grab().save(dir + QStringLiteral("/transactions_tab.png")));
        // The last columns lie beyond the right edge, so the second picture is taken from the far
        // end.
        t->tab->table->horizontalScrollBar()->setValue(t->tab->table->horizontalScrollBar()->maximum());
        select_ids(*t->tab, {split});
        QVERIFY(t->tab->grab().save(dir + QStringLiteral("/transactions_tab_right.png")));
        // The date fields appear only with this period, so they get a picture of their own.
        choose_period(*t->tab, QStringLiteral("custom"));
        QVERIFY(t->tab->grab().save(dir + QStringLiteral("/transactions_tab_custom.png")));
    }
};

QTEST_MAIN(TestTransactionsTab)
#include "test_transactions_tab.moc"
