// The template action: suggested name, the ".xlsx" rule and both message boxes.
#include "app/clock.h"
#include "app/settings_service.h"
#include "app/ui/main_window/template_action.h"
#include "app/ui/prompts.h"
#include "support/test_support.h"

#include <QtTest>

namespace {

// Points the export folder into the test's own folder: the default one would be the user's desktop.
void use_export_folder(const test_support::DataFolder& folder) {
    // Loads the settings, changes one field and saves them again, so the other settings keep their
    // values. The parameter makes sure that a test folder exists before anything is saved.
    auto settings = settings_service::load_app_settings();
    settings.export_directory = folder.temp_path(QStringLiteral("export"));
    settings_service::save_app_settings(settings);
}

}  // namespace

// Each test creates its own DataFolder as a local, so it is removed at the end of the function
// even if a check fails and returns early.
class TestTemplateAction : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { prompts::set_scripted(true); }
    void init() { prompts::clear(); }
    // Runs after each test and data row, also after a failed one, so the fixed time of one test
    // does not reach the next.
    void cleanup() { appclock::reset(); }

    void writes_under_chosen_name_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        // The ending is compared without regard to case and is added, never replaced:
        // "vorlage.xls" becomes "vorlage.xls.xlsx", while "Vorlage.XLSX" stays as typed.
        QTest::newRow("ending added") << "vorlage"
                                      << "vorlage.xlsx";
        QTest::newRow("upper-case ending kept") << "Vorlage.XLSX"
                                                << "Vorlage.XLSX";
        QTest::newRow("other ending extended") << "vorlage.xls"
                                               << "vorlage.xls.xlsx";
    }
    void writes_under_chosen_name() {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        test_support::DataFolder folder;
        use_export_folder(folder);
        // The suggested file name contains the current time. Fixed at 10:15:30 on 17 March 2026,
        // it must end in 20260317_101530.
        appclock::set_fixed(QDateTime(QDate(2026, 3, 17), QTime(10, 15, 30)));

        // The answer has to be queued before the action runs, because the action asks for the file
        // name while it is being called.
        prompts::answer_file(folder.temp_path(chosen));
        create_manual_booking_template(nullptr);

        const auto& shown = prompts::history();
        QCOMPARE(int(shown.size()), 2);
        QCOMPARE(shown[0].kind, prompts::Kind::SaveFile);
        QCOMPARE(shown[0].title, QStringLiteral("Excel-Vorlage für manuelle Buchungen speichern"));
        QCOMPARE(shown[0].filter, QStringLiteral("Excel-Dateien (*.xlsx)"));
        // For the file dialog the recorded text is the suggested path. It lies in the export
        // folder from the settings, while the answer given above points elsewhere, so the two
        // cannot be mixed up.
        QCOMPARE(shown[0].text,
                 folder.temp_path(QStringLiteral("export/manuelle_buchungen_vorlage_20260317_101530.xlsx")));
        QCOMPARE(shown[1].kind, prompts::Kind::Information);
        QCOMPARE(shown[1].title, QStringLiteral("Excel-Vorlage erstellt"));
        // Built from the name with the ending added: the message must give the file that really
        // exists, not the one typed into the dialog.
        const QString path = folder.temp_path(written);
        QCOMPARE(shown[1].text, QStringLiteral("Die Vorlage für manuelle Buchungen wurde erstellt:\n") + path +
                                    QStringLiteral("\n\nSie können darin Kassenzettel, Barausgaben oder manuelle "
                                                   "Einnahmen/Ausgaben erfassen."));
        QVERIFY(QFileInfo(path).size() > 0);
        // An .xlsx file is a ZIP package, which starts with the bytes "PK". This tells a real
        // workbook from some other non-empty file.
        QCOMPARE(test_support::read_file(path).left(2), QByteArray("PK"));
    }

    void cancelled_dialog_writes_nothing() {
        test_support::DataFolder folder;
        use_export_folder(folder);
        // No answer is queued, which counts as cancelling. The single history entry is the file
        // dialog itself; neither a success nor an error box follows.
        create_manual_booking_template(nullptr);
        QCOMPARE(int(prompts::history().size()), 1);
    }

    void unwritable_target_shows_critical_box() {
        test_support::DataFolder folder;
        use_export_folder(folder);
        test_support::write_file(folder.temp_path(QStringLiteral("datei")), "x");
        // The parent "folder" is a file: the workbook cannot be written.
        prompts::answer_file(folder.temp_path(QStringLiteral("datei/vorlage.xlsx")));
        // Taken after use_export_folder(), which saves settings itself, so the comparison at the
        // end covers the action alone.
        const auto before = test_support::table_counts();
        create_manual_booking_template(nullptr);
        const auto& last = prompts::history().back();
        QCOMPARE(last.kind, prompts::Kind::Critical);
        QCOMPARE(last.title, QStringLiteral("Vorlage konnte nicht erstellt werden"));
        QVERIFY(last.text.startsWith(QStringLiteral("Die Excel-Vorlage konnte nicht erstellt werden:\n")));
        // Longer than the fixed introduction, so a reason follows it; the wording of the reason is
        // left open.
        QVERIFY(last.text.size() > QStringLiteral("Die Excel-Vorlage konnte nicht erstellt werden:\n").size());
        QCOMPARE(test_support::table_counts(), before);
    }
};

QTEST_MAIN(TestTemplateAction)
#include "test_template_action.moc"
