#pragma once

#include <cstddef>
#include <random>
#include <span>
#include <string>

// An auction title for generated lists: words drawn from `words` until the title is at least
// `shortest` to `longest` bytes long (the length drawn too), cut to that length when `cut`.
inline std::string randomTitle(std::mt19937& random, std::span<const char* const> words,
                               std::size_t shortest, std::size_t longest, bool cut) {
    const std::size_t length = shortest + random() % (longest - shortest + 1);
    std::string title;
    while (title.size() < length) {
        if (!title.empty())
            title += ' ';
        title += words[random() % words.size()];
    }
    if (cut)
        title.resize(length);
    return title;
}

// The words of the list benchmarks' titles.
inline constexpr const char* kTitleWords[] = {"Vintage", "Canon",  "EF",    "50mm",      "f/1.8",
                                              "Lens",    "Boxed",  "Rare",  "Signed",    "Lot",
                                              "of",      "stamps", "Omega", "Seamaster", "Watch",
                                              "1967",    "Mint",   "NEW",   "Sealed",    "Leather"};
