#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Finds where each of many keys first occurs in one text, in a single pass over the text
// (Aho-Corasick over the distinct keys): linear in the text and the keys whatever they hold. The
// answer for every key is exactly what a plain substring search of the whole text would give: the
// offset of its first occurrence anywhere, overlaps and keys inside other keys included; an empty
// key occurs at offset 0.
class KeyAutomaton {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // The keys are viewed, not copied: they must outlive the finder.
    explicit KeyAutomaton(const std::vector<std::string_view>& keys);

    // One offset per key, in the order the keys were given; npos for a key that does not occur.
    std::vector<std::size_t> firstOccurrences(std::string_view text) const;

private:
    std::uint32_t childOf(std::uint32_t node, unsigned char byte) const;
    void build();
    void linkFailures();

    std::vector<std::string_view> m_keys;         // as given
    std::vector<std::uint32_t> m_distinct;        // indexes into m_keys, sorted by key text
    std::vector<std::uint32_t> m_firstChild;      // per node, one more entry at the end
    std::vector<unsigned char> m_label;           // per node: the byte on the edge into it
    std::vector<std::uint32_t> m_failure;         // per node: longest proper suffix node
    std::vector<std::uint32_t> m_nextWithKey;     // per node: nearest suffix node ending a key
    std::vector<std::int32_t> m_keyAt;            // per node: index into m_distinct, or -1
    std::array<std::uint32_t, 256> m_rootChild{}; // 0 = no child
    std::array<bool, 256> m_inKeys{};             // bytes that occur in some key
    std::size_t m_shortestKey = 0;                // length of the shortest non-empty key
    bool m_hasNonEmptyKey = false;
};
