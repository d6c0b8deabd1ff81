#pragma once
// The user's message for a search value that is no valid regular expression.
// The engine's own text is English; it goes to the log only.
#include <QRegularExpression>
#include <QString>

namespace regex_message {

// "Der Suchwert „(offen“ ist kein gültiger regulärer Ausdruck." for an invalid
// expression; logs the engine's error text and position with qWarning.
QString invalid_regex_message(const QRegularExpression& expression);

}  // namespace regex_message
