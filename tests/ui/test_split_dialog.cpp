// The split dialog: rows, amounts, the total label and the checks on OK.
#include "app/database.h"
#include "app/reporting/transaction_rows.h"
#include "app/ui/dialogs/split_transaction_dialog.h"
#include "app/ui/prompts.h"
#include "app/ui/style.h"
#include "bookings_fixture.h"
#include "support/test_support.h"
#include "support/widget_test.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace bookings_fixture;

namespace {

// A booking of "Lebensmittel" (when that category is active), as the parts start with it.
reporting::TransactionRow booking(double amount, const QString& party = QStringLiteral("Supermarkt")) {
    reporting::TransactionRow row;
    row.id = 1;
    row.amount = amount;
    row.party_name = party;
    // Looked up by name on every call; the tests create their DataFolder before they call
    // booking().
    row.category_id = category_id(QStringLiteral("Lebensmittel"));
    return row;
}

// Column 0 of the table holds the category combo, column 1 the amount and column 2 the note. For a
// row that does not exist the cast yields null, and callers use the result unchecked, so row must
// be below rowCount().
QDoubleSpinBox* spin(SplitTransactionDialog& dialog, int row) {
    return qobject_cast<QDoubleSpinBox*>(dialog.parts_table->cellWidget(row, 1));
}
QComboBox* combo(SplitTransactionDialog& dialog, int row) {
    return qobject_cast<QComboBox*>(dialog.parts_table->cellWidget(row, 0));
}

// Fills the rows with the amounts (adding or removing rows as needed) and presses OK.
void fill_amounts(SplitTransactionDialog& dialog, const QList<double>& amounts) {
    while (dialog.parts_table->rowCount() < amounts.size()) dialog.add_row();
    while (dialog.parts_table->rowCount() > amounts.size()) dialog.remove_row();
    // Runs after the row count is right, so spin() finds a widget for each row. Every amount is
    // overwritten, which is why it does not matter which rows were removed or what a new row
    // started with.
    for (int row = 0; row < amounts.size(); ++row) spin(dialog, row)->setValue(amounts[row]);
}

void press_ok(SplitTransactionDialog& dialog) {
    QTest::mouseClick(dialog.button_box->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

}  // namespace

// Each test builds its own SplitTransactionDialog from a booking, changes the table's cell widgets
// directly and reads the outcome from the total label, result(), get_rows() or the recorded
// prompts. The DataFolder is declared before the dialog and therefore outlives it.
class TestSplitDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { widget_test::start_program(); }
    void init() { widget_test::start_test(); }

    void layout_and_labels() {
        test_support::DataFolder folder;
        // Stored text is shown exactly as stored, never as HTML.
        SplitTransactionDialog dialog(booking(-1234.5, QStringLiteral("Bäckerei <b>Müller</b> &amp; Co")));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Buchung aufteilen"));
        QCOMPARE(dialog.size(), QSize(980, 620));
        QCOMPARE(dialog.info_label->text(),
                 QStringLiteral("Buchung: Bäckerei <b>Müller</b> &amp; Co | Betrag gesamt: -1.234,50 €"));
        // With Qt's automatic format the tags in the party name could be rendered as bold text;
        // plain text keeps them and the entity visible as characters.
        QCOMPARE(dialog.info_label->textFormat(), Qt::PlainText);
        QCOMPARE(dialog.parts_table->rowCount(), 2);
        // The first part starts with the whole amount, the second with the rest.
        QCOMPARE(spin(dialog, 0)->value(), -1234.5);
        QCOMPARE(spin(dialog, 1)->value(), 0.0);
        // Rest is the booking amount minus the sum of the parts: -1234.50 - (-1234.50 + 0.00) =
        // 0.00.
        QCOMPARE(dialog.total_label->text(), QStringLiteral("Aufgeteilt: -1.234,50 € | Rest: 0,00 €"));
        QCOMPARE(dialog.button_box->button(QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
        QCOMPARE(dialog.button_box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
        QCOMPARE(dialog.add_row_button->property("success").toString(), QStringLiteral("true"));
        QCOMPARE(dialog.remove_row_button->property("danger").toString(), QStringLiteral("true"));

        QDoubleSpinBox* amount = spin(dialog, 0);
        QCOMPARE(amount->decimals(), 2);
        QCOMPARE(amount->minimum(), -100000000.0);
        QCOMPARE(amount->maximum(), 100000000.0);
        QCOMPARE(amount->suffix(), QStringLiteral(" €"));
        QCOMPARE(dialog.parts_table->rowHeight(0), 42);
        // Every part starts with the booking's own category, never with the first one in the list.
        for (int row = 0; row < 2; ++row) {
            QCOMPARE(combo(dialog, row)->currentText(), QStringLiteral("Lebensmittel"));
            // The category id travels as item data, so the choice does not depend on the label
            // shown.
            QCOMPARE(combo(dialog, row)->currentData().toLongLong(), category_id(QStringLiteral("Lebensmittel")));
        }
        auto* note = qobject_cast<QLineEdit*>(dialog.parts_table->cellWidget(0, 2));
        QCOMPARE(note->placeholderText(), QStringLiteral("Optionale Notiz"));

        amount->setValue(-1000.0);
        // Changing one amount updates the label at once but leaves the other part alone: -1234.50
        // - (-1000.00) = -234.50.
        QCOMPARE(dialog.total_label->text(), QStringLiteral("Aufgeteilt: -1.000,00 € | Rest: -234,50 €"));
        spin(dialog, 1)->setValue(-1234.5);
        // Splitting off too much turns the sign of the rest: -1234.50 - (-2234.50) = 1000.00.
        QCOMPARE(dialog.total_label->text(), QStringLiteral("Aufgeteilt: -2.234,50 € | Rest: 1.000,00 €"));
        // Adding and removing rows updates the label as well.
        dialog.remove_row();
        QCOMPARE(dialog.total_label->text(), QStringLiteral("Aufgeteilt: -1.000,00 € | Rest: -234,50 €"));
        QTest::mouseClick(dialog.add_row_button, Qt::LeftButton);
        QCOMPARE(dialog.parts_table->rowCount(), 2);
        // A new part starts with what is left, so the split adds up at once.
        QCOMPARE(spin(dialog, 1)->value(), -234.5);
        QCOMPARE(combo(dialog, 1)->currentText(), QStringLiteral("Lebensmittel"));
        QCOMPARE(dialog.total_label->text(), QStringLiteral("Aufgeteilt: -1.234,50 € | Rest: 0,00 €"));
    }

    void absent_party_and_amount() {
        test_support::DataFolder folder;
        // Party, amount and category stay at their defaults. The empty name leaves two blanks in
        // front of the bar, and the amount counts as 0.00.
        reporting::TransactionRow row;
        row.id = 3;
        SplitTransactionDialog dialog(row);
        QCOMPARE(dialog.info_label->text(), QStringLiteral("Buchung:  | Betrag gesamt: 0,00 €"));
        QCOMPARE(dialog.total_label->text(), QStringLiteral("Aufgeteilt: 0,00 € | Rest: 0,00 €"));
    }

    void validation_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QList<double>>("parts");
        QTest::addColumn<QString>("refusal");  // empty: accepted
        QTest::newRow("expense split") << -50.0 << QList<double>{-20.0, -30.0} << QString();
        // The parts add up to +50, not -50, so comparing absolute values would wrongly accept
        // them.
        QTest::newRow("wrong sign") << -50.0 << QList<double>{20.0, 30.0} << QStringLiteral("Summe stimmt nicht");
        // A part of zero is allowed as long as the sum fits.
        QTest::newRow("zero part") << -50.0 << QList<double>{-50.0, 0.0} << QString();
        QTest::newRow("thirds") << -100.0 << QList<double>{-33.33, -33.33, -33.34} << QString();
        // Adds up to -99.99; a difference of a single cent is already refused.
        QTest::newRow("one cent off") << -100.0 << QList<double>{-33.33, -33.33, -33.33}
                                      << QStringLiteral("Summe stimmt nicht");
        // Only the sum has to match, 25 - 15 = 10; single parts may have the other sign.
        QTest::newRow("opposite signs") << 10.0 << QList<double>{25.0, -15.0} << QString();
        // The sum is right here, so it is the row count alone that refuses.
        QTest::newRow("single row") << -50.0 << QList<double>{-50.0} << QStringLiteral("Zu wenig Zeilen");
        QTest::newRow("no rows") << -50.0 << QList<double>{} << QStringLiteral("Zu wenig Zeilen");
        // As doubles, 0.1 + 0.2 gives slightly more than 0.3, so a plain comparison of the sums
        // would refuse this split.
        QTest::newRow("tenths add up") << 0.3 << QList<double>{0.1, 0.2} << QString();
    }
    void validation() {
        QFETCH(double, amount);
        QFETCH(QList<double>, parts);
        QFETCH(QString, refusal);
        test_support::DataFolder folder;
        SplitTransactionDialog dialog(booking(amount));
        fill_amounts(dialog, parts);
        press_ok(dialog);
        if (refusal.isEmpty()) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QVERIFY(prompts::history().empty());
            QCOMPARE(int(dialog.get_rows().size()), int(parts.size()));
            return;
        }
        // Rejected is also the value a QDialog starts with, so this shows only that OK did not
        // accept; the warning checked below gives the reason.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // One press brings at most one warning. With no rows the sum is wrong too, yet only the
        // missing rows are reported.
        QCOMPARE(int(prompts::history().size()), 1);
        const prompts::Shown& shown = prompts::history().front();
        QCOMPARE(shown.kind, prompts::Kind::Warning);
        QCOMPARE(shown.title, refusal);
        QCOMPARE(shown.text,
                 refusal == QLatin1String("Zu wenig Zeilen")
                     ? QStringLiteral("Bitte mindestens zwei Teilbuchungen anlegen.")
                     : QStringLiteral("Die Summe der Teilbuchungen muss genau dem Originalbetrag entsprechen."));
    }

    void thirds_label_has_no_negative_zero() {
        test_support::DataFolder folder;
        SplitTransactionDialog dialog(booking(-100.0));
        fill_amounts(dialog, {-33.33, -33.33, -33.34});
        QCOMPARE(dialog.total_label->text(), QStringLiteral("Aufgeteilt: -100,00 € | Rest: 0,00 €"));
        SplitTransactionDialog other(booking(0.3));
        // Here 0.3 minus the sum of the doubles is about -0.00000000000000006. Formatted without
        // rounding to cents first, that could appear as -0,00.
        fill_amounts(other, {0.1, 0.2});
        QCOMPARE(other.total_label->text(), QStringLiteral("Aufgeteilt: 0,30 € | Rest: 0,00 €"));
    }

    void rows_as_records() {
        test_support::DataFolder folder;
        const qint64 food = category_id(QStringLiteral("Lebensmittel"));
        const qint64 fuel = category_id(QStringLiteral("Tanken"));
        SplitTransactionDialog dialog(booking(-50.0));
        // The dialog already has two rows, so this one gets index 2. A given part replaces the
        // usual start values of a new row.
        dialog.add_row(transaction_edit_service::SplitPart{fuel, -7.5, QStringLiteral("Preset")});
        QCOMPARE(combo(dialog, 2)->currentData().toLongLong(), fuel);
        QCOMPARE(spin(dialog, 2)->value(), -7.5);
        combo(dialog, 0)->setCurrentIndex(combo(dialog, 0)->findData(QVariant::fromValue<qlonglong>(food)));
        spin(dialog, 0)->setValue(-42.5);
        qobject_cast<QLineEdit*>(dialog.parts_table->cellWidget(0, 2))->setText(QStringLiteral("  Wochenmarkt  "));

        const auto rows = dialog.get_rows();
        QCOMPARE(int(rows.size()), 3);
        QCOMPARE(rows[0].category_id, food);
        QCOMPARE(rows[0].amount, -42.5);
        QCOMPARE(rows[0].note, QStringLiteral("Wochenmarkt"));
        // The second part keeps the zero it started with: lowering the first part to -42.50 does
        // not move the difference into it.
        QCOMPARE(rows[1].amount, 0.0);
        // QString compares null and empty as equal, so this accepts either for a note left blank.
        QCOMPARE(rows[1].note, QString());
        QCOMPARE(rows[2].note, QStringLiteral("Preset"));
    }

    void remove_row_takes_current_or_last() {
        test_support::DataFolder folder;
        SplitTransactionDialog dialog(booking(-50.0));
        dialog.add_row();
        // The amounts -1, -2 and -3 mark the rows, so the checks below can tell which one was
        // removed.
        for (int row = 0; row < 3; ++row) spin(dialog, row)->setValue(-(row + 1));
        dialog.parts_table->setCurrentCell(0, 2);
        dialog.remove_row();
        QCOMPARE(dialog.parts_table->rowCount(), 2);
        QCOMPARE(spin(dialog, 0)->value(), -2.0);
        // Clears the current cell. Without one the last row goes, here -3, and -2 stays.
        dialog.parts_table->setCurrentCell(-1, -1);
        dialog.remove_row();
        QCOMPARE(dialog.parts_table->rowCount(), 1);
        QCOMPARE(spin(dialog, 0)->value(), -2.0);
        // Only one row is left for these two calls; the second meets an empty table and must
        // change nothing.
        dialog.remove_row();
        dialog.remove_row();
        QCOMPARE(dialog.parts_table->rowCount(), 0);
        QCOMPARE(dialog.total_label->text(), QStringLiteral("Aufgeteilt: 0,00 € | Rest: -50,00 €"));
    }

    // A booking without a category: the parts ask for one instead of taking the first in the list.
    void uncategorised_booking_asks_for_each_part() {
        test_support::DataFolder folder;
        reporting::TransactionRow row = booking(-50.0);
        row.category_id.reset();
        SplitTransactionDialog dialog(row);
        for (int part = 0; part < 2; ++part) {
            // Index -1 means nothing is chosen, the state in which a combo box shows its
            // placeholder. The count check below rules out that the list is simply empty.
            QCOMPARE(combo(dialog, part)->currentIndex(), -1);
            QCOMPARE(combo(dialog, part)->placeholderText(), QStringLiteral("Bitte Kategorie wählen …"));
            QVERIFY(combo(dialog, part)->count() > 0);
        }
        // The amounts add up to -50, so only the missing category can stop the dialog.
        fill_amounts(dialog, {-20.0, -30.0});
        // Just the first part gets a category; a single part without one is enough for the
        // refusal.
        combo(dialog, 0)->setCurrentIndex(combo(dialog, 0)->findText(QStringLiteral("Drogerie")));
        press_ok(dialog);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(int(prompts::history().size()), 1);
        QCOMPARE(prompts::history().front().kind, prompts::Kind::Warning);
        QCOMPARE(prompts::history().front().title, QStringLiteral("Kategorie fehlt"));
        QCOMPARE(prompts::history().front().text,
                 QStringLiteral("Bitte für jede Teilbuchung eine Kategorie auswählen."));
        combo(dialog, 1)->setCurrentIndex(combo(dialog, 1)->findText(QStringLiteral("Tanken")));
        // The same dialog can be confirmed after a refusal, once the second part has its category
        // too.
        press_ok(dialog);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void refuses_without_active_categories() {
        test_support::DataFolder folder;
        // Has to run before the dialog is built, so that its combos find no active category to
        // offer.
        database::execute(QStringLiteral("UPDATE categories SET active = 0"));
        SplitTransactionDialog dialog(booking(-50.0));
        QCOMPARE(combo(dialog, 0)->count(), 0);
        fill_amounts(dialog, {-20.0, -30.0});
        press_ok(dialog);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(int(prompts::history().size()), 1);
        QCOMPARE(prompts::history().front().kind, prompts::Kind::Warning);
        // A different title from the case where categories exist but none was chosen: here the
        // user has nothing to pick from.
        QCOMPARE(prompts::history().front().title, QStringLiteral("Keine Kategorie"));
    }

    // Saved for looking at, when SALDARIUM_SCREENSHOT_DIR is set.
    void screenshot() {
        const QString dir = qEnvironmentVariable("SALDARIUM_SCREENSHOT_DIR");
        // QSKIP leaves the function at once and reports the test as skipped, not failed.
        if (dir.isEmpty()) QSKIP("SALDARIUM_SCREENSHOT_DIR not set");
        test_support::DataFolder folder;
        SplitTransactionDialog dialog(booking(-84.37, QStringLiteral("REWE Markt GmbH Köln-Ehrenfeld")));
        // Adds up to -82.10, so the picture shows a rest of -2.27 instead of zero.
        fill_amounts(dialog, {-52.10, -20.00, -10.00});
        combo(dialog, 1)->setCurrentIndex(2);
        qobject_cast<QLineEdit*>(dialog.parts_table->cellWidget(1, 2))->setText(QStringLiteral("Shampoo, Zahnpasta"));
        dialog.show();
        // The picture is taken only after the window is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // save() returns false when the file cannot be written, for example because the folder
        // does not exist, and the test then fails.
        QVERIFY(dialog.grab().save(dir + QStringLiteral("/split_dialog.png")));
    }
};

QTEST_MAIN(TestSplitDialog)
#include "test_split_dialog.moc"
