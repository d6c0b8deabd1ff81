/*
 * Switches LC_NUMERIC to "C" for the calling thread on construction and restores the former
 * setting on destruction, through a per-thread setlocale on Windows and uselocale elsewhere.
 */
#include "app/c_numeric_locale.h"

#include <clocale>
#include <cstring>

#if !defined(_WIN32)
#include <locale.h>
#endif

namespace c_numeric_locale {

#if defined(_WIN32)

Scope::Scope() {
    previous_mode_ = _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
    if (const char* current = std::setlocale(LC_NUMERIC, nullptr)) {
        std::strncpy(saved_, current, sizeof saved_ - 1);
    }
    std::setlocale(LC_NUMERIC, "C");
}

Scope::~Scope() {
    std::setlocale(LC_NUMERIC, saved_[0] ? saved_ : "C");
    _configthreadlocale(previous_mode_);
}

#else

Scope::Scope() {
    // The thread's present locale with only the number format replaced.
    const locale_t base = duplocale(uselocale(nullptr));
    if (!base) return;
    const locale_t own = newlocale(LC_NUMERIC_MASK, "C", base);
    // On success newlocale has taken over base; on failure base still has to be freed here.
    if (!own) {
        freelocale(base);
        return;
    }
    own_ = own;
    previous_ = uselocale(own);
}

Scope::~Scope() {
    if (!own_) return;
    // Switch back first: freeing a locale that is still in use is undefined.
    uselocale(locale_t(previous_));
    freelocale(locale_t(own_));
}

#endif

}  // namespace c_numeric_locale
