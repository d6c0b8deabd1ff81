/*
 * Fills two filter boxes from the reporting lists and keeps the chosen id across a refill. Each
 * entry carries its id as item data; the entry for all carries an empty variant, which id_of turns
 * into an absent id. reload_items notes the id, refills with signals blocked, lets reselect find
 * the id again and then reports a change by comparing ids, not indices. The constructors run the
 * same path on an empty box.
 */
#include "app/ui/main_window/choice_boxes.h"

#include "app/reporting/category_tree.h"
#include "app/reporting/dashboard.h"

#include <QSignalBlocker>

namespace {

std::optional<qint64> id_of(const QComboBox& box) {
    const QVariant data = box.currentData();
    // An empty box and the entry for all both give no id, so callers can't tell them apart here.
    if (box.currentIndex() < 0 || !data.isValid() || data.isNull()) return std::nullopt;
    return data.toLongLong();
}

// Selects the entry carrying `id`; the first entry when it is gone.
void reselect(QComboBox& box, const std::optional<qint64>& id) {
    // Index 0 is the entry for all if there is one, otherwise the first real entry.
    int index = 0;
    if (id) {
        const int found = box.findData(QVariant::fromValue<qint64>(*id));
        if (found >= 0) index = found;
    }
    if (box.count() > 0) box.setCurrentIndex(index);
}

}  // namespace

SimpleCategoryCombo::SimpleCategoryCombo(bool include_all, QWidget* parent)
    : QComboBox(parent), include_all_(include_all) {
    reload_items();
}

void SimpleCategoryCombo::reload_items() {
    const std::optional<qint64> remembered = current_category_id();
    {
        // Listeners see one change at the end, not the intermediate states.
        QSignalBlocker blocker(this);
        clear();
        if (include_all_) addItem(ALL_LABEL, QVariant());
        for (const auto& row : reporting::list_categories_for_combo()) {
            addItem(row.path, QVariant::fromValue<qint64>(row.id));
        }
        reselect(*this, remembered);
    }
    // Has to stay outside the block above, where the blocker would swallow the signal. If id 7
    // moves from index 2 to 3, nothing is emitted; if 7 is gone, the fallback entry is reported.
    if (current_category_id() != remembered) emit currentIndexChanged(currentIndex());
}

std::optional<qint64> SimpleCategoryCombo::current_category_id() const { return id_of(*this); }

SimpleAccountCombo::SimpleAccountCombo(bool include_all, QWidget* parent)
    : QComboBox(parent), include_all_(include_all) {
    reload_items();
}

void SimpleAccountCombo::reload_items() {
    const std::optional<qint64> remembered = current_account_id();
    {
        QSignalBlocker blocker(this);
        clear();
        for (const auto& entry : reporting::list_accounts_for_combo(include_all_)) {
            if (entry.id) {
                addItem(entry.display_name, QVariant::fromValue<qint64>(*entry.id));
            } else {
                // An entry without an id stands for all accounts; the box shows its own label for
                // it, not display_name.
                addItem(ALL_LABEL, QVariant());
            }
        }
        reselect(*this, remembered);
    }
    if (current_account_id() != remembered) emit currentIndexChanged(currentIndex());
}

std::optional<qint64> SimpleAccountCombo::current_account_id() const { return id_of(*this); }
