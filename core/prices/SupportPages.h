#pragma once

#include "base/Result.h"
#include "prices/PageFinding.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// Item pages that neither reader could read, kept so that a user can send the page itself when
// eBay changes its pages. Each is one gzip file in the support folder, named
//     <item id>_<UTC time, YYYYMMDDTHHMMSS.mmmZ>_<outcome>.html.gz
// e.g. "110012345678_20240102T030405.123Z_no-label.html.gz". Only item ids of digits are kept:
// any other text of the cell could name a file elsewhere. The folder keeps the newest
// kMaxSupportPages pages, judged by the time in their names (a copied or touched file keeps
// its place); files of any other name are never touched.

inline constexpr std::size_t kMaxSupportPages = 50;
// eBay's item ids have twelve digits; far longer is no item id.
inline constexpr std::size_t kMaxSupportItemIdDigits = 32;

// The support folder: $XDG_DATA_HOME/vemlo/support, or ~/.local/share/vemlo/support when
// XDG_DATA_HOME is unset, empty or relative (a relative one is ignored, as the base directory
// rules say). An error when HOME is needed and is unset, empty or relative too.
Result<std::string> supportFolderPath(const char* xdgDataHome, const char* home);
// The same from this process's environment.
Result<std::string> supportFolderFromEnvironment();

// The file name a page is kept under; none when the item id is not 1 to 32 digits or the time
// cannot be written in four-digit years.
std::optional<std::string> supportPageName(std::string_view itemId,
                                           std::chrono::system_clock::time_point at,
                                           PageReadKind outcome);

// The time stamp in the name of a kept page ("20240102T030405.123Z"); none for any other name,
// temporaries included.
std::optional<std::string_view> supportPageTime(std::string_view fileName);

class SupportPages {
public:
    explicit SupportPages(std::string folder) : m_folder(std::move(folder)) {}

    const std::string& folder() const { return m_folder; }

    // Creates the folder, and every folder above it that is missing, for the owner only; one
    // that exists is left as it is. Keeping a page does this itself; a view of the folder
    // (which may come before any page was kept) can ask for it.
    Status createFolder() const;

    // Keeps the page compressed, creating the folder (owner only) when it is absent, then
    // removes the oldest pages beyond the newest kMaxSupportPages. The file appears whole or not
    // at all: it is written under a temporary name and renamed. Gives the kept file's path;
    // an error, and nothing kept, for an item id that is not digits only, or when the folder or
    // file cannot be written.
    Result<std::string> keep(std::string_view itemId, std::string_view page,
                             std::chrono::system_clock::time_point at, PageReadKind outcome) const;

private:
    void removeAllButNewest() const;

    std::string m_folder;
};
