#pragma once
// The layout engine of the printable reports: units, text formats, paragraph
// styles, the top-to-bottom flow of a QTextDocument, grid tables, page
// positions and the page-by-page output to a PDF writer.
#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QList>
#include <QPdfWriter>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <set>
#include <vector>

namespace export_service::pdf_layout {

// Fixed lengths of QTextDocument are in 1/96 inch and scaled to the paint device.
inline double mm(double v) { return v / 25.4 * 96.0; }
inline double pt(double v) { return v / 72.0 * 96.0; }

inline const QColor GRID_COLOR(QStringLiteral("#D0D7DE"));
inline const QColor HEADER_BACKGROUND(QStringLiteral("#1F4E78"));
inline const QColor ROW_ALT(QStringLiteral("#F7F9FC"));

QTextCharFormat text_format(double points, bool bold = false, const QColor& color = Qt::black);
QTextBlockFormat block_format(double line_height_pt = 0, Qt::Alignment align = Qt::AlignLeft);

// Paragraph styles: the three standard ones and the two derived from body text.
struct ParagraphStyle {
    double size;
    double line_height;
    bool bold;
    QColor color;
    Qt::Alignment align;
    double space_before;
    double space_after;
};
inline const ParagraphStyle TITLE{18, 22, true, Qt::black, Qt::AlignHCenter, 0, 6};
inline const ParagraphStyle BODY{10, 12, false, Qt::black, Qt::AlignLeft, 0, 0};
inline const ParagraphStyle HEADING{14, 18, true, Qt::black, Qt::AlignLeft, 6, 3};
inline const ParagraphStyle SUBTITLE{9, 12, false, QColor(QStringLiteral("#555555")), Qt::AlignLeft, 0, 0};
inline const ParagraphStyle SMALL{8, 10, false, QColor(QStringLiteral("#475569")), Qt::AlignLeft, 0, 0};

// Writes the document from top to bottom. A table always leaves an empty
// block behind it; the next spacer or paragraph takes that block over.
class Flow {
public:
    explicit Flow(QTextDocument& doc) : doc_(doc), cursor_(&doc) {}

    QTextBlock paragraph(const ParagraphStyle& style, const QString& text) {
        QTextBlockFormat b = block_format(style.line_height, style.align);
        b.setTopMargin(pt(style.space_before));
        b.setBottomMargin(pt(style.space_after));
        begin_block(b, text_format(style.size, style.bold, style.color));
        cursor_.insertText(text, text_format(style.size, style.bold, style.color));
        return cursor_.block();
    }

    QTextBlock spacer(double height_mm) {
        QTextBlockFormat b;
        b.setLineHeight(mm(height_mm), QTextBlockFormat::FixedHeight);
        begin_block(b, text_format(1));
        return cursor_.block();
    }

    // A block of no height that starts a new page. (A page break after a table
    // adds an empty page when the table already ends at the foot of one.)
    void page_break() {
        QTextBlockFormat b;
        b.setLineHeight(1, QTextBlockFormat::FixedHeight);
        b.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        begin_block(b, text_format(1));
    }

    // A block holding only an inline object.
    QTextBlock object_block(const QTextCharFormat& object_format, Qt::Alignment align) {
        QTextBlockFormat b = block_format(0, align);
        begin_block(b, text_format(1));
        cursor_.insertText(QString(QChar::ObjectReplacementCharacter), object_format);
        return cursor_.block();
    }

    QTextTable* table(int rows, int cols, const QTextTableFormat& format) {
        if (fresh_) {
            // Two tables in a row: the block between them takes no room.
            QTextBlockFormat b;
            b.setLineHeight(1, QTextBlockFormat::FixedHeight);
            cursor_.setBlockFormat(b);
        }
        QTextTable* t = cursor_.insertTable(rows, cols, format);
        cursor_ = doc_.rootFrame()->lastCursorPosition();
        fresh_ = true;
        return t;
    }

    void finish() {
        if (fresh_) {
            QTextBlockFormat b;
            b.setLineHeight(1, QTextBlockFormat::FixedHeight);
            cursor_.setBlockFormat(b);
        }
    }

private:
    void begin_block(const QTextBlockFormat& b, const QTextCharFormat& c) {
        if (fresh_) {
            cursor_.setBlockFormat(b);
            cursor_.setBlockCharFormat(c);
        } else {
            cursor_.insertBlock(b, c);
        }
        fresh_ = false;
    }

    QTextDocument& doc_;
    QTextCursor cursor_;
    bool fresh_ = true;
};

QTextTableFormat grid_table_format(const std::vector<double>& widths_mm, bool header, double border_pt = 0.25);

struct CellLook {
    QColor background = Qt::white;
    double pad_left = 6, pad_right = 6, pad_top = 3, pad_bottom = 3;
    double border_pt = 0.25;
    QTextCharFormat::VerticalAlignment valign = QTextCharFormat::AlignTop;
};

// Cells do not wrap, except names (`may_wrap`), which break at blanks rather
// than run into the next column when they are wider than it.
void set_cell(QTextTable* table, int row, int col, const QString& text, const CellLook& look,
              const QTextCharFormat& char_format, Qt::Alignment align, double line_height_pt = 0,
              bool may_wrap = false);

struct DataTable {
    QStringList headers;
    std::vector<QStringList> rows;
    std::vector<double> widths_mm;
    std::set<int> right_aligned;
    double font_pt = 10;
    double line_height_pt = 0;
    double header_pad_tb = 3;
};

QTextTable* data_table(Flow& flow, const DataTable& d);

struct RenderedElement {
    QTextBlock block;             // paragraphs, spacers, the bar chart
    QTextTable* table = nullptr;  // tables, key figures, the pie
};

// First and last page of a rendered element.
struct PageMap {
    QAbstractTextDocumentLayout* layout;
    double page_height;

    int page_at(double y) const { return int(std::max(0.0, y) / page_height); }
    int first_page(const RenderedElement& r) const {
        if (r.table)
            return page_at(layout->blockBoundingRect(r.table->cellAt(0, 0).firstCursorPosition().block()).top());
        return page_at(layout->blockBoundingRect(r.block).top());
    }
    int last_page(const RenderedElement& r) const {
        const QRectF box = r.table ? layout->frameBoundingRect(r.table) : layout->blockBoundingRect(r.block);
        return page_at(box.bottom() - 1);
    }
};

PageMap page_map(QTextDocument& doc);

// The band at the foot of each page that holds the page number, below the document's page.
inline constexpr double FOOTER_MM = 7;
// "Seite 1 von 3".
QString page_number_text(int page, int page_count);
// Paints the pages into the writer, each numbered in the band below the document's
// page size; a file that cannot be written throws.
void write_pdf(QTextDocument& doc, QPdfWriter& writer, const QString& file_path);

}  // namespace export_service::pdf_layout
