#pragma once
// One row of the import table as a booking: parsed dates and amounts, trimmed
// and defaulted texts, the stored JSON text and the duplicate hash.
#include "app/import_service/field_parsing.h"
#include "app/import_service/import_options.h"
#include "app/import_service/import_table.h"
#include "app/import_service/sha256.h"
#include "app/json_text.h"

#include <QChar>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace import_service {

struct TransactionRecord {
    std::optional<QString> booking_date;
    std::optional<QString> value_date;
    QString party_name;
    QString party_iban;
    QString party_bic;
    QString booking_text;
    QString purpose;
    double amount = 0.0;
    QString currency;
    std::optional<double> balance_after;
    QString category_name;
    QString account_name;
    QString note;
    QString receipt_number;
    // The category text is the bank's own (not part of the stored JSON): it
    // assigns nothing, rules decide.
    bool category_from_bank = false;
};

// The cells of one row that a record is built from (missing means empty).
struct RecordCells {
    QString booking_date, value_date, party_name, party_iban, party_bic, booking_text, purpose, amount, currency,
        balance_after, category_name, account_name, note, receipt_number;
    bool category_from_bank = false;
};

TransactionRecord build_transaction_record(const RecordCells& cells, const ImportOptions& options);
TransactionRecord build_transaction_record(const QMap<QString, QString>& row, const ImportOptions& options);
TransactionRecord build_transaction_record(const QHash<QString, QString>& row, const ImportOptions& options);

// Column positions of the internal columns in a table, for reading many rows.
class RecordColumns {
public:
    explicit RecordColumns(const ImportTable& table);
    RecordCells cells(const QStringList& row) const;

private:
    int index_[14];
    bool bank_categories_ = false;
};

// The stored JSON text of a record (the transactions.raw_json column).
QString transaction_record_json(const TransactionRecord& record);
// The same text as UTF-8, appended to out.
void append_transaction_record_json_utf8(QByteArray& out, const TransactionRecord& record);
// s.toUtf8(), appended to out.
void append_utf8(QByteArray& out, QStringView s);
// The same record as a json_text value; json_text::dump of it is the stored text.
json_text::Value transaction_record_value(const TransactionRecord& record);
// The text that the duplicate hash is taken of: date|amount|party|purpose.
QString duplicate_hash_text(const TransactionRecord& record);
QString compute_duplicate_hash(const TransactionRecord& record);
// The digest behind compute_duplicate_hash; buffer is scratch space for reuse.
sha256::Digest duplicate_hash_digest(const TransactionRecord& record, QByteArray& buffer);
// The hash of the n-th of equal bookings of one account (n >= 1). The first
// keeps the plain hash; a later one hashes the same text with "|#n" appended,
// so twins of one day are stored side by side and found again on a re-import.
sha256::Digest occurrence_hash_digest(const TransactionRecord& record, int occurrence, QByteArray& buffer);

}  // namespace import_service
