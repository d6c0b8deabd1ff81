// Manual categories, splits and deletions: what is stored, and that each
// action is stored whole or not at all.
#include "app/database.h"
#include "app/transaction_edit_service.h"
#include "bookings_fixture.h"
#include "support/test_support.h"

#include <QtTest>

using namespace bookings_fixture;
namespace edit = transaction_edit_service;

// Each test fills its own DataFolder through the fixture, runs an edit and reads the tables back.
// The failure tests also plant a trigger that makes SQLite refuse one particular row, which shows
// whether the work done before the refusal is undone.
class TestTransactionEditService : public QObject {
    Q_OBJECT
private slots:
    void apply_category_removes_parts_and_marks_manual() {
        test_support::DataFolder folder;
        const qint64 food = category_id(QStringLiteral("Lebensmittel"));
        const qint64 fuel = category_id(QStringLiteral("Tanken"));
        // Booked without a category, since the two parts carry them: -20 and -30 make up the -50.
        const qint64 split = book(QStringLiteral("2026-01-02"), -50.0);
        add_split(split, 1, food, -20.0);
        add_split(split, 2, fuel, -30.0);
        const qint64 plain = book(QStringLiteral("2026-01-03"), -5.0, food);
        const qint64 untouched = book(QStringLiteral("2026-01-04"), -7.0, food);

        // One call covers both starting points: a booking with parts, whose parts must go, and a
        // plain one that only changes from food to fuel.
        edit::apply_category_to_transaction_ids({split, plain}, fuel);

        QCOMPARE(split_count(split), 0);
        for (const qint64 id : {split, plain}) {
            const database::Row row = booking_row(id);
            QCOMPARE(row[QStringLiteral("category_id")].toLongLong(), fuel);
            QCOMPARE(row[QStringLiteral("manual_changed")].toInt(), 1);
        }
        // The third booking was not in the list. It shares its old category with the second one,
        // so an update selecting by category instead of by id would show up here.
        QCOMPARE(booking_row(untouched)[QStringLiteral("category_id")].toLongLong(), food);
        QCOMPARE(booking_row(untouched)[QStringLiteral("manual_changed")].toInt(), 0);
    }

    void replace_splits_stores_parts_in_order() {
        test_support::DataFolder folder;
        const qint64 food = category_id(QStringLiteral("Lebensmittel"));
        const qint64 drug = category_id(QStringLiteral("Drogerie"));
        const qint64 id = book(QStringLiteral("2026-01-02"), -100.0, food);

        // The amounts have more than two decimals on purpose. They are stored rounded to cents,
        // -33.33, -33.33 and -33.34, which still add up to -100.00. The notes cover surrounding
        // spaces, a null string and spaces only.
        edit::replace_transaction_splits(id, {{food, -33.333, QStringLiteral("  Wocheneinkauf ")},
                                              {drug, -33.33, QString()},
                                              {food, -33.337, QStringLiteral("   ")}});

        const database::Rows parts =
            database::fetch_all(QStringLiteral("SELECT split_order, category_id, amount, note FROM transaction_splits"
                                               " WHERE transaction_id = ? ORDER BY split_order"),
                                {id});
        QCOMPARE(int(parts.size()), 3);
        // The numbering starts at 1 and follows the order of the list passed in, so the part at
        // index 2 has split_order 3.
        QCOMPARE(parts[0].at(0).toInt(), 1);
        QCOMPARE(parts[2].at(0).toInt(), 3);
        QCOMPARE(parts[1].at(1).toLongLong(), drug);
        QCOMPARE(parts[0].at(2).toDouble(), -33.33);
        QCOMPARE(parts[2].at(2).toDouble(), -33.34);
        QCOMPARE(parts[0].at(3).toString(), QStringLiteral("Wocheneinkauf"));
        // Empty notes are stored as empty text, not NULL.
        QVERIFY(!parts[1].at(3).isNull());
        // This comparison alone could not tell NULL from empty text, because a NULL value also
        // converts to an empty string. That is why isNull() is checked separately.
        QCOMPARE(parts[1].at(3).toString(), QString());
        QVERIFY(!parts[2].at(3).isNull());
        const database::Row row = booking_row(id);
        // Once a booking is split, its own category is cleared, although it was booked as food.
        // The categories then live in the parts only.
        QVERIFY(row[QStringLiteral("category_id")].isNull());
        QCOMPARE(row[QStringLiteral("manual_changed")].toInt(), 1);
    }

    void splitting_again_replaces_all_parts() {
        test_support::DataFolder folder;
        const qint64 food = category_id(QStringLiteral("Lebensmittel"));
        const qint64 drug = category_id(QStringLiteral("Drogerie"));
        const qint64 id = book(QStringLiteral("2026-01-02"), -50.0);
        edit::replace_transaction_splits(id, {{food, -10.0, {}}, {food, -20.0, {}}, {drug, -20.0, {}}});
        // The second split has fewer parts than the first. If old parts were merely overwritten by
        // number, the third one would remain and the count below would be 3.
        edit::replace_transaction_splits(id, {{drug, -25.0, QStringLiteral("neu")}, {food, -25.0, {}}});

        const database::Rows parts =
            database::fetch_all(QStringLiteral("SELECT split_order, category_id, amount, note FROM transaction_splits"
                                               " WHERE transaction_id = ? ORDER BY split_order"),
                                {id});
        QCOMPARE(int(parts.size()), 2);
        QCOMPARE(parts[0].at(0).toInt(), 1);
        QCOMPARE(parts[0].at(1).toLongLong(), drug);
        QCOMPARE(parts[0].at(3).toString(), QStringLiteral("neu"));
        // Numbering begins again at 1 for the new parts instead of continuing after the old 3.
        QCOMPARE(parts[1].at(0).toInt(), 2);
    }

    void delete_removes_bookings_and_parts_only() {
        test_support::DataFolder folder;
        const qint64 food = category_id(QStringLiteral("Lebensmittel"));
        const qint64 a = book(QStringLiteral("2026-01-02"), -50.0);
        add_split(a, 1, food, -25.0);
        add_split(a, 2, food, -25.0);
        const qint64 b = book(QStringLiteral("2026-01-03"), -5.0, food);
        const qint64 keep = book(QStringLiteral("2026-01-04"), -7.0, food);
        // The surviving booking gets a part too, so a deletion that clears parts without regard to
        // their booking is noticed.
        add_split(keep, 1, food, -7.0);
        // Taken before the deletion, because the number of import records is compared with it
        // afterwards: deleting bookings must leave those records in place.
        const auto before = test_support::table_counts();

        edit::delete_transactions({a, b});

        // Three bookings minus the two deleted leaves 1. The checks on keep below establish that
        // it is the right one.
        QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), 1);
        QCOMPARE(split_count(a), 0);
        QCOMPARE(split_count(keep), 1);
        QCOMPARE(test_support::count_rows(QStringLiteral("imports")), before.value(QStringLiteral("imports")));
        QVERIFY(booking_row(keep).size() > 0);
    }

    // An empty list must mean no bookings, never all of them. The one booking stored here would be
    // lost if an empty list dropped the filter from the deletion.
    void empty_id_lists_change_nothing() {
        test_support::DataFolder folder;
        book(QStringLiteral("2026-01-02"), -50.0);
        const auto before = test_support::table_counts();
        edit::apply_category_to_transaction_ids({}, category_id(QStringLiteral("Tanken")));
        edit::delete_transactions({});
        QCOMPARE(test_support::table_counts(), before);
    }

    // A statement failing in the middle of an action leaves everything as it was.
    void failed_delete_keeps_every_booking() {
        test_support::DataFolder folder;
        const qint64 food = category_id(QStringLiteral("Lebensmittel"));
        const qint64 first = book(QStringLiteral("2026-01-02"), -50.0);
        add_split(first, 1, food, -50.0);
        const qint64 second = book(QStringLiteral("2026-01-03"), -5.0, food);
        // Only the second booking is refused, so work on the first may already be done when the
        // error comes. RAISE(ABORT) undoes just the failing statement, so restoring earlier ones
        // takes a rollback of the whole action. The id is formatted into the text because a
        // trigger definition cannot hold bound parameters.
        database::execute(QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON transactions"
                                         " WHEN OLD.id = %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                              .arg(second));
        const auto before = test_support::table_counts();
        // The error has to reach the caller as database::Error. Undoing the changes without
        // reporting the failure would not pass.
        QVERIFY_THROWS_EXCEPTION(database::Error, edit::delete_transactions({first, second}));
        QCOMPARE(test_support::table_counts(), before);
        QCOMPARE(split_count(first), 1);
    }

    void failed_split_keeps_old_parts() {
        test_support::DataFolder folder;
        const qint64 food = category_id(QStringLiteral("Lebensmittel"));
        const qint64 drug = category_id(QStringLiteral("Drogerie"));
        const qint64 id = book(QStringLiteral("2026-01-02"), -50.0);
        add_split(id, 1, food, -20.0);
        add_split(id, 2, food, -30.0);
        // The trigger matches only the second new part, number 2 with the category drug. The first
        // new part gets through, so both its insertion and the removal of the old parts have to be
        // undone.
        database::execute(QStringLiteral("CREATE TRIGGER refuse_part BEFORE INSERT ON transaction_splits"
                                         " WHEN NEW.split_order = 2 AND NEW.category_id = %1"
                                         " BEGIN SELECT RAISE(ABORT, 'refused'); END")
                              .arg(drug));
        QVERIFY_THROWS_EXCEPTION(database::Error,
                                 edit::replace_transaction_splits(id, {{food, -25.0, {}}, {drug, -25.0, {}}}));
        const database::Rows parts = database::fetch_all(
            QStringLiteral("SELECT amount FROM transaction_splits WHERE transaction_id = ? ORDER BY split_order"),
            {id});
        QCOMPARE(int(parts.size()), 2);
        // Old and new splits both have two parts, so the count proves little by itself. The amount
        // decides: -20 is the old first part, -25 would be the new one.
        QCOMPARE(parts[0].at(0).toDouble(), -20.0);
        // The booking's own row belongs to the same action, so the manual mark must not survive
        // the failed split.
        QCOMPARE(booking_row(id)[QStringLiteral("manual_changed")].toInt(), 0);
    }

    void failed_category_change_keeps_parts() {
        test_support::DataFolder folder;
        const qint64 food = category_id(QStringLiteral("Lebensmittel"));
        const qint64 fuel = category_id(QStringLiteral("Tanken"));
        const qint64 first = book(QStringLiteral("2026-01-02"), -50.0);
        add_split(first, 1, food, -50.0);
        const qint64 second = book(QStringLiteral("2026-01-03"), -5.0, food);
        // The first booking can be updated and the second cannot, so a change applied booking by
        // booking would stop halfway.
        database::execute(QStringLiteral("CREATE TRIGGER refuse_update BEFORE UPDATE ON transactions"
                                         " WHEN OLD.id = %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                              .arg(second));
        QVERIFY_THROWS_EXCEPTION(database::Error, edit::apply_category_to_transaction_ids({first, second}, fuel));
        // Changing the category also removes parts, so the part of the first booking must be back
        // after the failure.
        QCOMPARE(split_count(first), 1);
        // The first booking was stored without a category. Finding fuel here would mean that its
        // update outlived the error.
        QVERIFY(booking_row(first)[QStringLiteral("category_id")].isNull());
        QCOMPARE(booking_row(first)[QStringLiteral("manual_changed")].toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTransactionEditService)
#include "test_transaction_edit_service.moc"
