#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Texts that stay at one address for as long as the arena lives, so views of them stay valid
// when the arena, or whatever holds it, is moved. Whole shared texts (the list answers) are kept
// without copying their bytes; small texts are copied into a few large blocks, so a table's
// worth of composed cell texts costs a handful of allocations. Nothing is freed before the arena
// itself, and an arena cannot be copied (its views would point into the original).
class TextArena {
public:
    TextArena() = default;
    TextArena(TextArena&&) noexcept = default;
    TextArena& operator=(TextArena&&) noexcept = default;
    TextArena(const TextArena&) = delete;
    TextArena& operator=(const TextArena&) = delete;

    // Keeps a shared text alive with the arena and views it in place.
    std::string_view keep(std::shared_ptr<const std::string> text);

    // A copy of `text` inside the arena.
    std::string_view copy(std::string_view text);

private:
    std::vector<std::shared_ptr<const std::string>> m_kept;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_free = nullptr; // the unused rest of the newest block
    std::size_t m_left = 0;
};
