#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

// True when no key is longer than `longest` bytes and the non-empty keys come in at most
// `lengths` distinct lengths: what the scanners that look keys up by their length are made for.
template <std::size_t lengths>
bool keysFitLengths(const std::vector<std::string_view>& keys, std::size_t longest) {
    std::array<std::size_t, lengths> seen{};
    std::size_t count = 0;
    for (std::string_view key : keys) {
        if (key.size() > longest)
            return false;
        if (key.empty() ||
            std::find(seen.begin(), seen.begin() + count, key.size()) != seen.begin() + count)
            continue;
        if (count == lengths)
            return false;
        seen[count++] = key.size();
    }
    return true;
}

// Calls onRun(start, end) for every maximal run of bytes marked in `inKeys` that is at least
// `shortest` bytes long, in text order, until onRun returns false. Every occurrence of a key
// lies inside such a run, so the rest of the text can be passed over. Probing only the last
// byte of each window of `shortest` bytes skips most of it; no byte is looked at more than
// twice.
template <class OnRun>
void forEachKeyRun(std::string_view text, const std::array<bool, 256>& inKeys, std::size_t shortest,
                   OnRun&& onRun) {
    if (shortest == 0)
        return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    // Invariant: i == 0 or byte i - 1 is not marked, so no run starts before i unseen.
    while (size >= shortest && i <= size - shortest) {
        const std::size_t probe = i + shortest - 1;
        if (!inKeys[bytes[probe]]) {
            i = probe + 1;
            continue;
        }
        std::size_t start = probe;
        while (start > i && inKeys[bytes[start - 1]])
            --start;
        std::size_t end = probe + 1;
        while (end < size && inKeys[bytes[end]])
            ++end;
        if (end - start >= shortest && !onRun(start, end))
            return;
        i = end + 1;
    }
}
