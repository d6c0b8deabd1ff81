/*
 * Turns a failed pattern into two outputs: a log line with offset and engine text, and a German
 * sentence that quotes only the pattern.
 */
#include "app/regex_message.h"

#include <QDebug>

namespace regex_message {

QString invalid_regex_message(const QRegularExpression& expression) {
    qWarning().noquote() << "invalid regular expression" << expression.pattern() << "at offset"
                         << expression.patternErrorOffset() << ":" << expression.errorString();
    return QStringLiteral("Der Suchwert \u201E%1\u201C ist kein gültiger regulärer Ausdruck.")
        .arg(expression.pattern());
}

}  // namespace regex_message
