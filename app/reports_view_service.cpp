/*
 * Turns a period key into ISO date bounds and keeps the order and widths of the report panels as
 * JSON texts in the settings. Period calculation depends only on its arguments, today's date
 * included, so it needs no clock. Reading a layout is all or nothing: one bad element rejects the
 * stored value, and the load functions then fall back to the defaults. The save functions write
 * what they are given without checking it.
 */
#include "app/reports_view_service.h"

#include "app/database.h"
#include "app/json_text.h"
#include "app/text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace reports_view {

// The keys are the texts period_bounds compares with; a preset added here without a branch there
// gives no bounds.
const std::vector<PeriodPreset> PERIOD_PRESETS = {
    {QStringLiteral("all"), QStringLiteral("Alle")},
    {QStringLiteral("current_month"), QStringLiteral("Aktueller Monat")},
    {QStringLiteral("last_month"), QStringLiteral("Letzter Monat")},
    {QStringLiteral("current_quarter"), QStringLiteral("Aktuelles Quartal")},
    {QStringLiteral("last_quarter"), QStringLiteral("Letztes Quartal")},
    {QStringLiteral("current_year"), QStringLiteral("Aktuelles Jahr")},
    {QStringLiteral("last_year"), QStringLiteral("Letztes Jahr")},
    {QStringLiteral("custom"), QStringLiteral("Benutzerdefiniert")},
};

QString period_label(const QString& key) {
    for (const PeriodPreset& preset : PERIOD_PRESETS) {
        if (preset.key == key) return preset.label;
    }
    // Fits period_bounds, which leaves an unknown key without bounds, just like "all".
    return QStringLiteral("Alle");
}

namespace {

QString iso(const QDate& date) { return date.toString(Qt::ISODate); }

// Integer division groups the months in threes: August gives (8 - 1) / 3 = 2, then 2 * 3 + 1 = 7,
// so July 1.
QDate quarter_start(const QDate& date) { return QDate(date.year(), ((date.month() - 1) / 3) * 3 + 1, 1); }

PeriodBounds bounds(const QDate& from, const QDate& to) { return {iso(from), iso(to)}; }

}  // namespace

// The current periods end on `today`, not at the end of the month, quarter or year; the last ones
// are complete.
PeriodBounds period_bounds(const QString& key, const QDate& today, const QDate& custom_from, const QDate& custom_to) {
    if (key == QLatin1String("current_month")) return bounds(QDate(today.year(), today.month(), 1), today);
    if (key == QLatin1String("last_month")) {
        // Stepping back from the first of the month handles month lengths and the turn of the
        // year: 2024-03-15 gives 2024-02-29, and the start follows from that end.
        const QDate end = QDate(today.year(), today.month(), 1).addDays(-1);
        return bounds(QDate(end.year(), end.month(), 1), end);
    }
    if (key == QLatin1String("current_quarter")) return bounds(quarter_start(today), today);
    if (key == QLatin1String("last_quarter")) {
        // The same step back by quarter: 2024-02-10 has the quarter start 2024-01-01, so the end
        // is 2023-12-31 and the start 2023-10-01.
        const QDate end = quarter_start(today).addDays(-1);
        return bounds(quarter_start(end), end);
    }
    if (key == QLatin1String("current_year")) return bounds(QDate(today.year(), 1, 1), today);
    if (key == QLatin1String("last_year")) {
        return bounds(QDate(today.year() - 1, 1, 1), QDate(today.year() - 1, 12, 31));
    }
    if (key == QLatin1String("custom")) {
        if (!custom_from.isValid() || !custom_to.isValid()) {
            // A date that is not set leaves its side open while the other still bounds the period.
            return {custom_from.isValid() ? std::optional<QString>(iso(custom_from)) : std::nullopt,
                    custom_to.isValid() ? std::optional<QString>(iso(custom_to)) : std::nullopt};
        }
        if (custom_to < custom_from) return bounds(custom_to, custom_from);
        return bounds(custom_from, custom_to);
    }
    return {std::nullopt, std::nullopt};
}

namespace {

// An absent setting, broken JSON and JSON other than an array give the same empty result, so
// callers have one failure to handle.
std::optional<QJsonArray> stored_array(const QVariant& stored) {
    if (stored.isNull() || !stored.isValid()) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
    return doc.array();
}

// The integer a stored width converts to, as int() would read it: numbers are
// truncated, true/false count as 1/0, texts must spell a whole number.
std::optional<int> to_int(const QJsonValue& value) {
    if (value.isBool()) return value.toBool() ? 1 : 0;
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (!std::isfinite(d)) return std::nullopt;
        const double t = std::trunc(d);
        // Must come before the cast: converting a double outside the range of int is undefined
        // behaviour.
        if (t > std::numeric_limits<int>::max() || t < std::numeric_limits<int>::min()) return std::nullopt;
        return int(t);
    }
    if (value.isString()) {
        QString s = text::trim(value.toString());
        // Lets "1_000" read as 1000; a text such as "4.5" still fails in toInt.
        s.remove(QLatin1Char('_'));
        bool ok = false;
        const int i = s.toInt(&ok, 10);
        if (ok) return i;
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::optional<QStringList> parse_panel_order(const QVariant& stored) {
    const std::optional<QJsonArray> array = stored_array(stored);
    // With the right length, known keys and no repeats, the list must hold every panel, so no
    // separate check for a missing one is needed.
    if (!array || array->size() != DEFAULT_PANEL_ORDER.size()) return std::nullopt;
    QStringList order;
    QSet<QString> seen;
    for (const QJsonValue& value : *array) {
        if (!value.isString()) return std::nullopt;
        const QString key = value.toString();
        if (!DEFAULT_PANEL_ORDER.contains(key) || seen.contains(key)) return std::nullopt;
        seen.insert(key);
        order << key;
    }
    return order;
}

std::optional<QList<int>> parse_splitter_sizes(const QVariant& stored) {
    const std::optional<QJsonArray> array = stored_array(stored);
    if (!array) return std::nullopt;
    QList<int> sizes;
    // 64 bits, since large widths that each fit an int could overflow one when added.
    qint64 sum = 0;
    for (const QJsonValue& value : *array) {
        const std::optional<int> i = to_int(value);
        if (!i) return std::nullopt;
        sizes << *i;
        sum += *i;
    }
    // Only the sum is tested, so a single zero passes: [0, 900, 460] is accepted, [0, 0, 0] is
    // not.
    if (sizes.size() != 3 || sum <= 0) return std::nullopt;
    return sizes;
}

QStringList load_panel_order() {
    return parse_panel_order(database::get_setting(PANEL_ORDER_KEY)).value_or(DEFAULT_PANEL_ORDER);
}

int readable_panel_width(const QString& panel_key) {
    // Together with the splitter's handles and the page margins these fit a 1152 pixel window
    // (nine tenths of a 1280 x 720 screen).
    if (panel_key == QLatin1String("legend")) return 290;
    if (panel_key == QLatin1String("budget")) return 320;
    // Also the answer for an unknown key. The three minimums add up to 290 + 320 + 400 = 1010,
    // which leaves 142 of the 1152 pixels for handles and margins.
    return 400;
}

// Widths are only raised, never taken from a neighbour, so the total can grow: {100, 900, 300} in
// the default order becomes {290, 900, 320}. A width without a panel in `order` has the minimum 0.
QList<int> readable_panel_sizes(const QList<int>& sizes, const QStringList& order) {
    QList<int> result;
    for (int i = 0; i < sizes.size(); ++i) {
        const int minimum = i < order.size() ? readable_panel_width(order.at(i)) : 0;
        result << std::max(sizes.at(i), minimum);
    }
    return result;
}

QList<int> load_splitter_sizes() {
    return parse_splitter_sizes(database::get_setting(SPLITTER_SIZES_KEY)).value_or(DEFAULT_PANEL_SIZES);
}

void save_panel_order(const QStringList& order) {
    json_text::Array array;
    for (const QString& key : order) array.emplace_back(key);
    database::set_setting(PANEL_ORDER_KEY, json_text::dump(json_text::Value(std::move(array))));
}

// The widths are stored by position, without panel keys, so they have to be read together with the
// order they were saved for.
void save_splitter_sizes(const QList<int>& sizes) {
    json_text::Array array;
    for (int size : sizes) array.emplace_back(size);
    database::set_setting(SPLITTER_SIZES_KEY, json_text::dump(json_text::Value(std::move(array))));
}

}  // namespace reports_view
