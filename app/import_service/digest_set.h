#pragma once
// A set of SHA-256 digests for the duplicate check of one import run: open
// addressing in one array sized up front, so an insert allocates nothing and a
// look-up touches one place in memory (digests are already evenly spread).
#include "app/import_service/sha256.h"

#include <cstring>
#include <vector>

namespace import_service {

class DigestSet {
public:
    // Room for `expected` digests without growing.
    explicit DigestSet(size_t expected) {
        size_t capacity = 16;
        while (capacity < expected * 2) capacity *= 2;
        slots_.resize(capacity);  // all zero: free
    }

    bool contains(const sha256::Digest& digest) const {
        if (is_zero(digest)) return has_zero_;
        for (size_t i = start(digest);; i = (i + 1) & mask()) {
            if (is_zero(slots_[i])) return false;
            if (slots_[i] == digest) return true;
        }
    }

    // false if it was there already.
    bool insert(const sha256::Digest& digest) {
        if (is_zero(digest)) {
            const bool added = !has_zero_;
            size_ += added ? 1 : 0;
            has_zero_ = true;
            return added;
        }
        if ((size_ + 1) * 2 > slots_.size()) grow();
        for (size_t i = start(digest);; i = (i + 1) & mask()) {
            if (is_zero(slots_[i])) {
                slots_[i] = digest;
                ++size_;
                return true;
            }
            if (slots_[i] == digest) return false;
        }
    }

    size_t size() const { return size_; }

private:
    // The all-zero digest marks a free slot; it is kept aside.
    static bool is_zero(const sha256::Digest& digest) {
        static const sha256::Digest zero{};
        return digest == zero;
    }
    size_t mask() const { return slots_.size() - 1; }
    size_t start(const sha256::Digest& digest) const {
        size_t h;
        std::memcpy(&h, digest.data(), sizeof h);
        return h & mask();
    }
    void grow() {
        DigestSet bigger(slots_.size());
        for (const sha256::Digest& digest : slots_) {
            if (!is_zero(digest)) bigger.insert(digest);
        }
        bigger.has_zero_ = has_zero_;
        bigger.size_ = size_;
        *this = std::move(bigger);
    }

    std::vector<sha256::Digest> slots_;
    bool has_zero_ = false;
    size_t size_ = 0;
};

}  // namespace import_service
