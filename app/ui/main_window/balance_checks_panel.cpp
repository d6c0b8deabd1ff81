/*
 * Shows how the balances stated by the bank compare with the computed ones, along with warnings
 * about gaps and negative cash. refresh() reads one report into report_ and fills table, summary
 * and warnings from it; the constructor reads nothing, so the panel stays empty until the first
 * call. The user can sort the table, so a row is traced back to its check by the point id stored
 * in its account cell, not by its row number. The button takes over skipped rows that explain the
 * current check, after which the data is read again.
 */
#include "app/ui/main_window/balance_checks_panel.h"

#include "app/formatting.h"
#include "app/text.h"
#include "app/ui/guarded_slots.h"
#include "app/ui/main_window/balance_texts.h"
#include "app/ui/main_window/widgets.h"
#include "app/ui/prompts.h"

#include <QBrush>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// The order has to match the header labels set in the constructor.
enum Column { ACCOUNT, DATE, KIND, STATED, COMPUTED, DIFFERENCE, RESULT, EXPLANATION, COLUMN_COUNT };

const QColor DIFFERENCE_COLOR(QStringLiteral("#DC2626"));
// Role under which the account cell carries the id of its check; current_check reads it back.
constexpr int POINT_ID_ROLE = Qt::UserRole + 1;
const QString SKIPPED = QStringLiteral("uebersprungen");

// One skipped candidate among the explanations is enough. The button state and take_skipped_rows
// both use this test, so they agree on which checks qualify.
bool names_skipped_row(const balance_service::BalanceCheck& check) {
    for (const auto& candidate : check.explanation) {
        if (candidate.source == SKIPPED) return true;
    }
    return false;
}

// The plain cents go along with the text as a value to sort by, because as text "1.000,00" would
// come before "200,00".
widgets::SortableTableWidgetItem* amount_item(qint64 cents) {
    return widgets::make_table_item(formatting::format_euro_cents(cents), cents, true);
}

}  // namespace

// refresh_all may be empty; the panel then refreshes just itself after taking a row.
BalanceChecksPanel::BalanceChecksPanel(std::function<void()> refresh_all, QWidget* parent)
    : QWidget(parent), refresh_all_(std::move(refresh_all)) {
    setObjectName(QStringLiteral("balanceChecksPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* heading = new QLabel(QStringLiteral("Saldenprüfung"), this);
    heading->setObjectName(QStringLiteral("balanceChecksHeading"));
    heading->setProperty("sectionTitle", true);
    layout->addWidget(heading);

    summary_label = new QLabel(this);
    summary_label->setObjectName(QStringLiteral("balanceChecksSummary"));
    summary_label->setAccessibleName(QStringLiteral("Ergebnis der Saldenprüfung"));
    summary_label->setWordWrap(true);
    // Plain text keeps Qt from reading characters in the message as markup.
    summary_label->setTextFormat(Qt::PlainText);
    layout->addWidget(summary_label);

    table = new QTableWidget(0, COLUMN_COUNT, this);
    table->setObjectName(QStringLiteral("balanceChecksTable"));
    table->setAccessibleName(QStringLiteral("Salden der Konten"));
    table->setHorizontalHeaderLabels({QStringLiteral("Konto"), QStringLiteral("Datum"), QStringLiteral("Art"),
                                      QStringLiteral("Saldo der Bank"), QStringLiteral("Berechnet"),
                                      QStringLiteral("Differenz"), QStringLiteral("Ergebnis"),
                                      QStringLiteral("Erklärung")});
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    table->setMinimumHeight(100);
    widgets::configure_table(table, true);
    layout->addWidget(table, 1);

    warnings_label = new QLabel(this);
    warnings_label->setObjectName(QStringLiteral("balanceWarningsLabel"));
    warnings_label->setAccessibleName(QStringLiteral("Lücken und Kassenbestände"));
    warnings_label->setWordWrap(true);
    warnings_label->setTextFormat(Qt::PlainText);
    warnings_label->setProperty("warningText", true);
    layout->addWidget(warnings_label);

    auto* buttons = new QHBoxLayout();
    take_button = widgets::style_button(new QPushButton(QStringLiteral("Zeile doch übernehmen"), this),
                                        QStringLiteral("secondary"));
    take_button->setObjectName(QStringLiteral("balanceTakeRowButton"));
    take_button->setAccessibleName(QStringLiteral("Übersprungene Zeile doch übernehmen"));
    take_button->setToolTip(
        QStringLiteral("Übernimmt die als Dublette übersprungene Zeile, die die Abweichung erklärt, als Buchung."));
    buttons->addWidget(take_button);
    buttons->addStretch();
    layout->addLayout(buttons);

    // The lambda drops the cell numbers the signal brings, since update_take_button asks the table
    // for the current row itself.
    connect(table, &QTableWidget::currentCellChanged, this, [this] { update_take_button(); });
    connect(take_button, &QPushButton::clicked, this, &BalanceChecksPanel::take_skipped_rows);
    // No row exists yet, so this starts the button off disabled.
    update_take_button();
}

void BalanceChecksPanel::refresh() {
    if (!guarded_slots::run(this, QStringLiteral("Saldenprüfung lesen"),
                            [&] { report_ = balance_service::check_balances(); })) {
        // The error has already been shown by run(). Emptying the report keeps results of an
        // earlier read from standing there as if they were current.
        report_ = {};
    }
    // With sorting on, setting a cell in the sorted column could move the row at once, and the
    // remaining cells would land in a different row.
    table->setSortingEnabled(false);
    table->clearContents();
    table->setRowCount(int(report_.checks.size()));
    int row = 0;
    for (const auto& check : report_.checks) {
        // The case-folded name is the sort value, so upper and lower case do not separate
        // accounts.
        auto* account = widgets::make_table_item(check.account_name, text::case_fold(check.account_name));
        // Has to be set on the item in the ACCOUNT column, as that is the one current_check looks
        // at.
        account->setData(POINT_ID_ROLE, check.point_id);
        table->setItem(row, ACCOUNT, account);
        table->setItem(row, DATE, widgets::make_table_item(formatting::format_date_display(check.date), check.date));
        table->setItem(row, KIND, widgets::make_table_item(balance_service::kind_label(check.kind)));
        table->setItem(row, STATED, amount_item(check.stated));
        table->setItem(row, COMPUTED, amount_item(check.computed));
        auto* difference = amount_item(check.difference);
        auto* result = widgets::make_table_item(balance_texts::status_label(check.status));
        if (check.status == QLatin1String("abweichung")) {
            difference->setForeground(DIFFERENCE_COLOR);
            result->setForeground(DIFFERENCE_COLOR);
        }
        table->setItem(row, DIFFERENCE, difference);
        table->setItem(row, RESULT, result);
        table->setItem(row, EXPLANATION, widgets::make_table_item(check.explanation_text));
        ++row;
    }
    table->resizeColumnsToContents();
    // From here on the row order can differ from report_.checks, so a row number must not be used
    // as an index into it.
    table->setSortingEnabled(true);

    if (!report_.has_points()) {
        summary_label->setText(QStringLiteral(
            "Noch keine Salden vorhanden. Salden kommen aus Kontoauszügen, die sie enthalten, oder werden unter "
            "Konten verwalten mit „Kontostand erfassen…“ eingetragen."));
    } else {
        summary_label->setText(balance_texts::start_summary(report_));
    }
    summary_label->setProperty("warningText", report_.has_points() && !report_.all_agree());
    // Qt does not reapply a style sheet by itself when a dynamic property changes, so the label is
    // polished after the property is set.
    widgets::polish_widget(summary_label);
    // Gaps come first, then negative cash balances, one per line; without either the label takes
    // up no space.
    QStringList warnings;
    for (const auto& gap : report_.gaps) warnings << gap.text;
    for (const auto& cash : report_.cash_negative) warnings << cash.text;
    warnings_label->setText(warnings.join(QLatin1Char('\n')));
    warnings_label->setVisible(!warnings.isEmpty());
    // The new report can give the current row a different meaning without the current cell
    // changing, so the signal alone would not be enough.
    update_take_button();
}

// Without a current row the table gives no item and the result is empty. Otherwise the check is
// searched by point id and returned as a copy, which stays valid when refresh() replaces report_.
std::optional<balance_service::BalanceCheck> BalanceChecksPanel::current_check() const {
    const QTableWidgetItem* item = table->item(table->currentRow(), ACCOUNT);
    if (!item) return std::nullopt;
    const qint64 point_id = item->data(POINT_ID_ROLE).toLongLong();
    for (const auto& check : report_.checks) {
        if (check.point_id == point_id) return check;
    }
    return std::nullopt;
}

void BalanceChecksPanel::update_take_button() {
    const auto check = current_check();
    take_button->setEnabled(check && names_skipped_row(*check));
}

void BalanceChecksPanel::take_skipped_rows() {
    const auto check = current_check();
    // Repeats the condition of the button, so that a call without a suitable row ends in a hint
    // instead of reading an empty optional.
    if (!check || !names_skipped_row(*check)) {
        prompts::information(this, QStringLiteral("Keine übersprungene Zeile"),
                             QStringLiteral("Bitte zuerst eine Abweichung wählen, die eine als Dublette "
                                            "übersprungene Zeile erklärt."));
        return;
    }
    int taken = 0;
    // The second text is the title over an explained failure. The lambda returns nothing, so run()
    // gives false only when something was thrown.
    if (!guarded_slots::run(this, {QStringLiteral("Zeile übernehmen"), QStringLiteral("Zeile nicht übernommen")}, [&] {
            for (const auto& candidate : check->explanation) {
                // Takes each skipped row among the explanations, not just the first; candidates
                // from other sources are left alone.
                if (candidate.source != SKIPPED) continue;
                balance_service::take_skipped_row(candidate.id);
                ++taken;
            }
        })) {
        // Candidates before the failing one may already have been taken, so the checks are read
        // again here too.
        refresh();
        return;
    }
    // When the callback is set, it has to refresh this panel as well, because refresh() is not
    // called in addition.
    if (refresh_all_) {
        refresh_all_();
    } else {
        refresh();
    }
    // taken is at least 1 here, since names_skipped_row found a candidate before the loop; one row
    // gets its own singular sentence.
    prompts::information(this, QStringLiteral("Zeile übernommen"),
                         taken == 1
                             ? QStringLiteral("Die übersprungene Zeile wurde als Buchung übernommen.")
                             : QStringLiteral("%1 übersprungene Zeilen wurden als Buchungen übernommen.").arg(taken));
}
