#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Walks the "|#!#|" separators of a list answer in text order, from a given position on. The
// answers run to megabytes with a separator every dozen bytes or so, so instead of one library
// search per field it marks every "|" of a 64-byte block at once and checks only those. Each
// separator found moves the walk past its end, as a search from just after it would: two
// separators never overlap.
class SeparatorScanner {
public:
    static constexpr std::size_t npos = std::string_view::npos;
    static constexpr std::size_t kLength = 5;

    explicit SeparatorScanner(std::string_view text, std::size_t from = 0) : m_text(text) {
        if (text.size() < kLength || from > text.size() - kLength) {
            m_from = npos;
            return;
        }
        m_from = from;
        m_base = from & ~std::size_t{63};
        m_bars = barsInBlock(m_base) & (~std::uint64_t{0} << (from - m_base));
    }

    std::string_view text() const { return m_text; }

    // The position of the next separator, or npos when none is left.
    std::size_t next() {
        if (m_from == npos)
            return npos;
        const std::size_t lastStart = m_text.size() - kLength;
        const char* const data = m_text.data();
        for (;;) {
            while (m_bars != 0) {
                const std::size_t at = m_base + static_cast<std::size_t>(std::countr_zero(m_bars));
                m_bars &= m_bars - 1;
                // The closing "|" of the separator just found starts no separator of its own.
                if (at < m_from)
                    continue;
                if (at > lastStart) {
                    m_from = npos;
                    return npos;
                }
                if (std::memcmp(data + at + 1, "#!#|", 4) == 0) {
                    m_from = at + kLength;
                    return at;
                }
            }
            m_base += 64;
            if (m_base > lastStart) {
                m_from = npos;
                return npos;
            }
            m_bars = barsInBlock(m_base);
        }
    }

    // Bit i set when byte base + i of `text` is "|"; bytes past the end count as not.
    static std::uint64_t barsAt(std::string_view text, std::size_t base) {
        const char* block = text.data() + base;
        const std::size_t available = text.size() - base;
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

private:
    std::uint64_t barsInBlock(std::size_t base) const {
        return barsAt(m_text, base);
    }

    std::string_view m_text;
    std::size_t m_from = npos; // no separator starts before this; npos once the walk has ended
    std::size_t m_base = 0;    // start of the current block
    std::uint64_t m_bars = 0;  // the "|" bytes of the block not yet looked at
};
