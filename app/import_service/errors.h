#pragma once
// Failures of the import that the user is meant to read: the message is the
// finished German text. Everything else propagates as an ordinary error.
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

}  // namespace import_service
