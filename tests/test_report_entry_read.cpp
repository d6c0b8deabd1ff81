// The entry read of the evaluations (visit_report_entries), on one statement and on
// several over ranges of ids, against the full entry read: the same entries in the
// same order, with the same amounts to the bit, categories and filtered dates.
#include "app/database.h"
#include "app/reporting.h"
#include "app/reporting/period_buckets.h"
#include "reporting_fixture.h"
#include "support/test_support.h"

#include <QtTest>

#include <bit>
#include <cstdint>
#include <map>
#include <memory>
#include <random>

using namespace reporting_fixture;

namespace {

// One visited entry with its values copied out. The view hands over several fields as pointers, so
// the copies let the entries be compared after the visit has ended.
struct Seen {
    qint64 id = 0;
    double amount = 0.0;
    std::optional<qint64> category_id;
    QString kind;
    QString path;
    QString level3;
    bool is_split = false;
    QString date;
};

// The view gives a date either as a number or, when the number is negative, as the text it was
// stored as. Both become one string here, with "-" for no date.
QString date_of(const reporting::ReportEntryView& entry) {
    if (entry.date_number >= 0) return QString::number(entry.date_number);
    return entry.date_text ? *entry.date_text : QStringLiteral("-");
}

// Collects the entries in the order of the visit, so the comparison covers the order too. A
// missing or empty kind becomes "neutral" and a missing third level "-", to match the values the
// full read is compared with.
std::vector<Seen> visited(const reporting::BookingFilter& filter) {
    std::vector<Seen> seen;
    reporting::visit_report_entries(filter, [&](const reporting::ReportEntryView& entry) {
        const auto& kind = *entry.category_kind;
        seen.push_back({entry.transaction_id, entry.amount, entry.category_id,
                        kind && !kind->isEmpty() ? *kind : QStringLiteral("neutral"), *entry.category_path,
                        entry.level3_name->value_or(QStringLiteral("-")), entry.is_split, date_of(entry)});
    });
    return seen;
}

struct Dates {
    std::optional<QString> booking;
    std::optional<QString> value;
};

// Works out the date an entry should carry from what was stored. By value date, a booking without
// one falls back to its booking date; without either date the result is "-". Text that gives no
// number stays as it is, as in date_of.
QString expected_date(const Dates& dates, bool by_value) {
    const std::optional<QString>& filtered = by_value && dates.value ? dates.value : dates.booking;
    if (!filtered) return QStringLiteral("-");
    const qint64 number = reporting::_numeric_date(*filtered);
    return number >= 0 ? QString::number(number) : *filtered;
}

}  // namespace

// The database is filled once in initTestCase and shared by the tests, so a test that adds a
// booking has to remove it again.
class TestReportEntryRead : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void entries_match_the_full_read_data();
    void entries_match_the_full_read();
    void summaries_do_not_depend_on_the_statements();

private:
    // Held as a member so that the data folder lasts from initTestCase through all tests.
    std::unique_ptr<test_support::DataFolder> folder_;
    // The dates as they were written, by booking id. They give an expected date that depends on
    // neither of the two reads.
    std::map<qint64, Dates> dates_;
    qint64 second_account_ = 0;
};

void TestReportEntryRead::initTestCase() {
    folder_ = std::make_unique<test_support::DataFolder>();
    second_account_ =
        database::execute(QStringLiteral("INSERT INTO accounts (name) VALUES (?)"), {QStringLiteral("Tagesgeld")});
    const qint64 wohnen = add_category(QStringLiteral("Wohnen Test"), QStringLiteral("expense"));
    const qint64 miete = add_category(QStringLiteral("Miete"), QStringLiteral("expense"), wohnen);
    const qint64 kalt = add_category(QStringLiteral("Kaltmiete"), QStringLiteral("expense"), miete);
    const qint64 lohn = add_category(QStringLiteral("Lohn Test"), QStringLiteral("income"));
    const qint64 umbuchung = add_category(QStringLiteral("Umbuchung Test"), QStringLiteral("neutral"));
    // The parent id is not one of the categories added here, which covers a path whose parent
    // cannot be found.
    const qint64 orphan = add_category(QStringLiteral("Waise Test"), QStringLiteral("expense"), 987000);
    // Bookings and parts may name a category that does not exist.
    const qint64 missing = 987654;
    const std::vector<qint64> categories{wohnen, miete, kalt, lohn, umbuchung, orphan, missing};

    // A fixed seed repeats the same sequence of numbers in every run, so a failure can be
    // reproduced.
    std::mt19937 rng(815);
    const qint64 import_id = add_import();
    auto conn = database::get_connection();
    std::vector<qint64> ids;
    for (int i = 0; i < 400; ++i) {
        // Few days, so that many bookings share one and the ids decide their order.
        const QDate day = QDate(2024, 1, 1).addDays(std::uniform_int_distribution<int>(0, 40)(rng));
        Dates dates;
        // Of every eleven bookings, shapes 0 to 6 have both dates, 7 to 9 just the booking date,
        // and 10 has no date at all.
        const int shape = i % 11;
        if (shape != 10) dates.booking = day.toString(Qt::ISODate);
        // The value date is up to five days later, so a date range can select different bookings
        // depending on the basis.
        if (shape < 7) dates.value = day.addDays(std::uniform_int_distribution<int>(0, 5)(rng)).toString(Qt::ISODate);
        // The upper limit is included, so with seven categories pick runs from 0 to 7, and 7
        // stands for a booking without a category.
        const int pick = std::uniform_int_distribution<int>(0, int(categories.size()))(rng);
        const double amount = double(std::uniform_int_distribution<int>(-90000, 90000)(rng)) / 100.0;
        const qint64 id = conn.execute(
            QStringLiteral("INSERT INTO transactions (import_id, account_id, booking_date, value_date, amount,"
                           " currency, category_id, manual_changed, duplicate_hash) VALUES (?, ?, ?, ?, ?, 'EUR', ?,"
                           " 0, ?)"),
            {import_id, i % 3 == 0 ? QVariant(second_account_) : QVariant(1), opt(dates.booking), opt(dates.value),
             amount, pick < int(categories.size()) ? QVariant(categories[size_t(pick)]) : QVariant(),
             QStringLiteral("read-%1").arg(i)});
        dates_[id] = dates;
        ids.push_back(id);
        // Every seventh booking is split, from i = 0 to 399, which makes 58 of them.
        if (i % 7 == 0) {
            // Parts stored out of their order.
            for (int part : {3, 1, 2}) {
                // A third of the amount is mostly no whole number of cents, which makes
                // differences in the last bits possible. The categories rotate: pick 7 with part 3
                // gives 10 % 7 = 3, the income category.
                conn.execute(QStringLiteral("INSERT INTO transaction_splits (transaction_id, split_order,"
                                            " category_id, amount) VALUES (?, ?, ?, ?)"),
                             {id, part, categories[size_t((pick + part) % int(categories.size()))], amount / 3.0});
            }
            // The category of a split booking is cleared, so its categories come from the parts.
            conn.execute(QStringLiteral("UPDATE transactions SET category_id = NULL WHERE id = ?"), {id});
        }
    }
    // A gap in the ids: the ranges of a parallel read are uneven.
    conn.execute(QStringLiteral("DELETE FROM transactions WHERE id BETWEEN ? AND ? AND id NOT IN"
                                " (SELECT transaction_id FROM transaction_splits)"),
                 {ids[100], ids[180]});
    // The deletion spans 81 ids and keeps the 11 split ones, so 70 bookings go. Their dates stay
    // in dates_ but are not looked up, as the lookups start from entries that were read.
    conn.commit();
}

// Sets the number back after each test and each data row, even after a failed check, so a number
// chosen by one row does not reach the next.
void TestReportEntryRead::cleanup() { reporting::_set_report_entry_read_threads(0); }

// Three thread numbers, two date bases and four selections make 24 rows; the empty selection is
// added on its own.
void TestReportEntryRead::entries_match_the_full_read_data() {
    QTest::addColumn<QString>("basis");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("account");  // 0 all, 2 the second account
    QTest::addColumn<int>("threads");
    QTest::addColumn<bool>("text_date");  // with one booking whose date is not plain ISO
    for (int threads : {1, 3, 8}) {
        for (const char* basis : {"value", "booking"}) {
            const QByteArray name = QByteArray(basis) + " threads " + QByteArray::number(threads);
            QTest::newRow(name + " all") << basis << ""
                                         << "" << 0 << threads << false;
            QTest::newRow(name + " range") << basis << "2024-01-10"
                                           << "2024-01-25" << 0 << threads << false;
            // The 2 is a marker, not an account id; the test replaces it with the id of the second
            // account.
            QTest::newRow(name + " open end account") << basis << "2024-01-20"
                                                      << "" << 2 << threads << false;
            QTest::newRow(name + " text date") << basis << ""
                                               << "" << 0 << threads << true;
        }
    }
    // The bookings all lie in 2024, so several statements run here and find nothing.
    QTest::newRow("nothing selected") << "value"
                                      << "2030-01-01"
                                      << "" << 0 << 3 << false;
}

void TestReportEntryRead::entries_match_the_full_read() {
    QFETCH(QString, basis);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, account);
    QFETCH(int, threads);
    QFETCH(bool, text_date);
    std::optional<qint64> text_booking;
    if (text_date) {
        Booking b;
        b.booking_date = QStringLiteral("2024-01-12 08:00");
        b.value_date = QStringLiteral("2024-01-13T09:00");
        b.amount = -1.25;
        text_booking = add_booking(b);
        // The expected date is looked up with at, which throws for an unknown id, so the extra
        // booking has to be entered here as well.
        dates_[*text_booking] = Dates{b.booking_date, b.value_date};
    }
    reporting::BookingFilter filter;
    // An empty string in the row means no limit, so the filter field stays unset.
    if (!from.isEmpty()) filter.date_from = from;
    if (!to.isEmpty()) filter.date_to = to;
    if (account == 2) filter.account_id = second_account_;
    filter.date_basis = basis;

    // Has to come before the read it is meant to affect.
    reporting::_set_report_entry_read_threads(threads);
    const std::vector<Seen> seen = visited(filter);
    const auto entries = reporting::_expanded_entries(filter);
    // The extra booking goes after both reads and before the first check. A failed QCOMPARE
    // returns at once, and a booking left behind would then turn up in later rows.
    if (text_booking) database::execute(QStringLiteral("DELETE FROM transactions WHERE id = ?"), {*text_booking});
    QCOMPARE(seen.size(), entries.size());
    // Two empty lists would agree without proving anything, so a row must find entries unless it
    // is the one that selects nothing.
    QVERIFY(!seen.empty() || from == QLatin1String("2030-01-01"));
    for (size_t i = 0; i < seen.size(); ++i) {
        const Seen& s = seen[i];
        const reporting::ReportEntry& e = entries[i];
        const QString where = QStringLiteral("entry %1 (booking %2)").arg(i).arg(e.transaction_id);
        QVERIFY2(s.id == e.transaction_id, qPrintable(where));
        // Compares the bits, since == would also accept 0.0 against -0.0.
        QVERIFY2(std::bit_cast<std::uint64_t>(s.amount) == std::bit_cast<std::uint64_t>(e.amount), qPrintable(where));
        QVERIFY2(s.category_id == e.category_id, qPrintable(where));
        QCOMPARE(s.kind, e.category_kind);
        QCOMPARE(s.path, e.category_path);
        QCOMPARE(s.level3, e.level3_name.value_or(QStringLiteral("-")));
        QCOMPARE(s.is_split, e.is_split);
        // The date is checked against what was stored, not against the full read.
        QCOMPARE(s.date, expected_date(dates_.at(e.transaction_id), basis == QLatin1String("value")));
    }
    if (text_booking) dates_.erase(*text_booking);
}

// Two periods are summed in one call, an open one at level 3 and a limited one at level 2. The
// result for each must be the same with one thread as with five.
void TestReportEntryRead::summaries_do_not_depend_on_the_statements() {
    const std::vector<reporting::SummaryPeriod> periods{
        {std::nullopt, std::nullopt, 3}, {QStringLiteral("2024-01-05"), QStringLiteral("2024-01-31"), 2}};
    reporting::_set_report_entry_read_threads(1);
    const auto one = reporting::category_summaries(periods, std::nullopt, QStringLiteral("value"));
    reporting::_set_report_entry_read_threads(5);
    const auto five = reporting::category_summaries(periods, std::nullopt, QStringLiteral("value"));
    QCOMPARE(one.size(), five.size());
    for (size_t p = 0; p < one.size(); ++p) {
        QCOMPARE(one[p].size(), five[p].size());
        QVERIFY(!one[p].empty());
        // Rows are compared by position, so their order must match too.
        for (size_t r = 0; r < one[p].size(); ++r) {
            QCOMPARE(one[p][r].category_name, five[p][r].category_name);
            QCOMPARE(one[p][r].booking_count, five[p][r].booking_count);
            // Adding doubles in another order can change the last bits of a sum, above all with
            // the split amounts. Equal bits therefore show that the totals do not depend on how
            // the read was divided.
            QVERIFY(std::bit_cast<std::uint64_t>(one[p][r].total_amount) ==
                    std::bit_cast<std::uint64_t>(five[p][r].total_amount));
        }
    }
}

QTEST_GUILESS_MAIN(TestReportEntryRead)
#include "test_report_entry_read.moc"
