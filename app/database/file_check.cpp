// The quick check on a thread of its own: at a million bookings it reads the
// whole file, which the start can overlap with building the window.
#include "app/database.h"

#include <exception>
#include <future>
#include <optional>

#include <sqlite3.h>

namespace database {

struct FileCheck::State {
    std::future<QString> verdict;
    bool finished = false;
    std::exception_ptr failure;  // the outcome once finished; null for a sound file
};

namespace {

QString quick_check(const QString& db_path) {
    Connection conn(db_path, false);
    const Rows check = conn.fetch_all(QStringLiteral("PRAGMA quick_check(1)"));
    return check.empty() ? QString() : check.front().at(0).toString();
}

}  // namespace

FileCheck::FileCheck(const QString& db_path) : state_(std::make_shared<State>()) {
    state_->verdict = std::async(std::launch::async, quick_check, db_path);
}

FileCheck& FileCheck::operator=(FileCheck&& other) noexcept {
    if (this != &other) {
        if (state_ && state_->verdict.valid()) state_->verdict.wait();
        state_ = std::move(other.state_);
    }
    return *this;
}

FileCheck::~FileCheck() {
    if (state_ && state_->verdict.valid()) state_->verdict.wait();
}

void FileCheck::finish() {
    if (!state_) return;
    if (!state_->finished) {
        state_->finished = true;
        try {
            const QString verdict = state_->verdict.get();
            if (verdict != QLatin1String("ok")) {
                throw Error(SQLITE_CORRUPT, QStringLiteral("Die Datenbankdatei ist beschädigt (%1).").arg(verdict));
            }
        } catch (...) {
            state_->failure = std::current_exception();
        }
    }
    if (state_->failure) std::rethrow_exception(state_->failure);
}

}  // namespace database
