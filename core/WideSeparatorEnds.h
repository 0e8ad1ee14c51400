#pragma once

#include "WideVectors.h"

#include <cstddef>
#include <cstdint>

#if defined(VEMLO_WIDE_VECTORS)
#include <immintrin.h>

// The 64 bytes of a text from `base - back` on, for the wide passes over list answers. `edge` is
// true for a block where that reaches before the text or past its end: those bytes are never
// loaded and read as zero.
VEMLO_WIDE_TARGET inline __m512i wideBytesAt(const char* data, std::size_t size, std::size_t base,
                                             unsigned back, bool edge) {
    if (!edge)
        return _mm512_loadu_si512(data + base - back);
    std::uint64_t mask = ~std::uint64_t{0};
    if (base < back)
        mask <<= back - base;
    if (base + 64 - back > size)
        mask &= _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(size + back - base));
    // The address may lie before the text; the mask keeps every byte there unread.
    const auto from = reinterpret_cast<std::uintptr_t>(data) + base - back;
    return _mm512_maskz_loadu_epi8(mask, reinterpret_cast<const void*>(from));
}

// Where "|#!#|" separators end in the block at `base` (whose bytes are `bytes`), by the bit of
// their last byte: the block is read again one to four places earlier, and each compare is made
// only where those before it matched. Separators that overlap are all marked.
VEMLO_WIDE_TARGET inline std::uint64_t wideSeparatorEnds(__m512i bytes, const char* data,
                                                         std::size_t size, std::size_t base) {
    const bool edge = base < 4 || base + 64 > size;
    __mmask64 ends = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('|'));
    ends = _mm512_mask_cmpeq_epi8_mask(ends, wideBytesAt(data, size, base, 1, edge),
                                       _mm512_set1_epi8('#'));
    ends = _mm512_mask_cmpeq_epi8_mask(ends, wideBytesAt(data, size, base, 2, edge),
                                       _mm512_set1_epi8('!'));
    ends = _mm512_mask_cmpeq_epi8_mask(ends, wideBytesAt(data, size, base, 3, edge),
                                       _mm512_set1_epi8('#'));
    ends = _mm512_mask_cmpeq_epi8_mask(ends, wideBytesAt(data, size, base, 4, edge),
                                       _mm512_set1_epi8('|'));
    return ends;
}
#endif
