#pragma once
// Create or edit one categorisation rule: a first condition, an optional
// second one joined by UND/ODER, the target category, priority and active flag.
#include "app/import_service/rule_matching.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSpinBox;

class AddRuleDialog : public QDialog {
    Q_OBJECT
public:
    // `initial`: the rule's stored fields when editing; none to create.
    explicit AddRuleDialog(QWidget* parent = nullptr,
                           const std::optional<import_service::Rule>& initial = std::nullopt);

    // The ten editable fields (id 0). Without the second condition: link "and",
    // second field and operator none, second pattern the empty text.
    import_service::Rule get_data() const;

    QComboBox* field_combo = nullptr;
    QComboBox* operator_combo = nullptr;
    QLineEdit* pattern_edit = nullptr;
    QCheckBox* second_condition_check = nullptr;
    QComboBox* link_combo = nullptr;
    QComboBox* field_combo_2 = nullptr;
    QComboBox* operator_combo_2 = nullptr;
    QLineEdit* pattern_edit_2 = nullptr;
    QComboBox* category_combo = nullptr;
    // Shown only while editing a rule whose target category is inactive: that
    // category is not offered in the box, so the rule keeps it until the user
    // picks another one.
    QLabel* inactive_category_note = nullptr;
    QSpinBox* priority_spin = nullptr;
    QCheckBox* active_check = nullptr;
    QDialogButtonBox* button_box = nullptr;

private:
    // The target the rule gets: the chosen entry, else the kept inactive one.
    std::optional<qint64> target_category_id() const;
    void fill(const import_service::Rule& rule);
    void update_second_condition_widgets();
    void validate_and_accept();

    std::optional<qint64> kept_category_id_;
};
