// The bookings sheet, read in slices on several threads and put into rows in
// blocks, is the sheet the library writes cell by cell from the whole booking
// list: same rows in the same order, same styles, whatever the slices and the
// blocks, with or without a filter.
#include "app/database.h"
#include "app/export_service/bookings_sheet.h"
#include "app/export_service/xlsx_writer.h"
#include "app/reporting/transaction_rows.h"
#include "export_test_support.h"
#include "reporting_fixture.h"
#include "support/test_support.h"

#include <QDir>
#include <QtTest>

using export_service::BookingBlocks;
// Stands outside any namespace, as the macro demands. The filter column of the data-driven test
// and its QFETCH pass the filter through a QVariant, which needs this declaration.
Q_DECLARE_METATYPE(reporting::BookingFilter)
namespace xlsx = export_service::xlsx;

namespace {

// Both writers get the same fixed line, so the time of day can't make the two sheets differ.
const QString EXPORTED = QStringLiteral("Exportiert am: 02.04.2025 09:07:03");

// Text and amount cells differ in the number format alone. styles.xml is compared too, so these
// styles must match those of the block writer.
xlsx::CellStyle booking_style(bool amount) {
    xlsx::CellStyle style;
    style.v_align = xlsx::CellStyle::VAlign::Top;
    style.wrap = true;
    if (amount) style.num_format = export_service::AMOUNT_FORMAT;
    return style;
}

// Rows count from 0 here: title in row 0, export time in row 1, column headers in row 3. Row 2
// stays empty.
void write_heading(xlsx::Workbook& book, xlsx::Worksheet& sheet) {
    sheet.write_string(0, 0, QStringLiteral("Buchungen"), book.format(export_service::title_style()));
    sheet.write_string(1, 0, EXPORTED, book.format(export_service::subtitle_style()));
    for (int col = 0; col < export_service::DETAIL_HEADERS.size(); ++col) {
        sheet.write_string(3, col, export_service::DETAIL_HEADERS.at(col), book.format(export_service::header_style()));
    }
}

// The whole list through the library, one cell at a time.
QString write_with_library(const QString& path, const reporting::BookingFilter& filter = {}) {
    xlsx::Workbook book(path, true);
    xlsx::Worksheet sheet = book.add_worksheet(QStringLiteral("Buchungen"));
    const xlsx::Format cell = book.format(booking_style(false));
    const xlsx::Format amount = book.format(booking_style(true));
    write_heading(book, sheet);
    auto text = [&](int row, int col, const std::optional<QString>& value) {
        if (value) {
            sheet.write_string(row, col, *value, cell);
        } else {
            // A missing text still gets a cell that carries the style. A missing balance further
            // down gets no cell at all, and the compared XML shows the difference.
            sheet.write_blank(row, col, cell);
        }
    };
    auto date = [&](int row, int col, const std::optional<QString>& iso) {
        // A missing date must not reach iso_to_display; it goes on as nullopt and ends as a styled
        // blank.
        text(row, col, iso ? std::optional<QString>(export_service::iso_to_display(*iso)) : std::nullopt);
    };
    int r = export_service::FIRST_BOOKING_ROW;
    for (const reporting::TransactionRow& row : reporting::list_transactions(filter)) {
        sheet.write_number(r, 0, double(row.id), cell);
        date(r, 1, row.booking_date);
        date(r, 2, row.value_date);
        text(r, 3, row.party_name);
        text(r, 4, row.party_iban);
        text(r, 5, row.party_bic);
        text(r, 6, row.booking_text);
        text(r, 7, row.purpose);
        sheet.write_number(r, 8, row.amount, amount);
        text(r, 9, row.currency);
        // Without a balance, column K has no element in the row, not even a styled blank.
        if (row.balance_after) sheet.write_number(r, 10, *row.balance_after, amount);
        sheet.write_string(r, 11, row.category_name, cell);
        sheet.write_string(r, 12, row.manual_changed ? QStringLiteral("ja") : QStringLiteral("nein"), cell);
        ++r;
    }
    // Everything above the first booking row stays in view when scrolling.
    sheet.freeze_panes(export_service::FIRST_BOOKING_ROW, 0);
    const double widths[] = {10, 14, 14, 28, 28, 18, 20, 40, 14, 12, 18, 18, 16};
    for (int col = 0; col < 13; ++col) sheet.set_column(col, col, widths[col]);
    // Closed before the path goes back, since the caller unzips the file right away.
    book.close();
    return path;
}

// Keeps each report as a pair of done and total, in the order of the calls, so a test can compare
// the whole sequence.
struct Progress {
    std::vector<std::pair<qint64, qint64>> told;
};

// Same workbook set-up and sheet name as write_with_library, but the rows come from BookingBlocks.
// The block size and the ids per slice are not parameters: a test sets them before it calls this.
QString write_with_blocks(const QString& path, const reporting::BookingFilter& filter = {},
                          Progress* progress = nullptr) {
    xlsx::Workbook book(path, true);
    xlsx::Worksheet sheet = book.add_worksheet(QStringLiteral("Buchungen"));
    BookingBlocks blocks(filter, export_service::FIRST_BOOKING_ROW);
    export_service::ProgressCallback told;
    if (progress) {
        told = [progress](qint64 done, qint64 total) {
            progress->told.emplace_back(done, total);
            return true;
        };
    }
    export_service::write_bookings_sheet(book, sheet, blocks, EXPORTED, told);
    book.close();
    return path;
}

// Compares the bytes of the sheet and of the styles. A failed check leaves only this helper, not
// the test function that called it. The check for an empty entry comes first, because two empty
// results would otherwise count as equal.
void compare_entries(const QString& expected, const QString& actual) {
    for (const QString& entry : {QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("xl/styles.xml")}) {
        const QByteArray want = export_test::zip_entry(expected, entry);
        QVERIFY(!want.isEmpty());
        QCOMPARE(export_test::zip_entry(actual, entry), want);
    }
}

}  // namespace

class TestExcelBookingsSheet : public QObject {
    Q_OBJECT

private slots:
    void init() { folder_ = std::make_unique<test_support::DataFolder>(); }
    void cleanup() {
        // The block size and the ids per slice outlive a test object's data folder, so both are
        // set back here; otherwise the small values of one test would shape the next.
        BookingBlocks::set_block_size(0);
        reporting::_set_ids_per_reading_thread(25000);
        folder_.reset();
    }

    // With 150 bookings, a block size of 1 gives 150 blocks, and 7 gives 21 full blocks and a last
    // one of 3. The slice sizes 20 and 11 are far below the number of bookings, 25000 is far above
    // it.
    void blocks_write_what_the_library_writes_data() {
        QTest::addColumn<int>("block_size");
        QTest::addColumn<int>("ids_per_slice");
        QTest::newRow("one booking a block") << 1 << 25000;
        QTest::newRow("a few, read in slices") << 7 << 20;
        QTest::newRow("one block for all, read in slices") << 0 << 11;
    }

    void blocks_write_what_the_library_writes() {
        QFETCH(int, block_size);
        QFETCH(int, ids_per_slice);
        reporting_fixture::seed_varied_bookings(150);
        BookingBlocks::set_block_size(std::size_t(block_size));
        reporting::_set_ids_per_reading_thread(quint64(ids_per_slice));
        const QString library = write_with_library(folder_->temp_path(QStringLiteral("library.xlsx")));
        Progress progress;
        const QString blocks = write_with_blocks(folder_->temp_path(QStringLiteral("blocks.xlsx")), {}, &progress);
        compare_entries(library, blocks);
        // Told at the start and the end; far fewer rows than between two reports.
        const std::vector<std::pair<qint64, qint64>> told = {{0, 150}, {150, 150}};
        QCOMPARE(progress.told, told);
    }

    // Blocks of 1500 end at 1500, 3000 and 4100, yet the reports come at 2000 and 4000: they
    // follow the rows, not the blocks. The last one at 4100 comes although only 100 rows have
    // passed since the one before.
    void progress_every_two_thousand_rows() {
        reporting_fixture::seed_varied_bookings(4100);
        BookingBlocks::set_block_size(1500);
        Progress progress;
        write_with_blocks(folder_->temp_path(QStringLiteral("blocks.xlsx")), {}, &progress);
        const std::vector<std::pair<qint64, qint64>> told = {{0, 4100}, {2000, 4100}, {4000, 4100}, {4100, 4100}};
        QCOMPARE(progress.told, told);
    }

    // Only the bookings of the filter, in list order, from the first booking row on.
    void filtered_blocks_write_what_the_library_writes_data() {
        QTest::addColumn<reporting::BookingFilter>("filter");
        // Only plain ISO dates are left in the period: the order keys are packed and merged across slices.
        QTest::newRow("a period") << reporting::BookingFilter{.date_from = QStringLiteral("2024-03-01"),
                                                              .date_to = QStringLiteral("2024-06-30")};
        QTest::newRow("an account") << reporting::BookingFilter{.account_id = 1};
        // With no booking left, both ways must still write the same headings, widths and frozen
        // rows.
        QTest::newRow("nothing matches") << reporting::BookingFilter{.date_from = QStringLiteral("2999-01-01")};
    }

    void filtered_blocks_write_what_the_library_writes() {
        QFETCH(reporting::BookingFilter, filter);
        reporting_fixture::seed_varied_bookings(120);
        BookingBlocks::set_block_size(5);
        reporting::_set_ids_per_reading_thread(13);
        compare_entries(write_with_library(folder_->temp_path(QStringLiteral("library.xlsx")), filter),
                        write_with_blocks(folder_->temp_path(QStringLiteral("blocks.xlsx")), filter));
    }

    // Blocks read ahead but never written: the readers end, nothing waits forever.
    void blocks_never_written_end() {
        // Thirty blocks of one booking each. The first object is destroyed without start_rows, the
        // second after a single block was taken, with 29 left. The test passes by coming to its
        // end: a reader still waiting for room would hang it.
        reporting_fixture::seed_varied_bookings(30);
        BookingBlocks::set_block_size(1);
        { BookingBlocks unused({}, export_service::FIRST_BOOKING_ROW); }
        BookingBlocks partly({}, export_service::FIRST_BOOKING_ROW);
        partly.start_rows({});
        BookingBlocks::Block block;
        QVERIFY(partly.next(block));
        QCOMPARE(block.bookings, qint64(1));
    }

    void a_failed_read_reaches_the_writer() {
        reporting_fixture::seed_varied_bookings(10);
        BookingBlocks::set_block_size(2);
        // The table is dropped after seeding, so the bookings are there but reading them fails.
        database::execute(QStringLiteral("DROP TABLE transaction_splits"));
        BookingBlocks blocks({}, export_service::FIRST_BOOKING_ROW);
        blocks.start_rows({});
        BookingBlocks::Block block;
        // The constructor and start_rows stand outside the check, so the error has to wait for
        // next() and arrive there as a database::Error.
        QVERIFY_THROWS_EXCEPTION(database::Error, blocks.next(block));
    }

    void a_failed_export_leaves_no_file() {
        reporting_fixture::seed_varied_bookings(10);
        BookingBlocks::set_block_size(2);
        database::execute(QStringLiteral("DROP TABLE transaction_splits"));
        // A folder of its own, made beforehand: whatever the list below finds in it was left by
        // the export.
        const QString folder = folder_->temp_path(QStringLiteral("ausgabe"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/bericht.xlsx");
        QVERIFY_THROWS_EXCEPTION(std::exception, export_service::export_summary_to_excel(path));
        // Hidden files are listed as well, so a leftover temporary file with a leading dot would
        // fail the test too.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

private:
    std::unique_ptr<test_support::DataFolder> folder_;
};

QTEST_MAIN(TestExcelBookingsSheet)
#include "test_excel_bookings_sheet.moc"
