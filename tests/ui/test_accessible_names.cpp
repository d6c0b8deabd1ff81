// Every control a user can operate says what it is: in every tab and every
// dialog, each visible, enabled button, field, list and table has an
// accessible name or a visible text; "?" buttons name their help, the
// start cards read as "Einnahmen: 1.234,56 €", the chart describes itself.
#include "app/formatting.h"
#include "app/ui/accessible_names.h"
#include "app/ui/main_window/main_window.h"
#include "app/ui/main_window/reports_chart.h"
#include "app/ui/main_window/reports_tab.h"
#include "app/ui/main_window/start_tab.h"
#include "dialog_catalogue.h"
#include "reports_ui_fixture.h"
#include "support/widget_test.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLabel>
#include <QToolButton>

namespace {

// "class 'object name' at x,y" for every operable control of `root` without a name.
QStringList unnamed_controls(QWidget* root) {
    // The search takes in the whole widget tree below root, however deeply nested, but not root
    // itself, so a page's or dialog's own name needs a check of its own.
    QStringList unnamed;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        // isVisibleTo(root) asks whether the control would show if root did, so one inside a
        // hidden container is skipped. A test has to unfold or open such parts first, or their
        // controls go unchecked.
        if (!widget->isVisibleTo(root) || !widget->isEnabled() || !accessible_names::is_interactive(widget)) continue;
        if (!accessible_names::spoken_name(widget).isEmpty()) continue;
        // mapTo() needs root to be an ancestor, which holds for whatever findChildren() returned.
        // The position helps to find a control whose object name is empty.
        const QPoint at = widget->mapTo(root, QPoint(0, 0));
        unnamed << QStringLiteral("%1 '%2' at %3,%4")
                       .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName())
                       .arg(at.x())
                       .arg(at.y());
    }
    return unnamed;
}

}  // namespace

// Each test starts from a fresh data folder with the seeded household. The two data-driven tests
// send every tab page and every catalogue dialog through unnamed_controls; the others compare the
// exact wording of single names and descriptions.
class TestAccessibleNames : public QObject {
    Q_OBJECT
    std::unique_ptr<test_support::DataFolder> folder;

private slots:
    void initTestCase() { widget_test::start_program(); }
    void init() {
        folder = widget_test::start_test_with_folder();
        // Seeding also fixes the clock to 15 March 2025, which is why cleanup has to undo more
        // than the folder.
        reports_ui::seed_household_with_budget();
    }
    void cleanup() {
        folder.reset();
        // The fixed time is global state and would otherwise stay in force after the test.
        appclock::reset();
    }

    void every_tab_names_its_controls_data() {
        QTest::addColumn<QString>("key");
        // The rows come from APP_TABS, so a tab added there is tested without a change here, and a
        // failure shows its key.
        for (const AppTab& tab : APP_TABS) QTest::newRow(qPrintable(tab.key)) << tab.key;
    }
    void every_tab_names_its_controls() {
        QFETCH(QString, key);
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.open_tab(key);
        // Lets events queued by the tab change run before the page is read.
        QCoreApplication::processEvents();
        // The reports tab's filters too, not only their summary.
        if (key == QLatin1String("reports")) window.reports_tab->set_filters_folded(false);
        QWidget* page = window.tabs->currentWidget();
        const QStringList unnamed = unnamed_controls(page);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral("; "))));
        // The page is the root of the search above and so not part of its result; its name must
        // equal the tab's label.
        QCOMPARE(page->accessibleName(), APP_TABS[size_t(tab_index_for_key(key))].label);
    }

    void every_dialog_names_its_controls_data() {
        QTest::addColumn<int>("index");
        const auto dialogs = dialog_catalogue::all();
        // The row holds only the index. The test calls all() again, so the catalogue must return
        // its entries in the same order both times.
        for (int i = 0; i < int(dialogs.size()); ++i) QTest::newRow(dialogs[size_t(i)].name) << i;
    }
    void every_dialog_names_its_controls() {
        QFETCH(int, index);
        std::unique_ptr<QDialog> dialog = dialog_catalogue::all()[size_t(index)].make();
        // This entry makes the test fail if the handler below never runs; the handler replaces it
        // with the real result.
        QStringList unnamed{QStringLiteral("not opened")};
        // Through the one way every dialog is opened.
        prompts::answer_dialog([&](QDialog& open) {
            open.show();
            // The handler is only registered here and runs during exec_dialog(), while the
            // captured list is still alive.
            unnamed = unnamed_controls(&open);
            return int(QDialog::Rejected);
        });
        prompts::exec_dialog(*dialog);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral("; "))));
    }

    void help_buttons_say_which_help() {
        MainWindow window;
        // The visible "?" is the same on each button, so the accessible name has to carry the
        // topic.
        const auto* button = window.reports_tab->period_help_button;
        QCOMPARE(button->text(), QStringLiteral("?"));
        QCOMPARE(button->accessibleName(), QStringLiteral("Hilfe zu Zeitraum in Auswertung"));
        QCOMPARE(window.reports_tab->budget_help_button->accessibleName(), QStringLiteral("Hilfe zu Budgetsicht"));
    }

    void start_cards_read_with_their_title() {
        MainWindow window;
        window.start_tab->refresh();
        const QString income = window.start_tab->income_value->text();
        QVERIFY(income.endsWith(QStringLiteral("€")));
        // The expected name is built from the text on the card, so the test holds for whatever
        // amount the seeded bookings give.
        QCOMPARE(window.start_tab->income_value->accessibleName(), QStringLiteral("Einnahmen: ") + income);
        QCOMPARE(window.start_tab->income_value->parentWidget()->accessibleName(),
                 QStringLiteral("Einnahmen: ") + income);
        QCOMPARE(window.start_tab->expense_value->accessibleName(),
                 QStringLiteral("Ausgaben: ") + window.start_tab->expense_value->text());
    }

    void chart_describes_title_and_values() {
        MainWindow window;
        window.open_tab(QStringLiteral("reports"));
        ReportsTab* tab = window.reports_tab;
        QCOMPARE(tab->chart_canvas->accessibleName(), QStringLiteral("Diagramm"));
        const QStringList lines = tab->chart_canvas->accessibleDescription().split(QLatin1Char('\n'));
        const export_service::ChartInput& chart = tab->chart_canvas->chart();
        // One line for the title and subtitle, then one per label: a chart with 15 labels needs 16
        // lines, and label i stands on line i + 1.
        QCOMPARE(lines.size(), int(chart.labels.size()) + 1);
        QVERIFY(lines.first().startsWith(tab->chart_title_label->text()));
        QVERIFY(lines.first().contains(tab->chart_subtitle_label->text()));
        for (int i = 0; i < chart.labels.size(); ++i) {
            // Only the start is compared, because the share in brackets may follow the amount.
            QVERIFY2(lines.at(i + 1).startsWith(chart.labels.at(i) + QStringLiteral(": ") +
                                                formatting::format_euro(chart.totals.at(size_t(i)))),
                     qPrintable(lines.at(i + 1)));
        }
    }

    void chart_description_lists_the_legend_as_text() {
        // Shares are taken from absolute values: 300 + 100 = 400, so -300 is 75,0 % and 100 is
        // 25,0 %. With signed values the total would be -200.
        QCOMPARE(chart_description(QStringLiteral("Tortendiagramm"),
                                   {QStringLiteral("Miete"), QStringLiteral("Gehalt")}, {-300.0, 100.0}),
                 QStringLiteral("Tortendiagramm\nMiete: -300,00 € (75,0 %)\nGehalt: 100,00 € (25,0 %)"));
        // With a total of zero there is nothing to divide by, so the line ends after the amount.
        QCOMPARE(chart_description(QStringLiteral("Balkendiagramm"), {QStringLiteral("Null")}, {0.0}),
                 QStringLiteral("Balkendiagramm\nNull: 0,00 €"));
    }

    // A field takes the text of the label before it; a name the code set stays.
    void fields_take_their_labels_text() {
        QWidget root;
        auto* layout = new QHBoxLayout(&root);
        auto* label = new QLabel(QStringLiteral("Konto:"));
        auto* help = new QToolButton;
        help->setText(QStringLiteral("?"));
        auto* combo = new QComboBox;
        auto* named = new QComboBox;
        named->setAccessibleName(QStringLiteral("Eigener Name"));
        auto* lonely = new QLineEdit;
        lonely->setPlaceholderText(QStringLiteral("Suche"));
        // The order matters: the "?" stands between label and combo, and the combo must still find
        // "Konto:". Adding the widgets to the layout also makes root their parent, which deletes
        // them at the end.
        for (QWidget* w : std::initializer_list<QWidget*>{label, help, combo, named, lonely}) layout->addWidget(w);
        accessible_names::name_inputs(&root);
        // The colon of the label is dropped from the name.
        QCOMPARE(combo->accessibleName(), QStringLiteral("Konto"));
        QCOMPARE(named->accessibleName(), QStringLiteral("Eigener Name"));
        // No label stands directly before this field, so its placeholder serves as the name.
        QCOMPARE(lonely->accessibleName(), QStringLiteral("Suche"));
        // A "?" alone is no name.
        QVERIFY(accessible_names::spoken_name(help).isEmpty());
    }
};

QTEST_MAIN(TestAccessibleNames)
#include "test_accessible_names.moc"
