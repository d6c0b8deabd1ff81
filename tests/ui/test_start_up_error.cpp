// An error while the main window is built (a lock held by another instance,
// a full disk, a damaged file) ends in the start-up error box with its German
// text and a failing exit code, never in an abort.
#include "app/config.h"
#include "app/database.h"
#include "app/import_service/errors.h"
#include "app/ui/main_window/main_window.h"
#include "app/ui/prompts.h"
#include "app/ui/start_up.h"
#include "support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QSplashScreen>
#include <QtTest>

#include <stdexcept>

namespace {

const QString TITLE = QStringLiteral("Saldarium kann nicht starten");
const QString INTRO = QStringLiteral("Das Hauptfenster konnte nicht aufgebaut werden.");

// The expected wording is spelled out here instead of being taken from start_up::error_text(), so
// a changed text in the program makes the tests fail. With an empty error the result still holds
// "Fehler: " followed directly by the closing sentence, which the damaged-database test relies on.
QString box_text(const QString& folder, const QString& error) {
    return INTRO + QStringLiteral("\n\nDatenordner: ") + QDir::toNativeSeparators(folder) +
           QStringLiteral("\n\nFehler: ") + error + QStringLiteral("\n\nDie Anwendung wird beendet.");
}

// The window is built in main() exactly like this.
std::unique_ptr<MainWindow> build_window(QSplashScreen* splash, const QString& data_dir) {
    // The window is created inside the lambda, so its constructor runs within build_main_window()
    // and an exception is raised there. A window built beforehand and passed in would throw past
    // the code under test.
    return start_up::build_main_window(splash, data_dir, [] { return std::make_unique<MainWindow>(); });
}

}  // namespace

class TestStartUpError : public QObject {
    Q_OBJECT
    std::unique_ptr<test_support::DataFolder> folder_;

private slots:
    void initTestCase() { prompts::set_scripted(true); }
    void init() {
        // The new folder is constructed before the assignment destroys the previous one, so for a
        // moment two of them exist.
        folder_ = std::make_unique<test_support::DataFolder>();
        prompts::clear();
    }

    void a_throwing_construction_ends_in_the_box_data() {
        // "kind" selects what the factory throws, "error" is the text the box must show. In rows 0
        // and 1 it is also the thrown message; in row 2 nothing but an int is thrown, so the box
        // needs the fixed fallback text.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("German refusal") << 0 << QStringLiteral("Die Datenbank ist gesperrt.");
        QTest::newRow("system error") << 1 << QStringLiteral("Auf dem Datenträger ist kein Platz mehr.");
        QTest::newRow("not a std::exception") << 2 << QStringLiteral("Unbekannter Fehler");
    }
    void a_throwing_construction_ends_in_the_box() {
        QFETCH(int, kind);
        QFETCH(QString, error);
        QSplashScreen splash(QPixmap(40, 20));
        // Shown first, because the later check that the splash is hidden would otherwise hold
        // without anything having closed it.
        splash.show();
        bool built = false;
        // The lambda names its return type because it has no return statement; deduced, the type
        // would be void and would not fit a factory of windows.
        const std::unique_ptr<MainWindow> window =
            start_up::build_main_window(&splash, folder_->data_dir(), [&]() -> std::unique_ptr<MainWindow> {
                // Set before the throw, it proves that the factory was really called and that the
                // null window does not come from an earlier exit.
                built = true;
                if (kind == 0) throw import_service::ImportErrorFriendly(error);
                // what() carries bytes, here UTF-8 from toStdString(). The "ä" in "Datenträger"
                // shows whether they are turned back into the same text.
                if (kind == 1) throw std::runtime_error(error.toStdString());
                throw 42;
            });
        QVERIFY(built);
        QVERIFY(!window);
        QVERIFY(!splash.isVisible());
        QCOMPARE(prompts::history().size(), size_t(1));
        const prompts::Shown& box = prompts::history().front();
        QCOMPARE(box.kind, prompts::Kind::Critical);
        QCOMPARE(box.title, TITLE);
        QCOMPARE(box.text, box_text(folder_->data_dir(), error));
    }

    void a_damaged_database_under_the_window_ends_in_the_box() {
        // The start-up checks passed; then the file was overwritten (another program, a broken disk).
        test_support::write_file(folder_->db_path(), QByteArray(8192, '\x5a'));
        const std::unique_ptr<MainWindow> window = build_window(nullptr, folder_->data_dir());
        QVERIFY(!window);
        QCOMPARE(prompts::history().size(), size_t(1));
        const prompts::Shown& box = prompts::history().front();
        QCOMPARE(box.kind, prompts::Kind::Critical);
        QCOMPARE(box.title, TITLE);
        // section() keeps what stands before the closing sentence, so head ends with "Fehler: ".
        // The real error text is not known in advance; the test therefore checks the part before
        // it, the part after it and that something lies between.
        const QString head =
            box_text(folder_->data_dir(), QString()).section(QStringLiteral("\n\nDie Anwendung"), 0, 0);
        QVERIFY2(box.text.startsWith(head) && box.text.endsWith(QStringLiteral("\n\nDie Anwendung wird beendet.")),
                 qPrintable(box.text));
        // The error itself is named, whatever its wording.
        QVERIFY2(box.text.size() > box_text(folder_->data_dir(), QString()).size(), qPrintable(box.text));
    }

    // Another program holds the write lock: the box names that and offers to try
    // again; once the other program is done, trying again starts.
    void a_locked_database_offers_to_try_again() {
        qunsetenv("SALDARIUM_NONINTERACTIVE_ERRORS");
        database::set_busy_limit_for_tests(std::chrono::milliseconds(100));
        database::Connection other(folder_->db_path(), false);
        other.execute_script(QStringLiteral("BEGIN IMMEDIATE"));
        // With nothing to change the start only reads, and the other program's lock is no obstacle.
        std::optional<database::FileCheck> reading = start_up::prepare_database(nullptr, folder_->data_dir());
        QVERIFY(reading);
        reading->finish();
        QVERIFY(prompts::history().empty());
        other.execute_script(QStringLiteral("ROLLBACK"));
        // A default category to be added again: now the start has to write.
        database::execute(QStringLiteral("DELETE FROM categories WHERE name = 'Sonstiges'"));
        other.execute_script(QStringLiteral("BEGIN IMMEDIATE"));
        prompts::answer_choice(0);  // once "Erneut versuchen", then the box is closed
        QVERIFY(!start_up::prepare_database(nullptr, folder_->data_dir()));
        QCOMPARE(prompts::history().size(), size_t(2));
        for (const prompts::Shown& shown : prompts::history()) {
            QCOMPARE(shown.title, TITLE);
            QVERIFY2(shown.text.startsWith(start_up::locked_database_text(QString())), qPrintable(shown.text));
            QCOMPARE(shown.buttons, QStringList({QStringLiteral("Erneut versuchen"), QStringLiteral("Beenden")}));
        }
        QVERIFY(prompts::history().front().text.contains(QStringLiteral("\n\nTechnische Angabe: ")));

        other.execute_script(QStringLiteral("ROLLBACK"));
        prompts::clear();
        std::optional<database::FileCheck> check = start_up::prepare_database(nullptr, folder_->data_dir());
        QVERIFY(check);
        check->finish();
        QVERIFY(prompts::history().empty());
        QVERIFY(database::fetch_one(QStringLiteral("SELECT 1 FROM categories WHERE name = 'Sonstiges'")));
        database::set_busy_limit_for_tests(std::chrono::milliseconds(0));
    }

    // The counterpart to the damaged file: the same helper on an untouched folder gives a window
    // and no box, so the failure above comes from the overwritten database.
    void a_sound_database_builds_the_window() {
        const std::unique_ptr<MainWindow> window = build_window(nullptr, folder_->data_dir());
        QVERIFY(window);
        QVERIFY(prompts::history().empty());
    }

    // An empty folder drops the whole "Datenordner" paragraph instead of leaving a label without a
    // value.
    void the_box_without_a_data_folder() {
        QCOMPARE(start_up::error_title(), TITLE);
        QCOMPARE(start_up::error_text(QStringLiteral("Der Datenordner konnte nicht angelegt werden."), QString(),
                                      QStringLiteral("Zugriff verweigert")),
                 QStringLiteral("Der Datenordner konnte nicht angelegt werden.\n\nFehler: Zugriff verweigert\n\n"
                                "Die Anwendung wird beendet."));
        // The return value 1 is the failing exit code. One history entry after all three calls
        // also shows that error_title() and error_text() merely build strings.
        QCOMPARE(start_up::fail_start(nullptr, INTRO, QString(), QStringLiteral("x")), 1);
        QCOMPARE(prompts::history().size(), size_t(1));
    }
};

QTEST_MAIN(TestStartUpError)
#include "test_start_up_error.moc"
