/*
 * Locates the first occurrence of each of a set of short keys by testing only stretches of text
 * whose bytes could belong to a key. The constructor sorts the distinct keys into one hash table
 * per key length and records the lowest and highest byte they use. A search turns each 64-byte
 * block into a bit mask of bytes in that range, derives from it where windows of each length end,
 * and looks those windows up. Keys and windows go through the same packing and hashing, so the two
 * sides must change together. Callers check a key set with the suitability test before
 * constructing.
 */
#include "ShortKeyScanner.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Addition, xor-shift and multiplication by an odd number can each be undone, so different inputs
// never give the same output.
std::uint64_t mixed(std::uint64_t value) {
    value += 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

// Bit j of the result is set when bits j - length + 1 to j of `bits` all are (length 1 to 16),
// for every j of at least length - 1.
template <std::size_t length> std::uint64_t windowEnds(std::uint64_t bits) {
    // Each line doubles the run: bit j of `two` covers bits j-1 to j, of `four` j-3 to j, of
    // `eight` j-7 to j.
    const std::uint64_t two = bits & (bits << 1);
    const std::uint64_t four = two & (two << 2);
    const std::uint64_t eight = four & (four << 4);
    std::uint64_t windows = ~std::uint64_t{0};
    // The length is put together from its binary digits, and `shift` counts the bits already
    // covered. For length 5, `four` covers j-3 to j, then `bits << 4` adds bit j-4.
    std::size_t shift = 0;
    if constexpr ((length & 16) != 0) {
        windows &= eight & (eight << 8);
        shift += 16;
    }
    if constexpr ((length & 8) != 0) {
        windows &= eight << shift;
        shift += 8;
    }
    if constexpr ((length & 4) != 0) {
        windows &= four << shift;
        shift += 4;
    }
    if constexpr ((length & 2) != 0) {
        windows &= two << shift;
        shift += 2;
    }
    if constexpr ((length & 1) != 0)
        windows &= bits << shift;
    return windows;
}

// Turns the run-time length into a template argument by comparing it with 1 to 16 in turn; a
// length outside that range gives no windows.
template <std::size_t... lengths>
std::uint64_t windowEndsOf(std::size_t length, std::uint64_t bits,
                           std::index_sequence<lengths...>) {
    std::uint64_t windows = 0;
    ((length == lengths + 1 ? (windows = windowEnds<lengths + 1>(bits), true) : false) || ...);
    return windows;
}

// Windows of `length` bytes whose bytes all have their bit set in `bits`, by the bit of the
// window's last byte: bits 0 to 63 of `current` stand for the bytes of a block and those of
// `previous` for the block before.
std::uint64_t windowsEndingIn(std::size_t length, std::uint64_t previous, std::uint64_t current) {
    const auto ends = [length](std::uint64_t bits) {
        return windowEndsOf(length, bits, std::make_index_sequence<16>());
    };
    // The first 48 bytes look back into the block before; the last 16 need only their own.
    const std::uint64_t early = ends((current << 16) | (previous >> 48)) >> 16;
    // A window of 16 bytes ending at bit 48 starts at bit 33, so these ends never need `previous`.
    // The early part puts bit 0 at bit 16, leaving room for the 15 bytes before it, and its shift
    // back drops windows that end in the block before.
    const std::uint64_t late = ends(current) & (~std::uint64_t{0} << 48);
    return early | late;
}

} // namespace

bool ShortKeyScanner::suits(const std::vector<std::string_view>& keys) {
    std::size_t lengths[kMaxLengths];
    std::size_t count = 0;
    for (std::string_view key : keys) {
        if (key.size() > kMaxKeyBytes)
            return false;
        if (key.empty() || std::find(lengths, lengths + count, key.size()) != lengths + count)
            continue;
        // Checked before the write, so a fifth distinct length is refused instead of running past
        // `lengths`.
        if (count == kMaxLengths)
            return false;
        lengths[count++] = key.size();
    }
    return true;
}

// Keys must be at most kMaxKeyBytes long, because their sizes index the arrays below directly.
ShortKeyScanner::ShortKeyScanner(const std::vector<std::string_view>& keys)
    : m_keyCount(keys.size()), m_sameAs(keys.size()), m_empty(keys.size()) {
    // Fresh factors for every scanner: keys that crowd one table cannot be chosen in advance.
    const auto now =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // The address is mixed in so that scanners at different addresses get different seeds even on
    // the same clock tick.
    std::uint64_t seed = now ^ reinterpret_cast<std::uintptr_t>(this);
    for (std::uint64_t& factor : m_factors) {
        seed = mixed(seed);
        factor = seed | 1;
    }

    std::array<std::size_t, kMaxKeyBytes + 1> keysOfLength{};
    std::array<bool, 256> used{};
    for (std::size_t k = 0; k < keys.size(); ++k) {
        m_sameAs[k] = static_cast<std::uint32_t>(k);
        m_empty[k] = keys[k].empty();
        ++keysOfLength[keys[k].size()];
        for (unsigned char byte : keys[k])
            used[byte] = true;
    }
    for (int byte = 0; byte < 256; ++byte) {
        if (used[byte]) {
            // Bytes are visited in ascending order, so the last used one is left as the highest.
            m_lowestByte = std::min(m_lowestByte, static_cast<unsigned char>(byte));
            m_highestByte = static_cast<unsigned char>(byte);
        }
    }

    std::array<std::size_t, kMaxKeyBytes + 1> classOfLength{};
    for (std::size_t length = 1; length <= kMaxKeyBytes; ++length) {
        if (keysOfLength[length] == 0)
            continue;
        LengthClass lengthClass;
        lengthClass.length = length;
        // At least twice as many slots as keys, so a free slot always remains to end a probe. With
        // 20 keys the size goes 16, 32, 64, which makes 6 bits and a shift of 58.
        std::size_t size = 16;
        int bits = 4;
        while (size < 2 * keysOfLength[length]) {
            size *= 2;
            ++bits;
        }
        lengthClass.entries.resize(size);
        lengthClass.slotShift = 64 - bits;
        classOfLength[length] = m_classes.size();
        m_classes.push_back(std::move(lengthClass));
    }

    for (std::size_t k = 0; k < keys.size(); ++k) {
        const std::string_view key = keys[k];
        if (key.empty())
            continue;
        LengthClass& lengthClass = m_classes[classOfLength[key.size()]];
        const Packed bytes = packed(key.data(), key.size());
        const std::size_t mask = lengthClass.entries.size() - 1;
        std::size_t slot = slotOf(bytes, lengthClass);
        while (lengthClass.entries[slot].key != 0 && !(lengthClass.entries[slot].bytes == bytes))
            slot = (slot + 1) & mask;
        if (lengthClass.entries[slot].key != 0) {
            // A repeated key gets no entry of its own and is not counted as distinct; it later
            // takes its answer from the first equal key.
            m_sameAs[k] = lengthClass.entries[slot].key - 1;
        } else {
            lengthClass.entries[slot] = Entry{bytes, static_cast<std::uint32_t>(k + 1)};
            ++m_distinctKeys;
        }
    }
}

ShortKeyScanner::Packed ShortKeyScanner::packed(const char* bytes, std::size_t length) {
    const auto load = [bytes](std::size_t at, std::size_t count) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + at, count);
        return word;
    };
    Packed result;
    if constexpr (std::endian::native == std::endian::little) {
        // Reads exactly the key's bytes, in at most two loads per word: the second load of a
        // word overlaps the first and brings the same bytes to the same places.
        if (length >= 8) {
            result.low = load(0, 8);
            // For length 11 this loads bytes 3 to 10 and shifts out the five already in `low`,
            // leaving bytes 8 to 10.
            if (length > 8)
                result.high = load(length - 8, 8) >> (8 * (16 - length));
        } else if (length >= 4) {
            result.low = load(0, 4) | load(length - 4, 4) << (8 * (length - 4));
        } else if (length > 0) {
            // Three single-byte loads cover lengths 1 to 3; for length 1 all of them read byte 0
            // and put it in the same place.
            const std::size_t middle = length / 2;
            result.low = load(0, 1) | load(middle, 1) << (8 * middle) |
                         load(length - 1, 1) << (8 * (length - 1));
        }
    } else {
        // The words differ in value from the little-endian ones, which does no harm as they are
        // only compared with words packed the same way.
        unsigned char buffer[16] = {};
        std::memcpy(buffer, bytes, length);
        std::memcpy(&result.low, buffer, 8);
        std::memcpy(&result.high, buffer + 8, 8);
    }
    return result;
}

std::size_t ShortKeyScanner::slotOf(const Packed& bytes, const LengthClass& lengthClass) const {
    // Multilinear hashing of the four 32-bit parts: for factors drawn at random, two different
    // keys share a slot about as rarely as chance allows.
    const std::uint64_t hash = m_factors[0] * (bytes.low & 0xFFFFFFFFu) +
                               m_factors[1] * (bytes.low >> 32) +
                               m_factors[2] * (bytes.high & 0xFFFFFFFFu) +
                               m_factors[3] * (bytes.high >> 32) + m_factors[4];
    // The sums wrap at 64 bits, and the top bits pick the slot: a shift of 58 gives 0 to 63.
    return static_cast<std::size_t>(hash >> lengthClass.slotShift);
}

std::uint64_t ShortKeyScanner::inRangeMask(const unsigned char* block,
                                           std::size_t available) const {
#if defined(__SSE2__)
    if (available >= 64) {
        // byte - lowest, as an unsigned byte, is at most the span exactly for bytes in range.
        const __m128i lowest = _mm_set1_epi8(static_cast<char>(m_lowestByte));
        // With digits as keys, lowest is 48 and the span 9: byte 47 wraps to 255 and byte 58
        // becomes 10, both outside.
        const __m128i span = _mm_set1_epi8(static_cast<char>(m_highestByte - m_lowestByte));
        std::uint64_t mask = 0;
        for (int part = 0; part < 4; ++part) {
            const __m128i bytes =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
            const __m128i offset = _mm_sub_epi8(bytes, lowest);
            const __m128i inRange = _mm_cmpeq_epi8(_mm_min_epu8(offset, span), offset);
            mask |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(inRange))}
                    << (16 * part);
        }
        return mask;
    }
#endif
    // Bits past the end of the text stay zero, so no window can reach beyond it.
    std::uint64_t mask = 0;
    const std::size_t count = std::min<std::size_t>(available, 64);
    for (std::size_t i = 0; i < count; ++i) {
        if (block[i] >= m_lowestByte && block[i] <= m_highestByte)
            mask |= std::uint64_t{1} << i;
    }
    return mask;
}

std::vector<std::size_t> ShortKeyScanner::firstOccurrences(std::string_view text) const {
    std::vector<std::size_t> found(m_keyCount, npos);
    // Counts distinct keys not yet found, letting the scan stop early; with only empty keys it
    // never starts.
    std::size_t remaining = m_distinctKeys;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();

    std::uint64_t previous = 0; // in-range bits of the block before, for windows across blocks
    for (std::size_t base = 0; base < size && remaining > 0; base += 64) {
        const std::uint64_t current = inRangeMask(bytes + base, size - base);
        // With no byte in range here, no window can end in this block or cross it into the next.
        if (current == 0) {
            previous = 0;
            continue;
        }
        for (const LengthClass& lengthClass : m_classes) {
            const std::size_t length = lengthClass.length;
            std::uint64_t ends = windowsEndingIn(length, previous, current);
            const std::size_t mask = lengthClass.entries.size() - 1;
            for (; ends != 0; ends &= ends - 1) {
                // A window may begin in the block before: with base 64, end bit 2 and length 5 it
                // starts at 62. In the first block `previous` is zero, so no start falls before
                // the text.
                const std::size_t start =
                    base + static_cast<std::size_t>(std::countr_zero(ends)) + 1 - length;
                const Packed window = packed(text.data() + start, length);
                // Having all bytes in range does not make a window a key; the probe ends at a free
                // slot when it is none.
                for (std::size_t slot = slotOf(window, lengthClass);
                     lengthClass.entries[slot].key != 0; slot = (slot + 1) & mask) {
                    const Entry& entry = lengthClass.entries[slot];
                    if (!(entry.bytes == window))
                        continue;
                    std::size_t& first = found[entry.key - 1];
                    // Windows of one length come in ascending order, so the first hit is the
                    // earliest, and later hits must not lower `remaining` again.
                    if (first == npos) {
                        first = start;
                        --remaining;
                    }
                    break;
                }
            }
        }
        previous = current;
    }

    std::vector<std::size_t> byKey(m_keyCount, npos);
    // Duplicates share the offset of their first equal key, and empty keys get 0 even in an empty
    // text.
    for (std::size_t k = 0; k < m_keyCount; ++k)
        byKey[k] = m_empty[k] ? 0 : found[m_sameAs[k]];
    return byKey;
}
