/*
 * Lets the user rearrange the panels of the Reports tab by dragging, and keeps their order and
 * widths. A press in a panel's title area arms a drag, a long enough move starts it with the
 * panel's key as text, and the panel under the drop emits panelDropped. ReportsTab answers by
 * moving the boxes inside report_splitter and then storing order and widths. The splitter itself
 * holds the current order; _report_panel_boxes maps keys to boxes and has to be filled before
 * insert_panels() runs.
 */
#include "app/ui/main_window/reports_panels.h"
#include "app/ui/main_window/reports_tables.h"
#include "app/ui/main_window/column_fit.h"

#include "app/ui/guarded_slots.h"
#include "app/ui/main_window/reports_chart.h"
#include "app/ui/main_window/reports_tab.h"
#include "app/ui/main_window/widgets.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

// The key identifies the box in three places: its object name, the text of its drags and the tab's
// map of panels. It has to be the same string in all of them.
DraggableGroupBox::DraggableGroupBox(const QString& key, const QString& title, QWidget* parent)
    : QGroupBox(title, parent), panel_key(key) {
    setObjectName(QStringLiteral("report_panel_%1").arg(key));
    setAcceptDrops(true);
}

// Just the height counts, so the whole width of the box can be grabbed: y = 32 still hits, y = 33
// does not.
bool DraggableGroupBox::_title_hit(const QPoint& pos) { return pos.y() <= 32; }

// With own key "budget", the text "report-panel:chart" gives "chart"; "report-panel:budget" and
// text without the prefix give nothing. The bare prefix gives an empty key, which still counts as
// a value, so callers that need a real key test for that too. Whether the key belongs to an
// existing panel is checked later, in reorder_report_panels().
std::optional<QString> DraggableGroupBox::dragged_key(const QString& mime_text, const QString& own_key) {
    if (!mime_text.startsWith(REPORT_PANEL_MIME_PREFIX)) return std::nullopt;
    // The prefix ends with the first colon of the text, so a further colon inside a key would stay
    // part of the key.
    const QString key = mime_text.mid(mime_text.indexOf(QLatin1Char(':')) + 1);
    if (key == own_key) return std::nullopt;
    return key;
}

void DraggableGroupBox::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && _title_hit(pos)) {
        _drag_start_pos = pos;
    } else {
        // A press below the title or with another button drops an older start point; otherwise a
        // later move with the left button held could start a drag from there.
        _drag_start_pos.reset();
    }
    QGroupBox::mousePressEvent(event);
}

void DraggableGroupBox::mouseMoveEvent(QMouseEvent* event) {
    // During a move, buttons() tells which buttons are held down, while button() is empty for move
    // events.
    if (!(event->buttons() & Qt::LeftButton) || !_drag_start_pos) {
        QGroupBox::mouseMoveEvent(event);
        return;
    }
    // Horizontal and vertical travel are added up: with a start distance of 10, moving 4 right and
    // 5 down gives 9 and is still a click, one pixel more begins the drag.
    if ((event->position().toPoint() - *_drag_start_pos).manhattanLength() < QApplication::startDragDistance()) {
        QGroupBox::mouseMoveEvent(event);
        return;
    }
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData();
    mime->setText(REPORT_PANEL_MIME_PREFIX + panel_key);
    // The drag takes ownership of the mime data, and Qt disposes of the drag object after the
    // operation, so neither is deleted here.
    drag->setMimeData(mime);
    // Returns when the drag has ended. A drop on a sibling panel has been handled by then, so this
    // box may already sit at another place in the splitter. Clearing the start point afterwards
    // means that the next drag needs a new press.
    drag->exec(Qt::MoveAction);
    _drag_start_pos.reset();
}

// Qt sends the later move and drop events to a widget that has accepted the enter event. Over its
// own source the box does not accept, so a panel cannot be dropped onto itself.
void DraggableGroupBox::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasText() && dragged_key(event->mimeData()->text(), panel_key)) {
        event->acceptProposedAction();
        return;
    }
    QGroupBox::dragEnterEvent(event);
}

// Repeats the test of dragEnterEvent(), so that the cursor shows the same answer while the drag
// moves across the box.
void DraggableGroupBox::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasText() && dragged_key(event->mimeData()->text(), panel_key)) {
        event->acceptProposedAction();
        return;
    }
    QGroupBox::dragMoveEvent(event);
}

void DraggableGroupBox::dropEvent(QDropEvent* event) {
    if (event->mimeData()->hasText()) {
        const std::optional<QString> key = dragged_key(event->mimeData()->text(), panel_key);
        // An empty key passes the enter and move checks, because the optional does hold a value;
        // it is turned away here. The signal names the dragged panel first and this box, the
        // target, second.
        if (key && !key->isEmpty()) {
            emit panelDropped(*key, panel_key);
            event->acceptProposedAction();
            return;
        }
    }
    QGroupBox::dropEvent(event);
}

// ---- the Reports tab's panel area ----------------------------------------------

namespace {

// Shared by the saving of the order and of the widths, so that both go under the same action name.
const QString PANEL_LAYOUT_ACTION = QStringLiteral("Anordnung der Bereiche speichern");

const QString PANEL_TOOLTIP = QStringLiteral(
    "Mit gedrückter linker Maustaste am Titel ziehen, um dieses Feld links, mittig oder rechts anzuordnen.");

DraggableGroupBox* make_panel(const QString& key, const QString& title, QWidget* parent) {
    auto* box = new DraggableGroupBox(key, title, parent);
    box->setContentsMargins(4, 0, 4, 0);
    box->setToolTip(PANEL_TOOLTIP);
    return box;
}

}  // namespace

// The order of the steps matters: the boxes are built and entered in the map, then connected, then
// inserted by key. The default order set here stands until apply_saved_report_panel_layout()
// replaces it with the stored one.
void ReportsTab::build_panels(QVBoxLayout* layout) {
    report_splitter = new QSplitter(Qt::Horizontal, content);
    report_splitter->setObjectName(QStringLiteral("reports_panel_splitter"));
    report_splitter->setChildrenCollapsible(false);
    report_splitter->setHandleWidth(18);
    report_splitter->setStyleSheet(QStringLiteral("QSplitter::handle { background: transparent; }"));

    // The map key has to equal the key that the builder gives its box: insert_panels() looks boxes
    // up by map key, while current_report_panel_order() reads panel_key back from the box.
    _report_panel_boxes[QStringLiteral("legend")] = build_legend_panel();
    _report_panel_boxes[QStringLiteral("chart")] = build_chart_panel();
    _report_panel_boxes[QStringLiteral("budget")] = build_budget_panel();
    for (auto& [key, box] : _report_panel_boxes) {
        connect(box, &DraggableGroupBox::panelDropped, this, &ReportsTab::on_panel_dropped);
    }
    insert_panels(reports_view::DEFAULT_PANEL_ORDER);
    // Extra height of the tab goes to the panels, so that the chart area shows more of the chart.
    layout->addWidget(report_splitter, 1);
}

DraggableGroupBox* ReportsTab::build_legend_panel() {
    chart_list_box = make_panel(QStringLiteral("legend"), QStringLiteral("Legende und Werte"), report_splitter);
    chart_list_box->setMinimumWidth(reports_view::readable_panel_width(QStringLiteral("legend")));
    auto* inner = new QVBoxLayout(chart_list_box);
    inner->setContentsMargins(2, 8, 2, 4);
    chart_list_browser = new QTextBrowser(chart_list_box);
    chart_list_browser->setObjectName(QStringLiteral("reports_legend_browser"));
    chart_list_browser->setReadOnly(true);
    chart_list_browser->setOpenLinks(false);
    chart_list_browser->setOpenExternalLinks(false);
    chart_list_browser->setMinimumHeight(160);
    chart_list_browser->setAccessibleName(QStringLiteral("Legende und Werte"));
    // Resize and tooltip events of a text browser arrive at its viewport, not at the browser.
    // ReportsTab::eventFilter() uses them to lay the legend out again for a new width and to show
    // its tooltips.
    chart_list_browser->viewport()->installEventFilter(this);
    // Names wrap at blanks only; a narrow panel never splits a word.
    chart_list_browser->setWordWrapMode(QTextOption::WordWrap);
    chart_list_browser->setFrameShape(QFrame::NoFrame);
    chart_list_browser->document()->setDocumentMargin(2);
    chart_list_browser->setStyleSheet(
        QStringLiteral("QTextBrowser { border: none; background: transparent; padding: 0px; }"));
    // A default style sheet affects HTML that is set afterwards, so it is in place before the
    // legend receives its first content.
    chart_list_browser->document()->setDefaultStyleSheet(QStringLiteral("body { line-height: 135%; }"));
    inner->addWidget(chart_list_browser);
    return chart_list_box;
}

DraggableGroupBox* ReportsTab::build_chart_panel() {
    chart_box = make_panel(QStringLiteral("chart"), QStringLiteral("Diagramm"), report_splitter);
    chart_box->setMinimumWidth(reports_view::readable_panel_width(QStringLiteral("chart")));
    auto* inner = new QVBoxLayout(chart_box);
    inner->setContentsMargins(14, 12, 14, 12);
    inner->setSpacing(6);
    chart_title_label = new QLabel(chart_box);
    chart_title_label->setObjectName(QStringLiteral("reports_chart_title_label"));
    chart_title_label->setAlignment(Qt::AlignCenter);
    chart_title_label->setWordWrap(true);
    // Plain text keeps characters such as "<" or "&" in a title from being read as markup.
    chart_title_label->setTextFormat(Qt::PlainText);
    QFont title_font = chart_title_label->font();
    title_font.setBold(true);
    title_font.setPointSize(12);
    chart_title_label->setFont(title_font);
    inner->addWidget(chart_title_label);
    chart_subtitle_label = new QLabel(chart_box);
    chart_subtitle_label->setObjectName(QStringLiteral("reports_chart_subtitle_label"));
    chart_subtitle_label->setAlignment(Qt::AlignCenter);
    chart_subtitle_label->setWordWrap(true);
    chart_subtitle_label->setTextFormat(Qt::PlainText);
    chart_subtitle_label->setStyleSheet(QStringLiteral("color: #5B6B80; font-size: 10pt;"));
    inner->addWidget(chart_subtitle_label);

    chart_scroll = new QScrollArea(chart_box);
    chart_scroll->setObjectName(QStringLiteral("reports_chart_scroll"));
    // The chart follows the visible area (see ChartCanvas); scroll bars only below its minimum size.
    chart_scroll->setWidgetResizable(true);
    chart_scroll->setAlignment(Qt::AlignCenter);
    chart_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chart_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chart_scroll->setMinimumHeight(CHART_MIN_HEIGHT + 4);
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns it together with the canvas.
    chart_container = new QWidget();
    chart_container->setObjectName(QStringLiteral("reports_chart_container"));
    auto* container_layout = new QVBoxLayout(chart_container);
    container_layout->setContentsMargins(0, 0, 0, 0);
    chart_canvas = new ChartCanvas(chart_container);
    container_layout->addWidget(chart_canvas);
    // The resizable scroll area stretches the container with the view but not below this size;
    // from there on the scroll bars appear.
    chart_container->setMinimumSize(CHART_MIN_WIDTH, CHART_MIN_HEIGHT);
    chart_scroll->setWidget(chart_container);
    inner->addWidget(chart_scroll, 1);
    return chart_box;
}

DraggableGroupBox* ReportsTab::build_budget_panel() {
    budget_box = make_panel(QStringLiteral("budget"), QStringLiteral("Aktueller Budget-Stand"), report_splitter);
    budget_box->setMinimumWidth(reports_view::readable_panel_width(QStringLiteral("budget")));
    auto* inner = new QVBoxLayout(budget_box);
    inner->setContentsMargins(0, 6, 0, 0);
    budget_info_label = new QLabel(budget_box);
    budget_info_label->setObjectName(QStringLiteral("reports_budget_info_label"));
    budget_info_label->setWordWrap(true);
    budget_info_label->setTextFormat(Qt::PlainText);
    inner->addWidget(budget_info_label);
    budget_table = new QTableWidget(0, 5, budget_box);
    budget_table->setObjectName(QStringLiteral("reports_budget_table"));
    budget_table->setHorizontalHeaderLabels({QStringLiteral("Kategorie"), QStringLiteral("Budget"),
                                             QStringLiteral("Ist"), QStringLiteral("Abweichung"),
                                             QStringLiteral("Typ")});
    widgets::configure_table(budget_table, true, true);
    budget_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    budget_table->verticalHeader()->setVisible(false);
    budget_table->horizontalHeader()->setToolTip(
        QStringLiteral("Spalten können per Drag-and-drop im Tabellenkopf verschoben werden."));
    budget_table->setMinimumHeight(160);
    budget_table->setAccessibleName(QStringLiteral("Aktueller Budget-Stand"));
    keep_service_order(budget_table);
    keep_columns_fitted(budget_table, 0);
    inner->addWidget(budget_table);
    return budget_box;
}

// Inserting a widget that is already in the splitter moves it, so after step i the first i + 1
// places are final. From legend, chart, budget to chart, budget, legend: chart moves to 0, budget
// to 1, and legend is left at 2. An unknown key makes at() throw, so the order may hold known keys
// alone.
void ReportsTab::insert_panels(const QStringList& order) {
    for (int i = 0; i < order.size(); ++i) report_splitter->insertWidget(i, _report_panel_boxes.at(order.at(i)));
    // Stretch factors are addressed by position, hence this second pass once the boxes have their
    // places. The chart's box gets 1 and the others 0, so added width goes to the chart.
    for (int i = 0; i < report_splitter->count(); ++i) {
        const auto* box = qobject_cast<DraggableGroupBox*>(report_splitter->widget(i));
        report_splitter->setStretchFactor(i, box && box->panel_key == QLatin1String("chart") ? 1 : 0);
    }
}

// Reads the order from left to right out of the splitter instead of from a separate list, so it
// cannot disagree with what is on screen.
QStringList ReportsTab::current_report_panel_order() const {
    QStringList order;
    for (int i = 0; i < report_splitter->count(); ++i) {
        if (const auto* box = qobject_cast<DraggableGroupBox*>(report_splitter->widget(i))) order << box->panel_key;
    }
    return order;
}

void ReportsTab::on_panel_dropped(const QString& source_key, const QString& target_key) {
    reorder_report_panels(source_key, target_key);
}

// The dragged panel lands directly left of the target. With legend, chart, budget, dropping budget
// on legend leaves legend, chart after the removal, finds legend at 0 and gives budget, legend,
// chart.
void ReportsTab::reorder_report_panels(const QString& source_key, const QString& target_key) {
    QStringList order = current_report_panel_order();
    // The keys come from drag text, so a key that names no panel in the splitter is ignored here,
    // before insert_panels() could throw on it.
    if (source_key == target_key || !order.contains(source_key) || !order.contains(target_key)) return;
    order.removeAll(source_key);
    // The target is looked up after the removal, since taking out a panel to its left shifts it by
    // one.
    order.insert(order.indexOf(target_key), source_key);
    insert_panels(order);
    // The panels are already moved on screen at this point and stay so if storing fails; in that
    // case the widths are not stored either, because they would belong to an order that was not
    // saved.
    if (!guarded_slots::run(this, PANEL_LAYOUT_ACTION, [&] { reports_view::save_panel_order(order); })) return;
    save_report_splitter_sizes();
}

// Order before widths: the widths are matched to panels by position, so applying them first would
// judge them against the wrong panels.
void ReportsTab::apply_saved_report_panel_layout() {
    insert_panels(reports_view::load_panel_order());
    apply_saved_report_splitter_sizes();
}

// sizes() lists the widths from left to right without keys, so they make sense just together with
// the stored order.
void ReportsTab::save_report_splitter_sizes() {
    guarded_slots::run(this, PANEL_LAYOUT_ACTION, [&] { reports_view::save_splitter_sizes(report_splitter->sizes()); });
}

// Passes the present order along, so that the width at each position is measured against the
// minimum of the panel that sits there. Also runs when the page changes its width.
void ReportsTab::apply_saved_report_splitter_sizes() {
    // Widths stored from a larger window or a narrower drag are raised to readable ones.
    report_splitter->setSizes(
        reports_view::readable_panel_sizes(reports_view::load_splitter_sizes(), current_report_panel_order()));
}
