#pragma once
// The application object. Its notify() is the last-resort guard around event
// delivery: whatever an event handler or slot throws is caught here, shown as
// an unexpected error, and the application goes on. No exception ever
// crosses the Qt event loop.
#include <QApplication>

class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // The action named in the error box for errors caught here.
    static const QString GUARD_ACTION;
};
