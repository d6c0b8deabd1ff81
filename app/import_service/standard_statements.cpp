/*
 * Turns camt XML, ZIP archives of camt entries and MT940 text into one StandardStatement. The
 * overload taking only a path checks that the file exists and is not too large, loads it and
 * passes the bytes on. The other overload picks a reader by the name's ending, collects a
 * StatementContent and builds the import table from its bookings. Failures caught along the way go
 * through fail_file, so the user sees which file, and if known which entry, was at fault. Ask
 * is_standard_statement_file first, because reading takes any ending other than xml or zip for
 * MT940.
 */
#include "app/import_service/standard_statements.h"

#include "app/import_service/camt_reader.h"
#include "app/import_service/csv_reader.h"
#include "app/import_service/errors.h"
#include "app/import_service/mt940_reader.h"
#include "app/import_service/statement_booking.h"
#include "app/import_service/xlsx_reader.h"
#include "app/import_service/zip_members.h"
#include "app/native_paths.h"

#include <QFile>
#include <QFileInfo>

#include <new>

namespace import_service {

namespace {

enum class Kind { Camt, Zip, Mt940 };

// Only the part after the last dot counts, so "Auszug.2024.XML" gives "xml".
QString suffix_of(const QString& path) { return QFileInfo(path).suffix().toLower(); }

// The start of the file, for telling MT940 text apart.
QByteArray head_of(const QString& path) {
    QFile file;
    // A file that cannot be opened gives empty bytes here, not an error; read_standard_statement
    // reports that case.
    if (native_paths::open_for_reading(file, path) != QFileDevice::NoError) return QByteArray();
    return file.read(4096);
}

// Always throws, so callers need no return after it. With an empty member the message names the
// file alone.
[[noreturn]] void fail_file(const QString& file_name, const QString& member, const QString& detail) {
    const QString where = member.isEmpty() ? QStringLiteral("„%1“").arg(file_name)
                                           : QStringLiteral("„%1“ (Eintrag „%2“)").arg(file_name, member);
    throw ImportErrorFriendly(
        QStringLiteral("Die Datei %1 konnte nicht als Kontoauszug gelesen werden. %2").arg(where, detail));
}

// Merges all entries into one content, in the order read_zip_members gives them. Each entry goes
// to read_camt, and the first one that fails ends the whole read, so an archive is never imported
// in part.
StatementContent read_zip(const QString& file_name, const QByteArray& bytes) {
    std::vector<ZipMember> members;
    try {
        members = read_zip_members(bytes);
    } catch (const ZipMemberEncrypted& e) {
        fail_file(file_name, e.member,
                  QStringLiteral("Der Eintrag ist mit einem Passwort verschlüsselt. Bitte entpacken Sie das Archiv "
                                 "mit dem Passwort und importieren Sie die enthaltene Datei."));
    } catch (const ZipMembersError&) {
        fail_file(file_name, QString(),
                  QStringLiteral("Das ZIP-Archiv ist beschädigt, zu groß oder enthält zu viele Einträge."));
    }
    if (members.empty()) fail_file(file_name, QString(), QStringLiteral("Das ZIP-Archiv ist leer."));
    StatementContent all;
    for (const ZipMember& member : members) {
        StatementContent one;
        try {
            one = read_camt(member.bytes);
        } catch (const StatementFormatError& e) {
            fail_file(file_name, member.name, e.detail());
        }
        if (all.format_name.isEmpty()) all.format_name = one.format_name;
        all.pending_skipped += one.pending_skipped;
        all.balances.insert(all.balances.end(), one.balances.begin(), one.balances.end());
        // Each account is kept once, so several statements of one account still count as a single
        // account when read_standard_statement refuses files with more than one.
        for (const QString& account : one.accounts) {
            if (!all.accounts.contains(account)) all.accounts.append(account);
        }
        // Checked on the running sum before appending, so the limit holds for the archive as a
        // whole; reaching it exactly is still allowed.
        if (qint64(all.bookings.size() + one.bookings.size()) > max_statement_bookings()) {
            fail_file(file_name, member.name,
                      QStringLiteral("Das Archiv enthält mehr als %1 Buchungen.").arg(max_statement_bookings()));
        }
        all.bookings.insert(all.bookings.end(), std::make_move_iterator(one.bookings.begin()),
                            std::make_move_iterator(one.bookings.end()));
    }
    return all;
}

ImportTable table_of(const std::vector<StatementBooking>& bookings) {
    ImportTable table;
    table.columns = BANK_REQUIRED_COLUMNS;
    table.rows.reserve(bookings.size());
    for (const StatementBooking& b : bookings) {
        // In the order of BANK_REQUIRED_COLUMNS; the balance after a booking is not given.
        table.rows.push_back({b.booking_date, b.value_date, b.party_name, b.party_iban, b.party_bic, b.booking_text,
                              b.purpose, b.amount, b.currency, QString()});
    }
    adapt_import_table(table);
    return table;
}

}  // namespace

bool is_standard_statement_file(const QString& path) {
    const QString suffix = suffix_of(path);
    if (suffix == QLatin1String("xml") || suffix == QLatin1String("zip") || suffix == QLatin1String("sta") ||
        suffix == QLatin1String("mt940")) {
        return true;
    }
    // Only a .txt file is opened for this; the other endings are decided by name alone.
    return suffix == QLatin1String("txt") && looks_like_mt940(head_of(path));
}

StandardStatement read_standard_statement(const QString& path) {
    const QString file_name = QFileInfo(path).fileName();
    if (!native_paths::exists(path)) {
        throw ImportErrorFriendly(QStringLiteral("Die ausgewählte Datei wurde nicht gefunden."));
    }
    QFile file;
    if (native_paths::open_for_reading(file, path) != QFileDevice::NoError) {
        fail_file(file_name, QString(), QStringLiteral("Die Datei lässt sich nicht öffnen."));
    }
    // Checked before readAll so that an oversized file is never loaded. The overload below checks
    // again because it can also be called directly with bytes.
    if (file.size() > MAX_BANK_STATEMENT_BYTES) {
        fail_file(file_name, QString(), QStringLiteral("Die Datei ist zu groß."));
    }
    QByteArray bytes;
    try {
        bytes = file.readAll();
    } catch (const std::bad_alloc&) {
        fail_file(file_name, QString(), QStringLiteral("Die Datei ist zu groß."));
    }
    return read_standard_statement(path, bytes);
}

StandardStatement read_standard_statement(const QString& path, const QByteArray& bytes) {
    const QString file_name = QFileInfo(path).fileName();
    if (bytes.size() > MAX_BANK_STATEMENT_BYTES) {
        fail_file(file_name, QString(), QStringLiteral("Die Datei ist zu groß."));
    }
    const QString suffix = suffix_of(path);
    const Kind kind = suffix == QLatin1String("xml")   ? Kind::Camt
                      : suffix == QLatin1String("zip") ? Kind::Zip
                                                       : Kind::Mt940;
    StatementContent content;
    // The outer handler covers all three readers, so running out of memory while parsing is
    // reported as a file that is too large. The inner one serves only the single-file formats,
    // since read_zip has already turned its format errors into messages naming the entry.
    try {
        if (kind == Kind::Zip) {
            content = read_zip(file_name, bytes);
        } else {
            try {
                content = kind == Kind::Camt ? read_camt(bytes) : read_mt940(bytes);
            } catch (const StatementFormatError& e) {
                fail_file(file_name, QString(), e.detail());
            }
        }
    } catch (const std::bad_alloc&) {
        fail_file(file_name, QString(), QStringLiteral("Die Datei ist zu groß."));
    }
    // A file holding nothing but pending entries passes: the caller gets a table without bookings
    // and the count of skipped entries.
    if (content.bookings.empty() && content.pending_skipped == 0) {
        fail_file(file_name, QString(), QStringLiteral("Die Datei enthält keine Buchungen."));
    }
    // The result has room for one own IBAN and its rows do not say which account they belong to,
    // so bookings of several accounts could not be told apart later.
    if (content.accounts.size() > 1) {
        fail_file(file_name, QString(),
                  QStringLiteral("Die Datei enthält Auszüge mehrerer Konten (%1). Bitte importieren Sie die "
                                 "Auszüge jedes Kontos einzeln.")
                      .arg(content.accounts.join(QStringLiteral(", ")).left(200)));
    }
    StandardStatement result;
    result.table = table_of(content.bookings);
    result.pending_skipped = content.pending_skipped;
    // table_of builds its table from the bookings alone, so the stated balances are added
    // afterwards.
    result.table.balances = std::move(content.balances);
    result.format_name = content.format_name;
    // An account given in another form than an IBAN leaves own_iban empty.
    if (!content.accounts.isEmpty() && is_iban(content.accounts.front())) result.own_iban = content.accounts.front();
    return result;
}

}  // namespace import_service
