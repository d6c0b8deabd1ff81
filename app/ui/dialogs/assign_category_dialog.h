#pragma once
// Chooses one active category. Used by the bookings tab (set a category) and
// by the categories tab (target of a merge, with its own window title).
#include <QDialog>
#include <QString>

#include <optional>

class QComboBox;
class QDialogButtonBox;

class AssignCategoryDialog : public QDialog {
    Q_OBJECT
public:
    explicit AssignCategoryDialog(QWidget* parent = nullptr);

    // The chosen category; absent only when no active category exists
    // (the dialog then refuses OK, so an accepted dialog always has one).
    std::optional<qint64> selected_category_id() const;
    // Chooses this category in the box when it is offered (the booking's
    // current one); otherwise the choice stays as it is.
    void preselect_category(qint64 category_id);

    QComboBox* category_combo = nullptr;
    QDialogButtonBox* button_box = nullptr;

private:
    void on_accept();
};

// Shown in a category box that starts without a choice, so that nothing is booked to a category by default.
inline const QString CHOOSE_CATEGORY_PLACEHOLDER = QStringLiteral("Bitte Kategorie wählen …");
inline const QString CATEGORY_MISSING_TITLE = QStringLiteral("Kategorie fehlt");

// Texts of the refusal when there is nothing to choose; shared with the split dialog.
inline const QString NO_ACTIVE_CATEGORY_TITLE = QStringLiteral("Keine Kategorie");
inline const QString NO_ACTIVE_CATEGORY_TEXT = QStringLiteral(
    "Es gibt keine aktive Kategorie. Bitte legen Sie im Reiter \u201EKategorien\u201C zuerst eine Kategorie an "
    "oder aktivieren Sie eine.");
