#include "lists/TextArena.h"

#include <algorithm>
#include <cstring>

namespace {

// Blocks double up to this size and stay there, so a long list needs few blocks and a short
// one wastes little.
constexpr std::size_t kLargestBlock = std::size_t{1} << 20;

} // namespace

std::string_view TextArena::keep(std::shared_ptr<const std::string> text) {
    if (!text)
        return {};
    m_kept.push_back(std::move(text));
    return *m_kept.back();
}

std::string_view TextArena::join(std::initializer_list<std::string_view> parts) {
    std::size_t total = 0;
    for (std::string_view part : parts)
        total += part.size();
    if (total == 0)
        return {};
    char* const out = room(total);
    char* p = out;
    for (std::string_view part : parts) {
        if (!part.empty())
            std::memcpy(p, part.data(), part.size());
        p += part.size();
    }
    return commit(total);
}

void TextArena::addBlock(std::size_t bytes) {
    const std::size_t size = std::max(bytes, m_nextBlock);
    m_blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
    m_free = m_blocks.back().get();
    m_left = size;
    m_nextBlock = std::min(kLargestBlock, std::max(m_nextBlock, size) * 2);
}

void TextArena::expect(std::size_t bytes) {
    if (bytes > m_left)
        m_nextBlock = std::max(m_nextBlock, bytes);
}
