/*
 * Shows the main figures of the stored data and leads a file through the whole import. The
 * constructor builds the cards once and keeps pointers to their labels, which refresh() and
 * refresh_balance_summary() fill again later. The import runs from file check, options and preview
 * through the question about earlier imports to the run itself and its summary. Service calls that
 * may end the flow go through run_step(), and a failed step or a dialog that is not accepted
 * returns early. Options and a column assignment may already be saved by then, but bookings are
 * written by import_csv() alone.
 */
#include "app/ui/main_window/start_tab.h"

#include "app/account_service.h"
#include "app/balance_service.h"
#include "app/config.h"
#include "app/formatting.h"
#include "app/import_service.h"
#include "app/reporting/dashboard.h"
#include "app/settings_service.h"
#include "app/ui/branding.h"
#include "app/ui/dialogs/column_assignment_dialog.h"
#include "app/ui/dialogs/import_options_dialog.h"
#include "app/ui/dialogs/import_preview_dialog.h"
#include "app/ui/guarded_slots.h"
#include "app/ui/main_window/balance_texts.h"
#include "app/ui/main_window/widgets.h"
#include "app/transfer_service.h"
#include "app/ui/main_window/transfer_actions.h"
#include "app/ui/prompts.h"
#include "app/ui/work_feedback.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace {

// The active account that carries the file's own IBAN, if any.
std::optional<qint64> account_with_iban(const QString& iban) {
    // Without this test an account whose stored IBAN is an empty text would match a file that
    // names none.
    if (iban.isEmpty()) return std::nullopt;
    // Both sides are brought to one form, so "de12 3456" and "DE123456" are equal. The first
    // account that matches wins.
    auto compact = [](QString text) { return text.remove(QLatin1Char(' ')).toUpper(); };
    for (const auto& account : account_service::list_accounts(false)) {
        if (account.iban && compact(*account.iban) == compact(iban)) return account.id;
    }
    return std::nullopt;
}

const QString IMPORT_FAILED_TITLE = QStringLiteral("Import nicht möglich");
// The budget and balance cards switch between these two accents on every refresh; they are created
// with the calm one.
const QString WARNING_ACCENT = QStringLiteral("#DC2626");
const QString CALM_ACCENT = QStringLiteral("#14B8A6");

const QStringList BENEFITS{
    QStringLiteral("Lokal auf Ihrem Rechner"),         QStringLiteral("Keine Verbindung zum Internet"),
    QStringLiteral("Einnahmen und Ausgaben im Blick"), QStringLiteral("Budgets individuell planen"),
    QStringLiteral("Für Vereine und Privatpersonen"),
};

// Runs one service call of the import flow; what it can explain is shown
// under the import title. Returns false when the flow must end.
template <typename Step>
bool run_step(QWidget* parent, const QString& action, Step&& step) {
    // Only success or failure comes back, so steps write their results into variables captured by
    // reference.
    return guarded_slots::run(parent, {action, IMPORT_FAILED_TITLE}, std::forward<Step>(step));
}

// The account the newest run of the file stored its bookings under; the run
// picks it from the rows, so it may differ from the one chosen.
std::optional<qint64> account_of_newest_run(const QString& file_name) {
    // The highest id counts as the newest run, whatever order the list comes in: of the ids 4, 9
    // and 7 with the same file name, 9 decides. Starting at -1 lets the first match in, even with
    // id 0.
    qint64 newest = -1;
    std::optional<qint64> account;
    for (const auto& record : import_service::list_imports()) {
        const qint64 id = record.value(QStringLiteral("id")).toLongLong();
        if (id <= newest || record.value(QStringLiteral("file_name")).toString() != file_name) continue;
        newest = id;
        const QVariant value = record.value(QStringLiteral("account_id"));
        // Overwrites the account of an older run even with nothing: if the newest run has no
        // account, the result is empty and does not fall back to an earlier one.
        account = value.isNull() ? std::nullopt : std::optional<qint64>(value.toLongLong());
    }
    return account;
}

// The balance check of the run's account; a failing check never spoils the result.
QStringList import_balance_lines(const import_service::ImportResult& result) {
    // Stays empty both when no account is found and when the check throws; the lines then rest on
    // the status and message of the import result alone.
    std::optional<balance_service::BalanceReport> report;
    try {
        if (const auto account = account_of_newest_run(result.file_name)) {
            report = balance_service::check_balances(*account);
        }
    } catch (const std::exception&) {
        report.reset();
    }
    return balance_texts::import_result_lines(result.balance_status, result.balance_message, report);
}

// Names both parts from one stem: "startIncome" gives "startIncomeCard" and "startIncomeValue".
// Just the label is returned, so callers that change the card later keep its pointer themselves,
// as with warning_card.
QLabel* value_label_with_name(const widgets::MetricCard& card, const QString& name) {
    card.card->setObjectName(name + QStringLiteral("Card"));
    card.value_label->setObjectName(name + QStringLiteral("Value"));
    return card.value_label;
}

}  // namespace

// Builds the tab from top to bottom and ends with refresh(), which needs the labels and cards in
// place; creating the tab therefore already reads the figures. The refresh, tab and template
// callbacks may be empty, as they are tested before they are called.
StartTab::StartTab(Callback refresh_all, Callback open_settings, OpenTab open_tab,
                   Callback create_manual_booking_template, QWidget* parent)
    : QWidget(parent),
      refresh_all_(std::move(refresh_all)),
      open_settings_(std::move(open_settings)),
      open_tab_(std::move(open_tab)),
      create_manual_booking_template_(std::move(create_manual_booking_template)) {
    setObjectName(QStringLiteral("startTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);

    // Welcome card.
    auto* hero = new QFrame(this);
    hero->setObjectName(QStringLiteral("startHeroCard"));
    hero->setProperty("cardRole", QStringLiteral("hero"));
    auto* hero_layout = new QVBoxLayout(hero);
    hero_layout->setContentsMargins(18, 12, 18, 12);
    hero_layout->setSpacing(10);
    auto* title_row = new QHBoxLayout();
    title_row->setContentsMargins(0, 0, 0, 0);
    title_row->setSpacing(12);
    logo_label = new QLabel(hero);
    logo_label->setObjectName(QStringLiteral("startLogo"));
    logo_label->setFixedSize(44, 44);
    logo_label->setAlignment(Qt::AlignCenter);
    logo_label->setPixmap(branding::get_logo_pixmap(44));
    title_row->addWidget(logo_label, 0, Qt::AlignTop);
    auto* title = new QLabel(QStringLiteral("Willkommen"), hero);
    title->setObjectName(QStringLiteral("startHeroTitle"));
    title->setProperty("heroTitle", true);
    title_row->addWidget(title, 0, Qt::AlignVCenter);
    title_row->addStretch();
    hero_layout->addLayout(title_row);
    auto* benefits = new QGridLayout();
    benefits->setContentsMargins(0, 0, 0, 0);
    benefits->setHorizontalSpacing(10);
    benefits->setVerticalSpacing(8);
    // The five entries fill row 0 with n from 0 to 2 and row 1 with 3 and 4; n = 4 lands in row 1,
    // column 1. A seventh entry would open a third row.
    for (int n = 0; n < BENEFITS.size(); ++n) {
        auto* label = new QLabel(QStringLiteral("✓ ") + BENEFITS.at(n), hero);
        label->setObjectName(QStringLiteral("startBenefit%1").arg(n));
        label->setWordWrap(true);
        label->setProperty("benefitItem", true);
        // Three a row: two rows leave the status cards room on a 720 pixel screen.
        benefits->addWidget(label, n / 3, n % 3);
    }
    // Equal stretch shares the width evenly, although the texts differ in length and the last
    // place of the second row is empty.
    for (int column = 0; column < 3; ++column) benefits->setColumnStretch(column, 1);
    hero_layout->addLayout(benefits);
    layout->addWidget(hero);

    // Current state.
    auto* status = new QGroupBox(QStringLiteral("Aktueller Stand"), this);
    status->setObjectName(QStringLiteral("startStatusGroup"));
    auto* status_layout = new QVBoxLayout(status);
    status_layout->setSpacing(8);
    auto* cards = new QHBoxLayout();
    cards->setSpacing(12);
    const auto bookings = widgets::create_metric_card(QStringLiteral("Buchungen"), QStringLiteral("#2563EB"));
    const auto income = widgets::create_metric_card(QStringLiteral("Einnahmen"), QStringLiteral("#16A34A"));
    const auto expenses = widgets::create_metric_card(QStringLiteral("Ausgaben"), QStringLiteral("#DC2626"));
    transactions_value = value_label_with_name(bookings, QStringLiteral("startTransactions"));
    income_value = value_label_with_name(income, QStringLiteral("startIncome"));
    expense_value = value_label_with_name(expenses, QStringLiteral("startExpense"));
    cards->addWidget(bookings.card, 1);
    cards->addWidget(income.card, 1);
    cards->addWidget(expenses.card, 1);
    // The cards were created without a parent; joining the group's layout makes them children of
    // the group box, which then owns them.
    status_layout->addLayout(cards);
    auto* details = new QGridLayout();
    details->setHorizontalSpacing(12);
    details->setVerticalSpacing(8);
    const auto last_import = widgets::create_metric_card(QStringLiteral("Letzter Import"), CALM_ACCENT);
    const auto warnings = widgets::create_metric_card(QStringLiteral("Budgetwarnungen"), CALM_ACCENT);
    last_import_value = value_label_with_name(last_import, QStringLiteral("startLastImport"));
    warning_value = value_label_with_name(warnings, QStringLiteral("startBudgetWarning"));
    warning_card = warnings.card;
    last_import_value->setProperty("metricDetailValue", true);
    warning_value->setProperty("metricDetailValue", true);
    warning_value->setWordWrap(true);
    // Category names are user text.
    warning_value->setTextFormat(Qt::PlainText);
    const auto balances = widgets::create_metric_card(QStringLiteral("Saldenprüfung"), CALM_ACCENT);
    balance_label = value_label_with_name(balances, QStringLiteral("startBalance"));
    balance_card = balances.card;
    balance_label->setProperty("metricDetailValue", true);
    balance_label->setAccessibleName(QStringLiteral("Saldenprüfung"));
    balance_label->setWordWrap(true);
    balance_label->setTextFormat(Qt::PlainText);
    details->addWidget(last_import.card, 0, 0);
    details->addWidget(warnings.card, 0, 1);
    details->addWidget(balances.card, 0, 2);
    status_layout->addLayout(details);
    notice_label = new QLabel(status);
    notice_label->setObjectName(QStringLiteral("startNotice"));
    notice_label->setProperty("statusNotice", true);
    notice_label->setWordWrap(true);
    // Needed for the bold and line break tags that refresh() puts in. Plain data added to this
    // label has to be escaped first.
    notice_label->setTextFormat(Qt::RichText);
    status_layout->addWidget(notice_label);
    layout->addWidget(status);

    // The two ways in.
    auto* actions = new QHBoxLayout();
    actions->setSpacing(10);
    import_button =
        widgets::style_button(new QPushButton(QStringLiteral("Datei importieren"), this), QStringLiteral("success"));
    import_button->setObjectName(QStringLiteral("startImportButton"));
    template_button = widgets::style_button(new QPushButton(QStringLiteral("Vorlage manuelle Buchungen"), this),
                                            QStringLiteral("secondary"));
    template_button->setObjectName(QStringLiteral("startTemplateButton"));
    actions->addWidget(import_button);
    actions->addWidget(template_button);
    actions->addStretch();
    layout->addLayout(actions);
    // Takes up the spare height, so the groups stay at the top when the window grows.
    layout->addStretch();

    // Does not call import_file() itself: the owner is asked for the "transactions" tab through
    // the callback.
    connect(import_button, &QPushButton::clicked, this, [this] {
        if (open_tab_) open_tab_(QStringLiteral("transactions"), true);
    });
    connect(template_button, &QPushButton::clicked, this, [this] {
        if (create_manual_booking_template_) create_manual_booking_template_();
    });

    refresh();
}

// Reads the figures in one call and spreads them over the cards. It may run any number of times:
// both budget branches set text, tooltip, property and accent, so nothing of an earlier warning is
// left behind. The balance check comes last and deals with its own failures.
void StartTab::refresh() {
    const reporting::StartFigures figures = reporting::start_figures();
    const reporting::DashboardMetrics& metrics = figures.metrics;
    widgets::set_metric_text(transactions_value, QString::number(metrics.transaction_count));
    widgets::set_metric_text(income_value, formatting::format_euro(metrics.income_total));
    widgets::set_metric_text(expense_value, formatting::format_euro(metrics.expense_total));

    // A missing time and one that formats to nothing both end as "Noch kein Import" on the card.
    const QString last_import =
        metrics.last_imported_at ? formatting::format_timestamp_display(*metrics.last_imported_at) : QString();
    widgets::set_metric_text(last_import_value,
                             last_import.isEmpty() ? QStringLiteral("Noch kein Import") : last_import);
    // Two parts: the sentence on left_out, present just when it has text and closed by a line
    // break, and then a hint that depends on whether there has been an import.
    notice_label->setText(
        (metrics.left_out.isEmpty() ? QString()
                                    : QStringLiteral("Einnahmen und Ausgaben in Euro: ") +
                                          metrics.left_out.toHtmlEscaped() + QStringLiteral(".<br>")) +
        (metrics.last_imported_at
             ? QStringLiteral("Weitere Hinweise finden Sie oben in den Reitern <b>Erste Schritte</b> und <b>Hilfe</b>.")
             : QStringLiteral("Noch kein Import vorhanden. Nutzen Sie oben den Reiter <b>Erste Schritte</b> oder "
                              "importieren Sie direkt eine Datei.")));

    const QStringList& exceeded = figures.exceeded_budgets;
    if (!exceeded.isEmpty()) {
        // At most two names fit the card, and the rest is counted: five exceeded budgets give two
        // names and "(+3 weitere)". The template argument is spelled out because the literal 2 is
        // an int and size() is not.
        const qsizetype taken = std::min<qsizetype>(2, exceeded.size());
        QStringList shown;
        for (qsizetype i = 0; i < taken; ++i) {
            const QString name = formatting::shorten_label(exceeded.at(i), 24);
            // A name that is empty is not shown but still counts as taken, so the number of
            // further ones stays right. If neither of the first two has a name, the word "Budget"
            // stands in for them.
            if (!name.isEmpty()) shown << name;
        }
        QString text = shown.isEmpty() ? QStringLiteral("Budget") : shown.join(QStringLiteral(", "));
        if (exceeded.size() > taken) text += QStringLiteral(" (+%1 weitere)").arg(exceeded.size() - taken);
        widgets::set_metric_text(warning_value, QStringLiteral("⚠ ") + text);
        // Holds every exceeded budget with its full name, since the card shortens the names and
        // shows no more than two.
        warning_value->setToolTip(QStringLiteral("Überschrittene Budgets im aktuellen Monat: ") +
                                  exceeded.join(QStringLiteral(", ")));
        warning_value->setProperty("warningText", true);
        warning_card->setProperty("accentColor", WARNING_ACCENT);
    } else {
        widgets::set_metric_text(warning_value, QStringLiteral("Keine Überschreitungen"));
        warning_value->setToolTip(QString());
        warning_value->setProperty("warningText", false);
        warning_card->setProperty("accentColor", CALM_ACCENT);
    }
    // Qt does not evaluate property selectors of a style sheet again when a property changes, so
    // both widgets are polished after the new values are set.
    widgets::polish_widget(warning_value);
    widgets::polish_widget(warning_card);
    refresh_balance_summary();
}

// Called without an account id, unlike the check after an import, which asks about the one account
// of the run. The summary text steers the rest: when it is empty, the whole card is hidden.
void StartTab::refresh_balance_summary() {
    balance_service::BalanceReport report;
    // The figures above stay shown when the check cannot be read.
    try {
        report = balance_service::check_balances();
    } catch (const std::exception&) {
        // Drops whatever was there, so the lines below treat a failed check like a report without
        // content.
        report = {};
    }
    const QString text = balance_texts::start_summary(report);
    // The text is tested first, so a report with nothing to show stays calm whatever all_agree()
    // says about it.
    const bool differs = !text.isEmpty() && !report.all_agree();
    balance_label->setText(text);
    balance_card->setVisible(!text.isEmpty());
    balance_label->setProperty("warningText", differs);
    balance_card->setProperty("accentColor", differs ? WARNING_ACCENT : CALM_ACCENT);
    widgets::polish_widget(balance_label);
    widgets::polish_widget(balance_card);
}

// Finds the path and leaves all else to import_file_at(). The last filter admits files of any
// kind, so the ending says nothing about the content, and the file is checked there. A cancelled
// dialog returns an empty path.
void StartTab::import_file() {
    using namespace import_service;
    const settings_service::AppSettings settings = settings_service::load_app_settings();
    const QString path = prompts::open_file_name(
        this, QStringLiteral("Importdatei auswählen (CSV, Excel, camt, MT940)"),
        config::get_default_export_dir(settings.export_directory),
        QStringLiteral("Importdateien (*.csv *.xlsx *.xlsm *.xml *.zip *.sta *.mt940 *.txt);;CSV-Dateien (*.csv);;"
                       "Excel-Dateien (*.xlsx *.xlsm);;Kontoauszüge camt und MT940 (*.xml *.zip *.sta *.mt940 *.txt);;"
                       "Alle Dateien (*.*)"));
    if (path.isEmpty()) return;
    import_file_at(path);
}

void StartTab::import_file_at(const QString& path) {
    using namespace import_service;
    // Loaded here as well because this method takes a path from any caller, not just from the file
    // dialog above.
    const settings_service::AppSettings settings = settings_service::load_app_settings();
    // A folder, a pipe or a huge file is refused before anything reads it.
    if (!run_step(this, QStringLiteral("Importdatei prüfen"), [&] { check_statement_file(path); })) return;

    // The account named in the file is offered first; the user still chooses.
    const std::optional<qint64> file_account = account_with_iban(statement_own_iban(path));
    ImportOptionsDialog options_dialog(load_import_options(), this, settings.remember_import_options, file_account);
    // The text settings are switched off for standard statements; the same test at the end decides
    // whether the summary shows the chosen options or the description from the preview.
    options_dialog.set_text_settings_enabled(!is_standard_statement_file(path));
    options_dialog.set_detected_text(statement_detection_text(path));
    if (prompts::exec_dialog(options_dialog) != QDialog::Accepted) return;
    const ImportOptions options = options_dialog.get_data();
    const std::optional<qint64> account_id = options_dialog.selected_account_id();
    // Remembered at once: the choice stays even if the flow ends before importing.
    if (options_dialog.should_remember() &&
        !run_step(this, QStringLiteral("Importoptionen speichern"), [&] { save_import_options(options); })) {
        return;
    }

    // Looked up now but used only after the preview is accepted, so a user who turns the preview
    // down is not asked about earlier imports.
    ImportConflictInfo conflict;
    if (!run_step(this, QStringLiteral("Importkonflikte prüfen"), [&] { conflict = get_import_conflict_info(path); })) {
        return;
    }
    ImportPreviewResult preview;
    std::optional<AssignmentSample> unassigned;
    // Runs once, and a second time after the user has assigned the columns. The reset matters for
    // that second run: without it the old sample would remain and a successful read would look
    // like a failed one. The catch turns an unknown layout into a value, so run_step() does not
    // report it as an error.
    auto read_preview = [&] {
        unassigned.reset();
        try {
            preview = preview_csv(path, 20, options);
        } catch (const ColumnAssignmentNeeded& needed) {
            unassigned = needed.sample();
        }
    };
    if (!run_step(this, QStringLiteral("Importvorschau lesen"), read_preview)) return;
    if (unassigned) {
        // An unknown layout: the user assigns its columns once, then it reads like a known one.
        ColumnAssignmentDialog assignment_dialog(*unassigned, this);
        if (prompts::exec_dialog(assignment_dialog) != QDialog::Accepted) return;
        const ColumnAssignment assignment = assignment_dialog.assignment();
        const QString key = unassigned->key;
        // Has to be stored before the file is read again: preview_csv() gets the same arguments as
        // the first time, so the assignment can reach it only through what is saved under this
        // key.
        if (!run_step(this, QStringLiteral("Spaltenzuordnung speichern"),
                      [&] { save_column_assignment(key, assignment); })) {
            return;
        }
        if (!run_step(this, QStringLiteral("Importvorschau lesen"), read_preview)) return;
        // One round of assigning is enough; if the layout is still not understood, the flow ends
        // with the message of the new sample instead of asking again.
        if (unassigned) {
            widgets::show_friendly_error(this, IMPORT_FAILED_TITLE, unassigned->message);
            return;
        }
    }
    ImportPreviewDialog preview_dialog(preview, this);
    if (prompts::exec_dialog(preview_dialog) != QDialog::Accepted) return;

    // Each earlier import counts once: by content where the content is the same, else by name.
    const QList<qint64> same_content = conflict.same_hash_import_ids;
    QList<qint64> same_name_only;
    // Leaves each id in one list only. With equal content in imports 3 and 5 and equal names in 5
    // and 7, this list holds just 7, so the counts in the question add up to three imports.
    for (qint64 id : conflict.same_name_import_ids) {
        if (!same_content.contains(id) && !same_name_only.contains(id)) same_name_only.append(id);
    }
    QList<qint64> replace_ids;
    if (conflict.has_conflict()) {
        QStringList paragraphs;
        if (!same_name_only.isEmpty()) {
            paragraphs
                << QStringLiteral("Es gibt bereits %1 Import(e) mit demselben Dateinamen.").arg(same_name_only.size());
        }
        if (!same_content.isEmpty()) {
            paragraphs
                << QStringLiteral("Es gibt bereits %1 Import(e) mit identischem Dateiinhalt.").arg(same_content.size());
        }
        paragraphs << QStringLiteral(
            "„Ersetzen“ löscht diese vorhandenen Importe samt zugehörigen Buchungen und importiert die Datei neu; "
            "von Hand gesetzte Kategorien und Aufteilungen gleicher Buchungen bleiben erhalten.\n"
            "„Nur neue Buchungen“ behält die vorhandenen Importe und übernimmt nur Buchungen, die noch fehlen.");
        // The values 0, 1 and 2 follow the order of the button texts below. If one order changes
        // without the other, a click is read as a different choice.
        enum Choice { Replace, OnlyNew, Cancel };
        const int choice = prompts::choice(
            this, QStringLiteral("Vorhandenen Import ersetzen?"), paragraphs.join(QStringLiteral("\n\n")),
            {QStringLiteral("Ersetzen"), QStringLiteral("Nur neue Buchungen"), QStringLiteral("Abbrechen")}, Replace,
            Cancel);
        if (choice == Cancel) return;
        // Replacing hands over both lists, which share no id. Taking only new bookings goes on
        // with replace_ids empty when just the name matches, and ends here when the content is
        // identical.
        if (choice == Replace) {
            replace_ids = same_content + same_name_only;
        } else if (!same_content.isEmpty()) {
            // The same content again holds nothing new; there is no run to start.
            prompts::information(this, QStringLiteral("Keine neuen Buchungen"),
                                 QStringLiteral("Die Datei enthält keine neuen Buchungen. Sie wurde mit identischem "
                                                "Inhalt bereits importiert."));
            return;
        }
    }

    ImportResult result;
    bool cancelled = false;
    {
        // The enclosing block ends the life of the progress object before the cancel message, the
        // refresh and the summary below.
        work_feedback::Progress progress(this, QStringLiteral("Buchungen werden importiert …"), true);
        const auto import_step = [&] {
            try {
                // The preview named the unreadable rows; accepting it was the word to leave them out.
                result = import_csv(path, options, account_id, replace_ids, progress.callback(),
                                    !preview.unreadable_rows.empty());
            } catch (const ImportErrorFriendly& error) {
                // A cancel arrives as the same exception type as a real failure and is told apart
                // by its message alone. It is swallowed here, so run_step() reports success and
                // the flag has to be tested afterwards. Other errors are thrown on unchanged for
                // run_step() to show.
                if (error.message() != IMPORT_CANCELLED) throw;
                cancelled = true;
            }
        };
        // A failed or cancelled run stores nothing, and a replace then keeps the earlier runs.
        if (!run_step(this, QStringLiteral("Datei importieren"), import_step)) return;
    }
    if (cancelled) {
        prompts::information(this, QStringLiteral("Import abgebrochen"), IMPORT_CANCELLED);
        return;
    }

    // Comes before the summary box, so the figures behind it already include the new bookings.
    if (refresh_all_) refresh_all_();
    // These four lines always appear, even with a count of 0; the counts that follow are added
    // only when they are above zero.
    QStringList lines{
        QStringLiteral("Import erfolgreich: %1").arg(result.file_name),
        QStringLiteral("Zeilen: %1").arg(result.row_count),
        QStringLiteral("Importiert: %1").arg(result.imported_count),
        QStringLiteral("Dubletten übersprungen: %1").arg(result.duplicate_count),
    };
    if (result.replaced_count > 0) lines << QStringLiteral("Ersetzte alte Importe: %1").arg(result.replaced_count);
    if (result.kept_manual_count > 0) {
        lines << QStringLiteral("Buchungen mit übernommener manueller Zuordnung: %1").arg(result.kept_manual_count);
    }
    if (result.pending_skipped > 0) {
        // Noun and verb are chosen together, so that "wurde" or "wurden" agrees with the count.
        lines << QStringLiteral("%1 %2 übersprungen.")
                     .arg(formatting::format_number(double(result.pending_skipped)),
                          formatting::number_form(result.pending_skipped, QStringLiteral("vorgemerkter Umsatz wurde"),
                                                  QStringLiteral("vorgemerkte Umsätze wurden")));
    }
    if (!result.left_out_rows.empty()) {
        lines << QStringLiteral("Nicht importierte Zeilen (nicht lesbar): %1").arg(result.left_out_rows.size());
        // The line above gives the full number, while at most ten rows are listed: with 25
        // unreadable rows it says 25 and the first ten follow.
        for (size_t i = 0; i < result.left_out_rows.size() && i < 10; ++i) lines << result.left_out_rows[i].text();
    }
    if (result.cancelled_skipped == 1) {
        lines << QStringLiteral("1 stornierter oder abgelehnter Umsatz wurde übersprungen.");
    } else if (result.cancelled_skipped > 1) {
        lines << QStringLiteral("%1 stornierte oder abgelehnte Umsätze wurden übersprungen.")
                     .arg(result.cancelled_skipped);
    }
    if (result.transfers_dissolved > 0) lines << transfer_service::dissolved_message(result.transfers_dissolved);
    // Looks up the newest run of this file name, so it gives the right account only after the
    // import has been stored.
    lines << import_balance_lines(result);
    lines << (is_standard_statement_file(path) ? preview.options_description : options.to_display_text());
    prompts::information(this, QStringLiteral("Import abgeschlossen"), lines.join(QLatin1Char('\n')));
    // The offer stands to the left of && so that it is made even without a callback. A second
    // refresh follows only when it returns true, since the first one ran before the review.
    if (transfer_actions::offer_review_after_import(this) && refresh_all_) refresh_all_();
}
