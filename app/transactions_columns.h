#pragma once
// The columns of the bookings table: keys, headers, what each cell shows and
// sorts by, and the stored layout (hidden columns, order, widths) as JSON in
// the settings table.
#include "app/reporting/transaction_rows.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <vector>

namespace transactions_columns {

struct Column {
    QString key;     // field of TransactionRow and name in the stored layout
    QString header;  // header label and entry of the columns menu
};

// Position in this list = logical column index; the ID column is always 0.
extern const std::vector<Column> COLUMNS;

// The "Standardansicht" of the columns menu: what a user reads first (dates,
// amount, category) at the front, the rarely read IBAN and BIC hidden. It is
// also the first layout, until the user stores one; "Spaltenreihenfolge
// zurücksetzen" brings back the table order above.
inline const QStringList STANDARD_VIEW_ORDER = {QStringLiteral("id"),
                                                QStringLiteral("account_name"),
                                                QStringLiteral("booking_date"),
                                                QStringLiteral("value_date"),
                                                QStringLiteral("amount"),
                                                QStringLiteral("category_name"),
                                                QStringLiteral("party_name"),
                                                QStringLiteral("party_iban"),
                                                QStringLiteral("party_bic"),
                                                QStringLiteral("booking_text"),
                                                QStringLiteral("purpose"),
                                                QStringLiteral("currency"),
                                                QStringLiteral("balance_after"),
                                                QStringLiteral("split_count"),
                                                QStringLiteral("manual_changed")};
inline const QStringList STANDARD_VIEW_HIDDEN = {QStringLiteral("party_iban"), QStringLiteral("party_bic")};

inline const QString COLUMN_SETTING_KEY = QStringLiteral("transactions_hidden_columns");
inline const QString COLUMN_ORDER_SETTING_KEY = QStringLiteral("transactions_column_order");
inline const QString COLUMN_WIDTHS_SETTING_KEY = QStringLiteral("transactions_column_widths");

int column_count();
// Logical index of a key; -1 for an unknown key.
int column_index(const QString& key);
QStringList column_keys();
QStringList column_headers();

// Texts derived while sorting. Many texts repeat (accounts, currencies,
// categories, booking texts): folding each distinct text once saves time.
class TextCache {
public:
    QString fold(const QString& value);  // text::case_fold
private:
    QHash<QString, QString> folded_;
};

// What a cell shows.
QString cell_text(const reporting::TransactionRow& row, int column);
// The hidden key a cell sorts by (see widgets::sort_key_less).
QVariant sort_key(const reporting::TransactionRow& row, int column, TextCache* cache = nullptr);
// Amounts are right-aligned.
bool align_right(int column);
// The widest a column is fitted to its texts, in average characters; 0: no limit.
// Longer texts are elided there and shown whole in the tooltip, so one long
// purpose neither pushes amount and category off the screen nor makes the
// widths jump from import to import.
int fitted_width_limit(int column);

// The same order as sort_key, without a QVariant per cell: a column sorts by
// an integer, a number, a text as stored or a text folded (text::case_fold).
enum class SortKind { integer, real, text, folded_text };
SortKind sort_kind(int column);
qint64 sort_integer(const reporting::TransactionRow& row, int column);
double sort_real(const reporting::TransactionRow& row, int column);
// The text of a text column before folding; empty where the row has none.
const QString& sort_text(const reporting::TransactionRow& row, int column);

// ---- stored layout ---------------------------------------------------------
// Parse a stored text; anything unreadable or of the wrong JSON form gives
// an empty result.
QStringList parse_key_list(const QVariant& stored);
std::map<QString, int> parse_widths(const QVariant& stored);

// Stored keys that are column keys (first occurrence, stored order), then
// the missing columns in table order. Empty stored list -> empty result.
QStringList target_order(const QStringList& stored_keys);

QString dump_key_list(const QStringList& keys);
// One member per column, in table order; widths[i] belongs to COLUMNS[i].
QString dump_widths(const std::vector<int>& widths);

// ---- the layout in the settings table -------------------------------------
// The stored order as target_order gives it; empty when none is stored.
QStringList load_column_order();
void save_column_order(const QStringList& keys);
// The stored width per key (see parse_widths); empty when none is stored.
std::map<QString, int> load_column_widths();
// One width per column, in table order (0 for a hidden column).
void save_column_widths(const std::vector<int>& widths);
// Stores one column's width; the others keep what is stored (0 where nothing is).
void save_column_width(int column, int width);
QStringList load_hidden_columns();
void save_hidden_columns(const QStringList& keys);

}  // namespace transactions_columns
