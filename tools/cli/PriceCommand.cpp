/*
 * Runs the price lookup on a saved item page and prints the outcome as one tab-separated line. The
 * page is read, decoded under the given charset and searched for a price, and the finding is then
 * applied to a row built from the options. Only an unreadable file makes the command fail.
 */
#include "PriceCommand.h"

#include "EscapedText.h"
#include "ExitCodes.h"
#include "ProgramName.h"
#include "prices/ItemPageRead.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

std::optional<std::string> readWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        complain() << "could not open " << escapedText(path) << ": " << std::strerror(errno)
                   << '\n';
        return std::nullopt;
    }
    std::ostringstream content;
    content << file.rdbuf();
    if (file.bad()) {
        complain() << "could not read " << escapedText(path) << '\n';
        return std::nullopt;
    }
    return content.str();
}

// The page decoded as a response declaring `charset` would be. A name that could not stand
// alone in a Content-Type (empty, or carrying a parameter of its own) is unknown, not cut short.
std::optional<std::string> decodedPage(const std::string& body,
                                       const std::optional<std::string>& charset) {
    if (!charset)
        return decodeItemPage(body, "text/html; charset=UTF-8");
    if (charset->empty() || charset->find_first_of(";\"'") != std::string::npos)
        return std::nullopt;
    return decodeItemPage(body, "text/html; charset=" + *charset);
}

} // namespace

int runPriceCommand(const PriceCommandOptions& options) {
    const std::optional<std::string> body = readWholeFile(options.pageFile);
    if (!body)
        return kExitUsageOrFile;
    // The cells are given by position, and the time left comes before the high bid, the reverse of
    // their order in PriceCommandOptions. Swapping the two strings would still compile.
    const PriceRowCells row{options.row, options.itemId, options.timeToEnd, options.highBid};
    // A page that could not be decoded is passed on as an empty optional, so it too ends in a
    // printed outcome.
    const PageReadOutcome outcome =
        applyPageFinding(findItemPagePrice(decodedPage(*body, options.charset)), row);
    std::cout << pageReadKindName(outcome.kind) << '\t' << escapedText(outcome.price) << '\t'
              << escapedText(outcome.highBid) << '\t' << (outcome.priceChanged ? 1 : 0) << '\t'
              << (outcome.statusPanel ? std::to_string(*outcome.statusPanel) : "-") << '\t'
              << escapedText(outcome.statusText) << '\n';
    return kExitOk;
}
