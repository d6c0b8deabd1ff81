// The window on small and large screens: the first size, the tab bar, and the
// main widgets of the reports and bookings tabs inside the visible area at
// 1280 x 720 logical pixels. With SALDARIUM_SCREENSHOT_DIR set, every tab is
// also photographed at the size of the offscreen screen the test runs on.
#include "app/database.h"
#include "app/ui/main_window/main_window.h"
#include "app/ui/main_window/reports_chart.h"
#include "app/ui/main_window/reports_panels.h"
#include "app/ui/main_window/reports_tab.h"
#include "app/ui/main_window/tab_labels.h"
#include "app/ui/main_window/transactions_tab.h"
#include "app/transactions_columns.h"
#include "reports_ui_fixture.h"
#include "support/widget_test.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QHelpEvent>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>
#include <QToolTip>
#include <QComboBox>
#include <QPushButton>
#include <QToolButton>

namespace {

// The part of `widget` that the window shows, in window coordinates: clipped by every
// scroll area and parent on the way up.
QRect visible_rect(const QWidget* widget, const QWidget* window) {
    QRect rect(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget()) {
        rect &= QRect(up->mapTo(window, QPoint(0, 0)), up->size());
    }
    return rect & window->rect();
}

bool wholly_visible(const QWidget* widget, const QWidget* window) {
    const QRect whole(widget->mapTo(window, QPoint(0, 0)), widget->size());
    const QRect shown = visible_rect(widget, window);
    if (widget->isVisible() && shown == whole) return true;
    qWarning("%s: %d,%d %dx%d, visible %d,%d %dx%d", qPrintable(widget->objectName()), whole.x(), whole.y(),
             whole.width(), whole.height(), shown.x(), shown.y(), shown.width(), shown.height());
    return false;
}

// A column is readable when its whole section lies inside the table's viewport.
bool column_visible(const QTableView* table, int logical) {
    const QHeaderView* header = table->horizontalHeader();
    if (header->isSectionHidden(logical)) return false;
    const int left = header->sectionViewportPosition(logical);
    return left >= 0 && left + header->sectionSize(logical) <= table->viewport()->width();
}

void show_at(MainWindow& window, const QSize& size) {
    window.resize(size);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    // No tab's minimum keeps the window larger than asked (down to 1152 x 612, the first size at 150 %).
    if (size.width() >= 1152 && size.height() >= 612) QCOMPARE(window.size(), size);
}

void open(MainWindow& window, const QString& key) {
    window.open_tab(key);
    // Deferred layout steps (the panel widths, the chart scroll) run first.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

}  // namespace

class TestWindowFit : public QObject {
    Q_OBJECT
    std::unique_ptr<test_support::DataFolder> folder;

private slots:
    void initTestCase() { widget_test::start_program(); }
    void init() {
        folder = widget_test::start_test_with_folder();
        reports_ui::fix_clock();
        reports_ui::seed_household();
        reports_ui::add_budget(reports_ui::category_id(QStringLiteral("Lebensmittel")), 450.0);
        reports_ui::add_budget(reports_ui::category_id(QStringLiteral("Tanken")), 180.0);
        reports_ui::add_budget(reports_ui::category_id(QStringLiteral("Freizeit")), 120.0, QStringLiteral("yearly"));
    }
    void cleanup() { folder.reset(); }

    void first_size_is_nine_tenths_of_the_free_area_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("1366 x 768 laptop") << QRect(0, 0, 1366, 728) << QSize(1229, 655);
        QTest::newRow("full HD at 150 %") << QRect(0, 0, 1280, 680) << QSize(1152, 612);
        QTest::newRow("4K at 200 %") << QRect(0, 0, 1920, 1040) << QSize(1728, 936);
        QTest::newRow("screen to the left") << QRect(-1600, 0, 1600, 860) << QSize(1440, 774);
    }
    void first_size_is_nine_tenths_of_the_free_area() {
        QFETCH(QRect, available);
        QFETCH(QSize, expected);
        const QSize size = first_window_size(available);
        QCOMPARE(size, expected);
        QVERIFY(size.width() <= available.width() && size.height() <= available.height());
    }

    void stored_size_shrinks_to_a_smaller_screen_data() {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("kept on full HD, now 1366 x 768")
            << QSize(1700, 950) << QRect(0, 0, 1366, 728) << QSize(1366, 728);
        QTest::newRow("fits") << QSize(1200, 650) << QRect(0, 0, 1366, 728) << QSize(1200, 650);
        QTest::newRow("only too tall") << QSize(1200, 900) << QRect(0, 0, 1366, 728) << QSize(1200, 728);
    }
    void stored_size_shrinks_to_a_smaller_screen() {
        QFETCH(QSize, stored);
        QFETCH(QRect, available);
        QFETCH(QSize, expected);
        QCOMPARE(fitted_window_size(stored, available), expected);
    }

    // No tab asks for more than the first size on a 1280 x 720 screen at 150 %.
    void window_minimum_fits_the_smallest_first_size() {
        MainWindow window;
        const QSize smallest = first_window_size(QRect(0, 0, 1280, 680));
        QVERIFY2(window.minimumSizeHint().width() <= smallest.width(), "too wide");
        QVERIFY2(window.minimumSizeHint().height() <= smallest.height(), "too tall");
    }

    void kept_size_text_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSize>("expected");  // invalid: not a size
        QTest::newRow("kept") << "1540x980" << QSize(1540, 980);
        QTest::newRow("empty") << "" << QSize();
        QTest::newRow("tiny") << "20x10" << QSize();
        QTest::newRow("words") << "breit x hoch" << QSize();
        QTest::newRow("three parts") << "1x2x3" << QSize();
    }
    void kept_size_text() {
        QFETCH(QString, text);
        QFETCH(QSize, expected);
        const std::optional<QSize> size = parse_window_size(text);
        QCOMPARE(size.has_value(), expected.isValid());
        if (size) QCOMPARE(*size, expected);
    }

    // The size at the last close comes back, shrunk when the screen is now smaller.
    void size_is_kept_across_sessions() {
        {
            MainWindow window;
            show_at(window, QSize(1300, 700));
            window.close();
        }
        QCOMPARE(database::get_setting(WINDOW_SIZE_KEY).toString(), QStringLiteral("1300x700"));
        {
            MainWindow window;
            QCOMPARE(window.size(), QSize(1300, 700));
        }
        // Kept on a larger screen than the test's 1920 x 1080.
        database::set_setting(WINDOW_SIZE_KEY, QStringLiteral("2500x1400"));
        MainWindow window;
        const QRect available = window.screen()->availableGeometry();
        QCOMPARE(window.size(), QSize(2500, 1400).boundedTo(available.size()));
        QCOMPARE(start_window_size(std::nullopt, QRect(0, 0, 1280, 680)), QSize(1152, 612));
        QCOMPARE(start_window_size(QSize(1700, 950), QRect(0, 0, 1366, 728)), QSize(1366, 728));
    }

    // Too narrow for the labels: icons alone, the names in the tooltips; wider again, the labels return.
    void icons_alone_below_the_labels_width() {
        MainWindow window;
        show_at(window, QSize(760, 640));
        QVERIFY(window.tab_labels->icons_only());
        for (int i = 0; i < window.tabs->count(); ++i) {
            QVERIFY(window.tabs->tabText(i).isEmpty());
            QCOMPARE(window.tabs->tabToolTip(i), APP_TABS[size_t(i)].label);
            QCOMPARE(window.tabs->widget(i)->accessibleName(), APP_TABS[size_t(i)].label);
        }
        window.resize(1366, 768);
        QCoreApplication::processEvents();
        QVERIFY(!window.tab_labels->icons_only());
        QCOMPARE(window.tabs->tabText(6), QStringLiteral("Auswertung"));
    }

    void window_starts_inside_the_screen() {
        MainWindow window;
        const QRect available = window.screen()->availableGeometry();
        QVERIFY(window.width() <= available.width());
        QVERIFY(window.height() <= available.height());
    }

    // No tab hides behind scroll arrows: every tab lies inside the bar, labels or icons alone.
    void every_tab_in_the_tab_bar_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1920 x 1080") << QSize(1920, 1080);
        QTest::newRow("1366 x 768") << QSize(1366, 768);
        QTest::newRow("1280 x 720") << QSize(1280, 720);
        QTest::newRow("first size at 150 %") << first_window_size(QRect(0, 0, 1280, 680));
        QTest::newRow("900 x 640") << QSize(900, 640);
    }
    void every_tab_in_the_tab_bar() {
        QFETCH(QSize, size);
        MainWindow window;
        show_at(window, size);
        QTabBar* bar = window.tabs->tabBar();
        QVERIFY(!bar->usesScrollButtons());
        for (int i = 0; i < bar->count(); ++i) {
            const QRect tab = bar->tabRect(i);
            QVERIFY2(bar->rect().contains(tab), qPrintable(APP_TABS[size_t(i)].label));
            QVERIFY2(wholly_visible(bar, &window), "tab bar cut off");
            QCOMPARE(bar->tabToolTip(i), APP_TABS[size_t(i)].label);
            // A label is either whole or absent: never "Ausw…".
            QVERIFY(bar->tabText(i).isEmpty() || bar->tabText(i) == APP_TABS[size_t(i)].label);
            QVERIFY(bar->fontMetrics().elidedText(bar->tabText(i), Qt::ElideRight, tab.width()) == bar->tabText(i) ||
                    bar->tabText(i).isEmpty());
        }
        // At 1280 px and wider the names stay in the bar.
        if (size.width() >= 1280) QVERIFY(!window.tab_labels->icons_only());
    }

    // The selected tab is as wide as when it is not selected: choosing a tab moves no other.
    void selecting_a_tab_moves_no_other() {
        MainWindow window;
        show_at(window, QSize(1366, 768));
        QTabBar* bar = window.tabs->tabBar();
        open(window, QStringLiteral("start"));
        QList<QRect> before;
        for (int i = 0; i < bar->count(); ++i) before << bar->tabRect(i);
        open(window, QStringLiteral("reports"));
        for (int i = 0; i < bar->count(); ++i) QCOMPARE(bar->tabRect(i), before.at(i));
    }

    void reports_tab_fits_1280_x_720() {
        MainWindow window;
        show_at(window, QSize(1280, 720));
        open(window, QStringLiteral("reports"));
        ReportsTab* tab = window.reports_tab;
        // The page itself does not scroll to show the panels.
        QCOMPARE(tab->scroll_area->verticalScrollBar()->value(), 0);
        QCOMPARE(tab->scroll_area->horizontalScrollBar()->maximum(), 0);
        for (QWidget* part :
             std::initializer_list<QWidget*>{tab->chart_box, tab->chart_scroll, tab->chart_list_box,
                                             tab->chart_list_browser, tab->budget_box, tab->budget_table}) {
            QVERIFY2(wholly_visible(part, &window), qPrintable(part->objectName()));
        }
        // The whole chart, without scroll bars of its own.
        QVERIFY(!tab->chart_scroll->verticalScrollBar()->isVisible());
        QVERIFY(!tab->chart_scroll->horizontalScrollBar()->isVisible());
        // The budget panel shows the name and the first figures, not only "Kategorie"; every header names
        // its column whole in the tooltip.
        for (int c = 0; c < tab->budget_table->columnCount(); ++c) {
            const QTableWidgetItem* header = tab->budget_table->horizontalHeaderItem(c);
            QCOMPARE(header->toolTip(), header->text());
        }
        for (int c = 0; c < std::min(3, tab->budget_table->columnCount()); ++c) {
            QVERIFY2(column_visible(tab->budget_table, c),
                     qPrintable(tab->budget_table->horizontalHeaderItem(c)->text()));
        }
    }

    // Every legend entry is one line; pointing at it names it whole.
    void legend_lines_name_their_category_in_the_tooltip() {
        MainWindow window;
        show_at(window, QSize(1280, 720));
        open(window, QStringLiteral("reports"));
        ReportsTab* tab = window.reports_tab;
        QTextBrowser* legend = tab->chart_list_browser;
        const QStringList& labels = tab->chart_canvas->chart().labels;
        QCOMPARE(tab->legend_tooltips.size(), labels.size());
        // One line each: as many text lines in the table as categories, each at one line's height.
        QTextDocument* document = legend->document();
        int lines = 0;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            if (!QTextCursor(block).currentTable()) continue;
            QVERIFY2(block.layout()->lineCount() <= 1, qPrintable(block.text()));
            lines += block.text().isEmpty() ? 0 : 1;
        }
        QVERIFY(lines >= labels.size());
        // The pointer over the first line shows the first category's tooltip.
        bool shown = false;
        for (int y = 0; y < legend->viewport()->height() && !shown; y += 3) {
            const QPoint at(legend->viewport()->width() / 3, y);
            QHelpEvent help(QEvent::ToolTip, at, legend->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(legend->viewport(), &help);
            shown = QToolTip::isVisible() && QToolTip::text() == tab->legend_tooltips.first();
        }
        QVERIFY(shown);
        QVERIFY(QToolTip::text().startsWith(labels.first() + QLatin1Char('\n')));
        QToolTip::hideText();
    }

    void reports_tab_fits_1280_x_720_in_every_budget_view_data() {
        QTest::addColumn<QString>("view");
        for (const char* view : {"combined", "month", "quarter", "year"}) QTest::newRow(view) << view;
    }
    void reports_tab_fits_1280_x_720_in_every_budget_view() {
        QFETCH(QString, view);
        MainWindow window;
        show_at(window, QSize(1280, 720));
        open(window, QStringLiteral("reports"));
        ReportsTab* tab = window.reports_tab;
        tab->budget_view_combo->setCurrentIndex(tab->budget_view_combo->findData(view));
        QCoreApplication::processEvents();
        QVERIFY(wholly_visible(tab->budget_table, &window));
        // Name, budget and actual are readable at least; the rest elides or scrolls within the panel.
        for (int c = 0; c < std::min(3, tab->budget_table->columnCount()); ++c) {
            QVERIFY2(column_visible(tab->budget_table, c),
                     qPrintable(tab->budget_table->horizontalHeaderItem(c)->text()));
        }
    }

    // On a low page the filters fold into their summary; the summary opens them, and they stay as chosen.
    void filters_fold_into_one_line() {
        MainWindow window;
        show_at(window, QSize(1280, 720));
        open(window, QStringLiteral("reports"));
        ReportsTab* tab = window.reports_tab;
        QVERIFY(tab->filters_folded());
        QVERIFY(tab->filters_toggle->isVisible());
        QVERIFY(!tab->period_combo->isVisible());
        QCOMPARE(tab->filter_summary_text(), QStringLiteral("Zeitraum: Alle · Alle Konten · Ebene 3 · Torte"));
        QCOMPARE(tab->filters_toggle->toolTip(), tab->filter_summary_text());
        QCOMPARE(tab->filters_toggle->accessibleName(), QStringLiteral("Filter: ") + tab->filter_summary_text());
        // The exports stay in reach while folded.
        QVERIFY(wholly_visible(tab->excel_button, &window));
        QVERIFY(wholly_visible(tab->pdf_button, &window));
        QTest::mouseClick(tab->filters_toggle, Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(!tab->filters_folded());
        QVERIFY(tab->period_combo->isVisible());
        // The summary follows the filters.
        tab->level_combo->setCurrentIndex(0);
        QVERIFY(tab->filter_summary_text().contains(QStringLiteral("Ebene 1")));
        // The user's choice holds when the window changes size.
        window.resize(1280, 700);
        QCoreApplication::processEvents();
        QVERIFY(!tab->filters_folded());
        // A tall page shows the filters open by itself.
        MainWindow tall;
        show_at(tall, QSize(1600, 1000));
        open(tall, QStringLiteral("reports"));
        QVERIFY(!tall.reports_tab->filters_folded());
    }

    // Choosing the custom period adds the date fields without pushing the panels off the page.
    void custom_period_keeps_the_panels_in_view() {
        MainWindow window;
        show_at(window, QSize(1280, 720));
        open(window, QStringLiteral("reports"));
        ReportsTab* tab = window.reports_tab;
        const QPoint pdf_before = tab->pdf_button->mapTo(&window, QPoint(0, 0));
        tab->period_combo->setCurrentIndex(tab->period_combo->findData(QStringLiteral("custom")));
        QCoreApplication::processEvents();
        QVERIFY(wholly_visible(tab->chart_box, &window));
        QVERIFY(wholly_visible(tab->budget_table, &window));
        QCOMPARE(tab->pdf_button->mapTo(&window, QPoint(0, 0)).y(), pdf_before.y());
    }

    void bookings_tab_fits_1280_x_720() {
        MainWindow window;
        show_at(window, QSize(1280, 720));
        open(window, QStringLiteral("transactions"));
        // The columns a user reads first, as the columns menu's standard view lays them out.
        window.transactions_tab->apply_standard_view();
        QCoreApplication::processEvents();
        QTableView* table = window.transactions_tab->table;
        QVERIFY(wholly_visible(table, &window));
        for (const char* key : {"booking_date", "party_name", "amount", "category_name"}) {
            QVERIFY2(column_visible(table, transactions_columns::column_index(QString::fromLatin1(key))), key);
        }
    }

    // One picture per tab at the size of the screen the test runs on (see tests/screens/).
    void screenshots_of_every_tab() {
        const QString target = qEnvironmentVariable("SALDARIUM_SCREENSHOT_DIR");
        if (target.isEmpty()) QSKIP("set SALDARIUM_SCREENSHOT_DIR to write screenshots");
        QDir().mkpath(target);
        MainWindow window;
        const QScreen* screen = window.screen();
        show_at(window, screen->availableGeometry().size());
        const QString suffix = QStringLiteral("%1x%2@%3")
                                   .arg(screen->size().width())
                                   .arg(screen->size().height())
                                   .arg(screen->devicePixelRatio());
        for (const AppTab& tab : APP_TABS) {
            open(window, tab.key);
            QVERIFY(window.grab().save(QDir(target).filePath(tab.key + QLatin1Char('_') + suffix + ".png")));
        }
    }
};

QTEST_MAIN(TestWindowFit)
#include "test_window_fit.moc"
