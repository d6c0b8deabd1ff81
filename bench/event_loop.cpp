/*
 * Drains Qt's event queue in bounded rounds and times an action together with the work it leaves
 * queued.
 */
#include "bench/event_loop.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>

namespace bench {

void settle() {
    for (int i = 0; i < 50; ++i) {
        // Sent explicitly, because processEvents() does not handle deferred deletes.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents(QEventLoop::AllEvents);
        // False means the dispatcher handled nothing, so the loop is idle.
        if (!QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents)) break;
    }
}

qint64 timed_until_idle(const std::function<void()>& action) {
    QElapsedTimer timer;
    timer.start();
    action();
    settle();
    return timer.elapsed();
}

}  // namespace bench
