#pragma once
// What the Reports tab remembers and computes without widgets: the period
// presets and their bounds, and the stored order and widths of its three panels.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

namespace reports_view {

struct PeriodPreset {
    QString key;
    QString label;
};
// In combo order; the first entry ("Alle") is the default.
extern const std::vector<PeriodPreset> PERIOD_PRESETS;
// The preset's label; "Alle" for an unknown key.
QString period_label(const QString& key);

using PeriodBounds = std::pair<std::optional<QString>, std::optional<QString>>;
// ISO bounds of a preset on `today`; "custom" takes the earlier of the two
// dates as start. "all" and unknown keys give no bounds.
PeriodBounds period_bounds(const QString& key, const QDate& today, const QDate& custom_from = QDate(),
                           const QDate& custom_to = QDate());

inline const QString PANEL_ORDER_KEY = QStringLiteral("reports_panel_order");
inline const QString SPLITTER_SIZES_KEY = QStringLiteral("reports_top_splitter_sizes");
inline const QStringList DEFAULT_PANEL_ORDER = {QStringLiteral("legend"), QStringLiteral("chart"),
                                                QStringLiteral("budget")};
inline const QList<int> DEFAULT_PANEL_SIZES = {440, 900, 460};

// A stored order is valid when it is a JSON array of the three panel keys, each once.
std::optional<QStringList> parse_panel_order(const QVariant& stored);
// Stored widths are valid when they are a JSON array of exactly three values
// that convert to integers and whose sum is greater than 0.
std::optional<QList<int>> parse_splitter_sizes(const QVariant& stored);

// Narrowest widths at which a panel stays readable: the legend's cards and
// the budget table's figures need room, and the chart its axis and labels.
int readable_panel_width(const QString& panel_key);
// The widths (for the panels of `order`, left to right) raised to their readable minimum.
QList<int> readable_panel_sizes(const QList<int>& sizes, const QStringList& order);

// The stored values, or the defaults when absent or invalid.
QStringList load_panel_order();
QList<int> load_splitter_sizes();
void save_panel_order(const QStringList& order);
void save_splitter_sizes(const QList<int>& sizes);

}  // namespace reports_view
