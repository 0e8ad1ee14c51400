#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// The writing of a time-left text, for the passes that write one per row and want it compiled
// into their loop; everyone else calls formatSecondsLeft, which is this.

namespace timeLeftText {

inline char* appendNumber(char* out, char* end, std::int32_t value) {
    // Hours, minutes and seconds are below 100: written directly, as the refresh formats a text
    // for every row of the table. Both bytes are written and the pointer moves by one or two, so
    // there is no branch on the number to be guessed wrong.
    if (value >= 0 && value < 100) {
        const bool twoDigits = value >= 10;
        const int tens = value / 10;
        const int ones = value % 10;
        out[0] = static_cast<char>('0' + (twoDigits ? tens : ones));
        out[1] = static_cast<char>('0' + ones);
        return out + 1 + (twoDigits ? 1 : 0);
    }
    return std::to_chars(out, end, value).ptr;
}

inline char* appendText(char* out, const char* text) {
    const std::size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    return out + length;
}

// The text of a number below 100 followed by a unit, ready to be copied: its bytes, then its
// length in the last byte. A table of them spares the digits' arithmetic for every row.
using Piece = std::array<char, 16>;

template <std::size_t count> constexpr std::array<Piece, count> piecesWith(std::string_view unit) {
    std::array<Piece, count> pieces{};
    for (std::size_t value = 0; value < count; ++value) {
        Piece& piece = pieces[value];
        std::size_t length = 0;
        if (value >= 10)
            piece[length++] = static_cast<char>('0' + value / 10);
        piece[length++] = static_cast<char>('0' + value % 10);
        for (char c : unit)
            piece[length++] = c;
        piece[15] = static_cast<char>(length);
    }
    return pieces;
}

inline constexpr std::array<Piece, 24> kHourPieces = piecesWith<24>(" h, ");
inline constexpr std::array<Piece, 60> kMinutePieces = piecesWith<60>(" m, ");
inline constexpr std::array<Piece, 60> kSecondPieces = piecesWith<60>(" s");
inline constexpr std::array<Piece, 60> kSecondsOnlyPieces = piecesWith<60>(" seconds");

// Copies the whole piece, which needs no call and no loop, and moves on by its text alone.
inline char* appendPiece(char* out, const Piece& piece) {
    std::memcpy(out, piece.data(), piece.size());
    return out + piece[15];
}

} // namespace timeLeftText

// As formatSecondsLeft (TimeLeft.h).
inline std::size_t writeSecondsLeft(std::int32_t secondsLeft, char (&out)[64]) {
    if (secondsLeft < 0) {
        std::memcpy(out, "ENDED", 6);
        return 5;
    }
    // Unsigned parts, each worked out from the total on its own: a division by a constant is a
    // multiplication, and parts that do not wait for one another are computed side by side.
    const auto total = static_cast<std::uint32_t>(secondsLeft);
    const std::uint32_t days = total / 86400;
    const std::uint32_t hours = total / 3600 % 24;
    const std::uint32_t minutes = total / 60 % 60;
    const std::uint32_t seconds = total % 60;
    // The largest 32-bit count ("24855 d, 3 h, 14 m, 7 s") needs 25 bytes; each piece writes 16
    // bytes from where the text so far ends, which stays far inside the buffer.
    char* p = out;
    if (days != 0) {
        p = timeLeftText::appendNumber(p, out + sizeof out - 1, static_cast<std::int32_t>(days));
        p = timeLeftText::appendText(p, " d, ");
    }
    if ((days | hours) != 0)
        p = timeLeftText::appendPiece(p, timeLeftText::kHourPieces[hours]);
    if ((days | hours | minutes) != 0) {
        p = timeLeftText::appendPiece(p, timeLeftText::kMinutePieces[minutes]);
        p = timeLeftText::appendPiece(p, timeLeftText::kSecondPieces[seconds]);
    } else {
        p = timeLeftText::appendPiece(p, timeLeftText::kSecondsOnlyPieces[seconds]);
    }
    *p = '\0';
    return static_cast<std::size_t>(p - out);
}
