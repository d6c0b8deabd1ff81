#pragma once
// The bookings sheet of the report workbook. Its rows are never all in memory:
// the bookings are read in blocks on other threads, in list order, and each
// block is put into sheet XML there, while the blocks before it are written.
#include "app/export_service/excel_report.h"
#include "app/export_service/xlsx_row_xml.h"
#include "app/export_service/xlsx_writer.h"
#include "app/reporting/transaction_rows.h"

#include <cstddef>
#include <deque>
#include <future>
#include <memory>
#include <vector>

namespace export_service {

// The sheet row of the first booking, below the title lines and the headers.
inline constexpr int FIRST_BOOKING_ROW = 4;

// The styles of the booking cells, as xf indices (xlsx::style_index).
struct BookingStyles {
    int cell = 0;
    int amount = 0;
};

// The XML of `rows` from sheet row `first_row` on, one row per booking.
void append_booking_rows(xlsx::RowXml& xml, const std::vector<reporting::TransactionRow>& rows, int first_row,
                         const BookingStyles& styles);

// Reads the listed bookings ahead, block by block. The blocks are read as soon
// as it exists, and put into rows once the styles are known (their numbers
// depend on the order the workbook first uses them, so only the writing thread
// can give them). Not for more than one thread.
class BookingBlocks {
public:
    struct Block {
        xlsx::RowXml xml;
        qint64 bookings = 0;  // the rows in xml
    };

    // `ids` in list order; the first row of the first block is `first_row`.
    BookingBlocks(std::vector<qint64> ids, int first_row);
    // Waits for the blocks still being read.
    ~BookingBlocks();
    BookingBlocks(const BookingBlocks&) = delete;
    BookingBlocks& operator=(const BookingBlocks&) = delete;

    qint64 total() const { return qint64(ids_.size()); }
    void start_rows(const BookingStyles& styles);  // once, before next()
    // The next block in list order into `block`; false at the end. Rethrows a failed read.
    bool next(Block& block);

    // For tests: bookings per block; 0 (the default) decides by the list's length.
    static void set_block_size(std::size_t bookings);

private:
    struct Read {
        Block block;
        int first_row = 0;  // the row the block's XML starts with
    };
    void launch();
    void stop_readers();

    std::vector<qint64> ids_;
    std::size_t block_size_;
    std::size_t launched_ = 0;  // ids handed to readers so far
    int next_row_;              // the row the next block must start with
    int launched_row_;          // the row the next launched block starts with, if no block falls short
    std::promise<BookingStyles> styles_;
    std::shared_future<BookingStyles> known_styles_;
    bool styles_given_ = false;
    BookingStyles given_styles_;
    struct Reading {
        std::size_t start = 0, count = 0;  // the block's ids in ids_
        std::future<Read> read;
    };
    std::deque<Reading> reading_;
    std::size_t readers_;
};

// Writes the bookings sheet: title, the exported-at line, headers and one row
// per booking of `blocks`; `progress` hears the rows written.
void write_bookings_sheet(xlsx::Workbook& book, xlsx::Worksheet& sheet, BookingBlocks& blocks,
                          const QString& exported_line, const ProgressCallback& progress);

}  // namespace export_service
