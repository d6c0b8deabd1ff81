#pragma once
// Runs the service calls of one user action and shows what went wrong right
// there, so no exception leaves a slot. An error that carries its own German
// message shows that message; a lock held by another instance shows the busy
// message; anything else names the action in the unexpected-error box.
#include <QString>

#include <exception>
#include <type_traits>
#include <utility>

class QWidget;

namespace guarded_slots {

struct Action {
    Action(const QString& name) : name(name) {}  // a name alone is the common case
    Action(const QString& name, const QString& failure_title) : name(name), failure_title(failure_title) {}

    QString name;           // what was being done, for the unexpected-error box
    QString failure_title;  // the title over an explained failure; the name when empty
    // SQLite's own refusal (a constraint, a trigger) is shown under the title
    // instead of as an unexpected error.
    bool database_text_explains = false;

    Action& with_database_text() {
        database_text_explains = true;
        return *this;
    }
    QString title() const { return failure_title.isEmpty() ? name : failure_title; }
};

// Shows the error that `run` caught; the current exception must be active.
void show_current_error(QWidget* parent, const Action& action);

// Runs fn; true when it completed. A fn that returns bool says itself whether
// the action went on (false: it has told the user why not). On false the slot
// skips what follows, such as its refresh.
template <typename Fn>
bool run(QWidget* parent, const Action& action, Fn&& fn) {
    try {
        if constexpr (std::is_same_v<std::invoke_result_t<Fn&>, bool>) {
            return std::forward<Fn>(fn)();
        } else {
            std::forward<Fn>(fn)();
            return true;
        }
    } catch (...) {
        show_current_error(parent, action);
        return false;
    }
}

}  // namespace guarded_slots
