#pragma once

#include "base/Result.h"

#include <optional>
#include <string>
#include <string_view>

// The byte every byte of a remembered line is combined with by exclusive or. Chosen so that every
// byte of a URL-encoded text (letters, digits, "-", ".", "_", "+", "%") turns into printable ASCII
// other than a blank: never a zero byte, a blank, a tab, a line end, a vertical tab or a form
// feed, which would split the word when the file is read back, and never a byte of 128 or above,
// which some 8-bit locales count as a blank.
extern const unsigned char kScrambleConstant;

// Applying it twice gives the text back.
std::string ScrambleLine(std::string_view text);

// The longest word the credentials file holds; longer words are cut when read.
inline constexpr std::size_t kMaxCredentialsWordBytes = 255;

// The longest typed user name or password, in bytes.
inline constexpr std::size_t kMaxTypedValueBytes = 255;

// True when every byte can occur in a UrlEncode result: letters, digits, "-", ".", "_", "+", "%".
bool isUrlEncodedText(std::string_view text);

// The login remembered in the credentials file, in its URL-encoded forms. The password is there
// only in files of the older two-line form.
struct RememberedLogin {
    std::string userName;
    std::optional<std::string> password;
};

// Empty when the file is missing, not a regular file, unreadable or holds no word, and when a
// word read back is not URL-encoded text (a damaged or foreign file is no login; it is left as
// it is). Reads at most the first two words, each cut to 255 bytes.
std::optional<RememberedLogin> readCredentialsFile(const std::string& path);

// The login that a credentials file of these bytes holds, by the same rules; only the first
// 64 KiB count, as they are all the reader looks at.
std::optional<RememberedLogin> parseCredentialsText(std::string_view fileBytes);

// True when the file exists as a regular file and can be opened for reading.
bool canOpenCredentialsFile(const std::string& path);

// Writes the one-line form (the scrambled, URL-encoded user name) atomically with owner-only
// permissions. Refuses a name that is not URL-encoded text or longer than a word of the file, so
// that what is written always reads back unchanged.
Status writeCredentialsFile(const std::string& path, std::string_view encodedUserName);

// The bytes that writeCredentialsFile puts in the file, or why it refuses the name.
Result<std::string> credentialsFileText(std::string_view encodedUserName);

// Deletes the file; a file that does not exist is no error.
Status deleteCredentialsFile(const std::string& path);

// A typed value as sent: at most 255 bytes, cut on a character boundary.
std::string limitTypedValue(std::string_view utf8Text);
