#include "app/import_service/amount_columns.h"

#include "app/import_service/errors.h"
#include "app/import_service/transaction_record.h"
#include "app/text.h"

namespace import_service {

namespace {

bool both_automatic(const ImportOptions& options) {
    return options.decimal_separator == QLatin1String("auto") && options.thousands_separator == QLatin1String("auto");
}

// What one cell says about the decimal separator.
struct CellVote {
    QChar decimal;      // surely this one (null: no sure vote)
    QChar ambiguous;    // a single separator followed by three digits
};

// Only the usual cells vote: digits, points, commas, signs and blanks.
CellVote vote_of(QStringView cell) {
    qsizetype commas = 0, points = 0, last_comma = -1, last_point = -1;
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const char16_t c = cell[i].unicode();
        if (c >= u'0' && c <= u'9') continue;
        if (c == u',') ++commas, last_comma = i;
        else if (c == u'.') ++points, last_point = i;
        else if (!(c == u'-' || c == u'+' || text::is_space(c))) return {};
    }
    if (commas && points) return {last_comma > last_point ? QChar(u',') : QChar(u'.'), {}};
    if (!commas && !points) return {};
    const QChar sep = commas ? QChar(u',') : QChar(u'.');
    const QChar other = commas ? QChar(u'.') : QChar(u',');
    if (commas + points >= 2) return {other, {}};  // repeated: thousands
    const qsizetype at = commas ? last_comma : last_point;
    qsizetype digits = 0;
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
    QString t = text::trim(cell);
    while (!t.isEmpty() && (t.front() == u'-' || t.front() == u'+')) t = text::trim(t.mid(1));
    return t;
}

}  // namespace

std::optional<QChar> decide_decimal_separator(const ImportTable& table, int column, const QString& header,
                                              QChar hint) {
    std::optional<QChar> sure;
    int sure_row = -1;
    bool ambiguous_any = false;
    for (int r = 0; r < table.row_count(); ++r) {
        const QString& cell = table.rows[size_t(r)][column];
        if (cell.isEmpty()) continue;
        const CellVote vote = vote_of(cell);
        if (!vote.ambiguous.isNull()) ambiguous_any = true;
        if (vote.decimal.isNull()) continue;
        if (!sure) {
            sure = vote.decimal;
            sure_row = r;
        } else if (*sure != vote.decimal) {
            throw ImportErrorFriendly(
                QStringLiteral("%1Die Beträge der Spalte „%2“ verwenden Komma und Punkt uneinheitlich als "
                               "Dezimaltrennzeichen: „%3“ (Zeile %4) und „%5“. Bitte wählen Sie das "
                               "Dezimaltrennzeichen in den Import-Einstellungen.")
                    .arg(row_prefix(table, r), header, text::trim(table.rows[size_t(sure_row)][column]))
                    .arg(table.line_of(sure_row))
                    .arg(text::trim(cell)));
        }
    }
    if (sure) return sure;
    if (ambiguous_any) return hint;
    return std::nullopt;
}

void settle_amount_columns(ImportTable& table, const AmountColumns& c, const ImportOptions& options, QChar hint) {
    const bool decide = both_automatic(options);
    auto settle_decimal = [&](int column, const QString& header) {
        if (column < 0 || !decide) return;
        const std::optional<QChar> decimal = decide_decimal_separator(table, column, header, hint);
        if (!decimal) return;
        // Only cells without the decimal character can be read otherwise row by row.
        for (QStringList& row : table.rows) {
            QString& cell = row[column];
            if (!cell.isEmpty() && !cell.contains(*decimal)) cell = without_thousands(cell, *decimal);
        }
    };
    settle_decimal(c.amount, c.amount_header);
    settle_decimal(c.balance, c.balance_header);
    settle_decimal(c.debit, c.debit_header);
    settle_decimal(c.credit, c.credit_header);

    if (c.debit >= 0 || c.credit >= 0) {
        for (int r = 0; r < table.row_count(); ++r) {
            QStringList& row = table.rows[size_t(r)];
            if (!text::is_blank(row[c.amount])) continue;
            const QString debit = c.debit >= 0 ? magnitude_text(row[c.debit]) : QString();
            const QString credit = c.credit >= 0 ? magnitude_text(row[c.credit]) : QString();
            if (!debit.isEmpty() && !credit.isEmpty()) {
                throw ImportErrorFriendly(QStringLiteral("%1Soll und Haben sind beide ausgefüllt (%2 und %3).")
                                              .arg(row_prefix(table, r), debit, credit));
            }
            if (!debit.isEmpty()) row[c.amount] = QLatin1Char('-') + debit;
            else if (!credit.isEmpty()) row[c.amount] = credit;
        }
    }
    if (c.flag >= 0) {
        for (int r = 0; r < table.row_count(); ++r) {
            QStringList& row = table.rows[size_t(r)];
            const QString flag = text::trim(row[c.flag]).toUpper();
            if (flag == QLatin1String("S")) row[c.amount] = QLatin1Char('-') + magnitude_text(row[c.amount]);
            else if (flag == QLatin1String("H")) row[c.amount] = magnitude_text(row[c.amount]);
            else {
                throw ImportErrorFriendly(QStringLiteral("%1Unbekanntes Soll/Haben-Kennzeichen: „%2“ (erwartet S oder H).")
                                              .arg(row_prefix(table, r), text::trim(row[c.flag])));
            }
        }
    }
}

}  // namespace import_service
