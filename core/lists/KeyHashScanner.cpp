/*
 * Hashes the given keys once in the constructor, then answers each search from those tables
 * without changing them. The constructor groups non-empty keys by length, and only when all groups
 * are counted does it size their tables and enter the keys. A search takes the text run by run and
 * slides one window per length group through each run, comparing bytes wherever a hash agrees.
 * Both sides must use the same base and yield fully reduced hashes, since rolled and directly
 * computed values are compared for equality.
 */
#include "lists/KeyHashScanner.h"

#include "lists/KeyRuns.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

__extension__ typedef unsigned __int128 Wide;

// Arithmetic modulo the prime 2^61 - 1: unlike sums modulo 2^64, no family of texts is known to
// make such hashes collide for a base chosen at random.
constexpr std::uint64_t kPrime = (std::uint64_t{1} << 61) - 1;

// Since 2^61 leaves remainder 1, the bits above 61 can be added onto the low ones. The input must
// stay below 2^124 so that the first sum fits 64 bits; a product of two reduced values is below
// 2^122. After the second fold one subtraction is enough.
std::uint64_t reduce(Wide value) {
    std::uint64_t folded =
        static_cast<std::uint64_t>(value & kPrime) + static_cast<std::uint64_t>(value >> 61);
    folded = (folded & kPrime) + (folded >> 61);
    return folded >= kPrime ? folded - kPrime : folded;
}

std::uint64_t multiply(std::uint64_t a, std::uint64_t b) {
    return reduce(Wide{a} * b);
}

std::uint64_t mixed(std::uint64_t value) {
    value += 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

// Any base gives the same answers; a fresh one for each scanner keeps a text made to collide
// for one base from slowing down another.
std::uint64_t freshBase(const void* seed) {
    const auto now =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const std::uint64_t value = mixed(now ^ reinterpret_cast<std::uintptr_t>(seed));
    // The result lies between 2^16 and kPrime - 2^16 - 1, so it is already reduced and larger than
    // any byte value.
    return (1u << 16) + value % (kPrime - (1u << 17));
}

} // namespace

bool KeyHashScanner::suits(const std::vector<std::string_view>& keys) {
    // The direct hash adds up a window's products without reducing them in between.
    return keysFitLengths<kMaxLengths>(keys, kMaxKeyBytes);
}

KeyHashScanner::KeyHashScanner(const std::vector<std::string_view>& keys)
    : m_keys(keys), m_sameAs(keys.size()), m_base(freshBase(this)) {
    std::vector<std::size_t> classOfKey(m_keys.size(), 0);
    for (std::size_t k = 0; k < m_keys.size(); ++k) {
        m_sameAs[k] = static_cast<std::uint32_t>(k);
        const std::string_view key = m_keys[k];
        if (key.empty())
            continue;
        for (unsigned char byte : key)
            m_inKeys[byte] = true;
        if (m_shortestKey == 0 || key.size() < m_shortestKey)
            m_shortestKey = key.size();
        // A linear search is enough, as suits() admits at most kMaxLengths groups.
        auto found = std::find_if(m_classes.begin(), m_classes.end(),
                                  [&](const LengthClass& c) { return c.length == key.size(); });
        if (found == m_classes.end()) {
            LengthClass lengthClass;
            lengthClass.length = key.size();
            m_classes.push_back(std::move(lengthClass));
            found = m_classes.end() - 1;
        }
        ++found->keyCount;
        classOfKey[k] = static_cast<std::size_t>(found - m_classes.begin());
    }

    for (LengthClass& lengthClass : m_classes) {
        lengthClass.powers.resize(lengthClass.length);
        std::uint64_t power = 1;
        // Filled from the back: for length 3 the powers become base^2, base, 1.
        for (std::size_t i = lengthClass.length; i-- > 0;) {
            lengthClass.powers[i] = power;
            if (i > 0)
                power = multiply(power, m_base);
        }
        lengthClass.leadPower = lengthClass.powers[0];
        // At most half the entries get used, so every probe sequence reaches a free one and ends;
        // 9 keys get 32 entries. The size must stay a power of two for the masks.
        std::size_t size = 16;
        while (size < 2 * lengthClass.keyCount)
            size *= 2;
        lengthClass.entries.resize(size);
    }

    for (std::size_t k = 0; k < m_keys.size(); ++k) {
        const std::string_view key = m_keys[k];
        if (key.empty())
            continue;
        LengthClass& lengthClass = m_classes[classOfKey[k]];
        const std::uint64_t hash =
            directHash(lengthClass, reinterpret_cast<const unsigned char*>(key.data()));
        const std::size_t mask = lengthClass.entries.size() - 1;
        std::size_t slot = slotOf(hash, lengthClass.entries.size());
        // A repeat of an earlier key stops at that key's entry and is not entered again, so each
        // distinct text has one entry, held by the first key given with it.
        for (; lengthClass.entries[slot].key != 0; slot = (slot + 1) & mask) {
            const Entry& entry = lengthClass.entries[slot];
            if (entry.hash == hash && m_keys[entry.key - 1] == key) {
                m_sameAs[k] = entry.key - 1;
                break;
            }
        }
        if (lengthClass.entries[slot].key == 0)
            lengthClass.entries[slot] = Entry{hash, static_cast<std::uint32_t>(k + 1)};
    }
}

std::uint64_t KeyHashScanner::directHash(const LengthClass& lengthClass,
                                         const unsigned char* window) const {
    // Sum of byte * base^(length - 1 - i): the powers are split into 32-bit halves so the
    // products of the whole window add up without reductions in between.
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    for (std::size_t i = 0; i < lengthClass.length; ++i) {
        // With at most 2^20 bytes, each below 2^8, times halves below 2^32, either sum stays under
        // 2^60.
        low += window[i] * (lengthClass.powers[i] & 0xFFFFFFFFu);
        high += window[i] * (lengthClass.powers[i] >> 32);
    }
    return reduce((Wide{high} << 32) + low);
}

std::size_t KeyHashScanner::slotOf(std::uint64_t hash, std::size_t tableSize) {
    return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> 32) & (tableSize - 1);
}

std::vector<std::size_t> KeyHashScanner::firstOccurrences(std::string_view text) const {
    std::vector<std::size_t> found(m_keys.size(), npos);
    std::size_t remaining = 0;
    for (std::size_t k = 0; k < m_keys.size(); ++k) {
        // Counts distinct non-empty keys only, matching the one entry each has, so reaching zero
        // means the search can end early.
        if (!m_keys[k].empty() && m_sameAs[k] == k)
            ++remaining;
    }

    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    if (remaining > 0) {
        forEachKeyRun(text, m_inKeys, m_shortestKey, [&](std::size_t start, std::size_t end) {
            for (const LengthClass& lengthClass : m_classes) {
                const std::size_t length = lengthClass.length;
                if (end - start < length)
                    continue;
                const std::size_t mask = lengthClass.entries.size() - 1;
                std::uint64_t hash = directHash(lengthClass, bytes + start);
                for (std::size_t window = start;; ++window) {
                    for (std::size_t slot = slotOf(hash, lengthClass.entries.size());
                         lengthClass.entries[slot].key != 0; slot = (slot + 1) & mask) {
                        const Entry& entry = lengthClass.entries[slot];
                        const std::size_t key = entry.key - 1;
                        // Windows move forward and runs come in text order, so the first match
                        // recorded is the first occurrence and must not be overwritten.
                        if (entry.hash != hash || found[key] != npos ||
                            std::memcmp(bytes + window, m_keys[key].data(), length) != 0)
                            continue;
                        found[key] = window;
                        if (--remaining == 0)
                            return false;
                    }
                    // Checked before sliding, because the next step reads the byte just after the
                    // window.
                    if (window + length >= end)
                        break;
                    // Slide by one byte: drop the leading byte, shift, add the next one.
                    const std::uint64_t leading = multiply(bytes[window], lengthClass.leadPower);
                    // Adding kPrime keeps the unsigned difference from wrapping. For length 2,
                    // sliding from "12" to "23" turns 49 * base + 50 into 50, then into 50 * base
                    // + 51, which is what directHash gives for "23".
                    hash = hash >= leading ? hash - leading : hash + kPrime - leading;
                    hash = multiply(hash, m_base) + bytes[window + length];
                    if (hash >= kPrime)
                        hash -= kPrime;
                }
            }
            return true;
        });
    }

    std::vector<std::size_t> byKey(m_keys.size(), npos);
    // Repeated keys take the offset stored under their first equal key.
    for (std::size_t k = 0; k < m_keys.size(); ++k)
        byKey[k] = m_keys[k].empty() ? 0 : found[m_sameAs[k]];
    return byKey;
}
