#include "bench/event_loop.h"

#include <QAbstractEventDispatcher>
#include <QApplication>

namespace bench {

void settle() {
    for (int i = 0; i < 50; ++i) {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents(QEventLoop::AllEvents);
        if (!QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents)) break;
    }
}

}  // namespace bench
