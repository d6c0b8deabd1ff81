#include "app/ui/main_window/date_field.h"

#include "app/formatting.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QToolTip>

#include <algorithm>

namespace {

const QString DISPLAY_FORMAT = QStringLiteral("dd.MM.yyyy");
// Drawn over the shared style, so the field keeps its padding.
const QString ERROR_STYLE = QStringLiteral("QDateEdit { border: 2px solid #c62828; }");

// What can still become a date while it is typed: day, month and year with
// their dots, one or two digits for day and month.
bool is_partial_date(const QString& text) {
    static const QRegularExpression partial(QStringLiteral("^\\d{0,2}(\\.\\d{0,2}(\\.\\d{0,4})?)?$"));
    return partial.match(text).hasMatch();
}

bool is_keyboard_reason(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason ||
           reason == Qt::OtherFocusReason;
}

}  // namespace

DateField::DateField(const QDate& date, QWidget* parent) : QDateEdit(date, parent) {
    setCalendarPopup(true);
    setDisplayFormat(DISPLAY_FORMAT);
    calendarWidget()->setFirstDayOfWeek(Qt::Monday);
    lineEdit()->installEventFilter(this);
    // A date chosen another way (arrows, calendar, the program) ends an old note.
    connect(this, &QDateEdit::dateChanged, this, [this](const QDate& now) {
        if (!typing_ && now != error_date_) set_input_error({});
    });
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

void DateField::set_input_error(const QString& message) {
    if (message == input_error_) return;
    if (input_error_.isEmpty()) plain_tool_tip_ = toolTip();
    input_error_ = message;
    setStyleSheet(message.isEmpty() ? QString() : ERROR_STYLE);
    setToolTip(message.isEmpty() ? plain_tool_tip_ : message);
    if (message.isEmpty()) {
        QToolTip::hideText();
    } else if (isVisible()) {
        QToolTip::showText(mapToGlobal(QPoint(0, height())), message, this);
    }
}

void DateField::commit_typed_text() {
    if (!typing_) return;
    const QString typed = lineEdit()->text().trimmed();
    const QDate typed_date = parse(typed);
    const QDate held = date();
    if (typed_date.isValid()) {
        typing_ = false;
        set_input_error({});
        if (typed_date != held) {
            setDate(typed_date);
        } else {
            // The same date typed another way ("1.1.2025") is shown as the field writes it.
            lineEdit()->setText(held.toString(DISPLAY_FORMAT));
        }
        return;
    }
    lineEdit()->setText(held.toString(DISPLAY_FORMAT));
    typing_ = false;
    error_date_ = held;
    set_input_error(QStringLiteral("„%1“ ist kein gültiges Datum (TT.MM.JJJJ). Es gilt weiterhin der %2.")
                        .arg(typed, formatting::format_date_display(held.toString(Qt::ISODate))));
}

void DateField::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (modifiers == Qt::NoModifier && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // QDateEdit would announce the date once more even when unchanged.
        commit_typed_text();
        lineEdit()->selectAll();
        emit editingFinished();
        // A dialog's default button still hears the key.
        event->ignore();
        return;
    }
    // Digits, dots and deletions edit the text as a whole; the section logic of
    // QDateEdit would reinterpret them against the sections still shown.
    const QString text = event->text();
    const bool typed =
        modifiers == Qt::NoModifier && text.size() == 1 && (text.at(0).isDigit() || text.at(0) == QLatin1Char('.'));
    const bool deletes =
        modifiers == Qt::NoModifier && (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete);
    if (typed || deletes) {
        // Quiet: the line edit's signals would let QDateEdit re-section the text.
        const QSignalBlocker quiet(lineEdit());
        lineEdit()->event(event);
        typing_ = true;
        return;
    }
    // Arrows and page keys step the date shown; a typed text is taken first.
    commit_typed_text();
    QDateEdit::keyPressEvent(event);
}

void DateField::focusInEvent(QFocusEvent* event) {
    QDateEdit::focusInEvent(event);
    // Reached by keyboard, the whole date is selected: typing replaces it.
    // A click keeps the cursor where it fell, a double click the part it chose.
    if (is_keyboard_reason(event->reason())) lineEdit()->selectAll();
}

void DateField::focusOutEvent(QFocusEvent* event) {
    // Not when the calendar pop-up takes the focus: the user comes back.
    if (event->reason() != Qt::PopupFocusReason) commit_typed_text();
    QDateEdit::focusOutEvent(event);
}

bool DateField::focusNextPrevChild(bool next) {
    // Past QDateTimeEdit on purpose: its version moves between the sections.
    return QAbstractSpinBox::focusNextPrevChild(next);  // NOLINT(bugprone-parent-virtual-call)
}

bool DateField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            // The text is one word to the line edit ("01.01.2025"); the part is the run of digits clicked.
            const QString text = lineEdit()->text();
            const int at = std::clamp(lineEdit()->cursorPositionAt(mouse->position().toPoint()), 0, int(text.size()));
            int start = at;
            while (start > 0 && text.at(start - 1).isDigit()) --start;
            int end = at;
            while (end < text.size() && text.at(end).isDigit()) ++end;
            if (end > start) {
                // Quiet: QDateEdit would move the selection to its own section.
                const QSignalBlocker quiet(lineEdit());
                lineEdit()->setSelection(start, end - start);
                return true;
            }
        }
    }
    return QDateEdit::eventFilter(watched, event);
}
