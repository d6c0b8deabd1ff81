/*
 * Shrinks a table's columns to its viewport in two passes. Columns first take their content width;
 * if the sum is too wide, the other visible columns drop to their cell width, left to right, until
 * it fits. Only then does the elastic column yield. An event filter on the viewport repeats this
 * on every resize.
 */
#include "app/ui/main_window/column_fit.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>

namespace {

// Narrower than this a name says nothing any more.
constexpr int ELASTIC_FLOOR = 96;
// Room for the sort indicator and the padding of the style sheet's header sections.
constexpr int FIGURE_SLACK = 8;

class ColumnFitter : public QObject {
public:
    ColumnFitter(QTableView* table, int elastic) : QObject(table), table_(table), elastic_(elastic) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) fit_columns_to_view(table_, elastic_);
        return QObject::eventFilter(watched, event);
    }

private:
    QTableView* table_;
    int elastic_;
};

}  // namespace

void fit_columns_to_view(QTableView* table, int elastic_column) {
    QHeaderView* header = table->horizontalHeader();
    const int columns = header->count();
    if (columns == 0 || elastic_column < 0 || elastic_column >= columns) return;
    table->resizeColumnsToContents();
    const int room = table->viewport()->width();
    int total = 0;
    for (int c = 0; c < columns; ++c) {
        if (!header->isSectionHidden(c)) total += header->sectionSize(c);
    }
    // A viewport without width gives nothing to fit against, so the content widths stay.
    if (total <= room || room <= 0) return;
    // Headers give way first: a figure column shrinks to its widest cell, its header elides.
    for (int c = 0; c < columns && total > room; ++c) {
        if (c == elastic_column || header->isSectionHidden(c)) continue;
        // The cast is needed because QTableView redeclares sizeHintForColumn as protected, while
        // it is public in QAbstractItemView.
        const int cells = std::max(static_cast<const QAbstractItemView*>(table)->sizeHintForColumn(c) + FIGURE_SLACK,
                                   header->minimumSectionSize());
        if (cells < header->sectionSize(c)) {
            total -= header->sectionSize(c) - cells;
            header->resizeSection(c, cells);
        }
    }
    if (total <= room) return;
    const int elastic = header->sectionSize(elastic_column);
    // With total 500, room 420 and elastic 200 this gives 120. With room 350 it would be 50, so
    // the floor of 96 holds and the table stays wider than its viewport.
    const int wanted = std::max(ELASTIC_FLOOR, elastic - (total - room));
    if (wanted < elastic) header->resizeSection(elastic_column, wanted);
}

void keep_columns_fitted(QTableView* table, int elastic_column) {
    table->setTextElideMode(Qt::ElideRight);
    table->viewport()->installEventFilter(new ColumnFitter(table, elastic_column));
    fit_columns_to_view(table, elastic_column);
}
