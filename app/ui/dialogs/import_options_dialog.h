#pragma once
// Chooses the options of one import and the account it belongs to; the user
// may remember the options as the new default.
#include "app/import_service/import_options.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QPushButton;

class ImportOptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit ImportOptionsDialog(const import_service::ImportOptions& initial_options = {}, QWidget* parent = nullptr,
                                 bool remember_default = true,
                                 std::optional<qint64> preselected_account_id = std::nullopt);

    // The chosen options.
    import_service::ImportOptions get_data() const;
    // Absent when the account box is empty.
    std::optional<qint64> selected_account_id() const;
    bool should_remember() const;

    // Fills the account box with the active accounts; selects `account_id`
    // when offered, otherwise keeps the current entry.
    void reload_accounts(std::optional<qint64> account_id = std::nullopt);
    // Opens the account management dialog, then reloads the account box.
    void manage_accounts();
    // Forgets every stored column assignment of unknown layouts.
    void reset_column_assignments();
    // camt and MT940 fix their own encoding, dates and amounts: the text
    // settings are shown but cannot be changed for such a file.
    void set_text_settings_enabled(bool enabled);
    // Shows what the automatic detection found in the file (empty: nothing shown).
    void set_detected_text(const QString& text);

    QComboBox* account_combo = nullptr;
    QPushButton* manage_accounts_button = nullptr;
    QComboBox* separator_combo = nullptr;
    QComboBox* encoding_combo = nullptr;
    QComboBox* decimal_combo = nullptr;
    QComboBox* thousands_combo = nullptr;
    QComboBox* date_format_combo = nullptr;
    QCheckBox* remember_check = nullptr;
    QLabel* detected_label = nullptr;
    QPushButton* reset_assignments_button = nullptr;  // enabled while an assignment is stored
    QDialogButtonBox* button_box = nullptr;
};
