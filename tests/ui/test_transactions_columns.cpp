// The bookings table's columns: cell texts and sort keys, and reading and
// writing the stored layout, also through the settings table.
#include "app/database.h"
#include "app/reporting/transaction_rows.h"
#include "app/transactions_columns.h"
#include "support/test_support.h"

#include <QtTest>

#include <cmath>

namespace cols = transactions_columns;

// Checks the column helpers behind the bookings table without building any widget. The first tests
// fill a reporting::TransactionRow by hand and compare the text and sort key derived for a column,
// which is looked up by its key. The next ones run the parse and dump functions on plain strings,
// including text that does not parse. The last test opens a data folder and sends the same layout
// values through the settings table. The table has 15 columns, and a width list uses the same
// index as column_index, so adding or moving a column means changing several numbers here.
class TestTransactionsColumns : public QObject {
    Q_OBJECT
private slots:
    void column_table() {
        QCOMPARE(cols::column_count(), 15);
        QCOMPARE(cols::column_keys(),
                 QStringList({"id", "account_name", "booking_date", "value_date", "party_name", "party_iban",
                              "party_bic", "booking_text", "purpose", "amount", "currency", "balance_after",
                              "category_name", "split_count", "manual_changed"}));
        QCOMPARE(cols::column_index(QStringLiteral("amount")), 9);
        // An unknown key gives -1 and not an exception. stored_layout relies on -1 being harmless
        // when it is passed on as a column.
        QCOMPARE(cols::column_index(QStringLiteral("nope")), -1);
    }

    // An amount in another currency names it: the euro totals leave such bookings out.
    void amount_names_another_currency_data() {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("expected");
        QTest::newRow("euro") << "EUR"
                              << "-55,00 €";
        QTest::newRow("none") << ""
                              << "-55,00 €";
        QTest::newRow("dollar") << "USD"
                                << "-55,00 USD";
        QTest::newRow("unknown code") << "xyz"
                                      << "-55,00 XYZ";
    }
    void amount_names_another_currency() {
        QFETCH(QString, currency);
        QFETCH(QString, expected);
        reporting::TransactionRow row;
        row.amount = -55.0;
        // The "none" case leaves currency as TransactionRow constructs it, so it covers a row
        // whose currency was not set at all and expects the euro sign for it.
        if (!currency.isEmpty()) row.currency = currency;
        QCOMPARE(cols::cell_text(row, cols::column_index(QStringLiteral("amount"))), expected);
    }

    void cells() {
        reporting::TransactionRow row;
        row.id = 42;
        row.account_name = QStringLiteral("Ohne Konto");
        row.booking_date = QStringLiteral("2026-03-05");
        row.party_name = QStringLiteral("Bäckerei MÜLLER");
        row.amount = -1234.5;
        // A balance of zero is a value and not an absence: it must show as 0,00 €. Further down
        // the same field is reset and the cell must then be empty.
        row.balance_after = 0.0;
        row.manual_changed = 1;
        row.split_count = 3;
        row.category_name = QStringLiteral("Aufgeteilt: Lebensmittel, Drogerie +1 weitere");

        struct Cell {
            QString text;
            QVariant sort_key;
            bool align_right;
        };
        // The lambda holds row by reference and computes the cell anew on every call, so the
        // changes made to row further down are seen without building a new lambda.
        auto cell = [&](const char* key) {
            const int column = cols::column_index(QString::fromLatin1(key));
            return Cell{cols::cell_text(row, column), cols::sort_key(row, column), cols::align_right(column)};
        };
        QCOMPARE(cell("id").text, QStringLiteral("42"));
        QCOMPARE(cell("id").sort_key, QVariant::fromValue<qlonglong>(42));
        QCOMPARE(cell("booking_date").text, QStringLiteral("05.03.2026"));
        // The cell shows the German day form, while the sort key stays the ISO text. Compared as
        // text, 2026-03-05 sorts by year, month and day, which 05.03.2026 would not.
        QCOMPARE(cell("booking_date").sort_key.toString(), QStringLiteral("2026-03-05"));
        // An absent date: empty cell, empty (but present) sort key.
        QCOMPARE(cell("value_date").text, QString());
        QVERIFY(cell("value_date").sort_key.isValid());
        QCOMPARE(cell("value_date").sort_key.toString(), QString());
        QCOMPARE(cell("amount").text, QStringLiteral("-1.234,50 €"));
        QCOMPARE(cell("amount").sort_key.toDouble(), -1234.5);
        QVERIFY(cell("amount").align_right);
        QCOMPARE(cell("balance_after").text, QStringLiteral("0,00 €"));
        QVERIFY(cell("balance_after").align_right);
        QCOMPARE(cell("manual_changed").text, QStringLiteral("ja"));
        QCOMPARE(cell("manual_changed").sort_key.toInt(), 1);
        QCOMPARE(cell("split_count").text, QStringLiteral("3"));
        QCOMPARE(cell("split_count").sort_key.toInt(), 3);
        QCOMPARE(cell("party_name").text, QStringLiteral("Bäckerei MÜLLER"));
        // Names sort by their case-folded form, umlauts included, while the cell keeps the
        // spelling of the booking.
        QCOMPARE(cell("party_name").sort_key.toString(), QStringLiteral("bäckerei müller"));
        QVERIFY(!cell("party_name").align_right);
        QCOMPARE(cell("party_iban").text, QString());
        QCOMPARE(cell("category_name").text, row.category_name);
        QCOMPARE(cell("account_name").text, QStringLiteral("Ohne Konto"));

        row.balance_after.reset();
        row.manual_changed = 0;
        QCOMPARE(cell("balance_after").text, QString());
        // An absent balance sorts as minus infinity, so in ascending order it comes before any
        // real balance, negative ones too, and stays apart from 0,00.
        QVERIFY(std::isinf(cell("balance_after").sort_key.toDouble()));
        QVERIFY(cell("balance_after").sort_key.toDouble() < 0);
        QCOMPARE(cell("manual_changed").text, QStringLiteral("nein"));
    }

    // The cache gives the same keys as folding each text on its own.
    void cache_matches_plain_keys() {
        cols::TextCache cache;
        // "Straße" comes twice so that the second round can be answered from the cache, with
        // "STRASSE" in between because it folds to the same key. The null text checks that an
        // empty purpose goes through the cache as well.
        for (const QString& value : {QStringLiteral("Straße"), QStringLiteral("STRASSE"), QStringLiteral("Straße"),
                                     QStringLiteral("Äpfel"), QString()}) {
            reporting::TransactionRow row;
            row.purpose = value;
            const int column = cols::column_index(QStringLiteral("purpose"));
            QCOMPARE(cols::sort_key(row, column, &cache), cols::sort_key(row, column));
        }
        // Folding turns ß into ss. Plain lower-casing would keep the ß and sort "Straße" apart
        // from "STRASSE".
        QCOMPARE(cache.fold(QStringLiteral("Straße")), QStringLiteral("strasse"));
    }

    void parse_key_list_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("absent") << QVariant() << QStringList();
        QTest::newRow("empty") << QVariant(QString()) << QStringList();
        QTest::newRow("array") << QVariant(QStringLiteral("[\"party_iban\", \"party_bic\"]"))
                               << QStringList({"party_iban", "party_bic"});
        // Text that is not a JSON array gives an empty list and no error, so a damaged setting
        // reads like a missing one.
        QTest::newRow("not json") << QVariant(QStringLiteral("[party_iban")) << QStringList();
        QTest::newRow("a number") << QVariant(QStringLiteral("5")) << QStringList();
        QTest::newRow("an object") << QVariant(QStringLiteral("{\"id\": 1}")) << QStringList();
        QTest::newRow("non-texts skipped")
            << QVariant(QStringLiteral("[1, \"amount\", null]")) << QStringList({"amount"});
    }
    void parse_key_list() {
        QFETCH(QVariant, stored);
        QFETCH(QStringList, expected);
        QCOMPARE(cols::parse_key_list(stored), expected);
    }

    void parse_widths() {
        const auto widths = cols::parse_widths(QStringLiteral("{\"id\": 70, \"amount\": 112.0, \"purpose\": \"x\"}"));
        // Of the three entries only the two numbers survive: 70 is taken as it is, 112.0 becomes
        // the whole number 112, and the text "x" is dropped without spoiling the others.
        QCOMPARE(int(widths.size()), 2);
        QCOMPARE(widths.at(QStringLiteral("id")), 70);
        QCOMPARE(widths.at(QStringLiteral("amount")), 112);
        QVERIFY(cols::parse_widths(QStringLiteral("[70]")).empty());
        QVERIFY(cols::parse_widths(QStringLiteral("{broken")).empty());
    }

    void target_order_data() {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("expected_start");
        // An empty stored list stays empty and is not filled up to the 15 keys, so a caller can
        // tell "no order stored" from a real order.
        QTest::newRow("empty") << QStringList() << QStringList();
        QTest::newRow("amount first") << QStringList({"amount", "id"}) << QStringList({"amount", "id", "account_name"});
        // "nope" is unknown and the second "purpose" a repeat, which leaves purpose and id. The
        // missing keys follow in table order, so account_name comes next.
        QTest::newRow("unknown and repeated keys dropped")
            << QStringList({"nope", "purpose", "purpose", "id"}) << QStringList({"purpose", "id", "account_name"});
    }
    void target_order() {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, expected_start);
        const QStringList order = cols::target_order(stored);
        if (expected_start.isEmpty()) {
            QVERIFY(order.isEmpty());
            return;
        }
        QCOMPARE(order.size(), 15);
        QCOMPARE(order.mid(0, expected_start.size()), expected_start);
        // 15 entries and 15 distinct entries together prove that the order holds each column once.
        QCOMPARE(QSet<QString>(order.begin(), order.end()).size(), 15);
    }

    void dumps() {
        QCOMPARE(cols::dump_key_list({QStringLiteral("party_iban"), QStringLiteral("party_bic")}),
                 QStringLiteral("[\"party_iban\", \"party_bic\"]"));
        QCOMPARE(cols::dump_key_list({}), QStringLiteral("[]"));
        // The list is read by column index: place 0 is id and place 1 is account_name. A width of
        // 0 is written out too and not left away.
        std::vector<int> widths(15, 0);
        widths[0] = 70;
        widths[1] = 112;
        const QString text = cols::dump_widths(widths);
        QVERIFY(text.startsWith(QStringLiteral("{\"id\": 70, \"account_name\": 112, \"booking_date\": 0")));
        QVERIFY(text.endsWith(QStringLiteral("\"manual_changed\": 0}")));
    }

    // The layout goes through the settings table: stored and read back, one
    // width changed without touching the others, unreadable text ignored.
    void stored_layout() {
        test_support::DataFolder folder;
        QVERIFY(cols::load_column_order().isEmpty());
        QVERIFY(cols::load_column_widths().empty());
        QVERIFY(cols::load_hidden_columns().isEmpty());

        cols::save_column_order({QStringLiteral("amount"), QStringLiteral("id")});
        const QStringList order = cols::load_column_order();
        // Two keys were saved, yet 15 come back: the given ones first, then the rest in table
        // order.
        QCOMPARE(order.size(), 15);
        QCOMPARE(order.mid(0, 3), QStringList({"amount", "id", "account_name"}));

        cols::save_hidden_columns({QStringLiteral("party_iban"), QStringLiteral("party_bic")});
        QCOMPARE(cols::load_hidden_columns(), QStringList({"party_iban", "party_bic"}));

        std::vector<int> widths(15, 0);
        widths[0] = 70;
        widths[9] = 112;
        cols::save_column_widths(widths);
        // This changes a single entry of the stored widths. The 70 and 112 saved just before must
        // still be there afterwards.
        cols::save_column_width(cols::column_index(QStringLiteral("purpose")), 300);
        cols::save_column_width(15, 999);  // no such column: nothing stored
        cols::save_column_width(-1, 999);
        const std::map<QString, int> stored = cols::load_column_widths();
        // Columns with width 0 count as stored entries, hence 15 and not just the three that have
        // a width.
        QCOMPARE(int(stored.size()), 15);
        QCOMPARE(stored.at(QStringLiteral("id")), 70);
        QCOMPARE(stored.at(QStringLiteral("amount")), 112);
        QCOMPARE(stored.at(QStringLiteral("purpose")), 300);
        QCOMPARE(stored.at(QStringLiteral("account_name")), 0);

        database::set_setting(cols::COLUMN_WIDTHS_SETTING_KEY, QStringLiteral("{broken"));
        QVERIFY(cols::load_column_widths().empty());
        cols::save_column_width(0, 80);  // nothing readable to keep: the others are 0
        QCOMPARE(cols::load_column_widths().at(QStringLiteral("id")), 80);
        QCOMPARE(cols::load_column_widths().at(QStringLiteral("amount")), 0);
    }
};

QTEST_MAIN(TestTransactionsColumns)
#include "test_transactions_columns.moc"
