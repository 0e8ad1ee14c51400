#pragma once

#include "lists/WideVectors.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// Every "|#!#|" separator of a stretch of a list answer, found in one pass: the separators that
// a search from the start of the stretch finds one after the other, each search starting just
// after the separator before. Listing them all at once costs a fraction of finding them one by
// one, since the pass never stops to return. Positions are 32-bit, so a stretch longer than
// 4 GiB is not listed (`listed` is false); a caller reads a long text a stretch at a time.
class SeparatorIndex {
public:
    static constexpr std::size_t kLength = 5;
    static constexpr std::size_t kLongestStretch = UINT32_MAX;

    // How the list will be read: one separator after the other only, or also from any position
    // with firstAtOrAfter, which the list then keeps a note per 64 bytes for.
    enum class Reading { InOrder, FromAnyPosition };

    SeparatorIndex() = default;
    explicit SeparatorIndex(std::string_view stretch, VectorWidth width = VectorWidth::Widest,
                            Reading reading = Reading::FromAnyPosition) {
        build(stretch, width, reading);
    }

    // Lists the separators of `stretch`, keeping the memory of an earlier list for reuse.
    void build(std::string_view stretch, VectorWidth width = VectorWidth::Widest,
               Reading reading = Reading::FromAnyPosition);

    bool listed() const { return m_listed; }
    std::size_t size() const { return m_count; }
    // Offset of separator i from the start of the stretch.
    std::size_t operator[](std::size_t i) const { return m_positions[i]; }

    // True when the stretch was listed and no two of its separators overlap (as in
    // "|#!#|#!#|"). Then a search from any position finds exactly the listed separators from
    // that position on.
    bool searchesFromAnywhereAgree() const { return m_listed && !m_overlaps; }

    // The index of the first listed separator at or after offset `position` (size() when none).
    std::size_t firstAtOrAfter(std::size_t position) const;

private:
    // Room for at least `count` positions, keeping those listed so far.
    void reserve(std::size_t count);
    void listPortably(std::string_view stretch);
    void listWithWideVectors(std::string_view stretch);

    std::unique_ptr<std::uint32_t[]> m_positions;
    std::size_t m_count = 0;
    std::size_t m_capacity = 0;
    // Per 64 bytes: the first listed at or after them; empty when read in order only.
    std::vector<std::uint32_t> m_firstOfBlock;
    bool m_listed = false;
    bool m_overlaps = false;
};
