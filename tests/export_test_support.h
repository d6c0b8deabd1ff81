#pragma once
// Reading exported files back in tests: entries of an XLSX zip, external
// tools (poppler, LibreOffice) and a cell lookup on sheets read by our reader.
#include "app/import_service/xlsx_reader.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QtTest>

#include <zip.h>

#include <map>

namespace export_test {

inline QByteArray zip_entry(const QString& path, const QString& name) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive) return {};
    QByteArray out;
    const QByteArray entry = name.toUtf8();
    zip_stat_t st;
    if (zip_stat(archive, entry.constData(), 0, &st) == 0) {
        if (zip_file_t* f = zip_fopen(archive, entry.constData(), 0)) {
            out.resize(qsizetype(st.size));
            const zip_int64_t n = zip_fread(f, out.data(), st.size);
            if (n != zip_int64_t(st.size)) out.clear();
            zip_fclose(f);
        }
    }
    zip_close(archive);
    return out;
}

// Replaces the named entries of a zip file in place.
inline bool zip_replace(const QString& path, const std::map<QString, QByteArray>& entries) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), 0, &error);
    if (!archive) return false;
    bool ok = true;
    for (const auto& [name, bytes] : entries) {
        const zip_int64_t index = zip_name_locate(archive, name.toUtf8().constData(), 0);
        zip_source_t* source = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (index < 0 || !source || zip_file_replace(archive, zip_uint64_t(index), source, 0) != 0) {
            if (source) zip_source_free(source);
            ok = false;
        }
    }
    // The buffers stay alive until zip_close has written them.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return false;
    }
    return ok;
}

inline QString run_tool(const QString& program, const QStringList& args, int* exit_code = nullptr) {
    QProcess p;
    p.start(program, args);
    const bool finished = p.waitForFinished(120000);
    if (exit_code) *exit_code = finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The poppler tools (pdfinfo, pdftotext, pdftoppm, pdfimages) that read PDF
// files back; a test without them skips, naming what is missing.
inline QString missing_poppler_tool() {
    for (const char* tool : {"pdfinfo", "pdftotext", "pdftoppm", "pdfimages"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) return QString::fromLatin1(tool);
    }
    return {};
}

// In a test function: skips the test when poppler is not installed.
#define EXPORT_TEST_REQUIRE_POPPLER()                                                                              \
    do {                                                                                                           \
        const QString missing_tool_ = export_test::missing_poppler_tool();                                         \
        if (!missing_tool_.isEmpty())                                                                              \
            QSKIP(qPrintable(QStringLiteral("poppler is not installed (no %1 on the PATH; Debian: poppler-utils)") \
                                 .arg(missing_tool_)));                                                            \
    } while (false)

// LibreOffice, on the PATH or where Debian installs it.
inline QString find_soffice() {
    QString exe = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (exe.isEmpty() && QFileInfo::exists(QStringLiteral("/usr/lib/libreoffice/program/soffice"))) {
        exe = QStringLiteral("/usr/lib/libreoffice/program/soffice");
    }
    return exe;
}

// Converts a workbook with LibreOffice into `format` ("csv", "xlsx", ...);
// returns the converted file or an empty text.
inline QString soffice_convert(const QString& soffice, const QString& file, const QString& format,
                               const QString& out_dir) {
    QDir().mkpath(out_dir);
    const QString profile = QUrl::fromLocalFile(QDir(out_dir).filePath(QStringLiteral("profile"))).toString();
    int code = -1;
    run_tool(soffice,
             {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
              QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), out_dir, file},
             &code);
    const QString target = QDir(out_dir).filePath(QFileInfo(file).completeBaseName() + QLatin1Char('.') +
                                                  format.section(QLatin1Char(':'), 0, 0));
    return code == 0 && QFileInfo::exists(target) ? target : QString();
}

// Cell text of a sheet read by our reader; row and column count from 1.
inline QString cell(const import_service::XlsxSheet& sheet, int row, int col) {
    if (row < 1 || size_t(row) > sheet.rows.size()) return {};
    const auto& r = sheet.rows[size_t(row - 1)];
    if (col < 1 || size_t(col) > r.size()) return {};
    return r[size_t(col - 1)].text;
}

inline import_service::XlsxCell::Kind kind(const import_service::XlsxSheet& sheet, int row, int col) {
    if (row < 1 || size_t(row) > sheet.rows.size()) return import_service::XlsxCell::Kind::Empty;
    const auto& r = sheet.rows[size_t(row - 1)];
    if (col < 1 || size_t(col) > r.size()) return import_service::XlsxCell::Kind::Empty;
    return r[size_t(col - 1)].kind;
}

inline double number(const import_service::XlsxSheet& sheet, int row, int col) {
    if (row < 1 || size_t(row) > sheet.rows.size()) return 0;
    const auto& r = sheet.rows[size_t(row - 1)];
    if (col < 1 || size_t(col) > r.size()) return 0;
    return r[size_t(col - 1)].number;
}

// The XML element of one cell ("<c r=\"D6\" .../>" or "<c r=\"D6\" ...>...</c>").
inline QString cell_xml(const QString& sheet_xml, const QString& ref) {
    const QRegularExpression re(QStringLiteral("<c r=\"%1\"[^>]*?(/>|>.*?</c>)").arg(ref),
                                QRegularExpression::DotMatchesEverythingOption);
    return re.match(sheet_xml).captured(0);
}

// The style index of a cell element (0 without "s").
inline int style_index(const QString& cell_element) {
    const auto m = QRegularExpression(QStringLiteral(" s=\"(\\d+)\"")).match(cell_element);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// The <xf> element of cellXfs at `index`, and the format code it uses.
inline QString cell_xf(const QString& styles_xml, int index) {
    const int start = int(styles_xml.indexOf(QStringLiteral("<cellXfs")));
    const int end = int(styles_xml.indexOf(QStringLiteral("</cellXfs>"), start));
    const QString xfs = styles_xml.mid(start, end - start);
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("<xf [^>]*?(/>|>.*?</xf>)")).globalMatch(xfs);
    for (int i = 0; it.hasNext(); ++i) {
        const QString xf = it.next().captured(0);
        if (i == index) return xf;
    }
    return {};
}

inline QString number_format_of(const QString& styles_xml, int index) {
    const QString xf = cell_xf(styles_xml, index);
    const auto id = QRegularExpression(QStringLiteral("numFmtId=\"(\\d+)\"")).match(xf);
    if (!id.hasMatch() || id.captured(1) == QLatin1String("0")) return {};
    const auto code =
        QRegularExpression(QStringLiteral("<numFmt numFmtId=\"%1\" formatCode=\"([^\"]*)\"").arg(id.captured(1)))
            .match(styles_xml);
    return code.hasMatch() ? code.captured(1)
                                 .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                                 .replace(QStringLiteral("&amp;"), QStringLiteral("&"))
                           : QStringLiteral("builtin:") + id.captured(1);
}

}  // namespace export_test
