#pragma once

// Small helpers the fuzz targets share: checking UTF-8, cutting an input into pieces, and a
// scratch folder for the readers that only take a file name.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// A property does not hold: stop here, so that libFuzzer keeps the input that showed it.
[[noreturn]] inline void fail() {
    __builtin_trap();
}

inline void check(bool holds) {
    if (!holds)
        fail();
}

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Well-formed UTF-8 as the decoder makes it: no stray or missing continuation byte, no lead
// byte above U+10FFFF's.
inline bool validUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80    ? 1
                                   : lead >= 0xF0 ? 4
                                   : lead >= 0xE0 ? 3
                                   : lead >= 0xC2 ? 2
                                                  : 0;
        if (length == 0 || lead > 0xF4 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

// The input cut at its zero bytes into at most `count` pieces; the last piece keeps whatever
// zero bytes follow, and missing pieces are empty.
inline std::vector<std::string_view> pieces(std::string_view input, std::size_t count) {
    std::vector<std::string_view> out;
    while (out.size() + 1 < count) {
        const std::size_t zero = input.find('\0');
        if (zero == std::string_view::npos)
            break;
        out.push_back(input.substr(0, zero));
        input.remove_prefix(zero + 1);
    }
    out.push_back(input);
    out.resize(count);
    return out;
}

// Whether an input also goes through a real file. Writing and reading a file costs several times
// the checks on its bytes, so the targets that read files send one input in 16 through the disk;
// it is chosen by the input's length, so an input found this way takes the same path when it is
// run again.
inline bool throughDisk(std::size_t inputSize) {
    return inputSize % 16 == 0;
}

// A folder of this process's own, on a memory file system where there is one, emptied and
// removed when the process ends normally. Its files are overwritten input after input rather
// than removed each time: creating and removing a file costs more than the reading under test.
class ScratchFolder {
public:
    ScratchFolder() {
        std::error_code ignored;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ignored)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "vemlo-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        m_path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string file(std::string_view name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// Replaces the file's content with `bytes`; aborts when it cannot, since every property after
// it would be about a file that is not there.
inline void writeFile(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        std::abort();
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written <= 0)
            std::abort();
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    ::close(fd);
}

} // namespace fuzz
