#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct MergeCommandOptions {
    std::string mainFile;
    std::optional<std::string> mirrorFile;
    bool includeComments = false;
    std::optional<std::int32_t> now; // the service's "now"; the real clock when absent
};

// Merges saved list answers into an empty table and prints it; returns the exit status.
int runMergeCommand(const MergeCommandOptions& options);
