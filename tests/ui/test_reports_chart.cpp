// The Reports tab's chart panel: chart rows and category selection, chart
// area sizes, scroll position, legend cards and the texts of the chart.
#include "app/export_service.h"
#include "app/reports_view_service.h"
#include "app/settings_service.h"
#include "app/ui/dialogs/category_selection_dialog.h"
#include "app/ui/main_window/reports_chart.h"
#include "app/ui/main_window/reports_panels.h"
#include "app/ui/main_window/reports_tab.h"
#include "app/ui/prompts.h"
#include "app/ui/style.h"
#include "reports_ui_fixture.h"
#include "support/test_support.h"
#include "support/widget_test.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QtTest>

using namespace reports_ui;

namespace {

// Drives a ReportsTab on a fresh data folder for each test: the helpers book amounts and store the
// chart kind, build the tab, and the tests then change its combos or its category selection and
// read back labels, chart scene and legend. Bookings and settings come before the tab is built,
// because it takes its first figures and chart kind from them. Some tests need real geometry and
// use a shown window of the main window's size; the others work on a tab that is never shown. The
// clock is fixed before each test and reset after it, which keeps period texts stable.
QStringList names_of(const std::vector<reporting::CategorySummaryRow>& rows) {
    QStringList names;
    for (const auto& row : rows) names << row.category_name;
    return names;
}

// The chart kind reaches the tab through the stored settings, not through a parameter, so it must
// be saved before the constructor runs. The tab is sized but not shown, so its children never
// count as visible in tests that use it this way.
std::unique_ptr<ReportsTab> make_tab(const QString& chart_kind = QStringLiteral("pie")) {
    settings_service::AppSettings settings = settings_service::load_app_settings();
    settings.default_chart_type = chart_kind;
    settings_service::save_app_settings(settings);
    auto tab = std::make_unique<ReportsTab>();
    tab->resize(1700, 1300);
    return tab;
}

// `n` expense categories with one booking each in March, amounts falling from the first.
void seed_categories_with_bookings(int n) {
    // The day is 1 + i % 28, so it stays valid in March for any n: i = 4 gives 05, i = 28 starts
    // again at 01. The amount is -(5000 - 30 * i), for example -530 at i = 149. It stays an
    // expense up to i = 166 (-20); at i = 167 the sign would turn, so n must not exceed 167.
    for (int i = 0; i < n; ++i) {
        const qint64 id = add_category(QStringLiteral("Kategorie %1 mit Namen").arg(i + 1), QStringLiteral("expense"));
        book(QStringLiteral("2025-03-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')), -(5000.0 - 30.0 * i), id);
    }
    // One income booking on top of the n expenses. Tests that count chart rows therefore expect n
    // + 1.
    book(QStringLiteral("2025-03-02"), 4200.0, category_id(QStringLiteral("Einnahmen")));
}

// The tab in a window of the main window's size, its layout restored.
struct ShownTab {
    // Owns the tab as well, which is a Qt child of this window. The raw pointer below is valid
    // only as long as the window lives, so a test has to keep the whole struct and not just the
    // tab.
    std::unique_ptr<QWidget> window;
    ReportsTab* tab = nullptr;
};
// Builds the tab in a shown window, so that the layout has run and positions and sizes can be
// measured. As in make_tab, the chart kind is stored first because the tab reads it from the
// settings.
ShownTab show_in_main_window_size(const QString& chart_kind) {
    settings_service::AppSettings settings = settings_service::load_app_settings();
    settings.default_chart_type = chart_kind;
    settings_service::save_app_settings(settings);
    ShownTab shown;
    shown.window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(shown.window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    shown.tab = new ReportsTab(shown.window.get());
    layout->addWidget(shown.tab);
    // The main window is 1540 x 980; its tab bar and menu take about 70 pixels.
    shown.window->resize(1540, 910);
    shown.window->show();
    // A window that is not exposed in time only gives a warning; the test goes on and its own
    // checks decide.
    if (!QTest::qWaitForWindowExposed(shown.window.get())) qWarning("window not exposed");
    // Handling the first round of events can post further ones, for example for layouts, so a
    // second round follows before anything is measured.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return shown;
}

using widget_test::save_shot;

// Both dates are set before the period is switched, so the refresh set off by the combo already
// works with the new range.
void set_custom_period(ReportsTab& tab, const QDate& from, const QDate& to) {
    tab.date_from_edit->setDate(from);
    tab.date_to_edit->setDate(to);
    select_data(tab.period_combo, QStringLiteral("custom"));  // refreshes
}

}  // namespace

class TestReportsChart : public QObject {
    Q_OBJECT
private:
    // Held as a member so that the data folder lasts through the whole test function. The next
    // init replaces it; the new folder is created before the old one is destroyed.
    std::unique_ptr<test_support::DataFolder> folder_;

private slots:
    void initTestCase() { widget_test::start_program(); }
    // Qt Test calls this before every test function and again for each data row, so no row sees
    // the bookings or settings of another.
    void init() {
        folder_ = widget_test::start_test_with_folder();
        // Expected texts such as "01.03.2025 bis 15.03.2025" for the current month depend on
        // today's date and would not hold with a running clock.
        fix_clock();
    }
    // Runs after a failed test too, so the fixed clock does not reach code outside the test.
    void cleanup() { appclock::reset(); }

    void chart_area_at_construction() {
        auto tab = make_tab();
        // Low enough for the whole panel row to fit a 1280 x 720 screen.
        QCOMPARE(tab->chart_scroll->minimumHeight(), CHART_MIN_HEIGHT + 4);
        // With a resizable widget the scroll area stretches the container to its viewport. Without
        // it the chart could not follow the panel's size, which the fitting test below relies on.
        QVERIFY(tab->chart_scroll->widgetResizable());
        QCOMPARE(tab->chart_scroll->widget(), tab->chart_container);
        QCOMPARE(tab->chart_canvas->minimumSize(), QSize(CHART_MIN_WIDTH, CHART_MIN_HEIGHT));
    }

    // The drawn chart lies inside the visible part of the chart area, at the
    // default panel widths and at stored ones, for few and for many rows.
    void chart_fits_the_visible_area_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("stored_widths");
        // The empty list means that no widths are stored, so the tab keeps its own defaults.
        const QList<int> defaults;
        // The middle number belongs to the chart panel: 300 here, 1400 in the wide case. The lists
        // add up to 1700 and 2120, more than the 1540 pixels the window is given, so they cannot
        // be met as exact widths.
        const QList<int> narrow_chart{700, 300, 700};
        const QList<int> wide_chart{360, 1400, 360};
        // Two kinds, three row counts and three width settings give 18 data rows, each with its
        // own name so that a single one can be run.
        for (const char* kind : {"pie", "bar"}) {
            for (int rows : {5, 61, 150}) {
                QTest::newRow(qPrintable(QStringLiteral("%1 %2 default").arg(kind).arg(rows)))
                    << kind << rows << defaults;
                QTest::newRow(qPrintable(QStringLiteral("%1 %2 narrow").arg(kind).arg(rows)))
                    << kind << rows << narrow_chart;
                QTest::newRow(qPrintable(QStringLiteral("%1 %2 wide").arg(kind).arg(rows)))
                    << kind << rows << wide_chart;
            }
        }
    }
    void chart_fits_the_visible_area() {
        QFETCH(QString, kind);
        QFETCH(int, rows);
        QFETCH(QList<int>, stored_widths);
        seed_categories_with_bookings(rows);
        // Stored before the window is built, because the tab restores its panel widths while it is
        // set up and shown.
        if (!stored_widths.isEmpty()) reports_view::save_splitter_sizes(stored_widths);
        auto window = show_in_main_window_size(kind);
        ReportsTab* tab = window.tab;
        const QWidget* viewport = tab->chart_scroll->viewport();
        const export_service::ChartScene& scene = tab->chart_canvas->scene();
        const QRect visible = viewport->rect();
        // The scene's content rectangle is in canvas coordinates. Mapping the canvas origin into
        // the viewport and moving the rectangle by it makes both comparable: with the canvas at
        // 10,5 in the viewport, content starting at 20,20 is seen at 30,25.
        const QRectF drawn = scene.content.translated(tab->chart_canvas->mapTo(viewport, QPoint(0, 0)));
        QVERIFY2(QRectF(visible).contains(drawn), qPrintable(QStringLiteral("drawn %1,%2 %3x%4 in %5x%6")
                                                                 .arg(drawn.x())
                                                                 .arg(drawn.y())
                                                                 .arg(drawn.width())
                                                                 .arg(drawn.height())
                                                                 .arg(visible.width())
                                                                 .arg(visible.height())));
        // Centred in the visible area, and a good part of it.
        QVERIFY2(
            std::abs(drawn.center().x() - visible.center().x()) < visible.width() * 0.06,
            qPrintable(QStringLiteral("drawn %1..%2 in %3").arg(drawn.left()).arg(drawn.right()).arg(visible.width())));
        // One direction is enough, since a chart in a tall, narrow panel can be limited by the
        // width and leave much of the height free, and the other way round in a wide one.
        QVERIFY(drawn.width() > visible.width() * 0.5 || drawn.height() > visible.height() * 0.5);
        // A scroll bar whose maximum is 0 has nowhere to go, so the canvas is not larger than the
        // area in that direction.
        QCOMPARE(tab->chart_scroll->horizontalScrollBar()->maximum(), 0);
        QCOMPARE(tab->chart_scroll->verticalScrollBar()->maximum(), 0);
        // No two category labels touch, and every row is drawn or combined into one.
        std::vector<QRectF> labels;
        for (const auto& text : scene.texts) {
            if (text.role == export_service::SceneText::Role::Category) labels.push_back(text.rect);
        }
        // Compares neighbours only, which is enough as long as the labels come from top to bottom;
        // a wrong order fails here too. Starting at 1 lets the loop skip a list with no label or a
        // single one. Equal edges are accepted.
        for (size_t i = 1; i < labels.size(); ++i) QVERIFY(labels[i - 1].bottom() <= labels[i].top());
        // Each drawn row is one wedge or one bar, so the size of the matching list is the number
        // of rows the chart shows, a combined one included.
        const int drawn_rows = kind == QLatin1String("pie") ? int(scene.wedges.size()) : int(scene.bars.size());
        // combined_from is the index of the first row that went into the combined one, and
        // negative if none did. With 40, rows 0 to 39 are drawn singly and the rest as one, which
        // makes 41.
        if (scene.combined_from >= 0) {
            QCOMPARE(drawn_rows, scene.combined_from + 1);
            // The combined row comes last. Only the first 12 characters of its name are compared,
            // because the end may be cut off to fit.
            if (kind == QLatin1String("bar")) {
                // Elided only in a narrow chart panel.
                QVERIFY(scene.texts_of(export_service::SceneText::Role::Category)
                            .last()
                            .startsWith(export_service::COMBINED_ROW_NAME.left(12)));
            }
        } else {
            QCOMPARE(drawn_rows, rows + 1);  // and the income row
        }
        // The middle stored width tells the pictures apart, for example fit_pie_61_300.png and
        // fit_pie_61_default.png. The empty list is tested first because at(1) needs an element.
        save_shot(tab,
                  QStringLiteral("fit_%1_%2_%3.png")
                      .arg(kind)
                      .arg(rows)
                      .arg(stored_widths.isEmpty() ? QStringLiteral("default") : QString::number(stored_widths.at(1))));
    }

    // Nothing is booked in this test, so the chart has only its message to draw. That message must
    // lie fully inside the viewport, measured in the same way as the chart in the test above.
    void empty_chart_message_is_whole() {
        auto window = show_in_main_window_size(QStringLiteral("bar"));
        ReportsTab* tab = window.tab;
        const export_service::ChartScene& scene = tab->chart_canvas->scene();
        QCOMPARE(scene.texts_of(export_service::SceneText::Role::Message),
                 QStringList{QStringLiteral("Keine Daten für das Diagramm vorhanden.")});
        const QRectF drawn =
            scene.content.translated(tab->chart_canvas->mapTo(tab->chart_scroll->viewport(), QPoint()));
        QVERIFY(QRectF(tab->chart_scroll->viewport()->rect()).contains(drawn));
        save_shot(tab, QStringLiteral("empty_chart.png"));
    }

    void chart_texts_of_both_cases() {
        seed_household();
        auto tab = make_tab(QStringLiteral("bar"));
        QCOMPARE(tab->chart_title_label->text(), QStringLiteral("Balkendiagramm"));
        QCOMPARE(tab->chart_subtitle_label->text(),
                 QStringLiteral("alle Kategorien · 20 Kategorien · Summe: -1.973,91 € · Zeitraum: alle Buchungen"));
        QCOMPARE(tab->chart_box->title(), QStringLiteral("Diagramm"));
        QCOMPARE(tab->chart_list_box->title(), QStringLiteral("Legende und Werte"));
        QVERIFY(tab->chart_hint_label->text().startsWith(
            QStringLiteral("Diagramm: Balkendiagramm für alle Kategorien. Lange Kategorienamen")));
        QVERIFY(tab->chart_hint_label->text().endsWith(QStringLiteral("Ausgaben sind rot, Einnahmen grün.")));
        // The chart fits its area; the hint no longer speaks of scrolling.
        QVERIFY(!tab->chart_hint_label->text().contains(QStringLiteral("scroll")));
        // The tab is not shown in this test, so isVisible would be false for every child. isHidden
        // is true only for a widget that was hidden itself, which is what is meant here.
        QVERIFY(tab->table_box->isHidden());

        select_data(tab->chart_type_combo, QStringLiteral("pie"));
        // Switching the kind in the tab also writes it to the settings, so the next tab opens with
        // the same chart.
        QCOMPARE(settings_service::load_app_settings().default_chart_type, QStringLiteral("pie"));
        QCOMPARE(tab->chart_title_label->text(), QStringLiteral("Tortendiagramm"));
        QCOMPARE(tab->chart_hint_label->text(),
                 QStringLiteral("Diagramm: Tortendiagramm für alle Kategorien. Links sehen Sie dieselben Farben wie im "
                                "Diagramm, dazu Buchungszahl, Betrag und Prozentanteil. Die linke Legende enthält "
                                "bereits alle Werte inklusive Farben, Beträgen und Prozentanteilen."));

        select_data(tab->chart_scope_combo, QStringLiteral("expense"));
        // The scopes split the money by sign: -12.488,91 € of expenses against -1.973,91 € for all
        // categories leaves 10.515,00 € of income.
        QCOMPARE(tab->chart_subtitle_label->text(),
                 QStringLiteral("nur Ausgaben · 18 Kategorien · Summe: -12.488,91 € · Zeitraum: alle Buchungen"));
        // The chart's total is the tab's "Ausgaben gesamt".
        QVERIFY(tab->summary_label->text().contains(QStringLiteral("Ausgaben gesamt: -12.488,91 €")));
        // Taken while the pie still has data, to be compared once the period is empty. A canvas
        // that changed its size there would make the layout jump.
        const QSize pie_size = tab->chart_canvas->size();

        // A period without bookings: the texts of the empty chart, the canvas keeps its size.
        set_custom_period(*tab, QDate(2024, 1, 1), QDate(2024, 1, 31));
        QCOMPARE(tab->chart_title_label->text(), QStringLiteral("Keine Diagrammdaten verfügbar"));
        QCOMPARE(tab->chart_subtitle_label->text(),
                 QStringLiteral("Bitte Zeitraum, Inhalt oder Kategorienauswahl prüfen."));
        QCOMPARE(tab->chart_hint_label->text(),
                 QStringLiteral("Diagramm: keine darstellbaren Werte im gewählten Zeitraum."));
        QCOMPARE(tab->chart_list_box->title(), QStringLiteral("Kategorien im Diagramm"));
        QVERIFY(tab->chart_list_browser->toPlainText().contains(
            QStringLiteral("Keine Kategorien für das Diagramm vorhanden.")));
        QCOMPARE(tab->chart_canvas->size(), pie_size);
        QCOMPARE(tab->chart_canvas->scene().texts_of(export_service::SceneText::Role::Message),
                 QStringList{QStringLiteral("Keine Daten für das Diagramm vorhanden.")});
        QVERIFY(tab->chart_canvas->scene().wedges.empty());
    }

    void legend_follows_every_change_of_its_text() {
        seed_household();
        auto tab = make_tab(QStringLiteral("bar"));
        const QString shown = tab->chart_list_browser->toPlainText();
        QVERIFY(shown.contains(QStringLiteral("Balkendiagramm – Legende und Werte")));
        // The document's revision grows with every edit, even one that puts the same text back. An
        // equal revision therefore shows that the legend was not written at all, which comparing
        // the text could not.
        const int revision = tab->chart_list_browser->document()->revision();
        // The same figures again: the legend is kept as it is.
        tab->refresh();
        QCOMPARE(tab->chart_list_browser->document()->revision(), revision);
        // Text changed from outside is replaced by the next redraw.
        tab->chart_list_browser->clear();
        // The figures are unchanged here, so a refresh that looked only at them would leave the
        // browser empty. The tab has to notice that the shown text is no longer its own.
        tab->refresh();
        QCOMPARE(tab->chart_list_browser->toPlainText(), shown);
        select_data(tab->chart_type_combo, QStringLiteral("pie"));
        QVERIFY(tab->chart_list_browser->toPlainText().contains(QStringLiteral("Tortendiagramm – Legende und Werte")));
        select_data(tab->chart_type_combo, QStringLiteral("bar"));
        QCOMPARE(tab->chart_list_browser->toPlainText(), shown);
    }

    // The sign of the bookings decides the scope, not the type of the category. Expenses are
    // Erstattung -40, Einnahmen -15 and Drogerie -10, together -65; income is Lebensmittel 30 and
    // Drogerie 10, together 40. Rows come in order of their absolute amount.
    void chart_scope_takes_the_part_of_each_sign() {
        const qint64 refund = add_category(QStringLiteral("Erstattung"), QStringLiteral("neutral"));
        book(QStringLiteral("2025-03-02"), -40, refund);                                      // neutral, negative
        book(QStringLiteral("2025-03-03"), -15, category_id(QStringLiteral("Einnahmen")));    // income, negative
        book(QStringLiteral("2025-03-04"), 30, category_id(QStringLiteral("Lebensmittel")));  // expense, positive
        book(QStringLiteral("2025-03-05"), 10, category_id(QStringLiteral("Drogerie")));
        book(QStringLiteral("2025-03-05"), -10, category_id(QStringLiteral("Drogerie")));  // zero total
        auto tab = make_tab();
        // Gross: a category nets to zero, yet has an expense part and an income part.
        select_data(tab->chart_scope_combo, QStringLiteral("expense"));
        QCOMPARE(names_of(tab->selected_chart_rows()),
                 (QStringList{QStringLiteral("Erstattung"), QStringLiteral("Einnahmen"), QStringLiteral("Drogerie")}));
        // Drogerie has +10 and -10. In the expense scope its row carries only the negative part,
        // not the net total of zero.
        QCOMPARE(tab->selected_chart_rows().back().total_amount, -10.0);
        QVERIFY(tab->chart_subtitle_label->text().contains(QStringLiteral("Summe: -65,00 €")));
        QVERIFY(tab->summary_label->text().contains(QStringLiteral("Ausgaben gesamt: -65,00 €")));
        select_data(tab->chart_scope_combo, QStringLiteral("income"));
        QCOMPARE(names_of(tab->selected_chart_rows()),
                 (QStringList{QStringLiteral("Lebensmittel"), QStringLiteral("Drogerie")}));
        QVERIFY(tab->chart_subtitle_label->text().contains(QStringLiteral("Summe: 40,00 €")));
        QVERIFY(tab->summary_label->text().contains(QStringLiteral("Einnahmen gesamt: 40,00 €")));
        select_data(tab->chart_scope_combo, QStringLiteral("all"));
        // With all categories the net total counts, and Drogerie's is zero, so it is not offered
        // for the chart.
        QVERIFY(!tab->available_chart_category_names().contains(QStringLiteral("Drogerie")));
    }

    void selection_shrinks_with_the_period() {
        const qint64 food = category_id(QStringLiteral("Lebensmittel"));
        const qint64 fuel = category_id(QStringLiteral("Tanken"));
        const qint64 trips = category_id(QStringLiteral("Reisen"));
        book(QStringLiteral("2025-02-10"), -50, food);
        book(QStringLiteral("2025-02-11"), -60, fuel);
        book(QStringLiteral("2025-02-12"), -500, trips);
        book(QStringLiteral("2025-03-10"), -70, food);
        book(QStringLiteral("2025-03-12"), -80, trips);
        auto tab = make_tab();
        // Set directly and in the opposite order on purpose of the check: the rows come back in
        // chart order, Lebensmittel with -120 (50 + 70) before Tanken with -60.
        tab->selected_chart_categories = QStringList{QStringLiteral("Tanken"), QStringLiteral("Lebensmittel")};
        QCOMPARE(names_of(tab->selected_chart_rows()),
                 (QStringList{QStringLiteral("Lebensmittel"), QStringLiteral("Tanken")}));

        // March has no "Tanken": the selection shrinks to "Lebensmittel" ...
        select_data(tab->period_combo, QStringLiteral("current_month"));
        // The selection itself is cut down, not just the rows drawn from it. That is why Tanken
        // does not return when the period is widened again below.
        QCOMPARE(tab->selected_chart_categories,
                 std::optional<QStringList>(QStringList{QStringLiteral("Lebensmittel")}));
        QCOMPARE(
            tab->chart_subtitle_label->text(),
            QStringLiteral("alle Kategorien · 1 Kategorie · Summe: -70,00 € · Zeitraum: 01.03.2025 bis 15.03.2025"));
        // ... and stays so when going back.
        select_data(tab->period_combo, QStringLiteral("all"));
        QCOMPARE(names_of(tab->selected_chart_rows()), QStringList{QStringLiteral("Lebensmittel")});

        // Nothing of the selection left: all categories again, the selection is gone.
        tab->selected_chart_categories = QStringList{QStringLiteral("Tanken")};
        // The period stands on "all" at this point, so this is a real change. Tanken has no
        // booking in March, which leaves the selection empty; an empty selection falls back to no
        // selection, and Reisen (-80) comes before Lebensmittel (-70).
        select_data(tab->period_combo, QStringLiteral("current_month"));
        QVERIFY(!tab->selected_chart_categories);
        QCOMPARE(names_of(tab->selected_chart_rows()),
                 (QStringList{QStringLiteral("Reisen"), QStringLiteral("Lebensmittel")}));

        // "Alle Kategorien zeigen" clears a selection.
        tab->selected_chart_categories = QStringList{QStringLiteral("Reisen")};
        tab->show_all_categories_button->click();
        QVERIFY(!tab->selected_chart_categories);
    }

    void choose_categories_with_empty_summary() {
        auto tab = make_tab();
        tab->choose_categories_button->click();
        // Checked first, because a failed QCOMPARE leaves the test and so keeps the lines below
        // from reading an entry that does not exist.
        QCOMPARE(prompts::history().size(), size_t(1));
        QCOMPARE(prompts::history()[0].kind, prompts::Kind::Information);
        QCOMPARE(prompts::history()[0].title, QStringLiteral("Keine Daten"));
        QCOMPARE(prompts::history()[0].text,
                 QStringLiteral("Im gewählten Zeitraum sind keine Kategorien mit Beträgen vorhanden."));
    }

    void choose_categories_dialog() {
        book(QStringLiteral("2025-03-01"), -50, category_id(QStringLiteral("Lebensmittel")));
        book(QStringLiteral("2025-03-02"), -500, category_id(QStringLiteral("Reisen")));
        book(QStringLiteral("2025-03-03"), 900, category_id(QStringLiteral("Einnahmen")));
        auto tab = make_tab();
        tab->selected_chart_categories = QStringList{QStringLiteral("Reisen")};
        bool stayed_open = false;
        // The answer must be set before the click, since the click opens the dialog and returns
        // only when it is finished. The function plays the user and hands back the dialog's
        // result.
        prompts::answer_dialog([&](QDialog& d) {
            auto& dialog = dynamic_cast<CategorySelectionDialog&>(d);
            // QCOMPARE leaves its function with a plain return, which does not fit a function that
            // returns a result. The inner lambda returns nothing and takes that role; after a
            // failure in it the test is marked as failed, but the steps below still run and close
            // the dialog.
            [&] {
                QCOMPARE(dialog.windowTitle(), QStringLiteral("Kategorien für Diagramm auswählen"));
                QCOMPARE(dialog.list->count(), 3);
                QCOMPARE(dialog.list->item(0)->text(), QStringLiteral("Einnahmen"));  // largest absolute total first
                QCOMPARE(dialog.selected_names(), QStringList{QStringLiteral("Reisen")});
            }();
            dialog.select_none_button->click();
            dialog.button_box->button(QDialogButtonBox::Ok)->click();
            // Confirming with nothing checked must be refused: the dialog is not accepted and a
            // warning follows. The outcome is kept in a variable of the test and checked after the
            // dialog is done.
            stayed_open = dialog.result() != QDialog::Accepted;
            dialog.select_all_button->click();
            // The entries are sorted by absolute total: Einnahmen 900, Reisen 500, Lebensmittel
            // 50. Item 1 is therefore Reisen, and the other two stay checked.
            dialog.list->item(1)->setCheckState(Qt::Unchecked);
            dialog.button_box->button(QDialogButtonBox::Ok)->click();
            return dialog.result();
        });
        tab->choose_categories_button->click();
        QVERIFY(stayed_open);
        QCOMPARE(prompts::history()[1].kind, prompts::Kind::Warning);
        QCOMPARE(prompts::history()[1].title, QStringLiteral("Keine Kategorie ausgewählt"));
        QCOMPARE(prompts::history()[1].text, QStringLiteral("Bitte mindestens eine Kategorie auswählen."));
        QCOMPARE(tab->selected_chart_categories,
                 std::optional<QStringList>(QStringList{QStringLiteral("Einnahmen"), QStringLiteral("Lebensmittel")}));
        // The labels come from the canvas, so this shows that the new selection was also drawn and
        // not merely stored.
        QCOMPARE(tab->chart_canvas->chart().labels,
                 (QStringList{QStringLiteral("Einnahmen"), QStringLiteral("Lebensmittel")}));

        // Without a selection every entry starts checked; a full selection stays a selection.
        tab->selected_chart_categories.reset();
        prompts::answer_dialog([](QDialog& d) {
            auto& dialog = dynamic_cast<CategorySelectionDialog&>(d);
            [&] { QCOMPARE(dialog.selected_names().size(), 3); }();
            dialog.button_box->button(QDialogButtonBox::Ok)->click();
            return dialog.result();
        });
        tab->choose_chart_categories();
        // All three names are kept as a list of three rather than turned back into "no selection".
        // The check also guards the access through the optional on the next line.
        QVERIFY(tab->selected_chart_categories);
        QCOMPARE(tab->selected_chart_categories->size(), 3);
    }

    void legend_cards() {
        // Shares are taken from the sum of absolute amounts: 300 + 100 = 400, which gives 75 % and
        // 25 %. With the signs kept, the sum would be -200 and the shares would make no sense.
        const QString html =
            chart_legend_html({QStringLiteral("Miete <Haus> & Hof"), QStringLiteral("Gehalt")}, {-300.0, 100.0}, {2, 1},
                              QStringLiteral("pie"), {QStringLiteral("#1f77b4"), QStringLiteral("#aec7e8")});
        QTextDocument doc;
        doc.setHtml(html);
        const QString plain = doc.toPlainText();
        QVERIFY(plain.contains(QStringLiteral("Tortendiagramm – Legende und Werte")));
        QVERIFY(plain.contains(QStringLiteral("1. ")));
        QVERIFY(plain.contains(QStringLiteral("Miete <Haus> & Hof")));
        // The name contains characters that HTML reads as markup. They have to be escaped in the
        // source, or the browser would take <Haus> for a tag and drop it from the visible text.
        QVERIFY(html.contains(QStringLiteral("Miete &lt;Haus&gt; &amp; Hof")));
        QVERIFY(plain.contains(QStringLiteral("75,0 %")));
        QVERIFY(plain.contains(QStringLiteral("25,0 %")));
        // Figures never break: their blanks do not allow a line break.
        QVERIFY(html.contains(QStringLiteral("-300,00&nbsp;€")));
        QVERIFY(plain.contains(QStringLiteral("-300,00 €")));
        QVERIFY(plain.contains(QStringLiteral("100,00 €")));
        // One line per category: one table row each, kind and bookings in the tooltip.
        QCOMPARE(doc.toHtml().count(QStringLiteral("<tr")), 2);
        QVERIFY(!plain.contains(QStringLiteral("Buchungen:")));
        // The tooltip is plain text, so the same name stands in it unescaped. The last argument is
        // the sum of absolute amounts that the share refers to: 300 of 400.
        QCOMPARE(chart_legend_tooltip(QStringLiteral("Miete <Haus> & Hof"), -300.0, 2, 400.0),
                 QStringLiteral("Miete <Haus> & Hof\nAusgabe · Buchungen: 2 · 75,0 %\n-300,00 €"));
        QCOMPARE(chart_legend_tooltip(QStringLiteral("Gehalt"), 100.0, 1, 400.0),
                 QStringLiteral("Gehalt\nEinnahme · Buchungen: 1 · 25,0 %\n100,00 €"));
        // With a sum of zero there is no share to work out, so the percentage is left out of the
        // line.
        QCOMPARE(chart_legend_tooltip(QStringLiteral("Null"), 0.0, 1, 0.0),
                 QStringLiteral("Null\nNeutral · Buchungen: 1\n0,00 €"));
        // A name elided to the legend's room; the whole one stays in the tooltip.
        const QString short_html =
            chart_legend_html({QStringLiteral("Einnahmen > Gehalt > Bonus")}, {10.0}, {1}, QStringLiteral("pie"),
                              {QStringLiteral("#1f77b4")}, [](const QString& name) { return name.left(9) + "…"; });
        doc.setHtml(short_html);
        QVERIFY(doc.toPlainText().contains(QStringLiteral("1. Einnahmen…")));
        QVERIFY(!doc.toPlainText().contains(QStringLiteral("Bonus")));
        doc.setHtml(html);
        QVERIFY(html.contains(formatting::_mix_with_white(QStringLiteral("#1f77b4"), 0.86)));
        QVERIFY(html.contains(formatting::_mix_with_white(QStringLiteral("#1f77b4"), 0.96)));
        // #2563EB is 37, 99, 235 in decimal, and moving it 0.86 of the way to white gives 224,
        // 233, 252, for example 37 + 218 * 0.86 = 224.48. The check compares two answers: the
        // legend contains both spellings of the colour or neither.
        QVERIFY(html.contains(QStringLiteral("rgb(224, 233, 252)")) ==
                html.contains(formatting::_mix_with_white(QStringLiteral("#2563EB"), 0.86)));

        // All amounts zero: no shares.
        doc.setHtml(chart_legend_html({QStringLiteral("Null")}, {0.0}, {1}, QStringLiteral("bar"),
                                      {QStringLiteral("#6E6E6E")}));
        QVERIFY(doc.toPlainText().contains(QStringLiteral("Balkendiagramm – Legende und Werte")));
        QVERIFY(!doc.toPlainText().contains(QStringLiteral("%")));

        doc.setHtml(chart_legend_html({}, {}, {}, QStringLiteral("pie"), {}));
        QCOMPARE(doc.toPlainText(), QStringLiteral("Keine Kategorien für das Diagramm vorhanden."));
    }

    void legend_colours_match_the_chart_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("pie") << "pie";
        QTest::newRow("bar") << "bar";
    }
    void legend_colours_match_the_chart() {
        QFETCH(QString, kind);
        seed_household();
        auto window = show_in_main_window_size(kind);
        ReportsTab* tab = window.tab;
        const export_service::ChartScene& scene = tab->chart_canvas->scene();
        const QStringList colors = export_service::chart_colors(tab->chart_canvas->chart());
        const QString html = tab->chart_list_browser->toHtml();
        QCOMPARE(colors.size(), 20);
        // Rows before combined_from have a wedge or bar of their own; those after it share one, so
        // no single painted colour belongs to them. If nothing is combined, all 20 are compared.
        const int drawn = scene.combined_from >= 0 ? scene.combined_from : 20;
        // Keeps the loop below meaningful: if nearly everything were combined, it would compare
        // hardly any colour.
        QVERIFY(drawn >= 12);
        for (int i = 0; i < colors.size(); ++i) {
            if (i < drawn) {
                const QColor painted =
                    kind == QLatin1String("pie") ? scene.wedges.at(size_t(i)).color : scene.bars.at(size_t(i)).color;
                QCOMPARE(painted, QColor(colors.at(i)));
            }
            // Asked for every row, also for those combined in the chart, since the legend still
            // lists them singly with their own colours. Letter case is ignored because both sides
            // may write the hex digits differently.
            QVERIFY2(html.contains(QColor(colors.at(i)).name(), Qt::CaseInsensitive), qPrintable(colors.at(i)));
        }
        // The legend lists the chart's rows in chart order.
        QTextDocument doc;
        doc.setHtml(html);
        const QString plain = doc.toPlainText();
        // Starts at -1 so that the first search begins at position 0. Each later search begins
        // behind the previous hit, so the numbers must appear in rising order. A missing number
        // gives -1, which is never greater than last and fails the check.
        qsizetype last = -1;
        // Long names are elided on their line; the tooltips name them whole, in the same order.
        const QStringList& labels = tab->chart_canvas->chart().labels;
        QCOMPARE(tab->legend_tooltips.size(), labels.size());
        for (int i = 0; i < labels.size(); ++i) {
            // The line break after the name makes the match exact; without it a name that merely
            // begins with this label would pass too.
            QVERIFY2(tab->legend_tooltips.at(i).startsWith(labels.at(i) + QLatin1Char('\n')), qPrintable(labels.at(i)));
            const qsizetype at = plain.indexOf(QString::number(i + 1) + QStringLiteral(". "), last + 1);
            QVERIFY2(at > last, qPrintable(labels.at(i)));
            last = at;
        }
    }

    void screenshots() {
        const QString dir = qEnvironmentVariable("SALDARIUM_SCREENSHOT_DIR");
        // The pictures are for looking at, not for comparing, so a normal run skips this test
        // before anything is booked.
        if (dir.isEmpty()) QSKIP("set SALDARIUM_SCREENSHOT_DIR to write screenshots");
        QVERIFY(QDir().mkpath(dir));
        auto shot = [&](const QString& name) { return QDir(dir).filePath(name); };
        seed_household();
        const qint64 food = category_id(QStringLiteral("Lebensmittel"));
        // Budgets for three monthly categories and a yearly one, so that the budget box has rows
        // to show in its picture.
        add_budget(food, 650);
        add_budget(category_id(QStringLiteral("Tanken")), 180);
        add_budget(category_id(QStringLiteral("Einnahmen")), 3300);
        add_budget(category_id(QStringLiteral("Reisen")), 6000, QStringLiteral("yearly"));
        for (const QString& kind : {QStringLiteral("pie"), QStringLiteral("bar")}) {
            // A new tab for each kind, because the kind is read from the settings at construction.
            // The previous tab is gone by then, as it ends with its round of the loop.
            auto tab = make_tab(kind);
            tab->resize(1900, 1500);
            select_data(tab->period_combo, QStringLiteral("current_quarter"));
            select_data(tab->history_combo, QStringLiteral("months"));
            select_data(tab->compare_combo, QStringLiteral("previous_period"));
            tab->show();
            QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
            // Being exposed does not mean that all painting is done. The short wait keeps the
            // event loop running, so late layout and paint events are handled before the grab.
            QTest::qWait(50);
            QVERIFY(tab->grab().save(shot(QStringLiteral("reports_%1.png").arg(kind))));
            QVERIFY(tab->chart_scroll->grab().save(shot(QStringLiteral("reports_%1_chart.png").arg(kind))));
            QVERIFY(tab->chart_canvas->grab().save(shot(QStringLiteral("reports_%1_canvas.png").arg(kind))));
            QVERIFY(tab->chart_list_box->grab().save(shot(QStringLiteral("reports_%1_legend.png").arg(kind))));
            // The dialog, budget and history pictures are taken in the pie round only, so that the
            // bar round does not write the same files again. The dialog is declared after the tab,
            // its parent, and is therefore destroyed first.
            if (kind == QLatin1String("pie")) {
                CategorySelectionDialog dialog(tab->available_chart_category_names(),
                                               QStringList{QStringLiteral("Reisen")}, tab.get());
                dialog.show();
                QVERIFY(QTest::qWaitForWindowExposed(&dialog));
                QVERIFY(dialog.grab().save(shot(QStringLiteral("category_selection.png"))));
                QVERIFY(tab->budget_box->grab().save(shot(QStringLiteral("reports_budget_combined.png"))));
                QVERIFY(tab->history_group->grab().save(shot(QStringLiteral("reports_history.png"))));
            }
        }
    }
};

QTEST_MAIN(TestReportsChart)
#include "test_reports_chart.moc"
