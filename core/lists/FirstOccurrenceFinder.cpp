/*
 * Picks one of three scanners when built, by the method asked for and the keys, and hands every
 * search to it.
 */
#include "lists/FirstOccurrenceFinder.h"

// A scanner's offsets are returned unchanged, so its npos must equal this one.
static_assert(FirstOccurrenceFinder::npos == KeyAutomaton::npos &&
              FirstOccurrenceFinder::npos == KeyHashScanner::npos &&
              FirstOccurrenceFinder::npos == ShortKeyScanner::npos);

FirstOccurrenceFinder::FirstOccurrenceFinder(const std::vector<std::string_view>& keys,
                                             Method method) {
    // Item ids are short: the scanner made for them first, then longer keys of few lengths.
    if (method != Method::Automaton && ShortKeyScanner::suits(keys))
        m_shortKeys.emplace(keys);
    else if (method != Method::Automaton && KeyHashScanner::suits(keys))
        m_hashing.emplace(keys);
    else
        m_automaton.emplace(keys);
}

std::vector<std::size_t> FirstOccurrenceFinder::firstOccurrences(std::string_view text) const {
    if (m_shortKeys)
        return m_shortKeys->firstOccurrences(text);
    // The automaton needs no check: the constructor fills it whenever the other two stay empty.
    return m_hashing ? m_hashing->firstOccurrences(text) : m_automaton->firstOccurrences(text);
}
