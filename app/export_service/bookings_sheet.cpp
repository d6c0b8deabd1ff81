#include "app/export_service/bookings_sheet.h"

#include "app/export_service/xlsx_row_stream.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace export_service {
namespace {

// Rows between two progress reports.
constexpr qint64 PROGRESS_ROWS = 2000;

// Bookings per block; 0 (the default) decides by the list's length.
std::atomic<std::size_t> fixed_block_size{0};

// Each block in flight holds a few megabytes of XML: small blocks, but not
// more than a few hundred of them.
std::size_t block_size_for(std::size_t bookings) {
    if (const std::size_t fixed = fixed_block_size.load()) return fixed;
    return std::clamp<std::size_t>(bookings / 500 + 1, 1000, 2000);
}

// Blocks put together at once; the compression wants cores of its own.
std::size_t builder_count() { return std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 2, 8); }

// The XML of the bookings [from, to) of `packed`, from sheet row `first_row` on.
xlsx::RowXml booking_rows(const PackedBookings& packed, std::size_t from, std::size_t to, int first_row,
                          const BookingStyles& styles) {
    xlsx::RowXml xml;
    const QString yes = QStringLiteral("ja"), no = QStringLiteral("nein");
    int r = first_row;
    for (std::size_t position = from; position < to; ++position) {
        const BookingCells row = packed.at(position);
        xml.start_row(r++);
        // An empty text is a blank cell with the style, as an absent one.
        xml.number(0, double(row.id), styles.cell);
        xml.text(1, row.booking_date, styles.cell);
        xml.text(2, row.value_date, styles.cell);
        xml.text(3, row.party_name, styles.cell);
        xml.text(4, row.party_iban, styles.cell);
        xml.text(5, row.party_bic, styles.cell);
        xml.text(6, row.booking_text, styles.cell);
        xml.text(7, row.purpose, styles.cell);
        xml.number(8, row.amount, styles.amount);
        xml.text(9, row.currency, styles.cell);
        if (row.balance_after) xml.number(10, *row.balance_after, styles.amount);
        xml.text(11, row.category_name, styles.cell);
        xml.text(12, row.manual_changed ? yes : no, styles.cell);
    }
    xml.close_row();
    return xml;
}

}  // namespace

BookingBlocks::BookingBlocks(const reporting::BookingFilter& filter, int first_row)
    : first_row_(first_row),
      reading_(std::async(std::launch::async, [filter] { return std::make_unique<PackedBookings>(filter); })),
      builders_(builder_count()) {}

BookingBlocks::~BookingBlocks() { wait_for_all(); }

void BookingBlocks::wait_for_all() {
    if (reading_.valid()) reading_.wait();
    for (std::future<Block>& block : building_) block.wait();
}

void BookingBlocks::set_block_size(std::size_t bookings) { fixed_block_size.store(bookings); }

const PackedBookings& BookingBlocks::packed() {
    if (!packed_ && !read_failure_) {
        try {
            packed_ = reading_.get();
            block_size_ = block_size_for(packed_->size());
        } catch (...) {
            read_failure_ = std::current_exception();
        }
    }
    if (read_failure_) std::rethrow_exception(read_failure_);
    return *packed_;
}

qint64 BookingBlocks::total() { return qint64(packed().size()); }

void BookingBlocks::start_rows(const BookingStyles& styles) {
    if (!styles_) styles_ = styles;
}

void BookingBlocks::launch() {
    const PackedBookings& bookings = packed();
    const BookingStyles styles = styles_.value_or(BookingStyles());
    while (building_.size() < builders_ && launched_ < bookings.size()) {
        const std::size_t from = launched_;
        const std::size_t to = std::min(bookings.size(), from + block_size_);
        const int first_row = first_row_ + int(from);
        building_.push_back(std::async(std::launch::async, [&bookings, from, to, first_row, styles] {
            Block block;
            block.xml = booking_rows(bookings, from, to, first_row, styles);
            block.bookings = qint64(to - from);
            return block;
        }));
        launched_ = to;
    }
}

bool BookingBlocks::next(Block& block) {
    launch();
    if (building_.empty()) return false;
    std::future<Block> oldest = std::move(building_.front());
    building_.pop_front();
    block = oldest.get();
    launch();
    return true;
}

// The bookings go through a row stream: texts are encoded straight into the
// sheet's XML, without a UTF-8 copy or a library cell per value.
void write_bookings_sheet(xlsx::Workbook& book, xlsx::Worksheet& sheet, BookingBlocks& blocks,
                          const QString& exported_line, const ProgressCallback& progress) {
    xlsx::CellStyle cell_style;
    cell_style.v_align = xlsx::CellStyle::VAlign::Top;
    cell_style.wrap = true;
    xlsx::CellStyle amount_style = cell_style;
    amount_style.num_format = AMOUNT_FORMAT;
    const xlsx::Format cell = book.format(cell_style);
    const xlsx::Format amount = book.format(amount_style);

    sheet.write_string(0, 0, QStringLiteral("Buchungen"), book.format(title_style()));
    sheet.write_string(1, 0, exported_line, book.format(subtitle_style()));
    const xlsx::Format header = book.format(header_style());
    for (int col = 0; col < DETAIL_HEADERS.size(); ++col)
        sheet.write_string(FIRST_BOOKING_ROW - 1, col, DETAIL_HEADERS.at(col), header);

    xlsx::RowStream stream(book, sheet);
    const qint64 total = blocks.total();
    if (progress) progress(0, total);
    // Numbered in the order the first rows use them, as when written one by one.
    if (total > 0) blocks.start_rows({xlsx::style_index(cell), xlsx::style_index(amount)});
    qint64 written = 0;
    BookingBlocks::Block block;
    while (blocks.next(block)) {
        const qint64 before = written;
        written += block.bookings;
        stream.append(std::move(block.xml));
        if (!progress) continue;
        for (qint64 done = (before / PROGRESS_ROWS + 1) * PROGRESS_ROWS; done <= written; done += PROGRESS_ROWS) {
            progress(done, total);
        }
    }
    stream.finish();
    if (progress) progress(total, total);
    sheet.freeze_panes(FIRST_BOOKING_ROW, 0);
    const double widths[] = {10, 14, 14, 28, 28, 18, 20, 40, 14, 12, 18, 18, 16};
    for (int col = 0; col < 13; ++col) sheet.set_column(col, col, widths[col]);
}

}  // namespace export_service
