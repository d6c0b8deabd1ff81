// Transfers between own accounts where the user sees them, driven offscreen:
// the question after an import, "Umbuchungen prüfen", marking and ending a
// pair in the bookings tab, the messages when deletes end pairs, the setting.
#include "app/account_service.h"
#include "app/category_service.h"
#include "app/database.h"
#include "app/import_service.h"
#include "app/transfer_service.h"
#include "app/ui/dialogs/mark_transfer_dialog.h"
#include "app/ui/dialogs/settings_dialog.h"
#include "app/ui/dialogs/split_transaction_dialog.h"
#include "app/ui/dialogs/transfer_review_dialog.h"
#include "app/ui/main_window/imports_tab.h"
#include "app/ui/main_window/main_window.h"
#include "app/ui/main_window/transactions_model.h"
#include "app/ui/main_window/transactions_tab.h"
#include "app/ui/main_window/transfer_actions.h"
#include "import_ui_fixture.h"
#include "support/widget_test.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QListWidget>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>

using namespace import_service;

namespace {

// Each account's bookings name the other account's IBAN in the party column. With both legs doing
// so, detection can rate the pair "sicher" and give "IBAN beider Konten" as its reason.
const QString GIRO_IBAN = QStringLiteral("DE89370400440532013000");
const QString SAVINGS_IBAN = QStringLiteral("DE02120300000000202051");
// Expected word for word from two places: confirming a proposal whose leg was just taken by
// another pair, and marking a booking that is already in one.
const QString ALREADY_PAIRED = QStringLiteral("Die Buchung gehört bereits zu einer Umbuchung.");

struct Accounts {
    qint64 giro = 0, savings = 0, cash = 0;
};

// Needs the fresh database of a started test. The braces are evaluated left to right, so the ids
// land in the fields in the order giro, savings, cash. Kasse gets no IBAN, so a cash pair cannot
// be recognised by IBAN and has to rest on the booking text.
Accounts make_accounts() {
    return {account_service::create_account(QStringLiteral("Giro"), GIRO_IBAN),
            account_service::create_account(QStringLiteral("Tagesgeld"), SAVINGS_IBAN, QString(), QString(), 1,
                                            QStringLiteral("tagesgeld")),
            account_service::create_account(QStringLiteral("Kasse"), QString(), QString(), QString(), 1,
                                            QStringLiteral("kasse"))};
}

// Counts on across all tests of the run and is never reset, so several imports within one test
// each get a path of their own, such as konto-1.csv and konto-2.csv.
int file_number = 0;

// Bookings "dd.mm.yyyy|amount|purpose|party IBAN" of one account, as one import.
QString write_bookings(const test_support::DataFolder& folder, const QStringList& bookings) {
    // The first four columns must stay in the order of the fields filled in below: date, amount,
    // purpose, party IBAN. Currency and party name are the same constants in every row.
    QByteArray text =
        "Buchungstag;Betrag;Verwendungszweck;IBAN Zahlungsbeteiligter;Waehrung;"
        "Name Zahlungsbeteiligter\r\n";
    for (const QString& line : bookings) {
        // Empty parts are kept, so a line without an IBAN still needs its closing bar:
        // "02.03.2026|-250,00|Miete|" gives four fields, the last one empty. Without that bar f[3]
        // would be out of range.
        const QStringList f = line.split(QLatin1Char('|'));
        // The arg() call with several strings replaces all markers in one pass, so a percent sign
        // inside a purpose is not taken for another marker.
        text += QStringLiteral("%1;%2;%3;%4;EUR;Gegenseite\r\n").arg(f[0], f[1], f[2], f[3]).toUtf8();
    }
    const QString path = folder.temp_path(QStringLiteral("konto-%1.csv").arg(++file_number));
    test_support::write_file(path, text);
    return path;
}

// Goes straight to the service and past the import dialogs, so seeding leaves nothing in the
// prompt history. Tests that count prompts or expect none rely on this.
void import_bookings(const test_support::DataFolder& folder, qint64 account, const QStringList& bookings) {
    import_csv(write_bookings(folder, bookings), ImportOptions{}, account);
}

// Looks the booking up by its stored ISO date, although the seeds write dd.mm.yyyy. Returns 0 when
// nothing matches. If several bookings match, it takes the first row the query yields, so seeds
// should keep date, amount and account unique for a booking that is looked up.
qint64 booking_id(const QString& iso_date, double amount, qint64 account) {
    const auto row = database::fetch_one(
        QStringLiteral("SELECT id FROM transactions WHERE booking_date = ? AND amount = ? AND account_id = ?"),
        {iso_date, amount, account});
    return row ? row->at(0).toLongLong() : 0;
}

// Giro to Tagesgeld with both IBANs ("sicher") and cash into the cash box ("wahrscheinlich").
void seed_two_proposals(const test_support::DataFolder& folder, const Accounts& a) {
    // Tests take detect().front() to be the 500,00 pair and the second entry to be the cash pair.
    // The 500,00 legs share a day, the cash legs lie one day apart; changing dates, amounts or
    // texts here changes ratings, ticks and order in many tests.
    import_bookings(folder, a.giro,
                    {"03.03.2025|-500,00|Sparen|" + SAVINGS_IBAN, "05.03.2025|-100,00|Bargeldauszahlung Geldautomat|"});
    import_bookings(folder, a.savings, {"03.03.2025|500,00|Sparen|" + GIRO_IBAN});
    import_bookings(folder, a.cash, {"06.03.2025|100,00|Kasse|"});
}

// Column 0 is left out, so the expected lists start with the date of the outgoing leg. Each cell
// from column 1 on must hold an item, as item() is used without a null check.
QStringList row_texts(const QTableWidget* table, int row) {
    QStringList texts;
    for (int column = 1; column < table->columnCount(); ++column) texts << table->item(row, column)->text();
    return texts;
}

// The cast lets QCOMPARE take plain int literals, since it needs the same type on both sides.
int count_pairs() { return int(transfer_service::list_pairs().size()); }

// Answers the next exec_dialog with the review dialog: `act` works it, then it is closed.
void answer_review(const std::function<void(TransferReviewDialog&)>& act) {
    // Must be called before the step that opens the dialog, because the answer only waits here
    // until then. `act` is captured by value since it runs after this function has returned; what
    // the caller's lambda captured by reference must still be alive at that time. A dialog of
    // another class makes the cast throw.
    prompts::answer_dialog([act](QDialog& dialog) {
        auto& review = dynamic_cast<TransferReviewDialog&>(dialog);
        act(review);
        // The result is read after the close button has ended the dialog, so it is the code the
        // dialog itself has set and not one made up by the test.
        review.close_button->click();
        return review.result();
    });
}

// Finds the row by id, so tests do not depend on how the tab sorts its bookings. The old selection
// is cleared first, leaving this booking as the only one the tab's actions work on.
void select_booking(TransactionsTab& tab, qint64 id) {
    for (int row = 0; row < tab.model->rowCount(); ++row) {
        if (tab.model->transaction_id(row) == id) {
            tab.table->selectionModel()->clearSelection();
            tab.table->selectRow(row);
            return;
        }
    }
    // QFAIL records the failure and returns from this helper only; the calling test still runs its
    // next statements.
    QFAIL("booking not listed");
}

// Runs `handler` on the next popup menu once it is open, then closes it.
void on_next_popup(const std::function<void(QMenu&)>& handler) {
    // The zero timer fires when an event loop next runs, which is the menu's own loop once it is
    // open. So this has to be called before the menu is requested. The handler is copied into the
    // timer's lambda because this function returns first.
    QTimer::singleShot(0, [handler] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Without an open popup the handler is skipped silently. Callers notice it by starting
        // their flags with the opposite of what they expect.
        if (!menu) return;
        handler(*menu);
        // The popup is asked for again instead of using `menu`, since the handler may already have
        // ended it, for instance by triggering an action.
        if (QApplication::activePopupWidget()) QApplication::activePopupWidget()->close();
    });
}

// Matches the object name and not the visible label, so rewording a menu entry does not break the
// tests. Only direct entries of the menu are searched, not submenus. The callers use the result at
// once, so a missing entry ends in a null access.
QAction* action_named(QMenu& menu, const QString& object_name) {
    for (QAction* action : menu.actions()) {
        if (action->objectName() == object_name) return action;
    }
    return nullptr;
}

// Gives a point in the viewport of the table, a few pixels inside the row so that it does not fall
// on the border. For an id that is not listed the result is (0, 0), which may lie on another
// booking's row.
QPoint row_point(TransactionsTab& tab, qint64 id) {
    for (int row = 0; row < tab.model->rowCount(); ++row) {
        if (tab.model->transaction_id(row) == id) return {5, tab.table->rowViewportPosition(row) + 3};
    }
    return {};
}

// Questions and dialogs are left out, so an empty list means that no plain message or warning was
// shown, even if the user was asked something.
QStringList information_texts() {
    QStringList texts;
    for (const prompts::Shown& shown : prompts::history()) {
        if (shown.kind == prompts::Kind::Information || shown.kind == prompts::Kind::Warning) texts << shown.text;
    }
    return texts;
}

}  // namespace

// Answers are queued before the action that needs them, in the order the program will ask;
// afterwards the prompt history and the stored pairs are checked. Dialogs built directly in a test
// are worked through their buttons and need no queued answer. Apart from the pure text check, each
// test opens its own data folder first, so bookings, pairs and settings do not carry over.
class TestTransferUi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { widget_test::start_program(); }

    void question_counts_in_words_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one") << 1 << QStringLiteral("1 mögliche Umbuchung gefunden. Jetzt prüfen?");
        QTest::newRow("three") << 3 << QStringLiteral("3 mögliche Umbuchungen gefunden. Jetzt prüfen?");
    }
    void question_counts_in_words() {
        QFETCH(int, count);
        QFETCH(QString, expected);
        QCOMPARE(transfer_actions::proposals_found_question(count), expected);
    }

    void question_after_import_data() {
        QTest::addColumn<bool>("review");
        QTest::newRow("checked now") << true;
        QTest::newRow("not now") << false;
    }
    void question_after_import() {
        QFETCH(bool, review);
        auto folder = widget_test::start_test_with_folder();
        const Accounts a = make_accounts();
        // Only the outgoing leg exists so far. The pair becomes possible when the import below
        // adds +250,00 to the savings account.
        import_bookings(*folder, a.giro, {"02.03.2026|-250,00|Umbuchung|" + SAVINGS_IBAN});
        // The start tab's import of the savings leg, the way the user runs it.
        import_ui::StartTabHarness h;
        prompts::answer_file(import_ui::write_bank_csv(folder->temp_path(QStringLiteral("tagesgeld.csv")),
                                                       {{QStringLiteral("02.03.2026"),
                                                         QStringLiteral("Giro"),
                                                         QStringLiteral("Umbuchung"),
                                                         QStringLiteral("250,00"),
                                                         {}}}));
        // The file itself does not say whose bookings it holds, so the savings id is handed to the
        // options dialog. On the Giro account the booking would be no counterpart to the leg
        // already there.
        import_ui::answer_options(true, [&](ImportOptionsDialog& d) { d.reload_accounts(a.savings); });
        import_ui::answer_preview();
        prompts::answer_question(review ? QMessageBox::Yes : QMessageBox::No);
        bool ticked = false;
        // After a "No" the review must not open, so no answer is queued for it.
        if (review) {
            answer_review([&](TransferReviewDialog& d) {
                // Read before the click, because a confirmed proposal leaves the table and row 0
                // would be gone.
                ticked = d.is_ticked(0);
                d.confirm_button->click();
            });
        }
        h.tab->import_file();

        const QStringList seq = import_ui::shown_sequence();
        QVERIFY2(seq.contains(QStringLiteral("question|Umbuchungen gefunden")), qPrintable(seq.join(u'\n')));
        // The check above has found this title in the history, so the iterator can be dereferenced
        // without comparing it with end().
        const auto question = std::find_if(prompts::history().begin(), prompts::history().end(),
                                           [](const prompts::Shown& s) { return s.title == u"Umbuchungen gefunden"; });
        QCOMPARE(question->text, QStringLiteral("1 mögliche Umbuchung gefunden. Jetzt prüfen?"));
        // After the result of the import, never before it.
        QVERIFY(seq.indexOf(QStringLiteral("info|Import abgeschlossen")) <
                seq.indexOf(QStringLiteral("question|Umbuchungen gefunden")));
        // Covers both rows with one comparison: after "Yes" the review is the last thing shown,
        // after "No" it must not be.
        QCOMPARE(seq.last() == QStringLiteral("dialog|Umbuchungen prüfen"), review);
        QCOMPARE(ticked, review);
        QCOMPARE(count_pairs(), review ? 1 : 0);
    }

    // The pair is confirmed first, then the file holding its incoming leg is imported again with
    // other content. Replacing the first run deletes that leg, which ends the pair, and the
    // closing message of the import has to mention it.
    void a_replace_that_loses_a_leg_says_so() {
        auto folder = widget_test::start_test_with_folder();
        const Accounts a = make_accounts();
        import_bookings(*folder, a.giro, {"02.03.2026|-250,00|Umbuchung|" + SAVINGS_IBAN});
        const QString file = folder->temp_path(QStringLiteral("tagesgeld.csv"));
        import_ui::write_bank_csv(file, {{QStringLiteral("02.03.2026"),
                                          QStringLiteral("Giro"),
                                          QStringLiteral("Umbuchung"),
                                          QStringLiteral("250,00"),
                                          {}}});
        import_csv(file, ImportOptions{}, a.savings);
        // detect() returns a temporary list, so the proposal has to be copied. A reference to
        // front() would dangle after this line.
        const auto proposal = transfer_service::detect().front();
        transfer_service::confirm(proposal.out.id, proposal.in.id);

        // The same file again without the savings leg, replacing the first run.
        import_ui::StartTabHarness h;
        // Written to the same path as before, now with a single interest booking that has no
        // counterpart, so no new proposal comes up after the import.
        import_ui::write_bank_csv(file, {{QStringLiteral("09.03.2026"),
                                          QStringLiteral("Bank"),
                                          QStringLiteral("Zinsen"),
                                          QStringLiteral("1,20"),
                                          {}}});
        prompts::answer_file(file);
        import_ui::answer_options(true, [&](ImportOptionsDialog& d) { d.reload_accounts(a.savings); });
        import_ui::answer_preview();
        prompts::answer_choice(0);  // "Ersetzen"
        h.tab->import_file();
        const auto done = std::find_if(prompts::history().begin(), prompts::history().end(),
                                       [](const prompts::Shown& s) { return s.title == u"Import abgeschlossen"; });
        QVERIFY(done != prompts::history().end());
        // The line breaks on both sides are part of the check: the sentence must stand on a line
        // of its own with more text after it.
        QVERIFY2(done->text.contains(QStringLiteral("\n1 Umbuchung wurde aufgelöst.\n")), qPrintable(done->text));
        QCOMPARE(count_pairs(), 0);
    }

    // Opposite amounts on the same day are not enough for a proposal; neither booking has an IBAN
    // or a telling text. The call then returns false and shows nothing at all, not even a message
    // that nothing was found.
    void no_question_without_proposals() {
        auto folder = widget_test::start_test_with_folder();
        const Accounts a = make_accounts();
        import_bookings(*folder, a.giro, {"02.03.2026|-250,00|Miete|"});
        import_bookings(*folder, a.savings, {"02.03.2026|250,00|Zinsen|"});
        QVERIFY(!transfer_actions::offer_review_after_import(nullptr));
        QVERIFY(prompts::history().empty());
    }

    void dialog_lists_proposals() {
        auto folder = widget_test::start_test_with_folder();
        const Accounts a = make_accounts();
        seed_two_proposals(*folder, a);
        TransferReviewDialog dialog(transfer_service::detect());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Umbuchungen prüfen"));
        QCOMPARE(dialog.table->rowCount(), 2);
        // The amount is shown without sign and the number after it is the distance in days: 03.03.
        // to 03.03. gives 0, and 05.03. to 06.03. in the next row gives 1.
        QCOMPARE(row_texts(dialog.table, 0), (QStringList{"03.03.2025", "Giro", "03.03.2025", "Tagesgeld", "500,00 €",
                                                          "0", "sicher", "IBAN beider Konten, gleicher Tag"}));
        QCOMPARE(row_texts(dialog.table, 1), (QStringList{"05.03.2025", "Giro", "06.03.2025", "Kasse", "100,00 €", "1",
                                                          "wahrscheinlich", "Bargeld"}));
        // Only the proposal rated "sicher" starts ticked; a "wahrscheinlich" one is left for the
        // user to decide.
        QVERIFY(dialog.is_ticked(0));
        QVERIFY(!dialog.is_ticked(1));
        QCOMPARE(dialog.confirm_button->text(), QStringLiteral("Ausgewählte bestätigen"));
        QCOMPARE(dialog.reject_button->text(), QStringLiteral("Ablehnen"));
        QCOMPARE(dialog.close_button->text(), QStringLiteral("Schließen"));
        // The dialog has not been shown yet, so isVisible() would be false in any case.
        // isVisibleTo() tells whether the label would appear together with the dialog.
        QVERIFY(!dialog.note_label->isVisibleTo(&dialog));
        dialog.show();
        widget_test::save_shot(&dialog, QStringLiteral("transfer_review_dialog.png"));
    }

    void confirm_and_reject_the_ticked() {
        auto folder = widget_test::start_test_with_folder();
        const Accounts a = make_accounts();
        seed_two_proposals(*folder, a);
        TransferReviewDialog dialog(transfer_service::detect());
        // Works on the ticks set at the start, so only the 500,00 pair is confirmed. Its row
        // disappears and the cash proposal moves up from row 1 to row 0.
        dialog.confirm_button->click();
        QCOMPARE(count_pairs(), 1);
        QCOMPARE(dialog.table->rowCount(), 1);
        QCOMPARE(dialog.proposals().front().in.account_name, QStringLiteral("Kasse"));
        QVERIFY(dialog.changed());

        // Nothing ticked: nothing happens but a hint.
        dialog.reject_button->click();
        QCOMPARE(widget_test::last_shown().title, QStringLiteral("Keine Auswahl"));
        QCOMPARE(dialog.table->rowCount(), 1);

        // Row 0 is now the cash proposal. Rejecting it empties the table but adds no pair, so the
        // count stays at the one confirmed before.
        dialog.set_ticked(0, true);
        dialog.reject_button->click();
        QCOMPARE(dialog.table->rowCount(), 0);
        QCOMPARE(count_pairs(), 1);
        // Rejected once, never proposed again.
        QVERIFY(transfer_service::detect().empty());
    }

    void a_deleted_leg_drops_its_proposal_with_a_note() {
        auto folder = widget_test::start_test_with_folder();
        const Accounts a = make_accounts();
        seed_two_proposals(*folder, a);
        TransferReviewDialog dialog(transfer_service::detect());
        // Both rows are ticked now, so one click has to cope with a broken and a whole proposal.
        dialog.set_ticked(1, true);
        // Deleted past the dialog, which still holds the proposals it was given. The missing leg
        // can thus only be noticed when confirming.
        database::execute(QStringLiteral("DELETE FROM transactions WHERE id = ?"),
                          {booking_id(QStringLiteral("2025-03-03"), 500.0, a.savings)});
        dialog.confirm_button->click();
        QCOMPARE(dialog.note_label->text(),
                 QStringLiteral("1 Vorschlag wurde entfernt, weil eine seiner Buchungen nicht mehr vorhanden ist."));
        QVERIFY(dialog.note_label->isVisibleTo(&dialog));
        // The proposal still whole was confirmed.
        QCOMPARE(dialog.table->rowCount(), 0);
        QCOMPARE(count_pairs(), 1);
        // The leg ids of a pair are optional because a pair may have just one recorded leg, so the
        // expected id is wrapped to match the type.
        QCOMPARE(transfer_service::list_pairs().front().in_id,
                 std::optional<qint64>(booking_id(QStringLiteral("2025-03-06"), 100.0, a.cash)));
        // The lost proposal is reported by the note inside the dialog only, without a message box.
        QVERIFY(information_texts().isEmpty());
    }

    void a_refused_confirm_says_why() {
        auto folder = widget_test::start_test_with_folder();
        const Accounts a = make_accounts();
        // Two equal outgoing legs and one incoming: both proposals share the incoming leg.
        import_bookings(*folder, a.giro, {"03.03.2025|-200,00|Übertrag|", "03.03.2025|-200,00|Übertrag Teil 2|"});
        import_bookings(*folder, a.savings, {"03.03.2025|200,00|Übertrag|"});
        TransferReviewDialog dialog(transfer_service::detect());
        QCOMPARE(dialog.table->rowCount(), 2);
        // Since the two proposals compete for the same incoming leg, neither is ticked in advance.
        QVERIFY(!dialog.is_ticked(0) && !dialog.is_ticked(1));
        dialog.set_ticked(0, true);
        dialog.set_ticked(1, true);
        // The ticked proposals are confirmed one by one: the first takes the incoming leg, the
        // second is refused because that leg is now in a pair. The refusal does not undo the
        // first, so one pair remains.
        dialog.confirm_button->click();
        QCOMPARE(count_pairs(), 1);
        QCOMPARE(widget_test::last_shown().kind, prompts::Kind::Warning);
        QCOMPARE(widget_test::last_shown().title, QStringLiteral("Umbuchung nicht bestätigt"));
        QCOMPARE(widget_test::last_shown().text, ALREADY_PAIRED);
        // The refused one stays listed, no longer ticked.
        QCOMPARE(dialog.table->rowCount(), 1);
        QVERIFY(!dialog.is_ticked(0));
    }

    void bookings_tab_opens_the_review() {
        auto folder = widget_test::start_test_with_folder();
        const Accounts a = make_accounts();
        int reports_refreshed = 0;
        TransactionsTab tab([&] { ++reports_refreshed; });
        tab.resize(1400, 700);
        tab.show();
        widget_test::save_shot(&tab, QStringLiteral("bookings_tab_transfers_button.png"));
        QCOMPARE(tab.transfers_button->text(), QStringLiteral("Umbuchungen erkennen…"));
        // There are no bookings yet, so the button answers with a message and opens no review.
        tab.transfers_button->click();
        QCOMPARE(widget_test::last_shown().text, QStringLiteral("Es wurden keine möglichen Umbuchungen gefunden."));

        seed_two_proposals(*folder, a);
        // Queued only after the seeding and before the second click, which is the one that opens
        // the review.
        answer_review([](TransferReviewDialog& d) { d.confirm_button->click(); });
        tab.transfers_button->click();
        QCOMPARE(widget_test::last_shown().dialog_class, QStringLiteral("TransferReviewDialog"));
        QCOMPARE(count_pairs(), 1);
        // One in total over both clicks: the search without result did not refresh the reports,
        // the review with a confirmed pair did.
        QCOMPARE(reports_refreshed, 1);
    }

    void mark_and_dissolve_in_the_bookings_tab_data() {
        QTest::addColumn<int>("choice");  // row in the list of the mark dialog
        QTest::addColumn<bool>("single");
        QTest::newRow("the other leg") << 0 << false;
        QTest::newRow("other account not kept") << 1 << true;
    }
    void mark_and_dissolve_in_the_bookings_tab() {
        QFETCH(int, choice);
        QFETCH(bool, single);
        auto folder = widget_test::start_test_with_folder();
        const Accounts a = make_accounts();
        // Amount and date alone are never proposed; the user pairs them by hand.
        import_bookings(*folder, a.giro, {"03.03.2025|-300,00|Miete|"});
        import_bookings(*folder, a.savings, {"04.03.2025|300,00|Eingang|"});
        const qint64 out = booking_id(QStringLiteral("2025-03-03"), -300.0, a.giro);
        const qint64 in = booking_id(QStringLiteral("2025-03-04"), 300.0, a.savings);
        TransactionsTab tab([] {});
        // Starts from the incoming leg, so the list has to offer the outgoing one. The selection
        // also serves the later steps, which work on the same booking.
        select_booking(tab, in);
        QStringList offered;
        prompts::answer_dialog([&](QDialog& dialog) {
            auto& mark = dynamic_cast<MarkTransferDialog&>(dialog);
            // Collected before a row is chosen and compared after the dialog has closed, which
            // also fixes the order that `choice` refers to: 0 is the Giro booking, 1 the entry for
            // an account that is not kept.
            for (int row = 0; row < mark.list->count(); ++row) offered << mark.list->item(row)->text();
            mark.show();
            widget_test::save_shot(&mark, QStringLiteral("mark_transfer_dialog.png"));
            mark.select_row(choice);
            return widget_test::press_ok(mark);
        });
        tab.mark_selected_as_transfer();
        QCOMPARE(offered, (QStringList{"Giro, 03.03.2025, -300,00 €", "Gegenkonto wird nicht erfasst"}));
        const auto pairs = transfer_service::list_pairs();
        QCOMPARE(pairs.size(), size_t(1));
        QCOMPARE(pairs.front().in_id, std::optional<qint64>(in));
        // With the second entry the pair has no outgoing id, although a fitting Giro booking
        // exists; the user's choice counts.
        QCOMPARE(pairs.front().out_id, single ? std::nullopt : std::optional<qint64>(out));

        // Marked again: refused before any dialog.
        prompts::clear();
        tab.mark_selected_as_transfer();
        QCOMPARE(widget_test::last_shown().text, ALREADY_PAIRED);

        // Works for both data rows, so a pair with a single leg is ended in the same way and with
        // the same message.
        tab.dissolve_selected_transfer();
        QCOMPARE(widget_test::last_shown().text, QStringLiteral("1 Umbuchung wurde aufgelöst."));
        QCOMPARE(count_pairs(), 0);
    }

    void row_menu_offers_what_fits_the_booking() {
        auto folder = widget_test::start_test_with_folder();
        const Accounts a = make_accounts();
        seed_two_proposals(*folder, a);
        const auto proposal = transfer_service::detect().front();
        transfer_service::confirm(proposal.out.id, proposal.in.id);
        const qint64 cash_in = booking_id(QStringLiteral("2025-03-06"), 100.0, a.cash);
        TransactionsTab tab([] {});
        tab.resize(1200, 700);
        tab.show();
        // Row positions and the popup need a window that is really on screen, so the test waits
        // before it works out a point in the table.
        QVERIFY(QTest::qWaitForWindowExposed(&tab));

        // A booking in no pair: it can be marked, not ended.
        bool mark_enabled = false;
        bool dissolve_enabled = true;
        on_next_popup([&](QMenu& menu) {
            mark_enabled = action_named(menu, QStringLiteral("row_menu_mark_transfer"))->isEnabled();
            dissolve_enabled = action_named(menu, QStringLiteral("row_menu_dissolve_transfer"))->isEnabled();
        });
        tab.show_row_context_menu(row_point(tab, cash_in));
        QVERIFY(mark_enabled);
        QVERIFY(!dissolve_enabled);

        // A leg: it can be ended, from the menu.
        on_next_popup([&](QMenu& menu) {
            mark_enabled = action_named(menu, QStringLiteral("row_menu_mark_transfer"))->isEnabled();
            QAction* dissolve = action_named(menu, QStringLiteral("row_menu_dissolve_transfer"));
            dissolve_enabled = dissolve->isEnabled();
            // Triggered while the menu is open, so the action takes effect before the helper
            // closes the popup. The flags were read before that, as ending the pair changes what
            // the menu should offer.
            dissolve->trigger();
        });
        tab.show_row_context_menu(row_point(tab, proposal.out.id));
        QVERIFY(!mark_enabled);
        QVERIFY(dissolve_enabled);
        QCOMPARE(widget_test::last_shown().text, QStringLiteral("1 Umbuchung wurde aufgelöst."));
        QCOMPARE(count_pairs(), 0);
    }

    void deleting_a_leg_says_the_pair_ended() {
        auto folder = widget_test::start_test_with_folder();
        const Accounts a = make_accounts();
        seed_two_proposals(*folder, a);
        const auto proposal = transfer_service::detect().front();
        transfer_service::confirm(proposal.out.id, proposal.in.id);
        TransactionsTab tab([] {});
        // Deletes only the incoming leg. The outgoing booking stays, but the pair cannot exist
        // without the leg and ends.
        select_booking(tab, proposal.in.id);
        prompts::answer_question(QMessageBox::Yes);
        tab.delete_selected_transactions();
        QCOMPARE(widget_test::last_shown().kind, prompts::Kind::Information);
        QCOMPARE(widget_test::last_shown().text, QStringLiteral("1 Umbuchung wurde aufgelöst."));
        QCOMPARE(count_pairs(), 0);

        // A booking in no pair: no such message.
        prompts::clear();
        select_booking(tab, booking_id(QStringLiteral("2025-03-06"), 100.0, a.cash));
        prompts::answer_question(QMessageBox::Yes);
        tab.delete_selected_transactions();
        // The single entry is the question before deleting; a message about an ended pair would
        // make it two.
        QCOMPARE(prompts::history().size(), size_t(1));
    }

    void splitting_a_leg_asks_to_end_the_pair_data() {
        QTest::addColumn<bool>("agree");
        QTest::addColumn<bool>("split");  // the split dialog accepted
        QTest::addColumn<int>("pairs");
        // When the user declines, the split dialog must not open, so the `split` value has no
        // effect in this row.
        QTest::newRow("declined") << false << false << 1;
        QTest::newRow("agreed, split cancelled") << true << false << 1;
        QTest::newRow("agreed and split") << true << true << 0;
    }
    void splitting_a_leg_asks_to_end_the_pair() {
        QFETCH(bool, agree);
        QFETCH(bool, split);
        QFETCH(int, pairs);
        auto folder = widget_test::start_test_with_folder();
        const Accounts a = make_accounts();
        seed_two_proposals(*folder, a);
        // A category for one part of the split, not the account of the same purpose; the account
        // ids are in `a`.
        const qint64 savings =
            category_service::create_category(QStringLiteral("Sparen"), QStringLiteral("neutral"), std::nullopt);
        const qint64 fees =
            category_service::create_category(QStringLiteral("Gebühren"), QStringLiteral("expense"), std::nullopt);
        const auto proposal = transfer_service::detect().front();
        transfer_service::confirm(proposal.out.id, proposal.in.id);
        TransactionsTab tab([] {});
        select_booking(tab, proposal.out.id);
        prompts::answer_question(agree ? QMessageBox::Yes : QMessageBox::No);
        // Queued in all three cases. After a "No" it stays unused, which the history count below
        // confirms.
        prompts::answer_dialog([&](QDialog& dialog) {
            auto& parts = dynamic_cast<SplitTransactionDialog&>(dialog);
            if (!split) {
                // Cancelling here must leave the pair alone even though the user has agreed to end
                // it. It ends only together with an accepted split.
                parts.reject();
                return parts.result();
            }
            while (parts.parts_table->rowCount() < 2) parts.add_row();
            // The parts add up to the whole booking: -495,00 and -5,00 make -500,00.
            const QList<QPair<qint64, double>> wanted = {{savings, -495.0}, {fees, -5.0}};
            for (int row = 0; row < 2; ++row) {
                auto* combo = qobject_cast<QComboBox*>(parts.parts_table->cellWidget(row, 0));
                // The category is found by the id stored in the combo box and not by its position.
                // An unknown id would give -1 and leave the box without a choice.
                combo->setCurrentIndex(combo->findData(QVariant::fromValue<qlonglong>(wanted[row].first)));
                qobject_cast<QDoubleSpinBox*>(parts.parts_table->cellWidget(row, 1))->setValue(wanted[row].second);
            }
            parts.button_box->button(QDialogButtonBox::Ok)->click();
            return parts.result();
        });
        tab.split_selected_transaction();
        QCOMPARE(prompts::history().front().title, QStringLiteral("Umbuchung auflösen?"));
        // Declined gives the question alone, 1. Agreed but cancelled adds the split dialog, 2. A
        // finished split also adds the closing message, 3.
        QCOMPARE(prompts::history().size(), size_t(agree ? (split ? 3 : 2) : 1));
        QCOMPARE(count_pairs(), pairs);
        if (split) QCOMPARE(widget_test::last_shown().text, QStringLiteral("1 Umbuchung wurde aufgelöst."));
    }

    void deleting_an_import_says_the_pair_ended() {
        auto folder = widget_test::start_test_with_folder();
        const Accounts a = make_accounts();
        seed_two_proposals(*folder, a);
        const auto proposal = transfer_service::detect().front();
        transfer_service::confirm(proposal.out.id, proposal.in.id);
        ImportsTab tab([] {});
        tab.refresh();
        // The savings account's import holds one leg.
        const qint64 run =
            database::fetch_one(QStringLiteral("SELECT import_id FROM transactions WHERE id = ?"), {proposal.in.id})
                ->at(0)
                .toLongLong();
        // The first column is compared with the import id, so the test does not depend on the
        // order of the three seeded imports.
        for (int row = 0; row < tab.table->rowCount(); ++row) {
            if (tab.table->item(row, 0)->text().toLongLong() == run) tab.table->selectRow(row);
        }
        prompts::answer_question(QMessageBox::Yes);
        tab.delete_selected_imports();
        QCOMPARE(widget_test::last_shown().title, QStringLiteral("Importe gelöscht"));
        // The savings import held one booking, so one import, one booking and one pair are
        // counted. The outgoing leg belongs to the Giro import and is not deleted.
        QCOMPARE(widget_test::last_shown().text,
                 QStringLiteral("Gelöschte Importe: 1\nGelöschte Buchungen: 1\n1 Umbuchung wurde aufgelöst."));
        QCOMPARE(count_pairs(), 0);
    }

    void settings_hold_the_day_window() {
        auto folder = widget_test::start_test_with_folder();
        SettingsDialog dialog;
        QCOMPARE(dialog.transfer_days_spin->minimum(), 0);
        QCOMPARE(dialog.transfer_days_spin->maximum(), 14);
        QCOMPARE(dialog.transfer_max_days(), 5);
        dialog.set_transfer_max_days(9);
        QCOMPARE(dialog.transfer_max_days(), 9);
        // A value above the range is cut to the upper limit, 40 to 14, and not refused.
        dialog.set_transfer_max_days(40);
        QCOMPARE(dialog.transfer_max_days(), 14);
    }

    void settings_store_the_day_window() {
        auto folder = widget_test::start_test_with_folder();
        // Differs from the 5 a new dialog starts with, so seeing 7 proves that the stored value
        // was loaded.
        transfer_service::set_max_days(7);
        MainWindow window;
        int shown = -1;
        prompts::answer_dialog([&](QDialog& dialog) {
            auto& settings = dynamic_cast<SettingsDialog&>(dialog);
            shown = settings.transfer_max_days();
            // Set straight in the spin box; the value may only be stored because the dialog
            // reports Accepted.
            settings.transfer_days_spin->setValue(2);
            return int(QDialog::Accepted);
        });
        window.findChild<QAction*>(QStringLiteral("action_app_settings"))->trigger();
        QCOMPARE(shown, 7);
        QCOMPARE(transfer_service::max_days(), 2);
        // Cancelled: the stored window stays.
        prompts::answer_dialog([](QDialog& dialog) {
            // 12 lies within the range, so the unchanged 2 comes from the cancelling and not from
            // a limit.
            dynamic_cast<SettingsDialog&>(dialog).transfer_days_spin->setValue(12);
            return int(QDialog::Rejected);
        });
        window.findChild<QAction*>(QStringLiteral("action_app_settings"))->trigger();
        QCOMPARE(transfer_service::max_days(), 2);
    }
};

// Supplies main() with the application object. The moc file has to be included below because the
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestTransferUi)
#include "test_transfer_ui.moc"
