#pragma once
// What the banks' delimited exports look like, as data: the header names of
// each target field, the own-account columns, debit/credit and flag columns,
// pending markers and balance lines, and one entry per known layout. A new
// bank is a new entry here (and a fixture), not new reading code.
#include <QChar>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace import_service {

struct FieldNames {
    QString field;      // internal column name
    QStringList names;  // header texts as normalize_header_text gives them
};

struct BankLayout {
    QString name;           // shown to the user
    QStringList signature;  // all of these normalised headers are present
    // Layout-specific meanings that override HEADER_NAMES (normalised header -> internal column).
    std::vector<std::pair<QString, QString>> overrides;
    QString pending_column;      // normalised header of the status column; empty: none
    QStringList pending_values;  // normalised cell texts that mark a pending row
    // Counterparty by direction: the column for money in is mapped as party_name
    // (HEADER_NAMES); for money out the party comes from this column.
    QString party_out_column;
    QString purpose_tag;        // the purpose proper follows this tag when present ("SVWZ+")
    QChar decimal_hint;         // decides amounts whose points could be either
    bool bank_category = true;  // a "Kategorie" column holds the bank's own categories
};

// Target field -> the header names the banks use, for delimited files.
extern const std::vector<FieldNames> HEADER_NAMES;
extern const QStringList OWN_IBAN_COLUMNS;
extern const QStringList DEBIT_COLUMNS;
extern const QStringList CREDIT_COLUMNS;
extern const QStringList DEBIT_CREDIT_FLAG_COLUMNS;
// Normalised starts of a balance line's first cell.
extern const QStringList BALANCE_LINE_WORDS;
// Normalised status cells of rows that are not booked yet, and of rows that were cancelled,
// for a status column of any layout.
extern const QStringList PENDING_STATUS_WORDS;
extern const QStringList CANCELLED_STATUS_WORDS;
// Most specific first; the last entry has no signature and takes every other file.
extern const std::vector<BankLayout> BANK_LAYOUTS;

// Case, umlauts ("ä" as "ae"), gender forms ("*r", "*in"), unit suffixes
// ("(€)", "(EUR)", "in EUR"), blanks around "/" and surplus blanks do not count.
QString normalize_header_text(const QString& header);

// The first layout whose signature headers are all present.
const BankLayout& identify_layout(const QStringList& normalized_headers);

// What one header record means.
struct HeaderMapping {
    QStringList internal;  // per column: internal name, or empty
    int debit = -1, credit = -1, flag = -1, own_iban = -1, status = -1, party_out = -1;
    // The status column was found by its words, not by the layout: the usual
    // pending and cancelled words apply.
    bool status_by_words = false;
    bool negate_amount = false;  // the amount column counts money out as positive
    const BankLayout* layout = nullptr;
    bool has_date() const;
    bool has_amount() const;  // an amount column or a debit/credit pair
    bool has_description() const;
    bool is_header() const { return has_date() && has_amount() && has_description(); }
    // How many fields the header names: the better header line of two maps more.
    int mapped_count() const;
};
// Known header names first, then the words of the remaining headers, each
// believed only where the `sample` rows below the header fit it. A column with
// one value on every sample row is the account's own, never the counterparty.
HeaderMapping map_header(const QStringList& header, const std::vector<QStringList>& sample = {});

// An IBAN-like word in the text ("DE12 3456 ..." with blanks allowed), or empty.
QString find_iban(const QString& text);
// The text is the first cell of a balance line ("Kontostand", "Endsaldo", ...).
bool is_balance_line_word(const QString& text);
// "Keine Spalte für den Betrag gefunden. Gefundene Spalten: Datum, Empfänger" for
// a header-like record that lacks a field; empty when nothing is missing.
QString missing_field_message(const QStringList& header);

}  // namespace import_service
