#pragma once

#include "lists/KeyAutomaton.h"
#include "lists/KeyHashScanner.h"
#include "lists/ShortKeyScanner.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

// Where each of many keys first occurs in one text, found in one pass over the text. Every
// answer is exactly what a plain substring search of the whole text would give: the offset of
// the first occurrence anywhere, keys inside other keys and overlaps included; an empty key
// occurs at offset 0; npos when a key does not occur.
class FirstOccurrenceFinder {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    enum class Method {
        Automatic, // hashing when the keys suit it, the automaton otherwise
        Automaton,
        Hashing, // ShortKeyScanner or KeyHashScanner for keys that suit one; else the automaton
    };

    // The keys are viewed, not copied: they must outlive the finder.
    explicit FirstOccurrenceFinder(const std::vector<std::string_view>& keys,
                                   Method method = Method::Automatic);

    // One offset per key, in the order the keys were given.
    std::vector<std::size_t> firstOccurrences(std::string_view text) const;

    Method method() const { return m_shortKeys || m_hashing ? Method::Hashing : Method::Automaton; }

private:
    std::optional<ShortKeyScanner> m_shortKeys;
    std::optional<KeyHashScanner> m_hashing;
    std::optional<KeyAutomaton> m_automaton;
};
