/*
 * Makes a uniquely named folder, reads and writes whole files in it, and deletes it on
 * destruction. An empty m_root means that no folder was made; the constructor then records a test
 * failure instead of throwing.
 */
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

TempFolder::TempFolder() {
    // mkdtemp overwrites the six X's in place, so the pattern must be a writable string;
    // afterwards it holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "vemlo-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "no temporary folder could be made from " << pattern;
    else
        m_root = pattern;
}

TempFolder::~TempFolder() {
    if (m_root.empty())
        return;
    // The error_code overloads do not report failures by throwing, which would end the program
    // from a destructor.
    std::error_code ignored;
    // A test may have taken the owner's rights away to see a write fail.
    std::filesystem::permissions(m_root, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(m_root, ignored);
}

std::string TempFolder::path(std::string_view name) const {
    return name.empty() ? m_root.string() : (m_root / name).string();
}

void TempFolder::write(std::string_view name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string; exists() tells the two apart.
std::string TempFolder::read(std::string_view name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool TempFolder::exists(std::string_view name) const {
    return std::filesystem::exists(path(name));
}
