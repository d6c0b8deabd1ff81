#pragma once
// Edits the five application settings and the transfer window; the main
// window stores and applies them.
#include "app/settings_service.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(const settings_service::AppSettings& initial_settings = {}, QWidget* parent = nullptr);

    settings_service::AppSettings get_data() const;
    void choose_export_directory();
    // "Höchster Abstand in Tagen" between the two legs of a transfer.
    void set_transfer_max_days(int days);
    int transfer_max_days() const;

    QComboBox* start_tab_combo = nullptr;
    QComboBox* chart_type_combo = nullptr;
    QLineEdit* export_directory_edit = nullptr;
    QPushButton* choose_directory_button = nullptr;
    QCheckBox* remember_import_check = nullptr;
    QCheckBox* show_help_check = nullptr;
    QSpinBox* transfer_days_spin = nullptr;

private:
    settings_service::AppSettings initial_;
};
