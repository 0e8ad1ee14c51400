#pragma once

#include "lists/KeyWindows.h"
#include "lists/WideVectors.h"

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
// fixed text can crowd them together. Lists usually name their snipes in the same order on both
// servers, so a window is first compared with the key after the one found last, and looked up
// in the table only when it is not that key. Same answers as KeyAutomaton.
class ShortKeyScanner {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    static constexpr std::size_t kMaxKeyBytes = 16;
    static constexpr std::size_t kMaxLengths = 4;

    // True for keys of at most kMaxKeyBytes bytes and at most kMaxLengths distinct lengths
    // (empty keys aside); the scanner is only made for such keys.
    static bool suits(const std::vector<std::string_view>& keys);

    // The keys, which must suit the scanner, are copied into it; the vector need not outlive it.
    explicit ShortKeyScanner(const std::vector<std::string_view>& keys);

    // A scanner without keys yet, with room for about `expectedKeys`: keys are then added one
    // at a time, for instance while the text they come from is still in the cache.
    explicit ShortKeyScanner(std::size_t expectedKeys);

    // Adds the next key. False, with nothing added, for a key that does not suit the scanner
    // (too long, or of a fifth length); a caller then looks for its keys another way.
    bool add(std::string_view key);

    // One offset per key, in the order the keys were given; npos for a key that does not occur.
    std::vector<std::size_t> firstOccurrences(std::string_view text,
                                              VectorWidth width = VectorWidth::Widest) const;

private:
    // A key or a window as two words, the bytes past its length zero.
    using Packed = PackedKey;
    // Every key as given.
    struct Key {
        Packed bytes;
        std::uint64_t length = 0; // a whole word: no padding for a copy to read back
    };
    struct LengthClass {
        std::size_t length = 0;
        std::size_t keys = 0;
        // Open addressing, a power of two in size: per slot, the index of the first key with
        // its bytes, plus one (0 when free), and above it 32 bits of the key's hash. A probe
        // that meets another key mostly tells from those bits alone, without reading the key.
        std::vector<std::uint64_t> entries;
        int slotShift = 0;           // 64 minus the log2 of the table size
        WindowShifts windowShifts{}; // how windows of the length are found in a block
    };
    // What a scan looks keys up in. Built for each scan in one tight pass over the keys, which
    // costs less than filling it a key at a time between other work.
    struct Tables {
        std::vector<LengthClass> classes;
        std::vector<std::uint32_t> sameAs; // per key: the first given key with the same bytes
        std::size_t distinctKeys = 0;      // distinct non-empty keys
        unsigned char lowestByte = 0xFF;   // the range of bytes that keys contain
        unsigned char highestByte = 0;
    };

    std::uint64_t hashOf(const Packed& bytes) const;
    static std::size_t slotOf(std::uint64_t hash, const LengthClass& lengthClass) {
        return static_cast<std::size_t>(hash >> lengthClass.slotShift);
    }
    // The entry of key `key` with hash `hash`: the middle bits of the hash (its lowest bits mix
    // least) above the key's index.
    static std::uint64_t entryOf(std::uint64_t hash, std::size_t key) {
        return ((hash >> 16) << 32) | (key + 1);
    }
    static bool sameHash(std::uint64_t entry, std::uint64_t hash) {
        return (entry >> 32) == ((hash >> 16) & 0xFFFFFFFFu);
    }
    Tables buildTables() const;
    static std::uint64_t inRangeMask(const unsigned char* block, std::size_t available,
                                     unsigned char lowestByte, unsigned char highestByte);
    // Records in `found` (by first key index) where each key first occurs, reading the text a
    // block of 64 bytes at a time with `inRange` telling the bytes within the keys' range.
    template <class InRangeMask>
    void scanBlocks(std::string_view text, const Tables& tables, std::vector<std::size_t>& found,
                    InRangeMask inRange) const;
    void scanWithWideVectors(std::string_view text, const Tables& tables,
                             std::vector<std::size_t>& found) const;

    std::vector<Key> m_keys;
    std::array<std::size_t, kMaxLengths> m_lengths{}; // the distinct lengths of non-empty keys
    std::size_t m_lengthCount = 0;
    std::array<std::uint64_t, 5> m_factors{}; // multilinear hash: four 32-bit parts and a constant
};
