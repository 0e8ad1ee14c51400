#pragma once

#include "lists/WideVectors.h"

#include <bit>
#include <cstddef>
#include <cstdint>

// What the passes that list the "|#!#|" separators of a list answer 64 bytes at a time share.

// `bits` moved `shift` places on (1 to 63), the places freed filled from the block before.
inline std::uint64_t carried(std::uint64_t bits, std::uint64_t previous, unsigned shift) {
    return (bits << shift) | (previous >> (64 - shift));
}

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

// Writes where the separators that end in the block at `base` start, from the bits of their
// last bytes, packed together in one store of 16 positions (a block holds at most 13 ends, so
// `out` needs room for 16); returns how many there are.
VEMLO_WIDE_TARGET inline std::size_t
wideStoreSeparatorStarts(std::uint32_t* out, std::uint64_t ends, std::size_t base) {
    alignas(64) static constexpr std::uint8_t kOffsets[64] = {
        0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
        22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
        44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};
    constexpr std::size_t kLast = 4; // a separator's last byte is four after its first
    const __m512i packed = _mm512_maskz_compress_epi8(ends, _mm512_load_si512(kOffsets));
    const __m512i positions = _mm512_add_epi32(_mm512_cvtepu8_epi32(_mm512_castsi512_si128(packed)),
                                               _mm512_set1_epi32(static_cast<int>(base - kLast)));
    _mm512_storeu_si512(out, positions);
    return static_cast<std::size_t>(std::popcount(ends));
}
#endif
