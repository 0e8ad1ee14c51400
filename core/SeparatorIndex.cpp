#include "SeparatorIndex.h"

#include "SeparatorScanner.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(VEMLO_WIDE_VECTORS)
#include <immintrin.h>
#endif

namespace {

// A block holds at most 13 separators; the wide listing writes 16 positions at a time.
constexpr std::size_t kRoomPerBlock = 64;

// The separators among `starts` (bits of a 64-byte block at `base` where the text reads
// "|#!#|") that a search one after the other finds: one that begins inside the separator before
// is skipped, and noted in `overlaps`.
std::size_t keepSearchable(std::uint64_t starts, std::size_t base, std::uint32_t* out,
                           std::size_t count, std::size_t& nextAllowed, bool& overlaps) {
    for (; starts != 0; starts &= starts - 1) {
        const std::size_t at = base + static_cast<std::size_t>(std::countr_zero(starts));
        if (at < nextAllowed) {
            overlaps = true;
            continue;
        }
        out[count++] = static_cast<std::uint32_t>(at);
        nextAllowed = at + SeparatorIndex::kLength;
    }
    return count;
}

} // namespace

void SeparatorIndex::build(std::string_view stretch, VectorWidth width) {
    m_count = 0;
    m_firstOfBlock.clear();
    m_overlaps = false;
    m_listed = stretch.size() <= kLongestStretch;
    if (!m_listed || stretch.size() < kLength)
        return;
    m_firstOfBlock.resize((stretch.size() + 63) / 64);
    // A list answer has a separator every dozen bytes or so; a guess that is too low only costs a
    // few more growths.
    reserve(stretch.size() / 16 + kRoomPerBlock);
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
    for (std::size_t block = 0; block < m_firstOfBlock.size(); ++block) {
        const std::size_t base = block * 64;
        const std::uint64_t nextBars =
            base + 64 < size ? SeparatorScanner::barsAt(stretch, base + 64) : 0;
        if (m_capacity - count < kRoomPerBlock) {
            m_count = count;
            reserve(m_capacity * 2);
            out = m_positions.get();
        }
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

// Bit i set where the five bytes from base + i of `data` read "|#!#|". Near the end, bytes past
// `size` are never loaded: they read as zero, which matches no byte of a separator.
VEMLO_WIDE_TARGET inline std::uint64_t separatorStarts(const char* data, std::size_t size,
                                                       std::size_t base) {
    const __m512i bar = _mm512_set1_epi8('|');
    const __m512i hash = _mm512_set1_epi8('#');
    const __m512i bang = _mm512_set1_epi8('!');
    const char* const at = data + base;
    if (base + 64 + SeparatorIndex::kLength - 1 <= size) {
        return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(at), bar) &
               _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(at + 1), hash) &
               _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(at + 2), bang) &
               _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(at + 3), hash) &
               _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(at + 4), bar);
    }
    const auto load = [&](std::size_t shift) VEMLO_WIDE_TARGET {
        const std::size_t left = size > base + shift ? size - base - shift : 0;
        return _mm512_maskz_loadu_epi8(_bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(left)),
                                       at + shift);
    };
    return _mm512_cmpeq_epi8_mask(load(0), bar) & _mm512_cmpeq_epi8_mask(load(1), hash) &
           _mm512_cmpeq_epi8_mask(load(2), bang) & _mm512_cmpeq_epi8_mask(load(3), hash) &
           _mm512_cmpeq_epi8_mask(load(4), bar);
}

} // namespace

VEMLO_WIDE_TARGET void SeparatorIndex::listWithWideVectors(std::string_view stretch) {
    const std::size_t size = stretch.size();
    const char* const data = stretch.data();
    std::uint32_t* out = m_positions.get();
    std::size_t count = 0;
    std::size_t nextAllowed = 0;
    bool overlaps = false;
    std::uint64_t previousStarts = 0;

    alignas(64) static constexpr std::uint8_t kOffsets[64] = {
        0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
        22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
        44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};
    const __m512i offsets = _mm512_load_si512(kOffsets);

    for (std::size_t block = 0; block < m_firstOfBlock.size(); ++block) {
        const std::size_t base = block * 64;
        if (m_capacity - count < kRoomPerBlock) {
            m_count = count;
            reserve(m_capacity * 2);
            out = m_positions.get();
        }
        m_firstOfBlock[block] = static_cast<std::uint32_t>(count);

        const std::uint64_t starts = separatorStarts(data, size, base);
        if ((starts & ((starts << 4) | (previousStarts >> 60))) != 0) {
            // Two separators overlap: rare enough to be sorted out one by one.
            const std::size_t before = count;
            count = keepSearchable(starts, base, out, count, nextAllowed, overlaps);
            std::uint64_t kept = 0;
            for (std::size_t i = before; i < count; ++i)
                kept |= std::uint64_t{1} << (out[i] - base);
            previousStarts = kept;
            continue;
        }
        // All of them count: their offsets are packed together and written at once.
        const __m512i packed = _mm512_maskz_compress_epi8(starts, offsets);
        const __m512i positions = _mm512_add_epi32(
            _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm512_maskz_extracti32x4_epi32(0xF, packed, 0)),
            _mm512_set1_epi32(static_cast<int>(base)));
        _mm512_storeu_si512(out + count, positions);
        count += static_cast<std::size_t>(std::popcount(starts));
        if (starts != 0)
            nextAllowed = base + 63 - static_cast<std::size_t>(std::countl_zero(starts)) + kLength;
        previousStarts = starts;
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
    const std::size_t block = position / 64;
    if (block >= m_firstOfBlock.size())
        return m_count;
    std::size_t i = m_firstOfBlock[block];
    while (i < m_count && m_positions[i] < position)
        ++i;
    return i;
}
