// The Reports tab's frame: controls, period presets, the full refresh and its
// summary line, reset, chart kind setting, and the three rearrangeable panels.
#include "app/config.h"
#include "app/database.h"
#include "app/formatting.h"
#include "app/reporting/dashboard.h"
#include "app/reports_view_service.h"
#include "app/settings_service.h"
#include "app/ui/main_window/choice_boxes.h"
#include "app/ui/main_window/reports_panels.h"
#include "app/ui/main_window/reports_tab.h"
#include "app/ui/prompts.h"
#include "app/ui/style.h"
#include "reports_ui_fixture.h"
#include "support/test_support.h"
#include "support/widget_reading.h"
#include "support/widget_test.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QtTest>

#include <sqlite3.h>

using namespace reports_ui;

namespace {

// The tab comes back unshown and without a turn of the event loop. Tests of the unshown tab
// therefore ask isHidden(), which reads a widget's own state; isVisible() would be false for
// everything in it.
std::unique_ptr<ReportsTab> make_tab() {
    auto tab = std::make_unique<ReportsTab>();
    tab->resize(1700, 1200);
    return tab;
}

using widget_reading::combo_texts;

// For comparing the stored text. Tests that must know whether a key was stored at all ask
// get_setting for isNull() instead.
QString stored(const QString& key) { return database::get_setting(key).toString(); }

// Delivers a drop of `text` on a panel, as a drag from another panel would.
bool drop_on(DraggableGroupBox* box, const QString& text) {
    // May live on the stack, because sendEvent delivers both events before it returns.
    QMimeData mime;
    mime.setText(text);
    const QPointF at(box->width() / 2.0, box->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &enter);
    const bool accepted = enter.isAccepted();
    // Sent even when the enter event was refused. The drop handler must therefore refuse foreign
    // or own keys by itself, which the callers check through the unchanged panel order.
    QDropEvent drop(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &drop);
    return accepted;
}

// Sums straight from the database: positive and negative booking amounts.
std::pair<double, double> database_totals(const QString& where = QString(), const database::Params& params = {}) {
    // An aggregate without GROUP BY yields one row even for an empty table, and COALESCE turns its
    // NULL sums into 0. The extra condition is appended as it is, so it must begin with a space
    // and its placeholders must match the order of the parameters.
    const auto row = database::fetch_one(
        QStringLiteral("SELECT COALESCE(SUM(CASE WHEN amount > 0 THEN amount END), 0),"
                       " COALESCE(SUM(CASE WHEN amount < 0 THEN amount END), 0) FROM transactions") +
            where,
        params);
    return {row->at(0).toDouble(), row->at(1).toDouble()};
}

// Spending is passed as a negative number, so the balance is a plain sum, rounded to cents before
// formatting: 4164.70 and -1073.30 give 3091.40.
QString totals_text(double income, double expense) {
    return QStringLiteral("Einnahmen gesamt: %1 | Ausgaben gesamt: %2 | Saldo: %3")
        .arg(formatting::format_euro(income), formatting::format_euro(expense),
             formatting::format_euro(formatting::round_cents(income + expense)));
}

// Every visible widget of the tab lies inside `width` pixels of the tab.
QStringList controls_outside(const ReportsTab& tab, int width) {
    QStringList outside;
    for (const QWidget* w : tab.content->findChildren<QWidget*>()) {
        // isVisibleTo ignores whether the tab itself is on screen, but leaves out controls hidden
        // inside it, such as the date fields in a preset period. Names with the qt_ prefix belong
        // to Qt's own inner widgets.
        if (!w->isVisibleTo(&tab) || w->objectName().startsWith(QLatin1String("qt_"))) continue;
        if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
            qobject_cast<const QDateEdit*>(w) || qobject_cast<const QLabel*>(w)) {
            // A widget placed in a table cell has the table's viewport as parent and the table as
            // grandparent. Such widgets are skipped, because a table scrolls its cells by itself.
            if (!w->parentWidget() || qobject_cast<const QTableWidget*>(w->parentWidget()->parentWidget())) continue;
            const QRect r(w->mapTo(&tab, QPoint(0, 0)), w->size());
            // QRect::right() is the last pixel inside the rectangle, left + width - 1. With a
            // width of 1540 the largest allowed value is 1539, hence the comparison with >=.
            if (r.left() < 0 || r.right() >= width) {
                outside << QStringLiteral("%1 '%2' at %3..%4")
                               .arg(w->objectName(), w->property("text").toString())
                               .arg(r.left())
                               .arg(r.right());
            }
        }
    }
    return outside;
}

using widget_test::save_shot;

}  // namespace

// Each test builds its own tab on a new data folder, acts on the public controls and then reads
// the labels, tables and stored settings. Tests of focus, geometry or the restored layout also
// show the tab and let the event loop run; the others work on the unshown tab.
class TestReportsTab : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test_support::DataFolder> folder_;

private slots:
    void initTestCase() { widget_test::start_program(); }
    // Without an argument the clock stands at 15 March 2025. The expected start dates and period
    // texts depend on it; period_presets sets another day for some rows.
    void init() {
        folder_ = widget_test::start_test_with_folder();
        fix_clock();
    }
    void cleanup() { appclock::reset(); }

    void controls_at_start() {
        auto tab = make_tab();
        QCOMPARE(combo_texts(tab->period_combo),
                 (QStringList{QStringLiteral("Alle"), QStringLiteral("Aktueller Monat"),
                              QStringLiteral("Letzter Monat"), QStringLiteral("Aktuelles Quartal"),
                              QStringLiteral("Letztes Quartal"), QStringLiteral("Aktuelles Jahr"),
                              QStringLiteral("Letztes Jahr"), QStringLiteral("Benutzerdefiniert")}));
        QCOMPARE(tab->current_period_mode(), QStringLiteral("all"));
        QVERIFY(tab->date_from_edit->isHidden());
        QVERIFY(tab->date_to_edit->isHidden());
        QVERIFY(tab->date_range_label->isHidden());
        // The hidden fields already hold a usable range: 1 January of the current year up to
        // today.
        QCOMPARE(tab->date_from_edit->date(), QDate(2025, 1, 1));
        QCOMPARE(tab->date_to_edit->date(), QDate(2025, 3, 15));
        QCOMPARE(tab->date_from_edit->displayFormat(), QStringLiteral("dd.MM.yyyy"));
        QCOMPARE(tab->account_combo->currentText(), QStringLiteral("Alle Konten"));
        // Level numbers are one higher than the index in the combo box, so the last of the three
        // entries is level 3.
        QCOMPARE(tab->current_report_level(), 3);
        QCOMPARE(tab->level_combo->currentText(), QStringLiteral("Bis Detailkategorie"));
        QCOMPARE(combo_texts(tab->chart_type_combo), (QStringList{QStringLiteral("Balken"), QStringLiteral("Torte")}));
        QCOMPARE(tab->current_chart_kind(), QStringLiteral("pie"));  // the default setting
        QCOMPARE(tab->current_chart_scope(), QStringLiteral("all"));
        QCOMPARE(tab->current_compare_mode(), QStringLiteral("none"));
        QCOMPARE(tab->current_budget_view(), QStringLiteral("combined"));
        QCOMPARE(tab->current_history_view(), QStringLiteral("none"));
        QCOMPARE(tab->refresh_button->property("success").toString(), QStringLiteral("true"));
        QCOMPARE(tab->reset_button->property("secondary").toString(), QStringLiteral("true"));
        QCOMPARE(tab->period_help_button->toolTip(), QStringLiteral("Zeitraum in Auswertung"));
        QCOMPARE(tab->chart_help_button->toolTip(), QStringLiteral("Diagramm und Kategorien"));
        QCOMPARE(tab->budget_help_button->toolTip(), QStringLiteral("Budgetsicht"));
        QVERIFY(tab->scroll_area->widgetResizable());
        QCOMPARE(tab->scroll_area->frameShape(), QFrame::NoFrame);

        QCOMPARE(tab->current_report_panel_order(), reports_view::DEFAULT_PANEL_ORDER);
        QVERIFY(!tab->report_splitter->childrenCollapsible());
        QCOMPARE(tab->report_splitter->handleWidth(), 18);
        QCOMPARE(tab->chart_list_box->title(), QStringLiteral("Kategorien im Diagramm"));  // no data yet
        QCOMPARE(tab->budget_box->title(), QStringLiteral("Aktueller Budget-Stand"));
        QVERIFY(tab->chart_list_browser->isReadOnly());
        // With openLinks off, a click on a link emits anchorClicked but does not make the browser
        // load the target in place of the list.
        QVERIFY(!tab->chart_list_browser->openLinks());
        // The key in the map and the key in the box must agree: the box sends its own key when
        // dragged or dropped on, and the tab finds panels by the key in the map.
        for (const auto& [key, box] : tab->_report_panel_boxes) {
            QCOMPARE(box->panel_key, key);
            QVERIFY(box->acceptDrops());
            QCOMPARE(box->toolTip(), QStringLiteral("Mit gedrückter linker Maustaste am Titel ziehen, um dieses Feld "
                                                    "links, mittig oder rechts anzuordnen."));
        }
        QVERIFY(tab->compare_group->isHidden());
        QVERIFY(tab->history_group->isHidden());
        QVERIFY(tab->table_box->isHidden());
        QCOMPARE(headers(tab->detail_table), (QStringList{QStringLiteral("Kategorie"), QStringLiteral("Typ"),
                                                          QStringLiteral("Buchungen"), QStringLiteral("Summe")}));
        QCOMPARE(
            tab->budget_info_label->text(),
            QStringLiteral("Noch keine Budgets angelegt. Hinterlegen Sie Ihre Planwerte auf der Seite „Budgets“."));
    }

    // Current periods end today, not at the end of the month, quarter or year; last periods are
    // whole ones. From 15 March 2025 the current quarter runs from 1 January to 15 March, and the
    // last quarter is October to December of 2024.
    void period_presets_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        const QDate march15(2025, 3, 15);
        QTest::newRow("current month") << march15 << "current_month"
                                       << "2025-03-01"
                                       << "2025-03-15";
        QTest::newRow("current quarter") << march15 << "current_quarter"
                                         << "2025-01-01"
                                         << "2025-03-15";
        QTest::newRow("last quarter") << march15 << "last_quarter"
                                      << "2024-10-01"
                                      << "2024-12-31";
        QTest::newRow("last month") << march15 << "last_month"
                                    << "2025-02-01"
                                    << "2025-02-28";
        QTest::newRow("last month, leap year") << QDate(2024, 3, 15) << "last_month"
                                               << "2024-02-01"
                                               << "2024-02-29";
        // Going back a month from January has to change the year as well.
        QTest::newRow("last month in January") << QDate(2025, 1, 9) << "last_month"
                                               << "2024-12-01"
                                               << "2024-12-31";
        QTest::newRow("current year") << march15 << "current_year"
                                      << "2025-01-01"
                                      << "2025-03-15";
        QTest::newRow("last year") << march15 << "last_year"
                                   << "2024-01-01"
                                   << "2024-12-31";
        // 2 August lies in the third quarter, so the one before it is April to June, within the
        // same year.
        QTest::newRow("last quarter in summer") << QDate(2025, 8, 2) << "last_quarter"
                                                << "2025-04-01"
                                                << "2025-06-30";
        // Empty texts stand for a missing bound: the tab returns no date at all, and the test
        // turns that into an empty text for the comparison.
        QTest::newRow("all") << march15 << "all" << QString() << QString();
    }
    void period_presets() {
        QFETCH(QDate, today);
        QFETCH(QString, key);
        QFETCH(QString, from);
        QFETCH(QString, to);
        // Replaces the day set in init, and does so before the tab is built, because the tab takes
        // its start values from the clock.
        fix_clock(today);
        auto tab = make_tab();
        select_data(tab->period_combo, key);
        QCOMPARE(tab->current_date_from().value_or(QString()), from);
        QCOMPARE(tab->current_date_to().value_or(QString()), to);
        QCOMPARE(tab->current_period_label(), reports_view::period_label(key));
        QVERIFY(tab->date_from_edit->isHidden());
    }

    // The range is put in order when it is read, not in the fields: from 20 February and to 3
    // February give a period from the 3rd to the 20th, while the from field goes on showing the
    // 20th.
    void custom_period_is_swapped_but_edits_are_not() {
        auto tab = make_tab();
        tab->date_from_edit->setDate(QDate(2025, 2, 20));
        tab->date_to_edit->setDate(QDate(2025, 2, 3));
        select_data(tab->period_combo, QStringLiteral("custom"));
        QVERIFY(!tab->date_from_edit->isHidden());
        QVERIFY(!tab->date_range_label->isHidden());
        QCOMPARE(tab->current_date_from(), std::optional<QString>(QStringLiteral("2025-02-03")));
        QCOMPARE(tab->current_date_to(), std::optional<QString>(QStringLiteral("2025-02-20")));
        QCOMPARE(tab->date_from_edit->date(), QDate(2025, 2, 20));
        // An unknown key falls back to the label for all bookings.
        QCOMPARE(reports_view::period_label(QStringLiteral("gibt es nicht")), QStringLiteral("Alle"));
    }

    // The sign of the amount decides, not the type of the category. The neutral booking of 250.00
    // counts as income: 250.00 + 1000.50 = 1250.50. Spending is -80.25 - 20.00 = -100.25, which
    // leaves 1150.25.
    void summary_line_counts_by_sign() {
        const qint64 neutral = add_category(QStringLiteral("Umbuchung"), QStringLiteral("neutral"));
        book(QStringLiteral("2025-03-02"), 250.0, neutral);
        book(QStringLiteral("2025-03-03"), 1000.5, category_id(QStringLiteral("Einnahmen")));
        book(QStringLiteral("2025-03-04"), -80.25, category_id(QStringLiteral("Lebensmittel")));
        book(QStringLiteral("2025-02-04"), -20.0, category_id(QStringLiteral("Lebensmittel")));
        auto tab = make_tab();
        QCOMPARE(tab->summary_label->text(),
                 QStringLiteral("Zeitraum nach Valutadatum: Alle | Konto: Alle Konten | Ebene: Bis Detailkategorie | "
                                "Einnahmen gesamt: 1.250,50 € | Ausgaben gesamt: -100,25 € | Saldo: 1.150,25 €"));
        // Four bookings but three rows, because both grocery bookings are summed in one.
        QCOMPARE(tab->detail_table->rowCount(), 3);
        const int r = row_of(tab->detail_table, QStringLiteral("Umbuchung"));
        QCOMPARE(tab->detail_table->item(r, 1)->text(), QStringLiteral("Neutral"));
        QCOMPARE(tab->detail_table->item(r, 3)->text(), QStringLiteral("250,00 €"));

        // Drops the February booking of -20.00: spending falls to -80.25, income stays, and the
        // balance rises to 1170.25.
        select_data(tab->period_combo, QStringLiteral("current_month"));
        QCOMPARE(tab->summary_label->text(),
                 QStringLiteral("Zeitraum nach Valutadatum: Aktueller Monat (01.03.2025 bis 15.03.2025) | Konto: Alle "
                                "Konten | Ebene: Bis Detailkategorie | Einnahmen gesamt: 1.250,50 € | Ausgaben gesamt: "
                                "-80,25 € | Saldo: 1.170,25 €"));
    }

    // The totals are whole bookings by sign, as on the Start tab, at every level.
    void totals_agree_with_start_tab_and_database_data() {
        // The expected totals are the same in all rows; the level may change how categories are
        // grouped, but not the sums.
        QTest::addColumn<int>("level");
        QTest::newRow("level 1") << 1;
        QTest::newRow("level 2") << 2;
        QTest::newRow("level 3") << 3;
    }
    void totals_agree_with_start_tab_and_database() {
        QFETCH(int, level);
        const qint64 food = category_id(QStringLiteral("Lebensmittel"));
        const qint64 market = add_category(QStringLiteral("Markt"), QStringLiteral("expense"), food);
        // Three levels deep, Lebensmittel, Markt, Bio, so that levels 1, 2 and 3 each group the
        // bookings differently.
        const qint64 organic = add_category(QStringLiteral("Bio"), QStringLiteral("expense"), market);
        // Income and spending in one category, and refunds in sub-categories: nets that must not hide bookings.
        book(QStringLiteral("2025-03-02"), 3150.00, std::nullopt);
        book(QStringLiteral("2025-03-03"), -20.00, std::nullopt);
        book(QStringLiteral("2025-03-04"), -45.50, food);
        book(QStringLiteral("2025-03-05"), 12.30, market);
        book(QStringLiteral("2025-03-06"), -7.80, organic);
        book(QStringLiteral("2025-03-07"), 2.40, organic);
        book(QStringLiteral("2025-02-10"), 1000.00, category_id(QStringLiteral("Einnahmen")));
        // Cancels the booking above within one category. A total made from category nets would
        // lose both and show 1000.00 too little income; by sign, all-time income is 3150.00 +
        // 12.30 + 2.40 + 1000.00 = 4164.70.
        book(QStringLiteral("2025-02-11"), -1000.00, category_id(QStringLiteral("Einnahmen")));
        auto tab = make_tab();
        tab->level_combo->setCurrentIndex(level - 1);
        const auto [income, expense] = database_totals();
        const reporting::DashboardMetrics start = reporting::dashboard_metrics();
        // Compared as formatted text, so tiny differences from adding floating-point numbers in
        // another order do not matter.
        QCOMPARE(formatting::format_euro(start.income_total), formatting::format_euro(income));
        QCOMPARE(formatting::format_euro(start.expense_total), formatting::format_euro(expense));
        QVERIFY2(tab->summary_label->text().endsWith(totals_text(income, expense)),
                 qPrintable(tab->summary_label->text()));
        QCOMPARE(formatting::format_euro(income), QStringLiteral("4.164,70 €"));

        select_data(tab->period_combo, QStringLiteral("current_month"));
        // The condition repeats the tab's rule in SQL: the value date counts, and the booking date
        // stands in where there is none. The upper bound is the fixed today, since the current
        // month ends there.
        const auto [march_income, march_expense] =
            database_totals(QStringLiteral(" WHERE COALESCE(value_date, booking_date) BETWEEN ? AND ?"),
                            {QStringLiteral("2025-03-01"), QStringLiteral("2025-03-15")});
        QVERIFY2(tab->summary_label->text().endsWith(totals_text(march_income, march_expense)),
                 qPrintable(tab->summary_label->text()));
        // A number worked out by hand, -20.00 - 45.50 - 7.80, so the test does not rest on two
        // computed values merely agreeing. The February booking of -1000.00 is outside.
        QCOMPARE(formatting::format_euro(march_expense), QStringLiteral("-73,30 €"));
    }

    // The stored chart kind is shown at start without a write: a second instance
    // holding the write lock does not stop the tab from being built.
    void stored_chart_kind_is_shown_without_writing() {
        settings_service::AppSettings settings = settings_service::load_app_settings();
        settings.default_chart_type = QStringLiteral("bar");
        settings_service::save_app_settings(settings);
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(config::get_db_path().toUtf8().constData(), &other), SQLITE_OK);
        // SQLite changes data_version on a connection when a different connection has committed;
        // the connection's own commits do not count. It must therefore be read through this second
        // connection to notice a write by the program.
        auto version = [other] {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(other, "PRAGMA data_version", -1, &st, nullptr);
            sqlite3_step(st);
            const int v = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
            return v;
        };
        const int before = version();
        // IMMEDIATE takes the write lock at once and not at the first write. Readers can still
        // work, but a write during the construction of the tab would run into the lock.
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        std::unique_ptr<ReportsTab> tab;
        // The lock and the connection must be given back before QFAIL leaves the function;
        // otherwise an open transaction would remain and disturb the tests that follow.
        try {
            tab = make_tab();
        } catch (const std::exception& e) {
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
            QFAIL(e.what());
        }
        // The lock has to go before the user's choice is made below, because that choice writes to
        // the same database.
        QCOMPARE(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
        QCOMPARE(version(), before);  // nothing was committed by another connection
        sqlite3_close(other);
        QCOMPARE(tab->current_chart_kind(), QStringLiteral("bar"));
        QCOMPARE(tab->chart_title_label->text(), QStringLiteral("Keine Diagrammdaten verfügbar"));
        // A choice of the user is stored as before.
        select_data(tab->chart_type_combo, QStringLiteral("pie"));
        QCOMPARE(settings_service::load_app_settings().default_chart_type, QStringLiteral("pie"));
    }

    // At the main window's width every control is visible, in every period mode.
    void controls_fit_the_window_in_every_mode_data() {
        // Taken from the list of presets itself, so a preset added there is measured without a
        // change here.
        QTest::addColumn<QString>("mode");
        for (const reports_view::PeriodPreset& preset : reports_view::PERIOD_PRESETS) {
            QTest::newRow(qPrintable(preset.key)) << preset.key;
        }
    }
    void controls_fit_the_window_in_every_mode() {
        QFETCH(QString, mode);
        seed_household();
        // The long name tests the account box, whose entries could push the neighbouring controls
        // out of the window.
        const qint64 cash = add_account(QStringLiteral("Haushaltskasse mit langem Namen"));
        book(QStringLiteral("2025-03-02"), -10, category_id(QStringLiteral("Lebensmittel")), cash);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        // Without margins the tab gets the full 1540 pixels of the window, which is checked below
        // before anything is measured.
        layout->setContentsMargins(0, 0, 0, 0);
        // The window owns this tab and deletes it when it goes out of scope, so make_tab with its
        // own pointer is not used here.
        auto* tab = new ReportsTab(&window);
        layout->addWidget(tab);
        window.resize(1540, 910);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        select_data(tab->period_combo, mode);
        // Comparison and history open two groups that are hidden by default, so their controls are
        // part of the measurement.
        select_data(tab->compare_combo, QStringLiteral("previous_period"));
        select_data(tab->history_combo, QStringLiteral("months"));
        tab->date_from_edit->setDate(QDate(2024, 12, 31));  // marks the figures as out of date in custom mode
        // Layout changes are handled through posted events, and handling one can post another. The
        // second round lets the geometry settle before it is read.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(tab->width(), 1540);
        // Content wider than the viewport would bring a horizontal scroll bar and hide controls to
        // the right.
        QCOMPARE(tab->content->width() <= tab->scroll_area->viewport()->width(), true);
        const QStringList outside = controls_outside(*tab, 1540);
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral("; "))));
        for (QWidget* w : QList<QWidget*>{tab->reset_button, tab->pdf_button, tab->excel_button, tab->refresh_button}) {
            QVERIFY(w->isVisible());
        }
        // The date was changed in each mode, but it matters only where the fields are in use; a
        // preset period keeps its figures valid.
        QCOMPARE(tab->stale_label->isVisible(), mode == QLatin1String("custom"));
        if (mode == QLatin1String("custom")) {
            // The whole date is shown.
            for (QDateEdit* edit : {tab->date_from_edit, tab->date_to_edit}) {
                QVERIFY(edit->isVisible());
                QVERIFY(edit->calendarPopup());
                const QLineEdit* line = edit->findChild<QLineEdit*>();
                const int needed = line->fontMetrics().horizontalAdvance(edit->text());
                // The width left for text inside the inner line edit, without its margins. Two
                // spare pixels are asked for below, so the last digit is not cut off.
                const int room =
                    line->contentsRect().width() - line->textMargins().left() - line->textMargins().right();
                QVERIFY2(room >= needed + 2, qPrintable(QStringLiteral("%1 < %2").arg(room).arg(needed)));
            }
        }
        save_shot(&window, QStringLiteral("tab_%1.png").arg(mode));
    }

    // Typed dates arrive as typed, whatever date the field held before.
    void typed_dates_are_taken_as_typed_data() {
        // The held date matters because a date field can judge each part as it is typed. Day 31
        // does not exist in the held February 2025, and 29.02. does not exist in the held year
        // 2025; neither may be refused or altered before the rest is typed.
        QTest::addColumn<QDate>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("31.12. into February") << QDate(2025, 2, 15) << "31.12.2023" << QDate(2023, 12, 31);
        QTest::newRow("31.12. into January") << QDate(2025, 1, 1) << "31.12.2023" << QDate(2023, 12, 31);
        QTest::newRow("29.02. of a leap year") << QDate(2025, 3, 15) << "29.02.2024" << QDate(2024, 2, 29);
        QTest::newRow("30.04.") << QDate(2025, 1, 31) << "30.04.2025" << QDate(2025, 4, 30);
        QTest::newRow("01.01.") << QDate(2025, 3, 15) << "01.01.2020" << QDate(2020, 1, 1);
    }
    void typed_dates_are_taken_as_typed() {
        QFETCH(QDate, before);
        QFETCH(QString, typed);
        QFETCH(QDate, expected);
        auto tab = make_tab();
        select_data(tab->period_combo, QStringLiteral("custom"));
        tab->show();
        QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
        for (QDateEdit* edit : {tab->date_from_edit, tab->date_to_edit}) {
            edit->setDate(before);
            edit->setFocus();
            edit->setCurrentSection(QDateTimeEdit::DaySection);
            // Selects the whole text, so the typed date replaces day, month and year together
            // instead of filling the day alone.
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit, typed);
            // Leaving the field with Tab is what takes the typed date over.
            QTest::keyClick(edit, Qt::Key_Tab);
            QCOMPARE(edit->date(), expected);
            QCOMPARE(edit->text(), typed);
        }
        QVERIFY(tab->stale_label->isVisible());
        tab->refresh_button->click();
        QVERIFY(!tab->stale_label->isVisible());
        // Both fields received the same date, so putting the range in order has no effect and the
        // start can be compared directly.
        QCOMPARE(tab->current_date_from(), std::optional<QString>(expected.toString(Qt::ISODate)));
    }

    // Typing marks nothing out of date; leaving the field takes the date and then the note shows.
    void typed_date_counts_on_leaving() {
        auto tab = make_tab();
        select_data(tab->period_combo, QStringLiteral("custom"));
        tab->show();
        // The test depends on a real change of focus, and keyboard focus exists only in the active
        // window; an exposed window would not be enough.
        QApplication::setActiveWindow(tab.get());
        QVERIFY(QTest::qWaitForWindowActive(tab.get()));
        QDateEdit* edit = tab->date_from_edit;
        edit->setDate(QDate(2025, 1, 1));
        // Gives a clean start: the shown figures now belong to 1 January, so a note that appears
        // later can come only from the typing.
        tab->refresh_button->click();
        QVERIFY(!tab->stale_label->isVisible());
        // Into the day by a double click, as the user does.
        QLineEdit* line = edit->findChild<QLineEdit*>();
        line->setCursorPosition(1);
        // The cursor was set behind the first digit, so its rectangle marks a point inside the day
        // whatever the font or style.
        const QPoint day = line->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QTest::mousePress(line, Qt::LeftButton, {}, day);
        QTest::mouseRelease(line, Qt::LeftButton, {}, day);
        // A double click arrives after a complete first click, hence the press and release before
        // it. It selects the day, so the digits typed next replace it.
        QTest::mouseDClick(line, Qt::LeftButton, {}, day);
        QTest::keyClicks(edit, QStringLiteral("25"));
        // The typed 25 is in the text, but the date is still the old one, so the figures are not
        // out of date yet.
        QCOMPARE(edit->date(), QDate(2025, 1, 1));
        QVERIFY(!tab->stale_label->isVisible());
        // A simulated mouse click, not click(), because the press moves the focus to the button.
        // That makes the field take over 25 January before the button's refresh reads the period.
        QTest::mouseClick(tab->refresh_button, Qt::LeftButton);
        QCOMPARE(edit->date(), QDate(2025, 1, 25));
        QCOMPARE(tab->current_date_from(), std::optional<QString>(QStringLiteral("2025-01-25")));
    }

    // A typed date that does not exist leaves the field at its date; the calendar stays offered.
    void impossible_typed_date_keeps_the_held_date() {
        auto tab = make_tab();
        select_data(tab->period_combo, QStringLiteral("custom"));
        tab->show();
        QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
        QDateEdit* edit = tab->date_from_edit;
        QVERIFY(edit->calendarPopup());
        edit->setDate(QDate(2025, 2, 15));
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        // February has no 31st day, not even in the leap year typed here, so the text as a whole
        // is not a date.
        QTest::keyClicks(edit, QStringLiteral("31.02.2024"));
        QCOMPARE(edit->date(), QDate(2025, 2, 15));
        // Return takes over the input as leaving the field does. With no valid date to take, the
        // text goes back to the held one.
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(edit->date(), QDate(2025, 2, 15));
        QCOMPARE(edit->text(), QStringLiteral("15.02.2025"));
    }

    // Changed dates or account mark the shown figures as out of date until the next refresh.
    void out_of_date_note() {
        const qint64 cash = add_account(QStringLiteral("Kasse"));
        auto tab = make_tab();
        QVERIFY(tab->stale_label->isHidden());
        tab->date_from_edit->setDate(QDate(2024, 5, 1));  // hidden fields: nothing shown depends on them
        QVERIFY(tab->stale_label->isHidden());
        // Choosing the custom period refreshes at once with the start date changed above, so the
        // figures already fit it and no note is due.
        select_data(tab->period_combo, QStringLiteral("custom"));  // refreshes
        QVERIFY(tab->stale_label->isHidden());
        tab->date_to_edit->setDate(QDate(2024, 6, 1));
        QVERIFY(!tab->stale_label->isHidden());
        QCOMPARE(tab->stale_label->text(), STALE_NOTE);
        tab->refresh_button->click();
        QVERIFY(tab->stale_label->isHidden());
        // The account is found by its id, kept as the data of the entry; its position in the list
        // does not matter.
        tab->account_combo->setCurrentIndex(tab->account_combo->findData(cash));
        QVERIFY(!tab->stale_label->isHidden());
        // Any full refresh clears the note, not just the one from the button: here the changed
        // level causes it, and the new account takes effect with it.
        select_data(tab->level_combo, 2);  // a full refresh
        QVERIFY(tab->stale_label->isHidden());
    }

    // Booked on 27 February with value date 1 March: the booking must appear in March and be
    // missing in February.
    void selects_by_value_date() {
        reporting_fixture::Booking b;
        b.booking_date = QStringLiteral("2025-02-27");
        b.value_date = QStringLiteral("2025-03-01");
        b.amount = -42;
        b.category_id = category_id(QStringLiteral("Tanken"));
        reporting_fixture::add_booking(b);
        auto tab = make_tab();
        select_data(tab->period_combo, QStringLiteral("current_month"));
        QCOMPARE(tab->current_summary_rows.size(), size_t(1));
        select_data(tab->period_combo, QStringLiteral("last_month"));
        QVERIFY(tab->current_summary_rows.empty());
    }

    void account_takes_effect_on_refresh_only() {
        const qint64 cash = add_account(QStringLiteral("Kasse"));
        book(QStringLiteral("2025-03-02"), -10, category_id(QStringLiteral("Lebensmittel")), 1);
        book(QStringLiteral("2025-03-03"), -30, category_id(QStringLiteral("Gastronomie")), cash);
        auto tab = make_tab();
        QCOMPARE(tab->current_summary_rows.size(), size_t(2));
        tab->account_combo->setCurrentIndex(tab->account_combo->findData(cash));
        // Choosing an account changes neither the rows nor the summary line. Both go on describing
        // the last refresh, so the text still says that all accounts are shown.
        QCOMPARE(tab->current_summary_rows.size(), size_t(2));
        QVERIFY(tab->summary_label->text().contains(QStringLiteral("Konto: Alle Konten")));
        tab->refresh_button->click();
        QCOMPARE(tab->current_summary_rows.size(), size_t(1));
        QCOMPARE(tab->current_summary_rows[0].category_name, QStringLiteral("Gastronomie"));
        QVERIFY(tab->summary_label->text().contains(QStringLiteral("Konto: Kasse |")));

        // The account disappears: the next refresh falls back to all accounts.
        database::execute(QStringLiteral("UPDATE accounts SET active = 0 WHERE id = ?"), {cash});
        tab->refresh();
        QCOMPARE(tab->account_combo->currentText(), QStringLiteral("Alle Konten"));
        // The booking of the deactivated account still counts when all accounts are shown, so
        // there are two rows again.
        QCOMPARE(tab->current_summary_rows.size(), size_t(2));
    }

    void level_combo_refreshes() {
        const qint64 food = category_id(QStringLiteral("Lebensmittel"));
        const qint64 market = add_category(QStringLiteral("Markt"), QStringLiteral("expense"), food);
        book(QStringLiteral("2025-03-02"), -10, food);
        book(QStringLiteral("2025-03-03"), -5, market);
        auto tab = make_tab();
        QCOMPARE(tab->current_summary_rows.size(), size_t(2));
        tab->level_combo->setCurrentIndex(0);
        QCOMPARE(tab->current_report_level(), 1);
        // At level 1 the sub-category Markt goes into its main category: -10 and -5 become one row
        // with -15.
        QCOMPARE(tab->current_summary_rows.size(), size_t(1));
        QCOMPARE(tab->current_summary_rows[0].total_amount, -15.0);
        QVERIFY(tab->summary_label->text().contains(QStringLiteral("Ebene: Nur Hauptkategorie")));
    }

    // Each filter is first moved away from its start value, so a control forgotten by the reset is
    // noticed. The expected values are those checked in controls_at_start.
    void reset_filters() {
        book(QStringLiteral("2025-03-02"), -10, category_id(QStringLiteral("Lebensmittel")));
        auto tab = make_tab();
        select_data(tab->period_combo, QStringLiteral("custom"));
        tab->date_from_edit->setDate(QDate(2020, 5, 5));
        tab->level_combo->setCurrentIndex(1);
        select_data(tab->compare_combo, QStringLiteral("previous_year"));
        select_data(tab->budget_view_combo, QStringLiteral("year"));
        select_data(tab->history_combo, QStringLiteral("quarters"));
        select_data(tab->chart_scope_combo, QStringLiteral("expense"));
        select_data(tab->chart_type_combo, QStringLiteral("bar"));
        tab->selected_chart_categories = QStringList{QStringLiteral("Lebensmittel")};
        tab->reset_button->click();
        QCOMPARE(tab->current_period_mode(), QStringLiteral("all"));
        QCOMPARE(tab->date_from_edit->date(), QDate(2025, 1, 1));
        QCOMPARE(tab->date_to_edit->date(), QDate(2025, 3, 15));
        QVERIFY(tab->date_from_edit->isHidden());
        QCOMPARE(tab->current_report_level(), 3);
        QCOMPARE(tab->current_compare_mode(), QStringLiteral("none"));
        QCOMPARE(tab->current_budget_view(), QStringLiteral("combined"));
        QCOMPARE(tab->current_history_view(), QStringLiteral("none"));
        QCOMPARE(tab->current_chart_scope(), QStringLiteral("all"));
        // No value at all means that no selection was made, which differs from a list that is
        // empty.
        QVERIFY(!tab->selected_chart_categories);
        // The chart kind is a stored setting and not a filter, so the last choice stays.
        QCOMPARE(tab->current_chart_kind(), QStringLiteral("bar"));  // not reset
        QVERIFY(tab->compare_group->isHidden());
        QVERIFY(tab->history_group->isHidden());
    }

    void chart_kind_is_stored_and_restored_data() {
        QTest::addColumn<QString>("stored_kind");
        QTest::addColumn<QString>("shown_kind");
        QTest::newRow("bar") << "bar"
                             << "bar";
        QTest::newRow("pie") << "pie"
                             << "pie";
        // A stored kind that the tab does not know is shown as pie.
        QTest::newRow("unknown") << "donut"
                                 << "pie";
    }
    void chart_kind_is_stored_and_restored() {
        QFETCH(QString, stored_kind);
        QFETCH(QString, shown_kind);
        settings_service::AppSettings settings;
        settings.default_chart_type = stored_kind;
        settings.export_directory = QStringLiteral("/tmp/somewhere");
        settings_service::save_app_settings(settings);
        auto tab = make_tab();
        QCOMPARE(tab->current_chart_kind(), shown_kind);
        // Picks the kind that is not shown, because choosing the current entry again would change
        // nothing and so store nothing.
        select_data(tab->chart_type_combo,
                    shown_kind == QLatin1String("bar") ? QStringLiteral("pie") : QStringLiteral("bar"));
        const settings_service::AppSettings after = settings_service::load_app_settings();
        QCOMPARE(after.default_chart_type, tab->current_chart_kind());
        // Storing the chart kind must start from the saved settings; writing a new set of defaults
        // would wipe the export folder.
        QCOMPARE(after.export_directory, QStringLiteral("/tmp/somewhere"));  // the other settings stay
        tab->set_chart_kind(shown_kind);
        QCOMPARE(tab->current_chart_kind(), shown_kind);
        QCOMPARE(settings_service::load_app_settings().default_chart_type, shown_kind);
        // An unknown kind is ignored and the shown one stays.
        tab->set_chart_kind(QStringLiteral("donut"));
        QCOMPARE(tab->current_chart_kind(), shown_kind);
    }

    void title_area_and_drag_keys() {
        // The title area reaches down to and including y = 32; a press below it starts no drag.
        QVERIFY(DraggableGroupBox::_title_hit(QPoint(100, 32)));
        QVERIFY(!DraggableGroupBox::_title_hit(QPoint(100, 33)));
        QCOMPARE(DraggableGroupBox::dragged_key(QStringLiteral("report-panel:chart"), QStringLiteral("legend")),
                 std::optional<QString>(QStringLiteral("chart")));
        QVERIFY(!DraggableGroupBox::dragged_key(QStringLiteral("report-panel:legend"), QStringLiteral("legend")));
        QVERIFY(!DraggableGroupBox::dragged_key(QStringLiteral("anderes:chart"), QStringLiteral("legend")));
        // Everything after the prefix is the key, further colons included. Whether a panel of that
        // name exists is not decided here; the tab ignores unknown keys when it reorders.
        QCOMPARE(DraggableGroupBox::dragged_key(QStringLiteral("report-panel:a:b"), QStringLiteral("legend")),
                 std::optional<QString>(QStringLiteral("a:b")));

        DraggableGroupBox box(QStringLiteral("budget"), QStringLiteral("Titel"));
        box.resize(300, 200);
        QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(40, 10));
        QCOMPARE(box._drag_start_pos, std::optional<QPoint>(QPoint(40, 10)));
        QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(40, 10));
        QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(40, 100));
        // The press in the title before this one must leave nothing behind, or a later move from
        // the body of the box would begin a drag with the old position.
        QVERIFY(!box._drag_start_pos);
        QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(40, 100));
        QTest::mousePress(&box, Qt::RightButton, {}, QPoint(40, 10));
        QVERIFY(!box._drag_start_pos);
    }

    void dropping_reorders_and_stores() {
        auto tab = make_tab();
        tab->show();
        QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
        // Lets the restoring of the layout, which waits for the event loop, finish first;
        // otherwise it could undo or mix with the order set by the drops.
        QCoreApplication::processEvents();
        DraggableGroupBox* legend = tab->_report_panel_boxes.at(QStringLiteral("legend"));
        DraggableGroupBox* budget = tab->_report_panel_boxes.at(QStringLiteral("budget"));
        QSignalSpy dropped(budget, &DraggableGroupBox::panelDropped);

        // Onto itself: refused, nothing stored.
        QVERIFY(!drop_on(legend, QStringLiteral("report-panel:legend")));
        QVERIFY(!drop_on(legend, QStringLiteral("etwas anderes")));
        QCOMPARE(tab->current_report_panel_order(), reports_view::DEFAULT_PANEL_ORDER);
        QVERIFY(database::get_setting(reports_view::PANEL_ORDER_KEY).isNull());
        QVERIFY(database::get_setting(reports_view::SPLITTER_SIZES_KEY).isNull());
        // A panel put on itself and an unknown target are both ignored by the tab as well, without
        // storing the unchanged order.
        tab->reorder_report_panels(QStringLiteral("chart"), QStringLiteral("chart"));
        tab->reorder_report_panels(QStringLiteral("chart"), QStringLiteral("nirgends"));
        QVERIFY(database::get_setting(reports_view::PANEL_ORDER_KEY).isNull());

        // The left panel dropped on the right one ends up directly left of it.
        QVERIFY(drop_on(budget, QStringLiteral("report-panel:legend")));
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(dropped.at(0).at(0).toString(), QStringLiteral("legend"));
        QCOMPARE(dropped.at(0).at(1).toString(), QStringLiteral("budget"));
        // From legend, chart, budget the legend is taken out, which leaves chart, budget, and it
        // is then inserted before the budget.
        const QStringList expected{QStringLiteral("chart"), QStringLiteral("legend"), QStringLiteral("budget")};
        QCOMPARE(tab->current_report_panel_order(), expected);
        // Compared as literal text, so the stored JSON form with a space after each comma is part
        // of what is checked.
        QCOMPARE(stored(reports_view::PANEL_ORDER_KEY), QStringLiteral("[\"chart\", \"legend\", \"budget\"]"));
        // The widths are stored together with the order. They belong to positions and not to
        // panels, so after a move the old list would no longer fit.
        const QList<int> sizes = tab->report_splitter->sizes();
        QCOMPARE(stored(reports_view::SPLITTER_SIZES_KEY),
                 QStringLiteral("[%1, %2, %3]").arg(sizes[0]).arg(sizes[1]).arg(sizes[2]));
        // Shows that the widgets in the splitter have really moved and not just the list of keys.
        QCOMPARE(tab->report_splitter->widget(0), tab->chart_box);
    }

    void layout_survives_a_rebuilt_tab() {
        {
            auto tab = make_tab();
            tab->show();
            QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
            // The budget is inserted before the legend, which turns legend, chart, budget into
            // budget, legend, chart.
            tab->reorder_report_panels(QStringLiteral("budget"), QStringLiteral("legend"));
            tab->report_splitter->setSizes({500, 600, 520});
            // Called by hand, because setSizes does not emit splitterMoved and so stores nothing.
            tab->save_report_splitter_sizes();
        }
        // Read back from the settings instead of expecting 500, 600 and 520, since the splitter
        // fits requested widths to the room it has.
        const QList<int> saved = reports_view::load_splitter_sizes();
        auto tab = make_tab();
        // Restored on the first turn of the event loop, not in the constructor.
        QCOMPARE(tab->current_report_panel_order(), reports_view::DEFAULT_PANEL_ORDER);
        tab->show();
        // Waits with a running event loop until the restored order appears, so no fixed delay is
        // needed.
        QTRY_COMPARE(tab->current_report_panel_order(),
                     (QStringList{QStringLiteral("budget"), QStringLiteral("legend"), QStringLiteral("chart")}));
        QCoreApplication::processEvents();
        QCOMPARE(tab->report_splitter->sizes(), saved);
    }

    void splitter_move_stores_widths() {
        auto tab = make_tab();
        tab->show();
        QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
        QCoreApplication::processEvents();
        // Showing the tab and restoring its layout must store nothing; otherwise the check after
        // the signal would prove nothing.
        QVERIFY(database::get_setting(reports_view::SPLITTER_SIZES_KEY).isNull());
        // Emitted directly in place of a mouse drag on the handle; what counts is that the tab is
        // connected to it.
        emit tab->report_splitter->splitterMoved(300, 1);
        QVERIFY(!database::get_setting(reports_view::SPLITTER_SIZES_KEY).isNull());
    }

    // Each row joins a bad order with a bad list of widths, and both are checked on their own.
    // Widths are refused when their number is not three, when an entry is not a number, or when
    // they do not add up to more than zero, as with [0, 0, 0] and [-5, 0, 0].
    void invalid_stored_layout_gives_defaults_data() {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("sizes");
        QTest::newRow("unknown key") << "[\"chart\", \"legend\", \"tabelle\"]"
                                     << "[0, 0, 0]";
        QTest::newRow("missing key") << "[\"chart\", \"legend\"]"
                                     << "[440, 900]";
        QTest::newRow("duplicate") << "[\"chart\", \"chart\", \"legend\"]"
                                   << "[1, 2, 3, 4]";
        QTest::newRow("not json") << "chart,legend,budget"
                                  << "breit";
        QTest::newRow("not texts") << "[1, 2, 3]"
                                   << "[\"a\", 2, 3]";
        QTest::newRow("object") << "{\"a\": 1}"
                                << "{\"a\": 1}";
        QTest::newRow("negative sum") << "[]"
                                      << "[-5, 0, 0]";
    }
    void invalid_stored_layout_gives_defaults() {
        QFETCH(QString, order);
        QFETCH(QString, sizes);
        database::set_setting(reports_view::PANEL_ORDER_KEY, order);
        database::set_setting(reports_view::SPLITTER_SIZES_KEY, sizes);
        QCOMPARE(reports_view::load_panel_order(), reports_view::DEFAULT_PANEL_ORDER);
        QCOMPARE(reports_view::load_splitter_sizes(), reports_view::DEFAULT_PANEL_SIZES);
        auto tab = make_tab();
        // Wider than make_tab makes it, to give the default widths enough room to be applied
        // without being squeezed.
        tab->resize(1900, 1200);
        tab->show();
        QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
        QCoreApplication::processEvents();
        QCOMPARE(tab->current_report_panel_order(), reports_view::DEFAULT_PANEL_ORDER);
        // The default widths are applied (the splitter may hand out rounding pixels).
        const QList<int> applied = tab->report_splitter->sizes();
        // The outer panels are compared with a tolerance of two pixels; the middle width is only
        // printed on failure.
        QVERIFY2(std::abs(applied[0] - 440) <= 2 && std::abs(applied[2] - 460) <= 2,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(applied[0]).arg(applied[1]).arg(applied[2])));
    }

    void valid_stored_widths_data() {
        QTest::addColumn<QString>("sizes");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("plain") << "[500, 700, 400]" << QList<int>{500, 700, 400};
        // Entries are converted to whole numbers: 500.7 is cut to 500, the text "700" is read as
        // 700, and true counts as 1.
        QTest::newRow("floats and texts") << "[500.7, \"700\", true]" << QList<int>{500, 700, 1};
        // Single zeros are allowed as long as the sum is above zero.
        QTest::newRow("one non-zero") << "[0, 0, 1]" << QList<int>{0, 0, 1};
    }
    void valid_stored_widths() {
        QFETCH(QString, sizes);
        QFETCH(QList<int>, expected);
        QCOMPARE(reports_view::parse_splitter_sizes(sizes), std::optional<QList<int>>(expected));
    }
};

// Creates the QApplication and runs the private slots in the order of their declaration. A slot
// whose name ends in _data is not a test itself but fills the rows for the one it is named after.
QTEST_MAIN(TestReportsTab)
#include "test_reports_tab.moc"
