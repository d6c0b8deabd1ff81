#include "app/ui/main_window/text_ranks.h"

#include "app/slices.h"
#include "app/text.h"

#include <QHash>

#include <algorithm>
#include <numeric>
#include <span>

namespace {

// Values per thread: below this one thread is faster.
constexpr size_t TEXTS_PER_THREAD = 20000;
// Texts sampled per part to choose the parts' boundaries.
constexpr size_t SAMPLES_PER_PART = 64;

// A distinct text, folded or as stored: its code units in the buffer of its slice.
struct Key {
    const char16_t* units = nullptr;
    qsizetype size = 0;
};

bool code_point_less(const Key& a, const Key& b) {
    return text::compare_code_points(QStringView(a.units, a.size), QStringView(b.units, b.size)) < 0;
}

bool same_text(const Key& a, const Key& b) {
    return a.size == b.size && std::equal(a.units, a.units + a.size, b.units);
}

// Appends `value`, folded (text::case_fold) or as stored.
void append_text(const QString& value, bool fold, std::vector<char16_t>& units) {
    if (fold) {
        text::append_case_fold(value, units);
        return;
    }
    const auto* first = reinterpret_cast<const char16_t*>(value.constData());
    units.insert(units.end(), first, first + value.size());
}

// Up to three code units of `text` from `at` as one number that orders like
// code_point_less: 21 bits each, 0 past the end (a shorter text first), else the
// unit moved so that surrogates (code points beyond the BMP) come after every
// other unit, plus one.
quint64 text_word(const Key& text, qsizetype at) {
    quint64 word = 0;
    for (qsizetype i = at; i < at + 3; ++i) {
        quint64 slot = 0;
        if (i < text.size) {
            const char16_t c = text.units[i];
            const char16_t moved = c < 0xD800 ? c : (c >= 0xE000 ? char16_t(c - 0x800) : char16_t(c + 0x2000));
            slot = quint64(moved) + 1;
        }
        word = (word << 21) | slot;
    }
    return word;
}

// Sorts distinct texts (by index) in code point order: by three code units at a
// time, each round over one contiguous array of numbers, then each group of equal
// units by the next three.
void sort_distinct_texts(quint32* first, quint32* last, const std::vector<Key>& texts, qsizetype at) {
    const size_t count = size_t(last - first);
    if (count < 2) return;
    if (count <= 8) {
        std::sort(first, last, [&](quint32 a, quint32 b) { return code_point_less(texts[a], texts[b]); });
        return;
    }
    constexpr quint64 last_slot = (quint64(1) << 21) - 1;
    std::vector<std::pair<quint64, quint32>> words(count);
    // A shared beginning (all texts alike in these units) is passed over without a sort.
    for (;;) {
        bool alike = true;
        for (size_t i = 0; i < count; ++i) {
            words[i] = {text_word(texts[first[i]], at), first[i]};
            alike = alike && words[i].first == words[0].first;
        }
        if (!alike) break;
        if ((words[0].first & last_slot) == 0) return;  // all equal up to their end
        at += 3;
    }
    std::sort(words.begin(), words.end());
    for (size_t i = 0; i < count; ++i) first[i] = words[i].second;
    for (size_t start = 0; start < count;) {
        size_t end = start + 1;
        while (end < count && words[end].first == words[start].first) ++end;
        // Equal up to the end of the texts: equal, nothing left to order.
        if (end - start > 1 && (words[start].first & last_slot) != 0)
            sort_distinct_texts(first + start, first + end, texts, at + 3);
        start = end;
    }
}

// The distinct texts of a slice of the values, told apart by their shared characters
// (rows mostly share their texts, see list_transactions), folded or not, one after
// another in one buffer.
struct alignas(64) Distinct {  // a cache line of its own: each is filled by its own thread
    std::vector<char16_t> units;
    std::vector<std::pair<size_t, qsizetype>> spans;  // key -> where in units, how long
    std::vector<quint32> key_of_value;                // value - first -> key
};

void collect_distinct(std::span<const QString> values, bool fold, Distinct& out) {
    QHash<const QChar*, quint32> by_data;
    std::vector<qsizetype> sizes;  // of the stored texts
    out.key_of_value.resize(values.size());
    // Room for every value unshared: pages never written take no memory, and the buffer
    // is not copied while it grows (a copy's pages would stay with the heap).
    size_t units = 0;
    for (const QString& value : values) units += size_t(value.size());
    out.units.reserve(units);
    for (size_t i = 0; i < values.size(); ++i) {
        const QString& value = values[i];
        const auto found = by_data.constFind(value.constData());
        if (found != by_data.constEnd() && sizes[*found] == value.size()) {
            out.key_of_value[i] = *found;
            continue;
        }
        const auto index = quint32(out.spans.size());
        const size_t start = out.units.size();
        append_text(value, fold, out.units);
        out.spans.emplace_back(start, qsizetype(out.units.size() - start));
        sizes.push_back(value.size());
        by_data.insert(value.constData(), index);
        out.key_of_value[i] = index;
    }
}

// Dense ranks of the sorted keys `by_key` (equal texts, one rank) into rank_of_key;
// returns how many.
quint32 dense_ranks(const quint32* by_key, size_t count, const std::vector<Key>& keys,
                    std::vector<quint32>& rank_of_key) {
    quint32 rank = 0;
    for (size_t position = 0; position < count; ++position) {
        if (position > 0 && !same_text(keys[by_key[position]], keys[by_key[position - 1]])) ++rank;
        rank_of_key[by_key[position]] = rank;
    }
    return count == 0 ? 0 : rank + 1;
}

}  // namespace

quint32 text_ranks(const std::vector<QString>& values, bool fold, std::vector<quint32>& ranks, size_t asked_slices) {
    const size_t parts =
        std::clamp<size_t>(asked_slices > 0 ? asked_slices : slices::slice_count(values.size(), TEXTS_PER_THREAD), 1,
                           std::max<size_t>(1, values.size()));
    ranks.resize(values.size());
    std::vector<std::span<const QString>> value_parts;
    std::vector<std::span<quint32>> rank_parts;
    for (size_t part = 0; part < parts; ++part) {
        const size_t first = values.size() * part / parts;
        const size_t last = values.size() * (part + 1) / parts;
        value_parts.emplace_back(values.data() + first, last - first);
        rank_parts.emplace_back(ranks.data() + first, last - first);
    }
    return text_ranks(value_parts, fold, rank_parts);
}

quint32 text_ranks(const std::vector<std::span<const QString>>& value_parts, bool fold,
                   const std::vector<std::span<quint32>>& ranks) {
    const size_t parts = value_parts.size();
    if (parts == 0) return 0;
    // Each slice of the values its own distinct texts, folded there; a text shared
    // by two slices is a key in both and gets one rank below.
    std::vector<Distinct> distinct(parts);
    slices::for_slices(parts, parts, [&](size_t slice, size_t, size_t) {
        collect_distinct(value_parts[slice], fold, distinct[slice]);
    });
    std::vector<size_t> key_start(parts + 1, 0);
    for (size_t slice = 0; slice < parts; ++slice)
        key_start[slice + 1] = key_start[slice] + distinct[slice].spans.size();
    std::vector<Key> keys(key_start.back());
    for (size_t slice = 0; slice < parts; ++slice) {
        const Distinct& own = distinct[slice];
        for (size_t key = 0; key < own.spans.size(); ++key)
            keys[key_start[slice] + key] = {own.units.data() + own.spans[key].first, own.spans[key].second};
    }
    const size_t key_count = keys.size();
    std::vector<quint32> rank_of_key(key_count);
    quint32 rank_count = 0;
    if (parts == 1 || key_count < parts * SAMPLES_PER_PART) {
        std::vector<quint32> by_key(key_count);
        std::iota(by_key.begin(), by_key.end(), 0);
        sort_distinct_texts(by_key.data(), by_key.data() + key_count, keys, 0);
        rank_count = dense_ranks(by_key.data(), key_count, keys, rank_of_key);
    } else {
        // Sorted in parts side by side: boundaries from an even sample of the keys, each
        // key to the part of the boundaries not above it (equal texts, one part), each
        // part sorted and ranked on its own, the parts' ranks then one after another.
        std::vector<Key> sample;
        const size_t sample_count = parts * SAMPLES_PER_PART;
        for (size_t i = 0; i < sample_count; ++i) sample.push_back(keys[key_count * i / sample_count]);
        std::sort(sample.begin(), sample.end(), code_point_less);
        std::vector<Key> bounds;
        for (size_t part = 1; part < parts; ++part) bounds.push_back(sample[sample_count * part / parts]);
        std::vector<quint32> part_of_key(key_count);
        std::vector<std::vector<size_t>> counts(parts, std::vector<size_t>(parts, 0));  // [slice][part]
        slices::for_slices(key_count, parts, [&](size_t slice, size_t first, size_t last) {
            // Counted here, then stored: counters of several threads would share cache lines.
            std::vector<size_t> counted(parts, 0);
            for (size_t key = first; key < last; ++key) {
                const auto part = quint32(std::upper_bound(bounds.begin(), bounds.end(), keys[key], code_point_less) -
                                          bounds.begin());
                part_of_key[key] = part;
                ++counted[part];
            }
            counts[slice] = std::move(counted);
        });
        // Where each slice's keys of each part go: parts one after another.
        std::vector<size_t> part_start(parts + 1, 0);
        std::vector<std::vector<size_t>> at(parts, std::vector<size_t>(parts, 0));
        size_t position = 0;
        for (size_t part = 0; part < parts; ++part) {
            part_start[part] = position;
            for (size_t slice = 0; slice < parts; ++slice) {
                at[slice][part] = position;
                position += counts[slice][part];
            }
        }
        part_start[parts] = position;
        std::vector<quint32> by_key(key_count);
        slices::for_slices(key_count, parts, [&](size_t slice, size_t first, size_t last) {
            std::vector<size_t> next = at[slice];
            for (size_t key = first; key < last; ++key) by_key[next[part_of_key[key]]++] = quint32(key);
        });
        std::vector<quint32> part_ranks(parts, 0);
        slices::for_slices(parts, parts, [&](size_t part, size_t, size_t) {
            quint32* first = by_key.data() + part_start[part];
            const size_t count = part_start[part + 1] - part_start[part];
            sort_distinct_texts(first, first + count, keys, 0);
            part_ranks[part] = dense_ranks(first, count, keys, rank_of_key);
        });
        std::vector<quint32> rank_offset(parts, 0);
        for (size_t part = 1; part < parts; ++part) rank_offset[part] = rank_offset[part - 1] + part_ranks[part - 1];
        rank_count = rank_offset[parts - 1] + part_ranks[parts - 1];
        slices::for_slices(parts, parts, [&](size_t part, size_t, size_t) {
            if (rank_offset[part] == 0) return;
            for (size_t i = part_start[part]; i < part_start[part + 1]; ++i)
                rank_of_key[by_key[i]] += rank_offset[part];
        });
    }
    slices::for_slices(parts, parts, [&](size_t slice, size_t, size_t) {
        const std::vector<quint32>& key_of_value = distinct[slice].key_of_value;
        const size_t offset = key_start[slice];
        for (size_t i = 0; i < key_of_value.size(); ++i) ranks[slice][i] = rank_of_key[offset + key_of_value[i]];
    });
    return rank_count;
}
