#pragma once
// What every workbook read must end in: an import table with all internal
// columns, or one of the German workbook messages. The low-level reader may
// fail only with its own error.
#include "fuzz_support.h"

#include "app/import_service/errors.h"
#include "app/import_service/import_table.h"
#include "app/import_service/statement_files.h"
#include "app/import_service/xlsx_reader.h"

#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace fuzz {

inline const QStringList XLSX_MESSAGES = {
    QStringLiteral("Die Excel-Datei konnte nicht eingelesen werden. Bitte prüfen Sie Dateiformat und Spaltenstruktur."),
    QStringLiteral("Die Excel-Datei enthält keine Tabellenblätter."),
    QStringLiteral("Die Importdatei enthält keine Betrag-Spalte."),
    QStringLiteral("Die Importdatei benötigt mindestens Buchungstag oder Valutadatum."),
    QStringLiteral("Die Importdatei benötigt mindestens eine beschreibende Spalte, z. B. Name Zahlungsbeteiligter, "
                   "Buchungstext oder Verwendungszweck."),
};

// The reader takes a path; one scratch file per process, in memory when
// possible, removed when the process ends (fork mode starts many). The name
// is kept in a plain buffer, which outlives every destructor run at exit.
inline char scratch_name[256];

inline const QString& scratch_path() {
    static const QString path = [] {
        const QString dir = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        const QString name = QStringLiteral("%1/saldarium-fuzz-%2.xlsx").arg(dir).arg(qint64(getpid()));
        qstrncpy(scratch_name, name.toLocal8Bit().constData(), sizeof scratch_name);
        std::atexit([] { std::remove(scratch_name); });
        return name;
    }();
    return path;
}

inline void write_scratch(const QByteArray& bytes) {
    FILE* f = std::fopen(scratch_path().toLocal8Bit().constData(), "wb");
    if (!f) violated("cannot write the scratch file", scratch_path());
    if (!bytes.isEmpty()) std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
    std::fclose(f);
}

inline void read_workbook_file(const QString& path) {
    // Every sheet through the low-level reader ...
    try {
        import_service::XlsxWorkbook workbook(path);
        const QStringList names = workbook.sheet_names();
        for (int i = 0; i < names.size(); ++i) {
            try {
                (void)workbook.read_sheet(i);
            } catch (const import_service::XlsxError&) {
            }
        }
    } catch (const import_service::XlsxError&) {
    }
    // ... and the import table as the import sees it.
    try {
        const import_service::ImportTable table = import_service::read_xlsx_import_table(path);
        for (const QStringList* list :
             {&import_service::BANK_REQUIRED_COLUMNS, &import_service::OPTIONAL_IMPORT_COLUMNS}) {
            for (const QString& column : *list) FUZZ_CHECK(table.columns.contains(column), column);
        }
        for (const QStringList& row : table.rows) FUZZ_CHECK(row.size() == table.columns.size(), QString());
    } catch (const import_service::ImportErrorFriendly& e) {
        FUZZ_CHECK(XLSX_MESSAGES.contains(e.message()), e.message());
    }
}

}  // namespace fuzz
