#pragma once
// The duplicate check of one import run. Duplicates are found per account
// (bookings without one are a scope of their own). Equal rows of one file are
// distinct bookings: the n-th of them is a duplicate only while n equal
// bookings of the account are already stored. The n-th equal booking is
// stored under the n-th occurrence hash, so a re-import finds each again.
#include "app/database.h"
#include "app/import_service/digest_set.h"
#include "app/import_service/sha256.h"

#include <QHash>

#include <optional>

namespace import_service {

struct PreparedRow;

class DuplicateCheck {
public:
    // `started_empty`: no booking is stored, so nothing needs looking up.
    DuplicateCheck(database::Connection& conn, size_t expected_rows, bool started_empty);

    // True for a duplicate. For a new booking, sets the row's hash to the one it is stored under.
    bool is_duplicate(PreparedRow& row, std::optional<qint64> account);

private:
    struct Family {
        int seen = 0;            // equal rows of this file so far
        bool all_stored = true;  // every one so far was a stored duplicate
        int last_assigned = 0;   // the highest occurrence this run stored
    };

    bool stored(const sha256::Digest& hash, qint64 scope);
    void assign(PreparedRow& row, const sha256::Digest& hash);
    static sha256::Digest scoped(const sha256::Digest& hash, qint64 scope);

    database::Statement find_;
    bool started_empty_;
    DigestSet firsts_;                    // the first of each equal family, by scope
    DigestSet stored_firsts_;             // families whose first row was a stored duplicate
    QHash<QByteArray, Family> families_;  // families with a second row in this file
    QByteArray buffer_;
};

}  // namespace import_service
