/*
 * Turns the summary rows of the Reports tab into a painted chart, a legend with tooltips and a
 * description for screen readers. update_chart() drives the work: it filters the rows, copies them
 * into lists that share one index, and passes these to the legend and to the canvas. The canvas
 * only stores its input and computes the layout when a paint or a caller asks for the scene. The
 * legend keeps its input in legend_input, from which show_legend() builds the markup for the width
 * at hand. Its table rows and legend_tooltips must stay in the same order, because a tooltip is
 * found by row number.
 */
#include "app/ui/main_window/reports_chart.h"

#include "app/formatting.h"
#include "app/text.h"
#include "app/ui/dialogs/category_selection_dialog.h"
#include "app/ui/main_window/reports_panels.h"
#include "app/ui/main_window/reports_tab.h"
#include "app/ui/prompts.h"

#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QToolTip>
#include <QHelpEvent>
#include <QFontMetrics>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

QString esc(const QString& s) { return s.toHtmlEscaped(); }

// A figure never breaks across lines: its blanks become non-breaking.
QString unbroken(const QString& s) { return esc(s).replace(QLatin1Char(' '), QStringLiteral("&nbsp;")); }

// Both comparisons are strict, so an amount of exactly 0 falls through to the neutral label.
QString badge_for(double amount) {
    if (amount > 0) return QStringLiteral("Einnahme");
    if (amount < 0) return QStringLiteral("Ausgabe");
    return QStringLiteral("Neutral");
}

}  // namespace

namespace {

// Divides without a check, so callers must test absolute_total for 0 first. The sign is dropped:
// -25 of an absolute total of 200 is a share of 12.5 percent.
QString share_text(double amount, double absolute_total) {
    return formatting::format_percent(std::abs(amount) / absolute_total * 100.0, 1);
}

// Adds magnitudes so that income and expenses do not cancel out. For 300 and -100 the result is
// 400, which gives shares of 75 and 25 percent; a signed sum of 200 would give 150 and 50. An
// empty list yields 0, which callers take as the sign to leave shares out.
double absolute_sum(const std::vector<double>& amounts) {
    double total = 0;
    for (double a : amounts) total += std::abs(a);
    return total;
}

}  // namespace

QString chart_legend_tooltip(const QString& label, double amount, int booking_count, double absolute_total,
                             const QString& kind) {
    // The category's kind as the tables name it; by the amount's sign only where it is not known.
    const QString kind_text = kind.isEmpty() ? badge_for(amount) : formatting::label_kind(kind);
    QString details = kind_text + QStringLiteral(" \u00B7 Buchungen: ") + QString::number(booking_count);
    // With a total of 0 the share is left out, since it would be a division by zero; the amount
    // still follows on its own line.
    if (absolute_total != 0) details += QStringLiteral(" \u00B7 ") + share_text(amount, absolute_total);
    return label + QLatin1Char('\n') + details + QLatin1Char('\n') + formatting::format_euro(amount);
}

QString chart_description(const QString& title, const QStringList& labels, const std::vector<double>& amounts) {
    const double total = absolute_sum(amounts);
    QStringList lines{title};
    for (int i = 0; i < labels.size(); ++i) {
        // A list of amounts shorter than the labels reads as 0.0 here instead of past its end.
        const double amount = i < int(amounts.size()) ? amounts[size_t(i)] : 0.0;
        // Both texts go into a single arg() call, which fills the places in one pass. A label that
        // itself contains "%2" therefore stays as it is; two chained calls would put the amount
        // into it.
        QString line = QStringLiteral("%1: %2").arg(labels.at(i), formatting::format_euro(amount));
        if (total != 0) line += QStringLiteral(" (%1)").arg(share_text(amount, total));
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

QString chart_legend_html(const QStringList& labels, const std::vector<double>& amounts,
                          const std::vector<int>& booking_counts, const QString& chart_kind, const QStringList& colors,
                          const std::function<QString(const QString&)>& shorten) {
    // Counts and kinds stand in the tooltips (chart_legend_tooltip), not on the line.
    Q_UNUSED(booking_counts);
    if (labels.isEmpty()) return QStringLiteral("<p>Keine Kategorien für das Diagramm vorhanden.</p>");
    const double total = absolute_sum(amounts);
    const QString heading =
        chart_kind == QLatin1String("pie") ? QStringLiteral("Tortendiagramm") : QStringLiteral("Balkendiagramm");
    // The heading is a block of its own and not a table row. As a row it would shift every row
    // number that show_legend_tooltip() uses by one.
    QString html = QStringLiteral(
                       "<div style=\"font-size:12px; font-weight:600; margin-bottom:6px;\">%1 – Legende "
                       "und Werte</div>")
                       .arg(heading);
    // One table, one row per category: a line never wraps, the tooltip names row by row.
    html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\">");
    // Each label yields exactly one row, even when its amount or colour is missing. Row i of the
    // table must stay entry i of legend_tooltips, although the number printed on it is i + 1.
    for (int i = 0; i < labels.size(); ++i) {
        const double amount = i < int(amounts.size()) ? amounts[size_t(i)] : 0.0;
        const QString raw_color = i < colors.size() ? colors.at(i) : QStringLiteral("#999999");
        const QString color = esc(raw_color);
        // Both shades are mixed from the unescaped colour: light fills the row, tint draws the
        // line below it. Only the strip at the left shows the full colour.
        const QString light = formatting::_mix_with_white(raw_color, 0.96);
        const QString tint = formatting::_mix_with_white(raw_color, 0.86);
        const QString name = shorten ? shorten(labels.at(i)) : labels.at(i);
        const QString share = total != 0 ? unbroken(share_text(amount, total)) : QString();
        // All seven values go in with one arg() call, so a percent sign followed by a digit in a
        // category name is not taken for a place to fill. The name is escaped after shortening;
        // the other way round, the cut could fall inside an entity such as "&amp;" and the width
        // would be measured on markup.
        html += QStringLiteral(
                    "<tr style=\"background-color:%2;\">"
                    "<td width=\"8\" style=\"background-color:%1; border-left:8px solid %1;\"></td>"
                    "<td style=\"padding:6px 6px; white-space:nowrap; font-weight:600; color:#111827; "
                    "border-bottom:2px solid %3;\">%4.&nbsp;%5</td>"
                    "<td align=\"right\" style=\"padding:6px 4px; white-space:nowrap; color:#4B5A6E; "
                    "border-bottom:2px solid %3;\">%6</td>"
                    "<td align=\"right\" style=\"padding:6px 8px; white-space:nowrap; font-weight:700; "
                    "color:#0F172A; border-bottom:2px solid %3;\">%7</td></tr>")
                    .arg(color, light, tint, QString::number(i + 1), esc(name), share,
                         unbroken(formatting::format_euro(amount)));
    }
    html += QStringLiteral("</table>");
    return html;
}

ChartCanvas::ChartCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chart_canvas"));
    // Qt no longer clears the background before painting with this attribute, so paintEvent() has
    // to cover the whole widget itself. Without its white fill, remains of the previous drawing
    // could show through.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setMinimumSize(CHART_MIN_WIDTH, CHART_MIN_HEIGHT);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(QStringLiteral("Diagramm"));
}

// Marks the layout as outdated and queues a repaint; nothing is laid out here. Several calls
// before the next paint therefore cost one layout, unless scene() is asked for in between.
void ChartCanvas::set_chart(const export_service::ChartInput& chart) {
    chart_ = chart;
    scene_dirty_ = true;
    update();
}

QSizeF ChartCanvas::figure_size_inches() const {
    return {width() / export_service::SCREEN_DPI, height() / export_service::SCREEN_DPI};
}

// The cache members are mutable so that this const getter can fill them. The reference points at
// the cached scene itself, so its content is replaced by the first call after a new chart or a
// resize; copy the scene to keep it longer.
const export_service::ChartScene& ChartCanvas::scene() const {
    if (scene_dirty_) {
        auto* device = const_cast<ChartCanvas*>(this);
        scene_ = export_service::layout_chart(chart_, QSizeF(width(), height()), export_service::SCREEN_DPI, device);
        scene_dirty_ = false;
    }
    return scene_;
}

// The layout depends on the pixel size, so a new size makes it outdated. No update() is needed,
// because Qt sends a paint event after the resize.
void ChartCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    scene_dirty_ = true;
}

void ChartCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    export_service::paint_scene(painter, scene());
}

// ---- the Reports tab's chart panel --------------------------------------------

namespace {

// The selectable names and the chart labels both come from here. A row without a category
// therefore carries the same placeholder in both, and a selection containing it can be matched
// again.
QString summary_name(const reporting::CategorySummaryRow& row) {
    return row.category_name.isEmpty() ? reporting::NO_CATEGORY_NAME : row.category_name;
}

}  // namespace

// Passes no selection to the filter, so the result also holds categories the user has deselected.
// The dialog needs them to offer them again.
QStringList ReportsTab::available_chart_category_names() const {
    QStringList names;
    for (const reporting::CategorySummaryRow& row :
         export_service::filter_chart_rows(current_summary_rows, current_chart_scope(), std::nullopt)) {
        names << summary_name(row);
    }
    return names;
}

// Besides returning rows, this trims the stored selection to names that exist in the current rows
// and scope. With Miete and Auto selected and only Miete and Essen available, Miete remains. The
// trimmed list is stored, so Auto does not come back by itself when the period is changed back.
std::vector<reporting::CategorySummaryRow> ReportsTab::selected_chart_rows() {
    const QStringList available = available_chart_category_names();
    if (selected_chart_categories) {
        QStringList kept;
        for (const QString& name : *selected_chart_categories) {
            if (available.contains(name)) kept << name;
        }
        // A selection of which nothing is left becomes no selection at all, so the chart falls
        // back to the available categories instead of staying empty.
        if (kept.isEmpty())
            selected_chart_categories.reset();
        else
            selected_chart_categories = kept;
    }
    return export_service::filter_chart_rows(current_summary_rows, current_chart_scope(), selected_chart_categories);
}

void ReportsTab::choose_chart_categories() {
    const QStringList available = available_chart_category_names();
    if (available.isEmpty()) {
        prompts::information(this, QStringLiteral("Keine Daten"),
                             QStringLiteral("Im gewählten Zeitraum sind keine Kategorien mit Beträgen vorhanden."));
        return;
    }
    CategorySelectionDialog dialog(available, selected_chart_categories, this);
    // Leaving the dialog without accepting keeps the earlier selection and the chart as they are.
    if (prompts::exec_dialog(dialog) != QDialog::Accepted) return;
    selected_chart_categories = dialog.selected_names();
    update_chart();
}

void ReportsTab::reset_chart_categories() {
    selected_chart_categories.reset();
    update_chart();
}

// The row count, kind and labels no longer influence the size. The canvas pointer is tested on
// behalf of the whole chart area: chart_container must exist whenever chart_canvas does.
void ReportsTab::_apply_chart_size(int, const QString&, const QStringList&) {
    if (!chart_canvas) return;
    // The canvas fills the visible area; bar rows beyond its height are combined by
    // the layout, so the size no longer grows with the rows or the label length.
    chart_canvas->setMinimumSize(CHART_MIN_WIDTH, CHART_MIN_HEIGHT);
    chart_container->setMinimumSize(CHART_MIN_WIDTH, CHART_MIN_HEIGHT);
    chart_container->updateGeometry();
}

void ReportsTab::_position_chart_scroll(const QString&) {
    if (!chart_scroll) return;
    // Only a chart area below the minimum size scrolls; it starts at the top left.
    chart_scroll->horizontalScrollBar()->setValue(0);
    chart_scroll->verticalScrollBar()->setValue(0);
}

// A zero timer runs once control is back in the event loop, after the calling method has finished
// its changes to the chart area. Passing this as context drops the call if the tab is destroyed
// before then.
void ReportsTab::schedule_chart_scroll(const QString& chart_kind) {
    QTimer::singleShot(0, this, [this, chart_kind] { _position_chart_scroll(chart_kind); });
}

// The lists belong together by index and labels sets the length: a missing amount or count becomes
// 0, and a missing kind becomes an empty string, for which the tooltip goes by the sign. The input
// is stored before show_legend() runs, because that method reads nothing else.
void ReportsTab::update_chart_category_list(const QStringList& labels, const std::vector<double>& amounts,
                                            const std::vector<int>& booking_counts, const QString& chart_kind,
                                            const QStringList& colors, const QStringList& kinds) {
    legend_input = {labels, amounts, booking_counts, chart_kind, colors};
    const double total = absolute_sum(amounts);
    legend_tooltips.clear();
    for (int i = 0; i < labels.size(); ++i) {
        legend_tooltips << chart_legend_tooltip(labels.at(i), i < int(amounts.size()) ? amounts[size_t(i)] : 0.0,
                                                i < int(booking_counts.size()) ? booking_counts[size_t(i)] : 0, total,
                                                kinds.value(i));
    }
    show_legend();
}

// Builds the legend from legend_input and records the viewport width it was built for. Names are
// measured in bold, as the table shows them; an unset shorten leaves them whole.
void ReportsTab::show_legend() {
    const LegendInput& in = legend_input;
    legend_width = chart_list_browser->viewport()->width();
    std::function<QString(const QString&)> shorten;
    // A legend not on screen has no width yet: it keeps the whole names until it is laid out.
    if (chart_list_browser->isVisible() && !in.labels.isEmpty()) {
        const QFontMetrics plain(chart_list_browser->font());
        QFont bold_font = chart_list_browser->font();
        bold_font.setBold(true);
        const QFontMetrics bold(bold_font);
        int widest_amount = 0;
        for (double amount : in.amounts)
            widest_amount = std::max(widest_amount, bold.horizontalAdvance(formatting::format_euro(amount)));
        // No share can be wider than this text, since each amount is part of the absolute total.
        // The next line reserves room for a row number of two digits.
        const int share = plain.horizontalAdvance(QStringLiteral("100,0 %"));
        const int number = bold.horizontalAdvance(QStringLiteral("00. "));
        // Strip, cell paddings, the frame and a scroll bar that may appear.
        const int room = legend_width - 8 - 12 - 8 - 16 - 24 - share - widest_amount - number;
        // With a legend width of 400, the fixed parts take 68; if share, amount and number need
        // 50, 80 and 25, the name gets 177 pixels. In a very narrow legend the room can turn
        // negative, so at least four average characters are kept. The metrics and the room are
        // captured by value, which keeps the function independent of this block.
        shorten = [bold, room](const QString& name) {
            return bold.elidedText(name, Qt::ElideRight, std::max(room, bold.averageCharWidth() * 4));
        };
    }
    show_legend_html(chart_legend_html(in.labels, in.amounts, in.booking_counts, in.chart_kind, in.colors, shorten));
}

// The event position must be in viewport coordinates, as cursorForPosition() expects. The heading
// and the message for an empty chart lie outside any table, so they give row -1 and hide the
// tooltip. The result is true in either case.
bool ReportsTab::show_legend_tooltip(QHelpEvent* event) {
    const QTextCursor cursor = chart_list_browser->cursorForPosition(event->pos());
    const QTextTable* table = cursor.currentTable();
    const int row = table ? table->cellAt(cursor).row() : -1;
    if (row < 0 || row >= legend_tooltips.size()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QToolTip::showText(event->globalPos(), legend_tooltips.at(row), chart_list_browser);
    return true;
}

// Skips setHtml() when the same text is already shown, since setting it again would lose the
// reader's scroll position and text selection. Equal markup alone is not enough: a replaced
// document or a changed revision means that something else has altered the content.
void ReportsTab::show_legend_html(const QString& html) {
    const QTextDocument* document = chart_list_browser->document();
    // Only text this tab set, untouched since, counts as shown.
    if (document == shown_legend_document && document->revision() == shown_legend_revision &&
        html == shown_legend_html) {
        return;
    }
    chart_list_browser->setHtml(html);
    // Document and revision are read after setHtml(), because setting the text changes the
    // revision. Values taken before it would never match on the next call.
    shown_legend_html = html;
    shown_legend_document = chart_list_browser->document();
    shown_legend_revision = shown_legend_document->revision();
}

void ReportsTab::update_chart() {
    if (!chart_canvas || !chart_box) return;
    // Runs before anything else is read, because it may also trim or drop the stored selection.
    const std::vector<reporting::CategorySummaryRow> rows = selected_chart_rows();
    const QString kind = current_chart_kind();
    const QString scope_label = export_service::chart_scope_label(current_chart_scope());
    const std::optional<QString> date_from = current_date_from();
    const std::optional<QString> date_to = current_date_to();
    const QString period_text = formatting::make_period_text(date_from ? QVariant(*date_from) : QVariant(),
                                                             date_to ? QVariant(*date_to) : QVariant());
    // Comes before the check for rows, so the table disappears even when there is nothing to draw.
    table_box->setVisible(false);
    chart_box->setTitle(QStringLiteral("Diagramm"));

    export_service::ChartInput chart;
    chart.pie = kind == QLatin1String("pie");
    chart.variant = export_service::ChartVariant::Screen;

    if (rows.empty()) {
        chart_list_box->setTitle(QStringLiteral("Kategorien im Diagramm"));
        show_legend_html(QStringLiteral("<p>Keine Kategorien für das Diagramm vorhanden.</p>"));
        chart_title_label->setText(QStringLiteral("Keine Diagrammdaten verfügbar"));
        chart_subtitle_label->setText(QStringLiteral("Bitte Zeitraum, Inhalt oder Kategorienauswahl prüfen."));
        chart_hint_label->setText(QStringLiteral("Diagramm: keine darstellbaren Werte im gewählten Zeitraum."));
        // The chart has no labels or totals at this point; handing it over removes the previous
        // drawing, which would otherwise stay beside the message.
        chart_canvas->set_chart(chart);
        chart_canvas->setAccessibleDescription(chart_title_label->text());
        schedule_chart_scroll(kind);
        return;
    }

    QStringList labels;
    QStringList kinds;
    std::vector<double> totals;
    std::vector<int> counts;
    double sum = 0;
    for (const reporting::CategorySummaryRow& row : rows) {
        labels << summary_name(row);
        kinds << row.category_kind;
        totals.push_back(row.total_amount);
        counts.push_back(row.booking_count);
        // This sum keeps the signs, unlike the total behind the shares: 300 and -100 show 200 as
        // Summe, while the shares refer to 400. It is rounded to cents below because adding
        // doubles can leave tiny remainders.
        sum += row.total_amount;
    }
    _apply_chart_size(int(rows.size()), kind, labels);
    chart_title_label->setText(chart.pie ? QStringLiteral("Tortendiagramm") : QStringLiteral("Balkendiagramm"));
    chart_subtitle_label->setText(
        QStringLiteral("%1 · %2 · Summe: %3 · Zeitraum: %4")
            .arg(scope_label,
                 formatting::count_text(qint64(rows.size()), QStringLiteral("Kategorie"), QStringLiteral("Kategorien")),
                 formatting::format_euro(formatting::round_cents(sum)), period_text));
    chart_list_box->setTitle(QStringLiteral("Legende und Werte"));
    if (chart.pie) {
        chart_hint_label->setText(
            QStringLiteral("Diagramm: Tortendiagramm für ") + scope_label +
            QStringLiteral(". Links sehen Sie dieselben Farben wie im Diagramm, dazu Buchungszahl, Betrag und "
                           "Prozentanteil. Die linke Legende enthält bereits alle Werte inklusive Farben, Beträgen "
                           "und Prozentanteilen."));
    } else {
        chart_hint_label->setText(
            QStringLiteral("Diagramm: Balkendiagramm für ") + scope_label +
            QStringLiteral(". Lange Kategorienamen werden im Diagramm gekürzt; links steht immer der vollständige "
                           "Name mit Buchungszahl und Betrag. Das Diagramm passt sich der Fläche an; bei vielen "
                           "Kategorien werden die kleineren zu „Weitere Kategorien“ zusammengefasst und nur die "
                           "wichtigsten Balkenwerte direkt im Diagramm gezeigt, damit Beschriftungen sich nicht "
                           "überlagern. Ausgaben sind rot, Einnahmen grün."));
    }
    chart.labels = labels;
    chart.totals = totals;
    // The colours are derived from the chart input, so kind, labels and totals must be set before
    // this call. The legend receives this list to match the drawing.
    const QStringList colors = export_service::chart_colors(chart);
    update_chart_category_list(labels, totals, counts, kind, colors, kinds);
    chart_canvas->set_chart(chart);
    // Reuses the title and subtitle just set, so a screen reader hears the same scope, sum and
    // period that are on screen.
    chart_canvas->setAccessibleDescription(chart_description(
        chart_title_label->text() + QStringLiteral(", ") + chart_subtitle_label->text(), labels, totals));
    schedule_chart_scroll(kind);
}
