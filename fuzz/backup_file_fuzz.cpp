// A backup file as the upload reads it. The first byte chooses the size bound the file is opened
// with (below, at or above the file's size); the rest is the file. Reading keeps every byte but
// the CR of a CR LF; the pieces are at most 511 bytes, hold a line end only as their last byte,
// end early only at a line end or at the end of the text, and put together give the text the
// upload sends, in as many pieces as the line count says. A file over the bound is refused with
// a message naming it; one within it reads as its bytes do.
// The text and its pieces are checked for every input. Opening a real file (writing it, then
// the upload's open and read) costs several times all the rest, so only the inputs
// fuzz::throughDisk picks also go through the disk with their bound.
//
// fuzz: -max_len=4096 (eight pieces of the longest kind)
// A piece is at most 511 bytes and each bound is set around the file's own size, so a few
// pieces' worth shows every way a line is cut and every answer of the bound; longer files only
// cost more per input. (Files read in more than one 64 KiB part are the unit tests' case: this
// target never reached them with its earlier 64 KiB inputs either.)

#include "FuzzSupport.h"

#include "service/UploadFile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

using fuzz::check;

const fuzz::ScratchFolder& scratch() {
    static const fuzz::ScratchFolder folder;
    return folder;
}

// The text the upload sends, worked out here on its own: the bytes with the CR of each CR LF
// left out and nothing else changed (of "\r\r\n" only the second CR goes).
std::string withoutCrOfCrLf(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t from = 0;
    for (std::size_t at = bytes.find("\r\n"); at != std::string_view::npos;
         at = bytes.find("\r\n", at + 2)) {
        text.append(bytes.substr(from, at - from));
        from = at + 1;
    }
    text.append(bytes.substr(from));
    return text;
}

void checkText(const UploadFile& file, std::string_view bytes) {
    check(file.text() == withoutCrOfCrLf(bytes));
}

void checkPieces(const UploadFile& file) {
    const std::string_view text = file.text();
    std::string joined;
    std::size_t count = 0;
    std::size_t offset = 0;
    while (true) {
        const std::string_view piece = file.pieceAt(offset);
        if (piece.empty())
            break;
        check(piece.size() <= kUploadPieceBytes);
        const std::size_t lineEnd = piece.find('\n');
        check(lineEnd == std::string_view::npos || lineEnd == piece.size() - 1);
        const bool endsLine = lineEnd != std::string_view::npos;
        check(endsLine || piece.size() == kUploadPieceBytes ||
              offset + piece.size() == text.size());
        joined += piece;
        offset += piece.size();
        ++count;
    }
    check(joined == text);
    check(count == file.countPieces());
    check(file.pieceAt(text.size() + 1).empty());
}

// Opens the file with a bound just below, on or just above its size, or far from it, and
// gives the file as read when it was within the bound. A file over the bound is refused with a
// message naming it.
std::optional<UploadFile> openedWithin(std::string_view bytes, std::uint8_t boundChoice) {
    const std::size_t bounds[] = {bytes.size() == 0 ? 0 : bytes.size() - 1, bytes.size(),
                                  bytes.size() + 1, kUploadMaxFileBytes};
    const std::size_t bound = bounds[boundChoice % 4];
    const std::string path = scratch().file("backup.csv");
    fuzz::writeFile(path, bytes);
    Result<UploadFile> opened = UploadFile::open(path, bound);
    check(opened.ok() == (bytes.size() <= bound));
    if (!opened) {
        check(opened.error().message.find(path) != std::string::npos &&
              opened.error().message.find("too large") != std::string::npos);
        return std::nullopt;
    }
    return std::move(opened).value();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view bytes = fuzz::asText(data + 1, size - 1);
    // The text is checked as the file gave it, or, for a file its bound refused or an input not
    // sent through the disk, as its bytes give it: both readings are checked, and each input's
    // text is made once.
    std::optional<UploadFile> opened =
        fuzz::throughDisk(size) ? openedWithin(bytes, data[0]) : std::nullopt;
    const UploadFile file = opened ? std::move(*opened) : UploadFile::fromBytes(bytes);
    checkText(file, bytes);
    checkPieces(file);
    return 0;
}
