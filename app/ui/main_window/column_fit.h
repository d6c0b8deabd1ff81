#pragma once
// Tables in narrow panels: every column stays in view. Figures keep the width
// of their widest cell; the one text column (a name) gives up what is
// missing, down to a floor, and elides with the whole text in its tooltip.
class QTableView;

// Fits the columns once, from the cells now shown. Without a need to shrink,
// each column is as wide as its content and header.
void fit_columns_to_view(QTableView* table, int elastic_column);
// Fits now and again whenever the table's visible width changes.
void keep_columns_fitted(QTableView* table, int elastic_column);
