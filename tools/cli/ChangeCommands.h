#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Reports a command line the tool cannot use and gives the usage exit status.
using UsageError = std::function<int(const std::string& problem)>;

// encode-comment TEXT: the comment as the add request carries it.
int runEncodeCommentCommand(const std::vector<std::string_view>& args,
                            const UsageError& usageError);

// add --item ID --bid BID [--group G] [--offset-main N] [--offset-mirror N]
// [--comment TEXT]: the account's settings, then the add as the program composes it.
int runAddCommand(const std::vector<std::string_view>& args, const UsageError& usageError);

// delete --item ID: the delete alone.
int runDeleteCommand(const std::vector<std::string_view>& args, const UsageError& usageError);
