/*
 * Shows one booking above a list of possible counter bookings and lets the user pick one, with Ok
 * or a double click. The rows run parallel to candidates_, followed by one fixed row for an
 * account that is not kept, so the row number alone gives the answer. other_leg() reads the
 * current row and knows nothing of how the dialog was closed, so the caller checks the dialog
 * result first.
 */
#include "app/ui/dialogs/mark_transfer_dialog.h"

#include "app/formatting.h"
#include "app/ui/main_window/widgets.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

MarkTransferDialog::MarkTransferDialog(const QString& booking_text, std::vector<transfer_service::Leg> candidates,
                                       QWidget* parent)
    : QDialog(parent), candidates_(std::move(candidates)) {
    setObjectName(QStringLiteral("mark_transfer_dialog"));
    setWindowTitle(QStringLiteral("Als Umbuchung markieren"));
    resize(520, 360);

    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(booking_text + QStringLiteral("\n\nWelche Buchung ist die Gegenbuchung auf dem anderen "
                                                           "Konto?"),
                             this);
    label->setObjectName(QStringLiteral("mark_transfer_label"));
    label->setWordWrap(true);
    layout->addWidget(label);

    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("mark_transfer_list"));
    list->setAccessibleName(QStringLiteral("Gegenbuchung"));
    // The parameter has been moved from, so the loop reads candidates_. Row i must stay candidate
    // i; sorting the list would break other_leg().
    for (const transfer_service::Leg& leg : candidates_) {
        list->addItem(QStringLiteral("%1, %2, %3")
                          .arg(leg.account_name, formatting::format_date_display(leg.date),
                               formatting::format_euro(double(leg.cents) / 100.0)));
    }
    // Without candidates this is row 0, so the preselection below still finds a row.
    list->addItem(QStringLiteral("Gegenkonto wird nicht erfasst"));
    list->setCurrentRow(0);
    layout->addWidget(list, 1);

    button_box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    button_box->setObjectName(QStringLiteral("mark_transfer_buttons"));
    widgets::localize_dialog_buttons(button_box);
    layout->addWidget(button_box);
    connect(button_box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(button_box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

std::optional<transfer_service::Leg> MarkTransferDialog::other_leg() const {
    const int row = list->currentRow();
    // With three candidates, rows 0 to 2 are legs and row 3 is the fixed line, which gives
    // nullopt, as does -1 for no current row.
    if (row < 0 || row >= int(candidates_.size())) return std::nullopt;
    return candidates_[size_t(row)];
}

void MarkTransferDialog::select_row(int row) { list->setCurrentRow(row); }
