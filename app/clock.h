#pragma once
// "Today" and "now" for the whole application; tests fix them with set_fixed().
// (Not named "clock": that would collide with ::clock from <ctime>.)
#include <QDate>
#include <QDateTime>

namespace appclock {

QDate today();
QDateTime now();

// Test seam: while fixed, now() returns this local date-time and today() its date.
void set_fixed(const QDateTime& local_now);
void reset();

}  // namespace appclock
