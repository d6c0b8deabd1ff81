#pragma once
// The balance checks of every account on the Imports tab: each balance the
// bank or the user stated beside the balance our bookings give, the gaps
// between statements and the cash accounts below zero. A difference that a
// row skipped as a duplicate explains can be mended here by taking that row.
#include "app/balance_service.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTableWidget;

class BalanceChecksPanel : public QWidget {
    Q_OBJECT
public:
    // Filled by refresh(), which its tab calls. refresh_all: after a taken row every tab shows the new booking.
    explicit BalanceChecksPanel(std::function<void()> refresh_all, QWidget* parent = nullptr);

    void refresh();
    // The check of the table's current row, if any.
    std::optional<balance_service::BalanceCheck> current_check() const;
    // Imports the skipped rows that the current check's explanation names.
    void take_skipped_rows();

    QTableWidget* table = nullptr;
    QLabel* summary_label = nullptr;   // whether everything agrees; the empty state
    QLabel* warnings_label = nullptr;  // gaps and cash below zero, one per line; hidden without any
    QPushButton* take_button = nullptr;

private:
    void update_take_button();

    std::function<void()> refresh_all_;
    balance_service::BalanceReport report_;
};
