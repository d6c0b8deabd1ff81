#pragma once
// Create or edit one category: name, parent (up to level 3), kind and, when
// editing, the active flag. A sub-category takes its parent's kind; a
// category with sub-categories keeps its parent and kind.
#include "app/reporting/category_tree.h"

#include <QDialog>
#include <QString>

#include <optional>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

// The category the dialog edits, with the number of its sub-categories.
struct CategoryEditRecord {
    reporting::CategoryRow category;
    int child_count = 0;
};

class AddCategoryDialog : public QDialog {
    Q_OBJECT
public:
    struct Data {
        QString name;  // trimmed
        QString kind;
        int active = 1;  // always 1 in create mode
        std::optional<qint64> parent_id;
    };

    explicit AddCategoryDialog(QWidget* parent = nullptr,
                               const std::optional<CategoryEditRecord>& initial = std::nullopt);

    Data get_data() const;
    bool is_edit_mode() const { return initial_.has_value(); }

    QLineEdit* name_edit = nullptr;
    QComboBox* parent_combo = nullptr;
    QComboBox* kind_combo = nullptr;
    QLabel* level_label = nullptr;
    QCheckBox* active_check = nullptr;  // edit mode only
    QLabel* info_label = nullptr;
    QDialogButtonBox* button_box = nullptr;

    void _update_kind_mode();

private:
    void validate_and_accept();
    bool has_children() const;
    std::optional<reporting::CategoryRow> chosen_parent() const;

    std::optional<CategoryEditRecord> initial_;
    std::vector<reporting::CategoryRow> parent_choices_;
};
