// White space, case folding, code-point order and the stored JSON text.
#include "app/json_text.h"
#include "app/text.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <vector>

// Fixes exact results of the text helpers and the JSON writer. Where many inputs share one check,
// a slot ending in _data supplies the rows and the slot of the same name runs once per row.
class TestText : public QObject {
    Q_OBJECT
private slots:
    void trim_and_collapse() {
        // The no-break space and the ideographic space lie outside ASCII but count as white space,
        // so trim has to take them off the ends together with blanks, tabs and line ends.
        const QString nbsp = QString(QChar(0x00A0));
        const QString ideographic = QString(QChar(0x3000));
        QCOMPARE(text::trim(nbsp + QStringLiteral(" \t a b \n") + ideographic), QStringLiteral("a b"));
        // The control characters 0x1C and 0x1F count as white space here as well.
        QCOMPARE(text::trim(QStringLiteral("\x1c"
                                           "x"
                                           "\x1f")),
                 QStringLiteral("x"));
        QCOMPARE(text::trim(QString(QChar(0x200B)) + "x"), QString(QChar(0x200B)) + "x");  // zero width is no space
        // A run of mixed white space becomes one blank and the ends lose theirs. The two blanks
        // and the no-break space before "42" form a single run.
        QCOMPARE(text::collapse_whitespace(QStringLiteral("  REWE \t\n Markt  ") + nbsp + "42 "),
                 QStringLiteral("REWE Markt 42"));
        QVERIFY(text::is_blank(QStringLiteral(" \t")));
        // A null string is blank just as an empty one is.
        QVERIFY(text::is_blank(QString()));
        QVERIFY(!text::is_blank(QStringLiteral(" x ")));
    }

    void folding() {
        // The sharp s folds to two letters, so the result can be longer than the input: 6 letters
        // become 7. Code that folds in place or reserves the input's length would break on this.
        QCOMPARE(text::case_fold(QStringLiteral("Straße")), QStringLiteral("strasse"));
        QCOMPARE(text::case_fold(QStringLiteral("ÄÖÜ")), QStringLiteral("äöü"));
        QCOMPARE(text::case_fold(QStringLiteral("ABC")), QStringLiteral("abc"));
        QCOMPARE(text::casefold_compare(QStringLiteral("STRASSE"), QStringLiteral("straße")), 0);
        QCOMPARE(text::lower(QStringLiteral("ÄBC")), QStringLiteral("äbc"));
    }

    // Full case folding beyond Latin-1: letters that fold to several, to a letter of
    // another block or, outside the BMP, to a pair of surrogates. Appending the
    // folding gives the same units after what the buffer held.
    void folding_beyond_latin1_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("capital sharp s") << QString::fromUtf16(u"STRA\u1E9EE") << QStringLiteral("strasse");
        QTest::newRow("long s") << QString::fromUtf16(u"\u017F") << QStringLiteral("s");
        // The capital sigma and the final sigma both fold to the ordinary small one, so the last
        // letter changes although it is lower case already.
        QTest::newRow("Greek, final sigma") << QString::fromUtf16(u"\u03A3\u039F\u03A6\u039F\u03C2")
                                            << QString::fromUtf16(u"\u03C3\u03BF\u03C6\u03BF\u03C3");
        QTest::newRow("micro sign") << QString::fromUtf16(u"5 \u00B5m") << QString::fromUtf16(u"5 \u03BCm");
        QTest::newRow("Cyrillic") << QString::fromUtf16(u"\u0416\u0423\u041A \u0401")
                                  << QString::fromUtf16(u"\u0436\u0443\u043A \u0451");
        QTest::newRow("ligatures") << QString::fromUtf16(u"\uFB01le \uFB03") << QStringLiteral("file ffi");
        QTest::newRow("Kelvin sign") << QString::fromUtf16(u"\u212A") << QStringLiteral("k");
        // One unit becomes two: a plain i followed by the combining dot above.
        QTest::newRow("dotted capital I") << QString::fromUtf16(u"\u0130") << QString::fromUtf16(u"i\u0307");
        QTest::newRow("n after apostrophe") << QString::fromUtf16(u"\u0149") << QString::fromUtf16(u"\u02BCn");
        // For these letters folding goes towards the capitals, so it cannot be replaced by turning
        // the text to lower case.
        QTest::newRow("Cherokee folds to capitals") << QString::fromUtf16(u"\uAB70") << QString::fromUtf16(u"\u13A0");
        // Both letters are surrogate pairs in UTF-16. Folding unit by unit would leave them
        // unchanged, so the pair has to be read as one code point.
        QTest::newRow("Deseret") << QString::fromUtf16(u"\U00010400") << QString::fromUtf16(u"\U00010428");
        QTest::newRow("Latin-1 beside Greek")
            << QString::fromUtf16(u"Stra\u00DFe \u03A9") << QString::fromUtf16(u"strasse \u03C9");
    }
    void folding_beyond_latin1() {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(text::case_fold(text), folded);
        QCOMPARE(text::casefold_compare(text, folded), 0);
        // The buffer starts with one unit of its own, so an append that overwrote or cleared it
        // would show in the comparison below.
        std::vector<char16_t> units = {u'x'};
        text::append_case_fold(text, units);
        // The vector has no terminating zero, so the length is passed along. QChar and char16_t
        // are both one 16-bit unit, which lets the buffer be read as QChar.
        QCOMPARE(QString(reinterpret_cast<const QChar*>(units.data()), qsizetype(units.size())),
                 QStringLiteral("x") + folded);
    }

    void code_point_order() {
        // Code points decide, not the alphabet of a language: z is 0x7A and ä is 0xE4. In the next
        // line B (0x42) comes before a (0x61) for the same reason.
        QVERIFY(text::compare_code_points(QStringLiteral("z"), QStringLiteral("ä")) < 0);
        QVERIFY(text::compare_code_points(QStringLiteral("Birne"), QStringLiteral("apfel")) < 0);
        // U+FFFD is below U+1F600 although its UTF-16 unit is above the surrogates.
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
        QVERIFY(text::compare_code_points(QString(QChar(0xFFFD)), emoji) < 0);
        QVERIFY(text::compare_code_points(emoji, QString(QChar(0xFFFD))) > 0);
        QCOMPARE(text::compare_code_points(QStringLiteral("ab"), QStringLiteral("ab")), 0);
        QVERIFY(text::compare_code_points(QStringLiteral("ab"), QStringLiteral("abc")) < 0);
        // The emoji takes two UTF-16 units, so the string has a size of 3 but a length of 2 code
        // points.
        QCOMPARE(text::code_point_length(emoji + "a"), 2);
    }

    void float_repr_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << 1.0 << "1.0";
        QTest::newRow("negative") << -12.5 << "-12.5";
        QTest::newRow("tenth") << 0.1 << "0.1";
        // The sum is not the double nearest to 0.3, so 17 digits are needed to tell the two apart.
        // Shorter texts such as "0.1" suffice where they already name the double.
        QTest::newRow("sum") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("cents") << -1234.56 << "-1234.56";
        // The rows around here pin the switch of notation: 1e-4 and 1e15 are written out, 1e-5 and
        // 1e16 get an exponent, with at least two digits and a sign.
        QTest::newRow("1e-4 fixed") << 0.0001 << "0.0001";
        QTest::newRow("1e-5 exponent") << 0.00001 << "1e-05";
        QTest::newRow("1e15 fixed") << 1e15 << "1000000000000000.0";
        QTest::newRow("1e16 exponent") << 1e16 << "1e+16";
        QTest::newRow("mantissa exponent") << 1.5e300 << "1.5e+300";
        // The sign of a negative zero is kept, although -0.0 == 0.0 holds for the numbers.
        QTest::newRow("negative zero") << -0.0 << "-0.0";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("small") << 1.2345e-7 << "1.2345e-07";
    }
    void float_repr() {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(json_text::float_repr(value), expected);
    }

    void dump_keeps_order_and_separators() {
        using json_text::Array;
        using json_text::Object;
        // Members come out in the order given here, which is not alphabetical. The integer 3 is
        // written without a fraction, while doubles go through the form checked in float_repr.
        const json_text::Value v = Object{
            {QStringLiteral("start_tab"), QStringLiteral("start")},
            {QStringLiteral("flag"), true},
            {QStringLiteral("n"), nullptr},
            {QStringLiteral("amount"), -12.5},
            {QStringLiteral("count"), 3},
            {QStringLiteral("list"), Array{QStringLiteral("party_iban"), QStringLiteral("party_bic")}},
            {QStringLiteral("empty"), Array{}},
            {QStringLiteral("nested"), Object{}},
            {QStringLiteral("text"), QStringLiteral("Müller \"Büro\"\\\n\t\x01€")},
        };
        QCOMPARE(json_text::dump(v),
                 QStringLiteral("{\"start_tab\": \"start\", \"flag\": true, \"n\": null, \"amount\": -12.5, "
                                "\"count\": 3, \"list\": [\"party_iban\", \"party_bic\"], \"empty\": [], "
                                "\"nested\": {}, \"text\": \"Müller \\\"Büro\\\"\\\\\\n\\t\\u0001€\"}"));
        // Standard JSON has no such numbers; dump writes them as bare words and neither fails nor
        // puts null.
        QCOMPARE(json_text::dump(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("NaN"));
        QCOMPARE(json_text::dump(-std::numeric_limits<double>::infinity()), QStringLiteral("-Infinity"));
    }
};

QTEST_GUILESS_MAIN(TestText)
#include "test_text.moc"
