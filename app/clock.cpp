/*
 * Returns the system's local time unless set_fixed stored a value, which then serves now and today
 * alike until reset.
 */
#include "app/clock.h"

#include <optional>

namespace appclock {
namespace {
std::optional<QDateTime>& fixed() {
    static std::optional<QDateTime> value;
    return value;
}
}  // namespace

QDateTime now() { return fixed() ? *fixed() : QDateTime::currentDateTime(); }
QDate today() { return now().date(); }
void set_fixed(const QDateTime& local_now) { fixed() = local_now; }
void reset() { fixed().reset(); }

}  // namespace appclock
