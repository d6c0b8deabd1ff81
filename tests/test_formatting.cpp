// German money, date and period texts, and the colour helpers.
#include "app/clock.h"
#include "app/formatting.h"

#include <QtTest>

using namespace formatting;

// Checks that fixed inputs give exact German texts. Each slot ending in _data fills a table, and
// Qt Test then runs the slot of the same name without that ending once per row. QFETCH finds a
// column by its name and type, so both must match the addColumn call. Plain literals streamed into
// a row are stored as QString, which is why those columns are declared QString even where the row
// shows only quotes. Slots without a table hold their cases directly.
class TestFormatting : public QObject {
    Q_OBJECT
private slots:
    // The value column is a QVariant so that numbers, text and a missing value all take the same
    // way through format_euro. What cannot be read as a number comes out as zero, not as an error.
    void euro_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("grouping") << QVariant(1234.5) << QStringLiteral("1.234,50 €");
        QTest::newRow("negative millions") << QVariant(-1234567.891) << QStringLiteral("-1.234.567,89 €");
        QTest::newRow("zero") << QVariant(0) << QStringLiteral("0,00 €");
        QTest::newRow("absent") << QVariant() << QStringLiteral("0,00 €");
        QTest::newRow("word") << QVariant(QStringLiteral("abc")) << QStringLiteral("0,00 €");
        // A decimal comma is not understood on input, so "12,5" ends as zero just like "abc",
        // while the exponent and the surrounding blanks in the next two rows are accepted.
        QTest::newRow("comma text") << QVariant(QStringLiteral("12,5")) << QStringLiteral("0,00 €");
        QTest::newRow("exponent text") << QVariant(QStringLiteral("1e3")) << QStringLiteral("1.000,00 €");
        QTest::newRow("text with blanks") << QVariant(QStringLiteral("  -7.5 ")) << QStringLiteral("-7,50 €");
        // The double nearest to 2.675 lies slightly below it, so the nearest cent is 2,67 and not
        // 2,68.
        QTest::newRow("binary below half") << QVariant(2.675) << QStringLiteral("2,67 €");
        // 0.125 is stored exactly and is a true tie between 0,12 and 0,13; the even last digit
        // wins.
        QTest::newRow("exact half to even") << QVariant(0.125) << QStringLiteral("0,12 €");
        // The amount rounds to zero but keeps its minus sign.
        QTest::newRow("negative zero kept") << QVariant(-0.004) << QStringLiteral("-0,00 €");
        QTest::newRow("integer") << QVariant(qlonglong(1000000)) << QStringLiteral("1.000.000,00 €");
        // Rounding comes before grouping: 999.999 becomes 1000.00 and only then needs the dot.
        QTest::newRow("hundreds") << QVariant(999.999) << QStringLiteral("1.000,00 €");
    }
    void euro() {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        QCOMPARE(format_euro(value), expected);
    }

    // A missing value and a null string stay blank, but a real zero is still shown as an amount.
    // QCOMPARE treats null and empty QStrings as equal, so either result would pass.
    void euro_or_empty() {
        QCOMPARE(format_euro_or_empty(QVariant()), QString());
        QCOMPARE(format_euro_or_empty(QString()), QString());
        QCOMPARE(format_euro_or_empty(0.0), QStringLiteral("0,00 €"));
    }

    // Rounded numbers must agree with the displayed texts, so 2.675 and 0.125 return here from the
    // euro table. QCOMPARE compares doubles with a small relative tolerance, so the last binary
    // digit does not matter.
    void round_cents_matches_display() {
        QCOMPARE(round_cents(2.675), 2.67);
        QCOMPARE(round_cents(0.125), 0.12);
        // Together with 0.125 this fixes ties to even: 0.375 lies between 37 and 38 cents and goes
        // up to 38, while 12.5 cents goes down to 12.
        QCOMPARE(round_cents(0.375), 0.38);
        QCOMPARE(round_cents(-83.333333), -83.33);
        QCOMPARE(round_cents(1000.0 / 12.0), 83.33);
    }

    // The function column selects one of three formatters, so a single table shows where they
    // differ on the same input. Text that a formatter does not accept comes back unchanged.
    void dates_data() {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("date iso") << "date" << QVariant("2024-03-05") << "05.03.2024";
        QTest::newRow("date short parts") << "date" << QVariant("2024-3-5") << "05.03.2024";
        QTest::newRow("date already german") << "date" << QVariant("05.03.2024") << "05.03.2024";
        // A time after the date makes the date formatter give the whole text back; it does not cut
        // the time off.
        QTest::newRow("date with time") << "date" << QVariant("2024-03-05 10:00:00") << "2024-03-05 10:00:00";
        // The pattern fits, but 30 February does not exist, so the input is returned as it was.
        QTest::newRow("date invalid day") << "date" << QVariant("2024-02-30") << "2024-02-30";
        QTest::newRow("date empty") << "date" << QVariant("") << "";
        QTest::newRow("date absent") << "date" << QVariant() << "";
        QTest::newRow("datetime T") << "datetime" << QVariant("2024-03-05T14:07:09") << "05.03.2024 14:07:09";
        // A missing time is filled with midnight here, whereas the timestamp formatter returns a
        // bare date untouched.
        QTest::newRow("datetime date only") << "datetime" << QVariant("2024-03-05") << "05.03.2024 00:00:00";
        // The offset and the fraction are dropped without conversion: 14:07:09.5+02:00 stays
        // 14:07:09 and does not become 12:07:09.
        QTest::newRow("datetime zone dropped")
            << "datetime" << QVariant("2024-03-05 14:07:09.5+02:00") << "05.03.2024 14:07:09";
        QTest::newRow("datetime minutes") << "datetime" << QVariant("2024-03-05T14:07") << "05.03.2024 14:07:00";
        QTest::newRow("datetime other") << "datetime" << QVariant("gestern") << "gestern";
        QTest::newRow("timestamp T") << "timestamp" << QVariant("2024-03-05T14:07:09") << "05.03.2024 14:07 Uhr";
        QTest::newRow("timestamp fraction")
            << "timestamp" << QVariant("2024-03-05 14:07:09.123456") << "05.03.2024 14:07 Uhr";
        QTest::newRow("timestamp trimmed")
            << "timestamp" << QVariant("  2024-03-05 14:07:09 ") << "05.03.2024 14:07 Uhr";
        QTest::newRow("timestamp date only") << "timestamp" << QVariant("2024-03-05") << "2024-03-05";
        // A fraction is accepted after a blank separator, as in the row above with six digits, but
        // not after a T.
        QTest::newRow("timestamp fraction after T")
            << "timestamp" << QVariant("2024-03-05T14:07:09.1") << "2024-03-05T14:07:09.1";
        // Seven fraction digits are one more than the accepted row has, and the text is returned
        // whole.
        QTest::newRow("timestamp seven digits")
            << "timestamp" << QVariant("2024-03-05 14:07:09.1234567") << "2024-03-05 14:07:09.1234567";
    }
    // The word in the function column must be one of these three, because a row with another word
    // would reach no comparison.
    void dates() {
        QFETCH(QString, function);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        if (function == QLatin1String("date")) QCOMPARE(format_date_display(value), expected);
        if (function == QLatin1String("datetime")) QCOMPARE(format_datetime_display(value), expected);
        if (function == QLatin1String("timestamp")) QCOMPARE(format_timestamp_display(value), expected);
    }

    // An empty string counts as a missing bound just like a null QVariant; the rows use both
    // forms.
    void period_text_data() {
        QTest::addColumn<QVariant>("from");
        QTest::addColumn<QVariant>("to");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both") << QVariant("2024-01-01") << QVariant("2024-12-31") << "01.01.2024 bis 31.12.2024";
        QTest::newRow("only end") << QVariant() << QVariant("2024-12-31") << "bis 31.12.2024";
        QTest::newRow("only start") << QVariant("2024-01-01") << QVariant("") << "ab 01.01.2024";
        QTest::newRow("neither") << QVariant() << QVariant("") << "alle Buchungen";
    }
    void period_text() {
        QFETCH(QVariant, from);
        QFETCH(QVariant, to);
        QFETCH(QString, expected);
        QCOMPARE(make_period_text(from, to), expected);
    }

    void count_text_data() {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("expected");
        // Zero takes the plural; only the row with 1 takes the singular.
        QTest::newRow("none") << qint64(0) << "0 Buchungen";
        QTest::newRow("one") << qint64(1) << "1 Buchung";
        QTest::newRow("two") << qint64(2) << "2 Buchungen";
        QTest::newRow("grouped") << qint64(1234) << "1.234 Buchungen";
    }
    // The slot shares its name with the function under test. Inside the class the bare name would
    // find the slot, so the formatting:: prefix is needed.
    void count_text() {
        QFETCH(qint64, count);
        QFETCH(QString, expected);
        QCOMPARE(formatting::count_text(count, QStringLiteral("Buchung"), QStringLiteral("Buchungen")), expected);
        QCOMPARE(formatting::number_form(count, QStringLiteral("Zeile"), QStringLiteral("Zeilen")),
                 count == 1 ? QStringLiteral("Zeile") : QStringLiteral("Zeilen"));
    }

    // A range that exactly covers a calendar month, quarter or year gets that name; other ranges
    // fall back to the wording with dates.
    void period_title_data() {
        QTest::addColumn<QVariant>("from");
        QTest::addColumn<QVariant>("to");
        QTest::addColumn<QString>("expected");
        QTest::newRow("March") << QVariant("2025-03-01") << QVariant("2025-03-31") << "März 2025";
        QTest::newRow("February of a leap year") << QVariant("2024-02-01") << QVariant("2024-02-29") << "Februar 2024";
        // 2024 is a leap year, so ending on the 28th leaves one day out and the month name is not
        // used.
        QTest::newRow("February cut short")
            << QVariant("2024-02-01") << QVariant("2024-02-28") << "01.02.2024 bis 28.02.2024";
        QTest::newRow("December") << QVariant("2025-12-01") << QVariant("2025-12-31") << "Dezember 2025";
        QTest::newRow("first quarter") << QVariant("2025-01-01") << QVariant("2025-03-31") << "1. Quartal 2025";
        QTest::newRow("fourth quarter") << QVariant("2025-10-01") << QVariant("2025-12-31") << "4. Quartal 2025";
        // February to April is three whole months, yet it crosses a quarter boundary and so stays
        // a range of dates.
        QTest::newRow("months across quarters")
            << QVariant("2025-02-01") << QVariant("2025-04-30") << "01.02.2025 bis 30.04.2025";
        QTest::newRow("year") << QVariant("2024-01-01") << QVariant("2024-12-31") << "2024";
        QTest::newRow("month to date") << QVariant("2025-03-01") << QVariant("2025-03-15")
                                       << "01.03.2025 bis 15.03.2025";
        QTest::newRow("open end") << QVariant("2025-03-01") << QVariant() << "ab 01.03.2025";
        QTest::newRow("nothing") << QVariant() << QVariant() << "alle Buchungen";
    }
    // As with count_text, the prefix reaches the function instead of this slot.
    void period_title() {
        QFETCH(QVariant, from);
        QFETCH(QVariant, to);
        QFETCH(QString, expected);
        QCOMPARE(formatting::period_title(from, to), expected);
    }

    // Euro is recognised by code or sign, and an empty currency also counts as euro. Other codes
    // follow the number in capitals.
    void amount_in_its_currency_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("expected");
        QTest::newRow("euro") << -12.5 << "EUR"
                              << "-12,50 €";
        // Blanks and letter case around the code are ignored before it is compared.
        QTest::newRow("euro small") << 3.0 << " eur "
                                    << "3,00 €";
        QTest::newRow("euro sign") << 3.0 << "€"
                                   << "3,00 €";
        QTest::newRow("none") << 1234.5 << ""
                              << "1.234,50 €";
        QTest::newRow("dollar") << -1234.5 << "USD"
                                << "-1.234,50 USD";
        QTest::newRow("franc small") << 7.0 << "chf"
                                     << "7,00 CHF";
    }
    void amount_in_its_currency() {
        QFETCH(double, amount);
        QFETCH(QString, currency);
        QFETCH(QString, expected);
        QCOMPARE(formatting::format_amount(amount, currency), expected);
    }

    // The limit includes the ellipsis, so a label that is too long keeps at most max - 1
    // characters of its own.
    void shorten_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("expected");
        // With 26 allowed, 25 characters remain, which is exactly "Lebensmittel > Supermarkt", and
        // the ellipsis is the 26th.
        QTest::newRow("path") << "Lebensmittel > Supermarkt > Wochenmarkt" << 26 << "Lebensmittel > Supermarkt…";
        QTest::newRow("exactly 26") << "abcdefghijklmnopqrstuvwxyz" << 26 << "abcdefghijklmnopqrstuvwxyz";
        // Six characters are kept, "Miete " with its blank; the blank is removed before the
        // ellipsis is added.
        QTest::newRow("trailing blank before cut") << "Miete und Nebenkosten" << 7 << "Miete…";
        QTest::newRow("trimmed first") << "  kurz  " << 26 << "kurz";
        // Each emoji takes two QChars but counts as one character, so a limit of 2 keeps one whole
        // emoji and never half a surrogate pair.
        QTest::newRow("code points") << QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80") << 2
                                     << QString::fromUtf8("\xF0\x9F\x98\x80…");
    }
    void shorten() {
        QFETCH(QString, input);
        QFETCH(int, max);
        QFETCH(QString, expected);
        QCOMPARE(shorten_label(input, max), expected);
    }

    void colours() {
        // Each channel moves 86 percent of its way to 255: red is 37 + 218 * 0.86 = 224.48, shown
        // as 224.
        QCOMPARE(_mix_with_white(QStringLiteral("#2563EB"), 0.86), QStringLiteral("rgb(224, 233, 252)"));
        // Text that is not a colour is replaced by a fallback colour, whose red is the 210 checked
        // below; 210 + 45 * 0.9 = 250.5 gives 250.
        QCOMPARE(_mix_with_white(QStringLiteral("kein"), 0.9), QStringLiteral("rgb(250, 251, 252)"));
        // A share above 1 is limited to 1, which gives pure white; the next line shows a negative
        // share treated as 0, leaving the colour unmixed.
        QCOMPARE(_mix_with_white(QStringLiteral("#000"), 5.0), QStringLiteral("rgb(255, 255, 255)"));
        QCOMPARE(_mix_with_white(QStringLiteral("#102030"), -1.0), QStringLiteral("rgb(16, 32, 48)"));
        // Blanks are trimmed and each digit of the short form is doubled, so a becomes aa.
        const Rgb short_form = _hex_to_rgb(QStringLiteral(" #abc "));
        QCOMPARE(short_form.r, 0xaa);
        QCOMPARE(short_form.g, 0xbb);
        QCOMPARE(short_form.b, 0xcc);
        // Five digits fit neither the short nor the long form, so the fallback colour is returned.
        const Rgb bad = _hex_to_rgb(QStringLiteral("#12345"));
        QCOMPARE(bad.r, 210);
    }

    void kind_labels() {
        QCOMPARE(label_kind(QStringLiteral("expense")), QStringLiteral("Ausgabe"));
        QCOMPARE(label_kind(QStringLiteral("income")), QStringLiteral("Einnahme"));
        QCOMPARE(label_kind(QStringLiteral("neutral")), QStringLiteral("Neutral"));
        // An unknown kind is shown as it is, so it stays visible instead of turning blank.
        QCOMPARE(label_kind(QStringLiteral("other")), QStringLiteral("other"));
        QCOMPARE(label_kind(QVariant()), QString());
    }

    // The default range runs from 1 January of the clock's year to the clock's current day, so the
    // fixed date makes both ends predictable.
    void default_range_follows_clock() {
        appclock::set_fixed(QDateTime(QDate(2026, 3, 15), QTime(9, 30)));
        QCOMPARE(default_from_qdate(), QDate(2026, 1, 1));
        QCOMPARE(default_to_qdate(), QDate(2026, 3, 15));
        // The fixed time is shared state; without this reset the last comparison would still see
        // 15 March 2026.
        appclock::reset();
        QCOMPARE(default_to_qdate(), QDate::currentDate());
    }
};

QTEST_GUILESS_MAIN(TestFormatting)
#include "test_formatting.moc"
