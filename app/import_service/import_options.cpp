/*
 * Turns the stored values of the import options into German labels and into a one-line summary.
 * Each table pairs a stored value with its label, label_for searches a table from front to back,
 * and to_display_text calls it once per option. Changing a key here leaves already stored values
 * without a label, while a label can change freely.
 */
#include "app/import_service/import_options.h"

#include <QStringList>

namespace import_service {

// The tab entry's key is the tab character itself, not a word for it.
const LabelTable SEPARATOR_LABELS = {
    {QStringLiteral("auto"), QStringLiteral("Automatisch")}, {QStringLiteral(";"), QStringLiteral("Semikolon (;) ")},
    {QStringLiteral(","), QStringLiteral("Komma (,) ")},     {QStringLiteral("\t"), QStringLiteral("Tabulator")},
    {QStringLiteral("|"), QStringLiteral("Pipe (|)")},
};

const LabelTable ENCODING_LABELS = {
    {QStringLiteral("auto"), QStringLiteral("Automatisch")},
    {QStringLiteral("utf-8-sig"), QStringLiteral("UTF-8 mit BOM")},
    {QStringLiteral("utf-8"), QStringLiteral("UTF-8")},
    {QStringLiteral("cp1252"), QStringLiteral("Windows-1252")},
    {QStringLiteral("latin1"), QStringLiteral("Latin-1")},
    {QStringLiteral("utf-16"), QStringLiteral("UTF-16")},
};

const LabelTable DECIMAL_LABELS = {
    {QStringLiteral("auto"), QStringLiteral("Automatisch")},
    {QStringLiteral(","), QStringLiteral("Komma ,")},
    {QStringLiteral("."), QStringLiteral("Punkt .")},
};

// The empty key means no separator and is a choice of its own beside "auto"; space and apostrophe
// are stored as words, not as characters.
const LabelTable THOUSANDS_LABELS = {
    {QStringLiteral("auto"), QStringLiteral("Automatisch")},
    {QString(), QStringLiteral("Kein Tausendertrennzeichen")},
    {QStringLiteral("."), QStringLiteral("Punkt .")},
    {QStringLiteral(","), QStringLiteral("Komma ,")},
    {QStringLiteral("space"), QStringLiteral("Leerzeichen")},
    {QStringLiteral("apostrophe"), QStringLiteral("Apostroph '")},
};

// Keys match whole and by case: "dd.mm.yy" does not find the "dd.mm.yyyy" entry.
const LabelTable DATE_FORMAT_LABELS = {
    {QStringLiteral("auto"), QStringLiteral("Automatisch")},
    {QStringLiteral("dd.mm.yyyy"), QStringLiteral("TT.MM.JJJJ")},
    {QStringLiteral("dd.mm.yy"), QStringLiteral("TT.MM.JJ")},
    {QStringLiteral("yyyy-mm-dd"), QStringLiteral("JJJJ-MM-TT")},
    {QStringLiteral("mm/dd/yyyy"), QStringLiteral("MM/TT/JJJJ")},
};

QString label_for(const LabelTable& table, const QString& value) {
    for (const auto& [key, label] : table) {
        // The empty value is a real entry ("Kein Tausendertrennzeichen"); compare as text.
        if (key.isEmpty() ? value.isEmpty() : key == value) return label;
    }
    // An unlisted value stays visible as stored: "utf-32" as encoding would show as "Zeichensatz:
    // utf-32".
    return value;
}

// With thousands_separator empty, the fourth part reads "Tausendertrennzeichen: Kein
// Tausendertrennzeichen" instead of ending after the colon.
QString ImportOptions::to_display_text() const {
    return QStringList{
        QStringLiteral("Trennzeichen: ") + label_for(SEPARATOR_LABELS, separator),
        QStringLiteral("Zeichensatz: ") + label_for(ENCODING_LABELS, encoding),
        QStringLiteral("Dezimaltrennzeichen: ") + label_for(DECIMAL_LABELS, decimal_separator),
        QStringLiteral("Tausendertrennzeichen: ") + label_for(THOUSANDS_LABELS, thousands_separator),
        QStringLiteral("Datumsformat: ") + label_for(DATE_FORMAT_LABELS, date_format),
    }
        .join(QStringLiteral(" | "));
}

}  // namespace import_service
