#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Finds where each of many keys first occurs in one text when the keys come in a few lengths
// (item ids all have about the same number of digits). For each length it slides a rolling
// hash over the text and looks the window up among the keys of that length, so the work is a
// small multiple of the text's length and each key is read once, without building an
// automaton. Same answers as KeyAutomaton; a hash match is always confirmed byte by byte.
class KeyHashScanner {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    // Beyond this many distinct key lengths the work per text byte grows too much.
    static constexpr std::size_t kMaxLengths = 4;
    static constexpr std::size_t kMaxKeyBytes = std::size_t{1} << 20;

    // True for keys of at most kMaxLengths distinct lengths, none over kMaxKeyBytes; the
    // scanner is only made for such keys.
    static bool suits(const std::vector<std::string_view>& keys);

    // The keys are viewed, not copied: they must outlive the scanner.
    explicit KeyHashScanner(const std::vector<std::string_view>& keys);

    // One offset per key, in the order the keys were given; npos for a key that does not occur.
    std::vector<std::size_t> firstOccurrences(std::string_view text) const;

private:
    struct Entry {
        std::uint64_t hash = 0;
        std::uint32_t key = 0; // index into m_keys plus one; 0 marks a free entry
    };
    struct LengthClass {
        std::size_t length = 0;
        std::uint64_t leadPower = 0;       // base^(length - 1), to drop the leading byte
        std::vector<std::uint64_t> powers; // base^(length - 1 - i) split for the direct hash
        std::vector<Entry> entries;        // open addressing, a power of two in size
        std::size_t keyCount = 0;
    };

    std::uint64_t directHash(const LengthClass& lengthClass, const unsigned char* window) const;
    static std::size_t slotOf(std::uint64_t hash, std::size_t tableSize);

    std::vector<std::string_view> m_keys;
    std::vector<std::uint32_t> m_sameAs; // per key: the first given key equal to it
    std::vector<LengthClass> m_classes;
    std::array<bool, 256> m_inKeys{};
    std::size_t m_shortestKey = 0;
    std::uint64_t m_base = 0;
};
