#include "service/UploadFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> piecesOf(const UploadFile& file) {
    std::vector<std::string> pieces;
    for (std::size_t offset = 0; offset < file.text().size();) {
        const std::string_view piece = file.pieceAt(offset);
        pieces.emplace_back(piece);
        offset += piece.size();
    }
    return pieces;
}

class TempFile {
public:
    // In a folder of its own: test processes run side by side, and a name made from a counter
    // would be the same in each of them.
    explicit TempFile(const std::string& content) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vemlo-upload-file-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            m_folder = pattern;
        m_path = m_folder / "backup.csv";
        std::ofstream(m_path, std::ios::binary) << content;
    }
    ~TempFile() {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    std::string path() const { return m_path.string(); }

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_path;
};

} // namespace

TEST(UploadFileTest, PiecesAreLinesOrAtMost511Bytes) {
    const std::string line1200(1200, 'x');
    const std::string line511(511, 'y');
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> pieces;
    };
    const std::vector<Case> cases = {
        {"three lines", "a,1\nb,2\nc,3\n", {"a,1\n", "b,2\n", "c,3\n"}},
        {"empty file", "", {}},
        {"last line without a line end", "a,1\nb,2", {"a,1\n", "b,2"}},
        {"CR LF read as LF", "a,1\r\nb,2\r\n", {"a,1\n", "b,2\n"}},
        {"a lone CR stays", "a\rb\n\r", {"a\rb\n", "\r"}},
        {"a line of 1,200 bytes",
         line1200 + "\n",
         {std::string(511, 'x'), std::string(511, 'x'), std::string(178, 'x') + "\n"}},
        {"511 bytes, then the line end alone", line511 + "\n", {line511, "\n"}},
        {"a CR LF counts as one byte of the piece",
         std::string(510, 'z') + "\r\n",
         {std::string(510, 'z') + "\n"}},
        {"NUL bytes are kept", std::string("a\0b\n", 4), {std::string("a\0b\n", 4)}},
        {"blank lines count", "\n\n", {"\n", "\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UploadFile file = UploadFile::fromBytes(c.bytes);
        EXPECT_EQ(piecesOf(file), c.pieces);
        EXPECT_EQ(file.countPieces(), c.pieces.size());
        std::string joined;
        for (const std::string& piece : c.pieces)
            joined += piece;
        EXPECT_EQ(file.text(), joined);
    }
}

TEST(UploadFileTest, OpenReadsWholeFilesUpToTheBoundAndRefusesLargerOnes) {
    const TempFile atBound(std::string(1000, 'a'));
    Result<UploadFile> whole = UploadFile::open(atBound.path(), 1000);
    ASSERT_TRUE(whole) << whole.error().message;
    EXPECT_EQ(whole->text().size(), 1000u);

    const TempFile overBound(std::string(1001, 'a'));
    Result<UploadFile> refused = UploadFile::open(overBound.path(), 1000);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "The file " + overBound.path() +
                                           " is too large to upload: a backup file may hold at "
                                           "most 1,000 bytes.");

    // Far beyond the old 63,999-byte buffer: read whole under the program's bound.
    std::string big;
    while (big.size() < 200000)
        big += "110000000001,12.50\r\n";
    const TempFile large(big);
    Result<UploadFile> read = UploadFile::open(large.path());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text().size(), big.size() - big.size() / 20);
    EXPECT_EQ(read->countPieces(), big.size() / 20);
}

TEST(UploadFileTest, AFileThatCannotBeOpenedSaysWhich) {
    const std::string path = "/nonexistent-folder/backup.csv";
    Result<UploadFile> missing = UploadFile::open(path);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message,
              "Could not open the file " + path + ": No such file or directory.");
    Result<UploadFile> folder = UploadFile::open("/tmp");
    EXPECT_FALSE(folder);
}
