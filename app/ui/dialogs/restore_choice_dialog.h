#pragma once
// Asks what to restore: one of the databases earlier restores replaced
// (newest first), or another backup file.
#include "app/kept_databases.h"

#include <QDialog>
#include <QString>

#include <vector>

class QListWidget;
class QPushButton;

class RestoreChoiceDialog : public QDialog {
    Q_OBJECT
public:
    RestoreChoiceDialog(QWidget* parent, const std::vector<kept_databases::KeptDatabase>& kept);

    // Empty when the user wants to choose another file.
    QString chosen_path() const { return chosen_; }

    QListWidget* list = nullptr;
    QPushButton* restore_button = nullptr;
    QPushButton* other_file_button = nullptr;

private:
    QString chosen_;
};
