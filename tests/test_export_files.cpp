// Where exports may be written: folders and names with umlauts work, and the
// database's own files are never overwritten by an export.
#include "app/database.h"
#include "app/export_service.h"
#include "app/import_service/xlsx_reader.h"
#include "app/maintenance_service.h"
#include "reporting_fixture.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <functional>

using test_support::DataFolder;

namespace {

using Export = std::function<QString(const QString&)>;

// This and the next two helpers fix all arguments but the path, which gives three different
// exports one signature and lets a single test body run them all.
QString excel_report(const QString& path) {
    return export_service::export_summary_to_excel(path, std::nullopt, std::nullopt, 3, std::nullopt);
}
QString pdf_report(const QString& path) {
    return export_service::export_summary_to_pdf(path, std::nullopt, std::nullopt, QStringLiteral("pie"),
                                                 QStringLiteral("all"), std::nullopt, 3, std::nullopt);
}
// Uses the service's own category and account names, so the template is filled as the service
// provides it.
QString manual_template(const QString& path) {
    return export_service::export_manual_bookings_template(path, export_service::template_category_paths(),
                                                           export_service::template_account_names());
}

}  // namespace

// Qt Test keeps data columns as meta types, so the function type must be declared before
// addColumn<Export> can use it.
Q_DECLARE_METATYPE(Export)

class ExportFilesTest : public QObject {
    Q_OBJECT

private slots:
    void names_with_umlauts();
    void database_files_are_refused_data();
    void database_files_are_refused();
};

// Umlauts occur in the folder names and in both file names, and spaces as well, so each part of
// the path is covered.
void ExportFilesTest::names_with_umlauts() {
    DataFolder folder;
    reporting_fixture::book(QStringLiteral("2024-03-05"), -12.5);
    const QString dir = folder.temp_path(QStringLiteral("Jürgen Müller/Übersichten"));
    const QString report = QDir(dir).filePath(QStringLiteral("Übersicht März.xlsx"));
    const QString blank = QDir(dir).filePath(QStringLiteral("Vorlage für Bücher.xlsx"));
    // The export hands back the path it was given, unchanged.
    QCOMPARE(excel_report(report), report);
    QCOMPARE(manual_template(blank), blank);

    // Under exactly these names, and both read back as workbooks.
    QCOMPARE(QDir(dir).entryList(QDir::Files),
             QStringList({QStringLiteral("Vorlage für Bücher.xlsx"), QStringLiteral("Übersicht März.xlsx")}));
    // Opened with the import's reader, so the check goes beyond the file being there: its content
    // must parse as a workbook.
    import_service::XlsxWorkbook report_book(report);
    QCOMPARE(report_book.sheet_names().first(), QStringLiteral("Auswertung"));
    QVERIFY(!report_book.read_sheet(0).rows.empty());
    import_service::XlsxWorkbook template_book(blank);
    QVERIFY(template_book.sheet_names().contains(QStringLiteral("Buchungen")));
}

// Crosses four names with three exports, which gives twelve rows.
void ExportFilesTest::database_files_are_refused_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<Export>("write");
    // "link" is no file name to export to but a mark, which the test replaces with a link to the
    // database.
    const QStringList names = {QStringLiteral("saldarium.db"), QStringLiteral("saldarium.db-journal"),
                               QStringLiteral("saldarium.vor-wiederherstellung.db"), QStringLiteral("link")};
    for (const QString& name : names) {
        // The cast is needed because the type of each value must match its column; a bare function
        // pointer would not.
        QTest::addRow("Excel report onto %s", qPrintable(name)) << name << Export(excel_report);
        QTest::addRow("PDF report onto %s", qPrintable(name)) << name << Export(pdf_report);
        QTest::addRow("template onto %s", qPrintable(name)) << name << Export(manual_template);
    }
}

void ExportFilesTest::database_files_are_refused() {
    QFETCH(QString, name);
    QFETCH(Export, write);
    DataFolder folder;
    reporting_fixture::book(QStringLiteral("2024-03-05"), -12.5);
    QString target = QDir(folder.data_dir()).filePath(name);
    if (name == QLatin1String("link")) {
        // A link elsewhere that points at the database.
        target = folder.temp_path(QStringLiteral("bericht_link"));
        QVERIFY(QFile::link(folder.db_path(), target));
    }
    // Taken after the booking and before the export, so any later difference is the export's
    // doing.
    const QByteArray before = test_support::read_file(folder.db_path());
    // Hidden files are listed too, so a leftover temporary file would be noticed.
    const QStringList files = QDir(folder.data_dir()).entryList(QDir::Files | QDir::Hidden);

    // Stays empty if nothing is thrown, and the comparison below then fails.
    QString message;
    try {
        write(target);
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    }
    // The message names the path the caller passed, so for the link row it shows the link and not
    // the database behind it.
    QCOMPARE(message, QStringLiteral("Die Datei %1 gehört zur Datenbank von Saldarium und wird nicht überschrieben. "
                                     "Bitte einen anderen Dateinamen oder Ordner wählen.")
                          .arg(QDir::toNativeSeparators(target)));
    QCOMPARE(test_support::read_file(folder.db_path()), before);
    // Catches a file created under one of the names that did not exist before.
    QCOMPARE(QDir(folder.data_dir()).entryList(QDir::Files | QDir::Hidden), files);
    // The one booking made above can still be read through the database.
    QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), 1);
}

QTEST_MAIN(ExportFilesTest)
#include "test_export_files.moc"
