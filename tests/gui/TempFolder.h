/*
 * Gives a test real files under a QTemporaryDir it owns; names are relative to that folder, which
 * is removed with its contents when the object is destroyed.
 */
#pragma once

#include <QDir>
#include <QTemporaryDir>

#include <fstream>
#include <iterator>
#include <string>

// A fresh folder for the files one test reads and writes (credentials file, logo).
class TempFolder {
public:
    std::string path(const char* name) const { return m_dir.filePath(name).toStdString(); }
    QString qpath(const char* name) const { return m_dir.filePath(name); }

    void write(const char* name, const std::string& bytes) const {
        std::ofstream out(path(name), std::ios::binary);
        out << bytes;
    }
    // A file that cannot be opened reads as an empty string; exists() tells the two apart.
    std::string read(const char* name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const char* name) const { return QFile::exists(qpath(name)); }

private:
    QTemporaryDir m_dir;
};
