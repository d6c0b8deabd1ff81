#pragma once
// Balances a statement file states itself (the bank's opening, closing and
// end-of-day figures), and the check of a file against them. All sums in
// whole cents.
#include "app/import_service/import_options.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace import_service {

struct ImportTable;
struct TransactionRecord;

// Kinds as stored: from files "eroeffnung", "schluss", "tagesende"; given by the
// user "kontoauszug", "kassensturz", "anfangsbestand".
struct StatedBalance {
    QString date;  // ISO; empty when the line named none (filled from the bookings)
    qint64 cents = 0;
    QString kind;
    bool at_day_start = false;  // holds before the bookings of its day
    QString currency;           // empty: the bookings' currency
};

// The day at whose end a balance holds: its own, or the day before for one at the day's start.
QString end_of_day_date(const QString& iso_date, bool at_day_start);

// A line above or below a bank's table that states a balance ("Kontostand vom
// 30.06.2023:";"5.000,01 EUR", "Alter Kontostand;;1.000,00;EUR"). Nothing for
// any other line, and for one whose amount cannot be read.
std::optional<StatedBalance> balance_of_line(const QStringList& cells, const ImportOptions& options);

// One row of a file as the balance checks need it, in the file's order.
struct FileBooking {
    QString date;  // ISO booking date, else value date
    qint64 cents = 0;
    std::optional<qint64> balance_after;  // the bank's running balance after the row
    QString currency;
};

// A parsed record's part of it.
FileBooking file_booking_of(const TransactionRecord& record);
// The rows of an adapted import table; rows whose date or amount cannot be read are left out.
std::vector<FileBooking> file_bookings(const ImportTable& table, const ImportOptions& options);

// The end-of-day balance of each day with a running balance: the last row of
// the day in the bank's order. A newest-first file is read from its end.
std::vector<StatedBalance> running_balance_points(const std::vector<FileBooking>& rows);

struct FileBalanceCheck {
    enum class Status { None, Consistent, Inconsistent };
    Status status = Status::None;
    std::vector<StatedBalance> points;  // every balance of the file that can be checked, dated
    QString message;                    // the first contradiction, German; empty when none
};

// The file's own balances (stated lines plus running balances) checked
// against its bookings: each later balance must follow from the first.
FileBalanceCheck check_file_balances(const std::vector<StatedBalance>& stated, const std::vector<FileBooking>& rows);
// The same for a table as read (the preview and the import).
FileBalanceCheck check_table_balances(const ImportTable& table, const ImportOptions& options);

}  // namespace import_service
