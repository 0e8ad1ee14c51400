#pragma once

#include "WideVectors.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Finds where each of many short keys first occurs in one text, in one pass over the text. Made
// for item ids: keys of at most 16 bytes, in at most four lengths. The bytes of each 64-byte
// block are classified at once (inside or outside the range of the keys' bytes); only windows of
// a key's length made of such bytes are looked up, among the keys of that length. The table
// keeps every key's bytes, so a window is compared whole and no answer rests on a hash; the hash
// only spreads the keys over the table, with factors drawn afresh for every scanner so that no
// fixed text can crowd them together. Same answers as KeyAutomaton.
class ShortKeyScanner {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    static constexpr std::size_t kMaxKeyBytes = 16;
    static constexpr std::size_t kMaxLengths = 4;

    // True for keys of at most kMaxKeyBytes bytes and at most kMaxLengths distinct lengths
    // (empty keys aside); the scanner is only made for such keys.
    static bool suits(const std::vector<std::string_view>& keys);

    // The keys are copied into the scanner's table; the vector need not outlive it.
    explicit ShortKeyScanner(const std::vector<std::string_view>& keys);

    // One offset per key, in the order the keys were given; npos for a key that does not occur.
    std::vector<std::size_t> firstOccurrences(std::string_view text,
                                              VectorWidth width = VectorWidth::Widest) const;

private:
    // A key or a window as two words, the bytes past its length zero.
    struct Packed {
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        bool operator==(const Packed&) const = default;
    };
    struct Entry {
        Packed bytes;
        std::uint32_t key = 0; // index of the first key with these bytes, plus one; 0 when free
    };
    struct LengthClass {
        std::size_t length = 0;
        std::vector<Entry> entries; // open addressing, a power of two in size
        int slotShift = 0;          // 64 minus the log2 of the table size
    };

    // The `length` bytes at `bytes` (at most 16), reading none beyond them.
    static Packed packed(const char* bytes, std::size_t length);
    std::size_t slotOf(const Packed& bytes, const LengthClass& lengthClass) const;
    std::uint64_t inRangeMask(const unsigned char* block, std::size_t available) const;
    // Records in `found` (by first key index) where each key first occurs, reading the text a
    // block of 64 bytes at a time with `inRange` telling the bytes within the keys' range.
    template <class InRangeMask>
    void scanBlocks(std::string_view text, std::vector<std::size_t>& found,
                    InRangeMask inRange) const;
    void scanWithWideVectors(std::string_view text, std::vector<std::size_t>& found) const;

    std::size_t m_keyCount = 0;
    std::size_t m_distinctKeys = 0;      // distinct non-empty keys
    std::vector<std::uint32_t> m_sameAs; // per key: the first given key equal to it
    std::vector<bool> m_empty;           // per key: empty keys occur at offset 0
    std::vector<LengthClass> m_classes;
    unsigned char m_lowestByte = 0xFF; // the range of bytes that keys contain
    unsigned char m_highestByte = 0;
    std::array<std::uint64_t, 5> m_factors{}; // multilinear hash: four 32-bit parts and a constant
};
