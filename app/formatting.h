#pragma once
// German display formatting of money, dates and periods, plus small colour
// helpers. One implementation for the tabs and the exports.
#include <QDate>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

namespace formatting {

// Kind -> label, in table order.
extern const std::vector<std::pair<QString, QString>> KIND_LABELS;
QString label_kind(const QVariant& value);

// Room for write_two_decimals: the longest finite double in fixed notation.
inline constexpr int TWO_DECIMALS_ROOM = 400;
// The value with two decimals and a point ("-8.40"), the exact binary value rounded
// half to even, independent of the process locale; the length written.
int write_two_decimals(double value, char* out);

// Rounds to cents the way "%.2f" does: the binary value, ties to even.
double round_cents(double value);
// Whole cents of an amount in euros as stored (a double read from a decimal text).
qint64 to_cents(double amount);
// format_euro of an amount in whole cents.
QString format_euro_cents(qint64 cents);
// A number, or a text that reads as a decimal number with a point; anything else -> 0.
double to_float_or_zero(const QVariant& value);

QString format_euro(const QVariant& value);
// A booking's currency counts as euro when it is empty, "EUR" in any case or "€"
// (the same rule as the evaluations' SQL condition).
bool is_euro(const QString& currency);
// An amount in its own currency: "-12,50 €" for euros, "-12,50 USD" otherwise.
QString format_amount(double amount, const QString& currency);
QString format_euro_or_empty(const QVariant& value);
// German grouping and decimal comma without unit: "-15.000", "1.234,5"; empty for NaN or infinity.
QString format_number(double value, int decimals = 0);
// A count with its noun as German writes it: "1 Buchung", "2 Buchungen", "1.234 Buchungen".
QString count_text(qint64 count, const QString& singular, const QString& plural);
// The singular or the plural form alone, for a sentence that puts the count elsewhere.
inline QString number_form(qint64 count, const QString& singular, const QString& plural) {
    return count == 1 || count == -1 ? singular : plural;
}
// The whole calendar month, quarter or year that `from`..`to` spans exactly, if any.
enum class CalendarUnit { None, Month, Quarter, Year };
CalendarUnit whole_calendar_unit(const QDate& from, const QDate& to);
// "März 2025", "1. Quartal 2025", "2025" for a whole calendar month, quarter or year;
// else the period as make_period_text writes it.
QString period_title(const QVariant& date_from, const QVariant& date_to);
// "58,5 %".
QString format_percent(double value, int decimals = 1);
QString format_date_display(const QVariant& value);
inline QString iso_to_display(const QVariant& value) { return format_date_display(value); }
QString format_datetime_display(const QVariant& value);
QString format_timestamp_display(const QVariant& value);
QString make_period_text(const QVariant& date_from, const QVariant& date_to);
QString shorten_label(const QString& text, int max_length = 26);

QString _mix_with_white(const QString& color, double ratio = 0.9);
struct Rgb {
    int r;
    int g;
    int b;
};
Rgb _hex_to_rgb(const QString& color);

QDate default_from_qdate();
QDate default_to_qdate();

}  // namespace formatting
