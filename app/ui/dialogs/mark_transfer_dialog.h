#pragma once
// "Als Umbuchung markieren": the user picks the other leg of one booking
// among the candidates, or says that the other account is not kept here.
#include "app/transfer_service.h"

#include <QDialog>

#include <optional>
#include <vector>

class QDialogButtonBox;
class QListWidget;

class MarkTransferDialog : public QDialog {
    Q_OBJECT
public:
    // `booking_text` names the booking being marked.
    MarkTransferDialog(const QString& booking_text, std::vector<transfer_service::Leg> candidates,
                       QWidget* parent = nullptr);

    // The chosen other leg; absent when "Gegenkonto wird nicht erfasst" is chosen.
    std::optional<transfer_service::Leg> other_leg() const;
    void select_row(int row);

    QListWidget* list = nullptr;
    QDialogButtonBox* button_box = nullptr;

private:
    std::vector<transfer_service::Leg> candidates_;
};
