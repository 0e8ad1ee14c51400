#include "login/Credentials.h"

#include "base/FileDescriptor.h"
#include "base/TemporaryFile.h"
#include "text/Utf8Text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

const unsigned char kScrambleConstant = 0x1F;

namespace {

// A credentials file is a few hundred bytes; reading stops here so that a huge or endless file
// cannot keep the start-up busy.
constexpr std::size_t kMaxBytesScanned = 64 * 1024;

// The bytes that separate words when the file is read word by word.
bool isWordSeparator(unsigned char byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\v' ||
           byte == '\f';
}

// Opening without blocking keeps a FIFO or device under that name from stalling the start.
FileDescriptor openRegularFileForReading(const std::string& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.isOpen())
        return fd;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return FileDescriptor(-1);
    return fd;
}

std::string readPrefix(int fd) {
    std::string bytes;
    char chunk[4096];
    while (bytes.size() < kMaxBytesScanned) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    if (bytes.size() > kMaxBytesScanned)
        bytes.resize(kMaxBytesScanned);
    return bytes;
}

// Up to two words; each is cut to its limit and the rest of an overlong word is skipped, so the
// rest never turns into a word of its own.
std::vector<std::string> firstTwoWords(std::string_view bytes) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (words.size() < 2) {
        while (at < bytes.size() && isWordSeparator(static_cast<unsigned char>(bytes[at])))
            ++at;
        if (at == bytes.size())
            break;
        const std::size_t start = at;
        while (at < bytes.size() && !isWordSeparator(static_cast<unsigned char>(bytes[at])))
            ++at;
        const std::size_t length = std::min(at - start, kMaxCredentialsWordBytes);
        words.emplace_back(bytes.substr(start, length));
    }
    return words;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

Error systemError(const char* what, int code) {
    return Error{std::string(what) + ": " + std::strerror(code)};
}

} // namespace

std::string ScrambleLine(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ kScrambleConstant);
    return out;
}

bool isUrlEncodedText(std::string_view text) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool allowed = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                             (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                             byte == '_' || byte == '+' || byte == '%';
        if (!allowed)
            return false;
    }
    return true;
}

std::optional<RememberedLogin> readCredentialsFile(const std::string& path) {
    const FileDescriptor fd = openRegularFileForReading(path);
    if (!fd.isOpen())
        return std::nullopt;
    return parseCredentialsText(readPrefix(fd.get()));
}

std::optional<RememberedLogin> parseCredentialsText(std::string_view fileBytes) {
    const std::vector<std::string> words = firstTwoWords(fileBytes.substr(0, kMaxBytesScanned));
    if (words.empty())
        return std::nullopt;

    RememberedLogin login;
    login.userName = ScrambleLine(words[0]);
    if (!isUrlEncodedText(login.userName))
        return std::nullopt;
    if (words.size() > 1) {
        std::string password = ScrambleLine(words[1]);
        if (!isUrlEncodedText(password))
            return std::nullopt;
        login.password = std::move(password);
    }
    return login;
}

bool canOpenCredentialsFile(const std::string& path) {
    return openRegularFileForReading(path).isOpen();
}

Result<std::string> credentialsFileText(std::string_view encodedUserName) {
    if (!isUrlEncodedText(encodedUserName))
        return Error{"The user name is not in its encoded form."};
    if (encodedUserName.size() > kMaxCredentialsWordBytes)
        return Error{"The user name is too long to be remembered."};
    return ScrambleLine(encodedUserName) + "\n";
}

Status writeCredentialsFile(const std::string& path, std::string_view encodedUserName) {
    Result<std::string> line = credentialsFileText(encodedUserName);
    if (!line)
        return line.error();

    // Written beside the target and renamed over it, so a crash or a full disk leaves either the
    // old file or the new one, never half of one.
    std::string pattern = path + ".XXXXXX";
    FileDescriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd.isOpen())
        return systemError("Could not create the credentials file", errno);
    TemporaryFile temporary(pattern);
    if (::fchmod(fd.get(), S_IRUSR | S_IWUSR) != 0)
        return systemError("Could not protect the credentials file", errno);

    if (!writeAll(fd.get(), *line))
        return systemError("Could not write the credentials file", errno);
    if (::fsync(fd.get()) != 0)
        return systemError("Could not write the credentials file", errno);
    if (!fd.close())
        return systemError("Could not write the credentials file", errno);
    if (::rename(temporary.path().c_str(), path.c_str()) != 0)
        return systemError("Could not replace the credentials file", errno);
    temporary.keep();

    // The rename is durable only once the folder itself is on disk; a failure here loses
    // nothing that was there before, so it is not reported.
    FileDescriptor folder(::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.isOpen())
        ::fsync(folder.get());
    return Done{};
}

Status deleteCredentialsFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return systemError("Could not delete the credentials file", errno);
    return Done{};
}

std::string limitTypedValue(std::string_view utf8Text) {
    return std::string(cutUtf8(utf8Text, kMaxTypedValueBytes));
}
