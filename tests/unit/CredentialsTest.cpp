#include "login/Credentials.h"
#include "text/UrlCoding.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A fresh folder per test, removed afterwards.
class CredentialsFileTest : public ::testing::Test {
protected:
    std::string path(const std::string& name = "vemlo.ini") const { return m_folder.path(name); }
    void writeRaw(const std::string& bytes, const std::string& name = "vemlo.ini") const {
        std::ofstream out(path(name), std::ios::binary);
        out << bytes;
    }
    std::string readRaw(const std::string& name = "vemlo.ini") const {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder.root()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    TempFolder m_folder;
};

const std::string kUrlEncodedAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._+%";

} // namespace

TEST(ScrambleLine, NoByteOfAnEncodedTextBecomesAWordSeparatorOrZero) {
    const std::set<unsigned char> forbidden = {0x00, ' ', '\t', '\n', '\r', '\v', '\f'};
    for (char c : kUrlEncodedAlphabet) {
        const auto scrambled = static_cast<unsigned char>(ScrambleLine(std::string(1, c))[0]);
        SCOPED_TRACE(testing::Message() << "byte '" << c << "' -> " << int(scrambled));
        EXPECT_EQ(forbidden.count(scrambled), 0u);
        // Printable ASCII: no locale counts it as a blank.
        EXPECT_GE(scrambled, 0x21);
        EXPECT_LE(scrambled, 0x7E);
    }
}

TEST(ScrambleLine, AppliedTwiceGivesEveryByteBack) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    EXPECT_EQ(ScrambleLine(ScrambleLine(all)), all);
    EXPECT_NE(ScrambleLine(kUrlEncodedAlphabet), kUrlEncodedAlphabet);
}

TEST_F(CredentialsFileTest, EncodedUserNamesComeBackUnchanged) {
    const std::vector<std::string> userNames = {
        "alice", "John Smith & Sons",     "100% sure+plus", "Zoë Ångström",
        "",      std::string(85, '\xC3'), // 85 bytes encode to exactly the 255 bytes a word may
                                          // hold
    };
    for (const std::string& name : userNames) {
        SCOPED_TRACE(name);
        const std::string encoded = UrlEncode(name);
        ASSERT_TRUE(writeCredentialsFile(path(), encoded).ok());

        const std::string raw = readRaw();
        EXPECT_EQ(raw, ScrambleLine(encoded) + "\n");
        EXPECT_EQ(raw, credentialsFileText(encoded).value());
        EXPECT_EQ(fs::status(path()).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"vemlo.ini"}) << "no temporary left";

        const auto login = readCredentialsFile(path());
        if (encoded.empty()) {
            EXPECT_FALSE(login.has_value()) << "a file without a word is no login";
            continue;
        }
        ASSERT_TRUE(login.has_value());
        EXPECT_EQ(login->userName, encoded);
        EXPECT_FALSE(login->password.has_value());
        EXPECT_EQ(UrlDecode(login->userName), name);
    }
}

TEST_F(CredentialsFileTest, WritingReplacesAnOlderTwoLineFile) {
    writeRaw(ScrambleLine("old") + "\n" + ScrambleLine("secret") + "\n");
    ASSERT_TRUE(writeCredentialsFile(path(), "new").ok());
    EXPECT_EQ(readRaw(), ScrambleLine("new") + "\n");
}

struct ReadCase {
    const char* name;
    std::string content;
    std::optional<std::string> userName; // empty: no remembered login
    std::optional<std::string> password;
};

void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

class CredentialsReadTest : public CredentialsFileTest,
                            public ::testing::WithParamInterface<ReadCase> {};

TEST_P(CredentialsReadTest, ReadsTheWordsItMay) {
    const ReadCase& c = GetParam();
    writeRaw(c.content);
    const auto login = readCredentialsFile(path());
    ASSERT_EQ(login.has_value(), c.userName.has_value());
    if (login) {
        EXPECT_EQ(login->userName, *c.userName);
        EXPECT_EQ(login->password, c.password);
    }
    EXPECT_EQ(readRaw(), c.content) << "reading never changes the file";

    const auto fromText = parseCredentialsText(c.content);
    ASSERT_EQ(fromText.has_value(), login.has_value()) << "the bytes read as the file does";
    if (fromText) {
        EXPECT_EQ(fromText->userName, login->userName);
        EXPECT_EQ(fromText->password, login->password);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, CredentialsReadTest,
    ::testing::Values(
        ReadCase{"OneLine", ScrambleLine("alice") + "\n", "alice", std::nullopt},
        ReadCase{"NoLineEnd", ScrambleLine("alice"), "alice", std::nullopt},
        ReadCase{"OlderTwoLines", ScrambleLine("alice") + "\n" + ScrambleLine("p%26w+x") + "\n",
                 "alice", "p%26w+x"},
        ReadCase{"OlderTwoLinesWithCrLf",
                 ScrambleLine("bob") + "\r\n" + ScrambleLine("pw") + "\r\n", "bob", "pw"},
        ReadCase{"ThirdWordIgnored",
                 ScrambleLine("bob") + "\n" + ScrambleLine("pw") + "\n" + ScrambleLine("more"),
                 "bob", "pw"},
        ReadCase{"LeadingBlankLines", "\n\n  \t" + ScrambleLine("carol") + "\n", "carol",
                 std::nullopt},
        ReadCase{"Empty", "", std::nullopt, std::nullopt},
        ReadCase{"OnlyBlanks", " \n\t\r\n\v\f", std::nullopt, std::nullopt},
        ReadCase{"UnscrambledNameIsNotEncodedText", "alice\n", std::nullopt, std::nullopt},
        ReadCase{"JunkBytes", std::string("\x01\x80\xFF\x00zz", 6), std::nullopt, std::nullopt},
        ReadCase{"JunkPassword", ScrambleLine("alice") + "\n\xFF\xFE\n", std::nullopt,
                 std::nullopt},
        // An overlong word is cut to 255 bytes; its rest is not taken for the password.
        ReadCase{"OverlongWordCut", ScrambleLine(std::string(300, 'a')) + "\n",
                 std::string(255, 'a'), std::nullopt},
        ReadCase{"OverlongPasswordCut",
                 ScrambleLine("u") + "\n" + ScrambleLine(std::string(400, '%')) + "\n", "u",
                 std::string(255, '%')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CredentialsFileTest, FilesThatAreNoLoginAreTreatedAsNone) {
    EXPECT_FALSE(readCredentialsFile(path("missing.ini")).has_value());
    EXPECT_FALSE(canOpenCredentialsFile(path("missing.ini")));

    fs::create_directory(path("folder.ini"));
    EXPECT_FALSE(readCredentialsFile(path("folder.ini")).has_value());
    EXPECT_FALSE(canOpenCredentialsFile(path("folder.ini")));

    // A FIFO under the name must not stall the start waiting for a writer.
    ASSERT_EQ(::mkfifo(path("fifo.ini").c_str(), 0600), 0);
    EXPECT_FALSE(readCredentialsFile(path("fifo.ini")).has_value());
    EXPECT_FALSE(canOpenCredentialsFile(path("fifo.ini")));

    writeRaw(ScrambleLine("alice") + "\n");
    EXPECT_TRUE(canOpenCredentialsFile(path()));
    if (::geteuid() != 0) { // root reads everything
        fs::permissions(path(), fs::perms::none);
        EXPECT_FALSE(readCredentialsFile(path()).has_value());
        EXPECT_FALSE(canOpenCredentialsFile(path()));
    }
}

TEST_F(CredentialsFileTest, RefusesWhatWouldNotReadBackAndKeepsTheOldFile) {
    const std::string before = ScrambleLine("kept") + "\n";
    const std::vector<std::string> refused = {
        std::string(256, 'a'), // longer than a word of the file
        "with blank",          // not an encoded text: would split into two words
        "line\nend",           std::string("zero\0byte", 9), "\xC3\xA9",
    };
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        writeRaw(before);
        const Status status = writeCredentialsFile(path(), name);
        EXPECT_FALSE(status.ok());
        EXPECT_FALSE(status.ok() ? true : status.error().message.empty());
        EXPECT_EQ(readRaw(), before);
        EXPECT_EQ(folderEntries().size(), 1u);
    }
}

TEST_F(CredentialsFileTest, WritingIntoAMissingFolderFailsCleanly) {
    const Status status = writeCredentialsFile(path("no/such/folder/vemlo.ini"), "alice");
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().message.find("credentials file"), std::string::npos);
}

TEST_F(CredentialsFileTest, DeletingRemovesTheFileAndAMissingFileIsNoError) {
    writeRaw(ScrambleLine("alice") + "\n");
    EXPECT_TRUE(deleteCredentialsFile(path()).ok());
    EXPECT_FALSE(fs::exists(path()));
    EXPECT_TRUE(deleteCredentialsFile(path()).ok());

    fs::create_directory(path("folder.ini"));
    EXPECT_FALSE(deleteCredentialsFile(path("folder.ini")).ok());
    EXPECT_TRUE(fs::exists(path("folder.ini")));
}

TEST(LimitTypedValue, CutsAt255BytesOnACharacterBoundary) {
    struct Case {
        std::string text;
        std::size_t expectedBytes;
    };
    const std::string e2 = "\xC3\xA9";         // é, two bytes
    const std::string e3 = "\xE2\x82\xAC";     // €, three bytes
    const std::string e4 = "\xF0\x9F\x98\x80"; // 😀, four bytes
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    };
    const std::vector<Case> cases = {
        {"", 0},
        {"alice", 5},
        {std::string(255, 'x'), 255},
        {std::string(300, 'x'), 255},
        {repeat(e2, 200), 254},                     // 128th é would end at byte 256
        {"x" + repeat(e2, 200), 255},               // 127 é after one byte end at 255
        {repeat(e3, 85), 255},                      // exactly full
        {repeat(e3, 86), 255},                      // 86th € dropped whole
        {"xx" + repeat(e3, 90), 254},               // 84 € fit after two bytes
        {std::string(253, 'x') + e4, 253},          // the emoji would cross the limit
        {std::string(251, 'x') + e4 + "tail", 255}, // the emoji ends exactly at the limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string limited = limitTypedValue(c.text);
        EXPECT_EQ(limited.size(), c.expectedBytes);
        EXPECT_EQ(c.text.compare(0, limited.size(), limited), 0) << "a prefix of the text";
    }
}
