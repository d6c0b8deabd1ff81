/*
 * Builds a form from a set of application settings and reads the edited values back out. The
 * constructor creates the controls first and fills them from initial_settings at the end;
 * get_data() later collects the five settings from the controls. The largest day distance of a
 * transfer is not part of that struct and goes through set_transfer_max_days() and
 * transfer_max_days(), so a caller sets it before showing the dialog and reads it separately.
 * Nothing is saved here, and the getters do not tell whether the user confirmed or cancelled.
 */
#include "app/ui/dialogs/settings_dialog.h"

#include "app/config.h"
#include "app/text.h"
#include "app/transfer_service.h"
#include "app/ui/main_window/main_window.h"
#include "app/ui/main_window/widgets.h"
#include "app/ui/prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Selects the entry whose stored key matches. For an unknown key findData returns -1 and the combo
// stays as it is, which after filling means its first entry: an unknown chart type ends up as
// "pie".
void select_by_key(QComboBox* combo, const QString& key) {
    const int index = combo->findData(key);
    if (index >= 0) combo->setCurrentIndex(index);
}

QLabel* wrapped_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

SettingsDialog::SettingsDialog(const settings_service::AppSettings& initial_settings, QWidget* parent)
    : QDialog(parent), initial_(initial_settings) {
    setObjectName(QStringLiteral("settings_dialog"));
    setWindowTitle(QStringLiteral("Einstellungen"));
    resize(560, 360);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(wrapped_label(QStringLiteral("Hier legen Sie zentrale Voreinstellungen für die Anwendung fest. "
                                                   "Die Änderungen gelten für künftige Starts und Standardansichten."),
                                    this));

    start_tab_combo = new QComboBox(this);
    start_tab_combo->setObjectName(QStringLiteral("start_tab_combo"));
    // The label is shown and the key goes along as item data. select_by_key() and get_data() work
    // with the key, so a label can be reworded without changing what is stored.
    for (const auto& [key, label] : APP_TAB_LABELS) start_tab_combo->addItem(label, key);

    chart_type_combo = new QComboBox(this);
    chart_type_combo->setObjectName(QStringLiteral("chart_type_combo"));
    chart_type_combo->addItem(QStringLiteral("Torte"), QStringLiteral("pie"));
    chart_type_combo->addItem(QStringLiteral("Balken"), QStringLiteral("bar"));

    // A form row takes one field widget, so the line edit and its button share a container. Zero
    // margins keep them in line with the other rows.
    auto* folder_row = new QWidget(this);
    auto* folder_layout = new QHBoxLayout(folder_row);
    folder_layout->setContentsMargins(0, 0, 0, 0);
    folder_layout->setSpacing(8);
    export_directory_edit = new QLineEdit(folder_row);
    export_directory_edit->setObjectName(QStringLiteral("export_directory_edit"));
    export_directory_edit->setPlaceholderText(QStringLiteral("leer = Desktop"));
    choose_directory_button =
        widgets::style_button(new QPushButton(QStringLiteral("Aus&wählen …"), folder_row), QStringLiteral("secondary"));
    choose_directory_button->setObjectName(QStringLiteral("choose_directory_button"));
    folder_layout->addWidget(export_directory_edit, 1);
    folder_layout->addWidget(choose_directory_button);

    remember_import_check = new QCheckBox(QStringLiteral("&Import-Einstellungen standardmäßig merken"), this);
    remember_import_check->setObjectName(QStringLiteral("remember_import_check"));
    show_help_check = new QCheckBox(QStringLiteral("&Kurzhilfe beim Start anzeigen"), this);
    show_help_check->setObjectName(QStringLiteral("show_help_check"));

    transfer_days_spin = new QSpinBox(this);
    transfer_days_spin->setObjectName(QStringLiteral("transfer_days_spin"));
    transfer_days_spin->setAccessibleName(QStringLiteral("Höchster Abstand in Tagen"));
    // The range has to come before the value: a spin box clamps to its current range, and a fresh
    // one ends at 99.
    transfer_days_spin->setRange(0, transfer_service::MAX_MAX_DAYS);
    // This default stays until set_transfer_max_days() is called, since initial_settings carries
    // no value for it.
    transfer_days_spin->setValue(transfer_service::DEFAULT_MAX_DAYS);
    transfer_days_spin->setToolTip(
        QStringLiteral("Wie viele Tage Abbuchung und Gutschrift einer Umbuchung "
                       "auseinanderliegen dürfen; eine Kreditkartenabrechnung braucht "
                       "bis zu 7."));

    auto* form = new QFormLayout();
    form->addRow(QStringLiteral("Start-Registerkarte"), start_tab_combo);
    form->addRow(QStringLiteral("Standard-Diagramm"), chart_type_combo);
    form->addRow(QStringLiteral("Standard-Exportordner"), folder_row);
    form->addRow(QString(), remember_import_check);
    form->addRow(QString(), show_help_check);
    form->addRow(QStringLiteral("Höchster Abstand in Tagen"), transfer_days_spin);
    layout->addLayout(form);

    layout->addWidget(wrapped_label(
        QStringLiteral("Hinweis: Die Datensicherung und der Datenordner sind über Datei im Hauptfenster "
                       "erreichbar. Wenn kein Exportordner angegeben ist, wird standardmäßig der Desktop verwendet."),
        this));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("settings_buttons"));
    widgets::localize_dialog_buttons(buttons);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(choose_directory_button, &QPushButton::clicked, this, &SettingsDialog::choose_export_directory);

    // The combos must be filled by now, or no key would be found.
    select_by_key(start_tab_combo, initial_settings.start_tab);
    select_by_key(chart_type_combo, initial_settings.default_chart_type);
    export_directory_edit->setText(initial_settings.export_directory);
    remember_import_check->setChecked(initial_settings.remember_import_options);
    show_help_check->setChecked(initial_settings.show_help_on_start);
}

// Builds a new AppSettings from the present state of the controls, so it can be called at any time
// and always reflects unsaved edits. The combos deliver their keys, not the German labels.
settings_service::AppSettings SettingsDialog::get_data() const {
    settings_service::AppSettings data;
    data.start_tab = start_tab_combo->currentData().toString();
    data.default_chart_type = chart_type_combo->currentData().toString();
    // Blanks around the path are dropped; a field of blanks becomes empty text, which the form
    // describes as the Desktop.
    data.export_directory = text::trim(export_directory_edit->text());
    data.remember_import_options = remember_import_check->isChecked();
    data.show_help_on_start = show_help_check->isChecked();
    return data;
}

// Starts the folder choice at the typed folder, or at the Desktop when the field is blank. The
// result goes into the line edit and reaches the caller through get_data().
void SettingsDialog::choose_export_directory() {
    // Without a folder the dialog would open in the program's working directory.
    const QString typed = text::trim(export_directory_edit->text());
    const QString chosen = prompts::existing_directory(this, QStringLiteral("Exportordner auswählen"),
                                                       typed.isEmpty() ? config::get_desktop_dir() : typed);
    // An empty answer means that no folder was chosen; the typed text is then kept.
    if (!chosen.isEmpty()) export_directory_edit->setText(chosen);
}

// The spin box clamps days to 0 up to MAX_MAX_DAYS, so transfer_max_days() can return a different
// number from the one passed here.
void SettingsDialog::set_transfer_max_days(int days) { transfer_days_spin->setValue(days); }

int SettingsDialog::transfer_max_days() const { return transfer_days_spin->value(); }
