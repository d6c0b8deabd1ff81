// The application settings record: defaults, reading stored texts, the exact stored text.
#include "app/database.h"
#include "app/settings_service.h"
#include "support/test_support.h"

#include <QtTest>

using settings_service::AppSettings;

namespace {

// Reads the row without going through load_app_settings, so the tests can compare the text
// character by character, with key order and spacing.
QString stored_text() { return database::get_setting(settings_service::SETTINGS_KEY).toString(); }

// Writes the row without going through save_app_settings. That way a test can store broken or
// partial text that saving a record would not produce.
void store_raw(const QString& text) { database::set_setting(settings_service::SETTINGS_KEY, text); }

}  // namespace

// The tests cover both directions separately: raw text in and a record out, then a record in and
// the exact text out. Each slot starts with its own DataFolder, so what one test stores does not
// decide what another one loads.
class TestSettingsService : public QObject {
    Q_OBJECT
private slots:
    // Whatever cannot be read as a settings object gives the defaults (the
    // defaults' values are pinned by their exact stored text below).
    void unreadable_text_gives_defaults_data() {
        QTest::addColumn<QVariant>("stored");  // invalid: no row at all
        QTest::newRow("nothing stored") << QVariant();
        // A valid variant holding a null pointer. The test reads it as a sign to store an SQL
        // NULL, which differs from having no row.
        QTest::newRow("null value") << QVariant::fromValue(nullptr);
        QTest::newRow("empty") << QVariant(QString());
        QTest::newRow("not json") << QVariant(QStringLiteral("{start_tab: budgets"));
        // Only the closing brace is missing, yet the readable "budgets" is not rescued: a text is
        // taken as a whole or not at all.
        QTest::newRow("truncated") << QVariant(QStringLiteral("{\"start_tab\": \"budgets\""));
        // From here on the texts are valid JSON, but the outermost value is not an object.
        QTest::newRow("array") << QVariant(QStringLiteral("[\"budgets\"]"));
        QTest::newRow("number") << QVariant(QStringLiteral("42"));
        QTest::newRow("string") << QVariant(QStringLiteral("\"budgets\""));
        QTest::newRow("null") << QVariant(QStringLiteral("null"));
    }
    void unreadable_text_gives_defaults() {
        QFETCH(QVariant, stored);
        test_support::DataFolder folder;
        // This has to be asked before isValid(), since a variant holding nullptr is valid too and
        // would otherwise be stored as text.
        if (stored.typeId() == QMetaType::Nullptr) {
            // store_raw takes a QString, so the NULL is written with a statement of its own.
            database::execute(QStringLiteral("INSERT OR REPLACE INTO settings(key, value) VALUES (?, NULL)"),
                              {settings_service::SETTINGS_KEY});
        } else if (stored.isValid()) {
            store_raw(stored.toString());
        }
        const AppSettings s = settings_service::load_app_settings();
        QVERIFY(s.extra.empty());
        QVERIFY(s == settings_service::DEFAULT_APP_SETTINGS);
    }

    // Pins the key order, the space after each colon and comma, and the defaults themselves.
    // QJsonObject sorts its keys and would put default_chart_type first, so this order does not
    // come from there.
    void exact_stored_text_of_defaults() {
        test_support::DataFolder folder;
        settings_service::save_app_settings(settings_service::DEFAULT_APP_SETTINGS);
        QCOMPARE(stored_text(), QStringLiteral("{\"start_tab\": \"start\", \"default_chart_type\": \"pie\", "
                                               "\"remember_import_options\": true, \"show_help_on_start\": false, "
                                               "\"export_directory\": \"\"}"));
    }

    void round_trip_keeps_values_and_writes_utf8() {
        test_support::DataFolder folder;
        AppSettings s;
        s.start_tab = QStringLiteral("reports");
        s.default_chart_type = QStringLiteral("bar");
        s.remember_import_options = false;
        s.show_help_on_start = true;
        s.export_directory = QStringLiteral("C:\\Users\\Jürgen \"Kasse\"");
        settings_service::save_app_settings(s);
        QCOMPARE(stored_text(), QStringLiteral("{\"start_tab\": \"reports\", \"default_chart_type\": \"bar\", "
                                               "\"remember_import_options\": false, \"show_help_on_start\": true, "
                                               "\"export_directory\": \"C:\\\\Users\\\\Jürgen \\\"Kasse\\\"\"}"));
        QVERIFY(settings_service::load_app_settings() == s);
    }

    void extra_keys_are_stored_after_the_defaults_but_not_loaded() {
        test_support::DataFolder folder;
        AppSettings s;
        s.default_chart_type = QStringLiteral("bar");
        // "zeta" is listed before "alpha" on purpose for the check: the extra keys are written in
        // the order given, not sorted.
        s.extra = {{QStringLiteral("zeta"), 1}, {QStringLiteral("alpha"), QStringLiteral("ä")}};
        settings_service::save_app_settings(s);
        QCOMPARE(stored_text(), QStringLiteral("{\"start_tab\": \"start\", \"default_chart_type\": \"bar\", "
                                               "\"remember_import_options\": true, \"show_help_on_start\": false, "
                                               "\"export_directory\": \"\", \"zeta\": 1, \"alpha\": \"ä\"}"));
        const AppSettings loaded = settings_service::load_app_settings();
        // Loading leaves extra empty even though both keys are in the text. Loading and saving
        // again therefore removes them from the stored row.
        QVERIFY(loaded.extra.empty());
        QCOMPARE(loaded.default_chart_type, QStringLiteral("bar"));
    }

    void extra_entry_with_a_known_key_replaces_it_in_place() {
        test_support::DataFolder folder;
        AppSettings s;
        // The key is already one of the defaults, so its value is exchanged where it stands.
        // start_tab stays first, and no second start_tab follows at the end.
        s.extra = {{QStringLiteral("start_tab"), QStringLiteral("help")}};
        QCOMPARE(settings_service::settings_json_text(s),
                 QStringLiteral("{\"start_tab\": \"help\", \"default_chart_type\": \"pie\", "
                                "\"remember_import_options\": true, \"show_help_on_start\": false, "
                                "\"export_directory\": \"\"}"));
    }

    void partial_object_overlays_the_defaults() {
        test_support::DataFolder folder;
        // Two known keys and one unknown. The known ones replace their defaults, the absent ones
        // keep "pie" and true, and the unknown array is ignored without spoiling the rest.
        store_raw(QStringLiteral("{\"start_tab\": \"budgets\", \"unknown\": [1, 2], \"show_help_on_start\": true}"));
        const AppSettings s = settings_service::load_app_settings();
        QCOMPARE(s.start_tab, QStringLiteral("budgets"));
        QCOMPARE(s.show_help_on_start, true);
        QCOMPARE(s.default_chart_type, QStringLiteral("pie"));
        QCOMPARE(s.remember_import_options, true);
        QVERIFY(s.extra.empty());
    }

    // Each row stores a value of an unexpected type and lists all three loaded fields, so a
    // problem with one key must not disturb the others.
    void values_of_other_types_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("start_tab");
        QTest::addColumn<bool>("remember");
        QTest::addColumn<QString>("export_directory");
        QTest::newRow("numbers as flags")
            << QStringLiteral("{\"remember_import_options\": 0}") << "start" << false << "";
        QTest::newRow("one as flag") << QStringLiteral("{\"remember_import_options\": 1}") << "start" << true << "";
        // Numbers are accepted as flags, but text is not interpreted: the word "false" leaves the
        // default true in place.
        QTest::newRow("text flag keeps default")
            << QStringLiteral("{\"remember_import_options\": \"false\"}") << "start" << true << "";
        // Neither a number nor null is turned into text, so both keys fall back to their defaults.
        QTest::newRow("number as text keeps default")
            << QStringLiteral("{\"start_tab\": 5, \"export_directory\": null}") << "start" << true << "";
        // The spaces around the path survive, because loading does not trim it.
        QTest::newRow("export folder kept as stored")
            << QStringLiteral("{\"export_directory\": \" D:/Export \"}") << "start" << true << " D:/Export ";
    }
    void values_of_other_types() {
        QFETCH(QString, stored);
        QFETCH(QString, start_tab);
        QFETCH(bool, remember);
        QFETCH(QString, export_directory);
        test_support::DataFolder folder;
        store_raw(stored);
        const AppSettings s = settings_service::load_app_settings();
        QCOMPARE(s.start_tab, start_tab);
        QCOMPARE(s.remember_import_options, remember);
        QCOMPARE(s.export_directory, export_directory);
    }

    void saving_changed_entry_of_loaded_record() {
        // The reports tab stores its chart type this way.
        test_support::DataFolder folder;
        // "extra" is just an unknown key in this text, not the record's extra list. It is gone
        // after loading and saving, while "budgets" survives and the missing keys are written out
        // with their defaults.
        store_raw(QStringLiteral("{\"start_tab\": \"budgets\", \"extra\": true}"));
        AppSettings s = settings_service::load_app_settings();
        s.default_chart_type = QStringLiteral("bar");
        settings_service::save_app_settings(s);
        QCOMPARE(stored_text(), QStringLiteral("{\"start_tab\": \"budgets\", \"default_chart_type\": \"bar\", "
                                               "\"remember_import_options\": true, \"show_help_on_start\": false, "
                                               "\"export_directory\": \"\"}"));
    }
};

// No window is needed, so a core application is enough for these tests.
QTEST_GUILESS_MAIN(TestSettingsService)
#include "test_settings_service.moc"
