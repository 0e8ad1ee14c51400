// The credentials file as it may lie on disk, and the texts that go into it and come out of it.
// - The input is the file: the reader's login is the file's first words, unscrambled, each cut
//   to 255 bytes, and there is one exactly when those words are URL-encoded text (a damaged or
//   foreign file is no login). Only the first 64 KiB are read.
// - The input is a line: scrambling it twice gives it back; the URL-encoded form of any text is
//   taken by the check, never scrambles into a byte that ends a word, and written by the
//   program's own writer reads back unchanged; an empty name reads back as no login.
// - The input is typed: the value sent is at most 255 bytes, a start of what was typed, whole
//   characters only, and what the dialog shows of a remembered value is the value itself.
// - The input is a service address and a user name: the secret store's key tells every account
//   apart and is never the old shared key.
// The file's rules are checked on its bytes for every input. Going through a real file (writing
// it, reading it back, the writer's replace-by-rename) takes some twenty system calls, several
// times the cost of everything else here, so only the inputs fuzz::throughDisk picks also go
// through the disk, and must give what their bytes gave.
//
// fuzz: -max_len=70000 (files longer than the 64 KiB the reader looks at)

#include "FuzzSupport.h"

#include "login/Credentials.h"
#include "login/SecretKey.h"
#include "text/UrlCoding.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fuzz::check;

constexpr std::size_t kBytesTheReaderLooksAt = 64 * 1024;

const fuzz::ScratchFolder& scratch() {
    static const fuzz::ScratchFolder folder;
    return folder;
}

// The words of a text file as the C runtime reads them: separated by blanks, tabs and line ends
// of every kind.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::vector<std::string_view> firstWords(std::string_view text, std::size_t count) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (words.size() < count) {
        while (at < text.size() && isBlank(text[at]))
            ++at;
        if (at == text.size())
            break;
        const std::size_t start = at;
        while (at < text.size() && !isBlank(text[at]))
            ++at;
        words.push_back(text.substr(start, at - start));
    }
    return words;
}

// The login the file holds by the rules the reader promises, worked out here on its own.
std::optional<RememberedLogin> expectedLogin(std::string_view file) {
    const std::vector<std::string_view> words =
        firstWords(file.substr(0, kBytesTheReaderLooksAt), 2);
    if (words.empty())
        return std::nullopt;
    RememberedLogin login;
    login.userName = ScrambleLine(words[0].substr(0, kMaxCredentialsWordBytes));
    if (!isUrlEncodedText(login.userName))
        return std::nullopt;
    if (words.size() == 2) {
        login.password = ScrambleLine(words[1].substr(0, kMaxCredentialsWordBytes));
        if (!isUrlEncodedText(*login.password))
            return std::nullopt;
    }
    return login;
}

bool sameLogin(const std::optional<RememberedLogin>& a, const std::optional<RememberedLogin>& b) {
    if (a.has_value() != b.has_value())
        return false;
    return !a || (a->userName == b->userName && a->password == b->password);
}

// Only what UrlEncode can give: letters, digits and "-._+%".
bool onlyEncodedBytes(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '.' || c == '_' || c == '+' || c == '%';
    });
}

void checkFileAsFound(std::string_view file) {
    const std::optional<RememberedLogin> login = parseCredentialsText(file);
    check(sameLogin(login, expectedLogin(file)));
    if (login) {
        check(!login->userName.empty() && login->userName.size() <= kMaxCredentialsWordBytes);
        check(onlyEncodedBytes(login->userName));
    }
}

void checkFileOnDisk(std::string_view file) {
    const std::string path = scratch().file("found.ini");
    fuzz::writeFile(path, file);
    check(sameLogin(readCredentialsFile(path), parseCredentialsText(file)));
}

void checkScrambling(std::string_view line) {
    check(ScrambleLine(ScrambleLine(line)) == line);
    check(ScrambleLine(line).size() == line.size());
}

// A user name as the dialog makes it and the writer stores it comes back from the file as it
// was. (Files of the older two-line form, a password in them, are among the files as found.)
void checkRememberedLogin(std::string_view typedName, bool throughDisk) {
    const std::string userName = UrlEncode(limitTypedValue(typedName));
    check(isUrlEncodedText(userName));
    for (char c : ScrambleLine(userName))
        check(c != '\0' && !isBlank(c) && static_cast<unsigned char>(c) < 0x80);

    const Result<std::string> text = credentialsFileText(userName);
    check(text.ok() == (userName.size() <= kMaxCredentialsWordBytes));
    if (!text)
        return;
    // An empty name leaves a file without a word, which is no login.
    const std::optional<RememberedLogin> login = parseCredentialsText(*text);
    check(userName.empty() ? !login : login && login->userName == userName && !login->password);
    if (throughDisk) {
        const std::string path = scratch().file("vemlo.ini");
        check(writeCredentialsFile(path, userName).ok());
        check(sameLogin(readCredentialsFile(path), login));
    }
}

void checkTypedValue(std::string_view typed) {
    const std::string sent = limitTypedValue(typed);
    check(sent.size() <= kMaxTypedValueBytes);
    check(typed.starts_with(sent));
    if (typed.size() <= kMaxTypedValueBytes)
        check(sent == typed);
    if (fuzz::validUtf8(typed)) {
        // Whole characters: the cut drops at most the three bytes of a character that did not
        // fit.
        check(fuzz::validUtf8(sent));
        check(sent.size() + 3 >= std::min(typed.size(), kMaxTypedValueBytes));
    }
    // What the dialog shows of a remembered value, confirmed again, sends the same value.
    check(limitTypedValue(UrlDecode(UrlEncode(sent))) == sent);
}

void checkSecretKeys(std::string_view input) {
    const std::vector<std::string_view> parts = fuzz::pieces(input, 4);
    const std::string key1 = accountSecretKey(parts[0], UrlEncode(parts[1]));
    const std::string key2 = accountSecretKey(parts[2], UrlEncode(parts[3]));
    check(key1 != kSharedSecretKey && key2 != kSharedSecretKey);
    const bool sameAccount = parts[0] == parts[2] && parts[1] == parts[3];
    check((key1 == key2) == sameAccount);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::asText(data, size);
    const bool throughDisk = fuzz::throughDisk(size);
    checkFileAsFound(input);
    if (throughDisk)
        checkFileOnDisk(input);
    // A line or a typed value is a few hundred bytes at most: their checks take the input's
    // start, a little more than a typed value may hold, so that a long file costs only its own
    // reading.
    const std::string_view start = input.substr(0, kMaxTypedValueBytes + 64);
    checkScrambling(start);
    checkRememberedLogin(fuzz::pieces(start, 2)[0], throughDisk);
    checkTypedValue(start);
    checkSecretKeys(start);
    return 0;
}
