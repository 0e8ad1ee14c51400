#include "SeparatorIndex.h"

#include "SeparatorScanner.h"

#include <bit>
#include <cstring>

void SeparatorIndex::build(std::string_view stretch) {
    m_positions.clear();
    m_firstOfBlock.clear();
    m_overlaps = false;
    m_listed = stretch.size() <= kLongestStretch;
    const std::size_t size = stretch.size();
    if (!m_listed || size < kLength)
        return;
    const std::size_t blocks = (size + 63) / 64;
    m_firstOfBlock.resize(blocks);
    // A list answer has a separator every dozen bytes or so; a guess that is too low only costs a
    // few more growths.
    m_positions.reserve(size / 16 + 64);

    const char* const data = stretch.data();
    std::size_t nextAllowed = 0; // a separator may not start inside the one before
    std::uint64_t bars = SeparatorScanner::barsAt(stretch, 0);
    for (std::size_t block = 0; block < blocks; ++block) {
        const std::size_t base = block * 64;
        const std::uint64_t nextBars =
            base + 64 < size ? SeparatorScanner::barsAt(stretch, base + 64) : 0;
        m_firstOfBlock[block] = static_cast<std::uint32_t>(m_positions.size());
        // A separator starts where a "|" has another four bytes further on; only those are read.
        std::uint64_t candidates = bars & ((bars >> 4) | (nextBars << 60));
        for (; candidates != 0; candidates &= candidates - 1) {
            const std::size_t at = base + static_cast<std::size_t>(std::countr_zero(candidates));
            if (std::memcmp(data + at + 1, "#!#|", 4) != 0)
                continue;
            if (at < nextAllowed) {
                m_overlaps = true;
                continue;
            }
            m_positions.push_back(static_cast<std::uint32_t>(at));
            nextAllowed = at + kLength;
        }
        bars = nextBars;
    }
}

std::size_t SeparatorIndex::firstAtOrAfter(std::size_t position) const {
    const std::size_t block = position / 64;
    if (block >= m_firstOfBlock.size())
        return m_positions.size();
    std::size_t i = m_firstOfBlock[block];
    while (i < m_positions.size() && m_positions[i] < position)
        ++i;
    return i;
}
