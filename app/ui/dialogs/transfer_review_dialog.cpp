/*
 * Lists proposed pairs of bookings in a table and hands the ticked ones to transfer_service, which
 * confirms or rejects them. Row n of the table and proposals_[n] describe the same pair, so rows
 * and proposals are removed together in remove_rows. Both action buttons lead to act_on_ticked,
 * which first drops pairs whose bookings no longer exist, then handles the rest one at a time and
 * takes the handled rows out at the end. Each step takes effect at once, so closing the dialog
 * undoes nothing; changed_ tells the caller whether anything happened.
 */
#include "app/ui/dialogs/transfer_review_dialog.h"

#include "app/formatting.h"
#include "app/transfer_candidates.h"
#include "app/ui/guarded_slots.h"
#include "app/ui/main_window/widgets.h"
#include "app/ui/prompts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The order is shared with HEADERS and with the list of texts in fill_table; a new column has to
// go into all three at the same place, before COLUMN_COUNT.
enum Column { TICK, OUT_DATE, OUT_ACCOUNT, IN_DATE, IN_ACCOUNT, AMOUNT, DAYS, CERTAINTY, REASONS, COLUMN_COUNT };

const QStringList HEADERS = {
    QStringLiteral("Auswahl"),       QStringLiteral("Abbuchung am"), QStringLiteral("Von Konto"),
    QStringLiteral("Gutschrift am"), QStringLiteral("Auf Konto"),    QStringLiteral("Betrag"),
    QStringLiteral("Tage"),          QStringLiteral("Sicherheit"),   QStringLiteral("Gründe")};

// Noun and verb both depend on the number, so the sentence is put together from two parts that are
// chosen by the same count.
QString dropped_note(int count) {
    return formatting::count_text(count, QStringLiteral("Vorschlag wurde"), QStringLiteral("Vorschläge wurden")) +
           formatting::number_form(count,
                                   QStringLiteral(" entfernt, weil eine seiner Buchungen nicht mehr vorhanden ist."),
                                   QStringLiteral(" entfernt, weil Buchungen von ihnen nicht mehr vorhanden sind."));
}

QPushButton* make_button(QWidget* parent, const QString& object_name, const QString& text, const QString& role) {
    auto* button = widgets::style_button(new QPushButton(text, parent), role);
    button->setObjectName(object_name);
    button->setAccessibleName(text);
    return button;
}

}  // namespace

TransferReviewDialog::TransferReviewDialog(std::vector<transfer_service::Proposal> proposals, QWidget* parent)
    : QDialog(parent), proposals_(std::move(proposals)) {
    setObjectName(QStringLiteral("transfer_review_dialog"));
    setWindowTitle(QStringLiteral("Umbuchungen prüfen"));
    resize(1120, 460);

    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("Diese Buchungspaare sehen nach Geld aus, das zwischen Ihren eigenen "
                                            "Konten bewegt wurde. Bestätigte Umbuchungen bleiben im Kontostand, "
                                            "zählen aber nicht zu Einnahmen und Ausgaben."),
                             this);
    intro->setObjectName(QStringLiteral("transfer_review_intro"));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    table = new QTableWidget(0, COLUMN_COUNT, this);
    table->setObjectName(QStringLiteral("transfer_review_table"));
    table->setAccessibleName(QStringLiteral("Vorschläge für Umbuchungen"));
    table->setHorizontalHeaderLabels(HEADERS);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->setVisible(false);
    widgets::configure_table_view(table, true);
    layout->addWidget(table, 1);

    note_label = new QLabel(this);
    note_label->setObjectName(QStringLiteral("transfer_review_note"));
    note_label->setWordWrap(true);
    // Hidden until ticked_rows_still_stored has dropped a pair; nothing in this class hides it
    // again afterwards.
    note_label->setVisible(false);
    layout->addWidget(note_label);

    auto* row = new QHBoxLayout;
    confirm_button = make_button(this, QStringLiteral("transfer_review_confirm_button"),
                                 QStringLiteral("Ausgewählte bestätigen"), QStringLiteral("success"));
    reject_button = make_button(this, QStringLiteral("transfer_review_reject_button"), QStringLiteral("Ablehnen"),
                                QStringLiteral("secondary"));
    reject_button->setToolTip(QStringLiteral("Die angekreuzten Paare werden nie wieder vorgeschlagen."));
    close_button = make_button(this, QStringLiteral("transfer_review_close_button"), QStringLiteral("Schließen"),
                               QStringLiteral("secondary"));
    row->addWidget(confirm_button);
    row->addWidget(reject_button);
    row->addStretch(1);
    row->addWidget(close_button);
    layout->addLayout(row);

    connect(confirm_button, &QPushButton::clicked, this, &TransferReviewDialog::confirm_ticked);
    connect(reject_button, &QPushButton::clicked, this, &TransferReviewDialog::reject_ticked);
    // Closing gives the accepted result whether or not a pair was handled, so the caller has to
    // ask changed() instead of looking at the result code.
    connect(close_button, &QPushButton::clicked, this, &QDialog::accept);
    // Enter closes; confirming takes a deliberate press.
    close_button->setDefault(true);

    fill_table();
}

// Builds one row per proposal in the order of proposals_; the other methods use the row number as
// index into that vector.
void TransferReviewDialog::fill_table() {
    table->setRowCount(int(proposals_.size()));
    for (int row = 0; row < int(proposals_.size()); ++row) {
        const transfer_service::Proposal& p = proposals_[size_t(row)];
        auto* tick = new QTableWidgetItem;
        // The user can toggle the box although the table has no edit triggers, because that
        // depends on ItemIsUserCheckable and not on an editor.
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // Pairs of any other certainty start unticked, so the user has to choose them on purpose.
        tick->setCheckState(p.certainty == QLatin1String("sicher") ? Qt::Checked : Qt::Unchecked);
        table->setItem(row, TICK, tick);
        // Indexed by Column: the empty first entry only holds the place of TICK, whose item is
        // already set. An amount of 12345 cents is passed on as 123.45.
        const QStringList texts = {QString(),
                                   formatting::format_date_display(p.out.date),
                                   p.out.account_name,
                                   formatting::format_date_display(p.in.date),
                                   p.in.account_name,
                                   formatting::format_euro(double(p.cents) / 100.0),
                                   QString::number(p.days),
                                   p.certainty,
                                   p.reasons_text()};
        for (int column = OUT_DATE; column < COLUMN_COUNT; ++column) {
            auto* item = new QTableWidgetItem(texts.at(column));
            if (column == AMOUNT || column == DAYS) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(row, column, item);
        }
    }
    table->resizeColumnsToContents();
}

// A row outside the table has no item and counts as not ticked.
bool TransferReviewDialog::is_ticked(int row) const {
    const QTableWidgetItem* item = table->item(row, TICK);
    return item && item->checkState() == Qt::Checked;
}

void TransferReviewDialog::set_ticked(int row, bool ticked) {
    if (QTableWidgetItem* item = table->item(row, TICK)) item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void TransferReviewDialog::confirm_ticked() { act_on_ticked(Step::Confirm); }

void TransferReviewDialog::reject_ticked() { act_on_ticked(Step::Reject); }

// Collects the ids of both bookings of each ticked pair and asks for the missing ones in a single
// call. A pair is dropped as soon as one of its two bookings is missing. The row numbers returned
// are valid after the removal, so the caller can use them directly.
std::vector<int> TransferReviewDialog::ticked_rows_still_stored() {
    std::vector<int> ticked;
    std::vector<qint64> legs;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (!is_ticked(row)) continue;
        ticked.push_back(row);
        legs.push_back(proposals_[size_t(row)].out.id);
        legs.push_back(proposals_[size_t(row)].in.id);
    }
    const std::vector<qint64> missing_list = transfer_candidates::missing_bookings(legs);
    // With nothing missing, table and note stay as they are and the row numbers need no
    // correction.
    if (missing_list.empty()) return ticked;
    const QSet<qint64> missing(missing_list.begin(), missing_list.end());
    std::vector<int> gone;
    std::vector<int> kept;
    for (const int row : ticked) {
        const transfer_service::Proposal& p = proposals_[size_t(row)];
        (missing.contains(p.out.id) || missing.contains(p.in.id) ? gone : kept).push_back(row);
    }
    note_label->setText(dropped_note(int(gone.size())));
    note_label->setVisible(true);
    // The rows after a removed one move up.
    for (int& row : kept) row -= int(std::count_if(gone.begin(), gone.end(), [row](int g) { return g < row; }));
    // The numbers in kept were lowered beforehand to fit the table after this call: with rows 0, 2
    // and 5 ticked and 2 gone, kept is 0 and 4.
    remove_rows(gone);
    return kept;
}

// Shared path of both buttons; step picks the service call and the wording. Handled pairs leave
// the table, refused ones stay in it without their tick.
void TransferReviewDialog::act_on_ticked(Step step) {
    const QString action =
        step == Step::Confirm ? QStringLiteral("Umbuchungen bestätigen") : QStringLiteral("Umbuchungen ablehnen");
    bool any_ticked = false;
    for (int row = 0; row < table->rowCount() && !any_ticked; ++row) any_ticked = is_ticked(row);
    if (!any_ticked) {
        prompts::information(this, QStringLiteral("Keine Auswahl"),
                             QStringLiteral("Bitte zuerst mindestens einen Vorschlag ankreuzen."));
        return;
    }
    // Declared outside the guarded call so that they survive an error in the middle: pairs handled
    // before it are still removed below, and refusals gathered so far are still shown.
    std::vector<int> done;
    QStringList refusals;
    guarded_slots::run(this, action, [&] {
        // The row list is worked out once, before the first pass. Handled rows are only noted in
        // done while the loop runs, since removing one here would shift the numbers still to come.
        for (const int row : ticked_rows_still_stored()) {
            const transfer_service::Proposal& p = proposals_[size_t(row)];
            try {
                if (step == Step::Confirm) {
                    transfer_service::confirm(p.out.id, p.in.id);
                } else {
                    transfer_service::reject(p.out.id, p.in.id);
                }
                done.push_back(row);
                // Set per pair and not after the loop, so that it also holds when a later pair
                // ends the loop with an error.
                changed_ = true;
            } catch (const transfer_service::TransferError& error) {
                // A refusal concerns this pair alone, so the loop goes on with the next one. Any
                // other exception leaves the loop and is shown by guarded_slots::run. The same
                // message from several pairs is listed once.
                set_ticked(row, false);
                if (!refusals.contains(error.message())) refusals << error.message();
            }
        }
    });
    remove_rows(done);
    if (!refusals.isEmpty()) {
        prompts::warning(this,
                         step == Step::Confirm ? QStringLiteral("Umbuchung nicht bestätigt")
                                               : QStringLiteral("Umbuchung nicht abgelehnt"),
                         refusals.join(QLatin1Char('\n')));
    }
}

// Expects distinct, valid row numbers in any order; the vector is taken by value because it is
// sorted here. Going from the highest down keeps the remaining numbers right: for 1 and 3,
// removing 3 first leaves row 1 where it was, while removing 1 first would turn row 3 into row 2.
void TransferReviewDialog::remove_rows(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (const int row : rows) {
        table->removeRow(row);
        proposals_.erase(proposals_.begin() + row);
    }
}
