#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Finds the "|#!#|" separators of a list answer. The answers run to megabytes with a separator
// every dozen bytes or so, so instead of one library search per field it marks every "|" of a
// 64-byte block at once and checks only those. Searches should mostly move forward; any
// position may be asked for.
class SeparatorScanner {
public:
    static constexpr std::size_t npos = std::string_view::npos;
    static constexpr std::size_t kLength = 5;

    explicit SeparatorScanner(std::string_view text) : m_text(text) {}

    std::string_view text() const { return m_text; }

    // The position of the first separator at or after `from`, or npos.
    std::size_t next(std::size_t from) {
        const std::size_t size = m_text.size();
        if (size < kLength)
            return npos;
        const std::size_t lastStart = size - kLength;
        const char* data = m_text.data();
        while (from <= lastStart) {
            const std::size_t base = from & ~std::size_t{63};
            if (base != m_blockBase) {
                m_blockBars = barsInBlock(base);
                m_blockBase = base;
            }
            std::uint64_t bars = m_blockBars & (~std::uint64_t{0} << (from - base));
            while (bars != 0) {
                const std::size_t at = base + static_cast<std::size_t>(std::countr_zero(bars));
                if (at > lastStart)
                    return npos;
                if (std::memcmp(data + at + 1, "#!#|", 4) == 0)
                    return at;
                bars &= bars - 1;
            }
            from = base + 64;
        }
        return npos;
    }

private:
    // Bit i set when byte base + i is "|"; bytes past the end count as not.
    std::uint64_t barsInBlock(std::size_t base) const {
        const char* block = m_text.data() + base;
        const std::size_t available = m_text.size() - base;
#if defined(__SSE2__)
        if (available >= 64) {
            const __m128i bar = _mm_set1_epi8('|');
            std::uint64_t bars = 0;
            for (int part = 0; part < 4; ++part) {
                const __m128i bytes =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
                const auto mask =
                    static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, bar)));
                bars |= std::uint64_t{mask} << (16 * part);
            }
            return bars;
        }
#endif
        std::uint64_t bars = 0;
        const std::size_t count = available < 64 ? available : 64;
        for (std::size_t i = 0; i < count; ++i) {
            if (block[i] == '|')
                bars |= std::uint64_t{1} << i;
        }
        return bars;
    }

    std::string_view m_text;
    std::size_t m_blockBase = npos;
    std::uint64_t m_blockBars = 0;
};
