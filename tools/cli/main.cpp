// The command-line tool: the program's own text handling on the command line, for support and
// tests.

#include "ChangeCommands.h"
#include "EscapedText.h"
#include "ExitCodes.h"
#include "ListCommand.h"
#include "MergeCommand.h"
#include "PriceCommand.h"
#include "ProgramName.h"
#include "RefreshCommand.h"
#include "UploadCommand.h"
#include "table/TimeLeft.h"
#include "text/UrlCoding.h"

#include <charconv>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kCommands =
    R"(commands:
  time-left SECONDS
      the "Time To End" text for SECONDS left
  urlencode TEXT
  urldecode TEXT
      the login's URL coding of TEXT
  merge --main FILE [--mirror FILE] [--comments] [--now EPOCH]
      merges saved main and mirror list answers (read as UTF-8) into an empty table
      and prints it; --now fixes the service's clock at EPOCH for "Time To End"
  price --page FILE [--charset NAME] [--row N] [--item ID] [--high TEXT]
        [--time-left TEXT]
      reads a saved eBay item page (decoded from NAME, UTF-8 by default) as the price
      refresh reads it for a row with those cells (row 1, item "1", empty "High Bid",
      "Time To End" "1 m, 0 s" unless given) and prints one line: the outcome
      (unreadable, unavailable, no-label, no-price-start, price, page-price), the price
      text, "High Bid" after the read, PriceChanged (0 or 1), the status panel (0, 1 or
      -) and the status text
  refresh
      runs "Refresh Status" against the service (VEMLO_SERVICE_URL, VEMLO_CA_FILE)
      with the login in VEMLO_USER and VEMLO_PASSWORD, and prints the table
  purge | import-ebay | import-vemlo
      sends "Purge Completed", the import of the eBay watch list or of the Vemlo
      watch list as the program does (no settings request, no refresh); login as
      for refresh
  upload FILE
      uploads the backup file FILE as the upload tool does and prints its line
      count first; login as for refresh
  encode-comment TEXT
      the comment as an add request carries it
  add --item ID --bid BID [--group G] [--offset-main N]
      [--offset-mirror N] [--comment TEXT]
      fetches the account's settings, then adds the snipe as the "Add" button does;
      --group is the position in the group box (0 "Not grouped", the default, to 10);
      the offsets are texts the account's offset boxes hold (default: the account's);
      a comment is sent only when the account uses comments
  delete --item ID
      deletes the snipe of the item; add and delete take the login as refresh does

Output is tab-separated; in every printed text tab, line end, carriage return and
backslash are written as \t, \n, \r and \\. A table has one line per row: the row
number, the cells, EndTimes, MainOffsets, MirrorOffsets and Comments; then
"NextRow=N RowCount=M". Messages the program would show go to stderr.

exit status: 0 done (also when messages were shown; for purge, the imports and
upload: the service confirmed), 1 usage or file error (a backup file that cannot be
read or is over the upload's bound), 2 a snipe group that is not a number, 3 the
service could not be reached, 4 the service answered without confirming.
)";

// One line that names the problem: the whole usage text would bury it, and a script that reads
// standard error wants the reason, not the manual.
int usageError(const std::string& problem) {
    // Returning the status lets a caller report and stop in one statement. main also passes this
    // function to the encode-comment, add and delete commands, so its signature is shared with
    // them.
    complain() << problem << " (" << programName() << " --help shows the usage)\n";
    return kExitUsageOrFile;
}

// Parses the text as a decimal number and accepts it only when every character was used: "12x"
// stops at the x and gives nothing, as do an empty text, a leading space or a plus sign. A value
// outside Number's range sets the error, so "2147483648" is refused for std::int32_t.
template <class Number> std::optional<Number> wholeNumber(std::string_view text) {
    Number value{};
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// Takes exactly one argument. A minus sign parses, so "-5" reaches formatSecondsLeft as a negative
// number and is not a usage error.
int timeLeft(const std::vector<std::string_view>& args) {
    if (args.size() != 1)
        return usageError("time-left takes one number of seconds");
    const std::optional<std::int32_t> seconds = wholeNumber<std::int32_t>(args[0]);
    if (!seconds)
        return usageError("not a 32-bit number of seconds: " + escapedText(args[0]));
    std::cout << formatSecondsLeft(*seconds) << '\n';
    return kExitOk;
}

// Both directions share this function, chosen by `encode`. The result is escaped before printing,
// so a tab or line end in it cannot break the one-line output.
int urlCoding(const std::vector<std::string_view>& args, bool encode) {
    if (args.size() != 1)
        return usageError("urlencode and urldecode take one text");
    std::cout << escapedText(encode ? UrlEncode(args[0]) : UrlDecode(args[0])) << '\n';
    return kExitOk;
}

// Walks the arguments once, filling the options, and starts the merge only after all of them were
// accepted. When an option is repeated, the last value wins.
int merge(const std::vector<std::string_view>& args) {
    MergeCommandOptions options;
    bool haveMain = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // An option that needs a value but stands last matches none of the branches that test
        // this, so it ends in the final else as an unexpected argument.
        const bool hasValue = i + 1 < args.size();
        if (arg == "--main" && hasValue) {
            options.mainFile = args[++i];
            // Records that the option was given, not what it held, so an empty file name still
            // counts here.
            haveMain = true;
        } else if (arg == "--mirror" && hasValue) {
            options.mirrorFile = std::string(args[++i]);
        } else if (arg == "--comments") {
            options.includeComments = true;
        } else if (arg == "--now" && hasValue) {
            // The option stays empty unless --now is given. A failed parse also leaves it empty,
            // which is why it is tested at once: otherwise a mistyped number would look like no
            // --now at all.
            options.now = wholeNumber<std::int32_t>(args[++i]);
            if (!options.now)
                return usageError("--now takes seconds since 1970 as a 32-bit number");
        } else {
            return usageError("unexpected argument to merge: " + escapedText(arg));
        }
    }
    if (!haveMain)
        return usageError("merge needs --main FILE");
    return runMergeCommand(options);
}

// Reads the arguments as pairs of name and value, since price has no option without a value.
// Options not given keep the defaults set in PriceCommandOptions.
int price(const std::vector<std::string_view>& args) {
    PriceCommandOptions options;
    bool havePage = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // A name with no value after it is refused before its spelling is looked at: with "--page"
        // alone, i is 0 and 0 + 1 reaches the size of 1.
        if (i + 1 >= args.size())
            return usageError("unexpected argument to price: " + escapedText(arg));
        // The step past the value happens here for every option, so the loop's own ++i lands on
        // the next name.
        const std::string_view value = args[++i];
        if (arg == "--page") {
            options.pageFile = value;
            havePage = true;
        } else if (arg == "--charset") {
            options.charset = std::string(value);
        } else if (arg == "--row") {
            const std::optional<int> row = wholeNumber<int>(value);
            // "0" and "-3" are whole numbers but no data rows, so they get the same message as
            // text that does not parse.
            if (!row || *row < 1)
                return usageError("--row takes a row number from 1: " + escapedText(value));
            options.row = *row;
        } else if (arg == "--item") {
            options.itemId = value;
        } else if (arg == "--high") {
            options.highBid = value;
        } else if (arg == "--time-left") {
            options.timeToEnd = value;
        } else {
            // Names the option and not its value, although i already stands on the value.
            return usageError("unexpected argument to price: " + escapedText(arg));
        }
    }
    if (!havePage)
        return usageError("price needs --page FILE");
    return runPriceCommand(options);
}

} // namespace

int main(int argc, char** argv) {
    // Comes first because usageError prints the program name. argc can be 0, and then argv[0] is a
    // null pointer, so an empty name is used.
    setProgramName(argc > 0 ? argv[0] : "");
    // Must stay ahead of the next lines: argv[1] and the range from argv + 2 are valid only with
    // at least two entries.
    if (argc < 2)
        return usageError("no command given");
    const std::string_view command = argv[1];
    // The views point into argv, which lives until the program ends, so no command has to copy its
    // arguments to keep them valid. With a command alone the range is empty.
    const std::vector<std::string_view> args(argv + 2, argv + argc);
    if (command == "time-left")
        return timeLeft(args);
    // The outer test admits only these two names, so comparing with one of them settles the
    // direction.
    if (command == "urlencode" || command == "urldecode")
        return urlCoding(args, command == "urlencode");
    if (command == "merge")
        return merge(args);
    if (command == "price")
        return price(args);
    if (command == "refresh") {
        // Extra arguments are an error and not ignored, so somebody who types a login here is told
        // where it is read from.
        if (!args.empty())
            return usageError("refresh takes no arguments; the login comes from the environment");
        return runRefreshCommand();
    }
    if (command == "purge" || command == "import-ebay" || command == "import-vemlo") {
        if (!args.empty())
            return usageError(std::string(command) +
                              " takes no arguments; the login comes from the environment");
        // The last choice needs no test of its own, because the condition above lets only three
        // names through. A fourth name added there would become the Vemlo import unless it is
        // added here too.
        const ServiceCommand serviceCommand = command == "purge" ? ServiceCommand::Purge
                                              : command == "import-ebay"
                                                  ? ServiceCommand::ImportEbayWatchlist
                                                  : ServiceCommand::ImportVemloWatchlist;
        return runListCommand(serviceCommand, command);
    }
    if (command == "upload") {
        if (args.size() != 1)
            return usageError("upload takes one backup file; the login comes from the environment");
        return runUploadCommand(std::string(args[0]));
    }
    // This command, add and delete check their own arguments and get usageError to report problems
    // in the same form as the commands above.
    if (command == "encode-comment")
        return runEncodeCommentCommand(args, usageError);
    if (command == "add")
        return runAddCommand(args, usageError);
    if (command == "delete")
        return runDeleteCommand(args, usageError);
    // Help that was asked for goes to stdout with status 0, while a missing or unknown command
    // gets one line and a failing status.
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << "usage: " << programName() << " COMMAND [ARGUMENTS]\n\n" << kCommands;
        return kExitOk;
    }
    return usageError("unknown command: " + escapedText(command));
}
