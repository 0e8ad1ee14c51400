#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The commands of the service API; every one is a GET of /vkt1.php with its query.
enum class ServiceCommand {
    CurrentTime,
    MainList,
    MirrorList,
    Delete,
    Add,
    Settings,
    Purge,
    ImportEbayWatchlist,
    ImportVemloWatchlist,
};

// What the program does with an answer: the marker that means success and the two messages.
struct CommandAnswerRules {
    std::string_view successMarker;     // empty: the command has none (current time)
    std::string_view missingMarkerText; // contains one "%s" for the answer; empty when none
    std::string_view unreadableText;    // shown when the body cannot be read
    std::size_t messageBuffer;          // bytes the quoting message may take, terminator included
};

const CommandAnswerRules& answerRulesFor(ServiceCommand command);

// The login exactly as stored: both already URL-encoded.
struct Login {
    std::string userName;
    std::string password;
};

// Values that come from the user, the table or the service. They are percent-encoded when the
// address is composed (an ordinary id or bid is unchanged by it); the comment is passed already
// in its comment encoding and only made wire-safe.
struct CommandValues {
    std::string itemId;          // itemid (add) or ditemid (delete)
    std::string maxBid;          // add
    int snipeGroup = 0;          // add: position of the group, 0 = not grouped
    std::string bidOffset;       // add: main offset text
    std::string bidOffsetMirror; // add: mirror offset text
    bool includeComments = false;           // main list asks for comments; add sends one
    std::optional<std::string> comment;     // add, when includeComments
};

// The full address "<serviceUrl>/vkt1.php?<query>" with the parameters in the service's order.
std::string composeRequest(std::string_view serviceUrl, ServiceCommand command, const Login& login,
                           const CommandValues& values = {});

// The query alone (what follows "?"), for tests and logs of the stand-in.
std::string composeQuery(ServiceCommand command, const Login& login,
                         const CommandValues& values = {});

// True when `marker` stands anywhere in `answer`.
bool hasMarker(std::string_view answer, std::string_view marker);

// `format` with its "%s" replaced by `answer`, shortened so the whole message fits in
// `bufferSize` bytes with the terminator: a cut answer ends in a visible "..." and is never
// cut inside a UTF-8 sequence.
std::string quoteAnswer(std::string_view format, std::string_view answer, std::size_t bufferSize);
