/*
 * Places the items left to right and starts a further line when the next one would cross the right
 * edge. One routine, arrange(), both measures and places, so the height reported to Qt for a width
 * and the geometry applied later rest on the same line breaks. The layout owns the items added to
 * it and deletes those still in its list when it is destroyed.
 */
#include "app/ui/main_window/button_flow_layout.h"

#include <QWidget>

#include <algorithm>

ButtonFlowLayout::ButtonFlowLayout(QWidget* parent, int spacing) : QLayout(parent), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// takeAt(0) returns null once the list is empty, which ends the loop.
ButtonFlowLayout::~ButtonFlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void ButtonFlowLayout::addItem(QLayoutItem* item) { items_.append(item); }
int ButtonFlowLayout::count() const { return int(items_.size()); }
// value() gives null for an index out of range, which is how Qt finds the end of a layout.
QLayoutItem* ButtonFlowLayout::itemAt(int index) const { return items_.value(index); }

QLayoutItem* ButtonFlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

Qt::Orientations ButtonFlowLayout::expandingDirections() const { return {}; }
bool ButtonFlowLayout::hasHeightForWidth() const { return true; }
// The height of 0 does no harm: arrange() reads only the left, top and right edges of the area.
int ButtonFlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize ButtonFlowLayout::minimumSize() const {
    // As narrow as the widest button: everything else may wrap.
    QSize size;
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize ButtonFlowLayout::sizeHint() const {
    // One row, as wide as all buttons side by side.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        if (width > 0) width += spacing_;
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void ButtonFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int ButtonFlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    // First the lines: which item goes on which line, and each line's height.
    struct Placed {
        QLayoutItem* item;
        int line;
        int x;
    };
    QList<Placed> placed;
    QList<int> line_heights{0};
    int x = area.x();
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        // right() is the last pixel inside, hence the + 1. With a width of 200 and spacing 12, a
        // second button of 100 would span 112 to 212 and wraps. The first test keeps an item wider
        // than the area from leaving an empty line above it.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            line_heights << 0;
        }
        placed.append({item, int(line_heights.size()) - 1, x});
        line_heights.last() = std::max(line_heights.last(), hint.height());
        x += hint.width() + spacing_;
    }
    int total = 0;
    QList<int> line_tops;
    for (int h : line_heights) {
        line_tops << area.y() + total;
        total += h + spacing_;
    }
    // The loop also added spacing below the last line; without items this brings the total back to
    // 0.
    total -= spacing_;
    if (apply) {
        // Items of different heights (the small "?" button) are centred on their line.
        for (const Placed& p : placed) {
            const QSize hint = p.item->sizeHint();
            // A 20 pixel item on a 32 pixel line moves down by 6.
            const int offset = (line_heights[p.line] - hint.height()) / 2;
            p.item->setGeometry(QRect(QPoint(p.x, line_tops[p.line] + offset), hint));
        }
    }
    const QMargins m = contentsMargins();
    return total + m.top() + m.bottom();
}
