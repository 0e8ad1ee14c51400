#pragma once

#include <zlib.h>

#include <cstddef>
#include <string>

// A gzip file as zlib's own reader gives it back: the check of what the program wrote does not
// go through the program's own code. "(not opened)" or "(damaged)" when it cannot be read.
inline std::string gunzipFile(const std::string& path) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr)
        return "(not opened)";
    std::string out;
    char chunk[65536];
    int got = 0;
    while ((got = gzread(file, chunk, sizeof chunk)) > 0)
        out.append(chunk, static_cast<std::size_t>(got));
    gzclose(file);
    return got < 0 ? "(damaged)" : out;
}
