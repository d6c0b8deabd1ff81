// Account dialogs and the import options dialog's account box.
#include "app/account_service.h"
#include "app/ui/dialogs/add_account_dialog.h"
#include "app/ui/dialogs/manage_accounts_dialog.h"
#include "app/ui/style.h"
#include "import_ui_fixture.h"
#include "support/widget_reading.h"
#include "support/widget_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>

using namespace import_ui;

namespace {

// Answers the next AddAccountDialog: fills the fields given (null = leave) and presses OK.
void answer_account(const QString& name, const QString& iban = QString(), std::optional<bool> active = std::nullopt) {
    // This only registers the handler, so it has to be called before the click that opens the
    // dialog. The values are captured by copy because the handler runs after this function has
    // returned.
    prompts::answer_dialog([=](QDialog& dialog) {
        // A cast to a reference throws std::bad_cast if some other dialog opens, so an answer
        // cannot silently go to the wrong one.
        auto& add = dynamic_cast<AddAccountDialog&>(dialog);
        // The test is for null, not for empty: a null string keeps what the dialog already shows,
        // while an empty one that is not null would clear the field.
        if (!name.isNull()) add.name_edit->setText(name);
        if (!iban.isNull()) add.iban_edit->setText(iban);
        if (active) add.active_check->setChecked(*active);
        // Pressing the real button runs the dialog's own checks, and the result returned is the
        // one the dialog set itself.
        add.button_box->button(QDialogButtonBox::Ok)->click();
        return add.result();
    });
}

QStringList column(const QTableWidget* table, int c) { return widget_reading::column_texts(table, c); }

void select_account(ManageAccountsDialog& dialog, const QString& name) {
    // Rows are looked up by name because they move when an account is added or renamed. The whole
    // cell text must match; indexOf() gives -1 if no row does.
    const int row = int(column(dialog.table, 1).indexOf(name));
    QVERIFY2(row >= 0, qPrintable(name));
    dialog.table->selectRow(row);
}

using widget_reading::combo_texts;

}  // namespace

// A fresh data folder already holds one active account, "Standardkonto", and the lists expected
// below count on it. Tests that open a dialog by a click register the answer first, then click,
// then read the table, the prompt history or the stored accounts. The checks on the size of the
// history need it to be empty when a test starts.
class TestAccountsDialogs : public QObject {
    Q_OBJECT
    std::unique_ptr<test_support::DataFolder> folder_;
private slots:
    void initTestCase() { widget_test::start_program(); }
    void init() { folder_ = widget_test::start_test_with_folder(); }

    void add_dialog_new_and_blank_name() {
        AddAccountDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Konto anlegen"));
        QCOMPARE(dialog.size(), QSize(520, 260));
        QCOMPARE(dialog.name_edit->placeholderText(), QStringLiteral("z. B. Girokonto Privat"));
        QCOMPARE(dialog.iban_edit->placeholderText(), QStringLiteral("optional"));
        QCOMPARE(dialog.bic_edit->placeholderText(), QStringLiteral("optional"));
        QCOMPARE(dialog.note_edit->placeholderText(), QStringLiteral("optional"));
        QVERIFY(dialog.active_check->isChecked());
        QCOMPARE(dialog.button_box->button(QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
        QCOMPARE(dialog.button_box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));

        // The dialog has to be on screen, or the later check that it stayed open would mean
        // nothing.
        dialog.show();
        // Spaces alone count as no name, so OK must give the warning and leave the dialog open
        // without accepting it.
        dialog.name_edit->setText(QStringLiteral("   "));
        dialog.button_box->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(prompts::history().size(), size_t(1));
        QCOMPARE(prompts::history().front().kind, prompts::Kind::Warning);
        QCOMPARE(prompts::history().front().title, QStringLiteral("Fehlende Eingabe"));
        QCOMPARE(prompts::history().front().text, QStringLiteral("Bitte einen Kontonamen eingeben."));
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.result() != QDialog::Accepted);

        // The same dialog goes on after the refusal, so this also shows that a corrected entry is
        // accepted.
        dialog.name_edit->setText(QStringLiteral("  Haushaltskasse "));
        dialog.iban_edit->setText(QStringLiteral(" DE12 "));
        dialog.note_edit->setText(QStringLiteral(" bar "));
        dialog.active_check->setChecked(false);
        dialog.button_box->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const auto data = dialog.get_data();
        // Outer spaces are cut from each field: "  Haushaltskasse " becomes "Haushaltskasse" and "
        // DE12 " becomes "DE12".
        QCOMPARE(data.name, QStringLiteral("Haushaltskasse"));
        QCOMPARE(data.iban, QStringLiteral("DE12"));
        QCOMPARE(data.bic, QString());
        QCOMPARE(data.note, QStringLiteral("bar"));
        // The check box comes back as a number, 0 for unticked, in the form that Account::active
        // uses.
        QCOMPARE(data.active, 0);
    }

    void add_dialog_edit_mode() {
        account_service::Account account;
        // This account is never stored; the dialog shows what is in the struct it was given.
        account.id = 7;
        account.name = QStringLiteral("Verein");
        account.bic = QStringLiteral("GENODEF1");
        account.active = 0;
        AddAccountDialog dialog(nullptr, account);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Konto bearbeiten"));
        QCOMPARE(dialog.name_edit->text(), QStringLiteral("Verein"));
        // The IBAN was never set in the struct and has to appear as an empty field.
        QCOMPARE(dialog.iban_edit->text(), QString());
        QCOMPARE(dialog.bic_edit->text(), QStringLiteral("GENODEF1"));
        QVERIFY(!dialog.active_check->isChecked());
    }

    void manage_create_edit_and_list() {
        // The final 0 makes the account inactive. It must still be listed here, with "nein" in the
        // "Aktiv" column.
        account_service::create_account(QStringLiteral("Ruhend"), QString(), QString(), QString(), 0);
        ManageAccountsDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Konten verwalten"));
        QCOMPARE(dialog.size(), QSize(900, 680));
        // The label is found by its object name, so renaming it in the dialog breaks this line.
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("manageAccountsInfo"))->text(),
                 QStringLiteral("Hier verwalten Sie mehrere Konten. Beim Import können Sie ein Konto auswählen; "
                                "Buchungen und Auswertungen lassen sich danach filtern."));
        QStringList headers;
        for (int c = 0; c < dialog.table->columnCount(); ++c) headers << dialog.table->horizontalHeaderItem(c)->text();
        // The order of the columns matters beyond this check: the tests read the name from column
        // 1, the IBAN from column 2 and the active state from column 4.
        QCOMPARE(headers, (QStringList{QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("IBAN"),
                                       QStringLiteral("BIC"), QStringLiteral("Aktiv"), QStringLiteral("Art")}));
        QCOMPARE(dialog.table->selectionMode(), QAbstractItemView::SingleSelection);
        QVERIFY(!dialog.table->isSortingEnabled());
        // The table does not sort by itself, so the rows must already arrive in order of name.
        QCOMPARE(column(dialog.table, 1), (QStringList{QStringLiteral("Ruhend"), QStringLiteral("Standardkonto")}));
        QCOMPARE(column(dialog.table, 4), (QStringList{QStringLiteral("nein"), QStringLiteral("ja")}));
        QCOMPARE(dialog.button_box->button(QDialogButtonBox::Close)->text(), QStringLiteral("Schließen"));

        // The answer has to be waiting before the click, because the click returns only when the
        // dialog it opened has closed.
        answer_account(QStringLiteral("  Girokonto Privat  "), QStringLiteral(" DE02 1203 "));
        QTest::mouseClick(dialog.create_button, Qt::LeftButton);
        // The history records opened dialogs as well as messages, so its last entry shows which
        // dialog the button opened.
        QCOMPARE(prompts::history().back().title, QStringLiteral("Konto anlegen"));
        QCOMPARE(column(dialog.table, 1), (QStringList{QStringLiteral("Girokonto Privat"), QStringLiteral("Ruhend"),
                                                       QStringLiteral("Standardkonto")}));
        // "Girokonto Privat" sorts before the other two and so takes row 0. The space inside the
        // IBAN stays; only the outer ones are cut.
        QCOMPARE(dialog.table->item(0, 2)->text(), QStringLiteral("DE02 1203"));

        select_account(dialog, QStringLiteral("Girokonto Privat"));
        // No IBAN is passed, so the field keeps the value loaded from the account. The check on
        // the stored account below shows that saving a new name does not lose it.
        answer_account(QStringLiteral(" Girokonto "));
        QTest::mouseClick(dialog.edit_button, Qt::LeftButton);
        QCOMPARE(prompts::history().back().title, QStringLiteral("Konto bearbeiten"));
        const auto accounts = account_service::list_accounts(true);
        const auto edited = std::find_if(accounts.begin(), accounts.end(),
                                         [](const auto& a) { return a.name == QLatin1String("Girokonto"); });
        // Has to come before the iterator is used, since end() must not be dereferenced.
        QVERIFY(edited != accounts.end());
        QCOMPARE(edited->iban.value_or(QString()), QStringLiteral("DE02 1203"));
        QVERIFY(column(dialog.table, 1).contains(QStringLiteral("Girokonto")));

        // Cancelling the edit changes nothing.
        select_account(dialog, QStringLiteral("Girokonto"));
        prompts::answer_dialog([](QDialog& d) {
            auto& add = dynamic_cast<AddAccountDialog&>(d);
            // A new name is typed before Cancel; without it the table would look the same even if
            // the dialog had saved.
            add.name_edit->setText(QStringLiteral("Anders"));
            add.button_box->button(QDialogButtonBox::Cancel)->click();
            return add.result();
        });
        QTest::mouseClick(dialog.edit_button, Qt::LeftButton);
        QVERIFY(column(dialog.table, 1).contains(QStringLiteral("Girokonto")));
        QVERIFY(!column(dialog.table, 1).contains(QStringLiteral("Anders")));
    }

    void manage_without_selection() {
        ManageAccountsDialog dialog;
        // Makes the test independent of whether the dialog selects a row when it opens.
        dialog.table->clearSelection();
        QTest::mouseClick(dialog.edit_button, Qt::LeftButton);
        QTest::mouseClick(dialog.delete_button, Qt::LeftButton);
        // One message for each button and nothing else: neither the edit dialog nor a question
        // about deleting may appear.
        QCOMPARE(prompts::history().size(), size_t(2));
        for (const auto& shown : prompts::history()) {
            QCOMPARE(shown.kind, prompts::Kind::Information);
            QCOMPARE(shown.title, QStringLiteral("Keine Auswahl"));
            QCOMPARE(shown.text, QStringLiteral("Bitte zuerst ein Konto auswählen."));
        }
    }

    void delete_used_account_is_refused_without_question() {
        // No account is named for the import, so its bookings go to "Standardkonto", which makes
        // that account one in use. "Leer" has none.
        import_service::import_csv(write_bank_csv(folder_->temp_path(QStringLiteral("a.csv")), three_rows()));
        account_service::create_account(QStringLiteral("Leer"));
        ManageAccountsDialog dialog;
        select_account(dialog, QStringLiteral("Standardkonto"));
        QTest::mouseClick(dialog.delete_button, Qt::LeftButton);
        // Exactly one entry means that the refusal comes at once, with no question before it.
        QCOMPARE(prompts::history().size(), size_t(1));
        QCOMPARE(prompts::history().front().kind, prompts::Kind::Warning);
        QCOMPARE(prompts::history().front().title, QStringLiteral("Löschen nicht möglich"));
        QCOMPARE(prompts::history().front().text,
                 QStringLiteral("Dieses Konto wird noch in Importen oder Buchungen verwendet und kann daher nicht "
                                "gelöscht werden."));
        QCOMPARE(dialog.table->rowCount(), 2);

        // Drops the warning from above, so that the empty history below speaks for the second
        // deletion alone.
        prompts::clear();
        select_account(dialog, QStringLiteral("Leer"));
        QTest::mouseClick(dialog.delete_button, Qt::LeftButton);
        // An unused account goes without a question or a message.
        QVERIFY(prompts::history().empty());
        QCOMPARE(column(dialog.table, 1), QStringList{QStringLiteral("Standardkonto")});
    }

    void inactive_account_missing_from_import_options() {
        account_service::create_account(QStringLiteral("Alt"), QStringLiteral("DE99"), QString(), QString(), 0);
        account_service::create_account(QStringLiteral("Sparbuch"), QStringLiteral("DE55"));
        ImportOptionsDialog dialog;
        // "Alt" is inactive and must be missing. The IBAN follows in brackets only where there is
        // one: "Sparbuch (DE55)", but plain "Standardkonto".
        QCOMPARE(combo_texts(dialog.account_combo),
                 (QStringList{QStringLiteral("Sparbuch (DE55)"), QStringLiteral("Standardkonto")}));
        // No account was passed to the dialog, so the first entry is chosen.
        QCOMPARE(dialog.account_combo->currentIndex(), 0);
    }

    void import_options_accounts_button_reloads_box() {
        // The fresh folder has just this one account, so the first in the list is "Standardkonto".
        const qint64 standard = account_service::list_accounts().front().id;
        ImportOptionsDialog dialog(import_service::ImportOptions{}, nullptr, true, standard);
        QCOMPARE(dialog.selected_account_id(), std::optional<qint64>(standard));
        QCOMPARE(dialog.manage_accounts_button->text(), QStringLiteral("&Konten …"));
        QCOMPARE(dialog.manage_accounts_button->property("secondary").toString(), QStringLiteral("true"));
        // Two dialogs open one inside the other, and the answers are used in the order they were
        // registered. This one serves the account list; its click on the create button opens the
        // add dialog, which takes the answer registered next.
        prompts::answer_dialog([](QDialog& d) {
            auto& manage = dynamic_cast<ManageAccountsDialog&>(d);
            QTest::mouseClick(manage.create_button, Qt::LeftButton);
            // Reached only after the inner dialog has closed, so the new account exists before the
            // list is closed and the import box reloads.
            manage.button_box->button(QDialogButtonBox::Close)->click();
            return manage.result();
        });
        answer_account(QStringLiteral("Aaa Neu"));
        QTest::mouseClick(dialog.manage_accounts_button, Qt::LeftButton);
        QCOMPARE(combo_texts(dialog.account_combo),
                 (QStringList{QStringLiteral("Aaa Neu"), QStringLiteral("Standardkonto")}));
        // The chosen account stays chosen although the new one sorts before it.
        QCOMPARE(dialog.selected_account_id(), std::optional<qint64>(standard));
    }

    void import_options_layout_and_initial_values() {
        import_service::ImportOptions initial;
        initial.separator = QStringLiteral("\t");
        initial.encoding = QStringLiteral("cp1252");
        initial.decimal_separator = QStringLiteral(".");
        initial.thousands_separator = QString();
        // This value is not among the known formats on purpose; the other settings each match an
        // entry in their box.
        initial.date_format = QStringLiteral("nicht-vorhanden");
        ImportOptionsDialog dialog(initial, nullptr, false);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Import-Einstellungen"));
        QCOMPARE(dialog.size(), QSize(620, 380));
        QCOMPARE(dialog.remember_check->text(), QStringLiteral("Diese Einstellungen als Standard &merken"));
        QVERIFY(!dialog.should_remember());
        QCOMPARE(dialog.separator_combo->currentText(), QStringLiteral("Tabulator"));
        QCOMPARE(dialog.encoding_combo->currentText(), QStringLiteral("Windows-1252"));
        QCOMPARE(dialog.thousands_combo->currentText(), QStringLiteral("Kein Tausendertrennzeichen"));
        // An unknown value leaves the box on its first entry.
        QCOMPARE(dialog.date_format_combo->currentIndex(), 0);
        // The dialog returns what its boxes show, not what it was given: "nicht-vorhanden" comes
        // back as the first known date format, while the other values return unchanged.
        import_service::ImportOptions expected = initial;
        expected.date_format = import_service::DATE_FORMAT_LABELS.front().first;
        QCOMPARE(dialog.get_data(), expected);
        // Each known separator must have its own entry in the box.
        QCOMPARE(dialog.separator_combo->count(), int(import_service::SEPARATOR_LABELS.size()));
        auto* form = dialog.findChild<QFormLayout*>();
        QVERIFY(form);
        QStringList labels;
        for (int row = 0; row < form->rowCount(); ++row) {
            // A row without a label, such as one that spans the whole form, returns null here and
            // is left out of the list.
            if (auto* item = form->itemAt(row, QFormLayout::LabelRole)) {
                labels << qobject_cast<QLabel*>(item->widget())->text();
            }
        }
        QCOMPARE(labels, (QStringList{QStringLiteral("Konto"), QStringLiteral("Trennzeichen"),
                                      QStringLiteral("Zeichensatz"), QStringLiteral("Dezimaltrennzeichen"),
                                      QStringLiteral("Tausendertrennzeichen"), QStringLiteral("Datumsformat")}));
    }

    void screenshots() {
        const QString target = qEnvironmentVariable("SALDARIUM_SCREENSHOT_DIR");
        // Without the variable the test counts as skipped, not as passed. The folder must already
        // exist, because saving a picture does not create it.
        if (target.isEmpty()) QSKIP("set SALDARIUM_SCREENSHOT_DIR to write screenshots");
        account_service::create_account(QStringLiteral("Girokonto Privat"), QStringLiteral("DE02120300000000202051"));
        ImportOptionsDialog options;
        options.show();
        // Waits until the window is really on screen, so that the picture shows the finished
        // layout.
        QVERIFY(QTest::qWaitForWindowExposed(&options));
        QVERIFY(options.grab().save(target + QStringLiteral("/import_options.png")));

        auto rows = three_rows();
        rows[0].category = QStringLiteral("Lebensmittel");
        const QString file =
            write_bank_csv(folder_->temp_path(QStringLiteral("kontoauszug_maerz_2026.csv")), rows, true);
        ImportPreviewDialog preview(import_service::preview_csv(file));
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QVERIFY(preview.grab().save(target + QStringLiteral("/import_preview.png")));
        // The table can be wider than the window; scrolled to its right end, a second picture
        // shows the columns that the first may cut off.
        preview.table->horizontalScrollBar()->setValue(preview.table->horizontalScrollBar()->maximum());
        QVERIFY(preview.grab().save(target + QStringLiteral("/import_preview_right.png")));

        AddAccountDialog add;
        add.show();
        QVERIFY(QTest::qWaitForWindowExposed(&add));
        QVERIFY(add.grab().save(target + QStringLiteral("/add_account.png")));

        ManageAccountsDialog manage;
        manage.show();
        QVERIFY(QTest::qWaitForWindowExposed(&manage));
        QVERIFY(manage.grab().save(target + QStringLiteral("/manage_accounts.png")));
    }
};

// Runs the private slots above as tests. The class with Q_OBJECT is defined in a .cpp file, so its
// generated moc code has to be included below, or the linker would miss the meta-object.
QTEST_MAIN(TestAccountsDialogs)
#include "test_accounts_dialogs.moc"
