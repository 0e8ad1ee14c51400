#include "lists/InOrderKeyWalk.h"

#include "lists/SeparatorBits.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(VEMLO_WIDE_VECTORS)
#include <immintrin.h>
#endif

namespace {

// "|#!#|": a separator is found by its last byte.
constexpr unsigned kSeparatorLast = 4;
// Listed a stretch at a time: long enough for the loop to run on its own, short enough that
// little is listed past what the next record needs.
constexpr std::size_t kStretchBytes = 4096;
// A block holds at most 13 separator ends; the wide listing writes 16 positions at a time.
constexpr std::size_t kSeparatorRoomPerBlock = 16;
constexpr std::size_t kItemIdLength = 12;
// Windows waiting to be taken: far more than a list answer holds between two ids. A text with
// more is not what the walk is for, and stopping keeps its memory small.
constexpr std::size_t kMostWaitingWindows = 1024;

// Appends the start of every separator that ends in the block at `base`, one at a time.
struct AppendSeparatorsPortably {
    std::size_t operator()(std::uint32_t* out, std::uint64_t ends, std::size_t base) const {
        std::size_t count = 0;
        for (; ends != 0; ends &= ends - 1)
            out[count++] =
                static_cast<std::uint32_t>(base + std::countr_zero(ends) - kSeparatorLast);
        return count;
    }
};

} // namespace

// The kinds of byte of a block, one byte at a time or 16 at a time.
struct InOrderKeyWalk::PortableClassify {
    static constexpr bool kFindsSeparatorEnds = false;
    BlockBytes operator()(const char* data, std::size_t size, std::size_t base) const {
        return classifyPortably(data, size, base);
    }
};

InOrderKeyWalk::InOrderKeyWalk(std::string_view text, std::size_t keyLength, VectorWidth width)
    : m_text(text), m_keyLength(keyLength), m_shifts(windowShiftsFor(keyLength)),
      m_wide(width == VectorWidth::Widest && wideVectorsAvailable()) {
    // Positions are kept in 32 bits.
    if (keyLength == 0 || keyLength > kLongestKey || text.size() > UINT32_MAX)
        m_stopped = true;
}

void InOrderKeyWalk::Queue::makeRoom(std::size_t more) {
    const std::size_t left = count - read;
    if (read > 0 && left > 0)
        std::memmove(at.get(), at.get() + read, left * sizeof(std::uint32_t));
    read = 0;
    count = left;
    if (count + more <= capacity)
        return;
    const std::size_t grown = std::max(2 * capacity, count + more);
    auto bigger = std::make_unique_for_overwrite<std::uint32_t[]>(grown);
    if (count > 0)
        std::memcpy(bigger.get(), at.get(), count * sizeof(std::uint32_t));
    at = std::move(bigger);
    capacity = grown;
}

bool InOrderKeyWalk::listMore() {
    if (m_stopped || m_listed >= m_text.size())
        return false;
    if (m_windows.count - m_windows.read > kMostWaitingWindows) {
        m_stopped = true;
        return false;
    }
    const std::size_t end = std::min(m_text.size(), m_listed + kStretchBytes);
    const std::size_t blocks = (end - m_listed + 63) / 64;
    m_windows.makeRoom(blocks * 64);
    m_separators.makeRoom(blocks * kSeparatorRoomPerBlock);
    if (m_wide)
        listWithWideVectors(end);
    else
        listBlocks<0>(end, PortableClassify{}, AppendSeparatorsPortably{});
    return !m_stopped;
}

// Each block is read once for both: separators by their last byte, where the four bytes before
// it (in this block or the one before) read "|#!#", and windows of digits by theirs.
template <std::size_t fixedLength, class Classify, class AppendSeparators>
void InOrderKeyWalk::listBlocks(std::size_t end, Classify classify,
                                AppendSeparators appendSeparators) {
    const char* const data = m_text.data();
    const std::size_t size = m_text.size();
    const std::size_t keyLength = fixedLength != 0 ? fixedLength : m_keyLength;
    const WindowShifts shifts = fixedLength != 0 ? windowShiftsFor(fixedLength) : m_shifts;
    // Kept in locals: no store of a position then makes the compiler read the members again.
    std::uint32_t* const windows = m_windows.at.get();
    std::size_t windowCount = m_windows.count;
    std::uint32_t* const separators = m_separators.at.get();
    std::size_t separatorCount = m_separators.count;
    BlockBytes previous = m_previous;
    std::uint64_t previousEnds = m_previousEnds;
    std::size_t base = m_listed;
    for (; base < end; base += 64) {
        const BlockBytes current = classify(data, size, base);
        const std::uint64_t ends = Classify::kFindsSeparatorEnds
                                       ? current.separatorEnds
                                       : current.bars &
                                             carried(current.hashes, previous.hashes, 1) &
                                             carried(current.bangs, previous.bangs, 2) &
                                             carried(current.hashes, previous.hashes, 3) &
                                             carried(current.bars, previous.bars, 4);
        // Separators that overlap ("|#!#|#!#|") are found differently from different starting
        // points; the general search sorts them out.
        if ((ends & carried(ends, previousEnds, kSeparatorLast)) != 0) [[unlikely]] {
            m_stopped = true;
            break;
        }
        separatorCount += appendSeparators(separators + separatorCount, ends, base);

        // Mostly no window in a block, at times one: the first is written whether or not there
        // is one, so that the common blocks take no branch on it.
        std::uint64_t windowEnds = windowsEndingIn(shifts, previous.digits, current.digits);
        windows[windowCount] =
            static_cast<std::uint32_t>(base + std::countr_zero(windowEnds) + 1 - keyLength);
        windowCount += windowEnds != 0 ? 1 : 0;
        windowEnds &= windowEnds - 1;
        for (; windowEnds != 0; windowEnds &= windowEnds - 1)
            [[unlikely]] windows[windowCount++] =
                static_cast<std::uint32_t>(base + std::countr_zero(windowEnds) + 1 - keyLength);

        previous = current;
        previousEnds = ends;
    }
    m_windows.count = windowCount;
    m_separators.count = separatorCount;
    m_previous = previous;
    m_previousEnds = previousEnds;
    m_listed = std::min(base, size);
}

InOrderKeyWalk::BlockBytes InOrderKeyWalk::classifyPortably(const char* data, std::size_t size,
                                                            std::size_t base) {
    BlockBytes found{0, 0, 0, 0, 0};
#if defined(__SSE2__)
    if (base + 64 <= size) {
        const __m128i zero = _mm_set1_epi8('0');
        const __m128i nine = _mm_set1_epi8(9);
        for (int part = 0; part < 4; ++part) {
            const __m128i bytes =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + base + 16 * part));
            // byte - "0", as an unsigned byte, is at most 9 exactly for the digits.
            const __m128i offset = _mm_sub_epi8(bytes, zero);
            const auto mask = [part](__m128i lanes) {
                return std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(lanes))}
                       << (16 * part);
            };
            found.digits |= mask(_mm_cmpeq_epi8(_mm_min_epu8(offset, nine), offset));
            found.bars |= mask(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('|')));
            found.hashes |= mask(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('#')));
            found.bangs |= mask(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('!')));
        }
        return found;
    }
#endif
    const std::size_t count = std::min<std::size_t>(64, size - base);
    for (std::size_t i = 0; i < count; ++i) {
        const char c = data[base + i];
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (c >= '0' && c <= '9')
            found.digits |= bit;
        else if (c == '|')
            found.bars |= bit;
        else if (c == '#')
            found.hashes |= bit;
        else if (c == '!')
            found.bangs |= bit;
    }
    return found;
}

#if defined(VEMLO_WIDE_VECTORS)
namespace {

// The digits of a block and where its separators end.
struct WideClassify {
    static constexpr bool kFindsSeparatorEnds = true;

    VEMLO_WIDE_TARGET InOrderKeyWalk::BlockBytes operator()(const char* data, std::size_t size,
                                                            std::size_t base) const {
        const __m512i bytes = wideBytesAt(data, size, base, 0, base + 64 > size);
        return {_mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8('0')),
                                       _mm512_set1_epi8(9)),
                0, 0, 0, wideSeparatorEnds(bytes, data, size, base)};
    }
};

// The starts of a block's separators packed together and written at once.
struct WideAppendSeparators {
    VEMLO_WIDE_TARGET std::size_t operator()(std::uint32_t* out, std::uint64_t ends,
                                             std::size_t base) const {
        return wideStoreSeparatorStarts(out, ends, base);
    }
};

} // namespace

// Flattened, so that the block loop is compiled together with the wide instructions.
VEMLO_WIDE_TARGET __attribute__((flatten)) void
InOrderKeyWalk::listWithWideVectors(std::size_t end) {
    // Item ids have had twelve digits for years: their windows are found with the shifts built
    // in.
    if (m_keyLength == kItemIdLength)
        listBlocks<kItemIdLength>(end, WideClassify{}, WideAppendSeparators{});
    else
        listBlocks<0>(end, WideClassify{}, WideAppendSeparators{});
}
#else
void InOrderKeyWalk::listWithWideVectors(std::size_t end) {
    listBlocks<0>(end, PortableClassify{}, AppendSeparatorsPortably{});
}
#endif
