#pragma once
// Libraries that print numbers with the C library (libxlsxwriter writes cell
// values and column widths with "%.16G") follow the process locale, which Qt
// sets from the environment: under de_DE they would write "1,5" into XML that
// must say "1.5". While a scope lives, the calling thread formats numbers the
// C way; other threads are not affected.
namespace c_numeric_locale {

class Scope {
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    void* previous_ = nullptr;                // the thread's locale before (POSIX locale_t)
    void* own_ = nullptr;                     // the locale this scope installed
    [[maybe_unused]] int previous_mode_ = 0;  // Windows: the thread's locale mode before
    [[maybe_unused]] char saved_[64] = {};    // Windows: LC_NUMERIC before
};

}  // namespace c_numeric_locale
