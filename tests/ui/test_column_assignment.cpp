// Unknown layouts through the real dialogs: a file without header line is
// assigned once, the next file of that shape imports without the step, the
// options dialog resets the stored assignment. Also the account that the
// file names is offered first.
#include "app/account_service.h"
#include "app/settings_service.h"
#include "app/ui/dialogs/column_assignment_dialog.h"
#include "app/ui/style.h"
#include "import_ui_fixture.h"
#include "support/widget_test.h"

#include <QApplication>
#include <QLabel>
#include <QTableWidget>

using namespace import_ui;
using prompts::answer_file;

namespace {

QString bank_fixture(const QString& name) { return test_support::fixture_path(QStringLiteral("banks/") + name); }

// Returns the target path so that the call can be nested in answer_file(). The copy gives each
// import a path of its own in the test's folder.
QString copy_fixture(const QString& name, const QString& to) {
    test_support::write_file(to, test_support::read_file(bank_fixture(name)));
    return to;
}

// Assignment dialog: choose a field per column (empty: leave), then OK or Cancel.
void answer_assignment(const QStringList& fields, bool accept = true,
                       const std::function<void(ColumnAssignmentDialog&)>& inspect = {}) {
    // The answer is only queued here and runs when the dialog opens inside import_file(), after
    // this function has returned. The arguments are therefore captured by value.
    prompts::answer_dialog([fields, accept, inspect](QDialog& dialog) {
        // A cast to a reference throws if a different dialog is open, so an answer out of turn
        // cannot pass silently.
        auto& assign = dynamic_cast<ColumnAssignmentDialog&>(dialog);
        // Runs before any choice is made, so inspect sees the fields that the dialog suggested
        // itself.
        if (inspect) inspect(assign);
        // The position in the list is the column number. A list shorter than the table leaves the
        // remaining columns alone, and an empty list changes none.
        for (int c = 0; c < fields.size(); ++c) {
            if (!fields[c].isEmpty()) choose(assign.field_combos[size_t(c)], fields[c]);
        }
        assign.button_box->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        return assign.result();
    });
}

// Searches the whole history, so a test with several imports has to call prompts::clear() before
// the one it asks about.
bool shown_assignment_step() {
    for (const auto& shown : prompts::history()) {
        if (shown.title == QLatin1String("Spalten zuordnen")) return true;
    }
    return false;
}

}  // namespace

class TestColumnAssignment : public QObject {
    Q_OBJECT
    std::unique_ptr<test_support::DataFolder> folder_;
    QString path(const QString& name) const { return folder_->temp_path(name); }

private slots:
    void initTestCase() { widget_test::start_program(); }
    // Runs before each test function, so path() always points into the folder of the current test.
    void init() { folder_ = widget_test::start_test_with_folder(); }

    void headerless_file_assigned_once_then_remembered_then_reset() {
        StartTabHarness h;
        const QStringList fields{"booking_date", "party_name", "purpose", "amount"};
        // First file: the assignment step, after an incomplete try is refused.
        answer_file(copy_fixture("headerless.csv", path("september.csv")));
        // Answers are queued in the order in which the dialogs appear: file, options, assignment,
        // preview. All must be in place before import_file() is called.
        answer_options();
        int rows_shown = 0;
        QString header_text;
        prompts::answer_dialog([&](QDialog& dialog) {
            auto& assign = dynamic_cast<ColumnAssignmentDialog&>(dialog);
            // One table row is not a booking: 4 rows give the 3 that are compared below with the
            // stored transactions.
            rows_shown = assign.table->rowCount() - 1;
            header_text = assign.header_label->text();
            choose(assign.field_combos[0], QStringLiteral("booking_date"));
            assign.button_box->button(QDialogButtonBox::Ok)->click();  // no amount yet: stays open
            // Must be read before the second click on OK, which changes the result.
            const bool stayed = assign.result() != QDialog::Accepted;
            for (int c = 1; c < 4; ++c) choose(assign.field_combos[size_t(c)], fields[c]);
            assign.button_box->button(QDialogButtonBox::Ok)->click();
            // QVERIFY cannot be used in a lambda that returns a value, as it leaves with a plain
            // return. A dialog that closed too early is reported as Rejected instead, and the
            // checks after the import then fail.
            return stayed ? assign.result() : int(QDialog::Rejected);
        });
        QString layout_text;
        answer_preview(true, [&](ImportPreviewDialog& p) { layout_text = p.layout_label->text(); });
        h.tab->import_file();
        QCOMPARE(rows_shown, 3);
        QCOMPARE(header_text, QStringLiteral("Die Datei hat keine Kopfzeile; die erste Zeile ist eine Buchung."));
        // Only the start is compared, which leaves the name of the character set open.
        QVERIFY2(
            layout_text.startsWith(QStringLiteral("Erkanntes Format: zugeordnet | ohne Kopfzeile | Zeichensatz: ")),
            qPrintable(layout_text));
        QStringList titles;
        for (const auto& shown : prompts::history()) titles << shown.title;
        QVERIFY(titles.contains(QStringLiteral("Zuordnung unvollständig")));
        QCOMPARE(prompts::history().back().title, QStringLiteral("Import abgeschlossen"));
        QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), qint64(3));
        QCOMPARE(import_service::stored_column_assignment_count(), 1);
        const auto stored = database::fetch_one(
            QStringLiteral("SELECT amount, party_name, purpose FROM transactions WHERE booking_date = '2024-09-16'"));
        QCOMPARE(stored->value("amount").toDouble(), 2480.0);
        QCOMPARE(stored->value("party_name").toString(), QStringLiteral("Arbeitgeber GmbH"));

        // Second file of that shape: no assignment step.
        prompts::clear();
        // The second file holds two bookings, so the count goes from 3 to 5.
        answer_file(copy_fixture("headerless_second.csv", path("oktober.csv")));
        answer_options();
        answer_preview();
        h.tab->import_file();
        QVERIFY(!shown_assignment_step());
        QCOMPARE(prompts::history().back().title, QStringLiteral("Import abgeschlossen"));
        QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), qint64(5));

        // The options dialog forgets it; the next file asks again.
        prompts::clear();
        // Same content as the import before, which passed without the step. If the step appears
        // now, the reset is the cause.
        answer_file(copy_fixture("headerless_second.csv", path("oktober_2.csv")));
        // Both start with the opposite of the expected value, so the checks fail if the options
        // dialog never ran the lambda.
        bool enabled_before = false, enabled_after = true;
        answer_options(true, [&](ImportOptionsDialog& d) {
            enabled_before = d.reset_assignments_button->isEnabled();
            d.reset_assignments_button->click();
            enabled_after = d.reset_assignments_button->isEnabled();
        });
        // Cancel ends the import here: no preview answer is queued, the count stays at 5 and no
        // assignment is stored again.
        answer_assignment({}, false);
        h.tab->import_file();
        QVERIFY(enabled_before);
        QVERIFY(!enabled_after);
        QCOMPARE(import_service::stored_column_assignment_count(), 0);
        QVERIFY(shown_assignment_step());
        QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), qint64(5));
    }

    void unknown_header_shows_its_line_and_suggestions() {
        const QString file = path("unbekannt.csv");
        test_support::write_file(file, "Kontoauszug Musterbank\n\nDatum;Empfänger;Summe\n01.02.2026;Laden;-1,00\n");
        StartTabHarness h;
        answer_file(file);
        answer_options();
        QString header_text, message, suggested_party;
        // Only column 2, "Summe", is chosen by hand. The two empty entries keep the suggestions
        // for date and party, and the import has to succeed with them.
        answer_assignment({"", "", "amount"}, true, [&](ColumnAssignmentDialog& d) {
            header_text = d.header_label->text();
            message = d.message_label->text();
            suggested_party = d.field_combos[1]->currentData().toString();
        });
        answer_preview();
        h.tab->import_file();
        QCOMPARE(header_text, QStringLiteral("Als Kopfzeile verwendet: Zeile 3"));
        QVERIFY(message.startsWith(
            QStringLiteral("Keine Spalte für den Betrag gefunden. Gefundene Spalten: Datum, Empfänger, Summe")));
        QCOMPARE(suggested_party, QStringLiteral("party_name"));
        QCOMPARE(prompts::history().back().title, QStringLiteral("Import abgeschlossen"));
        QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), qint64(1));
    }

    void account_named_in_the_file_is_preselected_and_pending_reported() {
        // The account must exist before the options dialog opens, or there would be nothing to
        // preselect.
        account_service::create_account(QStringLiteral("Giro DKB"), QStringLiteral("DE75 1203 0000 1234 5678 90"));
        StartTabHarness h;
        answer_file(copy_fixture("dkb_2023.csv", path("dkb.csv")));
        QString chosen;
        // The combo box is only read, so the import runs with the account that the dialog chose.
        answer_options(true, [&](ImportOptionsDialog& d) { chosen = d.account_combo->currentText(); });
        answer_preview();
        h.tab->import_file();
        QVERIFY2(chosen.startsWith(QStringLiteral("Giro DKB")), qPrintable(chosen));
        QCOMPARE(prompts::history().back().title, QStringLiteral("Import abgeschlossen"));
        QVERIFY(prompts::history().back().text.contains(QStringLiteral("1 vorgemerkter Umsatz wurde übersprungen.")));
        // Checks the account that the import was really stored under, not just the one shown in
        // the dialog.
        const auto run =
            database::fetch_one(QStringLiteral("SELECT a.name FROM imports i JOIN accounts a ON a.id = i.account_id"));
        QCOMPARE(run->at(0).toString(), QStringLiteral("Giro DKB"));
    }
};

QTEST_MAIN(TestColumnAssignment)
#include "test_column_assignment.moc"
