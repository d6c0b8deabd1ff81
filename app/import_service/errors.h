#pragma once
// Failures of the import that the user is meant to read: the message is the
// finished German text. Everything else propagates as an ordinary error.
#include "app/database.h"

#include <QString>

#include <stdexcept>

namespace import_service {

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

// Runs one whole write operation; its connection is rolled back and closed
// before a lock timeout leaves it as ImportErrorFriendly.
template <typename Fn>
auto refuse_when_busy(Fn&& fn) -> decltype(fn()) {
    try {
        return fn();
    } catch (const database::Error& e) {
        if (e.is_busy()) throw ImportErrorFriendly(DATABASE_BUSY_MESSAGE);
        throw;
    }
}

}  // namespace import_service
