#include "app/ui/guarded_application.h"

#include "app/ui/guarded_slots.h"
#include "app/ui/main_window/widgets.h"

#include <exception>
#include <functional>

const QString GuardedApplication::GUARD_ACTION = QStringLiteral("Verarbeitung der letzten Eingabe");

namespace {

bool showing_error = false;

// The error box runs its own event loop, which comes through notify() again;
// an error raised while it is open is dropped rather than stacking boxes.
void report(const std::function<void()>& show) {
    if (showing_error) return;
    showing_error = true;
    try {
        show();
    } catch (...) {
    }
    showing_error = false;
}

}  // namespace

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception&) {
        // Shown as a slot would show it: a lock of another instance as the busy message, never SQLite's text.
        report([] { guarded_slots::show_current_error(QApplication::activeWindow(), GUARD_ACTION); });
    } catch (...) {
        report([] {
            widgets::show_unexpected_error(QApplication::activeWindow(), GUARD_ACTION,
                                           QStringLiteral("Unbekannter Fehler"));
        });
    }
    return false;
}
