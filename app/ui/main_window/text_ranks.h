#pragma once
// Ranks of texts for sorting many rows by a text column: equal texts, equal
// ranks, in the order widgets::sort_key_less gives texts (by code points).
#include <QString>

#include <span>
#include <vector>

// Ranks of `values`, folded (text::case_fold) or as stored, into `ranks` (one per
// value); returns the number of distinct ranks. Rows mostly share their texts (see
// list_transactions), so each shared text is folded once, and only the distinct
// texts are sorted. Many values are worked in `slices` side by side (0: as many as
// suit the number of texts and the machine): told apart and folded by slices of the
// values, then sorted in parts of the text order.
quint32 text_ranks(const std::vector<QString>& values, bool fold, std::vector<quint32>& ranks, size_t slices = 0);
// The same for values given in parts, each part worked on a thread of its own:
// ranks[p] (of the size of value_parts[p]) gets the ranks of value_parts[p].
quint32 text_ranks(const std::vector<std::span<const QString>>& value_parts, bool fold,
                   const std::vector<std::span<quint32>>& ranks);
