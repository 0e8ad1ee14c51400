#include "lists/KeyAutomaton.h"

#include "lists/KeyRuns.h"

#include <algorithm>

namespace {

// Follows the chain of suffix nodes that still end a key not yet found, shortening the path
// for later calls; 0 (the root) means that no such node is left on the chain.
std::uint32_t nextPending(std::vector<std::uint32_t>& skip, std::uint32_t node) {
    std::uint32_t pending = node;
    while (pending != 0 && skip[pending] != pending)
        pending = skip[pending];
    while (node != pending) {
        const std::uint32_t next = skip[node];
        skip[node] = pending;
        node = next;
    }
    return pending;
}

} // namespace

KeyAutomaton::KeyAutomaton(const std::vector<std::string_view>& keys) : m_keys(keys) {
    m_distinct.resize(m_keys.size());
    for (std::uint32_t i = 0; i < m_distinct.size(); ++i)
        m_distinct[i] = i;
    // Byte order of string_view comparison is unsigned, so the children of every node come out
    // sorted by their byte, which childOf relies on.
    std::stable_sort(m_distinct.begin(), m_distinct.end(),
                     [this](std::uint32_t a, std::uint32_t b) { return m_keys[a] < m_keys[b]; });
    build();
    linkFailures();
}

void KeyAutomaton::build() {
    // Nodes are numbered breadth first and the children of a node get consecutive numbers, so
    // a node's edges are the labels of the nodes m_firstChild[v] .. m_firstChild[v + 1] - 1.
    // Each node covers the range of sorted keys that share its path; a key of exactly the
    // node's depth sorts first in that range.
    struct Range {
        std::uint32_t low, high, depth;
    };
    std::vector<Range> ranges;
    std::uint32_t start = 0;
    while (start < m_distinct.size() && m_keys[m_distinct[start]].empty())
        ++start;
    m_hasNonEmptyKey = start < m_distinct.size();
    ranges.push_back({start, static_cast<std::uint32_t>(m_distinct.size()), 0});
    m_label.push_back(0);
    m_keyAt.push_back(-1);

    for (std::uint32_t node = 0; node < ranges.size(); ++node) {
        const Range range = ranges[node];
        m_firstChild.push_back(static_cast<std::uint32_t>(ranges.size()));
        std::uint32_t k = range.low;
        if (k < range.high && m_keys[m_distinct[k]].size() == range.depth) {
            m_keyAt[node] = static_cast<std::int32_t>(k);
            ++k;
            // Equal keys sort together; they all end at this node and share its answer.
            while (k < range.high && m_keys[m_distinct[k]].size() == range.depth)
                ++k;
        }
        while (k < range.high) {
            const auto byte = static_cast<unsigned char>(m_keys[m_distinct[k]][range.depth]);
            std::uint32_t end = k + 1;
            while (end < range.high &&
                   static_cast<unsigned char>(m_keys[m_distinct[end]][range.depth]) == byte)
                ++end;
            ranges.push_back({k, end, range.depth + 1});
            m_label.push_back(byte);
            m_keyAt.push_back(-1);
            m_inKeys[byte] = true;
            k = end;
        }
    }
    m_firstChild.push_back(static_cast<std::uint32_t>(ranges.size()));

    for (std::uint32_t child = m_firstChild[0]; child < m_firstChild[1]; ++child)
        m_rootChild[m_label[child]] = child;
    m_shortestKey = 0;
    for (std::uint32_t i = start; i < m_distinct.size(); ++i) {
        const std::size_t length = m_keys[m_distinct[i]].size();
        if (m_shortestKey == 0 || length < m_shortestKey)
            m_shortestKey = length;
    }
}

std::uint32_t KeyAutomaton::childOf(std::uint32_t node, unsigned char byte) const {
    if (node == 0)
        return m_rootChild[byte];
    std::uint32_t low = m_firstChild[node];
    std::uint32_t high = m_firstChild[node + 1];
    while (high - low > 8) {
        const std::uint32_t middle = low + (high - low) / 2;
        if (m_label[middle] < byte)
            low = middle + 1;
        else if (m_label[middle] > byte)
            high = middle;
        else
            return middle;
    }
    for (; low < high; ++low) {
        if (m_label[low] == byte)
            return low;
    }
    return 0;
}

void KeyAutomaton::linkFailures() {
    const std::size_t nodeCount = m_label.size();
    m_failure.assign(nodeCount, 0);
    m_nextWithKey.assign(nodeCount, 0);
    // Breadth-first numbering means a node's failure target (shallower) is always done first.
    for (std::uint32_t parent = 0; parent + 1 < m_firstChild.size(); ++parent) {
        for (std::uint32_t child = m_firstChild[parent]; child < m_firstChild[parent + 1];
             ++child) {
            std::uint32_t failure = 0;
            if (parent != 0) {
                std::uint32_t candidate = m_failure[parent];
                while (true) {
                    const std::uint32_t next = childOf(candidate, m_label[child]);
                    if (next != 0) {
                        failure = next;
                        break;
                    }
                    if (candidate == 0)
                        break;
                    candidate = m_failure[candidate];
                }
            }
            m_failure[child] = failure;
            m_nextWithKey[child] = m_keyAt[failure] >= 0 ? failure : m_nextWithKey[failure];
        }
    }
}

std::vector<std::size_t> KeyAutomaton::firstOccurrences(std::string_view text) const {
    std::vector<std::size_t> bySlot(m_distinct.size(), npos);
    std::size_t remaining = 0;
    for (std::size_t slot = 0; slot < m_distinct.size(); ++slot) {
        if (m_keys[m_distinct[slot]].empty())
            bySlot[slot] = 0;
    }

    std::vector<std::uint32_t> skip(m_label.size());
    for (std::uint32_t node = 0; node < skip.size(); ++node) {
        skip[node] = m_keyAt[node] >= 0 ? node : m_nextWithKey[node];
        if (m_keyAt[node] >= 0)
            ++remaining;
    }

    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    if (m_hasNonEmptyKey && remaining > 0) {
        forEachKeyRun(text, m_inKeys, m_shortestKey, [&](std::size_t runStart, std::size_t runEnd) {
            std::uint32_t state = 0;
            for (std::size_t position = runStart; position < runEnd; ++position) {
                const unsigned char byte = bytes[position];
                while (true) {
                    const std::uint32_t next = childOf(state, byte);
                    if (next != 0) {
                        state = next;
                        break;
                    }
                    if (state == 0)
                        break;
                    state = m_failure[state];
                }
                for (std::uint32_t found = nextPending(skip, state); found != 0;
                     found = nextPending(skip, found)) {
                    const auto slot = static_cast<std::size_t>(m_keyAt[found]);
                    bySlot[slot] = position + 1 - m_keys[m_distinct[slot]].size();
                    skip[found] = m_nextWithKey[found];
                    if (--remaining == 0)
                        return false;
                }
            }
            return true;
        });
    }

    // Equal keys share the node of the first of them in sorted order.
    for (std::size_t slot = 1; slot < m_distinct.size(); ++slot) {
        if (m_keys[m_distinct[slot]] == m_keys[m_distinct[slot - 1]])
            bySlot[slot] = bySlot[slot - 1];
    }
    std::vector<std::size_t> byKey(m_keys.size(), npos);
    for (std::size_t slot = 0; slot < m_distinct.size(); ++slot)
        byKey[m_distinct[slot]] = bySlot[slot];
    return byKey;
}
