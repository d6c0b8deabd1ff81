// The settings dialog, the help dialog, the help tab and the first-steps tab.
#include "app/config.h"
#include "app/help_content.h"
#include "app/ui/dialogs/help_dialog.h"
#include "app/ui/dialogs/settings_dialog.h"
#include "app/ui/main_window/help_tab.h"
#include "app/ui/main_window/tutorial_tab.h"
#include "app/ui/prompts.h"
#include "app/ui/style.h"
#include "support/test_support.h"
#include "support/widget_test.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QtTest>

// Drives the settings dialog, the first-steps tab and the help views through their widgets and
// compares visible German texts, returned records and callback results. The settings tests go
// there and back: a record goes into the constructor, the widgets are checked or changed, and
// get_data() builds a record from them again. The folder test queues an answer with
// prompts::answer_file before clicking and afterwards reads from prompts::history() what was
// asked. Qt Test runs init() before every test function and again for each data row.
class TestSettingsAndHelp : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { widget_test::start_program(); }
    void init() { widget_test::start_test(); }

    // Qt Test pairs this with settings_dialog_shows_record by the _data suffix. QFETCH finds the
    // columns by name, so both functions must spell them alike.
    void settings_dialog_shows_record_data() {
        QTest::addColumn<QString>("start_tab");
        QTest::addColumn<QString>("chart");
        QTest::addColumn<QString>("shown_start");
        QTest::addColumn<QString>("shown_chart");
        QTest::newRow("budgets plural label") << "budgets"
                                              << "bar"
                                              << "Budgets"
                                              << "Balken";
        // Neither value has an entry in its combo, so the dialog must fall back to Start and Torte
        // instead of showing nothing.
        QTest::newRow("unknown values") << "nirgends"
                                        << "donut"
                                        << "Start"
                                        << "Torte";
        QTest::newRow("reports") << "reports"
                                 << "pie"
                                 << "Auswertung"
                                 << "Torte";
    }
    void settings_dialog_shows_record() {
        QFETCH(QString, start_tab);
        QFETCH(QString, chart);
        QFETCH(QString, shown_start);
        QFETCH(QString, shown_chart);
        settings_service::AppSettings settings;
        settings.start_tab = start_tab;
        settings.default_chart_type = chart;
        SettingsDialog dialog(settings);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Einstellungen"));
        QCOMPARE(dialog.start_tab_combo->currentText(), shown_start);
        QCOMPARE(dialog.chart_type_combo->currentText(), shown_chart);
        const auto data = dialog.get_data();
        // The expected key follows from the label shown. For the stored value "donut" the label is
        // Torte, so get_data() must return "pie" and not hand the unknown value back.
        QCOMPARE(data.default_chart_type,
                 shown_chart == QLatin1String("Torte") ? QStringLiteral("pie") : QStringLiteral("bar"));
    }

    void settings_dialog_returns_record() {
        settings_service::AppSettings settings;
        // The two flags get opposite values, so mixing up their check boxes would show.
        settings.remember_import_options = false;
        settings.show_help_on_start = true;
        SettingsDialog dialog(settings);
        QStringList labels;
        for (int i = 0; i < dialog.start_tab_combo->count(); ++i) labels << dialog.start_tab_combo->itemText(i);
        // The order counts as well as the texts: counted from zero, Budgets is index 6, which is
        // selected by number further down.
        QCOMPARE(labels, (QStringList{"Start", "Erste Schritte", "Kategorien", "Regeln", "Buchungen", "Auswertung",
                                      "Budgets", "Importe", "Hilfe"}));
        QVERIFY(!dialog.remember_import_check->isChecked());
        QVERIFY(dialog.show_help_check->isChecked());
        QCOMPARE(dialog.export_directory_edit->placeholderText(), QStringLiteral("leer = Desktop"));

        // The blanks in front and the blank and tab behind must be gone from the record, while the
        // path itself stays as typed.
        dialog.export_directory_edit->setText(QStringLiteral("  /tmp/Berichte \t"));
        dialog.start_tab_combo->setCurrentIndex(6);
        const auto data = dialog.get_data();
        QCOMPARE(data.export_directory, QStringLiteral("/tmp/Berichte"));
        QCOMPARE(data.start_tab, QStringLiteral("budgets"));
        QVERIFY(!data.remember_import_options);
        QVERIFY(data.show_help_on_start);
    }

    void choose_export_directory() {
        SettingsDialog dialog;
        // The blanks around the old path show that it is trimmed before it becomes the chooser's
        // starting folder.
        dialog.export_directory_edit->setText(QStringLiteral(" /tmp/alt "));
        // Has to come before the click, because the chooser is asked while mouseClick is still
        // running. The one answer serves one click; the next click finds none and counts as
        // cancelled.
        prompts::answer_file(QStringLiteral("/tmp/neu"));
        QTest::mouseClick(dialog.choose_directory_button, Qt::LeftButton);
        QCOMPARE(dialog.export_directory_edit->text(), QStringLiteral("/tmp/neu"));
        QCOMPARE(prompts::history().back().kind, prompts::Kind::Directory);
        QCOMPARE(prompts::history().back().title, QStringLiteral("Exportordner auswählen"));
        QCOMPARE(prompts::history().back().text, QStringLiteral("/tmp/alt"));
        // Cancelled: nothing changes.
        QTest::mouseClick(dialog.choose_directory_button, Qt::LeftButton);
        QCOMPARE(dialog.export_directory_edit->text(), QStringLiteral("/tmp/neu"));
        // Without a folder the dialog starts on the desktop, not in the working directory.
        dialog.export_directory_edit->clear();
        QTest::mouseClick(dialog.choose_directory_button, Qt::LeftButton);
        QCOMPARE(prompts::history().back().text, config::get_desktop_dir());
    }

    void tutorial_buttons() {
        QStringList opened;
        int imports = 0;
        int templates = 0;
        // The last two callbacks take no arguments and could be swapped without a compile error;
        // separate counters make that visible.
        TutorialTab tab([&](const QString& key) { opened << key; }, [&] { ++templates; }, [&] { ++imports; });
        const QList<int> expected_counts{2, 1, 1, 2, 1, 1, 1};
        for (int step = 1; step <= 7; ++step) {
            auto* box = tab.findChild<QGroupBox*>(QStringLiteral("tutorial_step_%1").arg(step));
            // findChild returns null for an unknown object name, and a failed QVERIFY leaves the
            // test before the pointer is used.
            QVERIFY(box);
            QCOMPARE(int(box->findChildren<QPushButton*>().size()), expected_counts.at(step - 1));
        }
        QCOMPARE(tab.findChild<QGroupBox*>(QStringLiteral("tutorial_step_1"))->title(),
                 QStringLiteral("Schritt 1: ") + help_content::help_title(QStringLiteral("import_file")));
        // Returns false when no button in that step carries exactly this text, so a renamed button
        // fails the QVERIFY around the call instead of passing unnoticed.
        auto click = [&](int step, const QString& text) {
            auto* box = tab.findChild<QGroupBox*>(QStringLiteral("tutorial_step_%1").arg(step));
            for (auto* button : box->findChildren<QPushButton*>()) {
                if (button->text() == text) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    return true;
                }
            }
            return false;
        };
        QVERIFY(click(1, QStringLiteral("Datei importieren")));
        QVERIFY(click(4, QStringLiteral("Vorlage manuelle Buchungen")));
        QVERIFY(click(7, QStringLiteral("Zum Reiter Budgets")));
        QVERIFY(click(5, QStringLiteral("Zum Reiter Buchungen")));
        QCOMPARE(imports, 1);
        QCOMPARE(templates, 1);
        // The keys arrive in click order, step 7 before step 5, and they are the internal names:
        // the button for Buchungen opens "transactions".
        QCOMPARE(opened, (QStringList{"budgets", "transactions"}));
    }

    void help_page_in_tab_and_dialog() {
        HelpTab tab([](const QString&) {});
        HelpDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Kurzhilfe"));
        for (QTextBrowser* browser : {tab.browser, dialog.browser}) {
            QVERIFY(browser->openExternalLinks());
            // Plain text has the markup removed and entities resolved, so the heading below is
            // searched for with a bare ampersand.
            const QString shown = browser->toPlainText();
            QVERIFY(shown.contains(QStringLiteral("Saldarium – Hilfe")));
            QVERIFY(shown.contains(QStringLiteral("Kategorien & Regeln")));
            QVERIFY(shown.contains(QStringLiteral("Begriffe in der App")));
        }
    }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestSettingsAndHelp)
#include "test_settings_and_help.moc"
