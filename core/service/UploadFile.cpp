/*
 * Loads a backup file into memory under a size bound, converts its line ends once, then serves the
 * text whole or in pieces. The raw bytes read by open go through fromBytes, which fills the only
 * state, m_text. Pieces are views into that string, so they must not outlive the object. A caller
 * walks the text by adding each piece's size to its offset.
 */
#include "service/UploadFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Text mode of the platform the backup files come from: a CR right before an LF is dropped.
std::string withLfLineEnds(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The length test comes first, so a CR as the last byte is kept and nothing past the end
        // is read.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        text += bytes[i];
    }
    return text;
}

std::string withThousands(std::size_t number) {
    std::string digits = std::to_string(number);
    // Going from the right keeps the positions still to come valid: 8388608 gets commas at 4, then
    // 1, giving 8,388,608.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

} // namespace

Result<UploadFile> UploadFile::open(const std::string& path, std::size_t maxBytes) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return Error{"Could not open the file " + path + ": " + std::strerror(errno) + "."};
    // One byte beyond the bound tells a file that is too large from one that just fits.
    std::string bytes;
    char buffer[65536];
    while (bytes.size() <= maxBytes) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        bytes.append(buffer, got);
        // A short read means end of file or an error; ferror below tells which.
        if (got < sizeof buffer)
            break;
    }
    if (std::ferror(file.get()))
        return Error{"Could not read the file " + path + ": " + std::strerror(errno) + "."};
    if (bytes.size() > maxBytes)
        return Error{"The file " + path +
                     " is too large to upload: a backup file may hold at most " +
                     withThousands(maxBytes) + " bytes."};
    return fromBytes(bytes);
}

UploadFile UploadFile::fromBytes(std::string_view bytes) {
    UploadFile file;
    file.m_text = withLfLineEnds(bytes);
    return file;
}

std::string_view UploadFile::pieceAt(std::size_t offset) const {
    if (offset >= m_text.size())
        return {};
    const std::string_view rest = std::string_view(m_text).substr(offset);
    const std::size_t lineEnd = rest.find('\n');
    // The LF counts towards the limit: a 600-byte line comes out as pieces of 511 and 89 bytes.
    const std::size_t length = lineEnd == std::string_view::npos ? rest.size() : lineEnd + 1;
    return rest.substr(0, std::min(length, kUploadPieceBytes));
}

std::size_t UploadFile::countPieces() const {
    std::size_t pieces = 0;
    for (std::size_t offset = 0; offset < m_text.size(); offset += pieceAt(offset).size())
        ++pieces;
    return pieces;
}
