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
};

QTEST_GUILESS_MAIN(TestTextRanks)
#include "test_text_ranks.moc"
