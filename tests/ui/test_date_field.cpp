// The date field of the custom periods: typed dates through real key presses
// and clicks, from every way into the field and every way out of it.
#include "app/ui/main_window/date_field.h"
#include "support/widget_test.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A field between two others, as in the tabs' filter rows.
struct Form {
    // Owns the three widgets below through Qt's parent relation. The pointers are never deleted by
    // hand and are valid as long as the Form lives.
    QWidget window;
    QLineEdit* before = nullptr;
    DateField* field = nullptr;
    QLineEdit* after = nullptr;

    // The order of creation matters: Qt's default tab order follows it, so Tab in before and
    // Backtab in after both lead into the field.
    explicit Form(const QDate& date) {
        auto* layout = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        field = new DateField(date, &window);
        field->setMinimumWidth(160);
        after = new QLineEdit(&window);
        layout->addWidget(before);
        layout->addWidget(field);
        layout->addWidget(after);
        window.resize(300, 160);
    }
};

// The editor inside the date field covers the text, so mouse events have to be sent to it and not
// to the field.
QLineEdit* line_of(DateField* field) { return field->findChild<QLineEdit*>(); }

// The point in the field's text between the characters at `position` and before it.
QPoint text_point(DateField* field, int position) {
    // The cursor is moved to the position, its rectangle is read, and it is put back so that the
    // measuring leaves no trace. The point is in the line edit's own coordinates and only fits
    // clicks sent to line_of().
    QLineEdit* line = line_of(field);
    const int old = line->cursorPosition();
    line->setCursorPosition(position);
    const QPoint point = line->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    line->setCursorPosition(old);
    return point;
}

// Into the field the way a user goes there.
void enter_field(Form& form, const QString& way) {
    // The neighbour gets the focus first, so that the field is entered by a real key press with
    // the focus reason that goes with it.
    if (way == QLatin1String("tab")) {
        form.before->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(form.before, Qt::Key_Tab);
    } else if (way == QLatin1String("backtab")) {
        form.after->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(form.after, Qt::Key_Backtab);
    } else if (way == QLatin1String("click_end")) {
        // Position 10 is behind the last character of a date such as 01.01.2025.
        QTest::mouseClick(line_of(form.field), Qt::LeftButton, {}, text_point(form.field, 10));
    } else {
        // A double click on a part: day, month or year.
        const int inside = way == QLatin1String("double_click_day")     ? 1
                           : way == QLatin1String("double_click_month") ? 4
                                                                        : 8;
        const QPoint point = text_point(form.field, inside);
        // A real double click starts with a full single click, so press and release are sent
        // before it.
        QTest::mousePress(line_of(form.field), Qt::LeftButton, {}, point);
        QTest::mouseRelease(line_of(form.field), Qt::LeftButton, {}, point);
        QTest::mouseDClick(line_of(form.field), Qt::LeftButton, {}, point);
    }
}

void leave_field(Form& form, const QString& way) {
    if (way == QLatin1String("tab")) {
        QTest::keyClick(form.field, Qt::Key_Tab);
    } else if (way == QLatin1String("enter")) {
        // Unlike the other two ways, Enter applies the text but keeps the focus in the field.
        QTest::keyClick(form.field, Qt::Key_Return);
    } else {
        QTest::mouseClick(form.after, Qt::LeftButton);
    }
}

// Expected note for refused input. The arg() call with two arguments fills both places in one
// pass, so a percent sign in the typed text would not be taken for a place marker.
QString not_a_date(const QString& typed, const QString& held) {
    return QStringLiteral("„%1“ ist kein gültiges Datum (TT.MM.JJJJ). Es gilt weiterhin der %2.").arg(typed, held);
}

}  // namespace

class TestDateField : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { widget_test::start_program(); }

    // Qt Test runs typed_date_applies_on_leaving() once per row. Column names and types must match
    // the QFETCH lines there, and each row must give its values in column order.
    void typed_date_applies_on_leaving_data() {
        QTest::addColumn<QString>("way_in");
        QTest::addColumn<int>("erase");  // Backspaces before typing
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("way_out");
        QTest::addColumn<QDate>("expected");
        QTest::addColumn<QString>("error");  // the note at the field, empty for none

        const QString no_error;
        QTest::newRow("tab, whole date, tab out") << "tab" << 0 << "20.02.2022"
                                                  << "tab" << QDate(2022, 2, 20) << no_error;
        QTest::newRow("tab, whole date, enter") << "tab" << 0 << "20.02.2022"
                                                << "enter" << QDate(2022, 2, 20) << no_error;
        QTest::newRow("backtab, whole date, click elsewhere") << "backtab" << 0 << "31.12.2023"
                                                              << "click" << QDate(2023, 12, 31) << no_error;
        QTest::newRow("tab, short day and month") << "tab" << 0 << "5.3.2024"
                                                  << "tab" << QDate(2024, 3, 5) << no_error;
        // Only the selected day is replaced: 01.01.2025 becomes 25.01.2025.
        QTest::newRow("double click day, two digits") << "double_click_day" << 0 << "25"
                                                      << "tab" << QDate(2025, 1, 25) << no_error;
        QTest::newRow("double click day, one digit") << "double_click_day" << 0 << "3"
                                                     << "enter" << QDate(2025, 1, 3) << no_error;
        QTest::newRow("double click month") << "double_click_month" << 0 << "03"
                                            << "enter" << QDate(2025, 3, 1) << no_error;
        QTest::newRow("double click year") << "double_click_year" << 0 << "2024"
                                           << "click" << QDate(2024, 1, 1) << no_error;
        QTest::newRow("click at the end, erase, type") << "click_end" << 10 << "15.03.2025"
                                                       << "tab" << QDate(2025, 3, 15) << no_error;
        // Four backspaces leave "01.01.", and the typed year completes it to 01.01.2026.
        QTest::newRow("click at the end, erase the year, type") << "click_end" << 4 << "2026"
                                                                << "enter" << QDate(2026, 1, 1) << no_error;
        QTest::newRow("same date typed") << "tab" << 0 << "01.01.2025"
                                         << "tab" << QDate(2025, 1, 1) << no_error;
        QTest::newRow("no 32nd") << "tab" << 0 << "32.01.2025"
                                 << "tab" << QDate(2025, 1, 1)
                                 << not_a_date(QStringLiteral("32.01.2025"), QStringLiteral("01.01.2025"));
        QTest::newRow("no 31 February") << "tab" << 0 << "31.02.2024"
                                        << "enter" << QDate(2025, 1, 1)
                                        << not_a_date(QStringLiteral("31.02.2024"), QStringLiteral("01.01.2025"));
        // The note quotes the whole text of the field, not just the 13 that was typed into the
        // month.
        QTest::newRow("no 13th month") << "double_click_month" << 0 << "13"
                                       << "click" << QDate(2025, 1, 1)
                                       << not_a_date(QStringLiteral("01.13.2025"), QStringLiteral("01.01.2025"));
        // A year of two digits is not completed to 2020 but refused.
        QTest::newRow("unfinished") << "tab" << 0 << "20.02.20"
                                    << "tab" << QDate(2025, 1, 1)
                                    << not_a_date(QStringLiteral("20.02.20"), QStringLiteral("01.01.2025"));
        QTest::newRow("all erased") << "click_end" << 10 << ""
                                    << "click" << QDate(2025, 1, 1)
                                    << not_a_date(QString(), QStringLiteral("01.01.2025"));
        // The letters never reach the text, so on leaving the field still shows the old date and
        // there is nothing to complain about.
        QTest::newRow("letters are refused") << "tab" << 0 << "abc"
                                             << "tab" << QDate(2025, 1, 1) << no_error;
    }
    void typed_date_applies_on_leaving() {
        QFETCH(QString, way_in);
        QFETCH(int, erase);
        QFETCH(QString, typed);
        QFETCH(QString, way_out);
        QFETCH(QDate, expected);
        QFETCH(QString, error);
        // The rows depend on this date: partly typed ones take their other parts from it, and the
        // expected notes name it as the date still held.
        const QDate held(2025, 1, 1);
        Form form(held);
        form.window.show();
        // Keyboard focus needs an active window; without the wait the hasFocus() checks could
        // fail.
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        // Attached after the form is built, so setting the start date is not counted.
        QSignalSpy changes(form.field, &QDateEdit::dateChanged);

        enter_field(form, way_in);
        QVERIFY(form.field->hasFocus());
        for (int i = 0; i < erase; ++i) QTest::keyClick(form.field, Qt::Key_Backspace);
        QTest::keyClicks(form.field, typed);
        // Nothing is applied while typing.
        QCOMPARE(form.field->date(), held);
        QCOMPARE(changes.count(), 0);

        leave_field(form, way_out);
        QCOMPARE(form.field->date(), expected);
        // The text is rewritten in full form: 5.3.2024 turns into 05.03.2024, and a refused text
        // gives way to the held date.
        QCOMPARE(form.field->text(), expected.toString(QStringLiteral("dd.MM.yyyy")));
        // A whole typed date counts as one change, not one per key. Refused input and the same
        // date again send no signal.
        QCOMPARE(changes.count(), expected == held ? 0 : 1);
        QCOMPARE(form.field->input_error(), error);
        QCOMPARE(form.field->toolTip(), error);
        QCOMPARE(form.field->hasFocus(), way_out == QLatin1String("enter"));
    }

    // The note stays until a date is taken, then the field looks as before.
    void note_ends_with_the_next_date() {
        Form form(QDate(2025, 1, 1));
        // The field's own tooltip gives way to the note for a while and has to come back with the
        // next valid date.
        form.field->setToolTip(QStringLiteral("Beginn des Zeitraums"));
        form.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        enter_field(form, QStringLiteral("tab"));
        QTest::keyClicks(form.field, QStringLiteral("30.02.2025"));
        QTest::keyClick(form.field, Qt::Key_Return);
        QVERIFY(!form.field->input_error().isEmpty());
        QVERIFY(!form.field->styleSheet().isEmpty());
        QCOMPARE(form.field->toolTip(), form.field->input_error());

        form.field->setFocus(Qt::OtherFocusReason);
        // Enter left the focus in the field, so the text is selected here for the new date to
        // replace it.
        QTest::keyClick(form.field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(form.field, QStringLiteral("28.02.2025"));
        QTest::keyClick(form.field, Qt::Key_Return);
        QCOMPARE(form.field->date(), QDate(2025, 2, 28));
        QCOMPARE(form.field->input_error(), QString());
        QCOMPARE(form.field->styleSheet(), QString());
        QCOMPARE(form.field->toolTip(), QStringLiteral("Beginn des Zeitraums"));

        // A date set another way ends a note too.
        enter_field(form, QStringLiteral("tab"));
        // Entering by Tab selects the whole text, so this leaves just "1", which is no date.
        QTest::keyClicks(form.field, QStringLiteral("1"));
        QTest::keyClick(form.field, Qt::Key_Tab);
        QVERIFY(!form.field->input_error().isEmpty());
        // Differs from the 28.02.2025 held so far, so the date really changes, this time without
        // any typing.
        form.field->setDate(QDate(2024, 6, 1));
        QCOMPARE(form.field->input_error(), QString());
    }

    // The arrow keys still step the part under the cursor, after taking a typed date.
    void arrow_keys_step_the_date() {
        Form form(QDate(2025, 1, 31));
        form.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        enter_field(form, QStringLiteral("double_click_day"));
        QTest::keyClicks(form.field, QStringLiteral("15"));
        // The typed 15 has to be taken first and then stepped: 31 becomes 15, then 16. Stepping
        // from the held 31 would not lead there.
        QTest::keyClick(form.field, Qt::Key_Up);
        // The step must stay in the day part and leave the month alone.
        QCOMPARE(form.field->date().month(), 1);
        QCOMPARE(form.field->date(), QDate(2025, 1, 16));
        QCOMPARE(form.field->input_error(), QString());
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDateField)
#include "test_date_field.moc"
