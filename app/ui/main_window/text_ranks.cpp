#include "app/ui/main_window/text_ranks.h"

#include "app/slices.h"
#include "app/text.h"

#include <QHash>

#include <algorithm>
#include <numeric>

namespace {

// Distinct texts per thread of folding: below this one thread is faster.
constexpr size_t TEXTS_PER_THREAD = 20000;

// Up to three code units of `text` from `at` as one number that orders like
// text::compare_code_points: 21 bits each, 0 past the end (a shorter text
// first), else the unit moved so that surrogates (code points beyond the BMP)
// come after every other unit, plus one.
quint64 text_word(const QString& text, qsizetype at) {
    quint64 word = 0;
    for (qsizetype i = at; i < at + 3; ++i) {
        quint64 slot = 0;
        if (i < text.size()) {
            const char16_t c = text.at(i).unicode();
            const char16_t moved = c < 0xD800 ? c : (c >= 0xE000 ? char16_t(c - 0x800) : char16_t(c + 0x2000));
            slot = quint64(moved) + 1;
        }
        word = (word << 21) | slot;
    }
    return word;
}

// Sorts distinct texts (by index) as text::compare_code_points does: by three
// code units at a time, each round over one contiguous array of numbers, then
// each group of equal units by the next three.
void sort_distinct_texts(quint32* first, quint32* last, const std::vector<QString>& texts, qsizetype at) {
    const size_t count = size_t(last - first);
    if (count < 2) return;
    if (count <= 8) {
        std::sort(first, last, [&](quint32 a, quint32 b) { return text::compare_code_points(texts[a], texts[b]) < 0; });
        return;
    }
    std::vector<std::pair<quint64, quint32>> words(count);
    for (size_t i = 0; i < count; ++i) words[i] = {text_word(texts[first[i]], at), first[i]};
    std::sort(words.begin(), words.end());
    for (size_t i = 0; i < count; ++i) first[i] = words[i].second;
    constexpr quint64 last_slot = (quint64(1) << 21) - 1;
    for (size_t start = 0; start < count;) {
        size_t end = start + 1;
        while (end < count && words[end].first == words[start].first) ++end;
        // Equal up to the end of the texts: equal, nothing left to order.
        if (end - start > 1 && (words[start].first & last_slot) != 0)
            sort_distinct_texts(first + start, first + end, texts, at + 3);
        start = end;
    }
}

}  // namespace

quint32 text_ranks(const std::vector<QString>& values, bool fold, std::vector<quint32>& ranks, size_t asked_slices) {
    QHash<const QChar*, quint32> distinct_of_data;  // a shared text's characters -> index into keys
    std::vector<QString> keys;
    std::vector<qsizetype> sizes;  // of the stored texts
    std::vector<quint32> key_of_row(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        const QString& value = values[i];
        const auto found = distinct_of_data.constFind(value.constData());
        if (found != distinct_of_data.constEnd() && sizes[*found] == value.size()) {
            key_of_row[i] = *found;
            continue;
        }
        const auto index = quint32(keys.size());
        keys.push_back(value);
        sizes.push_back(value.size());
        distinct_of_data.insert(value.constData(), index);
        key_of_row[i] = index;
    }
    const size_t parts =
        std::clamp<size_t>(asked_slices > 0 ? asked_slices : slices::slice_count(keys.size(), TEXTS_PER_THREAD), 1,
                           std::max<size_t>(1, keys.size()));
    if (fold) {
        slices::for_slices(keys.size(), parts, [&](size_t, size_t first, size_t last) {
            for (size_t i = first; i < last; ++i) keys[i] = text::case_fold(keys[i]);
        });
    }
    std::vector<quint32> by_key(keys.size());
    std::iota(by_key.begin(), by_key.end(), 0);
    // One thread: merging sorted slices costs more than sorting them side by side saves.
    sort_distinct_texts(by_key.data(), by_key.data() + by_key.size(), keys, 0);
    // Texts that are equal but not shared sit side by side now and get one rank.
    std::vector<quint32> rank_of_key(keys.size());
    quint32 rank = 0;
    for (size_t position = 0; position < by_key.size(); ++position) {
        if (position > 0 && keys[by_key[position]] != keys[by_key[position - 1]]) ++rank;
        rank_of_key[by_key[position]] = rank;
    }
    ranks.resize(values.size());
    for (size_t i = 0; i < values.size(); ++i) ranks[i] = rank_of_key[key_of_row[i]];
    return keys.empty() ? 0 : rank + 1;
}
