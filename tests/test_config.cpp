// Where the data folder and the export folder are, on a system with and
// without LOCALAPPDATA, and with a database left at the old place.
#include "app/config.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Restores an environment variable when the test ends.
class EnvGuard {
public:
    // Reads the variable before the test body changes it, so a guard must be declared ahead of the
    // first qputenv or qunsetenv for its name. had_ is kept beside old_ because qgetenv returns an
    // empty array both for an unset and for an empty variable.
    explicit EnvGuard(const char* name) : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {}
    // Runs as well when a failed QCOMPARE or QVERIFY returns early, so one broken test doesn't
    // hand its environment to the next. A variable that was unset is removed again rather than set
    // to an empty value.
    ~EnvGuard() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    // A copy would write the old value back a second time, possibly after a later test had set its
    // own.
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the guard; the tests pass string
    // literals.
    const char* name_;
    bool had_;
    QByteArray old_;
};

// Creates the folder with its missing parents first, as the file can't be written without them.
// The content "x" is no database, so the cases built on this depend on the file being there, not
// on what it holds.
void put_db(const QString& dir) {
    QDir().mkpath(dir);
    test_support::write_file(QDir(dir).filePath(QStringLiteral("saldarium.db")), "x");
}

}  // namespace

// Two kinds of test share this class: data_location passes the candidate folders as arguments,
// while the others set environment variables and read the folders back through config. The latter
// expect different answers within one process, so config must follow the environment as it is at
// each call.
class TestConfig : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs data_location once per row. The first four columns set up the case, the last
    // two hold the result; the flag is separate from "expected" because the old folder can be
    // chosen without counting as legacy.
    void data_location_data() {
        QTest::addColumn<bool>("local_set");
        QTest::addColumn<bool>("standard_known");
        QTest::addColumn<bool>("db_in_standard");
        QTest::addColumn<bool>("db_in_legacy");
        QTest::addColumn<QString>("expected");  // "local", "standard" or "legacy"
        QTest::addColumn<bool>("legacy");
        // The old database is present here and still loses: a known LOCALAPPDATA decides alone.
        QTest::newRow("LOCALAPPDATA wins") << true << true << false << true << "local" << false;
        QTest::newRow("fresh system") << false << true << false << false << "standard" << false;
        // The old folder is kept only while the standard one holds no database. With a database in
        // both, as in the next row, the standard folder is used and the old file stays unread.
        QTest::newRow("old database kept in place") << false << true << false << true << "legacy" << true;
        QTest::newRow("new place already used") << false << true << true << true << "standard" << false;
        QTest::newRow("new place holds one, old none") << false << true << true << false << "standard" << false;
        // The old folder is the last resort here, not a place kept for its database, so legacy is
        // false although the directory is the same as in the "old database" row.
        QTest::newRow("no per-user folder known") << false << false << false << false << "legacy" << false;
    }
    void data_location() {
        QFETCH(bool, local_set);
        QFETCH(bool, standard_known);
        QFETCH(bool, db_in_standard);
        QFETCH(bool, db_in_legacy);
        QFETCH(QString, expected);
        QFETCH(bool, legacy);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // Umlauts and a space in the path, as in a real user name.
        const QString local = root.filePath(QStringLiteral("Jürgen Müller/AppData/Local"));
        const QString standard = root.filePath(QStringLiteral("home/.local/share/Saldarium"));
        const QString old = root.filePath(QStringLiteral("programm/data"));
        if (db_in_standard) put_db(standard);
        if (db_in_legacy) put_db(old);

        // A null string stands for a folder the system doesn't name; the old folder is always
        // passed.
        const config::DataLocation location =
            config::choose_data_location(local_set ? local : QString(), standard_known ? standard : QString(), old);
        // LOCALAPPDATA names a parent, so "Saldarium" is appended to it. The standard path already
        // ends in that name and is taken as it is.
        const QString want = expected == QLatin1String("local")      ? QDir(local).filePath(QStringLiteral("Saldarium"))
                             : expected == QLatin1String("standard") ? standard
                                                                     : old;
        QCOMPARE(location.dir, QDir::cleanPath(want));
        QCOMPARE(location.legacy, legacy);
        // A legacy result also reports the standard folder that was passed over.
        if (legacy) QCOMPARE(location.standard_dir, QDir::cleanPath(standard));
        // Choosing never creates, moves or removes a database.
        QCOMPARE(QFileInfo::exists(QDir(old).filePath(QStringLiteral("saldarium.db"))), db_in_legacy);
        QCOMPARE(QFileInfo::exists(QDir(standard).filePath(QStringLiteral("saldarium.db"))), db_in_standard);
    }

    void without_localappdata_the_per_user_folder_is_created() {
#ifdef Q_OS_WIN
        QSKIP("Windows always names a local application data folder");
#endif
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // The guards come after root and are destroyed before it, so the environment is restored
        // before the temporary folder is removed.
        EnvGuard local("LOCALAPPDATA");
        EnvGuard xdg("XDG_DATA_HOME");
        EnvGuard home("HOME");
        qunsetenv("LOCALAPPDATA");
        qunsetenv("XDG_DATA_HOME");
        // With XDG_DATA_HOME unset, the per-user data folder is .local/share below HOME, which
        // leads the lookup into the temporary folder.
        qputenv("HOME", QFile::encodeName(root.path()));
        const QString expected = QDir(root.path()).filePath(QStringLiteral(".local/share/Saldarium"));
        QCOMPARE(config::get_data_dir(), expected);
        // Nothing in the test made this folder, so get_data_dir has to create it, missing parents
        // included.
        QVERIFY(QFileInfo(expected).isDir());
        QCOMPARE(config::get_db_path(), QDir(expected).filePath(QStringLiteral("saldarium.db")));
        QCOMPARE(config::get_data_location().legacy, false);

        // An empty LOCALAPPDATA counts as unset.
        qputenv("LOCALAPPDATA", "");
        QCOMPARE(config::get_data_dir(), expected);
    }

    void localappdata_names_the_parent_of_the_data_folder() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        EnvGuard local("LOCALAPPDATA");
        // This parent doesn't exist yet, so the call has to create two levels. Its name mixes
        // umlauts, spaces, an ampersand and brackets.
        const QString parent = root.filePath(QStringLiteral("Jürgen & Söhne (alt)"));
        qputenv("LOCALAPPDATA", QFile::encodeName(parent));
        QCOMPARE(config::get_data_dir(), QDir(parent).filePath(QStringLiteral("Saldarium")));
        QVERIFY(QFileInfo(QDir(parent).filePath(QStringLiteral("Saldarium"))).isDir());
    }

    void the_build_folder_is_no_data_folder() {
        // The old rule put the data below the source tree; nothing of it stays.
        QTemporaryDir root;
        QVERIFY(root.isValid());
        EnvGuard local("LOCALAPPDATA");
        EnvGuard xdg("XDG_DATA_HOME");
        qunsetenv("LOCALAPPDATA");
        // XDG_DATA_HOME replaces the whole .local/share part, so "Saldarium" is expected directly
        // below root.
        qputenv("XDG_DATA_HOME", QFile::encodeName(root.path()));
        const QString dir = config::get_data_dir();
        QCOMPARE(dir, QDir(root.path()).filePath(QStringLiteral("Saldarium")));
        QVERIFY(!dir.startsWith(QCoreApplication::applicationDirPath()));
        // The old place is still named, as "data" beside the executable, so a database there can
        // be found; it just isn't the answer of get_data_dir.
        QCOMPARE(config::get_legacy_data_dir(),
                 QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data")));
        QCOMPARE(config::get_app_root(), QCoreApplication::applicationDirPath());
    }

    // The home folder is built up in stages and queried after each one, so the order matters: the
    // first checks need a home without a desktop, the last ones need both desktops present.
    void desktop_is_the_one_the_platform_names() {
#ifndef Q_OS_LINUX
        QSKIP("the desktop folder is named through the freedesktop user folders here");
#endif
        QTemporaryDir root;
        QVERIFY(root.isValid());
        EnvGuard home("HOME");
        EnvGuard xdg_config("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(root.path()));
        // Unset, so that user-dirs.dirs is looked for in .config below the temporary HOME and not
        // in the real settings.
        qunsetenv("XDG_CONFIG_HOME");
        // No desktop folder: the home folder, and no "Desktop" is made.
        QCOMPARE(config::get_desktop_dir(), root.path());
        QCOMPARE(config::get_default_export_dir(QString()), root.path());
        QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("Desktop"))));
        QDir(root.path()).mkpath(QStringLiteral("Desktop"));
        QCOMPARE(config::get_desktop_dir(), QDir(root.path()).filePath(QStringLiteral("Desktop")));

        // A desktop moved elsewhere (a German desktop, or one inside a synced folder).
        QDir(root.path()).mkpath(QStringLiteral(".config"));
        test_support::write_file(root.filePath(QStringLiteral(".config/user-dirs.dirs")),
                                 "XDG_DESKTOP_DIR=\"$HOME/OneDrive/Schreibtisch\"\n");
        QDir(root.path()).mkpath(QStringLiteral("OneDrive/Schreibtisch"));
        const QString moved = QDir(root.path()).filePath(QStringLiteral("OneDrive/Schreibtisch"));
        // The plain "Desktop" folder from the step before still exists, so this shows that the
        // entry in user-dirs.dirs takes precedence over it.
        QCOMPARE(config::get_desktop_dir(), moved);
        QCOMPARE(config::get_default_export_dir(QString()), moved);
    }

    void export_folder_rules_data() {
        QTest::addColumn<QString>("custom");
        QTest::addColumn<QString>("expected");  // relative to HOME
        QTest::newRow("empty: desktop") << ""
                                        << "Desktop";
        QTest::newRow("empty without a desktop: home") << ""
                                                       << "";
        QTest::newRow("home-relative folder is created") << "~/Berichte/2024"
                                                         << "Berichte/2024";
        // datei.txt is a regular file, so no folder can be made below it and the choice falls back
        // to the desktop.
        QTest::newRow("folder below a file: desktop") << "~/datei.txt/unten"
                                                      << "Desktop";
    }
    void export_folder_rules() {
#ifndef Q_OS_LINUX
        QSKIP("the desktop folder is named through the freedesktop user folders here");
#endif
        QFETCH(QString, custom);
        QFETCH(QString, expected);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        EnvGuard home("HOME");
        EnvGuard xdg_config("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(root.path()));
        qunsetenv("XDG_CONFIG_HOME");
        test_support::write_file(root.filePath(QStringLiteral("datei.txt")), "x");
        // The expected value also prepares the case: the desktop is created only in rows that
        // should end there. The row with an empty value therefore has none and must get the home
        // folder itself.
        if (expected == QLatin1String("Desktop")) QDir(root.path()).mkpath(expected);
        const QString folder = config::get_default_export_dir(custom);
        QCOMPARE(folder, QDir::cleanPath(QDir(root.path()).filePath(expected)));
        QVERIFY(QFileInfo(folder).isDir());
    }
};

// Supplies the application object that applicationDirPath needs.
QTEST_MAIN(TestConfig)
#include "test_config.moc"
