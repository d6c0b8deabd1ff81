/*
 * Checks that the ways of reading bookings, split parts and category totals agree with each other
 * and with plain SQL on a fresh database. Tests that read bookings create a DataFolder first, fill
 * it through the fixture helpers and then call the reporting functions. list_transactions serves
 * as the reference for the reads by id, the ids-only listing and the one-field visits, and its own
 * order is held against an ORDER BY. Numbers of statements come from a trace callback that
 * initTestCase hooks into connections opened later; its counter is global and runs only inside
 * statements_run_by.
 */
#include "app/database.h"
#include "app/reporting.h"
#include "app/transactions_columns.h"
#include "reporting_fixture.h"
#include "support/test_support.h"

#include <QtTest>

#include <QScopeGuard>

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>
#include <set>

using namespace reporting_fixture;

namespace {

// Counts the statements SQLite starts on every connection opened while armed.
int g_statements = 0;
// Set only while statements_run_by runs its function, so the statements that create and fill the
// database are traced but not counted.
bool g_counting = false;

// SQLite calls this when a prepared statement begins to run, so running one prepared statement
// twice counts twice. That is what makes a query per booking visible.
int count_statement(unsigned, void*, void*, void*) {
    if (g_counting) ++g_statements;
    return 0;
}

// Has the shape of an SQLite extension entry point and is called for each new connection. Any
// result other than SQLITE_OK would make the opening of that connection fail.
int trace_new_connection(sqlite3* db, char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, count_statement, nullptr);
    return SQLITE_OK;
}

// Starts from zero on each call and gives the number of statements begun during `fn`. Calls must
// not be nested: the inner one would reset the counter and switch the counting off for the rest of
// the outer one.
template <typename Fn>
int statements_run_by(Fn&& fn) {
    g_statements = 0;
    g_counting = true;
    fn();
    g_counting = false;
    return g_statements;
}

// Gives the first match, or null when there is none; an empty `kind` accepts both kinds of a name.
// The pointer leads into `rows`, so it must not be kept after the vector is gone.
const reporting::CategorySummaryRow* find_row(const std::vector<reporting::CategorySummaryRow>& rows,
                                              const QString& name, const QString& kind = QString()) {
    for (const auto& row : rows) {
        if (row.category_name == name && (kind.isEmpty() || row.category_kind == kind)) return &row;
    }
    return nullptr;
}

// Keeps the order of the rows, so a comparison with a list checks the sorting as well as the
// content.
QStringList names_of(const std::vector<reporting::CategorySummaryRow>& rows) {
    QStringList names;
    for (const auto& row : rows) names << row.category_name;
    return names;
}

// The order is kept, and a comparison with an expected list therefore also fails on a wrong sort.
QList<qint64> ids_of(const std::vector<reporting::TransactionRow>& rows) {
    QList<qint64> ids;
    for (const auto& row : rows) ids << row.id;
    return ids;
}

// The first field in which two rows differ; empty when they are equal.
QString first_difference(const reporting::TransactionRow& a, const reporting::TransactionRow& b) {
    // All comparisons are made when the table is built; the loop then reports the first that
    // failed, in this order. A field added to TransactionRow has to be added here, or
    // rows_by_id_equal_the_listing would not notice a difference in it. Amounts are compared
    // exactly, without a tolerance.
    const std::pair<const char*, bool> fields[] = {
        {"id", a.id == b.id},
        {"import_id", a.import_id == b.import_id},
        {"account_id", a.account_id == b.account_id},
        {"account_name", a.account_name == b.account_name},
        {"booking_date", a.booking_date == b.booking_date},
        {"value_date", a.value_date == b.value_date},
        {"party_name", a.party_name == b.party_name},
        {"party_iban", a.party_iban == b.party_iban},
        {"party_bic", a.party_bic == b.party_bic},
        {"booking_text", a.booking_text == b.booking_text},
        {"purpose", a.purpose == b.purpose},
        {"amount", a.amount == b.amount},
        {"currency", a.currency == b.currency},
        {"balance_after", a.balance_after == b.balance_after},
        {"manual_changed", a.manual_changed == b.manual_changed},
        {"category_id", a.category_id == b.category_id},
        {"category_kind", a.category_kind == b.category_kind},
        {"level1_name", a.level1_name == b.level1_name},
        {"level2_name", a.level2_name == b.level2_name},
        {"level3_name", a.level3_name == b.level3_name},
        {"category_path", a.category_path == b.category_path},
        {"split_count", a.split_count == b.split_count},
        {"category_name", a.category_name == b.category_name},
    };
    for (const auto& [name, same] : fields) {
        if (!same) return QStringLiteral("booking %1: %2").arg(a.id).arg(QLatin1String(name));
    }
    return QString();
}

}  // namespace

class TestTransactionRows : public QObject {
    Q_OBJECT
private slots:
    // Qt runs this slot before the others, so the hook is in place before a DataFolder opens its
    // first connection; connections already open would not be traced. The cast is there because
    // SQLite takes entry points as functions without parameters.
    void initTestCase() { sqlite3_auto_extension(reinterpret_cast<void (*)()>(trace_new_connection)); }
    void empty_database_gives_empty_results();
    void two_queries_whatever_the_number_of_bookings();
    void date_column_expression();
    void rollup_names_data();
    void rollup_names();
    void level_names_and_paths();
    void split_category_texts();
    void split_booking_counted_once_per_group();
    void level_rollups();
    void same_name_with_two_kinds_gives_two_rows();
    void one_level_tree_at_level_three_equals_level_one();
    void category_filter_finds_split_parts_only_exact();
    void value_date_basis_moves_booking_to_next_month();
    void bounds_are_inclusive();
    void search_data();
    void search();
    void order_and_fallback_texts();
    void order_matches_database_order_data();
    void order_matches_database_order();
    void summary_order_and_uncategorised_row();
    void rounding_uses_binary_half_even_data();
    void rounding_uses_binary_half_even();
    void expanded_entries_fields();
    void split_lookup_beyond_parameter_limit();
    void rows_by_id_equal_the_listing();
    void ids_listed_by_a_filter_agree_with_the_listing();
    void lean_listings_agree_with_the_listing_data();
    void lean_listings_agree_with_the_listing();
    void report_entries_carry_the_filtered_date_data();
    void report_entries_carry_the_filtered_date();
};

// No bookings must lead to empty containers from each of these reads, with and without bounds. The
// look-up of split parts has to accept an empty list of ids too.
void TestTransactionRows::empty_database_gives_empty_results() {
    test_support::DataFolder folder;
    QVERIFY(reporting::list_transactions().empty());
    QVERIFY(reporting::_base_transaction_rows().empty());
    QVERIFY(reporting::_expanded_entries().empty());
    QVERIFY(reporting::category_summary().empty());
    QVERIFY(reporting::category_summary(QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"), 1).empty());
    QVERIFY(reporting::_split_rows_for_transactions({}).empty());
}

// Guards against a query per booking: the expected numbers stay the same for 3 and for 303
// bookings. A change that alters how many statements a read needs has to change these numbers
// deliberately.
void TestTransactionRows::two_queries_whatever_the_number_of_bookings() {
    test_support::DataFolder folder;
    const qint64 lebensmittel = category_id(QStringLiteral("Lebensmittel"));
    const qint64 drogerie = category_id(QStringLiteral("Drogerie"));
    // The days wrap after 28, so each date exists. Each third booking gets two parts: one split
    // booking among the first 3, and 100 more among the next 300.
    auto add_bookings = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const qint64 t =
                book(QStringLiteral("2024-01-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')), -10, lebensmittel);
            if (i % 3 == 0) {
                add_split(t, 1, lebensmittel, -4);
                add_split(t, 2, drogerie, -6);
            }
        }
    };
    const QString from = QStringLiteral("2024-01-01");
    // Nothing selected: the split look-up needs no query.
    QCOMPARE(statements_run_by([] { reporting::list_transactions(); }), 1);
    QCOMPARE(statements_run_by([&] { reporting::category_summary(from); }), 1);
    add_bookings(3);
    // One statement for the bookings and one for the parts of the split ones among them.
    QCOMPARE(statements_run_by([] { reporting::list_transactions(); }), 2);
    // The summaries' reads also take the categories once on each connection that meets one.
    QCOMPARE(statements_run_by([] { reporting::category_summary(); }), 4);
    QCOMPARE(statements_run_by([&] { reporting::category_summary(from); }), 4);
    add_bookings(300);
    QCOMPARE(statements_run_by([] { reporting::list_transactions(); }), 2);
    // The search finds no booking, so the second statement, the look-up of parts, is left out
    // again although the table is full.
    QCOMPARE(statements_run_by(
                 [&] { reporting::list_transactions({.search_text = QStringLiteral("a"), .date_from = from}); }),
             1);
    QCOMPARE(statements_run_by([] { reporting::category_summary(std::nullopt, std::nullopt, 1); }), 4);
    QCOMPARE(statements_run_by([&] { reporting::category_summary(from); }), 4);
    // Turning bookings into entries costs nothing beyond the listing: two statements with split
    // bookings in the result, one when the search in the next line selects nothing.
    QCOMPARE(statements_run_by([&] { reporting::_expanded_entries({.date_from = from}); }), 2);
    QCOMPARE(statements_run_by([] { reporting::_expanded_entries({.search_text = QStringLiteral("x")}); }), 1);
}

// Only the exact text "value" selects the value date; an empty text or another spelling falls back
// to the booking date. The expressions name the table as t, so a query that uses them has to give
// it that alias. COALESCE lets a booking without a value date count by its booking date.
void TestTransactionRows::date_column_expression() {
    QCOMPARE(reporting::_date_column_expr(QStringLiteral("value")),
             QStringLiteral("COALESCE(t.value_date, t.booking_date)"));
    QCOMPARE(reporting::_date_column_expr(QStringLiteral("booking")), QStringLiteral("t.booking_date"));
    QCOMPARE(reporting::_date_column_expr(QString()), QStringLiteral("t.booking_date"));
    QCOMPARE(reporting::_date_column_expr(QStringLiteral("Value")), QStringLiteral("t.booking_date"));
}

// The levels are passed as QVariant because a level may be absent, which has to stay apart from a
// level that is an empty text.
void TestTransactionRows::rollup_names_data() {
    QTest::addColumn<QVariant>("l1");
    QTest::addColumn<QVariant>("l2");
    QTest::addColumn<QVariant>("l3");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("expected");
    const QVariant none;
    const QVariant a(QStringLiteral("A")), b(QStringLiteral("B")), c(QStringLiteral("C"));
    // With no level and no path there is nothing to show, so the fixed text for uncategorised
    // bookings is expected.
    QTest::newRow("no category") << none << none << none << QString() << 3 << QStringLiteral("Ohne Kategorie");
    QTest::newRow("empty level1 uses path")
        << QVariant(QString()) << none << none << QStringLiteral("X") << 2 << QStringLiteral("X");
    QTest::newRow("level 1 of three") << a << b << c << QStringLiteral("A > B > C") << 1 << QStringLiteral("A");
    // Levels outside 1 to 3 are pulled to the nearest end: 0 acts as 1 here, and 9 acts as 3
    // further down.
    QTest::newRow("level 0 acts as 1") << a << b << c << QStringLiteral("A > B > C") << 0 << QStringLiteral("A");
    QTest::newRow("level 2 of three") << a << b << c << QStringLiteral("A > B > C") << 2 << QStringLiteral("A > B");
    QTest::newRow("level 3 of three") << a << b << c << QStringLiteral("A > B > C") << 3 << QStringLiteral("A > B > C");
    QTest::newRow("level 9 acts as 3") << a << b << c << QStringLiteral("A > B > C") << 9
                                       << QStringLiteral("A > B > C");
    // A category above the requested level is not padded: with only "A" present, level 3 still
    // gives "A".
    QTest::newRow("higher category keeps own name")
        << a << none << none << QStringLiteral("A") << 3 << QStringLiteral("A");
    QTest::newRow("two levels at level 3") << a << b << none << QStringLiteral("A > B") << 3 << QStringLiteral("A > B");
    // An empty second level ends the path like an absent one, so no dangling separator appears
    // after "A".
    QTest::newRow("empty level2") << a << QVariant(QString()) << none << QStringLiteral("A") << 3
                                  << QStringLiteral("A");
}

void TestTransactionRows::rollup_names() {
    QFETCH(QVariant, l1);
    QFETCH(QVariant, l2);
    QFETCH(QVariant, l3);
    QFETCH(QString, path);
    QFETCH(int, level);
    QFETCH(QString, expected);
    // Turns a null variant into an absent level, the form in which _rollup_name_from_levels takes
    // it.
    auto o = [](const QVariant& v) {
        return v.isNull() ? std::optional<QString>() : std::optional<QString>(v.toString());
    };
    QCOMPARE(reporting::_rollup_name_from_levels(o(l1), o(l2), o(l3), path, level), expected);
}

// Covers the depths a category can have and the two broken links: a parent that does not exist and
// a category that does not exist. The dates fall from t1 to t5, so the rows come back in the order
// of creation and can be addressed by index.
void TestTransactionRows::level_names_and_paths() {
    test_support::DataFolder folder;
    const qint64 freizeit = category_id(QStringLiteral("Freizeit"));
    const qint64 sport = add_category(QStringLiteral("Sport"), QStringLiteral("expense"), freizeit);
    const qint64 klettern = add_category(QStringLiteral("Klettern"), QStringLiteral("expense"), sport);
    const qint64 orphan = add_category(QStringLiteral("Waise"), QStringLiteral("income"), 9999);
    const qint64 t1 = book(QStringLiteral("2024-01-03"), -10, klettern);
    const qint64 t2 = book(QStringLiteral("2024-01-02"), -20, sport);
    const qint64 t3 = book(QStringLiteral("2024-01-01"), 30, orphan);
    const qint64 t4 = book(QStringLiteral("2023-12-31"), -5, 4242);  // category does not exist
    const qint64 t5 = book(QStringLiteral("2023-12-30"), -6);

    const auto rows = reporting::list_transactions();
    // The bookings with broken links are still listed. A join that dropped rows without a matching
    // category would lose t4 and t5 here.
    QCOMPARE(ids_of(rows), (QList<qint64>{t1, t2, t3, t4, t5}));
    QCOMPARE(rows[0].level1_name, std::optional<QString>(QStringLiteral("Freizeit")));
    QCOMPARE(rows[0].level2_name, std::optional<QString>(QStringLiteral("Sport")));
    QCOMPARE(rows[0].level3_name, std::optional<QString>(QStringLiteral("Klettern")));
    QCOMPARE(rows[0].category_path, QStringLiteral("Freizeit > Sport > Klettern"));
    QCOMPARE(rows[0].category_name, QStringLiteral("Freizeit > Sport > Klettern"));
    QCOMPARE(rows[0].category_kind, std::optional<QString>(QStringLiteral("expense")));
    QCOMPARE(rows[1].category_path, QStringLiteral("Freizeit > Sport"));
    // A category on the second level has no third name, and its path ends there.
    QVERIFY(!rows[1].level3_name);
    // A parent that no longer exists counts as no parent.
    QCOMPARE(rows[2].category_path, QStringLiteral("Waise"));
    QCOMPARE(rows[2].level1_name, std::optional<QString>(QStringLiteral("Waise")));
    QVERIFY(!rows[2].level2_name);
    // A category that does not exist: no id, no names, empty path.
    QVERIFY(!rows[3].category_id);
    QVERIFY(!rows[3].category_kind);
    QVERIFY(!rows[3].level1_name);
    QCOMPARE(rows[3].category_path, QString());
    QCOMPARE(rows[3].category_name, QString());
    // A booking that never had a category reads the same as t4, whose stored id 4242 leads
    // nowhere.
    QVERIFY(!rows[4].category_id);
    QCOMPARE(rows[4].split_count, 0);
}

// Follows how the category text of a split booking is put together. The dates fall from one
// booking to the next, so rows[0] is the first one created and rows[4] the last.
void TestTransactionRows::split_category_texts() {
    test_support::DataFolder folder;
    const qint64 lebensmittel = category_id(QStringLiteral("Lebensmittel"));
    const qint64 drogerie = category_id(QStringLiteral("Drogerie"));
    const qint64 freizeit = category_id(QStringLiteral("Freizeit"));
    // A name of blanks only gives no usable text. A booking split into such parts alone falls back
    // to the number of parts, "Aufgeteilt (2)".
    const qint64 blank = add_category(QStringLiteral("  "), QStringLiteral("expense"));

    const qint64 three = book(QStringLiteral("2024-03-05"), -100);
    // Three parts: the first two are named and the rest is counted, which gives "+1 weitere". With
    // exactly two parts, as in the next booking, nothing is added.
    add_split(three, 1, lebensmittel, -50);
    add_split(three, 2, drogerie, -30);
    add_split(three, 3, freizeit, -20);
    const qint64 two = book(QStringLiteral("2024-03-04"), -80);
    add_split(two, 1, lebensmittel, -40);
    add_split(two, 2, drogerie, -40);
    const qint64 blank_only = book(QStringLiteral("2024-03-03"), -10);
    add_split(blank_only, 1, blank, -4);
    add_split(blank_only, 2, blank, -6);
    // A part whose category is gone is left out; the booking counts as split by its other part.
    const qint64 partly_gone = book(QStringLiteral("2024-03-02"), -10);
    add_split(partly_gone, 1, 7777, -4);
    add_split(partly_gone, 2, freizeit, -6);
    // Part order decides, not insertion order.
    const qint64 reordered = book(QStringLiteral("2024-03-01"), -10);
    add_split(reordered, 2, drogerie, -4);
    add_split(reordered, 1, freizeit, -6);

    const auto rows = reporting::list_transactions();
    QCOMPARE(rows.size(), size_t(5));
    QCOMPARE(rows[0].split_count, 3);
    QCOMPARE(rows[0].category_name, QStringLiteral("Aufgeteilt: Lebensmittel, Drogerie +1 weitere"));
    // A split booking has no path of its own; its text stands in category_name alone.
    QCOMPARE(rows[0].category_path, QString());
    QCOMPARE(rows[1].split_count, 2);
    QCOMPARE(rows[1].category_name, QStringLiteral("Aufgeteilt: Lebensmittel, Drogerie"));
    QCOMPARE(rows[2].category_name, QStringLiteral("Aufgeteilt (2)"));
    // Of the two stored parts only the one with an existing category counts, so the number is 1
    // and not 2.
    QCOMPARE(rows[3].split_count, 1);
    QCOMPARE(rows[3].category_name, QStringLiteral("Aufgeteilt: Freizeit"));
    QCOMPARE(rows[4].category_name, QStringLiteral("Aufgeteilt: Freizeit, Drogerie"));

    // The parts come back keyed by booking, so the order of the ids asked for does not matter.
    // Bookings not asked for are absent, which the size of 2 shows.
    const auto parts = reporting::_split_rows_for_transactions({reordered, three});
    QCOMPARE(parts.size(), size_t(2));
    QCOMPARE(parts.at(reordered).size(), size_t(2));
    QCOMPARE(parts.at(reordered)[0].split_order, 1);
    QCOMPARE(parts.at(reordered)[0].category_path, QStringLiteral("Freizeit"));
    QCOMPARE(parts.at(reordered)[0].amount, -6.0);
    QCOMPARE(parts.at(three)[2].category_kind, std::optional<QString>(QStringLiteral("expense")));
}

// Amounts are added up per part, but bookings are counted once per summary row, however many of
// their parts fall into it.
void TestTransactionRows::split_booking_counted_once_per_group() {
    test_support::DataFolder folder;
    const qint64 lebensmittel = category_id(QStringLiteral("Lebensmittel"));
    const qint64 drogerie = category_id(QStringLiteral("Drogerie"));
    const qint64 t = book(QStringLiteral("2024-05-10"), -100);
    add_split(t, 1, lebensmittel, -60);
    add_split(t, 2, drogerie, -40);
    book(QStringLiteral("2024-05-11"), -15, lebensmittel);

    const auto rows = reporting::category_summary();
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(rows[0].category_name, QStringLiteral("Lebensmittel"));
    // The part of -60 and the plain booking of -15 make -75 from two bookings. Drogerie gets the
    // other part, -40, so the split booking counts once in each of the two rows.
    QCOMPARE(rows[0].total_amount, -75.0);
    QCOMPARE(rows[0].booking_count, 2);
    QCOMPARE(rows[1].category_name, QStringLiteral("Drogerie"));
    QCOMPARE(rows[1].total_amount, -40.0);
    QCOMPARE(rows[1].booking_count, 1);

    // Both parts under one main category: at level 1 one row, one booking.
    const qint64 haushalt = add_category(QStringLiteral("Haushalt"), QStringLiteral("expense"));
    const qint64 essen = add_category(QStringLiteral("Essen"), QStringLiteral("expense"), haushalt);
    const qint64 putzen = add_category(QStringLiteral("Putzen"), QStringLiteral("expense"), haushalt);
    const qint64 u = book(QStringLiteral("2024-06-01"), -100);
    add_split(u, 1, essen, -60);
    add_split(u, 2, putzen, -40);
    // The bounds leave out the May bookings. At level 1 both parts fold into Haushalt: -60 and -40
    // make -100, and since they belong to one booking the count is 1.
    const auto level1 = reporting::category_summary(QStringLiteral("2024-06-01"), QStringLiteral("2024-06-30"), 1);
    QCOMPARE(level1.size(), size_t(1));
    QCOMPARE(level1[0].category_name, QStringLiteral("Haushalt"));
    QCOMPARE(level1[0].total_amount, -100.0);
    QCOMPARE(level1[0].booking_count, 1);
    const auto level2 = reporting::category_summary(QStringLiteral("2024-06-01"), QStringLiteral("2024-06-30"), 2);
    // At level 2 the same booking appears in two rows and counts once in each, so the counts of
    // the rows can add up to more than the number of bookings.
    QCOMPARE(names_of(level2), (QStringList{QStringLiteral("Haushalt > Essen"), QStringLiteral("Haushalt > Putzen")}));
    QCOMPARE(level2[0].booking_count, 1);
    QCOMPARE(level2[1].booking_count, 1);
}

// Books on the main category, on the middle one and on two leaves, then sums the same five
// bookings at each level. The amounts have fractions of .5 and .25, which doubles hold exactly, so
// the totals are free of rounding.
void TestTransactionRows::level_rollups() {
    test_support::DataFolder folder;
    const qint64 a = add_category(QStringLiteral("Wohnen"), QStringLiteral("expense"));
    const qint64 b = add_category(QStringLiteral("Nebenkosten"), QStringLiteral("expense"), a);
    const qint64 c = add_category(QStringLiteral("Wasser"), QStringLiteral("expense"), b);
    const qint64 d = add_category(QStringLiteral("Strom"), QStringLiteral("expense"), b);
    book(QStringLiteral("2024-02-01"), -500, a);
    book(QStringLiteral("2024-02-02"), -100, b);
    book(QStringLiteral("2024-02-03"), -30.5, c);
    book(QStringLiteral("2024-02-04"), -20.25, d);
    book(QStringLiteral("2024-02-05"), -9.25, c);

    const auto l1 = reporting::category_summary(std::nullopt, std::nullopt, 1);
    QCOMPARE(l1.size(), size_t(1));
    QCOMPARE(l1[0].category_name, QStringLiteral("Wohnen"));
    // All five fold into the main category: 500 + 100 + 30.5 + 20.25 + 9.25 = 660.
    QCOMPARE(l1[0].total_amount, -660.0);
    QCOMPARE(l1[0].booking_count, 5);

    const auto l2 = reporting::category_summary(std::nullopt, std::nullopt, 2);
    // What was booked on Wohnen itself keeps its own row beside the deeper one and is not moved
    // into a child. The second row holds the other four: 100 + 30.5 + 20.25 + 9.25 = 160.
    QCOMPARE(names_of(l2), (QStringList{QStringLiteral("Wohnen"), QStringLiteral("Wohnen > Nebenkosten")}));
    QCOMPARE(l2[1].total_amount, -160.0);
    QCOMPARE(l2[1].booking_count, 4);

    const auto l3 = reporting::category_summary(std::nullopt, std::nullopt, 3);
    QCOMPARE(names_of(l3), (QStringList{QStringLiteral("Wohnen"), QStringLiteral("Wohnen > Nebenkosten"),
                                        QStringLiteral("Wohnen > Nebenkosten > Wasser"),
                                        QStringLiteral("Wohnen > Nebenkosten > Strom")}));
    // Wasser has two bookings, 30.5 + 9.25 = 39.75, and so comes before Strom with 20.25: rows
    // with a larger amount come first.
    QCOMPARE(l3[2].total_amount, -39.75);
    QCOMPARE(l3[2].booking_count, 2);
    QCOMPARE(l3[3].total_amount, -20.25);
    QCOMPARE(l3[0].category_kind, QStringLiteral("expense"));
}

// A row is keyed by name and kind together. At level 1 both bookings roll up to the name Verein,
// but each keeps the kind of the category it was booked on, so the sub-category's income is not
// set off against the expense.
void TestTransactionRows::same_name_with_two_kinds_gives_two_rows() {
    test_support::DataFolder folder;
    const qint64 verein = add_category(QStringLiteral("Verein"), QStringLiteral("expense"));
    const qint64 beitraege = add_category(QStringLiteral("Beiträge"), QStringLiteral("income"), verein);
    book(QStringLiteral("2024-01-10"), -40, verein);
    book(QStringLiteral("2024-01-11"), 120, beitraege);
    const auto rows = reporting::category_summary(std::nullopt, std::nullopt, 1);
    QCOMPARE(rows.size(), size_t(2));
    QVERIFY(find_row(rows, QStringLiteral("Verein"), QStringLiteral("income")));
    QCOMPARE(find_row(rows, QStringLiteral("Verein"), QStringLiteral("income"))->total_amount, 120.0);
    QCOMPARE(find_row(rows, QStringLiteral("Verein"), QStringLiteral("expense"))->total_amount, -40.0);
    // The income row leads because 120 is the larger amount when signs are left aside.
    QCOMPARE(rows[0].category_kind, QStringLiteral("income"));
}

// When no category has children, the level must make no difference to names or order. The two fuel
// bookings add up to -47.5 at level 3.
void TestTransactionRows::one_level_tree_at_level_three_equals_level_one() {
    test_support::DataFolder folder;
    book(QStringLiteral("2024-01-10"), -40, category_id(QStringLiteral("Tanken")));
    book(QStringLiteral("2024-01-11"), 1200, category_id(QStringLiteral("Einnahmen")));
    book(QStringLiteral("2024-01-12"), -7.5, category_id(QStringLiteral("Tanken")));
    const auto l1 = reporting::category_summary(std::nullopt, std::nullopt, 1);
    const auto l3 = reporting::category_summary(std::nullopt, std::nullopt, 3);
    QCOMPARE(names_of(l1), names_of(l3));
    QCOMPARE(names_of(l3), (QStringList{QStringLiteral("Einnahmen"), QStringLiteral("Tanken")}));
    QCOMPARE(l3[1].total_amount, -47.5);
}

// The filter takes a booking whose own category or one of whose parts is exactly the given one.
// Bookings on a sub-category are not included, so the one on Sport stays out although Sport lies
// under Freizeit.
void TestTransactionRows::category_filter_finds_split_parts_only_exact() {
    test_support::DataFolder folder;
    const qint64 freizeit = category_id(QStringLiteral("Freizeit"));
    const qint64 lebensmittel = category_id(QStringLiteral("Lebensmittel"));
    const qint64 sport = add_category(QStringLiteral("Sport"), QStringLiteral("expense"), freizeit);
    const qint64 own = book(QStringLiteral("2024-01-01"), -10, freizeit);
    const qint64 split = book(QStringLiteral("2024-01-02"), -50);
    add_split(split, 1, lebensmittel, -45);
    add_split(split, 2, freizeit, -5);
    book(QStringLiteral("2024-01-03"), -20, sport);
    book(QStringLiteral("2024-01-04"), -20, lebensmittel);

    const auto rows = reporting::list_transactions({.category_id = freizeit});
    QCOMPARE(ids_of(rows), (QList<qint64>{split, own}));
    // The entries of a split booking found by one part still carry all its parts.
    const auto entries = reporting::_expanded_entries({.category_id = freizeit});
    // Two entries for the two parts and one for the plain booking. The first entry is the
    // Lebensmittel part of -45, which does not match the filter itself but belongs to a booking
    // that does.
    QCOMPARE(entries.size(), size_t(3));
    QVERIFY(entries[0].is_split);
    QCOMPARE(entries[0].amount, -45.0);
    // The id 0 does not filter.
    QCOMPARE(reporting::list_transactions({.category_id = 0}).size(), size_t(4));
}

// One booking is made on the last day of January with a value date on the first of February, and
// another has no value date. The basis then decides into which month the first falls, while the
// second counts by its booking date under both.
void TestTransactionRows::value_date_basis_moves_booking_to_next_month() {
    test_support::DataFolder folder;
    const qint64 tanken = category_id(QStringLiteral("Tanken"));
    Booking moved;
    moved.booking_date = QStringLiteral("2024-01-31");
    moved.value_date = QStringLiteral("2024-02-01");
    moved.amount = -60;
    moved.category_id = tanken;
    const qint64 moved_id = add_booking(moved);
    Booking no_value;
    no_value.booking_date = QStringLiteral("2024-02-10");
    no_value.amount = -5;
    no_value.category_id = tanken;
    const qint64 no_value_id = add_booking(no_value);

    const QString jan_from = QStringLiteral("2024-01-01"), jan_to = QStringLiteral("2024-01-31");
    const QString feb_from = QStringLiteral("2024-02-01"), feb_to = QStringLiteral("2024-02-29");
    const QString value = QStringLiteral("value");

    // The listing is newest first, so the booking of 10 February precedes the one valued on 1
    // February. The one without a value date is found through its booking date.
    QCOMPARE(ids_of(reporting::list_transactions({.date_from = feb_from, .date_to = feb_to, .date_basis = value})),
             (QList<qint64>{no_value_id, moved_id}));
    QVERIFY(reporting::list_transactions({.date_from = jan_from, .date_to = jan_to, .date_basis = value}).empty());
    // Without a basis the booking date is used, so the moved booking belongs to January here and
    // is missing from February below.
    QCOMPARE(ids_of(reporting::list_transactions({.date_from = jan_from, .date_to = jan_to})),
             (QList<qint64>{moved_id}));
    QCOMPARE(ids_of(reporting::list_transactions({.date_from = feb_from, .date_to = feb_to})),
             (QList<qint64>{no_value_id}));

    const auto feb_value = reporting::category_summary(feb_from, feb_to, 3, std::nullopt, value);
    QCOMPARE(feb_value.size(), size_t(1));
    // By value date February holds both bookings: -60 and -5 make -65.
    QCOMPARE(feb_value[0].total_amount, -65.0);
    QCOMPARE(feb_value[0].booking_count, 2);
    const auto jan_booking = reporting::category_summary(jan_from, jan_to);
    QCOMPARE(jan_booking.size(), size_t(1));
    QCOMPARE(jan_booking[0].total_amount, -60.0);
    // The entry keeps its booking day, also when selected by value date.
    const auto entries = reporting::_expanded_entries({.date_from = feb_from, .date_to = feb_to, .date_basis = value});
    // The moved booking is the last entry, since the listing it follows is newest first.
    QCOMPARE(entries.back().booking_date, std::optional<QString>(QStringLiteral("2024-01-31")));
}

// A bound includes its own day at both ends, and an undated booking lies within no bound at all.
void TestTransactionRows::bounds_are_inclusive() {
    test_support::DataFolder folder;
    book(QStringLiteral("2024-03-09"), -1);
    const qint64 day = book(QStringLiteral("2024-03-10"), -2);
    const qint64 day2 = book(QStringLiteral("2024-03-10"), -3);
    book(QStringLiteral("2024-03-11"), -4);
    Booking undated;
    undated.amount = -9;
    const qint64 undated_id = add_booking(undated);
    const QString d = QStringLiteral("2024-03-10");
    // On the same day the higher id comes first, so the later of the two bookings leads.
    QCOMPARE(ids_of(reporting::list_transactions({.date_from = d, .date_to = d})), (QList<qint64>{day2, day}));
    // From the 10th on there are the two of that day and the one of the 11th; up to the 10th there
    // are the one of the 9th and the same two. The undated booking is in neither result.
    QCOMPARE(reporting::list_transactions({.date_from = d}).size(), size_t(3));
    QCOMPARE(reporting::list_transactions({.date_to = d}).size(), size_t(3));
    // Undated bookings only without bounds, and then last.
    const auto all = reporting::list_transactions({.date_from = QString(), .date_to = QString()});
    QCOMPARE(all.size(), size_t(5));
    QCOMPARE(all.back().id, undated_id);
}

// The search text acts as an SQL LIKE pattern over some text fields, with the wildcards left in
// force. Expected hits stand in listing order, newest first.
void TestTransactionRows::search_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("expected");  // party names of the hits
    QTest::newRow("ascii case-insensitive") << QStringLiteral("netto") << QStringList{QStringLiteral("NETTO Filiale")};
    // SQLite's LIKE ignores case for ASCII letters only, so the small ü does not find the capital
    // one, while "netto" finds "NETTO".
    QTest::newRow("umlaut case-sensitive") << QStringLiteral("müller") << QStringList{};
    QTest::newRow("umlaut exact") << QStringLiteral("MÜLLER") << QStringList{QStringLiteral("MÜLLER Drogerie")};
    QTest::newRow("trimmed") << QStringLiteral("  netto ") << QStringList{QStringLiteral("NETTO Filiale")};
    QTest::newRow("purpose searched") << QStringLiteral("miete") << QStringList{QStringLiteral("Hausverwaltung")};
    QTest::newRow("iban searched") << QStringLiteral("DE1234") << QStringList{QStringLiteral("Hausverwaltung")};
    // An underscore stands for any one character, so it finds bookings with at least one non-empty
    // searched field. The fourth booking has none and stays out.
    QTest::newRow("underscore matches non-empty")
        << QStringLiteral("_")
        << QStringList{QStringLiteral("MÜLLER Drogerie"), QStringLiteral("Hausverwaltung"),
                       QStringLiteral("NETTO Filiale")};
    // White space is trimmed away first; the empty text that remains is no filter, so the booking
    // without texts is listed too.
    QTest::newRow("whitespace matches all")
        << QStringLiteral("   ")
        << QStringList{QString(), QStringLiteral("MÜLLER Drogerie"), QStringLiteral("Hausverwaltung"),
                       QStringLiteral("NETTO Filiale")};
    // The percent sign in the middle spans "ETTO ", which makes the pattern fit "NETTO Filiale".
    QTest::newRow("percent wildcard") << QStringLiteral("N%Fil") << QStringList{QStringLiteral("NETTO Filiale")};
    // One booking has the amount -12.5, yet the search does not reach it.
    QTest::newRow("amount not searched") << QStringLiteral("12.5") << QStringList{};
}

// Stores four bookings on consecutive days, so the listing order is fixed, and compares the party
// names of the hits. A missing name becomes an empty text in the list.
void TestTransactionRows::search() {
    QFETCH(QString, search);
    QFETCH(QStringList, expected);
    test_support::DataFolder folder;
    Booking a;
    a.booking_date = QStringLiteral("2024-01-01");
    a.party_name = QStringLiteral("NETTO Filiale");
    a.amount = -12.5;
    add_booking(a);
    Booking b;
    b.booking_date = QStringLiteral("2024-01-02");
    b.party_name = QStringLiteral("Hausverwaltung");
    b.purpose = QStringLiteral("Miete Januar");
    b.party_iban = QStringLiteral("DE12345");
    b.amount = -800;
    add_booking(b);
    Booking c;
    c.booking_date = QStringLiteral("2024-01-03");
    c.party_name = QStringLiteral("MÜLLER Drogerie");
    c.amount = -3;
    add_booking(c);
    Booking empty;  // all searched fields null
    empty.booking_date = QStringLiteral("2024-01-04");
    empty.amount = -1;
    add_booking(empty);

    QStringList found;
    for (const auto& row : reporting::list_transactions({.search_text = search}))
        found << row.party_name.value_or(QString());
    QCOMPARE(found, expected);
}

// Sorting goes by value date, then by booking date where that is missing, then by the higher id.
// The bookings also cover the ways in which an account can lack a usable name.
void TestTransactionRows::order_and_fallback_texts() {
    test_support::DataFolder folder;
    const qint64 unnamed = database::execute(
        QStringLiteral("INSERT INTO accounts (name, iban, bic, note, active) VALUES ('', '', '', '', 1)"));
    const qint64 kasse = database::execute(
        QStringLiteral("INSERT INTO accounts (name, iban, bic, note, active) VALUES ('Kasse', '', '', '', 1)"));
    Booking late_value;
    late_value.booking_date = QStringLiteral("2024-01-01");
    // The value date in April places this booking first, although its booking date is the earliest
    // of all.
    late_value.value_date = QStringLiteral("2024-04-01");
    late_value.account_id = kasse;
    const qint64 t1 = add_booking(late_value);
    Booking b2;
    b2.booking_date = QStringLiteral("2024-03-01");
    b2.account_id = std::nullopt;
    const qint64 t2 = add_booking(b2);
    Booking b3;
    b3.booking_date = QStringLiteral("2024-03-01");
    b3.account_id = 999;
    const qint64 t3 = add_booking(b3);
    Booking b4;
    b4.value_date = QStringLiteral("2024-02-01");
    b4.account_id = unnamed;
    const qint64 t4 = add_booking(b4);
    Booking b5;
    const qint64 t5 = add_booking(b5);

    const auto rows = reporting::list_transactions();
    // t3 and t2 share a date, so the higher id leads. t4 has a value date only and sorts by it; t5
    // has no date and comes last.
    QCOMPARE(ids_of(rows), (QList<qint64>{t1, t3, t2, t4, t5}));
    QCOMPARE(rows[0].account_name, QStringLiteral("Kasse"));
    QCOMPARE(rows[1].account_name, QStringLiteral("Ohne Konto"));
    // The id of an account that does not exist is kept while its name falls back to the fixed
    // text. A missing category is treated differently: level_names_and_paths expects its id to be
    // absent.
    QCOMPARE(rows[1].account_id, std::optional<qint64>(999));
    QCOMPARE(rows[2].account_name, QStringLiteral("Ohne Konto"));
    QVERIFY(!rows[2].account_id);
    // An account that exists but has an empty name gets the same text as no account.
    QCOMPARE(rows[3].account_name, QStringLiteral("Ohne Konto"));
    QCOMPARE(rows[4].account_name, QStringLiteral("Standardkonto"));
    QCOMPARE(rows[0].currency, std::optional<QString>(QStringLiteral("EUR")));
    QVERIFY(!rows[0].balance_after);
    // The order does not depend on the date basis.
    QCOMPARE(ids_of(reporting::list_transactions({.date_basis = QStringLiteral("value")})), ids_of(rows));
    // Account filter; 0 does not filter.
    QCOMPARE(ids_of(reporting::list_transactions({.account_id = kasse})), (QList<qint64>{t1}));
    QCOMPARE(reporting::list_transactions({.account_id = 0}).size(), size_t(5));
    const auto entries = reporting::_expanded_entries();
    QCOMPARE(entries[1].account_name, QStringLiteral("Ohne Konto"));
    // The entry of a booking without a category has the kind "neutral", whereas the listing leaves
    // the kind absent.
    QCOMPARE(entries[1].category_kind, QStringLiteral("neutral"));
}

// The rows vary the two sort keys: dates that do not have the usual form, and an id far above the
// others. The order must not depend on either being regular.
void TestTransactionRows::order_matches_database_order_data() {
    QTest::addColumn<bool>("huge_id");
    QTest::addColumn<bool>("odd_dates");
    QTest::newRow("iso dates") << false << false;
    QTest::newRow("dates that are no iso dates") << false << true;
    QTest::newRow("id beyond 2^35") << true << false;
}

// Lets SQLite sort the same bookings and takes that as the reference for the listing and for the
// entries.
void TestTransactionRows::order_matches_database_order() {
    QFETCH(bool, huge_id);
    QFETCH(bool, odd_dates);
    test_support::DataFolder folder;
    // The first and the last date are equal, so the tie is decided by the id.
    const QStringList dates = {QStringLiteral("2024-03-01"), QStringLiteral("2024-02-29"), QStringLiteral("2023-12-31"),
                               QStringLiteral("2024-03-01")};
    int n = 0;
    for (const QString& date : dates) {
        Booking b;
        b.booking_date = date;
        // The value date is given for the even numbers only. Both halves therefore sort by the
        // same kind of date, once read from the value date and once from the booking date.
        b.value_date = (n % 2) ? std::optional<QString>() : std::optional<QString>(date);
        b.amount = -1;
        add_booking(b);
        ++n;
    }
    Booking undated;
    add_booking(undated);
    if (odd_dates) {
        // Such dates are compared as plain text. "2024-3-1" comes after "2024-03-01" in ascending
        // order because 3 is greater than 0 at the sixth character, and "2024-03-01x" follows the
        // text it extends.
        for (const char* odd : {"31.12.2024", "2024-3-1", "Ä", "2024-03-01x"}) {
            Booking b;
            b.booking_date = QString::fromUtf8(odd);
            add_booking(b);
        }
    }
    if (huge_id) {
        // Written by a direct INSERT so that the id can be chosen: 2^35 + 5 is 34359738373. The
        // booking shares 1 March with two others and has to lead them by its id.
        database::execute(QStringLiteral("INSERT INTO transactions (id, import_id, account_id, booking_date, amount,"
                                         " duplicate_hash) VALUES (?, 1, 1, '2024-03-01', -2, 'gross')"),
                          {(qint64(1) << 35) + 5});
    }
    QList<qint64> expected;
    // SQLite treats NULL as smaller than any text, so the descending order puts the undated
    // booking last, as the listing does.
    for (const auto& row : database::fetch_all(
             QStringLiteral("SELECT id FROM transactions ORDER BY COALESCE(value_date, booking_date) DESC, id DESC"))) {
        expected << row.at(0).toLongLong();
    }
    QCOMPARE(ids_of(reporting::list_transactions()), expected);
    QList<qint64> entry_ids;
    // None of these bookings is split, so each gives one entry and the ids can be compared with
    // the same list.
    for (const auto& entry : reporting::_expanded_entries()) entry_ids << entry.transaction_id;
    QCOMPARE(entry_ids, expected);
}

// The larger amount comes first whatever its sign, and equal amounts are ordered by name without
// regard to case. Three rows have 50 here: Auto, auto-zubehör and Einnahmen. By code points the
// capital E would come before the small a, so the expected order depends on the folding.
void TestTransactionRows::summary_order_and_uncategorised_row() {
    test_support::DataFolder folder;
    book(QStringLiteral("2024-01-01"), 50, category_id(QStringLiteral("Einnahmen")));
    book(QStringLiteral("2024-01-02"), -50, category_id(QStringLiteral("Auto")));
    book(QStringLiteral("2024-01-03"), -10);
    book(QStringLiteral("2024-01-04"), -12, 5555);
    book(QStringLiteral("2024-01-05"), -100, category_id(QStringLiteral("Reisen")));
    const qint64 lower = add_category(QStringLiteral("auto-zubehör"), QStringLiteral("expense"));
    book(QStringLiteral("2024-01-06"), -50, lower);
    const auto rows = reporting::category_summary();
    QCOMPARE(names_of(rows),
             (QStringList{QStringLiteral("Reisen"), QStringLiteral("Auto"), QStringLiteral("auto-zubehör"),
                          QStringLiteral("Einnahmen"), QStringLiteral("Ohne Kategorie")}));
    QCOMPARE(rows[4].category_kind, QStringLiteral("neutral"));
    // The booking without a category and the one whose category 5555 does not exist share one row:
    // -10 and -12 make -22 from two bookings.
    QCOMPARE(rows[4].total_amount, -22.0);
    QCOMPARE(rows[4].booking_count, 2);
}

// The expected values follow from the doubles as stored, not from the decimals as written; a true
// tie goes to the even digit.
void TestTransactionRows::rounding_uses_binary_half_even_data() {
    QTest::addColumn<QList<double>>("amounts");
    QTest::addColumn<double>("expected");
    // 1.0 + 0.005 is the double just below 1.005: it rounds down.
    QTest::newRow("below x.xx5 in binary") << QList<double>{1.0, 0.005} << 1.0;
    // The double for 2.675 is slightly smaller than that, about 2.6749999999999998, so it is no
    // tie and rounds to 2.67.
    QTest::newRow("2.675 lies below") << QList<double>{-2.675} << -2.67;
    // 0.125 and 0.375 are exact in binary and so are real ties: the first goes down to the even 2,
    // the second up to the even 8.
    QTest::newRow("exact tie to even down") << QList<double>{0.125} << 0.12;
    QTest::newRow("exact tie to even up") << QList<double>{0.375} << 0.38;
    QTest::newRow("sum of tenths") << QList<double>{0.1, 0.2} << 0.3;
}

// The amounts share one category, so they end in one total, and it is the total that is rounded.
// For 1.0 and 0.005, rounding each amount first would give 1.0 + 0.01 = 1.01 in place of 1.0.
void TestTransactionRows::rounding_uses_binary_half_even() {
    QFETCH(QList<double>, amounts);
    QFETCH(double, expected);
    test_support::DataFolder folder;
    int day = 1;
    for (double amount : amounts)
        book(QStringLiteral("2024-01-%1").arg(day++, 2, 10, QLatin1Char('0')), amount,
             category_id(QStringLiteral("Sonstiges")));
    const auto rows = reporting::category_summary();
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0].total_amount, expected);
}

// Each part of a split booking becomes an entry with its own category, kind and amount, while the
// date and the account come from the booking. One booking can thus give an expense and an income
// entry.
void TestTransactionRows::expanded_entries_fields() {
    test_support::DataFolder folder;
    const qint64 lebensmittel = category_id(QStringLiteral("Lebensmittel"));
    const qint64 einnahmen = category_id(QStringLiteral("Einnahmen"));
    const qint64 t = book(QStringLiteral("2024-01-05"), -30);
    add_split(t, 1, lebensmittel, -20);
    add_split(t, 2, einnahmen, -10);
    const qint64 plain = book(QStringLiteral("2024-01-04"), 7.5, einnahmen);
    const auto entries = reporting::_expanded_entries();
    QCOMPARE(entries.size(), size_t(3));
    QCOMPARE(entries[0].transaction_id, t);
    QCOMPARE(entries[0].category_id, std::optional<qint64>(lebensmittel));
    QCOMPARE(entries[0].category_kind, QStringLiteral("expense"));
    QCOMPARE(entries[0].booking_date, std::optional<QString>(QStringLiteral("2024-01-05")));
    QCOMPARE(entries[0].account_name, QStringLiteral("Standardkonto"));
    QCOMPARE(entries[1].category_kind, QStringLiteral("income"));
    QCOMPARE(entries[1].amount, -10.0);
    QVERIFY(entries[1].is_split);
    // The older, unsplit booking follows after both parts of the newer one: parts of one booking
    // stay together in the listing order.
    QCOMPARE(entries[2].transaction_id, plain);
    QVERIFY(!entries[2].is_split);
    QCOMPARE(entries[2].category_path, QStringLiteral("Einnahmen"));
    QCOMPARE(entries[2].level1_name, std::optional<QString>(QStringLiteral("Einnahmen")));
}

// Checks that a look-up cut into several statements gives the same parts as one would, and that
// both the direct look-up and the summary cut it at the batch size.
void TestTransactionRows::split_lookup_beyond_parameter_limit() {
    test_support::DataFolder folder;
    const qint64 lebensmittel = category_id(QStringLiteral("Lebensmittel"));
    const qint64 drogerie = category_id(QStringLiteral("Drogerie"));
    const qint64 import_id = add_import();
    // More split bookings than one lookup statement takes; production takes the
    // connection's limit on bound parameters (250000 on Debian), the test a small batch.
    const int limit = 40;
    reporting::_set_split_lookup_batch_size(limit);
    // The batch size is a global setting. The guard hands back 0, which stands for the production
    // limit, even when a check below leaves the function early.
    const auto restore = qScopeGuard([] { reporting::_set_split_lookup_batch_size(0); });
    // 47 bookings with a batch of 40 leave 7 for the second statement.
    const int count = limit + 7;
    {
        auto conn = database::get_connection();
        auto insert_tx = conn.prepare(
            QStringLiteral("INSERT INTO transactions (id, import_id, account_id, booking_date, amount, duplicate_hash)"
                           " VALUES (?, ?, 1, '2024-01-01', -3.0, ?)"));
        auto insert_split = conn.prepare(QStringLiteral(
            "INSERT INTO transaction_splits (transaction_id, split_order, category_id, amount) VALUES (?, ?, ?, ?)"));
        // Ids are set by hand to 1 to 47 so that the look-ups below can name them. The bookings
        // get no category of their own, only their parts do.
        for (int i = 1; i <= count; ++i) {
            insert_tx.run({i, import_id, QStringLiteral("h%1").arg(i)});
            insert_split.run({i, 1, lebensmittel, -2.0});
            insert_split.run({i, 2, drogerie, -1.0});
        }
        // Without the commit the rows would not be visible to the other connections that the reads
        // below use.
        conn.commit();
    }
    std::vector<qint64> ids;
    ids.reserve(size_t(count));
    // Asked for in descending order, so the result may not rely on ascending ids.
    for (int i = count; i >= 1; --i) ids.push_back(i);
    std::map<qint64, std::vector<reporting::SplitPartRow>> parts;
    // Two batches: the first fills the limit, the second takes the rest.
    QCOMPARE(statements_run_by([&] { parts = reporting::_split_rows_for_transactions(ids); }), 2);
    QCOMPARE(parts.size(), size_t(count));
    QCOMPARE(parts.at(1).size(), size_t(2));
    QCOMPARE(parts.at(count).size(), size_t(2));
    // The last id is in the first batch and id 1 in the second, so these checks touch both. Within
    // a booking the second part is the one on Drogerie.
    QCOMPARE(parts.at(count)[1].category_id, drogerie);

    // Unfiltered, the listing takes all split parts at once; with a period filter it looks up
    // the split bookings by id, in two batches here. The parts' reader also reads the categories.
    std::vector<reporting::CategorySummaryRow> summary;
    // Three statements: the bookings, the parts and the categories. The bookings have no category
    // themselves, so only the reader of the parts has to load them;
    // two_queries_whatever_the_number_of_bookings expects 4 because its bookings do have one.
    QCOMPARE(statements_run_by([&] { summary = reporting::category_summary(); }), 3);
    QCOMPARE(summary.size(), size_t(2));
    QCOMPARE(summary[0].category_name, QStringLiteral("Lebensmittel"));
    QCOMPARE(summary[0].booking_count, count);
    // Each booking adds -2 here and -1 to the other row, so the totals are -94 and -47.
    QCOMPARE(summary[0].total_amount, -2.0 * count);
    QCOMPARE(summary[1].booking_count, count);
    std::vector<reporting::CategorySummaryRow> filtered;
    // The fourth statement is the second batch of the look-up by id.
    QCOMPARE(statements_run_by([&] { filtered = reporting::category_summary(QStringLiteral("2024-01-01")); }), 4);
    QCOMPARE(filtered.size(), size_t(2));
    QCOMPARE(filtered[0].booking_count, count);
    QCOMPARE(filtered[1].total_amount, -1.0 * count);
}

// `ids_per_thread` decides whether a read is divided: 60 is small against the 400 seeded bookings
// and asks for several threads, while 1000000 keeps the read on one.
void TestTransactionRows::lean_listings_agree_with_the_listing_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("by_category");
    QTest::addColumn<qint64>("account");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("basis");
    QTest::addColumn<quint64>("ids_per_thread");
    QTest::newRow("all") << QString() << false << qint64(0) << QString() << QStringLiteral("booking")
                         << quint64(1000000);
    QTest::newRow("all, read on several threads")
        << QString() << false << qint64(0) << QString() << QStringLiteral("booking") << quint64(60);
    QTest::newRow("category, read on several threads")
        << QString() << true << qint64(0) << QString() << QStringLiteral("booking") << quint64(60);
    QTest::newRow("search") << QStringLiteral("edeka") << false << qint64(0) << QString() << QStringLiteral("booking")
                            << quint64(1000000);
    QTest::newRow("category with parts") << QString() << true << qint64(0) << QString() << QStringLiteral("booking")
                                         << quint64(1000000);
    QTest::newRow("account") << QString() << false << qint64(1) << QString() << QStringLiteral("booking")
                             << quint64(1000000);
    // Combines a lower bound with the value date as basis, so the lean reads have to apply the
    // same fallback between the dates as the listing.
    QTest::newRow("value dates from June") << QString() << false << qint64(0) << QStringLiteral("2024-06-01")
                                           << QStringLiteral("value") << quint64(1000000);
}

// The ids-only listing and the one-field visits read what the whole listing reads.
void TestTransactionRows::lean_listings_agree_with_the_listing() {
    QFETCH(QString, search);
    QFETCH(bool, by_category);
    QFETCH(qint64, account);
    QFETCH(QString, from);
    QFETCH(QString, basis);
    QFETCH(quint64, ids_per_thread);
    test_support::DataFolder folder;
    const qint64 shared_category = seed_varied_bookings(400);
    // Some bookings keep the id of a category that is gone.
    database::execute(QStringLiteral("UPDATE transactions SET category_id = 424243 WHERE id % 19 = 0"));
    reporting::_set_ids_per_reading_thread(ids_per_thread);
    // Puts the global setting back to 25000 on any way out, so later tests do not run with the
    // tiny share.
    const auto reset = qScopeGuard([] { reporting::_set_ids_per_reading_thread(25000); });
    reporting::BookingFilter filter{.search_text = search, .date_basis = basis};
    if (by_category) filter.category_id = shared_category;
    if (account != 0) filter.account_id = account;
    if (!from.isEmpty()) filter.date_from = from;

    const std::vector<reporting::TransactionRow> listed = reporting::list_transactions(filter);
    // Guards against a row that proves nothing: enough bookings must be listed, and a search must
    // leave some of the 400 out.
    QVERIFY(listed.size() > 20);
    QVERIFY(listed.size() < 400 || filter.search_text.isEmpty());
    const reporting::BookingIds lean = reporting::list_transaction_ids(filter);
    QCOMPARE(QList<qint64>(lean.ids.begin(), lean.ids.end()), ids_of(listed));
    // The ids and the amounts are two lists side by side, in which the same index means the same
    // booking.
    for (size_t i = 0; i < listed.size(); ++i) QCOMPARE(lean.amounts[i], listed[i].amount);

    // The pointers lead into `listed`, which must not change or go away while the loop below uses
    // them.
    std::map<qint64, const reporting::TransactionRow*> by_id;
    for (const auto& row : listed) by_id[row.id] = &row;
    namespace cols = transactions_columns;
    // Visits each table column's field by its key, first plainly and then in slices. Only the sort
    // key of the visited column is compared, so the visited rows need not have their other fields
    // filled.
    for (int column = 0; column < cols::column_count(); ++column) {
        const QString& key = cols::COLUMNS[size_t(column)].key;
        // Visits may come from several threads: kept under a lock, checked afterwards.
        std::mutex lock;
        std::map<qint64, QVariant> visited;
        // The callbacks merely note what went wrong and the checks come afterwards: a failing
        // QVERIFY returns from the function it stands in, which inside a callback would not end
        // the test.
        bool repeated = false;
        reporting::visit_transaction_field(filter, key, [&](const reporting::TransactionRow& row) {
            // The key is worked out before the lock is taken, so threads wait for each other only
            // while they store it.
            const QVariant sort_key = cols::sort_key(row, column);
            const std::lock_guard<std::mutex> guard(lock);
            // emplace reports false for an id that is already present, which means that a booking
            // was visited twice.
            repeated |= !visited.emplace(row.id, sort_key).second;
        });
        QVERIFY2(!repeated, qPrintable(key));
        // In slices: told their number first, each slice read on one thread.
        size_t slice_count = 0;
        int starts = 0;
        bool late_start = false;
        std::map<size_t, std::thread::id> thread_of_slice;
        bool moved = false;
        size_t slice_visits = 0;
        reporting::visit_transaction_field_in_slices(
            filter, key,
            [&](size_t slices) {
                const std::lock_guard<std::mutex> guard(lock);
                // The number of slices has to be known before the first row arrives, since a
                // caller may set up one buffer per slice with it. A visit counted before this call
                // marks the order as broken.
                late_start |= slice_visits > 0;
                slice_count = slices;
                ++starts;
            },
            [&](size_t slice, const reporting::TransactionRow&) {
                const std::lock_guard<std::mutex> guard(lock);
                ++slice_visits;
                // The first visit of a slice stores its thread; each later one must come from the
                // same. This is what allows a caller to fill a slice's buffer without a lock.
                const auto [at, added] = thread_of_slice.emplace(slice, std::this_thread::get_id());
                // A slice number at or above the announced count is a failure as well, because it
                // would lie outside buffers made for that count.
                moved |= slice >= slice_count || (!added && at->second != std::this_thread::get_id());
            });
        QCOMPARE(starts, 1);
        QVERIFY2(!late_start && !moved, qPrintable(key));
        QCOMPARE(slice_visits, listed.size());
        // Makes sure that the rows with 60 ids per thread really were divided; otherwise they
        // would repeat the undivided case.
        if (ids_per_thread < 100) QVERIFY2(slice_count > 1, qPrintable(key));
        // With no repeats and as many visits as listed rows, finding each visited id in the
        // listing below proves that none is missing.
        QCOMPARE(visited.size(), listed.size());
        for (const auto& [id, sort_key] : visited) {
            const auto found = by_id.find(id);
            QVERIFY2(found != by_id.end(), qPrintable(key));
            QVERIFY2(sort_key == cols::sort_key(*found->second, column),
                     qPrintable(QStringLiteral("%1 of booking %2").arg(key).arg(id)));
        }
    }
}

// The class is declared in full above, which is all that main needs; slots may be defined after
// it. A guiless main creates no GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestTransactionRows)

void TestTransactionRows::rows_by_id_equal_the_listing() {
    test_support::DataFolder folder;
    const qint64 lebensmittel = category_id(QStringLiteral("Lebensmittel"));
    const qint64 drogerie = category_id(QStringLiteral("Drogerie"));
    const qint64 parent = add_category(QStringLiteral("Haus"), QStringLiteral("expense"));
    const qint64 child = add_category(QStringLiteral("Strom"), QStringLiteral("expense"), parent);
    const qint64 kasse = database::execute(
        QStringLiteral("INSERT INTO accounts (name, iban, bic, note, active) VALUES ('Kasse', '', '', '', 1)"));
    // More bookings than one batch of ids holds: splits, levels, accounts and gaps vary.
    for (int i = 0; i < 1300; ++i) {
        Booking b;
        // Every eleventh booking has no booking date. Those whose number is also a multiple of 5
        // still have a value date, so some bookings have one date, some both and some none.
        b.booking_date = i % 11 == 0 ? std::nullopt
                                     : std::optional<QString>(QStringLiteral("2024-%1-%2")
                                                                  .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                                                  .arg(1 + i % 28, 2, 10, QLatin1Char('0')));
        if (i % 5 == 0) b.value_date = QStringLiteral("2025-01-01");
        b.amount = -1.0 - i;
        b.category_id = i % 4 == 0   ? std::optional<qint64>(child)
                        : i % 4 == 1 ? std::optional<qint64>(lebensmittel)
                                     : std::nullopt;
        // Goes round an added account, an account id that does not exist and the account with id
        // 1.
        b.account_id = i % 3 == 0 ? std::optional<qint64>(kasse) : i % 3 == 1 ? std::optional<qint64>(999) : 1;
        b.party_name = QStringLiteral("Partei %1").arg(i);
        const qint64 id = add_booking(b);
        if (i % 7 == 0) {
            add_split(id, 1, lebensmittel, -0.5);
            // The parts add up to the booking: for i = 7 the amount is -8, which is split into
            // -0.5 and -7.5.
            add_split(id, 2, drogerie, b.amount + 0.5);
        }
    }
    const std::vector<reporting::TransactionRow> all = reporting::list_transactions();
    QCOMPARE(all.size(), size_t(1300));
    std::map<qint64, const reporting::TransactionRow*> by_id;
    for (const auto& row : all) by_id[row.id] = &row;

    // Every other booking, in no particular order, with repeats and unknown ids.
    std::vector<qint64> wanted;
    for (size_t i = 0; i < all.size(); i += 2) wanted.push_back(all[i].id);
    // Reverses the first 325 of the 650 ids, so the list follows neither the listing nor its
    // opposite.
    std::reverse(wanted.begin(), wanted.begin() + qsizetype(wanted.size() / 2));
    // A repeated id must not give a second row, and the two unknown ids after it must give none
    // and no error.
    wanted.push_back(wanted.front());
    wanted.push_back(987654);
    wanted.push_back(-1);

    const std::vector<reporting::TransactionRow> read = reporting::list_transactions_by_ids(wanted);
    // Half of the 1300 bookings: the repeat and the unknown ids leave no trace in the number.
    QCOMPARE(read.size(), size_t(650));
    std::set<qint64> seen;
    int split_rows = 0;
    for (const auto& row : read) {
        // insert reports false for an id already seen, so a booking returned twice fails here.
        QVERIFY(seen.insert(row.id).second);
        const auto found = by_id.find(row.id);
        QVERIFY2(found != by_id.end(), qPrintable(QString::number(row.id)));
        const QString difference = first_difference(row, *found->second);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        if (row.split_count > 0) ++split_rows;
    }
    // Makes sure that split bookings were among those compared, since their parts come from a
    // separate look-up.
    QVERIFY(split_rows > 0);
    // Walks the listing in the same steps as the selection above, so each wanted booking must have
    // been read.
    for (size_t i = 0; i < all.size(); i += 2) QVERIFY(seen.count(all[i].id) == 1);

    QVERIFY(reporting::list_transactions_by_ids({}).empty());
    QVERIFY(reporting::list_transactions_by_ids({987654}).empty());
}

// Which of some bookings a filter lists, as after an edit: the same answer as the
// full listing, over more ids than one statement binds.
void TestTransactionRows::ids_listed_by_a_filter_agree_with_the_listing() {
    test_support::DataFolder folder;
    const qint64 lebensmittel = category_id(QStringLiteral("Lebensmittel"));
    const qint64 drogerie = category_id(QStringLiteral("Drogerie"));
    std::vector<qint64> ids;
    for (int i = 0; i < 1200; ++i) {
        Booking b;
        b.booking_date = QStringLiteral("2024-%1-10").arg(1 + i % 12, 2, 10, QLatin1Char('0'));
        b.value_date = b.booking_date;
        b.amount = -1.0 - i;
        b.category_id = i % 3 == 0 ? std::optional<qint64>(lebensmittel) : std::nullopt;
        b.party_name = i % 5 == 0 ? QStringLiteral("Markt %1").arg(i) : QStringLiteral("Tankstelle %1").arg(i);
        ids.push_back(add_booking(b));
        // Some of these bookings have no category themselves, such as i = 1, and are found under
        // Lebensmittel through their first part alone.
        if (i % 7 == 1) {
            add_split(ids.back(), 1, lebensmittel, -0.5);
            add_split(ids.back(), 2, drogerie, b.amount + 0.5);
        }
    }
    // The first filter stays as it is and lets all bookings through, so all known ids asked for
    // must come back.
    std::vector<reporting::BookingFilter> filters(5);
    filters[1].category_id = lebensmittel;
    filters[2].search_text = QStringLiteral("Markt");
    filters[3].date_from = QStringLiteral("2024-03-01");
    filters[3].date_to = QStringLiteral("2024-05-31");
    // No booking has Drogerie as its own category, so this filter works through the split parts
    // alone, here together with an upper bound.
    filters[4].category_id = drogerie;
    filters[4].date_to = QStringLiteral("2024-06-30");
    // Every other booking asked for, in reverse, with an unknown id and a repeat.
    std::vector<qint64> asked;
    for (size_t i = 0; i < ids.size(); i += 2) asked.push_back(ids[i]);
    std::reverse(asked.begin(), asked.end());
    // The unknown id must be missing from the answer, and the repeated one must appear in it once.
    asked.push_back(987654);
    asked.push_back(asked.front());
    const std::set<qint64> asked_set(asked.begin(), asked.end());
    for (size_t f = 0; f < filters.size(); ++f) {
        std::vector<qint64> expected;
        for (const qint64 id : reporting::list_transaction_ids(filters[f]).ids) {
            if (asked_set.count(id)) expected.push_back(id);
        }
        // The answer is expected in ascending order of ids, not in the order asked for and not in
        // the listing order.
        std::sort(expected.begin(), expected.end());
        // An empty expectation would let a filter pass that finds nothing, so each filter must
        // match some of the ids.
        QVERIFY2(!expected.empty(), qPrintable(QString::number(f)));
        QCOMPARE(reporting::ids_listed_by(filters[f], asked), expected);
    }
    QVERIFY(reporting::ids_listed_by(filters[1], {}).empty());
}

// A plain date is expected as a number made of year, month and day, such as 20240307; a date with
// more text, such as one with a time, stays as text. The lists differ in the first booking, whose
// two dates differ, and in the last, which has a value date only.
void TestTransactionRows::report_entries_carry_the_filtered_date_data() {
    QTest::addColumn<QString>("basis");
    QTest::addColumn<qint64>("id_step");     // distance between the booking ids
    QTest::addColumn<QStringList>("dates");  // per booking in insertion order; "-" for no date
    const QStringList by_value{"20240307", "20240306", "2024-03-31 23:59", "-", "20240210"};
    const QStringList by_booking{"20240305", "20240306", "2024-03-31 23:59", "-", "-"};
    QTest::newRow("value basis") << QStringLiteral("value") << qint64(1) << by_value;
    QTest::newRow("booking basis") << QStringLiteral("booking") << qint64(1) << by_booking;
    // With this step the ids run from 3000000000 to 15000000000; from the second on they no longer
    // fit into 32 bits.
    QTest::newRow("value basis, ids far apart") << QStringLiteral("value") << qint64(3000000000) << by_value;
    QTest::newRow("booking basis, ids far apart") << QStringLiteral("booking") << qint64(3000000000) << by_booking;
}

// The visit used for reports must give the same entries in the same order as _expanded_entries,
// with the date that the chosen basis selects. The later checks use the same bookings to see that
// split counts and totals hold with ids far apart.
void TestTransactionRows::report_entries_carry_the_filtered_date() {
    QFETCH(QString, basis);
    QFETCH(qint64, id_step);
    QFETCH(QStringList, dates);
    test_support::DataFolder folder;
    const qint64 lebensmittel = category_id(QStringLiteral("Lebensmittel"));
    const qint64 drogerie = category_id(QStringLiteral("Drogerie"));
    const auto booking = [](std::optional<QString> booking_date, std::optional<QString> value_date, double amount,
                            std::optional<qint64> category) {
        Booking b;
        b.booking_date = std::move(booking_date);
        b.value_date = std::move(value_date);
        b.amount = amount;
        b.category_id = category;
        return add_booking(b);
    };
    // Elements of a braced list are evaluated from left to right, so the bookings are stored in
    // this order and ids[0] is the first. The dates in the data rows rely on it.
    std::vector<qint64> ids{
        booking(QStringLiteral("2024-03-05"), QStringLiteral("2024-03-07"), -1.0, lebensmittel),
        booking(QStringLiteral("2024-03-06"), std::nullopt, -5.0, lebensmittel),
        booking(QStringLiteral("2024-03-31 23:59"), std::nullopt, -2.0, drogerie),
        booking(std::nullopt, std::nullopt, -3.0, std::nullopt),
        booking(std::nullopt, QStringLiteral("2024-02-10"), -4.0, drogerie),
    };
    // Ids spread far apart: the split look-up must not rely on a compact id range.
    for (size_t i = 0; i < ids.size(); ++i) {
        const qint64 moved = qint64(i + 1) * id_step;
        // The parts are added after this step because they refer to the booking by id; added
        // before, they would still point to the old ids.
        database::execute(QStringLiteral("UPDATE transactions SET id = ? WHERE id = ?"), {moved, ids[i]});
        ids[i] = moved;
    }
    // The second part is stored before the first, so an order by insertion would show in the check
    // of the part amounts below.
    add_split(ids[1], 2, drogerie, -3.5);
    add_split(ids[1], 1, lebensmittel, -1.5);
    add_split(ids[0], 1, drogerie, -0.25);
    add_split(ids[0], 2, lebensmittel, -0.75);

    struct Seen {
        qint64 id;
        double amount;
        bool is_split;
        QString date;
    };
    std::vector<Seen> seen;
    reporting::visit_report_entries({.date_basis = basis}, [&](const reporting::ReportEntryView& entry) {
        QString date = QStringLiteral("-");
        // A number of 0 or more is the date itself. Below 0 the text is used if there is one, and
        // otherwise the booking has no date, shown as "-".
        if (entry.date_number >= 0)
            date = QString::number(entry.date_number);
        else if (entry.date_text)
            date = *entry.date_text;
        seen.push_back({entry.transaction_id, entry.amount, entry.is_split, date});
    });
    // The same entries, in the same order, as the full entry read.
    const auto entries = reporting::_expanded_entries({.date_basis = basis});
    QCOMPARE(seen.size(), entries.size());
    // Three unsplit bookings give one entry each and two split ones give two each: 3 + 4 = 7.
    QCOMPARE(seen.size(), size_t(7));
    for (size_t i = 0; i < seen.size(); ++i) {
        QCOMPARE(seen[i].id, entries[i].transaction_id);
        QCOMPARE(seen[i].amount, entries[i].amount);
        QCOMPARE(seen[i].is_split, entries[i].is_split);
        // Finds the place of the booking in the order of insertion, which is how the expected
        // dates are listed. Both parts of a split booking must carry the date of that booking.
        const size_t booking_index = size_t(std::find(ids.begin(), ids.end(), seen[i].id) - ids.begin());
        QVERIFY(booking_index < ids.size());
        QCOMPARE(seen[i].date, dates[qsizetype(booking_index)]);
    }
    std::map<qint64, QList<double>> part_amounts;
    // Gathers the amounts per split booking in the order visited, so the comparison covers which
    // parts came and in which order.
    for (const Seen& entry : seen) {
        if (entry.is_split) part_amounts[entry.id] << entry.amount;
    }
    QCOMPARE(part_amounts.size(), size_t(2));
    QCOMPARE(part_amounts[ids[0]], (QList<double>{-0.25, -0.75}));
    QCOMPARE(part_amounts[ids[1]], (QList<double>{-1.5, -3.5}));  // part order, not insertion order

    const auto rows = reporting::list_transactions();
    for (const auto& row : rows) QCOMPARE(row.split_count, row.id == ids[0] || row.id == ids[1] ? 2 : 0);
    // Both split bookings lie in March under either basis, so the bound keeps them. This takes the
    // look-up by id, where the unbounded listing reads the parts at once.
    const auto filtered =
        reporting::list_transactions({.date_from = QStringLiteral("2024-03-01"), .date_basis = basis});
    QVERIFY(std::any_of(filtered.begin(), filtered.end(), [&](const auto& row) { return row.split_count == 2; }));
    const auto summary = reporting::category_summary(std::nullopt, std::nullopt, 3, std::nullopt, basis);
    const auto* drogerie_row = find_row(summary, QStringLiteral("Drogerie"));
    QVERIFY(drogerie_row);
    // Four bookings have something on Drogerie: the parts of -0.25 and -3.5 and the plain ones of
    // -2 and -4, in total -9.75. The own category of a split booking does not enter the sum.
    QCOMPARE(drogerie_row->booking_count, 4);
    QCOMPARE(drogerie_row->total_amount, -9.75);
}

#include "test_transaction_rows.moc"
