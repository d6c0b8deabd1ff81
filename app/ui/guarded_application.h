#pragma once
// The application object. Its notify() is the last-resort guard around event
// delivery: whatever an event handler or slot lets escape is caught here and
// shown, and the application goes on. No exception ever crosses the Qt event
// loop. Slots handle their errors themselves (guarded_slots); this guard only
// catches what one of them missed.
#include <QApplication>

class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // The action named in the error box for errors caught here.
    static const QString GUARD_ACTION;
};
