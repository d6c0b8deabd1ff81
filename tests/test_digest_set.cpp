// The duplicate check's digest set against std::set: the all-zero digest that
// marks free slots, clustered digests that wrap around the array, and growth
// beyond the expected size.
#include "app/import_service/digest_set.h"

#include <QtTest>

#include <random>
#include <set>

using import_service::DigestSet;
using import_service::sha256::Digest;

class TestDigestSet : public QObject {
    Q_OBJECT
private slots:
    void agrees_with_std_set_data() {
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("clustered");
        QTest::newRow("sized up front") << 5000 << 5000 << false;
        QTest::newRow("grows") << 1 << 5000 << false;
        QTest::newRow("same start, wrapping") << 8 << 40 << true;
    }
    void agrees_with_std_set() {
        QFETCH(int, expected);
        QFETCH(int, count);
        QFETCH(bool, clustered);
        std::mt19937_64 random(7);
        DigestSet set{size_t(expected)};
        std::set<Digest> reference;
        auto make = [&](int i) {
            Digest digest{};
            if (clustered) {
                // The first eight bytes pick the slot: all start at the last one.
                std::memset(digest.data(), 0xff, 8);
                digest[31] = std::uint8_t(i + 1);
            } else {
                for (auto& byte : digest) byte = std::uint8_t(random());
            }
            return digest;
        };
        std::vector<Digest> inserted;
        const Digest zero{};
        QVERIFY(!set.contains(zero));
        for (int i = 0; i < count; ++i) {
            const Digest digest = (i == count / 2) ? zero : make(i);
            QCOMPARE(set.insert(digest), reference.insert(digest).second);
            inserted.push_back(digest);
            // Every third one again: refused as known.
            if (i % 3 == 0) QVERIFY(!set.insert(inserted[size_t(i / 2)]));
        }
        QCOMPARE(set.size(), reference.size());
        for (const Digest& digest : inserted) QVERIFY(set.contains(digest));
        QVERIFY(set.contains(zero));
        for (int i = 0; i < 200; ++i) {
            const Digest other = make(count + 1000 + i);
            QCOMPARE(set.contains(other), reference.count(other) == 1);
        }
    }
};

QTEST_MAIN(TestDigestSet)
#include "test_digest_set.moc"
