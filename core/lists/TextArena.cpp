#include "lists/TextArena.h"

#include <algorithm>
#include <cstring>

namespace {

// Room for the composed texts of a few hundred rows; a longer text gets a block of its own size.
constexpr std::size_t kBlockBytes = 16 * 1024;

} // namespace

std::string_view TextArena::keep(std::shared_ptr<const std::string> text) {
    if (!text)
        return {};
    m_kept.push_back(std::move(text));
    return *m_kept.back();
}

std::string_view TextArena::copy(std::string_view text) {
    if (text.empty())
        return {};
    if (text.size() > m_left) {
        m_left = std::max(text.size(), kBlockBytes);
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(m_left));
        m_free = m_blocks.back().get();
    }
    std::memcpy(m_free, text.data(), text.size());
    const std::string_view copied(m_free, text.size());
    m_free += text.size();
    m_left -= text.size();
    return copied;
}
