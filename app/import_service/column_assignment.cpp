/*
 * Remembers which column of a file holds which field and decides whether such an assignment is
 * usable. All assignments live in one setting as a JSON object, from the key built by
 * column_assignment_key to an array with one field name per column. Loading filters and checks the
 * stored array again; saving reads the whole object, changes one key and writes it back.
 */
#include "app/import_service/column_assignment.h"

#include "app/database.h"
#include "app/import_service/bank_layouts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace import_service {

// These values are also what the settings store, so renaming one makes load_column_assignment
// treat stored columns of that name as unused.
const LabelTable ASSIGNABLE_FIELDS = {
    {QStringLiteral("booking_date"), QStringLiteral("Buchungstag")},
    {QStringLiteral("value_date"), QStringLiteral("Valutadatum")},
    {QStringLiteral("amount"), QStringLiteral("Betrag")},
    {QStringLiteral("debit"), QStringLiteral("Soll (Ausgang)")},
    {QStringLiteral("credit"), QStringLiteral("Haben (Eingang)")},
    {QStringLiteral("party_name"), QStringLiteral("Name Zahlungsbeteiligter")},
    {QStringLiteral("party_iban"), QStringLiteral("IBAN Zahlungsbeteiligter")},
    {QStringLiteral("party_bic"), QStringLiteral("BIC Zahlungsbeteiligter")},
    {QStringLiteral("booking_text"), QStringLiteral("Buchungstext")},
    {QStringLiteral("purpose"), QStringLiteral("Verwendungszweck")},
    {QStringLiteral("currency"), QStringLiteral("Währung")},
};

namespace {

// A missing setting, broken JSON or anything but an object counts as no assignments; the next save
// then overwrites it.
QJsonObject stored_assignments() {
    const QVariant stored = database::get_setting(COLUMN_ASSIGNMENTS_SETTING);
    if (stored.isNull()) return {};
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toString().toUtf8());
    return doc.isObject() ? doc.object() : QJsonObject();
}

void store(const QJsonObject& all) {
    database::set_setting(COLUMN_ASSIGNMENTS_SETTING,
                          QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact)));
}

}  // namespace

QString column_assignment_key(const QStringList& header, int column_count) {
    // Five columns without a header give "spalten:5", shared by all such files. With a header the
    // count is ignored, and the order of the cells matters.
    if (header.isEmpty()) return QStringLiteral("spalten:%1").arg(column_count);
    QStringList normalized;
    for (const QString& h : header) normalized.append(normalize_header_text(h));
    return QStringLiteral("kopf:") + normalized.join(QLatin1Char(';'));
}

QString column_assignment_problem(const ColumnAssignment& a) {
    auto has = [&](const char* field) { return a.fields.contains(QString::fromLatin1(field)); };
    for (const auto& [value, label] : ASSIGNABLE_FIELDS) {
        // Unused columns are empty and not in the table, so they may repeat.
        if (a.fields.count(value) > 1) return QStringLiteral("„%1“ ist mehreren Spalten zugeordnet.").arg(label);
    }
    if (!has("booking_date") && !has("value_date")) {
        return QStringLiteral("Bitte ordnen Sie eine Spalte dem Buchungstag oder dem Valutadatum zu.");
    }
    // One half of the pair is not enough without an amount column.
    if (!has("amount") && !(has("debit") && has("credit"))) {
        return QStringLiteral("Bitte ordnen Sie eine Spalte dem Betrag zu oder zwei Spalten Soll und Haben.");
    }
    if (!has("party_name") && !has("booking_text") && !has("purpose")) {
        return QStringLiteral(
            "Bitte ordnen Sie mindestens eine beschreibende Spalte zu (Name Zahlungsbeteiligter, "
            "Buchungstext oder Verwendungszweck).");
    }
    return QString();
}

std::optional<ColumnAssignment> load_column_assignment(const QString& key) {
    const QJsonValue value = stored_assignments().value(key);
    // An unknown key yields an undefined value and ends here too.
    if (!value.isArray()) return std::nullopt;
    ColumnAssignment a;
    for (const QJsonValue& v : value.toArray()) {
        const QString field = v.toString();
        bool known = field.isEmpty();
        for (const auto& [name, label] : ASSIGNABLE_FIELDS) known = known || name == field;
        // Unknown names are blanked, not dropped, since the position in the list is the column
        // number.
        a.fields.append(known ? field : QString());
    }
    // Blanking may have removed a required field.
    if (!column_assignment_problem(a).isEmpty()) return std::nullopt;
    return a;
}

void save_column_assignment(const QString& key, const ColumnAssignment& assignment) {
    // Keeps the other keys and replaces an equal one. The assignment is not checked here.
    QJsonObject all = stored_assignments();
    all.insert(key, QJsonArray::fromStringList(assignment.fields));
    store(all);
}

int stored_column_assignment_count() { return int(stored_assignments().size()); }

void reset_column_assignments() { store(QJsonObject()); }

}  // namespace import_service
