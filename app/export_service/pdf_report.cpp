#include "app/export_service/pdf_report.h"

#include "app/export_service/chart_rendering.h"
#include "app/export_service/excel_report.h"
#include "app/export_service/pdf_layout.h"
#include "app/file_writing.h"
#include "app/formatting.h"
#include "app/reporting/budget_evaluation.h"
#include "app/reporting/other_currencies.h"
#include "app/reporting/period_comparison.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextObjectInterface>
#include <QTextTable>

#include <algorithm>
#include <future>
#include <memory>
#include <set>
#include <stdexcept>

namespace export_service {
using namespace pdf_layout;
namespace {

const QColor LEGEND_ROW_ALT(QStringLiteral("#F8FAFC"));
const QString CATEGORY_TABLE_HEADING = QStringLiteral("Kategoriesummen");
const QColor KEY_FIGURES_BACKGROUND(QStringLiteral("#F8FAFC"));

// The chart, drawn by the renderer straight into the page: vector graphics.
constexpr int CHART_OBJECT_TYPE = QTextFormat::UserObject + 1;
// Position of the chart in ChartObject::charts, stored in the character format because the chart
// data itself is not part of the document.
constexpr int CHART_INDEX_PROPERTY = QTextFormat::UserProperty + 1;

class ChartObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    struct Entry {
        ChartInput chart_input;
        QSizeF size_mm;
    };
    std::vector<Entry> charts;

    // Converts the size in millimetres into units of the layout's paint device: at 1200 dpi a
    // width of 127 mm gives 127 / 25.4 * 1200 = 6000. Without a device it counts with 96 dpi. An
    // index outside the list throws from at().
    QSizeF intrinsicSize(QTextDocument* doc, int, const QTextFormat& format) override {
        const Entry& e = charts.at(size_t(format.property(CHART_INDEX_PROPERTY).toInt()));
        const QPaintDevice* device = doc->documentLayout()->paintDevice();
        const double dpi = device ? double(device->logicalDpiX()) : 96.0;
        return {e.size_mm.width() / 25.4 * dpi, e.size_mm.height() / 25.4 * dpi};
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format) override {
        // A chart pushed to the next page is also offered to the page before: draw it only on its own.
        if (painter->hasClipping() && !painter->clipBoundingRect().contains(rect.center())) return;
        paint_chart_into(*painter, charts.at(size_t(format.property(CHART_INDEX_PROPERTY).toInt())).chart_input, rect);
    }
};

QVariant optional_text(const std::optional<QString>& value) { return value ? QVariant(*value) : QVariant(); }

// Expects a share already scaled to 0..100, as the pie legend computes it, not a fraction of 1.
QString percent_text(double share) { return formatting::format_percent(share, 1); }

// One row with four cells, each a bold label above its value. It is built anew in each layout
// round from the same totals.
QTextTable* key_figures(Flow& flow, const Totals& totals, const QString& chart_kind, const QString& chart_scope) {
    QTextTableFormat f = grid_table_format({64, 64, 48, 70}, false, 0.4);
    QTextTable* t = flow.table(1, 4, f);
    const std::pair<QString, QString> cells[] = {
        {QStringLiteral("Einnahmen"), format_euro(totals.income_total)},
        {QStringLiteral("Ausgaben"), format_euro(totals.expense_total)},
        {QStringLiteral("Saldo"), format_euro(totals.saldo)},
        {QStringLiteral("Diagramm"),
         chart_kind_label(chart_kind) + QStringLiteral(" / ") + chart_scope_label(chart_scope)},
    };
    CellLook look;
    look.background = KEY_FIGURES_BACKGROUND;
    look.pad_left = look.pad_right = 8;
    look.pad_top = look.pad_bottom = 7;
    for (int c = 0; c < 4; ++c) {
        // Sets only the look of the cell and leaves it empty, since the label and the value need
        // different character formats and are inserted one by one below.
        set_cell(t, 0, c, QString(), look, text_format(BODY.size), Qt::AlignLeft, BODY.line_height);
        QTextCursor cur = t->cellAt(0, c).firstCursorPosition();
        cur.insertText(cells[c].first, text_format(BODY.size, true));
        // A line separator starts a new line inside the same block, so label and value share the
        // cell's one block and its block format.
        cur.insertText(QString(QChar::LineSeparator), text_format(BODY.size));
        cur.insertText(cells[c].second, text_format(BODY.size));
    }
    return t;
}

// Adds the chart to the list and returns a format that points to it: the first chart gets index 0.
// Each call adds an entry, so render() empties the list before a new round.
QTextCharFormat chart_object_format(ChartObject& charts, const ChartInput& chart_input, const QSizeF& size_mm) {
    charts.charts.push_back({chart_input, size_mm});
    QTextCharFormat f = text_format(1);
    f.setObjectType(CHART_OBJECT_TYPE);
    f.setProperty(CHART_INDEX_PROPERTY, int(charts.charts.size()) - 1);
    return f;
}

// What the layout rounds need to know about the chart. It is worked out once before the first
// round, so repeated rendering does not prepare the rows again.
struct ChartPlan {
    PdfChartRows prepared;
    bool pie = false;
    ChartInput chart_input;
};

ChartPlan plan_chart(const std::vector<reporting::CategorySummaryRow>& chart_rows, const QString& chart_kind,
                     const QString& period_text) {
    ChartPlan plan;
    plan.prepared = prepare_pdf_chart_rows(chart_rows, chart_kind);
    plan.pie = chart_kind == QLatin1String("pie");
    // Takes the prepared rows, not the ones passed in: the legend is built from the same rows, and
    // picture and legend have to agree on their number and order.
    plan.chart_input = chart_input_for_rows(plan.prepared.rows, chart_kind, ChartVariant::Image,
                                            QStringLiteral("Auswertung – ") + period_text);
    return plan;
}

// The chart (with the legend for a pie); returns the table of a pie or nullptr.
QTextTable* chart_block(Flow& flow, ChartObject& charts, const ChartPlan& plan) {
    const QSizeF placement = image_placement_mm(plan.pie, int(plan.prepared.rows.size()));
    const QTextCharFormat object = chart_object_format(charts, plan.chart_input, placement);
    // A bar chart is a block of its own without a table. The nullptr tells render() to look for
    // the chart in the last block of the document.
    if (!plan.pie) {
        flow.object_block(object, Qt::AlignHCenter);
        return nullptr;
    }
    // The legend table is 116 mm wide: the left column leaves it room.
    QTextTableFormat f;
    // 118 + 150 = 268 mm, which fits into the 273 mm that A4 landscape (297 mm) leaves between two
    // margins of 12 mm.
    f.setColumnWidthConstraints(
        {QTextLength(QTextLength::FixedLength, mm(118)), QTextLength(QTextLength::FixedLength, mm(150))});
    f.setBorder(0);
    f.setCellSpacing(0);
    f.setCellPadding(0);
    f.setMargin(0);
    f.setBorderCollapse(true);
    QTextTable* t = flow.table(1, 2, f);
    for (int c = 0; c < 2; ++c) {
        QTextTableCell cell = t->cellAt(0, c);
        QTextTableCellFormat cf = cell.format().toTableCellFormat();
        // Both cells start at the top, so a short legend is not centred beside a tall pie.
        cf.setVerticalAlignment(QTextCharFormat::AlignTop);
        cf.setPadding(0);
        cf.setBorder(0);
        cell.setFormat(cf);
    }
    QTextCursor legend = t->cellAt(0, 0).firstCursorPosition();
    // The colours come from the same chart input that is painted, and row r of the legend takes
    // colour r.
    build_pdf_pie_legend_table(legend, plan.prepared.rows, chart_colors(plan.chart_input));
    QTextCursor right = t->cellAt(0, 1).firstCursorPosition();
    right.setBlockFormat(block_format(0, Qt::AlignHCenter));
    // The replacement character carries the object type in its format. That is what makes the
    // layout call ChartObject for the size and the painting in place of drawing a glyph.
    right.insertText(QString(QChar::ObjectReplacementCharacter), object);
    return t;
}

QString chart_note(const ChartPlan& plan) {
    if (plan.pie) {
        // Only a pie that combined rows speaks of combining.
        if (plan.prepared.note.isEmpty()) return QStringLiteral("Die Torte zeigt alle dargestellten Kategorien.");
        return QStringLiteral(
                   "Die Torte zeigt die größten Kategorien und „%1“. Kleinere Kategorien werden für "
                   "bessere Lesbarkeit zusammengefasst.")
            .arg(COMBINED_ROW_NAME);
    }
    return plan.prepared.note.isEmpty() ? QStringLiteral(
                                              "Das Balkendiagramm ist für viele Kategorien optimiert; "
                                              "kleine Werte werden in der Tabelle „%1“ vollständig "
                                              "ausgewiesen.")
                                              .arg(CATEGORY_TABLE_HEADING)
                                        : plan.prepared.note;
}

// The report as a list of elements, so that page breaks can be placed after a
// first layout: a heading never stays alone at the foot of a page, and a table
// that runs over a page is continued as a new table (with its header) on the
// next one instead of stretching its last row to the page foot.
struct Element {
    enum class Kind { Paragraph, Spacer, KeyFigures, Chart, Table };
    explicit Element(Kind k) : kind(k) {}
    Kind kind;
    // Compared by address to recognise headings and notes, so it must point to the shared style
    // constants; a copy with equal values would not be recognised by the page-break code.
    const ParagraphStyle* style = nullptr;
    QString text;
    double spacer_mm = 0;
    DataTable table;
    bool break_after = false;  // the next element starts a new page
    bool chart_part = false;   // the chart, its note and their spacers: moved as one
};

// Keeps the address of the style, not a copy: the style has to live as long as the element, so a
// temporary must not be passed.
Element paragraph_element(const ParagraphStyle& style, const QString& text) {
    Element e(Element::Kind::Paragraph);
    e.style = &style;
    e.text = text;
    return e;
}

Element spacer_element(double height_mm) {
    Element e(Element::Kind::Spacer);
    e.spacer_mm = height_mm;
    return e;
}

Element table_element(DataTable table) {
    Element e(Element::Kind::Table);
    e.table = std::move(table);
    return e;
}

// Input of a layout round. The rounds change only the elements. A Chart element requires `chart`
// to be set, because render() dereferences it without a check.
struct Report {
    std::vector<Element> elements;
    Totals totals;
    QString chart_kind, chart_scope;
    std::optional<ChartPlan> chart;
};

// Returns one entry per element, in the same order, holding either its table or its block. The
// entries refer into `doc` and become invalid with it.
std::vector<RenderedElement> render(QTextDocument& doc, ChartObject& charts, const Report& report) {
    // The indexes written into the new document start at 0 again; entries left from the round
    // before would only pile up.
    charts.charts.clear();
    // One edit block: the layout runs once at its end, not after every cell.
    QTextCursor edit(&doc);
    edit.beginEditBlock();
    Flow flow(doc);
    std::vector<RenderedElement> out;
    for (const Element& e : report.elements) {
        RenderedElement r;
        switch (e.kind) {
        case Element::Kind::Paragraph:
            r.block = flow.paragraph(*e.style, e.text);
            break;
        case Element::Kind::Spacer:
            r.block = flow.spacer(e.spacer_mm);
            break;
        case Element::Kind::KeyFigures:
            r.table = key_figures(flow, report.totals, report.chart_kind, report.chart_scope);
            break;
        case Element::Kind::Chart:
            r.table = chart_block(flow, charts, *report.chart);
            if (!r.table) r.block = doc.lastBlock();  // the bar chart is the last block so far
            break;
        case Element::Kind::Table:
            r.table = data_table(flow, e.table);
            break;
        }
        out.push_back(r);
        if (e.break_after) flow.page_break();
    }
    // The flow is finished inside the edit block, so the layout that runs at its end sees the
    // complete document. Positions may be measured only after that.
    flow.finish();
    edit.endEditBlock();
    return out;
}

// One page-break decision per call; false when the layout needs none.
bool fix_one_page_break(QTextDocument& doc, std::vector<Element>& elements,
                        const std::vector<RenderedElement>& rendered) {
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    const double page_height = doc.pageSize().height();
    auto page_of_block = [&](const QTextBlock& block) {
        return int(layout->blockBoundingRect(block).top() / page_height);
    };
    auto page_of_row = [&](QTextTable* t, int row) {
        return page_of_block(t->cellAt(row, 0).firstCursorPosition().block());
    };
    auto first_page = [&](size_t i) {
        return rendered[i].table ? page_of_row(rendered[i].table, 0) : page_of_block(rendered[i].block);
    };
    // The heading that belongs to element i: the paragraph before it, skipping spacers and notes.
    auto owner = [&](size_t i) {
        size_t j = i;
        while (j > 0 && (elements[j - 1].kind == Element::Kind::Spacer ||
                         (elements[j - 1].kind == Element::Kind::Paragraph && elements[j - 1].style == &SMALL))) {
            --j;
        }
        if (j > 0 && elements[j - 1].kind == Element::Kind::Paragraph && elements[j - 1].style == &HEADING)
            return j - 1;
        return i;
    };
    // Page breaks go after the element before: a break before would add an empty
    // page whenever that element already ended at the foot of a page.
    auto break_before = [&](size_t i) {
        if (i == 0 || elements[i - 1].break_after) return false;
        elements[i - 1].break_after = true;
        return true;
    };
    // A break after an element that already ends at the very foot of a page adds an
    // empty page: a table split there gives its last row to the continuation, so that
    // the break stays on the page; any other element does without the break.
    const PageMap pages = page_map(doc);
    for (size_t i = 0; i + 1 < elements.size(); ++i) {
        if (!elements[i].break_after || pages.first_page(rendered[i + 1]) <= pages.last_page(rendered[i]) + 1) continue;
        Element& e = elements[i];
        Element& next = elements[i + 1];
        if (e.kind == Element::Kind::Table && next.kind == Element::Kind::Table && e.table.rows.size() > 1 &&
            next.table.headers == e.table.headers) {
            next.table.rows.insert(next.table.rows.begin(), e.table.rows.back());
            e.table.rows.pop_back();
        } else {
            e.break_after = false;
        }
        return true;
    }
    for (size_t i = 0; i < elements.size(); ++i) {
        Element& e = elements[i];
        if (e.kind == Element::Kind::Paragraph && e.style == &HEADING) {
            // What the heading introduces: its table, past spacers and notes.
            size_t k = i + 1;
            while (k < elements.size() &&
                   (elements[k].kind == Element::Kind::Spacer ||
                    (elements[k].kind == Element::Kind::Paragraph && elements[k].style == &SMALL))) {
                ++k;
            }
            if (k < elements.size() && first_page(k) > page_of_block(rendered[i].block) && break_before(i)) return true;
        }
        if (e.kind != Element::Kind::Table) continue;
        QTextTable* t = rendered[i].table;
        const int first = page_of_row(t, 0);
        // A row belongs to a page when its bottom edge (text, padding, grid line) is on it.
        // What lies below the text of a row is measured on the last row and the frame.
        auto text_bottom = [&](int row) {
            return layout->blockBoundingRect(t->cellAt(row, 0).firstCursorPosition().block()).bottom();
        };
        const double below_text = layout->frameBoundingRect(t).bottom() - text_bottom(t->rows() - 1);
        auto row_bottom_page = [&](int row) { return int((text_bottom(row) + below_text - 1) / page_height); };
        for (int r = 1; r < t->rows(); ++r) {
            if (page_of_row(t, r) == first && row_bottom_page(r) == first) continue;
            if (r == 1) {
                // Only the header would stay behind: start the whole section on the next page.
                if (break_before(owner(i))) return true;
                break;
            }
            Element rest = e;
            rest.table.rows.assign(e.table.rows.begin() + (r - 1), e.table.rows.end());
            e.table.rows.resize(size_t(r - 1));
            e.break_after = true;
            elements.insert(elements.begin() + long(i) + 1, rest);
            return true;
        }
    }
    return false;
}

// Position of the chart, which changes as tables are split and elements inserted. Empty for a
// report without chart rows.
std::optional<size_t> chart_index(const std::vector<Element>& elements) {
    for (size_t i = 0; i < elements.size(); ++i) {
        if (elements[i].kind == Element::Kind::Chart) return i;
    }
    return std::nullopt;
}

bool is_heading(const Element& e) { return e.kind == Element::Kind::Paragraph && e.style == &HEADING; }

// A chart that does not fit below the key figures would leave page 1 all but
// empty. It moves behind the section that runs over the foot of page 1, so that
// page 1 is filled and no table is cut in two by the chart: the number of
// sections (headings) of the laid-out report before that place.
size_t sections_before_chart(const std::vector<Element>& elements, const std::vector<RenderedElement>& without_chart,
                             const PageMap& pages) {
    size_t k = 0;
    while (k < elements.size() && pages.first_page(without_chart[k]) == 0) ++k;
    // Inside a section: on to where the next one begins.
    while (k < elements.size() && !is_heading(elements[k])) ++k;
    return size_t(std::count_if(elements.begin(), elements.begin() + long(k), is_heading));
}

// The chart's elements before the spacer and heading of section `sections` (from 0), or at the end.
void insert_chart_section(std::vector<Element>& elements, size_t sections, const std::vector<Element>& section) {
    size_t k = 0;
    for (size_t seen = 0; k < elements.size(); ++k) {
        if (is_heading(elements[k]) && seen++ == sections) break;
    }
    if (k < elements.size() && k > 0 && elements[k - 1].kind == Element::Kind::Spacer) --k;
    elements.insert(elements.begin() + long(k), section.begin(), section.end());
}

// First and last page of the chart with its note.
std::pair<int, int> chart_pages(const std::vector<Element>& elements, const std::vector<RenderedElement>& rendered,
                                const PageMap& pages, size_t chart) {
    // Only the paragraphs of the chart group extend the range. The spacer after the note may run
    // over the page foot without counting as a separated chart.
    int last = pages.last_page(rendered[chart]);
    for (size_t j = chart + 1; j < elements.size() && elements[j].chart_part; ++j) {
        if (elements[j].kind == Element::Kind::Paragraph) last = std::max(last, pages.last_page(rendered[j]));
    }
    return {pages.first_page(rendered[chart]), last};
}

// The chart and its note share one page: a chart that would run over the foot
// of a page, or leave its note behind, starts on the next one.
bool keep_chart_together(std::vector<Element>& elements, const std::vector<RenderedElement>& rendered,
                         const PageMap& pages) {
    const auto c = chart_index(elements);
    // Nothing to do without a chart, and nothing to gain when it is the first element or already
    // starts a page: another break could not give it more room.
    if (!c || *c == 0 || elements[*c - 1].break_after) return false;
    const auto [first, last] = chart_pages(elements, rendered, pages, *c);
    if (first == last) return false;
    // Only marks the break; the pages are right again after the caller has laid out the report
    // once more.
    elements[*c - 1].break_after = true;
    return true;
}

}  // namespace

void build_pdf_pie_legend_table(QTextCursor& cursor, const std::vector<reporting::CategorySummaryRow>& rows,
                                const QStringList& colors) {
    // Absolute amounts, so that expenses and income do not cancel out: -60 and 40 give a reference
    // of 100 and shares of 60 and 40.
    double reference = 0;
    for (const auto& row : rows) reference += std::abs(row.total_amount);
    QTextTable* t = cursor.insertTable(int(rows.size()) + 1, 5, grid_table_format({8, 58, 14, 24, 12}, true));
    CellLook header;
    header.background = HEADER_BACKGROUND;
    header.pad_left = header.pad_right = header.pad_top = header.pad_bottom = 4;
    header.valign = QTextCharFormat::AlignMiddle;
    const QStringList headers = {QString(), QStringLiteral("Kategorie"), QStringLiteral("Buch."),
                                 QStringLiteral("Betrag"), QStringLiteral("%")};
    for (int c = 0; c < 5; ++c)
        set_cell(t, 0, c, headers.at(c), header, text_format(10, true, Qt::white), Qt::AlignLeft);
    for (size_t r = 0; r < rows.size(); ++r) {
        const auto& row = rows[r];
        CellLook look = header;
        look.background = r % 2 == 0 ? QColor(Qt::white) : LEGEND_ROW_ALT;
        CellLook swatch = look;
        // Grey steps in for a row without a colour, so a colour list that is too short does not
        // fail.
        swatch.background = QColor(colors.value(int(r), QStringLiteral("#999999")));
        // If all amounts are zero the shares are 0 instead of a division by zero.
        const double share = reference > 0 ? std::abs(row.total_amount) / reference * 100.0 : 0.0;
        const QTextCharFormat body = text_format(10);
        set_cell(t, int(r) + 1, 0, QString(), swatch, body, Qt::AlignLeft);
        set_cell(t, int(r) + 1, 1, row.category_name, look, body, Qt::AlignLeft, 0, true);
        set_cell(t, int(r) + 1, 2, QString::number(row.booking_count), look, body, Qt::AlignRight);
        set_cell(t, int(r) + 1, 3, format_euro(row.total_amount), look, body, Qt::AlignRight);
        set_cell(t, int(r) + 1, 4, percent_text(share), look, body, Qt::AlignRight);
    }
}

QString export_summary_to_pdf(const QString& file_path, const std::optional<QString>& date_from,
                              const std::optional<QString>& date_to, const QString& chart_kind,
                              const QString& chart_scope, const std::optional<QStringList>& selected_category_names,
                              int report_level, std::optional<qint64> account_id, const ProgressCallback& progress) {
    const QString value = QStringLiteral("value");
    // Each summary reads on its own connection: the budgets and the comparison
    // on threads of their own while the category sums are read.
    auto budgets_read = std::async(std::launch::async, [=] {
        return reporting::budget_summary(date_from, date_to, report_level, account_id, value);
    });
    auto comparison_read = std::async(std::launch::async, [=] {
        return date_from && date_to ? reporting::compare_periods(*date_from, *date_to, report_level,
                                                                 QStringLiteral("previous_period"), account_id, value)
                                    : reporting::PeriodComparison();
    });
    auto others_read = std::async(
        std::launch::async, [=] { return reporting::other_currency_bookings(date_from, date_to, account_id, value); });
    const auto summary_rows = reporting::category_summary(date_from, date_to, report_level, account_id, value);
    const qint64 row_total = qint64(summary_rows.size());
    auto report_progress = [&](qint64 done) {
        if (progress) progress(done, row_total);
    };
    report_progress(0);
    const auto chart_rows = filter_chart_rows(summary_rows, chart_scope, selected_category_names);
    const Totals totals = calculate_totals(summary_rows);
    const QString period_text = make_period_text(optional_text(date_from), optional_text(date_to));

    // Written into a temporary file that replaces the target only when complete:
    // Qt's PDF engine does not report write errors, the file does.
    file_writing::AtomicFile file(file_path);
    QPdfWriter writer(file.device());
    writer.setResolution(1200);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);

    ChartObject charts;
    // A fresh document per layout round: a cleared one keeps the page count of its past.
    auto new_document = [&] {
        auto doc = std::make_unique<QTextDocument>();
        doc->setUndoRedoEnabled(false);
        doc->documentLayout()->setPaintDevice(&writer);
        // The foot of each page keeps a band free for its number.
        doc->setPageSize(QSizeF(writer.width(), writer.height() - FOOTER_MM / 25.4 * writer.logicalDpiY()));
        doc->setDocumentMargin(0);
        doc->setDefaultFont(text_format(BODY.size).font());
        doc->documentLayout()->registerHandler(CHART_OBJECT_TYPE, &charts);
        return doc;
    };

    Report report;
    report.totals = totals;
    report.chart_kind = chart_kind;
    report.chart_scope = chart_scope;
    auto& el = report.elements;
    el.push_back(paragraph_element(TITLE, report_title(date_from, date_to)));
    el.push_back(paragraph_element(SUBTITLE, report_period_line(date_from, date_to, report_level)));
    el.push_back(paragraph_element(SUBTITLE, exported_at_line()));
    el.push_back(spacer_element(4));
    el.emplace_back(Element::Kind::KeyFigures);
    if (const QString left_out = reporting::other_currency_note(others_read.get()); !left_out.isEmpty()) {
        el.push_back(spacer_element(2));
        el.push_back(paragraph_element(SMALL, left_out + QStringLiteral(".")));
    }
    el.push_back(spacer_element(4));
    if (!chart_rows.empty()) {
        report.chart = plan_chart(chart_rows, chart_kind, period_text);
        el.emplace_back(Element::Kind::Chart);
        el.push_back(spacer_element(2));
        el.push_back(paragraph_element(SMALL, chart_note(*report.chart)));
        el.push_back(spacer_element(4));
        for (auto it = el.end() - 4; it != el.end(); ++it) it->chart_part = true;
    }

    el.push_back(paragraph_element(HEADING, CATEGORY_TABLE_HEADING));
    el.push_back(spacer_element(2));
    DataTable categories;
    categories.headers = SUMMARY_HEADERS + GROSS_HEADERS;
    categories.widths_mm = {104, 30, 24, 36, 36, 36};
    categories.right_aligned = {2, 3, 4, 5};
    categories.header_pad_tb = 6;
    qint64 booking_sum = 0;
    for (const auto& row : summary_rows) {
        categories.rows.push_back({row.category_name, kind_label(row.category_kind), QString::number(row.booking_count),
                                   format_euro(row.total_amount), format_euro(reporting::income_part(row).total_amount),
                                   format_euro(reporting::expense_part(row).total_amount)});
        booking_sum += row.booking_count;
    }
    // The same totals as the key figures above.
    categories.rows.push_back({QStringLiteral("Gesamt"), QString(), QString::number(booking_sum),
                               format_euro(totals.saldo), format_euro(totals.income_total),
                               format_euro(totals.expense_total)});
    el.push_back(table_element(std::move(categories)));

    const auto budget_rows = budgets_read.get();
    if (!budget_rows.empty()) {
        el.push_back(spacer_element(4));
        el.push_back(paragraph_element(HEADING, QStringLiteral("Budgetübersicht")));
        if (!budget_rows.front().anchor_date.isEmpty()) {
            el.push_back(
                paragraph_element(SMALL, QStringLiteral("Budgetkontrolle auf Basis des Valutadatums, Stichtag ") +
                                             iso_to_display(budget_rows.front().anchor_date) + QStringLiteral(".")));
            el.push_back(spacer_element(2));
        }
        DataTable budgets;
        budgets.headers = {QStringLiteral("Kategorie"), QStringLiteral("Monat"),   QStringLiteral("Ist M"),
                           QStringLiteral("Δ M"),       QStringLiteral("Quartal"), QStringLiteral("Ist Q"),
                           QStringLiteral("Δ Q"),       QStringLiteral("Jahr"),    QStringLiteral("Ist J"),
                           QStringLiteral("Δ J")};
        budgets.widths_mm = {75, 18, 18, 18, 18, 18, 18, 18, 18, 18};
        budgets.right_aligned = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        budgets.font_pt = 8;
        budgets.line_height_pt = 9;
        for (size_t i = 0; i < budget_rows.size() && i < 12; ++i) {
            const auto& b = budget_rows[i];
            budgets.rows.push_back({b.category_name, format_euro(b.month_budget), format_euro(b.current_month_actual),
                                    format_euro(b.current_month_delta), format_euro(b.quarter_budget),
                                    format_euro(b.current_quarter_actual), format_euro(b.current_quarter_delta),
                                    format_euro(b.year_budget), format_euro(b.current_year_actual),
                                    format_euro(b.current_year_delta)});
        }
        el.push_back(table_element(std::move(budgets)));
    }

    if (date_from && date_to) {
        const auto comparison = comparison_read.get();
        if (!comparison.rows.empty()) {
            el.push_back(spacer_element(4));
            el.push_back(paragraph_element(HEADING, QStringLiteral("Vergleich zur Vorperiode")));
            DataTable compare;
            compare.headers = {QStringLiteral("Kategorie"), QStringLiteral("Aktuell"), QStringLiteral("Vorperiode"),
                               QStringLiteral("Delta")};
            compare.widths_mm = {120, 30, 30, 30};
            compare.right_aligned = {1, 2, 3};
            for (size_t i = 0; i < comparison.rows.size() && i < 10; ++i) {
                const auto& c = comparison.rows[i];
                compare.rows.push_back({c.category_name, format_euro(c.current_amount), format_euro(c.compare_amount),
                                        format_euro(c.delta_amount)});
            }
            el.push_back(table_element(std::move(compare)));
        }
    }

    std::unique_ptr<QTextDocument> doc;
    std::vector<RenderedElement> rendered;
    auto lay_out = [&] {
        doc = new_document();
        rendered = render(*doc, charts, report);
        // Every round adds one break or split; a table row can split at most once per page.
        for (int round = 0; round < 1000 && fix_one_page_break(*doc, report.elements, rendered); ++round) {
            report_progress(0);
            doc = new_document();
            rendered = render(*doc, charts, report);
        }
    };
    const std::vector<Element> planned = el;
    lay_out();
    if (const auto c = chart_index(el); c && chart_pages(el, rendered, page_map(*doc), *c).second > 0) {
        std::vector<Element> section;
        for (const Element& e : planned) {
            if (e.chart_part) section.push_back(e);
        }
        el = planned;
        std::erase_if(el, [](const Element& e) { return e.chart_part; });
        const std::vector<Element> without_chart = el;
        lay_out();
        const size_t sections = sections_before_chart(el, rendered, page_map(*doc));
        // The tables as planned, not as split for the report without the chart.
        el = without_chart;
        insert_chart_section(el, sections, section);
        lay_out();
    }
    for (int round = 0; round < 3 && keep_chart_together(el, rendered, page_map(*doc)); ++round) lay_out();
    report_progress(row_total);
    write_pdf(*doc, writer, file_path);
    file.commit();
    return file_path;
}

}  // namespace export_service

#include "pdf_report.moc"
