#pragma once
// Chooses the categories that the Reports tab's chart shows.
#include <QDialog>
#include <QStringList>

#include <optional>

class QDialogButtonBox;
class QListWidget;
class QPushButton;

class CategorySelectionDialog : public QDialog {
    Q_OBJECT
public:
    // One entry per distinct name, in the given order. `checked_names` absent or
    // empty: every entry starts checked.
    CategorySelectionDialog(const QStringList& category_names, const std::optional<QStringList>& checked_names,
                            QWidget* parent = nullptr);

    void select_all();
    void select_none();
    void _validate();
    // Checked entries in list order.
    QStringList selected_names() const;

    QListWidget* list = nullptr;
    QPushButton* select_all_button = nullptr;
    QPushButton* select_none_button = nullptr;
    QDialogButtonBox* button_box = nullptr;

private:
    void set_all(bool checked);
};
