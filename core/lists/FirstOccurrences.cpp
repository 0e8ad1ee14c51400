#include "lists/FirstOccurrences.h"

#include <array>
#include <bit>
#include <cstdint>
#include <map>

namespace {

// Windows of the text are hashed as polynomials in this odd base, modulo 2^64: the hash of the
// window one byte on follows from the last one in a few operations, whatever the key length.
// Two texts with one hash are told apart by comparing their bytes.
constexpr std::uint64_t kBase = 1'099'511'628'211ull;

std::uint64_t byteValue(char c) {
    return static_cast<unsigned char>(c);
}

std::uint64_t hashOf(std::string_view text) {
    std::uint64_t hash = 0;
    for (char c : text)
        hash = hash * kBase + byteValue(c);
    return hash;
}

std::uint64_t power(std::uint64_t base, std::size_t exponent) {
    std::uint64_t result = 1;
    for (std::size_t i = 0; i < exponent; ++i)
        result *= base;
    return result;
}

// A key text as given once, however many times it was given, and where it first occurs.
struct DistinctKey {
    std::string_view text;
    std::uint64_t hash = 0;
    std::size_t at = kNoOccurrence;
};

// The distinct keys of one length, found by their hash: a table of slots, each empty or holding
// the index of a distinct key, looked through from the slot the hash picks to the next empty
// one. It has at least twice as many slots as keys, so those runs stay short, and it is filled
// once and then only read.
class KeyTable {
public:
    explicit KeyTable(std::size_t keyCount)
        : m_slots(std::bit_ceil(2 * keyCount + 1), kEmpty),
          m_shift(64 - static_cast<unsigned>(std::countr_zero(m_slots.size()))) {}

    // The index of the key with this text in `keys`, which gets it when it is new.
    std::size_t add(std::string_view text, std::vector<DistinctKey>& keys) {
        const std::uint64_t hash = hashOf(text);
        std::size_t slot = firstSlot(hash);
        for (; m_slots[slot] != kEmpty; slot = next(slot)) {
            const DistinctKey& key = keys[m_slots[slot]];
            if (key.hash == hash && key.text == text)
                return m_slots[slot];
        }
        m_slots[slot] = keys.size();
        keys.push_back(DistinctKey{text, hash});
        return m_slots[slot];
    }

    // Calls `visit` with the index of every key whose hash is `hash`.
    template <class Visit>
    void forEachWithHash(std::uint64_t hash, const std::vector<DistinctKey>& keys,
                         Visit visit) const {
        for (std::size_t slot = firstSlot(hash); m_slots[slot] != kEmpty; slot = next(slot)) {
            if (keys[m_slots[slot]].hash == hash)
                visit(m_slots[slot]);
        }
    }

private:
    static constexpr std::size_t kEmpty = static_cast<std::size_t>(-1);

    // The hash's top bits after a multiplication that mixes every bit of it into them: a
    // polynomial hash of digits varies little in its low bits.
    std::size_t firstSlot(std::uint64_t hash) const {
        return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> m_shift);
    }
    std::size_t next(std::size_t slot) const { return (slot + 1) & (m_slots.size() - 1); }

    std::vector<std::size_t> m_slots;
    unsigned m_shift;
};

// Finds the first occurrence of every listed key of `length` bytes (at least 1) in one pass
// over the text and writes it to `positions`. A window can only be a key when every byte of it
// occurs in some key of that length, so only runs of such bytes at least `length` long are
// hashed: in a mirror answer, where the keys are item ids, that passes over titles, separators
// and most other fields.
void findKeysOfLength(std::size_t length, const std::vector<std::size_t>& listed,
                      const std::vector<std::string_view>& given, std::string_view text,
                      std::vector<std::size_t>& positions) {
    std::array<bool, 256> inKeys{};
    KeyTable table(listed.size());
    std::vector<DistinctKey> keys;
    std::vector<std::size_t> distinctOf;
    keys.reserve(listed.size());
    distinctOf.reserve(listed.size());
    for (std::size_t index : listed) {
        for (char c : given[index])
            inKeys[byteValue(c)] = true;
        distinctOf.push_back(table.add(given[index], keys));
    }
    // Weight of the byte that leaves the window as the next one enters.
    const std::uint64_t leaving = power(kBase, length);
    std::size_t left = keys.size();

    const auto searchRun = [&](std::size_t start, std::size_t end) {
        std::uint64_t hash = 0; // of the window that ends at i
        for (std::size_t i = start; i < end && left > 0; ++i) {
            hash = hash * kBase + byteValue(text[i]);
            if (i >= start + length)
                hash -= leaving * byteValue(text[i - length]);
            if (i + 1 < start + length)
                continue;
            const std::size_t window = i + 1 - length;
            table.forEachWithHash(hash, keys, [&](std::size_t candidate) {
                DistinctKey& key = keys[candidate];
                if (key.at == kNoOccurrence && text.compare(window, length, key.text) == 0) {
                    key.at = window;
                    --left;
                }
            });
        }
    };

    // Looking only at the last byte of each window finds every run long enough, and steps over
    // the rest of the text `length` bytes at a time. No run starts before `next` unseen: the byte
    // before it is not in any key.
    std::size_t next = 0;
    while (left > 0 && next + length <= text.size()) {
        const std::size_t probe = next + length - 1;
        if (!inKeys[byteValue(text[probe])]) {
            next = probe + 1;
            continue;
        }
        std::size_t start = probe;
        while (start > next && inKeys[byteValue(text[start - 1])])
            --start;
        std::size_t end = probe + 1;
        while (end < text.size() && inKeys[byteValue(text[end])])
            ++end;
        if (end - start >= length)
            searchRun(start, end);
        next = end + 1;
    }

    for (std::size_t k = 0; k < listed.size(); ++k)
        positions[listed[k]] = keys[distinctOf[k]].at;
}

} // namespace

std::vector<std::size_t> firstOccurrences(const std::vector<std::string_view>& keys,
                                          std::string_view text) {
    // Each length is looked for in a pass of its own; item ids mostly share one.
    std::map<std::size_t, std::vector<std::size_t>> byLength;
    for (std::size_t index = 0; index < keys.size(); ++index)
        byLength[keys[index].size()].push_back(index);

    std::vector<std::size_t> positions(keys.size(), kNoOccurrence);
    for (const auto& [length, listed] : byLength) {
        if (length == 0) {
            // As a plain search has it, the empty text occurs at the start of any text.
            for (std::size_t index : listed)
                positions[index] = 0;
        } else if (length <= text.size()) {
            findKeysOfLength(length, listed, keys, text, positions);
        }
    }
    return positions;
}

std::vector<std::size_t> literalFirstOccurrences(const std::vector<std::string_view>& keys,
                                                 std::string_view text) {
    std::vector<std::size_t> positions;
    positions.reserve(keys.size());
    for (std::string_view key : keys)
        positions.push_back(text.find(key));
    return positions;
}
