#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// A fresh folder under the system's temporary folder for the files one test reads and writes,
// removed with everything in it when the object goes. Its name is made by mkdtemp: tests run
// side by side in several processes, and no two of them may share a folder.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& root() const { return m_root; }
    // The path of `name` inside the folder (the folder itself for an empty name).
    std::string path(std::string_view name) const;

    void write(std::string_view name, const std::string& bytes) const;
    std::string read(std::string_view name) const;
    bool exists(std::string_view name) const;

private:
    std::filesystem::path m_root;
};
