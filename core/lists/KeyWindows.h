#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// What the passes that look for short keys (item ids) in a list answer share: a key packed into
// two words, and how the windows of a key's length are found in a mask of 64 bytes.

// A key of at most 16 bytes as two words that hold its bytes in memory order, the bytes past its
// length zero: two keys of one length are equal when both words are.
struct PackedKey {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    bool operator==(const PackedKey&) const = default;
};

// The `length` bytes at `bytes` (at most 16), reading none beyond them.
inline PackedKey packKey(const char* bytes, std::size_t length) {
    const auto load = [bytes](std::size_t at, std::size_t count) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + at, count);
        return word;
    };
    PackedKey result;
    if constexpr (std::endian::native == std::endian::little) {
        // Reads exactly the key's bytes, in at most two loads per word: the second load of a
        // word overlaps the first and brings the same bytes to the same places.
        if (length >= 8) {
            result.low = load(0, 8);
            if (length > 8)
                result.high = load(length - 8, 8) >> (8 * (16 - length));
        } else if (length >= 4) {
            result.low = load(0, 4) | load(length - 4, 4) << (8 * (length - 4));
        } else if (length > 0) {
            const std::size_t middle = length / 2;
            result.low = load(0, 1) | load(middle, 1) << (8 * middle) |
                         load(length - 1, 1) << (8 * (length - 1));
        }
    } else {
        unsigned char buffer[16] = {};
        std::memcpy(buffer, bytes, length);
        std::memcpy(&result.low, buffer, 8);
        std::memcpy(&result.high, buffer + 8, 8);
    }
    return result;
}

// How windows of one length (1 to 16) are found in a mask of bytes: runs of ones are doubled in
// length a step at a time, then joined with a run that overlaps them to make up the rest. Four
// steps reach 16: up to three doublings and the rest, or four doublings. The steps are worked out
// once per length; a step of 0 changes nothing, so every block takes the same instructions
// whatever the length.
using WindowShifts = std::array<unsigned, 4>;

constexpr WindowShifts windowShiftsFor(std::size_t length) {
    WindowShifts shifts{};
    std::size_t covered = 1;
    std::size_t step = 0;
    while (2 * covered <= length) {
        shifts[step++] = static_cast<unsigned>(covered);
        covered *= 2;
    }
    if (covered < length)
        shifts[step] = static_cast<unsigned>(length - covered);
    return shifts;
}

// Bit j of the result is set when the bits of the window's length up to j all are.
inline std::uint64_t windowEnds(const WindowShifts& shifts, std::uint64_t bits) {
    for (unsigned shift : shifts)
        bits &= bits << shift;
    return bits;
}

// Windows whose bytes all have their bit set, by the bit of the window's last byte: bits 0 to
// 63 of `current` stand for the bytes of a block and those of `previous` for the block before.
// The first 48 bytes look back into the block before; the last 16 need only their own.
inline std::uint64_t windowsEndingIn(const WindowShifts& shifts, std::uint64_t previous,
                                     std::uint64_t current) {
    const std::uint64_t early = windowEnds(shifts, (current << 16) | (previous >> 48)) >> 16;
    const std::uint64_t late = windowEnds(shifts, current) & (~std::uint64_t{0} << 48);
    return early | late;
}
