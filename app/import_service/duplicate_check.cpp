/*
 * Tells for each row of an import whether its booking is already stored, and gives a new repeat of
 * an equal row an occurrence hash of its own. A digest set settles the first row of a kind with
 * the plain hash; repeats go on to a map that counts them. Each call advances this state, so a row
 * passed in twice counts as two equal bookings.
 */
#include "app/import_service/duplicate_check.h"

#include "app/import_service/import_pipeline.h"
#include "app/import_service/transaction_record.h"

#include <algorithm>
#include <cstring>

namespace import_service {

DuplicateCheck::DuplicateCheck(database::Connection& conn, size_t expected_rows, bool started_empty)
    : find_(conn.prepare(
          QStringLiteral("SELECT 1 FROM transactions WHERE duplicate_hash = ? AND IFNULL(account_id, 0) = ? LIMIT 1"))),
      started_empty_(started_empty),
      firsts_(expected_rows),
      stored_firsts_(started_empty ? 0 : expected_rows) {}

sha256::Digest DuplicateCheck::scoped(const sha256::Digest& hash, qint64 scope) {
    // The scope mixed into the digest: one set serves every account of the file.
    sha256::Digest key = hash;
    // The multiplier is odd, so different scopes give different mixes modulo 2^64 and one hash
    // under two accounts never shares a key. Scope 0 leaves the hash unchanged.
    const quint64 mix = quint64(scope) * 0x9E3779B97F4A7C15ULL;
    quint64 head;
    std::memcpy(&head, key.data(), sizeof head);
    head ^= mix;
    std::memcpy(key.data(), &head, sizeof head);
    return key;
}

bool DuplicateCheck::stored(const sha256::Digest& hash, qint64 scope) {
    if (started_empty_) return false;
    char hex[64];
    sha256::to_hex(hash, hex);
    find_.bind_text(1, hex, 64);
    find_.bind_int64(2, scope);
    const bool found = find_.step();
    // SQLite takes new bindings only on a reset statement, and the next look-up reuses this one.
    find_.reset();
    return found;
}

void DuplicateCheck::assign(PreparedRow& row, const sha256::Digest& hash) {
    row.hash = hash;
    sha256::to_hex(hash, row.hash_hex);
}

bool DuplicateCheck::is_duplicate(PreparedRow& row, std::optional<qint64> account) {
    const qint64 scope = account.value_or(0);
    const sha256::Digest key = scoped(row.hash, scope);
    if (firsts_.insert(key)) {
        // The first of its kind in this file: the plain hash decides.
        if (!stored(row.hash, scope)) return false;
        stored_firsts_.insert(key);
        return true;
    }
    const QByteArray family_key(reinterpret_cast<const char*>(key.data()), int(key.size()));
    auto found = families_.find(family_key);
    if (found == families_.end()) {
        Family first;
        // Counts the first row, which left no entry here; the increment below makes the current
        // row number 2.
        first.seen = 1;
        first.all_stored = stored_firsts_.contains(key);
        first.last_assigned = first.all_stored ? 0 : 1;
        found = families_.insert(family_key, first);
    }
    Family& family = *found;
    const int n = ++family.seen;
    // With two equal bookings stored and three such rows in the file, row 2 is found here; row 3
    // is not, clears the flag and is assigned occurrence 3.
    if (family.all_stored) {
        const sha256::Digest nth = occurrence_hash_digest(row.record, n, buffer_);
        if (stored(nth, scope)) return true;
        family.all_stored = false;
    }
    // A new booking takes the next occurrence no stored booking holds (one
    // deleted by hand may have left a gap below).
    int k = std::max(n, family.last_assigned + 1);
    sha256::Digest hash = occurrence_hash_digest(row.record, k, buffer_);
    while (stored(hash, scope)) hash = occurrence_hash_digest(row.record, ++k, buffer_);
    family.last_assigned = k;
    assign(row, hash);
    return false;
}

}  // namespace import_service
