#pragma once
// "Umbuchungen prüfen": the proposals of money moved between own accounts,
// "sicher" ones ticked; the ticked ones are confirmed or rejected here.
#include "app/transfer_service.h"

#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

class TransferReviewDialog : public QDialog {
    Q_OBJECT
public:
    explicit TransferReviewDialog(std::vector<transfer_service::Proposal> proposals, QWidget* parent = nullptr);

    void confirm_ticked();
    void reject_ticked();
    // The proposals still listed, in table order.
    const std::vector<transfer_service::Proposal>& proposals() const { return proposals_; }
    bool is_ticked(int row) const;
    void set_ticked(int row, bool ticked);
    // True once a pair was confirmed or rejected: the caller shows the bookings afresh.
    bool changed() const { return changed_; }

    QTableWidget* table = nullptr;
    QLabel* note_label = nullptr;
    QPushButton* confirm_button = nullptr;
    QPushButton* reject_button = nullptr;
    QPushButton* close_button = nullptr;

private:
    enum class Step { Confirm, Reject };
    void act_on_ticked(Step step);
    void fill_table();
    // Drops the ticked proposals whose booking is gone and says so; gives the rows left ticked.
    std::vector<int> ticked_rows_still_stored();
    void remove_rows(std::vector<int> rows);

    std::vector<transfer_service::Proposal> proposals_;
    bool changed_ = false;
};
