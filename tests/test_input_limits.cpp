// Every statement file is refused by its size on the disk before a byte is
// read, by the limit of its kind, and a ZIP's members no larger unpacked.
#include "app/import_service.h"
#include "standard_statement_support.h"
#include "support/test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

using standard_statement_support::friendly_message;
using test_support::DataFolder;

namespace {

// The text stops after its one complete entry and leaves Stmt, BkToCstmrStmt and Document open.
// zip_member_beyond_the_limit() puts its padding there and then closes the three.
const QByteArray ONE_ENTRY_CAMT =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02\">"
    "<BkToCstmrStmt><Stmt><Acct><Id><IBAN>DE89370400440532013000</IBAN></Id></Acct>"
    "<Ntry><Amt Ccy=\"EUR\">10.00</Amt><CdtDbtInd>DBIT</CdtDbtInd><Sts>BOOK</Sts>"
    "<BookgDt><Dt>2026-03-02</Dt></BookgDt></Ntry>";

// The name takes %1 first, so the number then fills the lowest marker left, %2. The size in MB is
// a plain number in each row, so a changed limit must be changed there too.
QString too_large(const QString& name, int mb) {
    return QStringLiteral(
               "Die Datei „%1“ ist größer als %2 MB und wird nicht eingelesen. "
               "Bitte exportieren Sie einen kürzeren Zeitraum.")
        .arg(name)
        .arg(mb);
}

}  // namespace

class InputLimitsTest : public QObject {
    Q_OBJECT

private slots:
    void refused_by_size_data();
    void refused_by_size();
    void zip_member_beyond_the_limit();
};

void InputLimitsTest::refused_by_size_data() {
    QTest::addColumn<QString>("name");
    // Qt Test wants the type streamed into a row to be the column's own. An int would not do for
    // the first row anyway: 3 << 30 is 3221225472, beyond 2147483647.
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("message");
    using import_service::MAX_BANK_STATEMENT_BYTES;
    using import_service::MAX_CSV_BYTES;
    using import_service::MAX_WORKBOOK_BYTES;
    // Sparse files: nothing is written, and reading one would take gigabytes.
    QTest::newRow("workbook of 3 GB") << "gross.xlsx" << (qint64(3) << 30) << too_large("gross.xlsx", 200);
    // One byte over the constant is the smallest size that must be refused, so this row and those
    // below pin the boundary.
    QTest::newRow("workbook just over") << "knapp.xlsm" << MAX_WORKBOOK_BYTES + 1 << too_large("knapp.xlsm", 200);
    QTest::newRow("camt over") << "auszug.xml" << MAX_BANK_STATEMENT_BYTES + 1 << too_large("auszug.xml", 50);
    QTest::newRow("zip over") << "auszug.zip" << MAX_BANK_STATEMENT_BYTES + 1 << too_large("auszug.zip", 50);
    QTest::newRow("MT940 over") << "auszug.sta" << MAX_BANK_STATEMENT_BYTES + 1 << too_large("auszug.sta", 50);
    QTest::newRow("csv over") << "umsaetze.csv" << MAX_CSV_BYTES + 1 << too_large("umsaetze.csv", 200);
}

void InputLimitsTest::refused_by_size() {
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(QString, message);
    DataFolder folder;
    const QString path = folder.temp_path(name);
    {
        // The block closes the file again before the import opens it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(size));
    }
    QCOMPARE(friendly_message([&] { import_service::import_csv(path); }), message);
    QCOMPARE(friendly_message([&] { import_service::preview_csv(path); }), message);
}

// A small archive whose member unpacks beyond what a statement file may hold.
void InputLimitsTest::zip_member_beyond_the_limit() {
    DataFolder folder;
    const QString path = folder.temp_path(QStringLiteral("bombe.zip"));
    QByteArray member = ONE_ENTRY_CAMT;
    // The blanks alone fill the limit, so the member exceeds it by the length of the XML around
    // them.
    member.append(QByteArray(qsizetype(import_service::MAX_BANK_STATEMENT_BYTES), ' '));
    member += "</Stmt></BkToCstmrStmt></Document>";
    QVERIFY(standard_statement_support::write_zip(path, {{"a.xml", member}}));
    member.clear();
    // Under 1 MiB the archive itself is far below the size limit for files on the disk, so only
    // the unpacked member can cause the refusal.
    QVERIFY(QFileInfo(path).size() < 1024 * 1024);
    QCOMPARE(friendly_message([&] { import_service::import_csv(path); }),
             QStringLiteral("Die Datei „bombe.zip“ konnte nicht als Kontoauszug gelesen werden. Das ZIP-Archiv "
                            "ist beschädigt, zu groß oder enthält zu viele Einträge."));
}

QTEST_GUILESS_MAIN(InputLimitsTest)
#include "test_input_limits.moc"
