/*
 * Brings the amount columns of an imported table into a form that can be parsed cell by cell. With
 * both separators automatic, the cells of each column vote on its decimal separator in chunks of
 * rows; the votes are merged, and cells that would be misread lose their thousands characters.
 * Debit and credit cells then fill blank amounts, and a flag column sets the sign last. The
 * separators come first because debit and credit texts are copied into the amount column. The
 * table is changed in place, and contradictions are thrown as ImportErrorFriendly.
 */
#include "app/import_service/amount_columns.h"

#include "app/import_service/column_contents.h"
#include "app/import_service/errors.h"
#include "app/import_service/row_chunks.h"
#include "app/import_service/transaction_record.h"
#include "app/text.h"

#include <algorithm>
#include <vector>

namespace import_service {

namespace {

// Both must be automatic: as soon as the user has fixed one separator, no column is decided and no
// thousands characters are removed.
bool both_automatic(const ImportOptions& options) {
    return options.decimal_separator == QLatin1String("auto") && options.thousands_separator == QLatin1String("auto");
}

// What one cell says about the decimal separator.
struct CellVote {
    QChar decimal;    // surely this one (null: no sure vote)
    QChar ambiguous;  // a single separator followed by three digits
};

// Only the usual cells vote: digits, points, commas, signs and blanks.
CellVote vote_of(QStringView cell) {
    qsizetype commas = 0, points = 0, last_comma = -1, last_point = -1;
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const char16_t c = cell[i].unicode();
        if (c >= u'0' && c <= u'9') continue;
        if (c == u',')
            ++commas, last_comma = i;
        else if (c == u'.')
            ++points, last_point = i;
        else if (!(c == u'-' || c == u'+' || text::is_space(c)))
            return {};
    }
    // With both characters present, the later one is the decimal separator: "1.234,56" votes for
    // the comma, "1,234.56" for the point.
    if (commas && points) return {last_comma > last_point ? QChar(u',') : QChar(u'.'), {}};
    if (!commas && !points) return {};
    const QChar sep = commas ? QChar(u',') : QChar(u'.');
    const QChar other = commas ? QChar(u'.') : QChar(u',');
    // "1.234.567" has two points and no comma, so the point groups thousands and the vote goes to
    // the comma.
    if (commas + points >= 2) return {other, {}};  // repeated: thousands
    const qsizetype at = commas ? last_comma : last_point;
    qsizetype digits = 0;
    // Counting stops at the first character that is no digit, so a trailing sign does not matter:
    // "1.450-" still counts three digits and stays ambiguous. "12,5" counts one and is a sure vote
    // for the comma.
    for (qsizetype i = at + 1; i < cell.size() && cell[i] >= u'0' && cell[i] <= u'9'; ++i) ++digits;
    if (digits != 3) return {sep, {}};
    return {{}, sep};
}

QString row_prefix(const ImportTable& table, int row) { return QStringLiteral("Zeile %1: ").arg(table.line_of(row)); }

// The cell without its thousands characters (the separator that is not `decimal`).
QString without_thousands(const QString& cell, QChar decimal) {
    const QChar thousands = decimal == u',' ? QChar(u'.') : QChar(u',');
    if (!cell.contains(thousands)) return cell;
    QString out = cell;
    out.remove(thousands);
    return out;
}

// The cell without sign and surrounding blanks.
QString magnitude_text(const QString& cell) {
    // Strips leading signs together with the blanks behind them: "- 12,50" becomes "12,50". A cell
    // of blanks or signs alone becomes empty, which the debit/credit step reads as not filled.
    QString t = text::trim(cell);
    while (!t.isEmpty() && (t.front() == u'-' || t.front() == u'+')) t = text::trim(t.mid(1));
    return t;
}

}  // namespace

namespace {

// What the cells of one column say, over a range of rows.
struct ColumnVotes {
    // Row indexes are kept instead of flags so that the error message can quote the cells; -1
    // means no such row.
    int first_comma = -1;  // first row that surely decides for the comma
    int first_point = -1;
    bool ambiguous = false;
    bool comma_without_point = false;  // a cell that a point decision would have to rewrite
    bool point_without_comma = false;
    void add(const QString& cell, int row) {
        const CellVote vote = vote_of(cell);
        if (!vote.ambiguous.isNull()) ambiguous = true;
        if (vote.decimal == u',' && first_comma < 0) first_comma = row;
        if (vote.decimal == u'.' && first_point < 0) first_point = row;
        // Recorded apart from the vote, because cells that cast none, such as those with letters,
        // may need rewriting too.
        const bool comma = cell.contains(u',');
        const bool point = cell.contains(u'.');
        comma_without_point = comma_without_point || (comma && !point);
        point_without_comma = point_without_comma || (point && !comma);
    }
    void merge(const ColumnVotes& o) {
        // Takes the smaller row and treats -1 as absent: 12 and 40 give 12, -1 and 40 give 40. The
        // result therefore does not depend on how the rows were split into chunks.
        auto first = [](int a, int b) { return a < 0 ? b : (b < 0 ? a : std::min(a, b)); };
        first_comma = first(first_comma, o.first_comma);
        first_point = first(first_point, o.first_point);
        ambiguous = ambiguous || o.ambiguous;
        comma_without_point = comma_without_point || o.comma_without_point;
        point_without_comma = point_without_comma || o.point_without_comma;
    }
};

// One sure cell outweighs any number of ambiguous ones; the hint counts only when no cell is sure.
// An empty result means that no cell voted, and the column stays as it is.
std::optional<QChar> decision_of(const ImportTable& table, const ColumnVotes& v, int column, const QString& header,
                                 QChar hint) {
    if (v.first_comma >= 0 && v.first_point >= 0) {
        // If the first comma vote is in row 3 and the first point vote in row 10, the message
        // opens with the line of row 10 and quotes row 3 as the earlier usage.
        const int first = std::min(v.first_comma, v.first_point);
        const int other = std::max(v.first_comma, v.first_point);
        throw ImportErrorFriendly(
            QStringLiteral("%1Die Beträge der Spalte „%2“ verwenden Komma und Punkt uneinheitlich als "
                           "Dezimaltrennzeichen: „%3“ (Zeile %4) und „%5“. Bitte wählen Sie das "
                           "Dezimaltrennzeichen in den Import-Einstellungen.")
                .arg(row_prefix(table, other), header, text::trim(table.rows[size_t(first)][column]))
                .arg(table.line_of(first))
                .arg(text::trim(table.rows[size_t(other)][column])));
    }
    if (v.first_comma >= 0) return QChar(u',');
    if (v.first_point >= 0) return QChar(u'.');
    if (v.ambiguous) return hint;
    return std::nullopt;
}

}  // namespace

// Reads a single column in sequence and shares decision_of with the chunked pass, so both follow
// the same rules. The column must exist in each row; the header is used only in the error message.
std::optional<QChar> decide_decimal_separator(const ImportTable& table, int column, const QString& header, QChar hint) {
    ColumnVotes votes;
    for (int r = 0; r < table.row_count(); ++r) {
        const QString& cell = table.rows[size_t(r)][column];
        if (!cell.isEmpty()) votes.add(cell, r);
    }
    return decision_of(table, votes, column, header, hint);
}

// The amount column must exist whenever a debit, credit or flag column is given, since it is
// indexed unchecked. After an exception the rows before the failing one may already be changed, so
// the table should not be used further.
void settle_amount_columns(ImportTable& table, const AmountColumns& c, const ImportOptions& options, QChar hint) {
    if (both_automatic(options)) {
        // One pass over the rows for all amount columns, in pieces at once.
        const std::vector<std::pair<int, QString>> columns = {{c.amount, c.amount_header},
                                                              {c.balance, c.balance_header},
                                                              {c.debit, c.debit_header},
                                                              {c.credit, c.credit_header}};
        // Each chunk writes only to its own slot, and the slots are allocated beforehand, so the
        // pieces share no votes while they run.
        std::vector<std::vector<ColumnVotes>> chunk_votes(size_t(row_chunk_count(table.row_count())),
                                                          std::vector<ColumnVotes>(columns.size()));
        for_row_chunks(table.row_count(), [&](int chunk, int from, int to) {
            std::vector<ColumnVotes>& votes = chunk_votes[size_t(chunk)];
            for (int r = from; r < to; ++r) {
                const QStringList& row = table.rows[size_t(r)];
                for (size_t k = 0; k < columns.size(); ++k) {
                    const int column = columns[k].first;
                    if (column >= 0 && !row.at(column).isEmpty()) votes[k].add(row.at(column), r);
                }
            }
        });
        for (size_t k = 0; k < columns.size(); ++k) {
            const int column = columns[k].first;
            if (column < 0) continue;
            ColumnVotes votes;
            for (const auto& chunk : chunk_votes) votes.merge(chunk[k]);
            const std::optional<QChar> decimal = decision_of(table, votes, column, columns[k].second, hint);
            if (!decimal) continue;
            // Only cells with the other separator and without the decimal one read otherwise row by row.
            const bool rewrite = *decimal == u',' ? votes.point_without_comma : votes.comma_without_point;
            if (!rewrite) continue;
            for (QStringList& row : table.rows) {
                QString& cell = row[column];
                // In a column decided for the comma, "1.450" becomes "1450", while "1.234,56"
                // already contains the comma and stays.
                if (!cell.isEmpty() && !cell.contains(*decimal)) cell = without_thousands(cell, *decimal);
            }
        }
    }

    if (c.debit >= 0 || c.credit >= 0) {
        for (int r = 0; r < table.row_count(); ++r) {
            QStringList& row = table.rows[size_t(r)];
            // An amount that is already present wins; debit and credit fill only blank ones.
            if (!text::is_blank(row[c.amount])) continue;
            const QString debit = c.debit >= 0 ? magnitude_text(row[c.debit]) : QString();
            const QString credit = c.credit >= 0 ? magnitude_text(row[c.credit]) : QString();
            if (!debit.isEmpty() && !credit.isEmpty()) {
                throw ImportErrorFriendly(QStringLiteral("%1Soll und Haben sind beide ausgefüllt (%2 und %3).")
                                              .arg(row_prefix(table, r), debit, credit));
            }
            // The column decides the sign, not the text: "25,00" and "-25,00" in the debit column
            // both become "-25,00". When both cells are empty, the amount stays blank.
            if (!debit.isEmpty())
                row[c.amount] = QLatin1Char('-') + debit;
            else if (!credit.isEmpty())
                row[c.amount] = credit;
        }
    }
    // Runs after the debit/credit step, so it also covers amounts filled there. The old sign is
    // stripped first, so a negative flag on "-10,00" gives "-10,00" and no double minus.
    if (c.flag >= 0) {
        for (int r = 0; r < table.row_count(); ++r) {
            QStringList& row = table.rows[size_t(r)];
            const int sign = debit_credit_sign(row[c.flag]);
            if (sign < 0)
                row[c.amount] = QLatin1Char('-') + magnitude_text(row[c.amount]);
            else if (sign > 0)
                row[c.amount] = magnitude_text(row[c.amount]);
            else {
                throw ImportErrorFriendly(
                    QStringLiteral("%1Unbekanntes Soll/Haben-Kennzeichen: „%2“ (erwartet S oder H).")
                        .arg(row_prefix(table, r), text::trim(row[c.flag])));
            }
        }
    }
}

}  // namespace import_service
