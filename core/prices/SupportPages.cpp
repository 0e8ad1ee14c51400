#include "prices/SupportPages.h"

#include "base/FileDescriptor.h"
#include "base/Gzip.h"
#include "base/TemporaryFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

namespace {

constexpr std::string_view kAppFolder = "/vemlo/support";
constexpr std::string_view kDefaultDataHome = "/.local/share";
constexpr std::string_view kSuffix = ".html.gz";
// "20240102T030405.123Z"
constexpr std::size_t kStampLength = 20;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool allDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), isDigit);
}

// A usable base folder: set, not empty, absolute. Trailing slashes are dropped so that the
// folder under it is written with one.
std::optional<std::string> absoluteFolder(const char* value) {
    if (value == nullptr || value[0] != '/')
        return std::nullopt;
    std::string folder(value);
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// The value's last `width` decimal digits, with leading zeros.
void appendDigits(std::string& out, unsigned value, std::size_t width) {
    std::string digits(width, '0');
    for (std::size_t i = width; i > 0 && value > 0; --i, value /= 10)
        digits[i - 1] = static_cast<char>('0' + value % 10);
    out += digits;
}

std::optional<std::string> utcStamp(std::chrono::system_clock::time_point at) {
    using namespace std::chrono;
    const auto instant = floor<milliseconds>(at);
    const auto day = floor<days>(instant);
    const year_month_day date(day);
    const hh_mm_ss<milliseconds> time(instant - day);
    const int year = static_cast<int>(date.year());
    if (year < 0 || year > 9999)
        return std::nullopt;
    std::string stamp;
    appendDigits(stamp, static_cast<unsigned>(year), 4);
    appendDigits(stamp, static_cast<unsigned>(date.month()), 2);
    appendDigits(stamp, static_cast<unsigned>(date.day()), 2);
    stamp += 'T';
    appendDigits(stamp, static_cast<unsigned>(time.hours().count()), 2);
    appendDigits(stamp, static_cast<unsigned>(time.minutes().count()), 2);
    appendDigits(stamp, static_cast<unsigned>(time.seconds().count()), 2);
    stamp += '.';
    appendDigits(stamp, static_cast<unsigned>(time.subseconds().count()), 3);
    stamp += 'Z';
    return stamp;
}

bool isStamp(std::string_view text) {
    if (text.size() != kStampLength)
        return false;
    for (std::size_t i = 0; i < kStampLength; ++i) {
        const char expected = i == 8 ? 'T' : i == 15 ? '.' : i == 19 ? 'Z' : '0';
        if (expected == '0' ? !isDigit(text[i]) : text[i] != expected)
            return false;
    }
    return true;
}

bool isOutcomeWord(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](char c) { return c == '-' || (c >= 'a' && c <= 'z'); });
}

Error systemError(const std::string& what, int code) {
    return Error{what + ": " + std::strerror(code)};
}

// Every missing folder on the way is made owner only: the pages are the user's own business.
Status makeFolder(const std::string& folder) {
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), S_IRWXU) != 0 && errno != EEXIST)
            return systemError("Could not create the folder " + part, errno);
        if (slash == std::string::npos)
            break;
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return Error{"The support folder " + folder + " is not a folder."};
    return Done{};
}

Status writeWhole(const std::string& path, std::string_view bytes) {
    // Written beside its final name and renamed there, so a page cut short by a crash or a full
    // disk never counts as kept. The temporary's name starts with a dot and is no page's name.
    const std::size_t slash = path.rfind('/') + 1;
    std::string pattern = path.substr(0, slash) + "." + path.substr(slash) + ".XXXXXX";
    FileDescriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd.isOpen())
        return systemError("Could not create a file in " + path.substr(0, slash), errno);
    TemporaryFile temporary(pattern);
    if (::fchmod(fd.get(), S_IRUSR | S_IWUSR) != 0 || !writeAll(fd.get(), bytes) ||
        ::fsync(fd.get()) != 0 || !fd.close())
        return systemError("Could not write " + path, errno);
    if (::rename(temporary.path().c_str(), path.c_str()) != 0)
        return systemError("Could not write " + path, errno);
    temporary.keep();
    return Done{};
}

} // namespace

Result<std::string> supportFolderPath(const char* xdgDataHome, const char* home) {
    if (std::optional<std::string> dataHome = absoluteFolder(xdgDataHome))
        return *dataHome + std::string(kAppFolder);
    if (std::optional<std::string> homeFolder = absoluteFolder(home))
        return *homeFolder + std::string(kDefaultDataHome) + std::string(kAppFolder);
    return Error{"Neither XDG_DATA_HOME nor HOME names a folder: there is no folder to keep "
                 "pages for support in."};
}

Result<std::string> supportFolderFromEnvironment() {
    return supportFolderPath(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

std::optional<std::string> supportPageName(std::string_view itemId,
                                           std::chrono::system_clock::time_point at,
                                           PageReadKind outcome) {
    if (itemId.empty() || itemId.size() > kMaxSupportItemIdDigits || !allDigits(itemId))
        return std::nullopt;
    const std::optional<std::string> stamp = utcStamp(at);
    if (!stamp)
        return std::nullopt;
    return std::string(itemId) + "_" + *stamp + "_" + pageReadKindName(outcome) +
           std::string(kSuffix);
}

std::optional<std::string_view> supportPageTime(std::string_view fileName) {
    if (!fileName.ends_with(kSuffix))
        return std::nullopt;
    fileName.remove_suffix(kSuffix.size());
    const std::size_t idEnd = fileName.find('_');
    if (idEnd == std::string_view::npos || idEnd == 0 || idEnd > kMaxSupportItemIdDigits ||
        !allDigits(fileName.substr(0, idEnd)))
        return std::nullopt;
    const std::string_view rest = fileName.substr(idEnd + 1);
    const std::string_view stamp = rest.substr(0, kStampLength);
    if (!isStamp(stamp) || rest.size() <= kStampLength + 1 || rest[kStampLength] != '_' ||
        !isOutcomeWord(rest.substr(kStampLength + 1)))
        return std::nullopt;
    return stamp;
}

Result<std::string> SupportPages::keep(std::string_view itemId, std::string_view page,
                                       std::chrono::system_clock::time_point at,
                                       PageReadKind outcome) const {
    const std::optional<std::string> name = supportPageName(itemId, at, outcome);
    if (!name)
        return Error{"The page was not kept: its item id is not a number of at most " +
                     std::to_string(kMaxSupportItemIdDigits) + " digits."};
    const Result<std::string> compressed = gzipBytes(page);
    if (!compressed)
        return compressed.error();
    if (const Status made = createFolder(); !made)
        return made.error();
    const std::string path = m_folder + "/" + *name;
    if (const Status written = writeWhole(path, *compressed); !written)
        return written.error();
    removeAllButNewest();
    return path;
}

Status SupportPages::createFolder() const {
    return makeFolder(m_folder);
}

void SupportPages::removeAllButNewest() const {
    namespace fs = std::filesystem;
    // (time, name): sorted, the newest come first, and pages of one millisecond stay in a fixed
    // order.
    std::vector<std::pair<std::string, std::string>> pages;
    std::error_code error;
    for (fs::directory_iterator entry(m_folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::string name = entry->path().filename().string();
        if (const std::optional<std::string_view> time = supportPageTime(name))
            pages.emplace_back(std::string(*time), std::move(name));
    }
    if (pages.size() <= kMaxSupportPages)
        return;
    std::sort(pages.begin(), pages.end(), std::greater<>());
    // A page that cannot be removed now is tried again after the next one is kept.
    for (std::size_t i = kMaxSupportPages; i < pages.size(); ++i)
        ::unlink((m_folder + "/" + pages[i].second).c_str());
}
