#include "lists/FirstOccurrences.h"

#include <array>
#include <cstdint>
#include <map>
#include <unordered_map>

namespace {

// Windows of the text are hashed as polynomials in this odd base, modulo 2^64: the hash of the
// window one byte on follows from the last one in a few operations, whatever the key length.
// Two texts with one hash are told apart by comparing their bytes.
constexpr std::uint64_t kBase = 1'099'511'628'211ull;

std::uint64_t byteValue(char c) {
    return static_cast<unsigned char>(c);
}

std::uint64_t hashOf(std::string_view text) {
    std::uint64_t hash = 0;
    for (char c : text)
        hash = hash * kBase + byteValue(c);
    return hash;
}

std::uint64_t power(std::uint64_t base, std::size_t exponent) {
    std::uint64_t result = 1;
    for (std::size_t i = 0; i < exponent; ++i)
        result *= base;
    return result;
}

// A key as given once, however many times it was given, and where it first occurs.
struct DistinctKey {
    std::string_view text;
    std::size_t at = kNoOccurrence;
};

// Finds the first occurrence of every listed key of `length` bytes (at least 1) in one pass
// over the text. A window can only be a key when every byte of it occurs in some key of that
// length, so only runs of such bytes at least `length` long are hashed: in a mirror answer, where
// the keys are item ids, that passes over titles, separators and most other fields.
void findKeysOfLength(std::size_t length, const std::vector<std::size_t>& listed,
                      std::vector<DistinctKey>& keys, std::string_view text) {
    std::array<bool, 256> inKeys{};
    std::unordered_multimap<std::uint64_t, std::size_t> byHash;
    byHash.reserve(listed.size());
    for (std::size_t index : listed) {
        for (char c : keys[index].text)
            inKeys[byteValue(c)] = true;
        byHash.emplace(hashOf(keys[index].text), index);
    }
    // Weight of the byte that leaves the window as the next one enters.
    const std::uint64_t leaving = power(kBase, length);
    std::size_t left = listed.size();

    const auto searchRun = [&](std::size_t start, std::size_t end) {
        std::uint64_t hash = 0; // of the window that ends at i
        for (std::size_t i = start; i < end && left > 0; ++i) {
            hash = hash * kBase + byteValue(text[i]);
            if (i >= start + length)
                hash -= leaving * byteValue(text[i - length]);
            if (i + 1 < start + length)
                continue;
            const std::size_t window = i + 1 - length;
            const auto [first, last] = byHash.equal_range(hash);
            for (auto candidate = first; candidate != last; ++candidate) {
                DistinctKey& key = keys[candidate->second];
                if (key.at == kNoOccurrence && text.compare(window, length, key.text) == 0) {
                    key.at = window;
                    --left;
                }
            }
        }
    };

    // Looking only at the last byte of each window finds every run long enough, and steps over
    // the rest of the text `length` bytes at a time. No run starts before `next` unseen: the byte
    // before it is not in any key.
    std::size_t next = 0;
    while (left > 0 && next + length <= text.size()) {
        const std::size_t probe = next + length - 1;
        if (!inKeys[byteValue(text[probe])]) {
            next = probe + 1;
            continue;
        }
        std::size_t start = probe;
        while (start > next && inKeys[byteValue(text[start - 1])])
            --start;
        std::size_t end = probe + 1;
        while (end < text.size() && inKeys[byteValue(text[end])])
            ++end;
        if (end - start >= length)
            searchRun(start, end);
        next = end + 1;
    }
}

} // namespace

std::vector<std::size_t> firstOccurrences(const std::vector<std::string_view>& keys,
                                          std::string_view text) {
    // Each distinct key is looked for once, together with the others of its length.
    std::vector<DistinctKey> distinct;
    std::vector<std::size_t> distinctOf;
    std::unordered_map<std::string_view, std::size_t> indexOf;
    std::map<std::size_t, std::vector<std::size_t>> byLength;
    distinctOf.reserve(keys.size());
    indexOf.reserve(keys.size());
    for (std::string_view key : keys) {
        const auto [entry, added] = indexOf.try_emplace(key, distinct.size());
        if (added) {
            byLength[key.size()].push_back(distinct.size());
            distinct.push_back(DistinctKey{key});
        }
        distinctOf.push_back(entry->second);
    }

    for (const auto& [length, listed] : byLength) {
        if (length == 0) {
            // As a plain search has it, the empty text occurs at the start of any text.
            for (std::size_t index : listed)
                distinct[index].at = 0;
        } else if (length <= text.size()) {
            findKeysOfLength(length, listed, distinct, text);
        }
    }

    std::vector<std::size_t> positions;
    positions.reserve(keys.size());
    for (std::size_t index : distinctOf)
        positions.push_back(distinct[index].at);
    return positions;
}

std::vector<std::size_t> literalFirstOccurrences(const std::vector<std::string_view>& keys,
                                                 std::string_view text) {
    std::vector<std::size_t> positions;
    positions.reserve(keys.size());
    for (std::string_view key : keys)
        positions.push_back(text.find(key));
    return positions;
}
