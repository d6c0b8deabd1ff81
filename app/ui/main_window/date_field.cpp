#include "app/ui/main_window/date_field.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>

namespace {

const QString DISPLAY_FORMAT = QStringLiteral("dd.MM.yyyy");

// What can still become a date while it is typed: day, month and year with
// their dots, one or two digits for day and month.
bool is_partial_date(const QString& text) {
    static const QRegularExpression partial(QStringLiteral("^\\d{0,2}(\\.\\d{0,2}(\\.\\d{0,4})?)?$"));
    return partial.match(text).hasMatch();
}

}  // namespace

DateField::DateField(const QDate& date, QWidget* parent) : QDateEdit(date, parent) {
    setCalendarPopup(true);
    setDisplayFormat(DISPLAY_FORMAT);
    calendarWidget()->setFirstDayOfWeek(Qt::Monday);
}

QDate DateField::parse(const QString& text) const {
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 3 || parts[2].size() != 4) return {};
    bool day_ok = false, month_ok = false, year_ok = false;
    const int day = parts[0].toInt(&day_ok);
    const int month = parts[1].toInt(&month_ok);
    const int year = parts[2].toInt(&year_ok);
    if (!day_ok || !month_ok || !year_ok || parts[0].size() > 2 || parts[1].size() > 2) return {};
    const QDate date(year, month, day);
    if (!date.isValid() || date < minimumDate() || date > maximumDate()) return {};
    return date;
}

QValidator::State DateField::validate(QString& input, int&) const {
    if (parse(input).isValid()) return QValidator::Acceptable;
    return is_partial_date(input.trimmed()) ? QValidator::Intermediate : QValidator::Invalid;
}

void DateField::fixup(QString& input) const {
    // An unfinished or impossible date falls back to the date held.
    if (!parse(input).isValid()) input = date().toString(DISPLAY_FORMAT);
}

QDateTime DateField::dateTimeFromText(const QString& text) const {
    const QDate parsed = parse(text);
    return QDateTime(parsed.isValid() ? parsed : date(), time());
}

void DateField::keyPressEvent(QKeyEvent* event) {
    // Digits, dots and deletions edit the text as a whole; the section logic of
    // QDateEdit would reinterpret them against the sections still shown.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    const QString text = event->text();
    const bool typed =
        modifiers == Qt::NoModifier && text.size() == 1 && (text.at(0).isDigit() || text.at(0) == QLatin1Char('.'));
    const bool deletes =
        modifiers == Qt::NoModifier && (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete);
    if (typed || deletes) {
        {
            // Quiet: the line edit's signals would let QDateEdit re-section the text.
            const QSignalBlocker quiet(lineEdit());
            lineEdit()->event(event);
        }
        const QDate typed_date = parse(lineEdit()->text());
        if (typed_date.isValid() && typed_date != date()) setDate(typed_date);
        return;
    }
    QDateEdit::keyPressEvent(event);
}
