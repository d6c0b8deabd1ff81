// The balance checks where the user sees them: the line of the import result,
// the preview's warning, the Start tab's summary, the checks on the Imports
// tab with taking a skipped row after all, and the balances given in the
// accounts dialog with each account's balance over time.
#include "app/account_service.h"
#include "app/balance_service.h"
#include "app/database.h"
#include "app/ui/dialogs/add_account_dialog.h"
#include "app/ui/dialogs/add_balance_point_dialog.h"
#include "app/ui/dialogs/manage_accounts_dialog.h"
#include "app/ui/main_window/balance_chart.h"
#include "app/ui/main_window/balance_checks_panel.h"
#include "app/ui/main_window/balance_texts.h"
#include "app/ui/main_window/imports_tab.h"
#include "import_ui_fixture.h"
#include "support/widget_reading.h"
#include "support/widget_test.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>

using namespace import_ui;
using prompts::answer_file;
using widget_test::last_shown;

namespace {

// Three bookings from 1.000,00 €: the bank's running balance after each.
const QStringList AGREEING_BALANCES{QStringLiteral("991,60"), QStringLiteral("906,60"), QStringLiteral("3.356,60")};
// The last balance 2,50 € below what the bookings give, as when a card payment is missing.
const QStringList DIFFERING_BALANCES{QStringLiteral("991,60"), QStringLiteral("906,60"), QStringLiteral("3.354,10")};

// Chooses the balance column that bank_file() writes. Data rows carry the value as an int, and the
// test casts it back with Balances(balances).
enum class Balances { None, Agreeing, Differing };

// Has no default branch, so a compiler can warn when a new enumerator is not handled here.
QStringList balances_of(Balances balances) {
    switch (balances) {
    case Balances::Agreeing:
        return AGREEING_BALANCES;
    case Balances::Differing:
        return DIFFERING_BALANCES;
    // Leaves the switch for the empty list below, which gives a file whose rows have no bank
    // balance.
    case Balances::None:
        break;
    }
    return {};
}

// Expected wording of the import result. The difference is the bank's balance minus the computed
// one: 3.354,10 - 3.356,60 = -2,50.
const QString RESULT_AGREES = QStringLiteral("Saldenprüfung: stimmig");
const QString RESULT_DIFFERS = QStringLiteral("Saldenprüfung: Abweichung -2,50 € (Details unter Importe)");
// These two sentences are expected both on the Start tab and in the summary of the Imports tab, so
// a change of wording has to reach both places.
const QString START_AGREES = QStringLiteral("Alle Salden stimmen.");
const QString START_DIFFERS = QStringLiteral("Salden weichen ab – Details unter Importe.");

// Picks the balance lines out of a whole result text by their prefix. A text without such a line
// gives an empty list, which is what the "no balance" row expects.
QStringList balance_lines(const QString& result_text) {
    QStringList lines;
    for (const QString& line : result_text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("Saldenprüfung"))) lines << line;
    }
    return lines;
}

// The table's cells of one row, by header.
QMap<QString, QString> row_texts(const QTableWidget* table, int row) {
    // Keyed by header text, so a test names a column instead of counting it. Every column needs a
    // header item; a cell without an item reads as an empty text.
    QMap<QString, QString> cells;
    for (int c = 0; c < table->columnCount(); ++c) {
        cells.insert(table->horizontalHeaderItem(c)->text(), table->item(row, c) ? table->item(row, c)->text() : "");
    }
    return cells;
}

// Gives the first row whose cell equals the text exactly, or -1 when there is none. Tests use the
// -1 both as a failed lookup and as proof that no such row is left.
int row_with(const QTableWidget* table, int column, const QString& text) {
    return int(widget_reading::column_texts(table, column).indexOf(text));
}

// Takes the first account of the list, so it fits only tests that work with a single account;
// front() needs a list that is not empty.
qint64 only_account() { return account_service::list_accounts(true).front().id; }

// Fills the next "Kontostand erfassen" dialog and presses OK.
void answer_balance_point(const QDate& date, double amount, const QString& kind, const QString& note) {
    // Captures by value because the answer runs later, when the dialog opens; references to these
    // parameters would dangle by then.
    prompts::answer_dialog([=](QDialog& dialog) {
        // The cast to a reference throws std::bad_cast if another dialog opens, so a wrong dialog
        // cannot be filled by mistake.
        auto& add = dynamic_cast<AddBalancePointDialog&>(dialog);
        add.date_edit->setDate(date);
        add.amount_spin->setValue(amount);
        // Looks the kind up by its stored key, not its label. An unknown key gives -1 and would
        // clear the choice.
        add.kind_combo->setCurrentIndex(add.kind_combo->findData(kind));
        add.note_edit->setText(note);
        return widget_test::press_ok(add);
    });
}

// toPoint() rounds to the nearest pixel, so this suits the middle of a filled mark; for thin lines
// use colour_near().
QColor pixel_at(const QImage& image, const QPointF& point) { return image.pixelColor(point.toPoint()); }

// A pixel of the colour within one pixel of the point: a line's edges are smoothed.
bool colour_near(const QImage& image, const QPointF& point, const QColor& colour) {
    // Looks at the 3 by 3 block around the rounded point. One pixel with exactly the wanted colour
    // is enough; blended edge pixels do not count.
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (image.pixelColor(point.toPoint() + QPoint(dx, dy)) == colour) return true;
        }
    }
    return false;
}

}  // namespace

// Qt Test runs the private slots as tests, except for initTestCase(), init() and the slots ending
// in _data, which fill the rows for the test of the same name. Each run starts with its own data
// folder, so imports of one test do not show up in the next.
class TestBalanceViews : public QObject {
    Q_OBJECT
    std::unique_ptr<test_support::DataFolder> folder_;

    // Writes the same three bookings each time and varies only the balances, so a different
    // outcome comes from the balance column alone. Needs the folder that init() sets.
    QString bank_file(const QString& name, Balances balances) {
        return write_bank_csv(folder_->temp_path(name), three_rows(), false, balances_of(balances));
    }

private slots:
    // Runs once before the first test, whereas init() runs before every test and every data row.
    void initTestCase() { widget_test::start_program(); }
    // Assigning the new folder destroys the one of the previous run.
    void init() { folder_ = widget_test::start_test_with_folder(); }

    void import_result_and_preview_tell_the_balances_data() {
        QTest::addColumn<int>("balances");
        QTest::addColumn<QStringList>("result_lines");
        QTest::addColumn<bool>("preview_warns");
        QTest::addColumn<QString>("start_text");
        // The empty start text stands for two things in the test: an empty label and a card that
        // stays hidden.
        QTest::newRow("no balance") << int(Balances::None) << QStringList{} << false << QString();
        QTest::newRow("agreeing") << int(Balances::Agreeing) << QStringList{RESULT_AGREES} << false << START_AGREES;
        // The only row in which the preview warns. The other two expect no label at all, not an
        // empty one.
        QTest::newRow("differing") << int(Balances::Differing) << QStringList{RESULT_DIFFERS} << true << START_DIFFERS;
    }
    void import_result_and_preview_tell_the_balances() {
        QFETCH(int, balances);
        QFETCH(QStringList, result_lines);
        QFETCH(bool, preview_warns);
        QFETCH(QString, start_text);
        StartTabHarness h;
        // Before the first import there is no balance to tell, so the card must start out hidden.
        QCOMPARE(h.tab->balance_card->isHidden(), true);
        // The answers for file, options and preview are queued before import_file() starts,
        // because the flow asks for them while that call is running.
        answer_file(bank_file(QStringLiteral("auszug.csv"), Balances(balances)));
        answer_options();
        QString preview_warning;
        bool preview_has_label = false;
        // The callback sees the preview while it is open, so it copies what the checks need into
        // locals and the comparisons follow after the import.
        answer_preview(true, [&](ImportPreviewDialog& d) {
            // The label is a null pointer when the preview has nothing to warn about, hence the
            // tests for null before its text is read.
            preview_has_label = d.balance_label != nullptr;
            if (d.balance_label) preview_warning = d.balance_label->text();
            if (d.balance_label) widget_test::save_shot(&d, QStringLiteral("preview_balance_warning.png"));
        });
        h.tab->import_file();
        QCOMPARE(last_shown().title, QStringLiteral("Import abgeschlossen"));
        QCOMPARE(balance_lines(last_shown().text), result_lines);
        // The line stands before the options, after the counts.
        if (!result_lines.isEmpty()) {
            QVERIFY(last_shown().text.contains(QStringLiteral("Dubletten übersprungen: 0\n") + result_lines.front()));
        }
        QCOMPARE(preview_has_label, preview_warns);
        if (preview_warns) {
            QVERIFY2(preview_warning.startsWith(QStringLiteral("Saldenprüfung der Datei: ")),
                     qPrintable(preview_warning));
            // Checks the amount without its sign, since only the size of the difference matters to
            // this check.
            QVERIFY2(preview_warning.contains(QStringLiteral("2,50 €")), qPrintable(preview_warning));
            QVERIFY(preview_warning.endsWith(QStringLiteral(
                " Sie können die Datei trotzdem importieren; die Abweichung steht danach unter Importe.")));
        }
        // The Start tab was refreshed by the flow.
        QCOMPARE(h.tab->balance_label->text(), start_text);
        // Agreeing balances show the card as well; it is hidden only when there is no balance to
        // speak of.
        QCOMPARE(h.tab->balance_card->isHidden(), start_text.isEmpty());
        // An unset property reads as false, so the agreeing and the empty case pass without the
        // property having been set.
        QCOMPARE(h.tab->balance_label->property("warningText").toBool(), start_text == START_DIFFERS);
        if (preview_warns) {
            h.tab->resize(1100, 800);
            widget_test::save_shot(h.tab.get(), QStringLiteral("start_tab_balance_difference.png"));
        }
    }

    void result_lines_follow_the_account_then_the_file_data() {
        using import_service::BalanceStatus;
        QTest::addColumn<int>("file_status");
        QTest::addColumn<int>("account");  // -1 no account, else 0 agreeing, 1 differing, 2 gap only, 3 no points
        QTest::addColumn<QStringList>("lines");
        // Repeated word for word in the test, which passes it in as the file's message; here it is
        // the expected second line. 900,00 - 850,00 gives the 50,00 € named in it.
        const QString message = QStringLiteral(
            "Die Buchungen dieser Datei ergeben 850,00 €, die Bank nennt als Endsaldo 900,00 € (Differenz 50,00 €).");
        // Account 3 hands over a report without checks, while -1 hands over no report. Both must
        // stay silent when the file has no balance either.
        QTest::newRow("nothing at all") << int(BalanceStatus::None) << 3 << QStringList{};
        QTest::newRow("no account, no balance") << int(BalanceStatus::None) << -1 << QStringList{};
        // With an account report that holds no checks, the status of the file decides.
        QTest::newRow("file agrees, account has none yet")
            << int(BalanceStatus::Consistent) << 3 << QStringList{RESULT_AGREES};
        QTest::newRow("file without balance, account agrees")
            << int(BalanceStatus::None) << 0 << QStringList{RESULT_AGREES};
        // The account's checks win over the file: the file agrees with itself, yet the result
        // tells the account's difference.
        QTest::newRow("account differs") << int(BalanceStatus::Consistent) << 1 << QStringList{RESULT_DIFFERS};
        // Only the account's line is expected. The file's own message is left out once the account
        // shows a difference.
        QTest::newRow("file contradicts itself, account shows it")
            << int(BalanceStatus::Inconsistent) << 1 << QStringList{RESULT_DIFFERS};
        // Both later checks agree here, so the -50,00 € can only come from the gap of -5000 cents.
        QTest::newRow("a gap only") << int(BalanceStatus::Consistent) << 2
                                    << QStringList{QStringLiteral(
                                           "Saldenprüfung: Abweichung -50,00 € (Details unter Importe)")};
        // Without an account report there is no difference to quote, so the first line has no
        // amount and the file's message follows it.
        QTest::newRow("file contradicts itself, no account")
            << int(BalanceStatus::Inconsistent) << -1
            << QStringList{QStringLiteral("Saldenprüfung: Abweichung"), message};
    }
    void result_lines_follow_the_account_then_the_file() {
        QFETCH(int, file_status);
        QFETCH(int, account);
        QFETCH(QStringList, lines);
        const QString message = QStringLiteral(
            "Die Buchungen dieser Datei ergeben 850,00 €, die Bank nennt als Endsaldo 900,00 € (Differenz 50,00 €).");
        // Stays empty for account -1, which is a different case from a report with empty lists.
        std::optional<balance_service::BalanceReport> report;
        if (account >= 0) {
            report.emplace();
            // The first balance of an account has nothing before it to be compared with, so it
            // gets the status of an anchor and no difference.
            balance_service::BalanceCheck anchor;
            anchor.status = QStringLiteral("anker");
            balance_service::BalanceCheck later;
            later.status = account == 1 ? QStringLiteral("abweichung") : QStringLiteral("stimmig");
            // In cents: -250 becomes -2,50 €.
            later.difference = account == 1 ? -250 : 0;
            // The same check goes in twice. For account 1 the expected line still says -2,50 € and
            // not -5,00 €, so the differences must not be added up.
            if (account != 3) report->checks = {anchor, later, later};
            if (account == 2)
                report->gaps.push_back({1, QStringLiteral("2025-02-01"), QStringLiteral("2025-02-28"), -5000, {}});
        }
        QCOMPARE(balance_texts::import_result_lines(import_service::BalanceStatus(file_status), message, report),
                 lines);
    }

    void imports_tab_lists_every_check() {
        // The import has to come before the tab is built: the test reads the table without calling
        // refresh().
        import_service::import_csv(bank_file(QStringLiteral("auszug.csv"), Balances::Differing));
        ImportsTab tab([] {});
        tab.resize(1300, 900);
        BalanceChecksPanel* panel = tab.balance_panel;
        QTableWidget* table = panel->table;
        QStringList headers;
        for (int c = 0; c < table->columnCount(); ++c) headers << table->horizontalHeaderItem(c)->text();
        QCOMPARE(headers,
                 (QStringList{QStringLiteral("Konto"), QStringLiteral("Datum"), QStringLiteral("Art"),
                              QStringLiteral("Saldo der Bank"), QStringLiteral("Berechnet"),
                              QStringLiteral("Differenz"), QStringLiteral("Ergebnis"), QStringLiteral("Erklärung")}));
        QCOMPARE(table->rowCount(), 3);
        // Sorting by date fixes the row numbers used below: 0 is the anchor, 1 agrees, 2 differs.
        table->sortItems(1, Qt::AscendingOrder);
        // The anchor is 991,60. From there -85,00 gives 906,60, which agrees, and +2.450,00 gives
        // 3.356,60, while the bank states 3.354,10.
        QCOMPARE(widget_reading::column_texts(table, 6),
                 (QStringList{QStringLiteral("Anker"), QStringLiteral("Stimmig"), QStringLiteral("Abweichung")}));
        const auto last = row_texts(table, 2);
        QCOMPARE(last.value(QStringLiteral("Konto")), QStringLiteral("Standardkonto"));
        QCOMPARE(last.value(QStringLiteral("Datum")), QStringLiteral("05.03.2026"));
        // The label is taken from the service, so this line checks which kind is stored and leaves
        // the wording free.
        QCOMPARE(last.value(QStringLiteral("Art")), balance_service::kind_label(QStringLiteral("tagesende")));
        QCOMPARE(last.value(QStringLiteral("Saldo der Bank")), QStringLiteral("3.354,10 €"));
        QCOMPARE(last.value(QStringLiteral("Berechnet")), QStringLiteral("3.356,60 €"));
        QCOMPARE(last.value(QStringLiteral("Differenz")), QStringLiteral("-2,50 €"));
        QCOMPARE(table->item(2, 6)->foreground().color(), QColor(BALANCE_DIFFERS_COLOR));
        // The agreeing row must not have the warning colour, otherwise the check above would pass
        // for a table that is red throughout.
        QCOMPARE(table->item(1, 6)->foreground().color() == QColor(BALANCE_DIFFERS_COLOR), false);
        // Amounts sort as numbers.
        QCOMPARE(table->item(2, 3)->data(Qt::UserRole).toLongLong(), qint64(335410));
        QCOMPARE(panel->summary_label->text(), START_DIFFERS);
        QVERIFY(panel->warnings_label->isHidden());
        widget_test::save_shot(&tab, QStringLiteral("imports_tab_balance_difference.png"));
        // Nothing here is explained by a skipped row.
        for (int row = 0; row < table->rowCount(); ++row) {
            // Moving the current cell is what makes the panel decide anew whether the button is
            // enabled, so every row is visited.
            table->setCurrentCell(row, 0);
            QVERIFY(!panel->take_button->isEnabled());
        }
    }

    void imports_tab_without_balances_says_where_they_come_from() {
        ImportsTab tab([] {});
        QCOMPARE(tab.balance_panel->table->rowCount(), 0);
        QVERIFY(tab.balance_panel->summary_label->text().startsWith(QStringLiteral("Noch keine Salden vorhanden.")));
        QVERIFY(!tab.balance_panel->take_button->isEnabled());
        // The button says why it does nothing when pressed anyway.
        tab.balance_panel->take_skipped_rows();
        // The method was called directly because a disabled button ignores clicks.
        QCOMPARE(last_shown().title, QStringLiteral("Keine übersprungene Zeile"));
    }

    // The first statement ends at 906,60. The second starts with +100,00 and then stands at
    // 956,60, so it began at 856,60. The missing days therefore hold 856,60 - 906,60 = -50,00 €.
    void gaps_and_cash_below_zero_are_listed() {
        // Two statements of one account; the days between them were never imported.
        const QString first =
            write_bank_csv(folder_->temp_path(QStringLiteral("maerz_1.csv")), {three_rows().at(0), three_rows().at(1)},
                           false, {QStringLiteral("991,60"), QStringLiteral("906,60")});
        const QString second = write_bank_csv(folder_->temp_path(QStringLiteral("maerz_2.csv")),
                                              {{QStringLiteral("10.03.2026"),
                                                QStringLiteral("Flohmarkt"),
                                                QStringLiteral("Erlös"),
                                                QStringLiteral("100,00"),
                                                {}}},
                                              false, {QStringLiteral("956,60")});
        // Only the second import goes through the Start tab, since only its result text is looked
        // at.
        import_service::import_csv(first);
        StartTabHarness h;
        answer_file(second);
        answer_options();
        answer_preview();
        h.tab->import_file();
        QCOMPARE(balance_lines(last_shown().text),
                 QStringList{QStringLiteral("Saldenprüfung: Abweichung -50,00 € (Details unter Importe)")});

        // The account is of the kind "kasse", for which a balance below zero is reported; the till
        // file itself states no balances.
        const qint64 cash = account_service::create_account(QStringLiteral("Vereinskasse"), QString(), QString(),
                                                            QString(), 1, QStringLiteral("kasse"));
        const QString till =
            write_bank_csv(folder_->temp_path(QStringLiteral("kasse.csv")), {{QStringLiteral("01.06.2025"),
                                                                              QStringLiteral("Getränkemarkt"),
                                                                              QStringLiteral("Sommerfest"),
                                                                              QStringLiteral("-30,00"),
                                                                              {}}});
        // Names the account explicitly, so the till's booking stays apart from the two statements.
        import_service::import_csv(till, std::nullopt, cash);
        BalanceChecksPanel panel({});
        // A panel used on its own, without the Imports tab around it, is filled here by an
        // explicit refresh.
        panel.refresh();
        QVERIFY(!panel.warnings_label->isHidden());
        // Both accounts share one label, one line for each finding. The gap ends on 09.03., the
        // day before the second statement's first booking.
        QCOMPARE(panel.warnings_label->text(),
                 QStringLiteral("Lücke zwischen 04.03.2026 und 09.03.2026: es fehlen Buchungen über -50,00 €.\n"
                                "Kassenbestand negativ am 01.06.2025: -30,00 €."));
    }

    void a_skipped_row_is_taken_after_all() {
        // The row reached the account once by another file; the bank's statement,
        // read later, skipped its copy as a duplicate. Then that booking went away.
        const QString single = write_bank_csv(folder_->temp_path(QStringLiteral("alt.csv")), {three_rows().at(1)});
        import_service::import_csv(single);
        // Must come second: only because alt.csv already brought in the -85,00 booking is the copy
        // in this statement skipped as a duplicate.
        import_service::import_csv(bank_file(QStringLiteral("auszug.csv"), Balances::Agreeing));
        // Removes the booking but leaves the statement's record of the skipped row. The bank still
        // says 906,60 on that day, while the bookings now stop at 991,60.
        database::execute(
            QStringLiteral("DELETE FROM transactions WHERE import_id = (SELECT id FROM imports "
                           "WHERE file_name = 'alt.csv')"));
        // Counted after the deletion, so that taking the row must raise it by exactly one.
        const qint64 bookings = test_support::count_rows(QStringLiteral("transactions"));

        int refreshes = 0;
        // Declared before it is assigned because the callback refers to the tab itself. The
        // callback may run only after the assignment; until then the pointer is null.
        std::unique_ptr<ImportsTab> tab;
        tab = std::make_unique<ImportsTab>([&] {
            ++refreshes;
            tab->refresh();
        });
        BalanceChecksPanel* panel = tab->balance_panel;
        QTableWidget* table = panel->table;
        const int differing = row_with(table, 6, QStringLiteral("Abweichung"));
        QVERIFY(differing >= 0);
        // Column 7 is the explanation, which in this case leads to the skipped row.
        QVERIFY2(!table->item(differing, 7)->text().isEmpty(), "the difference has an explanation");
        table->setCurrentCell(differing, 0);
        QVERIFY(panel->take_button->isEnabled());
        QCOMPARE(panel->take_button->text(), QStringLiteral("Zeile doch übernehmen"));
        widget_test::save_shot(tab.get(), QStringLiteral("imports_tab_skipped_row.png"));
        // The click runs the whole chain: the row becomes a booking, a message is shown and the
        // callback refreshes the tab.
        QTest::mouseClick(panel->take_button, Qt::LeftButton);

        QCOMPARE(last_shown().title, QStringLiteral("Zeile übernommen"));
        QCOMPARE(last_shown().text, QStringLiteral("Die übersprungene Zeile wurde als Buchung übernommen."));
        // One taken row means one refresh, not one for each widget involved.
        QCOMPARE(refreshes, 1);
        QCOMPARE(test_support::count_rows(QStringLiteral("transactions")), bookings + 1);
        // Read through the same panel and table pointers as before, so a refresh has to refill
        // these widgets rather than replace them.
        QCOMPARE(row_with(table, 6, QStringLiteral("Abweichung")), -1);
        QCOMPARE(panel->summary_label->text(), START_AGREES);
    }

    void account_kind_is_chosen_and_shown() {
        AddAccountDialog add;
        QStringList labels;
        // The expected labels come from the service, so a new kind needs no change here, but the
        // combo must keep the same order.
        for (const auto& kind : account_service::account_kinds()) labels << kind.label;
        QCOMPARE(widget_reading::combo_texts(add.kind_combo), labels);
        QCOMPARE(add.kind_combo->currentData().toString(), QStringLiteral("giro"));

        ManageAccountsDialog dialog;
        // Queued before the click, because the click opens the dialog and returns only once it is
        // answered.
        prompts::answer_dialog([](QDialog& d) {
            auto& account = dynamic_cast<AddAccountDialog&>(d);
            account.name_edit->setText(QStringLiteral("Handkasse"));
            account.kind_combo->setCurrentIndex(account.kind_combo->findData(QStringLiteral("kasse")));
            return widget_test::press_ok(account);
        });
        QTest::mouseClick(dialog.create_button, Qt::LeftButton);
        const int row = row_with(dialog.table, 1, QStringLiteral("Handkasse"));
        QVERIFY(row >= 0);
        // Column 5 shows the label "Kasse", although the dialog was set by the stored key "kasse".
        QCOMPARE(dialog.table->item(row, 5)->text(), QStringLiteral("Kasse"));

        // Editing shows the stored kind and keeps a changed one.
        dialog.table->selectRow(row);
        QString shown_kind;
        prompts::answer_dialog([&](QDialog& d) {
            auto& account = dynamic_cast<AddAccountDialog&>(d);
            // Read before the choice is changed, which shows what the edit dialog was filled with.
            shown_kind = account.kind_combo->currentData().toString();
            account.kind_combo->setCurrentIndex(account.kind_combo->findData(QStringLiteral("paypal")));
            return widget_test::press_ok(account);
        });
        QTest::mouseClick(dialog.edit_button, Qt::LeftButton);
        QCOMPARE(shown_kind, QStringLiteral("kasse"));
        // Looks the row up again, since the table may have been filled anew after the edit.
        const int edited = row_with(dialog.table, 1, QStringLiteral("Handkasse"));
        QCOMPARE(dialog.table->item(edited, 5)->text(), QStringLiteral("PayPal"));
    }

    void balance_point_dialog_offers_the_users_kinds_data() {
        QTest::addColumn<QString>("account_kind");
        QTest::addColumn<QString>("preset");
        QTest::newRow("bank account") << QStringLiteral("giro") << QStringLiteral("kontoauszug");
        QTest::newRow("cash") << QStringLiteral("kasse") << QStringLiteral("kassensturz");
    }
    void balance_point_dialog_offers_the_users_kinds() {
        QFETCH(QString, account_kind);
        QFETCH(QString, preset);
        // The name contains a tag on purpose: the label must show it literally, which only plain
        // text format guarantees.
        AddBalancePointDialog dialog(QStringLiteral("Konto <b>"), account_kind == QLatin1String("kasse"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Kontostand erfassen"));
        QCOMPARE(dialog.account_label->text(), QStringLiteral("Konto: Konto <b>"));
        QCOMPARE(dialog.account_label->textFormat(), Qt::PlainText);
        // The kind "tagesende", which comes from imported statements, is not among the kinds a
        // user can enter.
        QCOMPARE(widget_reading::combo_texts(dialog.kind_combo),
                 (QStringList{QStringLiteral("Kontoauszug"), QStringLiteral("Kassensturz"),
                              QStringLiteral("Anfangsbestand")}));
        QCOMPARE(dialog.kind_combo->currentData().toString(), preset);
        // Cents are exact, whatever the binary value of the typed amount.
        dialog.amount_spin->setValue(-1234.56);
        dialog.date_edit->setDate(QDate(2025, 6, 30));
        // The blanks at both ends must be gone in get_data().
        dialog.note_edit->setText(QStringLiteral("  Auszug 6  "));
        const auto data = dialog.get_data();
        QCOMPARE(data.cents, qint64(-123456));
        QCOMPARE(data.date, QStringLiteral("2025-06-30"));
        QCOMPARE(data.note, QStringLiteral("Auszug 6"));
        QCOMPARE(data.kind, preset);
    }

    void balance_given_in_accounts_dialog_is_checked_and_charted() {
        import_service::import_csv(bank_file(QStringLiteral("auszug.csv"), Balances::Agreeing));
        ManageAccountsDialog dialog;
        dialog.resize(1000, 720);
        QCOMPARE(dialog.balance_button->text(), QStringLiteral("Konto&stand erfassen…"));
        // Removes any selection first, so the click meets the case with no account chosen.
        dialog.table->clearSelection();
        QTest::mouseClick(dialog.balance_button, Qt::LeftButton);
        QCOMPARE(last_shown().title, QStringLiteral("Keine Auswahl"));
        QVERIFY(dialog.chart->data().empty());

        // Selecting the row is enough to load the chart; no button is pressed in between.
        dialog.table->selectRow(row_with(dialog.table, 1, QStringLiteral("Standardkonto")));
        QCOMPARE(dialog.chart_label->text(), QStringLiteral("Kontostand im Zeitverlauf: Standardkonto"));
        // Three booking days give three points of the line, and the three bank balances give three
        // marks.
        QCOMPARE(dialog.chart->data().days.size(), size_t(3));
        QCOMPARE(dialog.chart->data().marks.size(), size_t(3));

        // A statement balance that the bookings do not reach: marked in red.
        answer_balance_point(QDate(2026, 3, 10), 3300.00, QStringLiteral("kontoauszug"), QStringLiteral("Auszug 3"));
        QTest::mouseClick(dialog.balance_button, Qt::LeftButton);
        // The last prompt is the dialog itself, so no warning or message followed the OK.
        QCOMPARE(last_shown().dialog_class, QStringLiteral("AddBalancePointDialog"));
        const auto report = balance_service::check_balances(only_account());
        QCOMPARE(report.checks.size(), size_t(4));
        // The given balance has the latest date and so stands last in the list.
        const auto& given = report.checks.back();
        QCOMPARE(given.kind, QStringLiteral("kontoauszug"));
        QCOMPARE(given.date, QStringLiteral("2026-03-10"));
        QCOMPARE(given.stated, qint64(330000));
        // Stated minus computed in cents: 330000 - 335660 = -5660. The last booking left the
        // account at 3.356,60 €.
        QCOMPARE(given.difference, qint64(-5660));
        // The fourth mark must appear without the account being selected again.
        QCOMPARE(dialog.chart->data().marks.size(), size_t(4));
        QVERIFY(dialog.chart->data().marks.back().differs);
        widget_test::save_shot(&dialog, QStringLiteral("accounts_dialog_balance_chart.png"));
    }

    void chart_marks_a_differing_balance_in_red() {
        // Amounts are in cents. The second mark lies at 500,00 € while the line ends at -200,00 €,
        // so the mark stands clear of the line.
        BalanceChartData data;
        data.days = {{QStringLiteral("2025-01-01"), 100000},
                     {QStringLiteral("2025-01-15"), 80000},
                     {QStringLiteral("2025-02-01"), -20000}};
        data.marks = {{QStringLiteral("2025-01-01"), 100000, false}, {QStringLiteral("2025-02-01"), 50000, true}};
        QImage image(640, 320, QImage::Format_ARGB32);
        const QRectF bounds(0, 0, 640, 320);
        {
            // The inner block ends the painter before the image is read.
            QPainter painter(&image);
            paint_balance_chart(painter, bounds, data);
        }
        // Uses the same bounds as the painting, otherwise the computed positions would not match
        // the pixels.
        const QRectF area = balance_chart_plot_area(bounds);
        const QPointF agreeing = balance_chart_position(data, area, QStringLiteral("2025-01-01"), 100000);
        const QPointF differing = balance_chart_position(data, area, QStringLiteral("2025-02-01"), 50000);
        QCOMPARE(pixel_at(image, agreeing), QColor(BALANCE_AGREES_COLOR));
        QCOMPARE(pixel_at(image, differing), QColor(BALANCE_DIFFERS_COLOR));
        // The days span the width; the values, zero included, lie inside the height.
        QCOMPARE(agreeing.x(), area.left());
        QCOMPARE(differing.x(), area.right());
        const double zero_y = balance_chart_position(data, area, QStringLiteral("2025-01-01"), 0).y();
        // Pixel rows count downwards, so a higher balance has a smaller y: 1.000,00 lies above
        // 500,00, and that above zero.
        QVERIFY(area.top() <= agreeing.y() && agreeing.y() < differing.y() && differing.y() < zero_y);
        QVERIFY(zero_y < area.bottom() + 0.5);
        const double below_zero = balance_chart_position(data, area, QStringLiteral("2025-02-01"), -20000).y();
        QVERIFY(zero_y < below_zero && below_zero <= area.bottom());
        // The balance holds from one booking day to the next: the line runs level after the middle day.
        const QPointF middle = balance_chart_position(data, area, QStringLiteral("2025-01-15"), 80000);
        // Half way between 15 January and 1 February at the height of 800,00. A line drawn
        // straight to -200,00 would pass at 300,00 here and miss this point.
        const QPointF level((middle.x() + differing.x()) / 2, middle.y());
        QVERIFY(colour_near(image, level, QColor(BALANCE_LINE_COLOR)));

        BalanceChart chart;
        // The same size as the image above, so the position computed there can be reused for the
        // widget.
        chart.resize(640, 320);
        chart.set_data(data);
        widget_test::save_shot(&chart, QStringLiteral("balance_chart.png"));
        // grab() delivers device pixels, so the position fits only at a device pixel ratio of 1.
        QCOMPARE(chart.grab().toImage().pixelColor(differing.toPoint()), QColor(BALANCE_DIFFERS_COLOR));
    }

    void empty_chart_says_there_is_nothing() {
        QImage image(400, 200, QImage::Format_ARGB32);
        // Starts from black, so that a white pixel afterwards proves that the chart painted its
        // own background.
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            paint_balance_chart(painter, QRectF(0, 0, 400, 200), {});
        }
        // Painted white, no line in the line's colour.
        QCOMPARE(image.pixelColor(5, 5), QColor(Qt::white));
        bool line = false;
        // The flag ends the outer loop after the row in which the colour is found. An exact match
        // is needed, as in colour_near().
        for (int y = 0; y < image.height() && !line; ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y) == QColor(BALANCE_LINE_COLOR)) line = true;
            }
        }
        QVERIFY(!line);
    }
};

// Generates main() with a QApplication. The moc file is included below because the Q_OBJECT class
// is declared in a .cpp file.
QTEST_MAIN(TestBalanceViews)
#include "test_balance_views.moc"
