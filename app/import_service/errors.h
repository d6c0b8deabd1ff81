#pragma once
// Failures of the import that the user is meant to read: the message is the
// finished German text. Everything else propagates as an ordinary error.
#include "app/config.h"
#include "app/database.h"

#include <QString>

#include <stdexcept>

namespace import_service {

// SQLite's codes, without its header in every unit of the import.
inline constexpr int SQLITE_READONLY_CODE = 8;
inline constexpr int SQLITE_FULL_CODE = 13;
inline constexpr int SQLITE_CANTOPEN_CODE = 14;

class ImportErrorFriendly : public std::runtime_error {
public:
    explicit ImportErrorFriendly(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// A rule that cannot be evaluated (an invalid regular expression, or one that
// exhausts the matcher's limits). Not friendly: it ends the operation as an error.
class RuleEvaluationError : public std::runtime_error {
public:
    explicit RuleEvaluationError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Another running instance held the write lock past the busy timeout.
// Nothing was changed; trying again later is all the user has to do.
inline const QString DATABASE_BUSY_MESSAGE = QStringLiteral(
    "Die Datenbank wird gerade von einer anderen geöffneten Instanz der App verwendet. Bitte warten Sie, bis der "
    "Vorgang dort beendet ist, und versuchen Sie es dann erneut. Es wurde nichts geändert.");

// A write that found the disk full; SQLite's own text follows for support.
inline const QString DISK_FULL_MESSAGE = QStringLiteral(
    "Auf dem Datenträger ist nicht genügend Speicherplatz frei. Es wurde nichts geändert. Bitte "
    "schaffen Sie Platz und versuchen Sie es dann erneut.");

// A write to a database file or folder that cannot be written.
inline const QString READ_ONLY_MESSAGE = QStringLiteral(
    "Die Datenbank ist schreibgeschützt. Sie können die Daten ansehen und exportieren, aber nicht ändern.");

// Runs one whole write operation; its connection is rolled back and closed
// before a lock timeout, a full disk or a read-only file leaves it as ImportErrorFriendly.
template <typename Fn>
auto refuse_when_busy(Fn&& fn) -> decltype(fn()) {
    try {
        return fn();
    } catch (const database::Error& e) {
        if (e.is_busy()) throw ImportErrorFriendly(DATABASE_BUSY_MESSAGE);
        // In a folder that cannot be written SQLite cannot create its journal.
        const bool read_only = e.code() == SQLITE_READONLY_CODE ||
                               (e.code() == SQLITE_CANTOPEN_CODE && database::is_read_only(config::get_db_path()));
        if (e.code() == SQLITE_FULL_CODE || read_only) {
            throw ImportErrorFriendly((read_only ? READ_ONLY_MESSAGE : DISK_FULL_MESSAGE) +
                                      QStringLiteral("\nTechnische Angabe: ") + QString::fromUtf8(e.what()));
        }
        throw;
    }
}

}  // namespace import_service
