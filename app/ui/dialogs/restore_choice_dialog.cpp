/*
 * Lists the databases kept from earlier restores and turns the user's answer into a path. The
 * restore button stores the path of the current row in chosen_ and accepts; the button for another
 * file accepts with chosen_ empty. Cancelling a fresh dialog leaves chosen_ empty as well, so the
 * caller has to look at the dialog result before the path.
 */
#include "app/ui/dialogs/restore_choice_dialog.h"

#include "app/formatting.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

RestoreChoiceDialog::RestoreChoiceDialog(QWidget* parent, const std::vector<kept_databases::KeptDatabase>& kept)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Datensicherung wiederherstellen"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        QStringLiteral("Bei jeder Wiederherstellung wird die bisherige Datenbank aufbewahrt (die letzten fünf). "
                       "Sie können zu einer von ihnen zurückkehren oder eine andere Sicherungsdatei auswählen."),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    list = new QListWidget(this);
    for (const kept_databases::KeptDatabase& entry : kept) {
        auto* item =
            new QListWidgetItem(QStringLiteral("Ersetzt am %1 – %2")
                                    .arg(formatting::format_datetime_display(entry.replaced_at.toString(Qt::ISODate)),
                                         QFileInfo(entry.path).fileName()),
                                list);
        // The visible text holds just the file name; the full path travels with the item, and the
        // restore handler reads it back from there.
        item->setData(Qt::UserRole, entry.path);
        item->setToolTip(QDir::toNativeSeparators(entry.path));
    }
    list->setCurrentRow(0);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(this);
    restore_button =
        buttons->addButton(QStringLiteral("Gewählte Datenbank wiederherstellen"), QDialogButtonBox::AcceptRole);
    other_file_button = buttons->addButton(QStringLiteral("Andere Datei auswählen …"), QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(restore_button, &QPushButton::clicked, this, [this] {
        const QListWidgetItem* item = list->currentItem();
        // With nothing kept the list has no current item. The dialog then stays open, and the user
        // can still choose another file or cancel.
        if (!item) return;
        chosen_ = item->data(Qt::UserRole).toString();
        accept();
    });
    connect(other_file_button, &QPushButton::clicked, this, [this] {
        chosen_.clear();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click goes through the button, so storing the path and accepting stay in one place.
    connect(list, &QListWidget::itemDoubleClicked, restore_button, &QPushButton::click);
    resize(560, 320);
}
