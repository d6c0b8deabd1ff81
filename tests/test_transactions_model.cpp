// The bookings model's sorting: every column, both directions, again after a
// sort by the same column and after an edit, gives the order of a plain
// stable sort by the column's sort key (widgets::sort_key_less). A listing
// read on demand shows what the whole listing shows.
#include "app/database.h"
#include "app/text.h"
#include "app/transaction_edit_service.h"
#include "app/transactions_columns.h"
#include "app/ui/main_window/transactions_model.h"
#include "app/ui/main_window/widgets.h"
#include "reporting_fixture.h"
#include "support/test_support.h"

#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <numeric>

namespace cols = transactions_columns;

namespace {

// Texts that sort apart only by case folding, by code points beyond the BMP,
// by a prefix, by a long shared beginning or by "ß"; equal texts both shared
// and as separate copies.
std::vector<reporting::TransactionRow> tricky_rows() {
    const QString shared = QStringLiteral("Miete Wohnung");
    const QStringList texts = {QStringLiteral("Miete Wohnung"),
                               QStringLiteral("miete wohnung"),
                               QStringLiteral("MIETE"),
                               QStringLiteral("Miete"),
                               QStringLiteral("Mie"),
                               QStringLiteral("Miet"),
                               QString(),
                               QStringLiteral("Straße"),
                               QStringLiteral("STRASSE"),
                               QStringLiteral("strasse 1"),
                               QString::fromUtf16(u"\U0001F600 Smiley"),
                               QString::fromUtf16(u"\uFF21 breit"),
                               QString::fromUtf16(u"\uE000"),
                               QStringLiteral("Buchung 10 Ref 1"),
                               QStringLiteral("Buchung 1 Ref 10"),
                               QStringLiteral("Buchung 1 Ref 1"),
                               QStringLiteral("Buchung 100 Ref 1"),
                               QStringLiteral("Buchung 1 Ref 1 "),
                               QStringLiteral("Äpfel"),
                               QStringLiteral("äpfel"),
                               QStringLiteral("Zebra"),
                               QString(QChar(0)),
                               QStringLiteral("abc"),
                               QStringLiteral("abcdef"),
                               QStringLiteral("abd")};
    std::vector<reporting::TransactionRow> rows;
    for (int i = 0; i < 120; ++i) {
        reporting::TransactionRow row;
        row.id = 1000 - i * 7 % 113;
        const QString& text = texts.at(i % texts.size());
        const bool share = i % 4 == 0 && text == shared;
        row.purpose = share ? shared : QString(text.constData(), text.size());
        row.party_name = texts.at(i * 5 % texts.size());
        if (i % 6 != 0) row.booking_text = texts.at(i * 7 % texts.size());
        row.account_name = i % 3 == 0 ? QStringLiteral("Giro") : QStringLiteral("giro");
        if (i % 5 != 0) row.booking_date = QStringLiteral("2024-0%1-1%2").arg(1 + i % 9).arg(i % 10);
        if (i % 4 != 0) row.value_date = row.booking_date;
        // Zero of both signs (equal keys), negative and positive numbers.
        row.amount = i % 10 == 0 ? (i % 20 == 0 ? -0.0 : 0.0) : (i % 9) * 1.5 - 4;
        if (i % 7 != 0) row.balance_after = (i % 11) * 10.0 - 55.0;
        row.currency = i % 2 ? QStringLiteral("EUR") : QStringLiteral("eur");
        row.split_count = i % 3;
        row.manual_changed = i % 4 == 1 ? 1 : 0;
        row.category_name = texts.at(i * 3 % texts.size());
        rows.push_back(row);
    }
    return rows;
}

// The ids in the order a stable sort by sort_key gives, starting from `ids`.
QList<qint64> expected_order(const std::vector<reporting::TransactionRow>& rows, QList<qint64> ids, int column,
                             Qt::SortOrder order) {
    auto key_of = [&](qint64 id) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.id == id; });
        return cols::sort_key(*row, column);
    };
    std::stable_sort(ids.begin(), ids.end(), [&](qint64 a, qint64 b) {
        return order == Qt::AscendingOrder ? widgets::sort_key_less(key_of(a), key_of(b))
                                           : widgets::sort_key_less(key_of(b), key_of(a));
    });
    return ids;
}

QList<qint64> shown_ids(const TransactionsModel& model) {
    QList<qint64> ids;
    for (int row = 0; row < model.rowCount(); ++row) ids.push_back(model.transaction_id(row));
    return ids;
}

// Every cell of every shown row; empty when both models show the same.
QString first_different_cell(const TransactionsModel& a, const TransactionsModel& b) {
    if (a.rowCount() != b.rowCount()) return QStringLiteral("%1 rows, %2 rows").arg(a.rowCount()).arg(b.rowCount());
    for (int row = 0; row < a.rowCount(); ++row) {
        for (int column = 0; column < a.columnCount(); ++column) {
            for (const int role : {int(Qt::DisplayRole), int(Qt::UserRole)}) {
                if (a.index(row, column).data(role) != b.index(row, column).data(role))
                    return QStringLiteral("row %1, column %2").arg(row).arg(cols::COLUMNS[size_t(column)].key);
            }
        }
    }
    return QString();
}

}  // namespace

class TestTransactionsModel : public QObject {
    Q_OBJECT
private slots:
    void sorts_like_the_sort_keys_data() {
        QTest::addColumn<int>("column");
        for (int column = 0; column < cols::column_count(); ++column)
            QTest::newRow(qPrintable(cols::COLUMNS[size_t(column)].key)) << column;
    }

    void sorts_like_the_sort_keys() {
        QFETCH(int, column);
        // Ids must be unique for the lookup by id; negative ones among them.
        std::vector<reporting::TransactionRow> rows = tricky_rows();
        for (size_t i = 0; i < rows.size(); ++i) rows[i].id = qint64(500 - i * 37 % 1000);
        TransactionsModel model;
        model.set_rows(rows);
        // From a mixed order: first by another column, then by this one, each direction twice.
        model.sort(column == 8 ? 4 : 8, Qt::AscendingOrder);
        for (const Qt::SortOrder order :
             {Qt::AscendingOrder, Qt::AscendingOrder, Qt::DescendingOrder, Qt::DescendingOrder, Qt::AscendingOrder}) {
            const QList<qint64> before = shown_ids(model);
            model.sort(column, order);
            QCOMPARE(shown_ids(model), expected_order(rows, before, column, order));
        }
        // An edit changes the keys: the next sort uses the new ones.
        reporting::TransactionRow edited = rows[3];
        edited.purpose = QStringLiteral("AAA zuerst");
        edited.party_name = QStringLiteral("AAA zuerst");
        edited.category_name = QStringLiteral("AAA zuerst");
        edited.amount = -1e6;
        edited.split_count = -1;
        model.update_rows({edited});
        rows[3] = edited;
        const QList<qint64> before = shown_ids(model);
        model.sort(column, Qt::AscendingOrder);
        QCOMPARE(shown_ids(model), expected_order(rows, before, column, Qt::AscendingOrder));
    }

    // Rows already in the asked order stay as they are, ties included, without
    // a layout change; the selection stays on its bookings.
    void sort_of_ordered_rows_moves_nothing_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::newRow("id descending") << 0 << int(Qt::DescendingOrder);
        QTest::newRow("purpose ascending") << 8 << int(Qt::AscendingOrder);
        QTest::newRow("amount descending") << 9 << int(Qt::DescendingOrder);
        QTest::newRow("category ascending") << 12 << int(Qt::AscendingOrder);
    }

    void sort_of_ordered_rows_moves_nothing() {
        QFETCH(int, column);
        QFETCH(int, order);
        std::vector<reporting::TransactionRow> rows = tricky_rows();
        for (size_t i = 0; i < rows.size(); ++i) rows[i].id = qint64(5000 - i * 37 % 1000);
        TransactionsModel model;
        model.set_rows(rows);
        model.sort(column, Qt::SortOrder(order));
        const QList<qint64> sorted = shown_ids(model);
        // The same rows in that order, as a fresh list: ties keep the given order.
        std::vector<reporting::TransactionRow> in_order;
        for (const qint64 id : sorted) in_order.push_back(*model.find(id));
        model.set_rows(in_order);
        const QPersistentModelIndex held = model.index(5, 2);
        QSignalSpy layout_changes(&model, &QAbstractItemModel::layoutChanged);
        model.sort(column, Qt::SortOrder(order));
        QCOMPARE(shown_ids(model), sorted);
        QCOMPARE(layout_changes.count(), 0);
        QCOMPARE(held.row(), 5);
        // A sort that does move rows still says so.
        model.sort(column, order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
        QCOMPARE(layout_changes.count(), 1);
    }

    // A large list replaced by another: the new rows are shown, the old ones are gone.
    void large_lists_replace_each_other() {
        auto make = [](qint64 first_id, const QString& purpose) {
            std::vector<reporting::TransactionRow> rows(5000);
            for (size_t i = 0; i < rows.size(); ++i) {
                rows[i].id = first_id - qint64(i);
                rows[i].purpose = purpose + QString::number(i);
                rows[i].amount = 0.01 * double(i);
            }
            return rows;
        };
        TransactionsModel model;
        for (int round = 0; round < 4; ++round) {
            const QString purpose = QStringLiteral("Runde %1 ").arg(round);
            model.set_rows(make(100000 * (round + 1), purpose));
            model.sort(8, Qt::AscendingOrder);
            QCOMPARE(model.rowCount(), 5000);
            QVERIFY(model.find(100000 * (round + 1)));
            if (round > 0) QVERIFY(!model.find(100000 * round));
            QVERIFY(model.index(0, 8).data().toString().startsWith(purpose));
        }
        QCOMPARE(model.total_amount(), 124975.0);
        model.set_rows({});
        QCOMPARE(model.rowCount(), 0);
    }

    void listing_shows_what_the_rows_show_data() {
        QTest::addColumn<int>("bookings");
        QTest::addColumn<bool>("by_category");
        QTest::addColumn<quint64>("ids_per_thread");
        QTest::newRow("more than one read") << 700 << false << quint64(25000);
        QTest::newRow("filtered by a category with parts") << 700 << true << quint64(25000);
        QTest::newRow("more than are kept read") << 9000 << false << quint64(25000);
        QTest::newRow("read on several threads") << 3000 << false << quint64(400);
        QTest::newRow("filtered, on several threads") << 3000 << true << quint64(400);
    }

    // Sorted by every column, both ways, from the order the last sort left, then after
    // an edit that moves bookings out of the filter and a delete: the listing read on
    // demand and the whole listing show the same rows, cells and sum.
    void listing_shows_what_the_rows_show() {
        QFETCH(int, bookings);
        QFETCH(bool, by_category);
        QFETCH(quint64, ids_per_thread);
        test_support::DataFolder folder;
        const qint64 shared_category = reporting_fixture::seed_varied_bookings(bookings);
        reporting::_set_ids_per_reading_thread(ids_per_thread);
        const auto reset = qScopeGuard([] { reporting::_set_ids_per_reading_thread(25000); });
        reporting::BookingFilter filter;
        if (by_category) filter.category_id = shared_category;
        TransactionsModel listing;
        listing.show_listing(filter);
        TransactionsModel held;
        held.set_rows(reporting::list_transactions(filter));
        QVERIFY(held.rowCount() > 100);
        QCOMPARE(first_different_cell(listing, held), QString());
        for (int column = 0; column < cols::column_count(); ++column) {
            for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                listing.sort(column, order);
                held.sort(column, order);
                QCOMPARE(shown_ids(listing), shown_ids(held));
            }
        }
        QCOMPARE(first_different_cell(listing, held), QString());

        // A new category for some shown bookings: they leave the filter but stay listed.
        std::vector<qint64> edited;
        for (int row = 0; row < held.rowCount(); row += 9) edited.push_back(held.transaction_id(row));
        const qint64 other = reporting_fixture::category_id(QStringLiteral("Drogerie"));
        transaction_edit_service::apply_category_to_transaction_ids(edited, other);
        listing.update_rows(reporting::list_transactions_by_ids(edited));
        held.update_rows(reporting::list_transactions_by_ids(edited));
        const int category_column = cols::column_index(QStringLiteral("category_name"));
        listing.sort(category_column, Qt::DescendingOrder);
        held.sort(category_column, Qt::DescendingOrder);
        QCOMPARE(shown_ids(listing), shown_ids(held));

        const std::vector<qint64> deleted(edited.begin(), edited.begin() + qsizetype(edited.size() / 2));
        transaction_edit_service::delete_transactions(deleted);
        listing.remove_ids(deleted);
        held.remove_ids(deleted);
        const int purpose_column = cols::column_index(QStringLiteral("purpose"));
        listing.sort(purpose_column, Qt::AscendingOrder);
        held.sort(purpose_column, Qt::AscendingOrder);
        QCOMPARE(first_different_cell(listing, held), QString());
        QCOMPARE(listing.total_amount(), held.total_amount());
        QVERIFY(listing.find(edited.back()));
        QVERIFY(!listing.find(deleted.front()));
    }

    // A listing that cannot be read (the table is gone) throws and changes nothing; rows
    // not read before show their id only, and a sort keeps the order.
    void a_listing_that_cannot_be_read_changes_nothing() {
        test_support::DataFolder folder;
        reporting_fixture::seed_varied_bookings(300);
        TransactionsModel model;
        model.show_listing({});
        const QList<qint64> before = shown_ids(model);
        const int purpose = cols::column_index(QStringLiteral("purpose"));
        const QString first_purpose = model.index(0, purpose).data().toString();
        QVERIFY(!first_purpose.isEmpty());
        database::execute(QStringLiteral("ALTER TABLE transactions RENAME TO moved_away"));
        bool thrown = false;
        try {
            model.show_listing({});
        } catch (const std::exception&) {
            thrown = true;
        }
        QVERIFY(thrown);
        QCOMPARE(shown_ids(model), before);
        QCOMPARE(model.index(0, purpose).data().toString(), first_purpose);
        const int last = model.rowCount() - 1;
        QCOMPARE(model.transaction(last).id, before.back());
        QCOMPARE(model.index(last, purpose).data().toString(), QString());
        model.sort(purpose, Qt::AscendingOrder);
        QCOMPARE(shown_ids(model), before);
    }

    void typed_keys_agree_with_the_sort_key() {
        for (const reporting::TransactionRow& row : tricky_rows()) {
            for (int column = 0; column < cols::column_count(); ++column) {
                const QVariant key = cols::sort_key(row, column);
                switch (cols::sort_kind(column)) {
                case cols::SortKind::integer:
                    QCOMPARE(cols::sort_integer(row, column), key.toLongLong());
                    break;
                case cols::SortKind::real:
                    QCOMPARE(cols::sort_real(row, column), key.toDouble());
                    break;
                case cols::SortKind::text:
                    QCOMPARE(cols::sort_text(row, column), key.toString());
                    break;
                case cols::SortKind::folded_text:
                    QCOMPARE(text::case_fold(cols::sort_text(row, column)), key.toString());
                    break;
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestTransactionsModel)
#include "test_transactions_model.moc"
