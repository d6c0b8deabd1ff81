#include "app/ui/lock_wait.h"

#include "app/database.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>

namespace lock_wait {

namespace {

void on_wait(database::LockWait phase) {
    switch (phase) {
    case database::LockWait::started:
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        break;
    case database::LockWait::waiting:
        // No user input: nothing may start a second operation in the middle of this one.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        break;
    case database::LockWait::ended:
        QApplication::restoreOverrideCursor();
        break;
    }
}

}  // namespace

void install() { database::set_lock_wait_hook(&on_wait); }

}  // namespace lock_wait
