/*
 * Builds the text, block and table formats of a printable report, fills grid tables cell by cell
 * and paints the laid-out document page by page into a PDF. The lengths in points and millimetres
 * are converted to the document's 1/96 inch units here, while font sizes stay in points.
 * data_table takes its table from the Flow, sized by its headers and rows, then passes each cell
 * to set_cell. Painting comes last: write_pdf relies on the page size the document was laid out
 * with and adds the page numbers below it.
 */
#include "app/export_service/pdf_layout.h"

#include <QDir>
#include <QPainter>

#include <stdexcept>

namespace export_service::pdf_layout {

QTextCharFormat text_format(double points, bool bold, const QColor& color) {
    QTextCharFormat f;
    // Helvetica's metrics where available (Arial on Windows, Liberation Sans on Linux).
    f.setFontFamilies({QStringLiteral("Helvetica"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                       QStringLiteral("DejaVu Sans")});
    f.setFontPointSize(points);
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    f.setForeground(color);
    return f;
}

// A line height of 0 or less leaves the height to the font; 12 pt becomes a fixed 16 units.
QTextBlockFormat block_format(double line_height_pt, Qt::Alignment align) {
    QTextBlockFormat b;
    b.setAlignment(align);
    if (line_height_pt > 0) b.setLineHeight(pt(line_height_pt), QTextBlockFormat::FixedHeight);
    return b;
}

// Padding is 0 here because set_cell gives each cell its own. With collapsed borders neighbouring
// cells share one grid line.
QTextTableFormat grid_table_format(const std::vector<double>& widths_mm, bool header, double border_pt) {
    QTextTableFormat f;
    QList<QTextLength> widths;
    for (double w : widths_mm) widths << QTextLength(QTextLength::FixedLength, mm(w));
    f.setColumnWidthConstraints(widths);
    f.setCellSpacing(0);
    f.setCellPadding(0);
    f.setBorderCollapse(true);
    f.setBorder(pt(border_pt));
    f.setBorderBrush(GRID_COLOR);
    f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    f.setMargin(0);
    f.setAlignment(Qt::AlignLeft);
    // Qt repeats a header row at the top of each page that the table runs on to.
    if (header) f.setHeaderRowCount(1);
    return f;
}

void set_cell(QTextTable* table, int row, int col, const QString& text, const CellLook& look,
              const QTextCharFormat& char_format, Qt::Alignment align, double line_height_pt, bool may_wrap) {
    QTextTableCell cell = table->cellAt(row, col);
    // Starting from the cell's present format keeps the properties not set below.
    QTextTableCellFormat f = cell.format().toTableCellFormat();
    f.setBackground(look.background);
    f.setLeftPadding(pt(look.pad_left));
    f.setRightPadding(pt(look.pad_right));
    f.setTopPadding(pt(look.pad_top));
    f.setBottomPadding(pt(look.pad_bottom));
    f.setBorder(pt(look.border_pt));
    f.setBorderBrush(GRID_COLOR);
    f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    f.setVerticalAlignment(look.valign);
    cell.setFormat(f);
    QTextCursor c = cell.firstCursorPosition();
    // No setBlockCharFormat here: the first block's char format is the cell's format.
    QTextBlockFormat b = block_format(line_height_pt, align);
    b.setNonBreakableLines(!may_wrap);
    c.setBlockFormat(b);
    // An empty text still leaves the cell formatted, so a caller can insert its own content
    // afterwards, as the key figures do.
    if (!text.isEmpty()) c.insertText(text, char_format);
}

// The headers fix the column count: a shorter row is filled up with empty cells, and values beyond
// the last header are not shown.
QTextTable* data_table(Flow& flow, const DataTable& d) {
    const int cols = int(d.headers.size());
    QTextTable* t = flow.table(int(d.rows.size()) + 1, cols, grid_table_format(d.widths_mm, true));
    const QTextCharFormat header_font = text_format(d.font_pt, true, Qt::white);
    const QTextCharFormat body_font = text_format(d.font_pt);
    CellLook header_look;
    header_look.background = HEADER_BACKGROUND;
    header_look.pad_top = header_look.pad_bottom = d.header_pad_tb;
    for (int c = 0; c < cols; ++c) {
        set_cell(t, 0, c, d.headers.at(c), header_look, header_font, Qt::AlignLeft, d.line_height_pt, c == 0);
    }
    // Row r of the data goes to table row r + 1, below the header; r = 0 is white, r = 1 tinted.
    for (size_t r = 0; r < d.rows.size(); ++r) {
        CellLook look;
        look.background = r % 2 == 0 ? QColor(Qt::white) : ROW_ALT;
        for (int c = 0; c < cols; ++c) {
            set_cell(t, int(r) + 1, c, d.rows[r].value(c), look, body_font,
                     d.right_aligned.count(c) ? Qt::AlignRight : Qt::AlignLeft, d.line_height_pt, c == 0);
        }
    }
    return t;
}

// The map holds a pointer to the document's layout, so it must not outlive `doc`.
PageMap page_map(QTextDocument& doc) { return {doc.documentLayout(), doc.pageSize().height()}; }

QString page_number_text(int page, int page_count) {
    return QStringLiteral("Seite %1 von %2").arg(page).arg(page_count);
}

void write_pdf(QTextDocument& doc, QPdfWriter& writer, const QString& file_path) {
    QPainter painter;
    if (!painter.begin(&writer)) {
        throw std::runtime_error(QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.")
                                     .arg(QDir::toNativeSeparators(file_path))
                                     .toStdString());
    }
    const double page_height = doc.pageSize().height();
    const double page_width = doc.pageSize().width();
    const int page_count = doc.pageCount();
    // The band begins where the document's page ends and is measured in the writer's own dots: 7
    // mm at 1200 dpi are about 331.
    const QRectF footer(0, page_height, page_width, FOOTER_MM / 25.4 * writer.logicalDpiY());
    const QFont footer_font = text_format(8).font();
    for (int page = 0; page < page_count; ++page) {
        // begin() has already opened the first page.
        if (page > 0) writer.newPage();
        painter.save();
        // Moves the document up so that this page's top lands at 0: page 2 of the loop, with a
        // height of 1000, shifts by -2000.
        painter.translate(0, -page * page_height);
        // Nothing of the next page shows in the footer band.
        const QRectF content(0, page * page_height, page_width, page_height);
        // Set after the shift, so the clip is in document coordinates; the chart handler also
        // reads it to tell whether a chart belongs to this page.
        painter.setClipRect(content);
        doc.drawContents(&painter, content);
        // Drops shift and clip before the footer is drawn, which lies in page coordinates and
        // outside the clip.
        painter.restore();
        painter.save();
        painter.setFont(footer_font);
        painter.setPen(QColor(QStringLiteral("#555555")));
        painter.drawText(footer, Qt::AlignRight | Qt::AlignBottom, page_number_text(page + 1, page_count));
        painter.restore();
    }
    // Ending the painter writes the closing part of the PDF, so it has to happen before the caller
    // commits the file.
    if (!painter.end()) {
        throw std::runtime_error(QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.")
                                     .arg(QDir::toNativeSeparators(file_path))
                                     .toStdString());
    }
}

}  // namespace export_service::pdf_layout
