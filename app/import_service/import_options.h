#pragma once
// The options of one import: separator and encoding govern reading, the other
// three the parsing of amounts and dates. The values are a stored format.
#include <QString>

#include <utility>
#include <vector>

namespace import_service {

using LabelTable = std::vector<std::pair<QString, QString>>;  // value -> label, in display order

extern const LabelTable SEPARATOR_LABELS;
extern const LabelTable ENCODING_LABELS;
extern const LabelTable DECIMAL_LABELS;
extern const LabelTable THOUSANDS_LABELS;
extern const LabelTable DATE_FORMAT_LABELS;

// The label of `value` in `table`, or the value itself when the table lacks it.
QString label_for(const LabelTable& table, const QString& value);

struct ImportOptions {
    QString separator = QStringLiteral(";");
    QString encoding = QStringLiteral("auto");
    QString decimal_separator = QStringLiteral("auto");
    QString thousands_separator = QStringLiteral("auto");
    QString date_format = QStringLiteral("auto");

    QString to_display_text() const;
    bool operator==(const ImportOptions&) const = default;
};

}  // namespace import_service
