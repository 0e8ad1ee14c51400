/*
 * Chooses between a hash scanner and an automaton at construction and forwards every search to the
 * one that was built.
 */
#include "FirstOccurrenceFinder.h"

// Results are passed on untranslated, so all three not-found values must be equal.
static_assert(FirstOccurrenceFinder::npos == KeyAutomaton::npos &&
              FirstOccurrenceFinder::npos == KeyHashScanner::npos);

FirstOccurrenceFinder::FirstOccurrenceFinder(const std::vector<std::string_view>& keys,
                                             Method method) {
    if (method != Method::Automaton && KeyHashScanner::suits(keys))
        m_hashing.emplace(keys);
    else
        m_automaton.emplace(keys);
}

std::vector<std::size_t> FirstOccurrenceFinder::firstOccurrences(std::string_view text) const {
    return m_hashing ? m_hashing->firstOccurrences(text) : m_automaton->firstOccurrences(text);
}
