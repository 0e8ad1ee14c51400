#pragma once

#include <optional>
#include <string>

struct PriceCommandOptions {
    std::string pageFile;
    std::optional<std::string> charset; // UTF-8 when absent
    int row = 1;
    std::string itemId = "1";
    std::string highBid;
    std::string timeToEnd = "1 m, 0 s";
};

// Reads a saved item page as the price refresh reads it for a row with the given cells and
// prints one line: outcome, price text, "High Bid" after, PriceChanged, status panel, status
// text. Returns the exit status (0 for every outcome, 1 when the file cannot be read).
int runPriceCommand(const PriceCommandOptions& options);
