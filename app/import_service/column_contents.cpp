/*
 * Judges whether the cells under a header word can be what that word claims. The field name
 * selects a test for single cells and a usual share, and one shared counter then compares the
 * passing cells with that share, leaving blank cells out. The tests look at the form of the text,
 * except for amounts, which go through the real parser, and IBANs, whose checksum is computed.
 * Nothing is kept between calls but constant patterns and word lists.
 */
#include "app/import_service/column_contents.h"

#include "app/import_service/errors.h"
#include "app/import_service/header_vocabulary.h"
#include "app/import_service/import_options.h"
#include "app/import_service/field_parsing.h"
#include "app/text.h"

#include <QRegularExpression>

namespace import_service {

namespace {

// Day, month and year in any order and with any of the separators banks use;
// an optional time after it.
bool looks_like_date(const QString& cell) {
    // Checks the shape only: "99.99.2024" passes, and so do any eight digits. After the date only
    // the end, a space or a "T" may follow, so "31.12.245" fails.
    static const QRegularExpression date(
        QStringLiteral("^(\\d{1,2}[./-]\\d{1,2}[./-](\\d{2}|\\d{4})|\\d{4}-\\d{1,2}-\\d{1,2}|\\d{8})([ T].*)?$"));
    return date.match(text::trim(cell)).hasMatch();
}

bool looks_like_amount(const QString& cell) {
    // The parser reports an unreadable amount by throwing, so the exception is the answer "no"
    // here. Default options are used, not the user's own.
    try {
        parse_amount(cell, ImportOptions{});
        return true;
    } catch (const ImportErrorFriendly&) {
        return false;
    }
}

bool looks_like_account_number(const QString& cell) {
    // Inner spaces go before the length check: "1234 5678" counts as eight digits.
    const QString t = QString(text::trim(cell)).remove(QLatin1Char(' '));
    if (t.size() < 4 || t.size() > 12) return false;
    for (QChar c : t) {
        if (!c.isDigit()) return false;
    }
    return true;
}

bool looks_like_bic(const QString& cell) {
    static const QRegularExpression bic(QStringLiteral("^[A-Z]{6}[A-Z0-9]{2}([A-Z0-9]{3})?$"));
    return bic.match(text::trim(cell)).hasMatch();
}

bool looks_like_currency(const QString& cell) {
    // Any three letters pass in either case; there is no list of known codes.
    static const QRegularExpression code(QStringLiteral("^([A-Za-z]{3}|€)$"));
    return code.match(text::trim(cell)).hasMatch();
}

// A text column holds words: not only numbers, dates or IBANs.
bool looks_like_words(const QString& cell) {
    return !looks_like_amount(cell) && !looks_like_date(cell) && !is_valid_iban(cell);
}

// Share of the cells for which `fits` holds, compared with `needed` (0..1).
template <typename Fits>
bool enough(const QStringList& cells, double needed, Fits fits) {
    int filled = 0, fitting = 0;
    for (const QString& cell : cells) {
        if (text::is_blank(cell)) continue;
        ++filled;
        if (fits(cell)) ++fitting;
    }
    // With 5 filled cells and a share of 0.5, 3 must fit, as 2 is below 2.5. The separate test for
    // one fitting cell matters at share 0, where the comparison alone would accept a column
    // without any.
    return filled == 0 || (fitting > 0 && fitting >= needed * filled);
}

}  // namespace

bool is_debit_credit_mark(const QString& cell) { return debit_credit_sign(cell) != 0; }

int debit_credit_sign(const QString& cell) {
    static const QStringList debit = {
        QStringLiteral("S"),     QStringLiteral("SOLL"),      QStringLiteral("D"),           QStringLiteral("DR"),
        QStringLiteral("DEBIT"), QStringLiteral("BELASTUNG"), QStringLiteral("LASTSCHRIFT"), QStringLiteral("AUSGANG")};
    static const QStringList credit = {QStringLiteral("H"),      QStringLiteral("HABEN"),  QStringLiteral("C"),
                                       QStringLiteral("CR"),     QStringLiteral("CREDIT"), QStringLiteral("GUTSCHRIFT"),
                                       QStringLiteral("EINGANG")};
    // The whole cell must be the mark: "Soll" matches, a longer text containing it gives 0.
    const QString t = text::trim(cell).toUpper();
    if (debit.contains(t)) return -1;
    if (credit.contains(t)) return 1;
    return 0;
}

bool is_valid_iban(const QString& text) {
    const QString t = QString(text::trim(text)).remove(QLatin1Char(' ')).toUpper();
    // The lower bound also keeps the index i + 2 below inside the text.
    if (t.size() < 15 || t.size() > 34) return false;
    for (int i = 0; i < 2; ++i) {
        if (t[i] < u'A' || t[i] > u'Z' || !t[i + 2].isDigit()) return false;
    }
    const QString moved = t.mid(4) + t.left(4);
    int rest = 0;
    for (QChar c : moved) {
        if (c >= u'0' && c <= u'9') {
            rest = (rest * 10 + (c.unicode() - u'0')) % 97;
        } else if (c >= u'A' && c <= u'Z') {
            // A letter stands for two digits (A = 10 to Z = 35), hence the factor 100: rest 5
            // followed by "D" gives 513 % 97 = 28. Reducing at every step keeps the number small
            // enough for an int.
            rest = (rest * 100 + (c.unicode() - u'A' + 10)) % 97;
        } else {
            return false;
        }
    }
    return rest == 1;
}

QStringList column_cells(const std::vector<QStringList>& rows, int column) {
    QStringList cells;
    // A row too short for the column yields an empty cell, so the list stays as long as the rows.
    for (const QStringList& row : rows) cells.append(row.value(column));
    return cells;
}

bool cells_fit_field(const QString& field, const QStringList& cells, double share) {
    auto needed = [share](double usual) { return share < 0 ? usual : share; };
    if (field == QLatin1String("booking_date") || field == QLatin1String("value_date")) {
        // A pending mark may stand where the date would be.
        return enough(cells, needed(0.5), looks_like_date);
    }
    if (field == QLatin1String("amount") || field == QLatin1String("balance_after") || field == FIELD_DEBIT ||
        field == FIELD_CREDIT) {
        return enough(cells, needed(0.8), looks_like_amount);
    }
    if (field == QLatin1String("party_iban")) {
        return enough(cells, needed(1.0),
                      [](const QString& c) { return is_valid_iban(c) || looks_like_account_number(c); });
    }
    if (field == FIELD_FLAG) return enough(cells, needed(1.0), is_debit_credit_mark);
    if (field == QLatin1String("party_bic")) return enough(cells, needed(1.0), looks_like_bic);
    if (field == QLatin1String("currency")) return enough(cells, needed(1.0), looks_like_currency);
    if (field == QLatin1String("party_name") || field == QLatin1String("purpose") ||
        field == QLatin1String("booking_text") || field == FIELD_STATUS) {
        return enough(cells, needed(0.5), looks_like_words);
    }
    // A field without a test of its own is accepted whatever its cells hold.
    return true;
}

bool one_value_on_every_row(const QStringList& cells, int minimum) {
    QString first;
    int filled = 0;
    for (const QString& cell : cells) {
        const QString t = text::trim(cell);
        // Unlike in the share count, one blank cell, or a row too short, settles it.
        if (t.isEmpty()) return false;
        if (filled == 0) first = t;
        if (t != first) return false;
        ++filled;
    }
    return filled >= minimum;
}

}  // namespace import_service
