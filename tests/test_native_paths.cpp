// File names whose bytes are no UTF-8 (a Latin-1 "Umsätze.csv" from an old
// archive): Qt decodes them lossily, so the path the program gets no longer
// opens. Imports and restores must still read the file, and a lossy name that
// fits two files must be refused instead of reading the wrong one.
#include "app/database.h"
#include "app/import_service.h"
#include "app/maintenance_service.h"
#include "app/native_paths.h"
#include "support/hand_workbook.h"
#include "support/test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QtTest>

#if !defined(Q_OS_WIN)
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
// POSIX leaves this declaration to the program. The last test hands it to posix_spawn, so the
// child runs with the same environment as the test itself.
extern char** environ;
#endif

using namespace import_service;

namespace {

// Compared in full, so a refusal for another reason does not pass as "not found". The restore has
// a message of its own.
const QString NOT_FOUND = QStringLiteral("Die ausgewählte Datei wurde nicht gefunden.");

// Names 19 columns. csv_row has to deliver the same 19 in the same order.
const QByteArray CSV_HEADER =
    "Bezeichnung Auftragskonto;IBAN Auftragskonto;BIC Auftragskonto;Bankname Auftragskonto;Buchungstag;"
    "Valutadatum;Name Zahlungsbeteiligter;IBAN Zahlungsbeteiligter;BIC (SWIFT-Code) Zahlungsbeteiligter;"
    "Buchungstext;Verwendungszweck;Betrag;Waehrung;Saldo nach Buchung;Bemerkung;Kategorie;Steuerrelevant;"
    "Glaeubiger ID;Mandatsreferenz\r\n";

// One date fills both the booking day and the value date. The text stays in Windows-1252 bytes, so
// it must not pass through a UTF-8 conversion.
QByteArray csv_row(const char* date, const char* purpose, const char* amount) {
    // The literal is split after \xe4 because a hex escape takes every hex digit that follows, and
    // the "c" of "ckerei" is one. The five semicolons after the balance leave columns 15 to 19
    // empty.
    return QByteArray("Girokonto;DE02120300000000202051;BYLADEM1001;Volksbank;") + date + ';' + date +
           ";B\xe4"
           "ckerei;DE89370400440532013000;COBADEFFXXX;Kartenzahlung;" +
           purpose + ';' + amount + ";EUR;1.000,00;;;;;\r\n";
}

// Two bookings, -8,40 and -85,00, in Windows-1252 like an old bank export.
QByteArray two_bookings_csv() {
    // The sum of -93.40 is what the import, restore and harness tests expect later. Here \xf6
    // needs no split, as "t" is no hex digit.
    return CSV_HEADER + csv_row("02.03.2026", "Br\xf6tchen", "-8,40") + csv_row("03.03.2026", "Strom", "-85,00");
}

// A workbook with one sheet "Buchungen" of three bookings (-8,40 each), as bytes.
QByteArray three_bookings_workbook(const QString& scratch) {
    using hand_workbook::inline_cell;
    QByteArray rows = "<row r=\"1\">" + inline_cell(QStringLiteral("A1"), QStringLiteral("Buchungstag")) +
                      inline_cell(QStringLiteral("B1"), QStringLiteral("Betrag")) +
                      inline_cell(QStringLiteral("C1"), QStringLiteral("Verwendungszweck")) + "</row>";
    // Rows 2 to 4 differ only in their date: "1" plus the row number gives 12.03., 13.03. and
    // 14.03.2026.
    for (int r = 2; r <= 4; ++r) {
        const QString n = QString::number(r);
        // The amount is a plain number cell with a decimal point, unlike the text cells beside it.
        // Three times -8.4 gives the -25.2 of the Excel row in the import test.
        rows += "<row r=\"" + n.toLatin1() + "\">" + inline_cell("A" + n, "1" + n + ".03.2026") + "<c r=\"B" +
                n.toLatin1() + "\"><v>-8.4</v></c>" + inline_cell("C" + n, QStringLiteral("Brötchen")) + "</row>";
    }
    // A workbook that cannot be written yields empty bytes, which the import test rejects before
    // it writes the file under its lossy name.
    if (!hand_workbook::write_zip(scratch, hand_workbook::one_sheet_parts(hand_workbook::sheet_of_rows(rows)))) {
        return QByteArray();
    }
    return test_support::read_file(scratch);
}

// Turns a refusal into text that can be compared. Any other exception type passes through and
// fails the test, and an action that throws nothing yields a marker that equals no real message.
QString friendly_message(const std::function<void()>& action) {
    try {
        action();
    } catch (const ImportErrorFriendly& e) {
        return e.message();
    } catch (const MaintenanceErrorFriendly& e) {
        return e.message();
    }
    return QStringLiteral("<kein Fehler>");
}

#if !defined(Q_OS_WIN)
// QTemporaryDir cannot remove what QDir does not list: the undecodable names go by their bytes.
void remove_tree(const QByteArray& path) {
    // If the folder cannot be opened, the listing is skipped and only the rmdir at the end is
    // tried.
    if (DIR* dir = ::opendir(path.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            // Without this the recursion would enter the same folder again and climb into its
            // parent.
            if (name == "." || name == "..") continue;
            const QByteArray full = path + '/' + name;
            struct stat st;
            // lstat does not follow links, so a link to a folder is unlinked itself and its target
            // keeps its content. A pipe also goes to unlink, without being opened.
            if (::lstat(full.constData(), &st) == 0 && S_ISDIR(st.st_mode))
                remove_tree(full);
            else
                ::unlink(full.constData());
        }
        ::closedir(dir);
    }
    ::rmdir(path.constData());
}
#endif

// SUM over no rows is NULL in SQL; COALESCE makes an empty table count as 0.
double booking_sum() {
    return database::fetch_one(QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM transactions"))->at(0).toDouble();
}

}  // namespace

// Each test works in a fresh data folder with a subfolder "dateien", where write_raw places files
// by their exact bytes and returns the text Qt makes of them. That text then goes to native_paths,
// the import or the restore, and the result is checked against the known bytes or the database. On
// Windows only the skip and the set-up remain.
class TestNativePaths : public QObject {
    Q_OBJECT
    std::unique_ptr<test_support::DataFolder> folder_;
    // Kept encoded so that raw names can be appended without a round trip through QString, and so
    // that it compares directly with the result of native_paths::find.
    QByteArray root_;  // the test's folder, as bytes

#if !defined(Q_OS_WIN)
    // Writes the file under exactly these bytes (relative to the test's folder)
    // and returns the path as Qt sees it.
    QString write_raw(const QByteArray& name, const QByteArray& content) {
        const QByteArray path = root_ + '/' + name;
        // Opened through POSIX because QFile takes a QString, which cannot hold these names
        // without loss.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return QString();
        const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
        ::close(fd);
        // A failed open or a short write gives a null string, which callers can test with isEmpty.
        // Bytes that are no UTF-8 come back as U+FFFD, so different files can yield the same text.
        return written ? QFile::decodeName(path) : QString();
    }
    // Has to come before write_raw for a file inside it, since open creates no parent folders.
    bool make_raw_folder(const QByteArray& name) { return ::mkdir((root_ + '/' + name).constData(), 0755) == 0; }
#endif

private slots:
    void initTestCase() {
#if defined(Q_OS_WIN)
        // A skip in initTestCase skips the whole class.
        QSKIP("Windows names are UTF-16; there are no undecodable names to find");
#endif
    }
    void init() {
        folder_ = std::make_unique<test_support::DataFolder>();
        root_ = QFile::encodeName(folder_->temp_path(QStringLiteral("dateien")));
        QVERIFY(QDir().mkpath(QFile::decodeName(root_)));
    }
    void cleanup() {
#if !defined(Q_OS_WIN)
        // Has to run before folder_ is reset, because the temporary folder cannot delete entries
        // it does not list.
        remove_tree(root_);
#endif
        folder_.reset();
    }

#if !defined(Q_OS_WIN)
    // The undecodable byte sits in the last part of the path, in a folder above it, or in both, so
    // the search has to work for every part and not just for the file name.
    void finds_the_bytes_behind_a_lossy_name_data() {
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("file name") << QByteArray() << QByteArray("Ums\xe4tze.csv");
        QTest::newRow("folder name") << QByteArray("Ausz\xfcge 2019") << QByteArray("umsaetze.csv");
        QTest::newRow("both") << QByteArray("Ausz\xfcge") << QByteArray("M\xe4rz \xa7 1.csv");
    }
    void finds_the_bytes_behind_a_lossy_name() {
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, name);
        if (!folder.isEmpty()) QVERIFY(make_raw_folder(folder));
        const QByteArray relative = folder.isEmpty() ? name : folder + '/' + name;
        const QString path = write_raw(relative, "x");
        QVERIFY(!path.isEmpty());
        // These checks make sure the case is real: the text is lossy and Qt alone fails on it.
        // Otherwise the lookups below would prove nothing.
        QVERIFY(path.contains(QChar::ReplacementCharacter));
        QVERIFY2(!QFileInfo::exists(path), "Qt itself no longer finds the file");

        // Compared as bytes, because the decoded text would look the same for a wrong match.
        QCOMPARE(native_paths::find(path), std::optional<QByteArray>(root_ + '/' + relative));
        const std::optional<native_paths::Status> status = native_paths::status(path);
        QVERIFY(status && status->is_file && !status->is_dir);
        QCOMPARE(status->size, qint64(1));
        QFile file;
        QCOMPARE(native_paths::open_for_reading(file, path), QFileDevice::NoError);
        QCOMPARE(file.readAll(), QByteArray("x"));
        // A name that fits nothing stays unfound.
        QVERIFY(!native_paths::find(path + QStringLiteral(".bak")));
        // Same lossy stem as the file of the first row, but ".txt" instead of ".csv": the readable
        // rest of a name has to match as well.
        QVERIFY(!native_paths::exists(QFile::decodeName(root_ + "/Ums\xfc"
                                                                "tze.txt")));
    }

    // A sum of 0.0 means that the sum is not checked, as for the rows that use fixture files. The
    // same MT940 content comes once as .sta and once as .txt, so the import cannot rely on the
    // first extension alone.
    void imports_a_file_with_a_lossy_name_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("bookings");
        QTest::addColumn<double>("sum");
        QTest::newRow("CSV") << QByteArray("Ums\xe4tze M\xe4rz.csv") << "csv" << 2 << -93.4;
        QTest::newRow("Excel") << QByteArray("Ums\xe4tze.xlsx") << "xlsx" << 3 << -25.2;
        QTest::newRow("MT940") << QByteArray("Ausz\xfcge.sta") << "mt940" << 3 << 0.0;
        QTest::newRow("MT940 as .txt") << QByteArray("Ausz\xfcge.txt") << "mt940" << 3 << 0.0;
        QTest::newRow("camt") << QByteArray("Ausz\xfcge.xml") << "camt" << 4 << 0.0;
    }
    void imports_a_file_with_a_lossy_name() {
        QFETCH(QByteArray, name);
        QFETCH(QString, kind);
        QFETCH(int, bookings);
        QFETCH(double, sum);
        QByteArray content;
        if (kind == QLatin1String("csv")) content = two_bookings_csv();
        if (kind == QLatin1String("xlsx"))
            content = three_bookings_workbook(folder_->temp_path(QStringLiteral("w.xlsx")));
        if (kind == QLatin1String("mt940")) {
            content = test_support::read_file(
                test_support::fixture_path(QStringLiteral("statements/mt940_two_statements.sta")));
        }
        if (kind == QLatin1String("camt")) {
            content =
                test_support::read_file(test_support::fixture_path(QStringLiteral("statements/camt053_batch.xml")));
        }
        // Empty content means that a fixture is missing or the workbook was not written; the test
        // stops here instead of importing an empty file.
        QVERIFY(!content.isEmpty());
        const QString path = write_raw(name, content);
        QVERIFY(!path.isEmpty() && !QFileInfo::exists(path));

        // Reports a refusal by throwing, so simply returning is the success case.
        check_statement_file(path);
        // The preview runs before the import. Had it stored bookings, the row count checked after
        // the import would not fit.
        QCOMPARE(preview_csv(path).row_count, bookings);
        const ImportResult result = import_csv(path, ImportOptions{});
        QCOMPARE(result.imported_count, bookings);
        QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), qint64(bookings));
        if (sum != 0.0) QCOMPARE(booking_sum(), sum);
        // The run is listed under the name as the program shows it.
        const auto runs = database::fetch_all(QStringLiteral("SELECT file_name FROM imports"));
        QCOMPARE(runs.size(), size_t(1));
        // The stored name is the lossy text with U+FFFD, not the raw bytes.
        QCOMPARE(runs.front().at(0).toString(), QFileInfo(path).fileName());
    }

    void refuses_a_lossy_name_that_fits_two_files() {
        // "Umsätze" in Latin-1 and "Umsütze": both decode to the same text.
        const QString first = write_raw("Ums\xe4tze.csv", two_bookings_csv());
        const QString second = write_raw("Ums\xfctze.csv", CSV_HEADER + csv_row("04.03.2026", "Miete", "-700,00"));
        // Equal texts are the precondition: from here on the path alone cannot say which file is
        // meant.
        QVERIFY(!first.isEmpty() && first == second);
        // Taken before the three refused calls and compared after them, to show that none of them
        // left a row in a table.
        const auto counts = test_support::table_counts();

        // With two candidates find returns nothing rather than the first match.
        QVERIFY(!native_paths::find(first));
        QCOMPARE(friendly_message([&] { check_statement_file(first); }), NOT_FOUND);
        QCOMPARE(friendly_message([&] { import_csv(first, ImportOptions{}); }), NOT_FOUND);
        QCOMPARE(friendly_message([&] { preview_csv(first); }), NOT_FOUND);
        QCOMPARE(test_support::table_counts(), counts);

        // Named by its bytes (a file URL, the command line), the one file is read.
        const QString named = native_paths::from_url(
            QUrl::fromEncoded("file://" + QByteArray(root_ + "/Ums\xfctze.csv").toPercentEncoding("/")));
        // The text equals the one just refused, so the string itself cannot carry the choice: find
        // has to know the bytes from the from_url call. That is why the refusals are checked
        // first.
        QCOMPARE(named, second);
        QCOMPARE(native_paths::find(named), std::optional<QByteArray>(root_ + "/Ums\xfctze.csv"));
        // One booking of -700 identifies the second file; the first would give two bookings and
        // -93.40.
        QCOMPARE(import_csv(named, ImportOptions{}).imported_count, 1);
        QCOMPARE(booking_sum(), -700.0);
    }

    void keeps_the_bytes_of_a_url_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("Latin-1") << QByteArray("Ums\xe4tze.csv");
        QTest::newRow("UTF-8") << QByteArray("Ums\xc3\xa4tze.csv");
        // The percent sign of the name is encoded as %25 and the space as %20; both must come back
        // after exactly one decoding.
        QTest::newRow("space and percent") << QByteArray("Konto 100%.csv");
    }
    void keeps_the_bytes_of_a_url() {
        QFETCH(QByteArray, name);
        const QString path = write_raw(name, "x");
        // Slashes stay unencoded so the path keeps its parts, while a byte such as 0xE4 becomes
        // %E4 and reaches the URL without being read as text.
        const QUrl url = QUrl::fromEncoded("file://" + QByteArray(root_ + '/' + name).toPercentEncoding("/"));
        const QString from_url = native_paths::from_url(url);
        QCOMPARE(from_url, path);
        QCOMPARE(native_paths::find(from_url), std::optional<QByteArray>(root_ + '/' + name));
        // Valid names come out as Qt's own local file name.
        if (QFile::decodeName(name).toUtf8() == name) QCOMPARE(from_url, url.toLocalFile());
        // A URL that names no local file gives an empty path.
        QCOMPARE(native_paths::from_url(QUrl(QStringLiteral("https://example.org/a.csv"))), QString());
    }

    void given_bytes_win_over_a_name_spelled_with_the_replacement_character() {
        // One file really named with U+FFFD (in UTF-8), one in Latin-1: the same text.
        const QString spelled = write_raw("Ums\xef\xbf\xbdtze.csv", "utf-8");
        QVERIFY(!write_raw("Ums\xe4tze.csv", "latin-1").isEmpty());
        QVERIFY(QFileInfo::exists(spelled));
        // Without given bytes the file that really bears this name is found, although the Latin-1
        // name decodes to the same text.
        QCOMPARE(native_paths::find(spelled), std::optional<QByteArray>(root_ + "/Ums\xef\xbf\xbdtze.csv"));
        // From this call on the same text stands for the Latin-1 file. The contents "utf-8" and
        // "latin-1" tell which one was opened.
        const QString given = native_paths::from_native(root_ + "/Ums\xe4tze.csv");
        QCOMPARE(given, spelled);
        QFile file;
        QCOMPARE(native_paths::open_for_reading(file, given), QFileDevice::NoError);
        QCOMPARE(file.readAll(), QByteArray("latin-1"));
    }

    void refuses_a_pipe_with_a_lossy_name() {
        const QByteArray raw = root_ + "/Ums\xe4tze.csv";
        // Nobody ever opens the writing end, so a plain blocking open for reading would hang the
        // test here.
        QVERIFY(::mkfifo(raw.constData(), 0600) == 0);
        const QString path = QFile::decodeName(raw);
        // Refused at once, without waiting for a writer.
        QVERIFY(
            friendly_message([&] { check_statement_file(path); }).contains(QStringLiteral("keine gewöhnliche Datei")));
        QFile file;
        // The helper must report an error and leave the QFile closed, not hand over an open pipe.
        QCOMPARE(native_paths::open_for_reading(file, path), QFileDevice::OpenError);
        QVERIFY(!file.isOpen());
    }

    void restores_a_backup_with_a_lossy_name() {
        const QString statement = write_raw("auszug.csv", two_bookings_csv());
        import_csv(statement, ImportOptions{});
        const QString backup = folder_->temp_path(QStringLiteral("sicherung.db"));
        maintenance_service::create_database_backup(backup);
        const QString lossy = write_raw("Sicherung M\xe4rz.db", test_support::read_file(backup));
        QVERIFY(!lossy.isEmpty() && !QFileInfo::exists(lossy));
        // Both tables are emptied so that the two bookings found after the restore can only come
        // from the backup.
        database::execute(QStringLiteral("DELETE FROM transactions"));
        database::execute(QStringLiteral("DELETE FROM imports"));

        maintenance_service::restore_database_from_backup(lossy);
        QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), qint64(2));
        QCOMPARE(booking_sum(), -93.4);
        const auto check = database::fetch_one(QStringLiteral("PRAGMA integrity_check"));
        QCOMPARE(check->at(0).toString(), QStringLiteral("ok"));

        // Two backups behind the same lossy name: nothing is replaced.
        write_raw("Sicherung M\xfcrz.db", test_support::read_file(backup));
        // Emptied again: a restore that wrongly picked one of the two files would bring back two
        // rows, while a refusal leaves zero.
        database::execute(QStringLiteral("DELETE FROM transactions"));
        QCOMPARE(friendly_message([&] { maintenance_service::restore_database_from_backup(lossy); }),
                 QStringLiteral("Die ausgewählte Sicherungsdatei wurde nicht gefunden."));
        QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), qint64(0));
    }

    void the_harness_imports_a_name_given_as_bytes() {
        const QByteArray raw = root_ + "/Ums\xe4tze.csv";
        QVERIFY(!write_raw("Ums\xe4tze.csv", two_bookings_csv()).isEmpty());
        // A second file of the same lossy name: only the exact bytes can tell them apart.
        QVERIFY(!write_raw("Ums\xfctze.csv", CSV_HEADER + csv_row("04.03.2026", "Miete", "-700,00")).isEmpty());
        // out[0] is the reading end and stays with the test; out[1] becomes the standard output of
        // the child.
        int out[2];
        QVERIFY(::pipe(out) == 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const QByteArray program = QFile::encodeName(QStringLiteral(SALDARIUM_BENCH_EXE));
        // posix_spawn wants a null-terminated array of char*, hence the casts. The third entry
        // passes the raw name without any decoding.
        char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>("import"),
                        const_cast<char*>(raw.constData()), nullptr};
        pid_t child = 0;
        const int spawned = posix_spawn(&child, program.constData(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        QCOMPARE(spawned, 0);
        QByteArray output;
        char buffer[4096];
        // Ends at end of file, which only comes because the parent has closed its own copy of the
        // writing end. Reading before waitpid keeps a child with much output from blocking on a
        // full pipe.
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, n);
        ::close(out[0]);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, output.constData());
        // Two rows show that the exact bytes were used, since the other file has only one.
        QVERIFY2(output.contains("imported rows=2 imported=2"), output.constData());
        // Read in the test's own process, so the child must have written to the same database.
        QCOMPARE(booking_sum(), -93.4);
    }
#endif
};

// Runs with a QCoreApplication only, so no display is needed.
QTEST_GUILESS_MAIN(TestNativePaths)
#include "test_native_paths.moc"
