#pragma once
// A date field that takes a typed date as a whole: "31.12.2023" typed over any
// date gives 31.12.2023. QDateEdit alone checks each typed section against the
// other sections still shown, so a day that the shown month lacks is lost.
// The arrow keys, the mouse wheel and the calendar pop-up work as in QDateEdit.
#include <QDateEdit>

class DateField : public QDateEdit {
    Q_OBJECT
public:
    explicit DateField(const QDate& date, QWidget* parent = nullptr);

    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

protected:
    QDateTime dateTimeFromText(const QString& text) const override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QDate parse(const QString& text) const;
};
