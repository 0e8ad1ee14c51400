#include "prices/SupportPages.h"

#include "GzipFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

// 2024-01-02 03:04:05.123 UTC.
const system_clock::time_point kAt =
    sys_days{year{2024} / 1 / 2} + hours{3} + minutes{4} + seconds{5} + milliseconds{123};

// A fresh folder per test, removed afterwards; the support folder lies below it, not yet made.
class SupportPagesTest : public ::testing::Test {
protected:
    std::string folder() const { return m_base.path("data/vemlo/support"); }

    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(folder(), ignored))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder m_base;
};

fs::perms modeOf(const std::string& path) {
    return fs::status(path).permissions() & fs::perms::all;
}

} // namespace

TEST(SupportFolderPath, ComesFromTheDataHomeOrTheHomeFolder) {
    const struct {
        const char* xdgDataHome;
        const char* home;
        const char* expected; // nullptr: an error
    } cases[] = {
        {"/x/data", "/home/u", "/x/data/vemlo/support"},
        {"/x/data/", "/home/u", "/x/data/vemlo/support"},
        {nullptr, "/home/u", "/home/u/.local/share/vemlo/support"},
        {"", "/home/u/", "/home/u/.local/share/vemlo/support"},
        {"relative/data", "/home/u", "/home/u/.local/share/vemlo/support"},
        {nullptr, "/", "/.local/share/vemlo/support"},
        {nullptr, nullptr, nullptr},
        {"", "", nullptr},
        {"relative", "home", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.xdgDataHome ? c.xdgDataHome : "(unset)") << " "
                                        << (c.home ? c.home : "(unset)"));
        const Result<std::string> path = supportFolderPath(c.xdgDataHome, c.home);
        ASSERT_EQ(path.ok(), c.expected != nullptr);
        if (path) {
            EXPECT_EQ(*path, c.expected);
        } else {
            EXPECT_NE(path.error().message.find("HOME"), std::string::npos);
        }
    }
}

TEST_F(SupportPagesTest, OnlyAnItemIdOfDigitsNamesAKeptPage) {
    const std::string rest = "_20240102T030405.123Z_no-label.html.gz";
    const struct {
        std::string itemId;
        std::optional<std::string> expectedName; // none: not kept
    } cases[] = {
        {"110012345678", "110012345678" + rest},
        {"7", "7" + rest},
        {std::string(32, '9'), std::string(32, '9') + rest},
        {std::string(33, '9'), std::nullopt},
        {std::string(5000, '1'), std::nullopt},
        {"", std::nullopt},
        {"../1", std::nullopt},
        {"1/2", std::nullopt},
        {"/1", std::nullopt},
        {"12a", std::nullopt},
        {" 12", std::nullopt},
        {"12\n", std::nullopt},
        {std::string("12\0"
                     "3",
                     4),
         std::nullopt},
        {"\xD9\xA1\xD9\xA2", std::nullopt}, // Arabic-Indic digits
        {"-1", std::nullopt},
    };
    const SupportPages pages(folder());
    std::vector<std::string> keptNames;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.itemId.substr(0, 40));
        EXPECT_EQ(supportPageName(c.itemId, kAt, PageReadKind::NoLabel), c.expectedName);

        const Result<std::string> kept =
            pages.keep(c.itemId, "<p>page</p>", kAt, PageReadKind::NoLabel);
        ASSERT_EQ(kept.ok(), c.expectedName.has_value());
        if (kept) {
            EXPECT_EQ(*kept, folder() + "/" + *c.expectedName);
            keptNames.push_back(*c.expectedName);
        } else {
            EXPECT_NE(kept.error().message.find("not kept"), std::string::npos);
        }
    }
    // The pages kept and nothing else: no file beside or above the folder, no temporary left.
    std::sort(keptNames.begin(), keptNames.end());
    EXPECT_EQ(folderEntries(), keptNames);
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(m_base.root()), {}),
              static_cast<std::ptrdiff_t>(3 + keptNames.size()));
}

TEST(SupportPageName, WritesTheUtcTimeToTheMillisecondAndTheOutcome) {
    const struct {
        system_clock::time_point at;
        PageReadKind outcome;
        const char* expected;
    } cases[] = {
        {kAt, PageReadKind::NoPriceStart, "5_20240102T030405.123Z_no-price-start.html.gz"},
        {system_clock::time_point{}, PageReadKind::NoLabel,
         "5_19700101T000000.000Z_no-label.html.gz"},
        // Rounded down, also before 1970.
        {system_clock::time_point{} - microseconds{1}, PageReadKind::NoLabel,
         "5_19691231T235959.999Z_no-label.html.gz"},
        {sys_days{year{2099} / 12 / 31} + hours{23} + minutes{59} + seconds{59} +
             microseconds{999'999},
         PageReadKind::NoLabel, "5_20991231T235959.999Z_no-label.html.gz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const std::optional<std::string> name = supportPageName("5", c.at, c.outcome);
        EXPECT_EQ(name, std::optional<std::string>(c.expected));
        EXPECT_EQ(supportPageTime(c.expected),
                  std::optional<std::string_view>(std::string_view(c.expected).substr(2, 20)));
    }
}

TEST(SupportPageTime, OnlyNamesOfKeptPagesHaveOne) {
    const struct {
        const char* name;
        const char* expected; // nullptr: none
    } cases[] = {
        {"110012345678_20240102T030405.123Z_no-label.html.gz", "20240102T030405.123Z"},
        {"1_19700101T000000.000Z_no-price-start.html.gz", "19700101T000000.000Z"},
        {".110012345678_20240102T030405.123Z_no-label.html.gz.Ab12Cd", nullptr}, // temporary
        {"110012345678_20240102T030405.123Z_no-label.html", nullptr},
        {"110012345678_20240102T030405.123Z_.html.gz", nullptr},
        {"110012345678_20240102T030405Z_no-label.html.gz", nullptr},
        {"11001234567a_20240102T030405.123Z_no-label.html.gz", nullptr},
        {"_20240102T030405.123Z_no-label.html.gz", nullptr},
        {"notes.txt", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(supportPageTime(c.name),
                  c.expected ? std::optional<std::string_view>(c.expected) : std::nullopt);
    }
}

// Written newest first, so that the files' own times run against the times in their names: the
// oldest by name go, whatever the order they were written in, and other files stay.
TEST_F(SupportPagesTest, KeepsTheNewestFiftyByTheTimeInTheirNames) {
    const SupportPages pages(folder());
    ASSERT_TRUE(pages.keep("1", "first", kAt, PageReadKind::NoLabel).ok());
    std::ofstream(folder() + "/notes.txt") << "the user's own";
    const std::string temporaryOfAnotherProgram = ".9_20000101T000000.000Z_no-label.html.gz.AbCdEf";
    std::ofstream(folder() + "/" + temporaryOfAnotherProgram) << "half";
    ASSERT_TRUE(fs::remove(folder() + "/1_20240102T030405.123Z_no-label.html.gz"));

    std::vector<std::string> expected;
    for (int i = 54; i >= 0; --i) {
        const std::string itemId = std::to_string(1000 + i);
        const Result<std::string> kept =
            pages.keep(itemId, "page " + itemId, kAt + seconds{i}, PageReadKind::NoLabel);
        ASSERT_TRUE(kept.ok()) << kept.error().message;
        if (i >= 5)
            expected.push_back(fs::path(*kept).filename().string());
    }
    expected.push_back("notes.txt");
    expected.push_back(temporaryOfAnotherProgram);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folderEntries(), expected);
}

TEST_F(SupportPagesTest, AKeptFileDecompressesToThePageItself) {
    std::string allBytes;
    for (int byte = 0; byte < 256; ++byte)
        allBytes += static_cast<char>(byte);
    std::mt19937 random(7);
    std::string noisy(3'000'000, '\0'); // larger than any one buffer on the way
    for (char& c : noisy)
        c = static_cast<char>(random() % 40 + ' ');
    const SupportPages pages(folder());
    const std::string cases[] = {"", allBytes, noisy};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Result<std::string> kept =
            pages.keep(std::to_string(i + 1), cases[i], kAt, PageReadKind::NoPriceStart);
        ASSERT_TRUE(kept.ok()) << kept.error().message;
        EXPECT_EQ(gunzipFile(*kept), cases[i]);
        EXPECT_EQ(modeOf(*kept), fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_EQ(folderEntries().size(), std::size(cases)) << "no temporary left";
}

// Made by the first page kept, or before it by a view of the folder.
TEST_F(SupportPagesTest, MissingFoldersAreMadeForTheOwnerOnlyAndAnExistingOneIsLeftAsItIs) {
    const fs::perms readableByAll = fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec;
    for (const bool byView : {false, true}) {
        SCOPED_TRACE(byView ? "a view" : "a page");
        fs::remove_all(m_base.root() / "data");
        ASSERT_TRUE(fs::create_directory(m_base.root() / "data"));
        fs::permissions(m_base.root() / "data", readableByAll);
        const SupportPages pages(folder());
        const bool made = byView ? pages.createFolder().ok()
                                 : pages.keep("1", "page", kAt, PageReadKind::NoLabel).ok();
        ASSERT_TRUE(made);
        EXPECT_EQ(modeOf((m_base.root() / "data" / "vemlo").string()), fs::perms::owner_all);
        EXPECT_EQ(modeOf(folder()), fs::perms::owner_all);
        EXPECT_EQ(modeOf((m_base.root() / "data").string()), readableByAll);
        EXPECT_EQ(folderEntries().size(), byView ? 0u : 1u);

        // Asked for again: nothing changes.
        EXPECT_TRUE(pages.createFolder().ok());
        EXPECT_EQ(folderEntries().size(), byView ? 0u : 1u);
    }
}

TEST_F(SupportPagesTest, AFileWhereTheFolderShouldBeIsAClearErrorAndKeepsNothing) {
    fs::create_directories(m_base.root() / "data" / "vemlo");
    std::ofstream(folder()) << "not a folder";
    const Result<std::string> kept =
        SupportPages(folder()).keep("1", "page", kAt, PageReadKind::NoLabel);
    ASSERT_FALSE(kept.ok());
    EXPECT_NE(kept.error().message.find(folder()), std::string::npos) << kept.error().message;
    EXPECT_EQ(fs::file_size(folder()), std::string("not a folder").size());
}
