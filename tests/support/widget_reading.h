#pragma once
// Reading what widgets show: any table of the application (item tables and
// model tables alike) through its model, as the view reads it, and the entries
// of a combo box.
#include <QAbstractItemModel>
#include <QComboBox>
#include <QStringList>
#include <QTableView>

namespace widget_reading {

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

// The texts of one column, top to bottom.
inline QStringList column_texts(const QTableView* table, int column) {
    QStringList out;
    for (int r = 0; r < row_count(table); ++r) out << text_at(table, r, column);
    return out;
}

// First row whose cell in `column` reads exactly `text`; -1 if none.
inline int row_with(const QTableView* table, int column, const QString& text) {
    for (int r = 0; r < row_count(table); ++r) {
        if (text_at(table, r, column) == text) return r;
    }
    return -1;
}

// Row whose first column shows the id; -1 if none.
inline int row_with_id(const QTableView* table, qint64 id) { return row_with(table, 0, QString::number(id)); }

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

inline QStringList combo_texts(const QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    return out;
}

}  // namespace widget_reading
