#pragma once
// Reading any table of the application (item tables and model tables alike)
// through its model, as the view reads it.
#include <QAbstractItemModel>
#include <QStringList>
#include <QTableView>

namespace table_reading {

inline QString text_at(const QTableView* table, int row, int column) {
    return table->model()->index(row, column).data().toString();
}

inline int row_count(const QTableView* table) { return table->model()->rowCount(); }

// Every cell's text, row by row.
inline QStringList cell_texts(const QTableView* table) {
    QStringList out;
    const QAbstractItemModel* model = table->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        for (int c = 0; c < model->columnCount(); ++c) out << model->index(r, c).data().toString();
    }
    return out;
}

// First row whose cell in `column` reads exactly `text`; -1 if none.
inline int row_with(const QTableView* table, int column, const QString& text) {
    for (int r = 0; r < row_count(table); ++r) {
        if (text_at(table, r, column) == text) return r;
    }
    return -1;
}

// First row with a cell containing `text`; -1 if none.
inline int row_containing(const QTableView* table, const QString& text) {
    const QAbstractItemModel* model = table->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        for (int c = 0; c < model->columnCount(); ++c) {
            if (model->index(r, c).data().toString().contains(text)) return r;
        }
    }
    return -1;
}

}  // namespace table_reading
