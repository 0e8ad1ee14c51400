#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Texts that stay at one address for as long as the arena lives, so views of them stay valid
// when the arena, or whatever holds it, is moved. Whole shared texts are kept without copying
// their bytes; small texts are copied into a few large blocks, so a table's worth of cell texts
// costs a handful of allocations instead of one per text. Nothing is ever freed before the
// arena itself, and an arena cannot be copied (its views would point into the original).
class TextArena {
public:
    TextArena() = default;
    TextArena(TextArena&&) noexcept = default;
    TextArena& operator=(TextArena&&) noexcept = default;
    TextArena(const TextArena&) = delete;
    TextArena& operator=(const TextArena&) = delete;

    // Keeps a shared text alive with the arena and views it in place: a long text such as a
    // list answer is not copied.
    std::string_view keep(std::shared_ptr<const std::string> text);

    // A copy of `text` inside the arena.
    std::string_view copy(std::string_view text) {
        if (text.empty())
            return {};
        char* out = room(text.size());
        std::memcpy(out, text.data(), text.size());
        return commit(text.size());
    }

    // A text made of the given parts in order, written straight into the arena.
    std::string_view join(std::initializer_list<std::string_view> parts);

    // Room to write up to `maxBytes` in place; `commit` then keeps the first `usedBytes` of it
    // (at most `maxBytes`) and returns their view. No other call may come in between.
    char* room(std::size_t maxBytes) {
        if (maxBytes > m_left)
            addBlock(maxBytes);
        return m_free;
    }
    std::string_view commit(std::size_t usedBytes) {
        usedBytes = usedBytes < m_left ? usedBytes : m_left;
        const std::string_view kept(m_free, usedBytes);
        m_free += usedBytes;
        m_left -= usedBytes;
        return kept;
    }

    // Makes the next block at least this large, for a caller that knows roughly how much it will
    // write.
    void expect(std::size_t bytes);

private:
    static constexpr std::size_t kFirstBlock = 4096;

    // Starts a new block with room for at least `bytes`.
    void addBlock(std::size_t bytes);

    std::vector<std::shared_ptr<const std::string>> m_kept;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_free = nullptr; // the unused rest of the newest block
    std::size_t m_left = 0;
    std::size_t m_nextBlock = kFirstBlock;
};
