#pragma once

#include "base/Result.h"

#include <cstddef>
#include <string>
#include <string_view>

// The longest piece the upload takes at once: a whole line, or 511 bytes of a longer one.
inline constexpr std::size_t kUploadPieceBytes = 511;

// The largest backup file the upload sends. A backup of a full table (4,095 snipes) with long
// comments stays far below it; a file above it is refused with a message, never cut.
inline constexpr std::size_t kUploadMaxFileBytes = std::size_t{8} * 1024 * 1024;

// A backup file as the upload reads it: in text mode, so that CR LF line ends arrive as LF
// (a lone CR stays), and in pieces. Every other byte, NUL included, is kept as it is.
class UploadFile {
public:
    // Reads the whole file. Fails with a message naming the file when it cannot be opened or
    // read, or when it holds more than `maxBytes` bytes.
    static Result<UploadFile> open(const std::string& path,
                                   std::size_t maxBytes = kUploadMaxFileBytes);
    static UploadFile fromBytes(std::string_view bytes);

    // The text with its line ends converted, as it is sent.
    const std::string& text() const { return m_text; }
    // The piece that starts at `offset`: up to and including the next LF, at most
    // kUploadPieceBytes bytes; empty at the end of the text.
    std::string_view pieceAt(std::size_t offset) const;
    // How many pieces the text is read in: the upload's line count.
    std::size_t countPieces() const;

private:
    std::string m_text;
};
