#include "app/export_service/bookings_sheet.h"

#include "app/export_service/xlsx_row_stream.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>

namespace export_service {
namespace {

// Rows between two progress reports.
constexpr qint64 PROGRESS_ROWS = 2000;

// Bookings per block; 0 (the default) decides by the list's length.
std::atomic<std::size_t> fixed_block_size{0};

// Each block in flight holds a few megabytes, and each costs its connections
// and statements: small blocks, but not more than a few hundred of them.
std::size_t block_size_for(std::size_t bookings) {
    if (const std::size_t fixed = fixed_block_size.load()) return fixed;
    return std::clamp<std::size_t>(bookings / 500 + 1, 1000, 2000);
}

// Readers at once: reading a block costs several times putting it into rows,
// and the compression wants cores of its own; more readers than this read no
// faster at 1,000,000 bookings.
std::size_t reader_count() { return std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 2, 8); }

std::vector<qint64> slice(const std::vector<qint64>& ids, std::size_t start, std::size_t count) {
    return {ids.begin() + std::ptrdiff_t(start), ids.begin() + std::ptrdiff_t(start + count)};
}

}  // namespace

void append_booking_rows(xlsx::RowXml& xml, const std::vector<reporting::TransactionRow>& rows, int first_row,
                         const BookingStyles& styles) {
    const QString yes = QStringLiteral("ja"), no = QStringLiteral("nein");
    auto write_text = [&](int col, const std::optional<QString>& text) {
        if (text) {
            xml.text(col, *text, styles.cell);
        } else {
            xml.blank(col, styles.cell);
        }
    };
    // Few distinct days among many bookings: format each day once.
    QHash<QString, QString> display_dates;
    auto write_date = [&](int col, const std::optional<QString>& iso) {
        if (!iso) {
            xml.blank(col, styles.cell);
            return;
        }
        auto it = display_dates.constFind(*iso);
        if (it == display_dates.constEnd()) it = display_dates.insert(*iso, iso_to_display(*iso));
        xml.text(col, *it, styles.cell);
    };
    int r = first_row;
    for (const reporting::TransactionRow& row : rows) {
        xml.start_row(r++);
        xml.number(0, double(row.id), styles.cell);
        write_date(1, row.booking_date);
        write_date(2, row.value_date);
        write_text(3, row.party_name);
        write_text(4, row.party_iban);
        write_text(5, row.party_bic);
        write_text(6, row.booking_text);
        write_text(7, row.purpose);
        xml.number(8, row.amount, styles.amount);
        write_text(9, row.currency);
        if (row.balance_after) xml.number(10, *row.balance_after, styles.amount);
        xml.text(11, row.category_name, styles.cell);
        xml.text(12, row.manual_changed ? yes : no, styles.cell);
    }
    xml.close_row();
}

BookingBlocks::BookingBlocks(std::vector<qint64> ids, int first_row)
    : ids_(std::move(ids)),
      block_size_(block_size_for(ids_.size())),
      next_row_(first_row),
      launched_row_(first_row),
      known_styles_(styles_.get_future().share()),
      readers_(reader_count()) {
    try {
        launch();
    } catch (...) {
        stop_readers();  // no destructor runs for a half-made object
        throw;
    }
}

BookingBlocks::~BookingBlocks() { stop_readers(); }

void BookingBlocks::stop_readers() {
    // Readers waiting for the styles stop; the others finish their block.
    if (!styles_given_) {
        styles_given_ = true;
        styles_.set_exception(std::make_exception_ptr(std::runtime_error("bookings not written")));
    }
    for (Reading& reading : reading_) reading.read.wait();
}

void BookingBlocks::set_block_size(std::size_t bookings) { fixed_block_size.store(bookings); }

void BookingBlocks::start_rows(const BookingStyles& styles) {
    if (styles_given_) return;
    given_styles_ = styles;
    styles_given_ = true;
    styles_.set_value(styles);
}

void BookingBlocks::launch() {
    while (reading_.size() < readers_ && launched_ < ids_.size()) {
        const std::size_t count = std::min(block_size_, ids_.size() - launched_);
        Reading reading;
        reading.start = launched_;
        reading.count = count;
        reading.read = std::async(
            std::launch::async, [ids = slice(ids_, launched_, count), row = launched_row_, styles = known_styles_] {
                Read read;
                read.first_row = row;
                {
                    const std::vector<reporting::TransactionRow> rows = reporting::list_transactions_by_ids(ids);
                    append_booking_rows(read.block.xml, rows, row, styles.get());
                    read.block.bookings = qint64(rows.size());
                }  // the rows are freed here, not on the writing thread
                return read;
            });
        reading_.push_back(std::move(reading));
        launched_ += count;
        launched_row_ += int(count);
    }
}

bool BookingBlocks::next(Block& block) {
    if (reading_.empty()) return false;
    Reading reading = std::move(reading_.front());
    reading_.pop_front();
    Read read = reading.read.get();
    if (read.first_row != next_row_) {
        // Bookings deleted since their ids were listed shifted the rows: put
        // this block into rows again from where the sheet stands.
        const auto rows = reporting::list_transactions_by_ids(slice(ids_, reading.start, reading.count));
        read.block = Block();
        append_booking_rows(read.block.xml, rows, next_row_, given_styles_);
        read.block.bookings = qint64(rows.size());
    }
    next_row_ += int(read.block.bookings);
    // Blocks launched from now on start where the sheet will stand.
    launched_row_ = next_row_;
    for (const Reading& pending : reading_) launched_row_ += int(pending.count);
    launch();
    block = std::move(read.block);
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
