#pragma once
// A date field that takes a typed date as a whole: "31.12.2023" typed over any
// date gives 31.12.2023. QDateEdit alone checks each typed section against the
// other sections still shown, so a day that the shown month lacks is lost.
// Typing only edits the text; the date is taken when the user leaves the field
// or presses Enter, so a half-typed "2" is never applied as the 2nd. A text
// that is no date keeps the date held, and the field says so.
// The arrow keys, the mouse wheel and the calendar pop-up work as in QDateEdit.
#include <QDateEdit>

class DateField : public QDateEdit {
    Q_OBJECT
public:
    explicit DateField(const QDate& date, QWidget* parent = nullptr);

    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

    // The note shown at the field after a typed text that is no date; empty otherwise.
    QString input_error() const { return input_error_; }

protected:
    QDateTime dateTimeFromText(const QString& text) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Tab leaves the field; QDateEdit would step through day, month and year.
    bool focusNextPrevChild(bool next) override;
    // A double click on the day, month or year selects that part alone.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QDate parse(const QString& text) const;
    // Takes the typed text: a date becomes the field's date, anything else
    // brings the held date back and sets the note.
    void commit_typed_text();
    void set_input_error(const QString& message);

    bool typing_ = false;  // the text was typed since the last commit
    QString input_error_;
    QDate error_date_;  // the date kept when the note was set
    QString plain_tool_tip_;
};
