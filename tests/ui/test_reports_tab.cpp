// The Reports tab's frame: controls, period presets, the full refresh and its
// summary line, reset, chart kind setting, and the three rearrangeable panels.
#include "app/database.h"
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

#include <QComboBox>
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

using namespace reports_ui;

namespace {

std::unique_ptr<ReportsTab> make_tab() {
    auto tab = std::make_unique<ReportsTab>();
    tab->resize(1700, 1200);
    return tab;
}

using widget_reading::combo_texts;

QString stored(const QString& key) { return database::get_setting(key).toString(); }

// Delivers a drop of `text` on a panel, as a drag from another panel would.
bool drop_on(DraggableGroupBox* box, const QString& text) {
    QMimeData mime;
    mime.setText(text);
    const QPointF at(box->width() / 2.0, box->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &enter);
    const bool accepted = enter.isAccepted();
    QDropEvent drop(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &drop);
    return accepted;
}

}  // namespace

class TestReportsTab : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test_support::DataFolder> folder_;

private slots:
    void initTestCase() {
        qApp->setStyleSheet(style::APP_STYLESHEET);
        prompts::set_scripted(true);
    }
    void init() {
        prompts::clear();
        folder_ = std::make_unique<test_support::DataFolder>();
        fix_clock();
    }
    void cleanup() { appclock::reset(); }

    void controls_at_start() {
        auto tab = make_tab();
        QCOMPARE(combo_texts(tab->period_combo),
                 (QStringList{QStringLiteral("Alle"), QStringLiteral("Aktueller Monat"), QStringLiteral("Letzter Monat"),
                              QStringLiteral("Aktuelles Quartal"), QStringLiteral("Letztes Quartal"),
                              QStringLiteral("Aktuelles Jahr"), QStringLiteral("Letztes Jahr"),
                              QStringLiteral("Benutzerdefiniert")}));
        QCOMPARE(tab->current_period_mode(), QStringLiteral("all"));
        QVERIFY(tab->date_from_edit->isHidden());
        QVERIFY(tab->date_to_edit->isHidden());
        QVERIFY(tab->date_range_label->isHidden());
        QCOMPARE(tab->date_from_edit->date(), QDate(2025, 1, 1));
        QCOMPARE(tab->date_to_edit->date(), QDate(2025, 3, 15));
        QCOMPARE(tab->date_from_edit->displayFormat(), QStringLiteral("dd.MM.yyyy"));
        QCOMPARE(tab->account_combo->currentText(), QStringLiteral("Alle Konten"));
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
        QVERIFY(!tab->chart_list_browser->openLinks());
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
        QCOMPARE(tab->budget_info_label->text(),
                 QStringLiteral("Noch keine Budgets angelegt. Hinterlegen Sie Ihre Planwerte auf der Seite 'Budgets'."));
    }

    void period_presets_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        const QDate march15(2025, 3, 15);
        QTest::newRow("current month") << march15 << "current_month" << "2025-03-01" << "2025-03-15";
        QTest::newRow("current quarter") << march15 << "current_quarter" << "2025-01-01" << "2025-03-15";
        QTest::newRow("last quarter") << march15 << "last_quarter" << "2024-10-01" << "2024-12-31";
        QTest::newRow("last month") << march15 << "last_month" << "2025-02-01" << "2025-02-28";
        QTest::newRow("last month, leap year") << QDate(2024, 3, 15) << "last_month" << "2024-02-01" << "2024-02-29";
        QTest::newRow("last month in January") << QDate(2025, 1, 9) << "last_month" << "2024-12-01" << "2024-12-31";
        QTest::newRow("current year") << march15 << "current_year" << "2025-01-01" << "2025-03-15";
        QTest::newRow("last year") << march15 << "last_year" << "2024-01-01" << "2024-12-31";
        QTest::newRow("last quarter in summer") << QDate(2025, 8, 2) << "last_quarter" << "2025-04-01" << "2025-06-30";
        QTest::newRow("all") << march15 << "all" << QString() << QString();
    }
    void period_presets() {
        QFETCH(QDate, today);
        QFETCH(QString, key);
        QFETCH(QString, from);
        QFETCH(QString, to);
        fix_clock(today);
        auto tab = make_tab();
        select_data(tab->period_combo, key);
        QCOMPARE(tab->current_date_from().value_or(QString()), from);
        QCOMPARE(tab->current_date_to().value_or(QString()), to);
        QCOMPARE(tab->current_period_label(), reports_view::period_label(key));
        QVERIFY(tab->date_from_edit->isHidden());
    }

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
        QCOMPARE(reports_view::period_label(QStringLiteral("gibt es nicht")), QStringLiteral("Alle"));
    }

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
        QCOMPARE(tab->detail_table->rowCount(), 3);
        const int r = row_of(tab->detail_table, QStringLiteral("Umbuchung"));
        QCOMPARE(tab->detail_table->item(r, 1)->text(), QStringLiteral("Neutral"));
        QCOMPARE(tab->detail_table->item(r, 3)->text(), QStringLiteral("250,00 €"));

        select_data(tab->period_combo, QStringLiteral("current_month"));
        QCOMPARE(tab->summary_label->text(),
                 QStringLiteral("Zeitraum nach Valutadatum: Aktueller Monat (01.03.2025 bis 15.03.2025) | Konto: Alle "
                                "Konten | Ebene: Bis Detailkategorie | Einnahmen gesamt: 1.250,50 € | Ausgaben gesamt: "
                                "-80,25 € | Saldo: 1.170,25 €"));
    }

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
        QCOMPARE(tab->current_summary_rows.size(), size_t(1));
        QCOMPARE(tab->current_summary_rows[0].total_amount, -15.0);
        QVERIFY(tab->summary_label->text().contains(QStringLiteral("Ebene: Nur Hauptkategorie")));
    }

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
        QVERIFY(!tab->selected_chart_categories);
        QCOMPARE(tab->current_chart_kind(), QStringLiteral("bar"));  // not reset
        QVERIFY(tab->compare_group->isHidden());
        QVERIFY(tab->history_group->isHidden());
    }

    void chart_kind_is_stored_and_restored_data() {
        QTest::addColumn<QString>("stored_kind");
        QTest::addColumn<QString>("shown_kind");
        QTest::newRow("bar") << "bar" << "bar";
        QTest::newRow("pie") << "pie" << "pie";
        QTest::newRow("unknown") << "donut" << "pie";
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
        select_data(tab->chart_type_combo, shown_kind == QLatin1String("bar") ? QStringLiteral("pie") : QStringLiteral("bar"));
        const settings_service::AppSettings after = settings_service::load_app_settings();
        QCOMPARE(after.default_chart_type, tab->current_chart_kind());
        QCOMPARE(after.export_directory, QStringLiteral("/tmp/somewhere"));  // the other settings stay
        tab->set_chart_kind(shown_kind);
        QCOMPARE(tab->current_chart_kind(), shown_kind);
        QCOMPARE(settings_service::load_app_settings().default_chart_type, shown_kind);
        tab->set_chart_kind(QStringLiteral("donut"));
        QCOMPARE(tab->current_chart_kind(), shown_kind);
    }

    void title_area_and_drag_keys() {
        QVERIFY(DraggableGroupBox::_title_hit(QPoint(100, 32)));
        QVERIFY(!DraggableGroupBox::_title_hit(QPoint(100, 33)));
        QCOMPARE(DraggableGroupBox::dragged_key(QStringLiteral("report-panel:chart"), QStringLiteral("legend")),
                 std::optional<QString>(QStringLiteral("chart")));
        QVERIFY(!DraggableGroupBox::dragged_key(QStringLiteral("report-panel:legend"), QStringLiteral("legend")));
        QVERIFY(!DraggableGroupBox::dragged_key(QStringLiteral("anderes:chart"), QStringLiteral("legend")));
        QCOMPARE(DraggableGroupBox::dragged_key(QStringLiteral("report-panel:a:b"), QStringLiteral("legend")),
                 std::optional<QString>(QStringLiteral("a:b")));

        DraggableGroupBox box(QStringLiteral("budget"), QStringLiteral("Titel"));
        box.resize(300, 200);
        QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(40, 10));
        QCOMPARE(box._drag_start_pos, std::optional<QPoint>(QPoint(40, 10)));
        QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(40, 10));
        QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(40, 100));
        QVERIFY(!box._drag_start_pos);
        QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(40, 100));
        QTest::mousePress(&box, Qt::RightButton, {}, QPoint(40, 10));
        QVERIFY(!box._drag_start_pos);
    }

    void dropping_reorders_and_stores() {
        auto tab = make_tab();
        tab->show();
        QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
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
        tab->reorder_report_panels(QStringLiteral("chart"), QStringLiteral("chart"));
        tab->reorder_report_panels(QStringLiteral("chart"), QStringLiteral("nirgends"));
        QVERIFY(database::get_setting(reports_view::PANEL_ORDER_KEY).isNull());

        // The left panel dropped on the right one ends up directly left of it.
        QVERIFY(drop_on(budget, QStringLiteral("report-panel:legend")));
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(dropped.at(0).at(0).toString(), QStringLiteral("legend"));
        QCOMPARE(dropped.at(0).at(1).toString(), QStringLiteral("budget"));
        const QStringList expected{QStringLiteral("chart"), QStringLiteral("legend"), QStringLiteral("budget")};
        QCOMPARE(tab->current_report_panel_order(), expected);
        QCOMPARE(stored(reports_view::PANEL_ORDER_KEY), QStringLiteral("[\"chart\", \"legend\", \"budget\"]"));
        const QList<int> sizes = tab->report_splitter->sizes();
        QCOMPARE(stored(reports_view::SPLITTER_SIZES_KEY),
                 QStringLiteral("[%1, %2, %3]").arg(sizes[0]).arg(sizes[1]).arg(sizes[2]));
        QCOMPARE(tab->report_splitter->widget(0), tab->chart_box);
    }

    void layout_survives_a_rebuilt_tab() {
        {
            auto tab = make_tab();
            tab->show();
            QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
            tab->reorder_report_panels(QStringLiteral("budget"), QStringLiteral("legend"));
            tab->report_splitter->setSizes({500, 600, 520});
            tab->save_report_splitter_sizes();
        }
        const QList<int> saved = reports_view::load_splitter_sizes();
        auto tab = make_tab();
        // Restored on the first turn of the event loop, not in the constructor.
        QCOMPARE(tab->current_report_panel_order(), reports_view::DEFAULT_PANEL_ORDER);
        tab->show();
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
        QVERIFY(database::get_setting(reports_view::SPLITTER_SIZES_KEY).isNull());
        emit tab->report_splitter->splitterMoved(300, 1);
        QVERIFY(!database::get_setting(reports_view::SPLITTER_SIZES_KEY).isNull());
    }

    void invalid_stored_layout_gives_defaults_data() {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("sizes");
        QTest::newRow("unknown key") << "[\"chart\", \"legend\", \"tabelle\"]" << "[0, 0, 0]";
        QTest::newRow("missing key") << "[\"chart\", \"legend\"]" << "[440, 900]";
        QTest::newRow("duplicate") << "[\"chart\", \"chart\", \"legend\"]" << "[1, 2, 3, 4]";
        QTest::newRow("not json") << "chart,legend,budget" << "breit";
        QTest::newRow("not texts") << "[1, 2, 3]" << "[\"a\", 2, 3]";
        QTest::newRow("object") << "{\"a\": 1}" << "{\"a\": 1}";
        QTest::newRow("negative sum") << "[]" << "[-5, 0, 0]";
    }
    void invalid_stored_layout_gives_defaults() {
        QFETCH(QString, order);
        QFETCH(QString, sizes);
        database::set_setting(reports_view::PANEL_ORDER_KEY, order);
        database::set_setting(reports_view::SPLITTER_SIZES_KEY, sizes);
        QCOMPARE(reports_view::load_panel_order(), reports_view::DEFAULT_PANEL_ORDER);
        QCOMPARE(reports_view::load_splitter_sizes(), reports_view::DEFAULT_PANEL_SIZES);
        auto tab = make_tab();
        tab->resize(1900, 1200);
        tab->show();
        QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
        QCoreApplication::processEvents();
        QCOMPARE(tab->current_report_panel_order(), reports_view::DEFAULT_PANEL_ORDER);
        // The default widths are applied (the splitter may hand out rounding pixels).
        const QList<int> applied = tab->report_splitter->sizes();
        QVERIFY2(std::abs(applied[0] - 440) <= 2 && std::abs(applied[2] - 460) <= 2,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(applied[0]).arg(applied[1]).arg(applied[2])));
    }

    void valid_stored_widths_data() {
        QTest::addColumn<QString>("sizes");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("plain") << "[500, 700, 400]" << QList<int>{500, 700, 400};
        QTest::newRow("floats and texts") << "[500.7, \"700\", true]" << QList<int>{500, 700, 1};
        QTest::newRow("one non-zero") << "[0, 0, 1]" << QList<int>{0, 0, 1};
    }
    void valid_stored_widths() {
        QFETCH(QString, sizes);
        QFETCH(QList<int>, expected);
        QCOMPARE(reports_view::parse_splitter_sizes(sizes), std::optional<QList<int>>(expected));
    }
};

QTEST_MAIN(TestReportsTab)
#include "test_reports_tab.moc"
