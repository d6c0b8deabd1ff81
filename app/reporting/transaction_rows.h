#pragma once
// Read side of the stored bookings: booking rows for the bookings table,
// report entries (one per booking or split part) and category summaries.
#include <QString>

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace reporting {

// One stored booking as the bookings table lists it.
struct TransactionRow {
    qint64 id = 0;
    qint64 import_id = 0;
    std::optional<qint64> account_id;
    QString account_name;  // "Ohne Konto" when there is no usable account name
    std::optional<QString> booking_date;
    std::optional<QString> value_date;
    std::optional<QString> party_name;
    std::optional<QString> party_iban;
    std::optional<QString> party_bic;
    std::optional<QString> booking_text;
    std::optional<QString> purpose;
    double amount = 0.0;
    std::optional<QString> currency;
    std::optional<double> balance_after;
    int manual_changed = 0;
    std::optional<qint64> category_id;  // absent when unset or the category no longer exists
    std::optional<QString> category_kind;
    std::optional<QString> level1_name;
    std::optional<QString> level2_name;
    std::optional<QString> level3_name;
    QString category_path;  // empty without a category
    int split_count = 0;
    QString category_name;  // display text of the category column
};

// One part of a split booking whose category exists.
struct SplitPartRow {
    qint64 id = 0;
    qint64 transaction_id = 0;
    int split_order = 1;
    qint64 category_id = 0;
    double amount = 0.0;
    std::optional<QString> note;
    std::optional<QString> category_kind;
    std::optional<QString> level1_name;
    std::optional<QString> level2_name;
    std::optional<QString> level3_name;
    QString category_path;
};

// One booking, or one part of a split booking: the unit of every evaluation.
struct ReportEntry {
    qint64 transaction_id = 0;
    std::optional<qint64> account_id;
    QString account_name;  // never empty
    std::optional<QString> booking_date;
    double amount = 0.0;
    std::optional<qint64> category_id;
    QString category_kind;  // "neutral" without a category
    std::optional<QString> level1_name;
    std::optional<QString> level2_name;
    std::optional<QString> level3_name;
    QString category_path;
    bool is_split = false;
};

struct CategorySummaryRow {
    QString category_name;
    QString category_kind;
    int booking_count = 0;
    double total_amount = 0.0;  // rounded to cents
    // The gross parts of the total: its positive and its negative entries (bookings or
    // split parts), each rounded to cents, with the bookings that gave them.
    double income_amount = 0.0;
    double expense_amount = 0.0;  // negative
    int income_count = 0;
    int expense_count = 0;
};

inline const QString NO_ACCOUNT_NAME = QStringLiteral("Ohne Konto");
inline const QString NO_CATEGORY_NAME = QStringLiteral("Ohne Kategorie");
inline const QString PATH_SEPARATOR = QStringLiteral(" > ");

// The SQL date expression the period filter applies to, for table alias "t":
// "value" -> COALESCE(t.value_date, t.booking_date), anything else -> t.booking_date.
QString _date_column_expr(const QString& date_basis = QStringLiteral("booking"));

// YYYYMMDD for a plain ISO date (sorts as its text does), else -1.
qint64 _numeric_date(const QString& date);

// The common filters of the booking lists; an empty text, an absent value and id 0 do not filter.
struct BookingFilter {
    QString search_text{};
    std::optional<qint64> category_id{};
    std::optional<QString> date_from{};
    std::optional<QString> date_to{};
    std::optional<qint64> account_id{};
    QString date_basis = QStringLiteral("booking");  // see _date_column_expr
    // Only what the evaluations add: bookings in euros (or without a currency)
    // that are no leg of money moved between the user's own accounts.
    bool evaluated_only = false;
};

// The SQL condition, for table alias "t", of a booking in euros or without a currency.
QString _euro_condition();
// The same, and no leg of a confirmed transfer: what the evaluations add.
QString _evaluated_condition();

std::vector<TransactionRow> _base_transaction_rows(const BookingFilter& filter = {});

// Split parts per booking id, in split order; no query for an empty list.
std::map<qint64, std::vector<SplitPartRow>> _split_rows_for_transactions(const std::vector<qint64>& transaction_ids);

// For tests: ids per statement of the split-part lookup; 0 (the default) takes the
// connection's limit on bound parameters, which is what production uses.
void _set_split_lookup_batch_size(int ids_per_statement);

QString _rollup_name_from_levels(const std::optional<QString>& level1_name, const std::optional<QString>& level2_name,
                                 const std::optional<QString>& level3_name, const QString& category_path,
                                 int report_level);

std::vector<ReportEntry> _expanded_entries(const BookingFilter& filter = {});

// One entry of the lean read the evaluations sum: what a ReportEntry holds except the
// account and booking day, plus the date the period filter compares. The pointers point
// into the read and are valid only during the visit.
struct ReportEntryView {
    qint64 transaction_id = 0;
    double amount = 0.0;
    std::optional<qint64> category_id;
    const std::optional<QString>* category_kind = nullptr;  // absent or empty: "neutral"
    const std::optional<QString>* level1_name = nullptr;
    const std::optional<QString>* level2_name = nullptr;
    const std::optional<QString>* level3_name = nullptr;
    const QString* category_path = nullptr;
    bool is_split = false;
    // The filtered date (the value date, else the booking day, on the value basis):
    // YYYYMMDD for a plain ISO date; otherwise -1 and the text in `date_text`, which is
    // null when the booking has no such date.
    int date_number = -1;
    const QString* date_text = nullptr;
};

// Visits the entries of the filtered bookings in list order (the parts of a split
// booking in part order, else the booking itself); two statements at most.
void visit_report_entries(const BookingFilter& filter, const std::function<void(const ReportEntryView&)>& visit);

// For tests: statements (and threads) of the entry read; 0 (the default) decides by the
// size of the database file and the filter, which is what production uses.
void _set_report_entry_read_threads(int threads);

std::vector<CategorySummaryRow> category_summary(const std::optional<QString>& date_from = std::nullopt,
                                                 const std::optional<QString>& date_to = std::nullopt,
                                                 int report_level = 3, std::optional<qint64> account_id = std::nullopt,
                                                 const QString& date_basis = QStringLiteral("booking"));

// The income and expense parts of one summary group, summed in entry order.
struct GrossParts {
    double income = 0.0;
    double expense = 0.0;
    int income_count = 0;
    int expense_count = 0;
    qint64 last_income_booking = -1;
    qint64 last_expense_booking = -1;

    // The entries of one booking come one after the other.
    void add(qint64 booking_id, double amount) {
        if (amount > 0) {
            income += amount;
            if (last_income_booking != booking_id) ++income_count;
            last_income_booking = booking_id;
        } else if (amount < 0) {
            expense += amount;
            if (last_expense_booking != booking_id) ++expense_count;
            last_expense_booking = booking_id;
        }
    }
    // The finished row, every amount rounded to cents.
    CategorySummaryRow row(const QString& name, const QString& kind, int booking_count, double total) const;
};

// The income or the expense part of a summary row as a row of its own (total and
// count of that part alone). A row without recorded parts counts by the sign of its total.
CategorySummaryRow income_part(const CategorySummaryRow& row);
CategorySummaryRow expense_part(const CategorySummaryRow& row);

// Summary rows in their listed order: largest absolute total first, then by folded name (stable).
std::vector<CategorySummaryRow> _ordered_summary_rows(std::vector<CategorySummaryRow> rows);

std::vector<TransactionRow> list_transactions(const BookingFilter& filter = {});

// The listed bookings without their texts, for a table that reads the rows it shows:
// ids in list order, each with its amount.
struct BookingIds {
    std::vector<qint64> ids;
    std::vector<double> amounts;
};
BookingIds list_transaction_ids(const BookingFilter& filter = {});

// Visits the bookings list_transactions lists, in no set order, each with only what
// sorting by `field` needs: its id, that field (a TransactionRow member, named as the
// bookings table's column keys) and what the field derives from; the other fields are
// empty. The row is one object per reading thread, overwritten from visit to visit.
// Many bookings are read on several threads at once: `visit` must take that (each
// booking is visited once, so writing to a slot of its own is safe).
void visit_transaction_field(const BookingFilter& filter, const QString& field,
                             const std::function<void(const TransactionRow&)>& visit);
// As visit_transaction_field, telling where each booking was read: `start` is called
// once, before any visit, with the number of reading slices, then each visit with the
// slice (below that number) of its booking. A slice is read on one thread, so what is
// kept per slice needs no lock.
void visit_transaction_field_in_slices(const BookingFilter& filter, const QString& field,
                                       const std::function<void(size_t slices)>& start,
                                       const std::function<void(size_t slice, const TransactionRow&)>& visit);
// Where a booking of a visit in slices stands: its slice, and its number among the
// visits of that slice (from 0, in visit order).
struct VisitPlace {
    quint32 slice = 0;
    quint32 index = 0;
};
// The bookings list_transactions lists, each visited once with every field, as
// visit_transaction_field_in_slices visits them; then their places in list order.
std::vector<VisitPlace> visit_transactions_for_list(
    const BookingFilter& filter, const std::function<void(size_t slices)>& start,
    const std::function<void(size_t slice, const TransactionRow&)>& visit);
// For tests: ids per reading thread of a visit (the default keeps small sets on one thread).
void _set_ids_per_reading_thread(quint64 ids);

// The bookings of `ids` exactly as list_transactions lists them (split parts included),
// in list order; unknown ids are left out, repeated ids count once.
std::vector<TransactionRow> list_transactions_by_ids(const std::vector<qint64>& ids);

// Of `ids`, those that `filter` lists (as list_transaction_ids would), ascending; after
// an edit these are the bookings that stay in a filtered list.
std::vector<qint64> ids_listed_by(const BookingFilter& filter, const std::vector<qint64>& ids);

}  // namespace reporting
