/*
 * Merges one or two saved list answers offline and prints the resulting table. Each file is read
 * whole, decoded and checked for its marker, then the texts go to the merge, whose list fills the
 * table. Messages go to stderr, so stdout carries the table alone.
 */
#include "MergeCommand.h"

#include "EscapedText.h"
#include "ExitCodes.h"
#include "TablePrinter.h"
#include "lists/ListMerge.h"
#include "service/ServiceCommand.h"
#include "table/ServiceClock.h"
#include "table/TimeLeft.h"
#include "text/AnswerText.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <utility>

namespace {

Result<std::string> readWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return Error{"Could not open " + path + ": " + std::strerror(errno)};
    std::ostringstream content;
    // An empty file inserts nothing, which sets the fail bit on content and not on file, so the
    // result is an empty text and not an error.
    content << file.rdbuf();
    if (file.bad())
        return Error{"Could not read " + path};
    return content.str();
}

// The answer as the program would take it: decoded as a body that declares UTF-8, with the
// messages of an unreadable answer or a missing marker shown (here on stderr).
std::optional<std::string> listText(const std::string& body, ServiceCommand command) {
    const CommandAnswerRules& rules = answerRulesFor(command);
    Result<std::string> text = decodeAnswerBody(body, "text/plain; charset=UTF-8");
    if (!text) {
        std::cerr << escapedText(rules.unreadableText) << '\n';
        return std::nullopt;
    }
    // A missing marker is reported but does not stop the command: the text is still returned and
    // the merge decides what to make of it. Only an undecodable body gives nothing.
    if (!hasMarker(*text, rules.successMarker))
        std::cerr << escapedText(quoteAnswer(rules.missingMarkerText, *text, rules.messageBuffer))
                  << '\n';
    return std::move(text).value();
}

} // namespace

int runMergeCommand(const MergeCommandOptions& options) {
    Result<std::string> mainBody = readWholeFile(options.mainFile);
    if (!mainBody) {
        std::cerr << mainBody.error().message << '\n';
        return kExitUsageOrFile;
    }
    // Both files are read before either is decoded, so a file that cannot be opened ends the
    // command before any message about an answer appears.
    std::optional<std::string> mirrorBody;
    if (options.mirrorFile) {
        Result<std::string> body = readWholeFile(*options.mirrorFile);
        if (!body) {
            std::cerr << body.error().message << '\n';
            return kExitUsageOrFile;
        }
        mirrorBody = std::move(body).value();
    }

    std::optional<std::string> mainText = listText(*mainBody, ServiceCommand::MainList);
    // Stays empty both without a mirror file and when the mirror answer cannot be decoded; the
    // merge receives the same value in either case.
    std::optional<std::string> mirrorText;
    if (mirrorBody)
        mirrorText = listText(*mirrorBody, ServiceCommand::MirrorList);

    // Without a time given, the merge counts from the local clock: no service was asked.
    const std::int32_t now = options.now ? *options.now : ServiceClock().now();
    Result<MergedList> merged =
        mergeSnipeLists(shareAnswer(std::move(mainText)), shareAnswer(std::move(mirrorText)),
                        options.includeComments, now);
    if (!merged) {
        std::cerr << escapedText(merged.error().message) << '\n';
        return kExitConversionError;
    }

    auto table = std::make_unique<SnipeTable>();
    if (options.includeComments)
        table->useCommentColumn();
    table->rebuild(*merged);
    // Dropped entries are only announced; the table is still printed and the command succeeds.
    if (merged->droppedCount > 0)
        std::cerr << droppedSnipesMessage(merged->droppedCount) << '\n';
    printTable(*table, std::cout);
    return kExitOk;
}
