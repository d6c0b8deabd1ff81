// Ranks of texts for sorting: folded on one thread or in slices side by side,
// equal texts get equal ranks and the ranks follow text::compare_code_points of
// the folded (or stored) texts.
#include "app/text.h"
#include "app/ui/main_window/text_ranks.h"

#include <QtTest>

#include <algorithm>

namespace {

// Texts that sort apart only by case, by code points beyond the BMP, by a prefix
// or a long shared beginning, by "ß" or umlauts; many repeated, some as separate copies.
std::vector<QString> varied_texts(int count, const QString& beginning = QString()) {
    const QStringList pieces = {QStringLiteral("Miete Wohnung"),
                                QStringLiteral("miete"),
                                QStringLiteral("MIETE"),
                                QString(),
                                QStringLiteral("Straße"),
                                QStringLiteral("STRASSE"),
                                QString::fromUtf16(u"\U0001F600 Smiley"),
                                QString::fromUtf16(u"\uFF21 breit"),
                                QString::fromUtf16(u"\uE000"),
                                QStringLiteral("Äpfel"),
                                QStringLiteral("äpfel"),
                                QStringLiteral("SEPA-Lastschrift Referenz 0000000")};
    std::vector<QString> texts;
    for (int i = 0; i < count; ++i) {
        const QString piece = beginning + pieces.at(i % pieces.size());
        if (i % 3 == 0) {
            texts.push_back(piece);  // shared
        } else if (i % 3 == 1) {
            texts.emplace_back(piece.constData(), piece.size());  // an equal copy
        } else {
            texts.push_back(piece + QString::number((i * 7919) % (count / 2 + 1)));
        }
    }
    return texts;
}

// The reference: each value's rank among the distinct keys in code point order.
std::vector<quint32> plain_ranks(const std::vector<QString>& values, bool fold) {
    std::vector<QString> keys;
    for (const QString& value : values) keys.push_back(fold ? text::case_fold(value) : value);
    std::vector<QString> distinct = keys;
    std::sort(distinct.begin(), distinct.end(),
              [](const QString& a, const QString& b) { return text::compare_code_points(a, b) < 0; });
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::vector<quint32> ranks;
    for (const QString& key : keys) {
        const auto at = std::lower_bound(distinct.begin(), distinct.end(), key, [](const QString& a, const QString& b) {
            return text::compare_code_points(a, b) < 0;
        });
        ranks.push_back(quint32(at - distinct.begin()));
    }
    return ranks;
}

}  // namespace

class TestTextRanks : public QObject {
    Q_OBJECT
private slots:
    void ranks_follow_the_code_points_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("fold");
        QTest::addColumn<int>("slices");
        QTest::addColumn<QString>("beginning");
        QTest::newRow("one thread, folded") << 3000 << true << 1 << QString();
        QTest::newRow("two slices, as stored") << 3000 << false << 2 << QString();
        QTest::newRow("three slices, folded") << 3001 << true << 3 << QString();
        QTest::newRow("five slices, folded") << 2999 << true << 5 << QString();
        QTest::newRow("eight slices, as stored") << 4000 << false << 8 << QString();
        QTest::newRow("more slices than texts") << 5 << true << 8 << QString();
        QTest::newRow("none") << 0 << true << 3 << QString();
        QTest::newRow("as the machine suits") << 70000 << true << 0 << QString();
        QTest::newRow("a long shared beginning, four slices")
            << 5000 << true << 4 << QStringLiteral("Buchung Referenz 2024 ");
    }

    void ranks_follow_the_code_points() {
        QFETCH(int, count);
        QFETCH(bool, fold);
        QFETCH(int, slices);
        QFETCH(QString, beginning);
        const std::vector<QString> values = varied_texts(count, beginning);
        std::vector<quint32> ranks;
        const quint32 distinct = text_ranks(values, fold, ranks, size_t(slices));
        const std::vector<quint32> expected = plain_ranks(values, fold);
        QCOMPARE(ranks, expected);
        QCOMPARE(distinct, expected.empty() ? 0u : *std::max_element(expected.begin(), expected.end()) + 1);
    }

    // Values given in parts of uneven sizes, an empty one among them: the same ranks
    // as the values in one list.
    void ranks_of_parts_follow_the_code_points() {
        const std::vector<QString> values = varied_texts(3000);
        std::vector<quint32> ranks(values.size());
        std::vector<std::span<const QString>> value_parts;
        std::vector<std::span<quint32>> rank_parts;
        size_t first = 0;
        for (const size_t size : {size_t(0), size_t(1000), size_t(17), size_t(1983)}) {
            value_parts.emplace_back(values.data() + first, size);
            rank_parts.emplace_back(ranks.data() + first, size);
            first += size;
        }
        const quint32 distinct = text_ranks(value_parts, true, rank_parts);
        const std::vector<quint32> expected = plain_ranks(values, true);
        QCOMPARE(ranks, expected);
        QCOMPARE(distinct, *std::max_element(expected.begin(), expected.end()) + 1);
    }

    // Each character of Latin-1 and beyond, alone and before others, folds as
    // text::case_fold folds it: equal folded texts share a rank, the others keep apart.
    void folds_each_character_as_case_fold() {
        std::vector<QString> values;
        for (char16_t unit = 1; unit < 0x250; ++unit) {
            const QString character(QChar{unit});
            values.push_back(character);
            values.push_back(character + QStringLiteral("x"));
            values.push_back(QStringLiteral("A") + character + QString(QChar{char16_t(0x24F - unit + 1)}));
        }
        for (const int slices : {1, 4}) {
            std::vector<quint32> ranks;
            const quint32 distinct = text_ranks(values, true, ranks, size_t(slices));
            const std::vector<quint32> expected = plain_ranks(values, true);
            QCOMPARE(ranks, expected);
            QCOMPARE(distinct, *std::max_element(expected.begin(), expected.end()) + 1);
        }
    }

    // Every other character of the BMP and some beyond it, alone and between others:
    // the ranks' own folding into one buffer and text::case_fold give the same order.
    void folds_each_character_beyond_latin_as_case_fold() {
        std::vector<QString> values;
        for (char32_t code = 0x250; code < 0x10480; ++code) {
            if ((code >= 0xD800 && code <= 0xDFFF) || (code > 0xFFFF && code < 0x10400)) continue;
            const QString character = QString::fromUcs4(&code, 1);
            values.push_back(character);
            values.push_back(QStringLiteral("A") + character + QString(QChar{char16_t(0x24F + code % 0x100)}));
        }
        for (const int slices : {1, 4}) {
            std::vector<quint32> ranks;
            const quint32 distinct = text_ranks(values, true, ranks, size_t(slices));
            const std::vector<quint32> expected = plain_ranks(values, true);
            QCOMPARE(ranks, expected);
            QCOMPARE(distinct, *std::max_element(expected.begin(), expected.end()) + 1);
        }
    }

    // Texts that fold alike beyond Latin-1 share a rank; the others keep apart, in
    // the order text::casefold_compare gives them.
    void ranks_of_texts_beyond_latin1_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("capital and small sharp s")
            << QString::fromUtf16(u"STRA\u1E9EE") << QString::fromUtf16(u"stra\u00DFe");
        QTest::newRow("sharp s and ss") << QString::fromUtf16(u"\u1E9E") << QStringLiteral("SS");
        QTest::newRow("final and small sigma") << QString::fromUtf16(u"\u03C2") << QString::fromUtf16(u"\u03A3");
        QTest::newRow("micro sign and mu") << QString::fromUtf16(u"\u00B5") << QString::fromUtf16(u"\u039C");
        QTest::newRow("Cyrillic cases") << QString::fromUtf16(u"\u0416\u0443\u043A")
                                        << QString::fromUtf16(u"\u0436\u0423\u041A");
        QTest::newRow("ligature and letters") << QString::fromUtf16(u"\uFB00") << QStringLiteral("FF");
        QTest::newRow("Kelvin sign and k") << QString::fromUtf16(u"\u212A") << QStringLiteral("k");
        QTest::newRow("Deseret cases") << QString::fromUtf16(u"\U00010400") << QString::fromUtf16(u"\U00010428");
        QTest::newRow("Greek apart from Latin") << QString::fromUtf16(u"\u03B1") << QStringLiteral("a");
        QTest::newRow("Cyrillic apart from Latin") << QString::fromUtf16(u"\u0430") << QStringLiteral("a");
        QTest::newRow("ligature apart from one f") << QString::fromUtf16(u"\uFB00") << QStringLiteral("f");
        QTest::newRow("beyond the BMP after U+FFFD")
            << QString::fromUtf16(u"\U00010428") << QString::fromUtf16(u"\uFFFD");
    }
    void ranks_of_texts_beyond_latin1() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        const int order = text::casefold_compare(a, b);
        for (const int slices : {1, 2}) {
            std::vector<quint32> ranks;
            text_ranks({a, b}, true, ranks, size_t(slices));
            QCOMPARE(ranks.size(), size_t(2));
            QCOMPARE(ranks[0] < ranks[1], order < 0);
            QCOMPARE(ranks[0] == ranks[1], order == 0);
            QCOMPARE(ranks[0] > ranks[1], order > 0);
        }
    }
};

QTEST_GUILESS_MAIN(TestTextRanks)
#include "test_text_ranks.moc"
