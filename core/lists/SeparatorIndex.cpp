#include "lists/SeparatorIndex.h"

#include "lists/SeparatorBits.h"
#include "lists/SeparatorScanner.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(VEMLO_WIDE_VECTORS)
#include <immintrin.h>
#endif

namespace {

// A block holds at most 13 separators; the wide listing writes 16 positions at a time.
constexpr std::size_t kRoomPerBlock = 64;

} // namespace

void SeparatorIndex::build(std::string_view stretch, VectorWidth width, Reading reading) {
    m_count = 0;
    m_firstOfBlock.clear();
    m_overlaps = false;
    m_listed = stretch.size() <= kLongestStretch;
    if (!m_listed || stretch.size() < kLength)
        return;
    if (reading == Reading::FromAnyPosition)
        m_firstOfBlock.resize((stretch.size() + 63) / 64);
    // A list answer has a separator every dozen bytes or so: room for one every eleven is
    // enough for nearly every answer, so the list seldom grows (a growth copies it and doubles
    // its memory).
    reserve(stretch.size() / 11 + kRoomPerBlock);
    if (width == VectorWidth::Widest && wideVectorsAvailable())
        listWithWideVectors(stretch);
    else
        listPortably(stretch);
}

void SeparatorIndex::listPortably(std::string_view stretch) {
    const std::size_t size = stretch.size();
    const char* const data = stretch.data();
    std::uint32_t* out = m_positions.get();
    std::size_t count = 0;
    std::size_t nextAllowed = 0; // a separator may not start inside the one before
    bool overlaps = false;
    std::uint64_t bars = SeparatorScanner::barsAt(stretch, 0);
    const std::size_t blocks = (size + 63) / 64;
    const bool noteBlocks = !m_firstOfBlock.empty();
    for (std::size_t block = 0; block < blocks; ++block) {
        const std::size_t base = block * 64;
        const std::uint64_t nextBars =
            base + 64 < size ? SeparatorScanner::barsAt(stretch, base + 64) : 0;
        if (m_capacity - count < kRoomPerBlock) {
            m_count = count;
            reserve(m_capacity * 2);
            out = m_positions.get();
        }
        if (noteBlocks)
            m_firstOfBlock[block] = static_cast<std::uint32_t>(count);
        // A separator starts where a "|" has another four bytes further on; only those are read.
        for (std::uint64_t candidates = bars & ((bars >> 4) | (nextBars << 60)); candidates != 0;
             candidates &= candidates - 1) {
            const std::size_t at = base + static_cast<std::size_t>(std::countr_zero(candidates));
            if (std::memcmp(data + at + 1, "#!#|", 4) != 0)
                continue;
            if (at < nextAllowed) {
                overlaps = true;
                continue;
            }
            out[count++] = static_cast<std::uint32_t>(at);
            nextAllowed = at + kLength;
        }
        bars = nextBars;
    }
    m_count = count;
    m_overlaps = overlaps;
}

#if defined(VEMLO_WIDE_VECTORS)
namespace {

// The bytes of one block that are "|", "#" and "!", from a single load; bytes past `size` are
// never loaded and match none of them.
struct SeparatorBytes {
    std::uint64_t bars;
    std::uint64_t hashes;
    std::uint64_t bangs;
};

VEMLO_WIDE_TARGET inline SeparatorBytes separatorBytes(const char* data, std::size_t size,
                                                       std::size_t base) {
    const __m512i bytes = wideBytesAt(data, size, base, 0, base + 64 > size);
    return {_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('|')),
            _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('#')),
            _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('!'))};
}

} // namespace

// Each block is loaded once: a separator is found by its last byte, where the four bytes before
// it (in this block or the one before) read "|#!#". Its start may then lie in the block before,
// which the index allows: a block's first entry is never past its first separator.
VEMLO_WIDE_TARGET void SeparatorIndex::listWithWideVectors(std::string_view stretch) {
    const std::size_t size = stretch.size();
    const char* const data = stretch.data();
    // Everything the loop changes is kept in locals, so that no store of a position makes the
    // compiler read the members again.
    std::uint32_t* out = m_positions.get();
    std::size_t count = 0;
    std::size_t capacity = m_capacity;
    std::uint32_t* const firstOfBlock = m_firstOfBlock.empty() ? nullptr : m_firstOfBlock.data();
    bool overlaps = false;
    std::uint64_t previousEnds = 0;
    SeparatorBytes previous{0, 0, 0};

    constexpr unsigned kLast = kLength - 1;

    for (std::size_t base = 0; base < size; base += 64) {
        if (capacity - count < kRoomPerBlock) {
            m_count = count;
            reserve(capacity * 2);
            out = m_positions.get();
            capacity = m_capacity;
        }
        if (firstOfBlock != nullptr)
            firstOfBlock[base / 64] = static_cast<std::uint32_t>(count);

        const SeparatorBytes current = separatorBytes(data, size, base);
        const std::uint64_t ends = current.bars & carried(current.hashes, previous.hashes, 1) &
                                   carried(current.bangs, previous.bangs, 2) &
                                   carried(current.hashes, previous.hashes, 3) &
                                   carried(current.bars, previous.bars, 4);
        previous = current;
        if ((ends & carried(ends, previousEnds, kLast)) != 0) [[unlikely]] {
            // Two separators overlap: rare enough to be sorted out one by one. Only one kept
            // in the block before can reach into this one.
            std::size_t nextAllowed =
                previousEnds != 0 ? base - static_cast<std::size_t>(std::countl_zero(previousEnds))
                                  : 0;
            std::uint64_t kept = 0;
            for (std::uint64_t left = ends; left != 0; left &= left - 1) {
                const std::size_t end = base + static_cast<std::size_t>(std::countr_zero(left));
                const std::size_t at = end - kLast;
                if (at < nextAllowed) {
                    overlaps = true;
                    continue;
                }
                out[count++] = static_cast<std::uint32_t>(at);
                nextAllowed = at + kLength;
                kept |= std::uint64_t{1} << (end - base);
            }
            previousEnds = kept;
            continue;
        }
        // All of them count: they are written at once.
        count += wideStoreSeparatorStarts(out + count, ends, base);
        previousEnds = ends;
    }
    m_count = count;
    m_overlaps = overlaps;
}
#else
void SeparatorIndex::listWithWideVectors(std::string_view stretch) {
    listPortably(stretch);
}
#endif

void SeparatorIndex::reserve(std::size_t count) {
    if (count <= m_capacity)
        return;
    auto positions = std::make_unique_for_overwrite<std::uint32_t[]>(count);
    if (m_count > 0)
        std::memcpy(positions.get(), m_positions.get(), m_count * sizeof(std::uint32_t));
    m_positions = std::move(positions);
    m_capacity = count;
}

std::size_t SeparatorIndex::firstAtOrAfter(std::size_t position) const {
    if (m_firstOfBlock.empty() && m_count > 0) {
        const std::uint32_t* const begin = m_positions.get();
        return static_cast<std::size_t>(
            std::lower_bound(begin, begin + m_count, position,
                             [](std::uint32_t at, std::size_t from) { return at < from; }) -
            begin);
    }
    const std::size_t block = position / 64;
    if (block >= m_firstOfBlock.size())
        return m_count;
    std::size_t i = m_firstOfBlock[block];
    while (i < m_count && m_positions[i] < position)
        ++i;
    return i;
}
