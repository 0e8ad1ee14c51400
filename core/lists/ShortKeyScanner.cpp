#include "lists/ShortKeyScanner.h"

#include "lists/KeyRuns.h"
#include "lists/KeyWindows.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(VEMLO_WIDE_VECTORS)
#include <immintrin.h>
#endif

namespace {

std::uint64_t mixed(std::uint64_t value) {
    value += 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

// The lowest and the highest byte of many short texts, each given as two words that hold its
// bytes in memory order.
class ByteRange {
public:
    void add(std::uint64_t lowWord, std::uint64_t highWord, std::size_t length) {
        if (length == 0)
            return;
#if defined(__SSE2__)
        // Bytes past the length count as the highest byte for the lowest and the other way
        // round, so they change nothing.
        // Built in registers: the two words stored and read back as one would stall.
        const __m128i value =
            _mm_unpacklo_epi64(_mm_cvtsi64_si128(static_cast<long long>(lowWord)),
                               _mm_cvtsi64_si128(static_cast<long long>(highWord)));
        const __m128i inText = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(length)), kIndexes);
        m_lowest = _mm_min_epu8(m_lowest, _mm_or_si128(value, _mm_andnot_si128(inText, kAll)));
        m_highest = _mm_max_epu8(m_highest, _mm_and_si128(value, inText));
#else
        unsigned char buffer[16];
        std::memcpy(buffer, &lowWord, 8);
        std::memcpy(buffer + 8, &highWord, 8);
        for (std::size_t i = 0; i < length; ++i) {
            m_lowest = std::min(m_lowest, buffer[i]);
            m_highest = std::max(m_highest, buffer[i]);
        }
#endif
    }

    unsigned char lowest() const {
#if defined(__SSE2__)
        return across(m_lowest, [](unsigned char a, unsigned char b) { return std::min(a, b); });
#else
        return m_lowest;
#endif
    }
    unsigned char highest() const {
#if defined(__SSE2__)
        return across(m_highest, [](unsigned char a, unsigned char b) { return std::max(a, b); });
#else
        return m_highest;
#endif
    }

private:
#if defined(__SSE2__)
    template <class Pick> static unsigned char across(__m128i lanes, Pick pick) {
        unsigned char bytes[16];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), lanes);
        unsigned char result = bytes[0];
        for (unsigned char byte : bytes)
            result = pick(result, byte);
        return result;
    }

    const __m128i kIndexes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i kAll = _mm_set1_epi8(-1);
    __m128i m_lowest = _mm_set1_epi8(-1);
    __m128i m_highest = _mm_setzero_si128();
#else
    unsigned char m_lowest = 0xFF;
    unsigned char m_highest = 0;
#endif
};

} // namespace

bool ShortKeyScanner::suits(const std::vector<std::string_view>& keys) {
    return keysFitLengths<kMaxLengths>(keys, kMaxKeyBytes);
}

ShortKeyScanner::ShortKeyScanner(const std::vector<std::string_view>& keys)
    : ShortKeyScanner(keys.size()) {
    for (std::string_view key : keys)
        add(key);
}

ShortKeyScanner::ShortKeyScanner(std::size_t expectedKeys) {
    // Fresh factors for every scanner: keys that crowd one table cannot be chosen in advance.
    const auto now =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::uint64_t seed = now ^ reinterpret_cast<std::uintptr_t>(this);
    for (std::uint64_t& factor : m_factors) {
        seed = mixed(seed);
        factor = seed | 1;
    }
    m_keys.reserve(expectedKeys);
}

bool ShortKeyScanner::add(std::string_view key) {
    if (key.size() > kMaxKeyBytes)
        return false;
    if (!key.empty() && std::find(m_lengths.begin(), m_lengths.begin() + m_lengthCount,
                                  key.size()) == m_lengths.begin() + m_lengthCount) {
        if (m_lengthCount == kMaxLengths)
            return false;
        m_lengths[m_lengthCount++] = key.size();
    }
    m_keys.push_back(Key{packKey(key.data(), key.size()), key.size()});
    return true;
}

ShortKeyScanner::Tables ShortKeyScanner::buildTables() const {
    Tables tables;
    tables.sameAs.resize(m_keys.size());
    std::array<std::size_t, kMaxKeyBytes + 1> keysOfLength{};
    ByteRange range;
    for (const Key& key : m_keys) {
        ++keysOfLength[key.length];
        range.add(key.bytes.low, key.bytes.high, key.length);
    }
    tables.lowestByte = range.lowest();
    tables.highestByte = range.highest();

    std::array<std::size_t, kMaxKeyBytes + 1> classOfLength{};
    for (std::size_t i = 0; i < m_lengthCount; ++i) {
        const std::size_t length = m_lengths[i];
        LengthClass& lengthClass = tables.classes.emplace_back();
        lengthClass.length = length;
        lengthClass.windowShifts = windowShiftsFor(length);
        // At most half full: a lookup then rarely probes more than a slot or two.
        std::size_t size = 16;
        int bits = 4;
        while (size < 2 * keysOfLength[length]) {
            size *= 2;
            ++bits;
        }
        lengthClass.entries.assign(size, 0);
        lengthClass.slotShift = 64 - bits;
        classOfLength[length] = i;
    }

    // Each key's slot is worked out a few keys ahead and its memory asked for, so that the
    // probes rarely wait.
    constexpr std::size_t kAhead = 8;
    std::array<std::uint64_t, kAhead> hashes{};
    const auto hashFor = [&](std::size_t k) {
        const Key& key = m_keys[k];
        if (key.length == 0)
            return std::uint64_t{0};
        const std::uint64_t hash = hashOf(key.bytes);
        const LengthClass& lengthClass = tables.classes[classOfLength[key.length]];
        __builtin_prefetch(&lengthClass.entries[slotOf(hash, lengthClass)]);
        return hash;
    };
    for (std::size_t k = 0; k < std::min(kAhead, m_keys.size()); ++k)
        hashes[k] = hashFor(k);
    for (std::size_t k = 0; k < m_keys.size(); ++k) {
        const std::uint64_t hash = hashes[k % kAhead];
        if (k + kAhead < m_keys.size())
            hashes[k % kAhead] = hashFor(k + kAhead);
        const Key& key = m_keys[k];
        tables.sameAs[k] = static_cast<std::uint32_t>(k);
        if (key.length == 0)
            continue;
        LengthClass& lengthClass = tables.classes[classOfLength[key.length]];
        const std::size_t mask = lengthClass.entries.size() - 1;
        std::size_t slot = slotOf(hash, lengthClass);
        for (; lengthClass.entries[slot] != 0; slot = (slot + 1) & mask) {
            const std::uint64_t entry = lengthClass.entries[slot];
            const auto first = static_cast<std::uint32_t>(entry - 1);
            if (sameHash(entry, hash) && m_keys[first].bytes == key.bytes) {
                tables.sameAs[k] = first;
                break;
            }
        }
        if (tables.sameAs[k] == k) {
            lengthClass.entries[slot] = entryOf(hash, k);
            ++lengthClass.keys;
            ++tables.distinctKeys;
        }
    }
    return tables;
}

std::uint64_t ShortKeyScanner::hashOf(const Packed& bytes) const {
    // Multilinear hashing of the four 32-bit parts: for factors drawn at random, two different
    // keys share a slot about as rarely as chance allows.
    return m_factors[0] * (bytes.low & 0xFFFFFFFFu) + m_factors[1] * (bytes.low >> 32) +
           m_factors[2] * (bytes.high & 0xFFFFFFFFu) + m_factors[3] * (bytes.high >> 32) +
           m_factors[4];
}

template <class InRangeMask>
void ShortKeyScanner::scanBlocks(std::string_view text, const Tables& tables,
                                 std::vector<std::size_t>& found, InRangeMask inRange) const {
    std::size_t remaining = tables.distinctKeys;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();

    // A window waits in a short queue between finding its slot and reading it, so that the
    // table's memory is on its way by the time it is read. Windows are looked up in the order
    // they were found, which keeps every key's first occurrence. A window that is the key
    // expected next needs no table: it waits with its key already known.
    struct Waiting {
        Packed window;
        std::size_t start = 0;
        std::uint64_t hash = 0;
        const LengthClass* lengthClass = nullptr;
        std::uint32_t key = 0; // the first key with the window's bytes, plus one, when known
    };
    constexpr std::size_t kQueue = 8;
    Waiting queue[kQueue];
    std::size_t queued = 0;
    std::size_t lookedUp = 0;
    std::size_t expected = 0; // the key after the one found last
    const auto record = [&](std::uint32_t key, std::size_t start) {
        std::size_t& first = found[key];
        if (first == npos) {
            first = start;
            --remaining;
        }
    };
    const auto lookUp = [&](const Waiting& waiting) {
        if (waiting.key != 0) {
            record(waiting.key - 1, waiting.start);
            return;
        }
        const std::vector<std::uint64_t>& entries = waiting.lengthClass->entries;
        const std::size_t mask = entries.size() - 1;
        for (std::size_t slot = slotOf(waiting.hash, *waiting.lengthClass); entries[slot] != 0;
             slot = (slot + 1) & mask) {
            const std::uint64_t entry = entries[slot];
            const auto first = static_cast<std::uint32_t>(entry - 1);
            if (!sameHash(entry, waiting.hash) || !(m_keys[first].bytes == waiting.window))
                continue;
            record(first, waiting.start);
            expected = first + 1;
            return;
        }
    };

    // The text is read a stretch at a time in two steps: first every block's windows are
    // marked, in a loop with no branch that depends on the text; then the marked windows are
    // looked up. Each step then keeps what it needs in registers, and the first does not stall
    // on a guess about where the windows are.
    struct Marked {
        std::size_t base;
        std::uint64_t ends;
    };
    constexpr std::size_t kStretchBlocks = 64;
    const std::size_t classCount = tables.classes.size();
    std::array<WindowShifts, kMaxLengths> shifts{};
    for (std::size_t c = 0; c < classCount; ++c)
        shifts[c] = tables.classes[c].windowShifts;
    std::array<std::array<Marked, kStretchBlocks>, kMaxLengths> marks;
    std::uint64_t previous = 0; // in-range bits of the block before, for windows across blocks
    for (std::size_t stretch = 0; stretch < size && remaining > 0; stretch += 64 * kStretchBlocks) {
        const std::size_t stretchEnd = std::min(size, stretch + 64 * kStretchBlocks);
        std::array<std::size_t, kMaxLengths> marked{};
        for (std::size_t base = stretch; base < stretchEnd; base += 64) {
            const std::uint64_t current = inRange(bytes + base, size - base);
            for (std::size_t c = 0; c < classCount; ++c) {
                const std::uint64_t ends = windowsEndingIn(shifts[c], previous, current);
                marks[c][marked[c]] = Marked{base, ends};
                marked[c] += ends != 0 ? 1 : 0;
            }
            previous = current;
        }

        for (std::size_t c = 0; c < classCount; ++c) {
            const LengthClass& lengthClass = tables.classes[c];
            const std::size_t length = lengthClass.length;
            for (std::size_t m = 0; m < marked[c]; ++m) {
                const std::size_t base = marks[c][m].base;
                for (std::uint64_t ends = marks[c][m].ends; ends != 0; ends &= ends - 1) {
                    const std::size_t start =
                        base + static_cast<std::size_t>(std::countr_zero(ends)) + 1 - length;
                    if (queued - lookedUp == kQueue)
                        lookUp(queue[lookedUp++ % kQueue]);
                    Waiting& waiting = queue[queued++ % kQueue];
                    waiting.window = packKey(text.data() + start, length);
                    waiting.start = start;
                    waiting.lengthClass = &lengthClass;
                    if (expected < m_keys.size() && m_keys[expected].length == length &&
                        m_keys[expected].bytes == waiting.window) {
                        waiting.key = tables.sameAs[expected] + 1;
                        ++expected;
                        continue;
                    }
                    waiting.key = 0;
                    waiting.hash = hashOf(waiting.window);
                    __builtin_prefetch(&lengthClass.entries[slotOf(waiting.hash, lengthClass)]);
                }
            }
        }
    }
    while (lookedUp < queued)
        lookUp(queue[lookedUp++ % kQueue]);
}

#if defined(VEMLO_WIDE_VECTORS)
namespace {

// The in-range bits of a block, 64 bytes per instruction; bytes past the end are never loaded.
struct WideInRangeMask {
    unsigned char lowest;
    unsigned char span;

    VEMLO_WIDE_TARGET std::uint64_t operator()(const unsigned char* block,
                                               std::size_t available) const {
        const __m512i bytes =
            available >= 64
                ? _mm512_loadu_si512(block)
                : _mm512_maskz_loadu_epi8(
                      _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(available)), block);
        const __m512i offset = _mm512_sub_epi8(bytes, _mm512_set1_epi8(static_cast<char>(lowest)));
        const std::uint64_t inRange =
            _mm512_cmple_epu8_mask(offset, _mm512_set1_epi8(static_cast<char>(span)));
        // Bytes never loaded read as zero, which may lie in range: they are not text.
        return available >= 64 ? inRange : _bzhi_u64(inRange, static_cast<unsigned>(available));
    }
};

} // namespace

// Flattened, so that the block loop and the mask are compiled together with the wide
// instructions.
VEMLO_WIDE_TARGET __attribute__((flatten)) void
ShortKeyScanner::scanWithWideVectors(std::string_view text, const Tables& tables,
                                     std::vector<std::size_t>& found) const {
    scanBlocks(text, tables, found,
               WideInRangeMask{tables.lowestByte,
                               static_cast<unsigned char>(tables.highestByte - tables.lowestByte)});
}
#else
void ShortKeyScanner::scanWithWideVectors(std::string_view text, const Tables& tables,
                                          std::vector<std::size_t>& found) const {
    scanBlocks(text, tables, found, [&tables](const unsigned char* block, std::size_t available) {
        return inRangeMask(block, available, tables.lowestByte, tables.highestByte);
    });
}
#endif

std::uint64_t ShortKeyScanner::inRangeMask(const unsigned char* block, std::size_t available,
                                           unsigned char lowestByte, unsigned char highestByte) {
#if defined(__SSE2__)
    if (available >= 64) {
        // byte - lowest, as an unsigned byte, is at most the span exactly for bytes in range.
        const __m128i lowest = _mm_set1_epi8(static_cast<char>(lowestByte));
        const __m128i span = _mm_set1_epi8(static_cast<char>(highestByte - lowestByte));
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
    std::uint64_t mask = 0;
    const std::size_t count = std::min<std::size_t>(available, 64);
    for (std::size_t i = 0; i < count; ++i) {
        if (block[i] >= lowestByte && block[i] <= highestByte)
            mask |= std::uint64_t{1} << i;
    }
    return mask;
}

std::vector<std::size_t> ShortKeyScanner::firstOccurrences(std::string_view text,
                                                           VectorWidth width) const {
    const Tables tables = buildTables();
    std::vector<std::size_t> found(m_keys.size(), npos);
    if (tables.distinctKeys > 0) {
        if (width == VectorWidth::Widest && wideVectorsAvailable())
            scanWithWideVectors(text, tables, found);
        else
            scanBlocks(
                text, tables, found, [&tables](const unsigned char* block, std::size_t available) {
                    return inRangeMask(block, available, tables.lowestByte, tables.highestByte);
                });
    }

    // Answers are found for the first of equal keys; the others take theirs.
    for (std::size_t k = 0; k < m_keys.size(); ++k)
        found[k] = m_keys[k].length == 0 ? 0 : found[tables.sameAs[k]];
    return found;
}
