#pragma once

#include "lists/KeyWindows.h"
#include "lists/WideVectors.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

// Reads a list answer once from the front, expecting the item ids of another list in the same
// order: the way both servers usually list the same snipes. Every id must be a run of digits of
// one length. The walk takes the ids one at a time and tells whether the next window of that
// many digits in the text is the id; if every id so far differed from all ids before it, that
// window is the id's first occurrence anywhere in the text. The separators are listed in the
// same pass, so the record after an id is read without going over the text again. When the
// text is not as expected (another number where the id should be, separators that overlap) the
// walk stops, and the ids left are looked for the general way.
class InOrderKeyWalk {
public:
    static constexpr std::size_t kLongestKey = 16;

    enum class Step {
        Found,  // the next window is the id: `at` is where it starts
        Absent, // no window of the id's length is left in the text
        Stop,   // the text is not as expected: the walk cannot answer this id or any later one
    };

    // Ids of `keyLength` digits (1 to kLongestKey).
    InOrderKeyWalk(std::string_view text, std::size_t keyLength,
                   VectorWidth width = VectorWidth::Widest);

    // The next id, packed; it must be `keyLength` digits.
    Step expect(const PackedKey& key, std::size_t& at);

    // After Found: the first `wanted` separators from the id on, as a search from the id finds
    // them, in a row from `first`. Returns how many there are: fewer than `wanted` only where the
    // text ends, or where the walk had to stop (see stopped()).
    std::size_t separatorsAhead(std::size_t wanted, const std::uint32_t*& first);

    // True once the walk has stopped: every id from then on is answered with Stop.
    bool stopped() const { return m_stopped; }

    // The bytes of one block that are digits, "|", "#" and "!", and where separators end (when
    // the block was read in a way that tells at once).
    struct BlockBytes {
        std::uint64_t digits;
        std::uint64_t bars;
        std::uint64_t hashes;
        std::uint64_t bangs;
        std::uint64_t separatorEnds;
    };

private:
    // Positions found and not yet read, with room for one more block's worth at any time.
    struct Queue {
        std::unique_ptr<std::uint32_t[]> at;
        std::size_t read = 0;
        std::size_t count = 0;
        std::size_t capacity = 0;
        // Drops what was read and makes room for `more` positions after the rest.
        void makeRoom(std::size_t more);
    };
    // Lists the windows and separators of the next stretch of the text. False when the text has
    // been read to its end, or the walk stopped.
    bool listMore();
    // With `fixedLength` the key length is known when compiled (0: it is not).
    template <std::size_t fixedLength, class Classify, class AppendSeparators>
    void listBlocks(std::size_t end, Classify classify, AppendSeparators appendSeparators);
    void listWithWideVectors(std::size_t end);
    static BlockBytes classifyPortably(const char* data, std::size_t size, std::size_t base);
    struct PortableClassify;

    std::string_view m_text;
    std::size_t m_keyLength;
    WindowShifts m_shifts;
    bool m_wide;
    bool m_stopped = false;
    std::size_t m_listed = 0; // the text is listed up to here (whole blocks but for the end)
    std::uint32_t m_from = 0; // the separators asked for start at or after here
    Queue m_windows;          // where windows of the key length start
    Queue m_separators;       // where separators start
    // Of the block listed last, for separators and windows that begin in it.
    BlockBytes m_previous{0, 0, 0, 0, 0};
    std::uint64_t m_previousEnds = 0;
};

// Inline: called once per id, with the common case a handful of instructions.
inline InOrderKeyWalk::Step InOrderKeyWalk::expect(const PackedKey& key, std::size_t& at) {
    if (m_stopped)
        return Step::Stop;
    while (m_windows.read == m_windows.count) {
        if (!listMore())
            return m_stopped ? Step::Stop : Step::Absent;
        // Separators listed while no window was waiting lie before the next one: no record
        // asked for from now on needs them.
        if (m_windows.read == m_windows.count)
            m_separators.read = m_separators.count;
    }
    const std::uint32_t start = m_windows.at[m_windows.read];
    if (!(packKey(m_text.data() + start, m_keyLength) == key)) {
        m_stopped = true;
        return Step::Stop;
    }
    ++m_windows.read;
    m_from = start;
    at = start;
    return Step::Found;
}

inline std::size_t InOrderKeyWalk::separatorsAhead(std::size_t wanted,
                                                   const std::uint32_t*& first) {
    Queue& queue = m_separators;
    for (;;) {
        // Those before the id belong to the records before it: mostly a record's worth, passed
        // over eight at a time.
        while (queue.read + 8 < queue.count && queue.at[queue.read + 8] < m_from)
            queue.read += 8;
        while (queue.read < queue.count && queue.at[queue.read] < m_from)
            ++queue.read;
        if (queue.count - queue.read >= wanted || !listMore())
            break;
    }
    // Left in the queue: a record may reach past the ids after it, whose records then share
    // these separators.
    first = queue.at.get() + queue.read;
    return std::min(wanted, queue.count - queue.read);
}
