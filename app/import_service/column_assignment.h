#pragma once
// The user's own assignment of a file's columns, for layouts the importer
// does not know: remembered in the settings per header (normalised text) or,
// for files without a header line, per column count.
#include "app/import_service/errors.h"
#include "app/import_service/import_options.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace import_service {

inline const QString COLUMN_ASSIGNMENTS_SETTING = QStringLiteral("column_assignments_json");

// Field value -> label, in the order the assignment dialog offers them.
// "debit" and "credit" are the two columns of a debit/credit pair.
extern const LabelTable ASSIGNABLE_FIELDS;

struct ColumnAssignment {
    QStringList fields;  // per column: a value of ASSIGNABLE_FIELDS, or empty for "not used"
    bool operator==(const ColumnAssignment&) const = default;
};

// What the assignment step shows: the line taken as header and the first rows.
struct AssignmentSample {
    QString key;
    int column_count = 0;
    int header_line = 0;  // 1-based; 0: the file has no header line
    QStringList header;   // empty without header line
    std::vector<QStringList> rows;
    ColumnAssignment suggestion;  // the columns that were recognised
    QString message;              // why the step is needed
};

// Reading found no known header: the user has to assign the columns.
class ColumnAssignmentNeeded : public ImportErrorFriendly {
public:
    explicit ColumnAssignmentNeeded(AssignmentSample sample)
        : ImportErrorFriendly(sample.message), sample_(std::move(sample)) {}
    const AssignmentSample& sample() const { return sample_; }

private:
    AssignmentSample sample_;
};

// "kopf:" and the normalised header cells, or "spalten:N" without a header line.
QString column_assignment_key(const QStringList& header, int column_count);
// Empty when the assignment is usable, else the German reason.
QString column_assignment_problem(const ColumnAssignment& assignment);

std::optional<ColumnAssignment> load_column_assignment(const QString& key);
void save_column_assignment(const QString& key, const ColumnAssignment& assignment);
int stored_column_assignment_count();
void reset_column_assignments();

}  // namespace import_service
