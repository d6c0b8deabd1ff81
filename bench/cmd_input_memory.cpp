// What the large inputs cost: `make-input` writes one case's file, and
// `read-input` imports it in a fresh process and prints its peak memory, so
// that making the file does not count.
#include "app/database.h"
#include "app/import_service.h"
#include "bench.h"
#include "process_stats.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <cstdio>
#include <exception>

namespace {

// Makes oversized bank files and measures what importing one costs. The make-input command picks a
// case by name, writes the file and prints its size on disk; read-input opens the database, notes
// the memory peak so far, runs the import and prints both peaks, the time and the outcome on one
// line. The two share nothing but the file, so make-input has to run first. The Registration
// objects at the end tie the functions to their command names.
const QByteArray CAMT_HEAD =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02\">"
    "<BkToCstmrStmt><Stmt><Acct><Id><IBAN>DE89370400440532013000</IBAN></Id></Acct>";
const QByteArray CAMT_ENTRY =
    "<Ntry><Amt Ccy=\"EUR\">10.00</Amt><CdtDbtInd>DBIT</CdtDbtInd><Sts>BOOK</Sts>"
    "<BookgDt><Dt>2026-03-02</Dt></BookgDt><ValDt><Dt>2026-03-02</Dt></ValDt></Ntry>";
const QByteArray CAMT_TAIL = "</Stmt></BkToCstmrStmt></Document>";

// A camt statement with one entry and `blanks` blanks before its end.
QByteArray camt_with_blanks(qint64 blanks) {
    // The blanks land between the closing Ntry and Stmt tags, where they are mere whitespace: the
    // document stays well-formed and holds one entry however large it gets.
    QByteArray bytes = CAMT_HEAD + CAMT_ENTRY;
    bytes.append(QByteArray(qsizetype(blanks), ' '));
    bytes += CAMT_TAIL;
    return bytes;
}

bool write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A short write counts as failure too, because write returns the number of bytes taken, or -1.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool write_zip(const QString& path, const QByteArray& member) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) return false;
    // The last argument 0 leaves the buffer with the caller. libzip does not copy it, so member
    // must stay alive and unchanged until zip_close has read it.
    zip_source_t* source = zip_source_buffer(archive, member.constData(), zip_uint64_t(member.size()), 0);
    if (!source || zip_file_add(archive, "auszug.xml", source, ZIP_FL_OVERWRITE) < 0) {
        // The archive owns the source only once zip_file_add succeeds; after a failed add it must
        // be freed here.
        if (source) zip_source_free(source);
        zip_discard(archive);
        return false;
    }
    // libzip compresses and writes the file at this point, so a full disk or a bad path may show
    // up only now.
    return zip_close(archive) == 0;
}

// Cases: xlsx-sparse (a file of that size, nothing written), zip-camt (one
// camt member of that size), camt-blanks, csv-one-line (a header, then one
// line of that size without a line end).
int cmd_make_input(const QStringList& args) {
    const QStringList files = bench::positional(args, {QStringLiteral("--mb")});
    if (files.size() != 2) {
        std::fprintf(stderr, "usage: make-input CASE FILE --mb N\n");
        return 2;
    }
    const QString& kind = files[0];
    const QString& path = files[1];
    // The shift turns MiB into bytes: --mb 10 gives 10 << 20 = 10485760. Without the option 10 is
    // used, and text that is no number gives 0.
    const qint64 bytes = bench::option(args, QStringLiteral("--mb")).value_or(QStringLiteral("10")).toLongLong() << 20;
    bool ok = false;
    if (kind == QLatin1String("xlsx-sparse")) {
        QFile file(path);
        // Only the length is set, so the content reads back as zeros and there is no archive
        // structure in it.
        ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(bytes);
    } else if (kind == QLatin1String("zip-camt")) {
        // The size applies to the blanks inside the member. They compress very well, so the zip on
        // disk, and with it the printed file_mb, is far smaller than --mb.
        ok = write_zip(path, camt_with_blanks(bytes));
    } else if (kind == QLatin1String("camt-blanks")) {
        ok = write_bytes(path, camt_with_blanks(bytes));
    } else if (kind == QLatin1String("csv-one-line")) {
        // The x run fills the second column and ";-1,00" adds the third, so the long line has as
        // many fields as the header.
        QByteArray text = "Buchungstag;Verwendungszweck;Betrag\r\n01.03.2026;";
        text.append(QByteArray(qsizetype(bytes), 'x'));
        text += ";-1,00";
        ok = write_bytes(path, text);
    } else {
        std::fprintf(stderr, "unknown case %s\n", qPrintable(kind));
        return 2;
    }
    if (!ok) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    bench::print_line(
        QStringLiteral("%1 file_mb=%2").arg(path).arg(double(QFileInfo(path).size()) / (1 << 20), 0, 'f', 1));
    return 0;
}

int cmd_read_input(const QStringList& args) {
    const QStringList files = bench::positional(args, {});
    if (files.size() != 1) {
        std::fprintf(stderr, "usage: read-input FILE\n");
        return 2;
    }
    // Opening the database before the base reading keeps its memory out of the import's share.
    database::init_db();
    // A peak never falls, so the later peak minus this one is how far the import raised it; an
    // import that stays below the earlier peak shows no difference.
    const double base = bench::peak_rss_mb();
    QElapsedTimer timer;
    timer.start();
    QString outcome;
    try {
        const auto result = import_service::import_csv(files[0]);
        outcome = QStringLiteral("imported=%1").arg(result.imported_count);
    } catch (const std::exception& error) {
        // A refused file is a valid measurement: the line is still printed and the command returns
        // 0. The message is cut to 160 characters.
        outcome = QStringLiteral("refused: ") + QString::fromUtf8(error.what()).left(160);
    }
    bench::print_line(QStringLiteral("read-input file_mb=%1 base_rss_mb=%2 peak_rss_mb=%3 %4 %5")
                          .arg(double(QFileInfo(files[0]).size()) / (1 << 20), 0, 'f', 1)
                          .arg(base, 0, 'f', 0)
                          .arg(bench::peak_rss_mb(), 0, 'f', 0)
                          .arg(bench::ms_field(timer.elapsed()), outcome));
    return 0;
}

const bench::Registration make_input(
    QStringLiteral("make-input"),
    QStringLiteral("make-input xlsx-sparse|zip-camt|camt-blanks|csv-one-line FILE --mb N"), cmd_make_input);
const bench::Registration read_input(QStringLiteral("read-input"), QStringLiteral("read-input FILE"), cmd_read_input);

}  // namespace
