/*
 * Builds the query of each service command from a constant table of parameters, and holds the
 * texts by which its answer is judged. composeRequest joins service URL, path and query;
 * composeQuery walks the command's table in order and asks valueOf for each value, which can also
 * say that the parameter is to be left out. For the answer, answerRulesFor supplies the marker
 * that hasMarker looks for and the format and size that quoteAnswer works with. The tables are
 * constants, so calls share no state that changes.
 */
#include "service/ServiceCommand.h"

#include "text/UrlCoding.h"
#include "text/Utf8Text.h"

#include <array>
#include <span>

namespace {

constexpr std::string_view kApiPath = "/vkt1.php";
constexpr std::string_view kApplicationTag = "-vkt210";

// Where a parameter's value comes from.
enum class Source {
    Fixed,           // the text in the table
    UserName,        // the login as stored
    Password,        // the login as stored
    ItemId,          // typed or listed: percent-encoded
    MaxBid,          // typed: percent-encoded
    SnipeGroup,      // a position, written in decimal
    BidOffset,       // chosen: percent-encoded
    BidOffsetMirror, // chosen: percent-encoded
    IncludeComments, // the fixed "1", only when comments are asked for
    Comment,         // already in its comment form, only when comments are asked for
};

// One row of a command's table. fixedValue is read for Source::Fixed alone and ignored for the
// other sources.
struct Parameter {
    std::string_view name;
    Source source;
    std::string_view fixedValue = {};
};

constexpr Parameter kUserName{"username", Source::UserName};
constexpr Parameter kPassword{"password", Source::Password};
constexpr Parameter kApplication{"application", Source::Fixed, kApplicationTag};
constexpr Parameter kNoTags{"notags", Source::Fixed, "1"};

// A switch parameter: flag("getsettings") goes out as getsettings=1.
constexpr Parameter flag(std::string_view name) {
    return Parameter{name, Source::Fixed, "1"};
}

// The order of the entries is their order in the query. This one needs no login and gives
// getcurrenttime=1&application=-vkt210&notags=1.
constexpr std::array kCurrentTime{flag("getcurrenttime"), kApplication, kNoTags};
// includecomments is sent as 1 or not at all, never as 0.
constexpr std::array kMainList{
    kUserName,    kPassword, flag("listsnipesmain"),
    kApplication, kNoTags,   Parameter{"includecomments", Source::IncludeComments}};
constexpr std::array kMirrorList{kUserName, kPassword, flag("listsnipesmirror"), kApplication,
                                 kNoTags};
constexpr std::array kDelete{kUserName, kPassword, Parameter{"ditemid", Source::ItemId},
                             kApplication, kNoTags};
// The comment is the one entry here that can be left out; the others are sent even when their
// value is empty.
constexpr std::array kAdd{kUserName,
                          kPassword,
                          Parameter{"itemid", Source::ItemId},
                          Parameter{"maxbid", Source::MaxBid},
                          Parameter{"snipegroup", Source::SnipeGroup},
                          kApplication,
                          kNoTags,
                          Parameter{"bidoffset", Source::BidOffset},
                          Parameter{"bidoffsetmirror", Source::BidOffsetMirror},
                          Parameter{"comment", Source::Comment}};
// Unlike the other tables, this one has no application parameter.
constexpr std::array kSettings{kUserName, kPassword, flag("getsettings"), kNoTags};
constexpr std::array kPurge{kUserName, kPassword, flag("purgecompleted"), kApplication, kNoTags};
constexpr std::array kImportEbay{kUserName, kPassword, flag("importwatchlist"), kApplication,
                                 kNoTags};
constexpr std::array kImportVemlo{kUserName, kPassword, flag("importvemlolist"), kApplication,
                                  kNoTags};

// The span views a constant of static storage, so it stays valid after the call. A value outside
// the enum gets an empty span and therefore an empty query.
std::span<const Parameter> parametersOf(ServiceCommand command) {
    switch (command) {
    case ServiceCommand::CurrentTime:
        return kCurrentTime;
    case ServiceCommand::MainList:
        return kMainList;
    case ServiceCommand::MirrorList:
        return kMirrorList;
    case ServiceCommand::Delete:
        return kDelete;
    case ServiceCommand::Add:
        return kAdd;
    case ServiceCommand::Settings:
        return kSettings;
    case ServiceCommand::Purge:
        return kPurge;
    case ServiceCommand::ImportEbayWatchlist:
        return kImportEbay;
    case ServiceCommand::ImportVemloWatchlist:
        return kImportVemlo;
    }
    return {};
}

// The comment arrives in its comment form, which never holds "&" or "#"; should one slip
// through anyway it must stay inside the comment instead of starting a parameter or a fragment.
std::string commentForQuery(std::string_view comment) {
    std::string out;
    out.reserve(comment.size());
    // Just these two characters are replaced. A percent sign passes through the loop, so escapes
    // already in the comment are not encoded a second time by it: "a&b#1" becomes "a%26b%231".
    for (char c : comment) {
        if (c == '&')
            out += "%26";
        else if (c == '#')
            out += "%23";
        else
            out += c;
    }
    return wireSafeAddress(out);
}

// The value of one parameter, or nothing when the parameter is left out of this request.
std::optional<std::string> valueOf(const Parameter& parameter, const Login& login,
                                   const CommandValues& values) {
    // nullopt drops the name together with the value, whereas an empty string still sends the
    // name, followed by "=" and nothing.
    switch (parameter.source) {
    case Source::Fixed:
        return std::string(parameter.fixedValue);
    case Source::UserName:
        return login.userName;
    case Source::Password:
        return login.password;
    case Source::ItemId:
        return UrlEncode(values.itemId);
    case Source::MaxBid:
        return UrlEncode(values.maxBid);
    case Source::SnipeGroup:
        return std::to_string(values.snipeGroup);
    case Source::BidOffset:
        return UrlEncode(values.bidOffset);
    case Source::BidOffsetMirror:
        return UrlEncode(values.bidOffsetMirror);
    case Source::IncludeComments:
        if (!values.includeComments)
            return std::nullopt;
        return std::string("1");
    case Source::Comment:
        if (!values.includeComments)
            return std::nullopt;
        // When comments are asked for, an unset comment goes out as an empty one instead of being
        // left out.
        return commentForQuery(values.comment.value_or(std::string()));
    }
    return std::nullopt;
}

// quoteAnswer finds the %s by searching and does not use printf, so percent signs inside an answer
// remain plain text.
constexpr std::string_view kListMissing = "Could not get item list, API returned: %s";
constexpr std::string_view kImportMissing = "Could not get item list, error returned: %s";
constexpr std::string_view kImportUnreadable = "Could not import items: error code 412";

// Messages that quote an answer are formed in buffers of these sizes; the list messages get the
// same room as the add and delete messages.
constexpr std::size_t kShortMessageBuffer = 1024;
// Leaves an import message up to 4095 bytes, against 1023 for the other commands.
constexpr std::size_t kImportMessageBuffer = 4096;

// RefreshStatus takes only the unreadable text from these rules; it judges a time answer by
// whether readServiceTime finds a time in it.
constexpr CommandAnswerRules kCurrentTimeRules{"", "", "Could not connect to Vemlo (4).",
                                               kShortMessageBuffer};
constexpr CommandAnswerRules kMainListRules{
    "OK MAIN LISTED", kListMissing, "Could not list items: error code 411", kShortMessageBuffer};
constexpr CommandAnswerRules kMirrorListRules{
    "OK MIRROR LISTED", kListMissing, "Could not list items: error code 331", kShortMessageBuffer};
constexpr CommandAnswerRules kDeleteRules{"DELETED", "Could not delete item, API returned: %s",
                                          "Could not delete: error code 237", kShortMessageBuffer};
constexpr CommandAnswerRules kAddRules{"ADDED", "Could not add item, API returned: %s",
                                       "Could not add: error code 231", kShortMessageBuffer};
// The settings answer has texts of its own for a missing marker.
constexpr CommandAnswerRules kSettingsRules{"OK ", "", "Could not get user country: error code 449",
                                            kShortMessageBuffer};
constexpr CommandAnswerRules kPurgeRules{
    "COMPLETEDPURGED", "Could not purge completed items, API returned: %s",
    "Could not purge completed items: error code 237", kShortMessageBuffer};
constexpr CommandAnswerRules kImportRules{"OK WATCHLIST IMPORTED", kImportMissing,
                                          kImportUnreadable, kImportMessageBuffer};

} // namespace

// The reference is to a constant, so it stays valid for callers that keep it. Both imports share
// one set of rules, and a value outside the enum falls back to the time rules because a reference
// has to name something.
const CommandAnswerRules& answerRulesFor(ServiceCommand command) {
    switch (command) {
    case ServiceCommand::CurrentTime:
        return kCurrentTimeRules;
    case ServiceCommand::MainList:
        return kMainListRules;
    case ServiceCommand::MirrorList:
        return kMirrorListRules;
    case ServiceCommand::Delete:
        return kDeleteRules;
    case ServiceCommand::Add:
        return kAddRules;
    case ServiceCommand::Settings:
        return kSettingsRules;
    case ServiceCommand::Purge:
        return kPurgeRules;
    case ServiceCommand::ImportEbayWatchlist:
    case ServiceCommand::ImportVemloWatchlist:
        return kImportRules;
    }
    return kCurrentTimeRules;
}

std::string composeQuery(ServiceCommand command, const Login& login, const CommandValues& values) {
    std::string query;
    for (const Parameter& parameter : parametersOf(command)) {
        const std::optional<std::string> value = valueOf(parameter, login, values);
        if (!value)
            continue;
        // The separator depends on what has been written so far, not on the position in the table,
        // and a skipped parameter never gets this far. No stray "&" appears, whichever entries are
        // left out.
        if (!query.empty())
            query += '&';
        query += parameter.name;
        query += '=';
        query += *value;
    }
    // The stored login is sent as it is, but like every part of the address it must be valid
    // on the wire.
    return wireSafeAddress(query);
}

// The service URL is taken as it stands and the path brings its own slash, so a URL that ends in
// one would give two. The query has already been through wireSafeAddress and passes through it
// again here, so composing relies on that function leaving its own output unchanged.
std::string composeRequest(std::string_view serviceUrl, ServiceCommand command, const Login& login,
                           const CommandValues& values) {
    std::string address(serviceUrl);
    address += kApiPath;
    address += '?';
    address += composeQuery(command, login, values);
    return wireSafeAddress(address);
}

// An exact, case-sensitive search: the marker counts wherever it stands, even within a longer
// word.
bool hasMarker(std::string_view answer, std::string_view marker) {
    return answer.find(marker) != std::string_view::npos;
}

// Puts the answer in place of the first %s and keeps the result below bufferSize. Lengths are
// counted in bytes, not characters. If the whole does not fit, the answer is shortened first, so
// that the text around it survives.
std::string quoteAnswer(std::string_view format, std::string_view answer, std::size_t bufferSize) {
    constexpr std::string_view kCutMark = "...";
    // One byte is set aside, as for the terminator of a C string, so 1024 allows 1023 bytes. The
    // test for zero keeps the unsigned subtraction from wrapping round.
    const std::size_t limit = bufferSize == 0 ? 0 : bufferSize - 1;
    const std::size_t slot = format.find("%s");
    // With no slot in the format the answer is not quoted at all, and only the format is returned.
    if (slot == std::string_view::npos)
        return std::string(cutUtf8(format, limit));
    const std::string_view before = format.substr(0, slot);
    const std::string_view after = format.substr(slot + 2);
    const std::size_t fixed = before.size() + after.size();

    std::string message(before);
    if (fixed + answer.size() <= limit) {
        message += answer;
        message += after;
        return message;
    }
    // This test also protects the subtraction further down: past it, limit is at least fixed plus
    // the cut mark, so the unsigned result cannot wrap.
    if (fixed + kCutMark.size() > limit) {
        // Not even the message around the answer fits: keep what does, whole characters only.
        message += kCutMark;
        message += after;
        return std::string(cutUtf8(message, limit));
    }
    // For "Could not add item, API returned: %s", fixed is 34 and limit 1023: an answer of up to
    // 989 bytes goes in whole, a longer one is cut to at most 986 bytes plus the three dots.
    message += cutUtf8(answer, limit - fixed - kCutMark.size());
    message += kCutMark;
    message += after;
    return message;
}
