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
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

QString esc(const QString& s) { return s.toHtmlEscaped(); }

// A figure never breaks across lines: its blanks become non-breaking.
QString unbroken(const QString& s) { return esc(s).replace(QLatin1Char(' '), QStringLiteral("&nbsp;")); }

QString badge_for(double amount) {
    if (amount > 0) return QStringLiteral("Einnahme");
    if (amount < 0) return QStringLiteral("Ausgabe");
    return QStringLiteral("Neutral");
}

}  // namespace

QString chart_legend_html(const QStringList& labels, const std::vector<double>& amounts,
                          const std::vector<int>& booking_counts, const QString& chart_kind, const QStringList& colors,
                          const QStringList& kinds) {
    if (labels.isEmpty()) return QStringLiteral("<p>Keine Kategorien für das Diagramm vorhanden.</p>");
    double total = 0;
    for (double a : amounts) total += std::abs(a);
    const QString heading =
        chart_kind == QLatin1String("pie") ? QStringLiteral("Tortendiagramm") : QStringLiteral("Balkendiagramm");
    QString html = QStringLiteral(
                       "<div style=\"font-size:12px; font-weight:600; margin-bottom:8px;\">%1 – Legende "
                       "und Werte</div>")
                       .arg(heading);
    for (int i = 0; i < labels.size(); ++i) {
        const double amount = i < int(amounts.size()) ? amounts[size_t(i)] : 0.0;
        const int count = i < int(booking_counts.size()) ? booking_counts[size_t(i)] : 0;
        const QString raw_color = i < colors.size() ? colors.at(i) : QStringLiteral("#999999");
        const QString color = esc(raw_color);
        const QString tint = formatting::_mix_with_white(raw_color, 0.86);
        const QString light = formatting::_mix_with_white(raw_color, 0.96);
        QString share;
        if (total != 0) {
            share = QStringLiteral(" <span style=\"color:#64748B;\">·&nbsp;%1</span>")
                        .arg(unbroken(formatting::format_percent(std::abs(amount) / total * 100.0, 1)));
        }
        // Rich text knows no side borders, radii or shadows on blocks: the card is
        // a bordered table whose first cell is the coloured strip on the left.
        html +=
            QStringLiteral(
                "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"0\" style=\"margin-bottom:10px; "
                "border-style:solid; border-color:#E2E8F0; border-radius:12px; "
                "box-shadow:0 1px 2px rgba(15,23,42,0.06); background-color:%3;\"><tr><td>"
                "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"background-color:%3;\"><tr>"
                "<td width=\"14\" style=\"background-color:%1; border-left:14px solid %1;\"></td>"
                "<td width=\"22\" style=\"padding:10px 8px 10px 12px; vertical-align:middle;\">"
                "<table cellspacing=\"0\" cellpadding=\"0\"><tr><td width=\"22\" height=\"22\" "
                "style=\"background-color:%1; border-radius:6px;\">&nbsp;&nbsp;&nbsp;&nbsp;</td></tr></table>"
                "</td>"
                "<td style=\"padding:10px 4px; vertical-align:middle;\">"
                "<div style=\"font-weight:600; color:#111827;\">"
                "<span style=\"color:%1; font-size:14px;\">●</span> %4. "
                "<span style=\"background-color:%2; padding:4px 8px; border-radius:7px; "
                "border:1px solid #dbe3ee;\">&nbsp;%5&nbsp;</span></div>"
                "<div style=\"margin-top:4px; font-weight:400;\"><span style=\"background-color:%2;\">&nbsp;%6&nbsp;"
                "</span> <span style=\"color:#475569;\">Buchungen:&nbsp;%7</span>%8</div>"
                "</td>"
                "<td align=\"right\" style=\"padding:10px 12px; vertical-align:middle; white-space:nowrap; "
                "font-weight:700; color:#0F172A;\">%9</td>"
                "</tr></table></td></tr></table>")
                .arg(color, tint, light, QString::number(i + 1), esc(labels.at(i)),
                     i < kinds.size() ? esc(formatting::label_kind(kinds.at(i))) : badge_for(amount),
                     QString::number(count), share, unbroken(formatting::format_euro(amount)));
    }
    return html;
}

ChartCanvas::ChartCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chart_canvas"));
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setMinimumSize(CHART_MIN_WIDTH, CHART_MIN_HEIGHT);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ChartCanvas::set_chart(const export_service::ChartInput& chart) {
    chart_ = chart;
    scene_dirty_ = true;
    update();
}

QSizeF ChartCanvas::figure_size_inches() const {
    return {width() / export_service::SCREEN_DPI, height() / export_service::SCREEN_DPI};
}

const export_service::ChartScene& ChartCanvas::scene() const {
    if (scene_dirty_) {
        auto* device = const_cast<ChartCanvas*>(this);
        scene_ = export_service::layout_chart(chart_, QSizeF(width(), height()), export_service::SCREEN_DPI, device);
        scene_dirty_ = false;
    }
    return scene_;
}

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

QString summary_name(const reporting::CategorySummaryRow& row) {
    return row.category_name.isEmpty() ? reporting::NO_CATEGORY_NAME : row.category_name;
}

}  // namespace

QStringList ReportsTab::available_chart_category_names() const {
    QStringList names;
    for (const reporting::CategorySummaryRow& row :
         export_service::filter_chart_rows(current_summary_rows, current_chart_scope(), std::nullopt)) {
        names << summary_name(row);
    }
    return names;
}

std::vector<reporting::CategorySummaryRow> ReportsTab::selected_chart_rows() {
    const QStringList available = available_chart_category_names();
    if (selected_chart_categories) {
        QStringList kept;
        for (const QString& name : *selected_chart_categories) {
            if (available.contains(name)) kept << name;
        }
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
    if (prompts::exec_dialog(dialog) != QDialog::Accepted) return;
    selected_chart_categories = dialog.selected_names();
    update_chart();
}

void ReportsTab::reset_chart_categories() {
    selected_chart_categories.reset();
    update_chart();
}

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

void ReportsTab::schedule_chart_scroll(const QString& chart_kind) {
    QTimer::singleShot(0, this, [this, chart_kind] { _position_chart_scroll(chart_kind); });
}

void ReportsTab::update_chart_category_list(const QStringList& labels, const std::vector<double>& amounts,
                                            const std::vector<int>& booking_counts, const QString& chart_kind,
                                            const QStringList& colors, const QStringList& kinds) {
    show_legend_html(chart_legend_html(labels, amounts, booking_counts, chart_kind, colors, kinds));
}

void ReportsTab::show_legend_html(const QString& html) {
    const QTextDocument* document = chart_list_browser->document();
    // Only text this tab set, untouched since, counts as shown.
    if (document == shown_legend_document && document->revision() == shown_legend_revision &&
        html == shown_legend_html) {
        return;
    }
    chart_list_browser->setHtml(html);
    shown_legend_html = html;
    shown_legend_document = chart_list_browser->document();
    shown_legend_revision = shown_legend_document->revision();
}

void ReportsTab::update_chart() {
    if (!chart_canvas || !chart_box) return;
    const std::vector<reporting::CategorySummaryRow> rows = selected_chart_rows();
    const QString kind = current_chart_kind();
    const QString scope_label = export_service::chart_scope_label(current_chart_scope());
    const std::optional<QString> date_from = current_date_from();
    const std::optional<QString> date_to = current_date_to();
    const QString period_text = formatting::make_period_text(date_from ? QVariant(*date_from) : QVariant(),
                                                             date_to ? QVariant(*date_to) : QVariant());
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
        chart_canvas->set_chart(chart);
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
    const QStringList colors = export_service::chart_colors(chart);
    update_chart_category_list(labels, totals, counts, kind, colors, kinds);
    chart_canvas->set_chart(chart);
    schedule_chart_scroll(kind);
}
