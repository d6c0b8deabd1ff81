#include "app/ui/guarded_application.h"

#include "app/ui/main_window/widgets.h"

#include <exception>

const QString GuardedApplication::GUARD_ACTION = QStringLiteral("Verarbeitung der letzten Eingabe");

namespace {

bool showing_error = false;

// The error box runs its own event loop, which comes through notify() again;
// an error raised while it is open is dropped rather than stacking boxes.
void report(const QString& message) {
    if (showing_error) return;
    showing_error = true;
    try {
        widgets::show_unexpected_error(QApplication::activeWindow(), GuardedApplication::GUARD_ACTION, message);
    } catch (...) {
    }
    showing_error = false;
}

}  // namespace

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        report(widgets::error_text(error));
    } catch (...) {
        report(QStringLiteral("Unbekannter Fehler"));
    }
    return false;
}
