#pragma once
// The bookings sheet of the report workbook. The bookings are read at once on
// other threads and kept packed; then blocks of them are put into sheet XML on
// other threads, in list order, while the blocks before them are written.
#include "app/export_service/excel_report.h"
#include "app/export_service/packed_bookings.h"
#include "app/export_service/xlsx_row_xml.h"
#include "app/export_service/xlsx_writer.h"
#include "app/reporting/transaction_rows.h"

#include <cstddef>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <optional>

namespace export_service {

// The sheet row of the first booking, below the title lines and the headers.
inline constexpr int FIRST_BOOKING_ROW = 4;

// The styles of the booking cells, as xf indices (xlsx::style_index).
struct BookingStyles {
    int cell = 0;
    int amount = 0;
};

// Reads the listed bookings as soon as it exists, and puts them into rows
// once the styles are known (their numbers depend on the order the workbook
// first uses them, so only the writing thread can give them). Not for more
// than one thread.
class BookingBlocks {
public:
    struct Block {
        xlsx::RowXml xml;
        qint64 bookings = 0;  // the rows in xml
    };

    // The bookings list_transactions lists for `filter`; the first row of the first block is `first_row`.
    BookingBlocks(const reporting::BookingFilter& filter, int first_row);
    // Waits for the reading and for the blocks still being put together.
    ~BookingBlocks();
    BookingBlocks(const BookingBlocks&) = delete;
    BookingBlocks& operator=(const BookingBlocks&) = delete;

    // Waits for the reading; rethrows its failure.
    qint64 total();
    void start_rows(const BookingStyles& styles);  // once, before next()
    // The next block in list order into `block`; false at the end. Rethrows a failed read.
    bool next(Block& block);

    // For tests: bookings per block; 0 (the default) decides by the list's length.
    static void set_block_size(std::size_t bookings);

private:
    const PackedBookings& packed();
    void launch();
    void wait_for_all();

    int first_row_;
    std::future<std::unique_ptr<PackedBookings>> reading_;
    std::unique_ptr<PackedBookings> packed_;
    std::exception_ptr read_failure_;
    std::optional<BookingStyles> styles_;
    std::size_t block_size_ = 0;
    std::size_t launched_ = 0;  // bookings handed to builders so far
    std::deque<std::future<Block>> building_;
    std::size_t builders_;
};

// Writes the bookings sheet: title, the exported-at line, headers and one row
// per booking of `blocks`; `progress` hears the rows written.
void write_bookings_sheet(xlsx::Workbook& book, xlsx::Worksheet& sheet, BookingBlocks& blocks,
                          const QString& exported_line, const ProgressCallback& progress);

}  // namespace export_service
