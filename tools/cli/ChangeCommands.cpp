/*
 * Carries out the commands that encode a comment, add an item or delete one, turning each result
 * into an exit status. Add and delete parse their options first, then read the login and addresses
 * from the environment, and finish in sendChange. Add makes an extra request before that for the
 * account's settings, because these decide which offsets are allowed and whether a comment is
 * sent. Usage mistakes go to the caller's usageError, while other failures print their message on
 * stderr and return a status of their own.
 */
#include "ChangeCommands.h"

#include "EscapedText.h"
#include "ExitCodes.h"
#include "ProgramName.h"
#include "ServiceEnvironment.h"
#include "net/Endpoints.h"
#include "net/HttpTransport.h"
#include "service/AddRequest.h"
#include "service/ChangeAnswer.h"
#include "service/InputChoices.h"
#include "service/ServiceCall.h"
#include "service/SettingsAnswer.h"
#include "text/AnswerText.h"
#include "text/CommentEncoding.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <optional>

namespace {

// Options given as "--name VALUE"; nothing when one is unknown, repeated or lacks its value.
std::optional<std::map<std::string, std::string>>
namedValues(const std::vector<std::string_view>& args, const std::vector<std::string>& known,
            std::string& problem) {
    std::map<std::string, std::string> values;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string name(args[i]);
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            problem = "unexpected argument: " + name;
            return std::nullopt;
        }
        // The name is the last argument, so reading args[++i] below would run past the end.
        if (i + 1 >= args.size()) {
            problem = name + " needs a value";
            return std::nullopt;
        }
        // The increment takes the next argument as the value whatever it looks like, so "--comment
        // --item" sets the comment to "--item". emplace leaves an existing entry alone and returns
        // false, which is how a repeated option is noticed.
        if (!values.emplace(name, std::string(args[++i])).second) {
            problem = name + " given twice";
            return std::nullopt;
        }
    }
    return values;
}

void showMessage(const std::string& message) {
    std::cerr << escapedText(message) << '\n';
}

int exitForCall(const CallResult& call) {
    showMessage(call.errorMessage);
    return kExitTransportFailed;
}

// Members are initialised in the order they are declared and transport is built from endpoints, so
// endpoints must stay first.
struct Service {
    explicit Service(Endpoints given) : endpoints(std::move(given)) {}
    Endpoints endpoints;
    HttpTransport transport{transportOptionsFor(endpoints)};
};

// Sends an add or a delete and reports its answer as the program would.
int sendChange(Service& service, ServiceCommand command, const Login& login,
               const CommandValues& values) {
    // The response handler fills this in by reference. It is read only after the outcome is known
    // to be Handled, since a failed call has no answer to judge.
    ChangeAnswer verdict;
    const CallResult call = sendRequest(
        service.transport, composeRequest(service.endpoints.serviceUrl, command, login, values),
        runDirectly,
        [&](const HttpResponse& response) { verdict = judgeChangeAnswer(command, response); });
    if (call.outcome != CallOutcome::Handled)
        return exitForCall(call);
    if (!verdict.confirmed) {
        showMessage(verdict.message);
        return kExitNotConfirmed;
    }
    return kExitOk;
}

// The account's settings, or the exit status when they could not be had (the messages shown).
struct SettingsFetch {
    std::optional<SettingsAnswer> settings;
    int exitStatus = kExitOk;
};

SettingsFetch fetchSettings(Service& service, const Login& login) {
    SettingsFetch fetch;
    // The handler copies the response out so that it can be examined after sendRequest returns.
    // The dereference below relies on the Handled check having passed.
    std::optional<HttpResponse> answer;
    const CallResult call =
        sendRequest(service.transport,
                    composeRequest(service.endpoints.serviceUrl, ServiceCommand::Settings, login),
                    runDirectly, [&](const HttpResponse& response) { answer = response; });
    if (call.outcome != CallOutcome::Handled) {
        fetch.exitStatus = exitForCall(call);
        return fetch;
    }
    const CommandAnswerRules& rules = answerRulesFor(ServiceCommand::Settings);
    // Decoding comes before the marker search, as the marker is looked for in the decoded text.
    // Either failure leaves settings empty.
    const Result<std::string> text = readAnswerText(*answer);
    if (!text) {
        showMessage(std::string(rules.unreadableText));
        fetch.exitStatus = kExitNotConfirmed;
        return fetch;
    }
    if (!hasMarker(*text, rules.successMarker)) {
        showMessage("Could not get user country, using default");
        showMessage(quoteAnswer("%s", *text, 4096));
        fetch.exitStatus = kExitNotConfirmed;
        return fetch;
    }
    fetch.settings = parseSettingsAnswer(*text);
    return fetch;
}

// The texts an offset box holds for the account, and the one it shows at first.
struct OffsetBox {
    std::vector<std::string> choices;
    std::string initial;
};

// An offset box of a subscriber holds the six choices and shows the account's default; anyone
// else's holds the one text the service allows them.
OffsetBox offsetBox(const SettingsAnswer& settings, std::string_view onlyChoice,
                    const std::string& defaultOffset) {
    if (!settings.mirrorSubscriber)
        return {{std::string(onlyChoice)}, std::string(onlyChoice)};
    // The initial text is filled in second because it is picked by position from the box's own
    // choices, so offsetChoicePosition has to return an index inside that list.
    OffsetBox box{{kOffsetChoices.begin(), kOffsetChoices.end()}, {}};
    box.initial = box.choices[offsetChoicePosition(defaultOffset)];
    return box;
}

// The box's text for a given option, or nothing when the box cannot hold it.
std::optional<std::string> chosenOffset(const OffsetBox& box,
                                        const std::map<std::string, std::string>& options,
                                        const std::string& name) {
    // A missing option falls back to the box's initial text, whereas a given one must equal a
    // choice exactly. Without a mirror subscription the box has one choice, so any other text
    // gives nothing.
    const auto given = options.find(name);
    if (given == options.end())
        return box.initial;
    if (std::find(box.choices.begin(), box.choices.end(), given->second) == box.choices.end())
        return std::nullopt;
    return given->second;
}

// The separator goes before each text once something has been written, so "a" and "b" give "a, b"
// and a single text stands alone.
std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& text : texts)
        out += (out.empty() ? "" : ", ") + text;
    return out;
}

// Accepts one or two digits up to kGroupCount, with 0 allowed. The length and digit tests must
// come before std::stoi, which throws on text without a number or on one too large for an int.
// "07" gives 7, while "-1", "007" and an empty text give nothing.
std::optional<int> groupPosition(const std::string& text) {
    if (text.empty() || text.size() > 2 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int position = std::stoi(text);
    return position <= kGroupCount ? std::optional<int>(position) : std::nullopt;
}

} // namespace

int runEncodeCommentCommand(const std::vector<std::string_view>& args,
                            const UsageError& usageError) {
    // The comment must arrive as a single argument, so a text with blanks has to be quoted in the
    // shell.
    if (args.size() != 1)
        return usageError("encode-comment takes one text");
    std::cout << escapedText(EncodeComment(args[0])) << '\n';
    return kExitOk;
}

// Everything that can be checked without the service is checked first, so a mistyped option or
// group costs no request. The offsets can only be checked once the settings have arrived, but
// still before the add is sent.
int runAddCommand(const std::vector<std::string_view>& args, const UsageError& usageError) {
    std::string problem;
    const auto options = namedValues(
        args, {"--item", "--bid", "--group", "--offset-main", "--offset-mirror", "--comment"},
        problem);
    if (!options)
        return usageError("add: " + problem);
    // namedValues rejects unknown and repeated options but does not notice absent ones, so the
    // required ones are checked here. An empty value still counts as given.
    if (options->count("--item") == 0 || options->count("--bid") == 0)
        return usageError("add needs --item ID and --bid BID");
    AddInput input;
    input.itemId = options->at("--item");
    input.maxBid = options->at("--bid");
    // Without --group the input keeps the position AddInput starts with.
    if (const auto group = options->find("--group"); group != options->end()) {
        const std::optional<int> position = groupPosition(group->second);
        if (!position)
            return usageError("--group takes a position from 0 (not grouped) to 10");
        input.groupPosition = *position;
    }
    std::optional<ServiceAccess> access = serviceAccessFromEnvironment("add");
    if (!access)
        return kExitUsageOrFile;
    // This refers into access, which must therefore live until the command ends. Only the
    // endpoints are moved out below, so the login stays intact.
    const Login& login = access->login;

    Service service(std::move(access->endpoints));
    const SettingsFetch fetch = fetchSettings(service, login);
    if (!fetch.settings)
        return fetch.exitStatus;
    const SettingsAnswer& settings = *fetch.settings;
    const OffsetBox mainBox =
        offsetBox(settings, kNonSubscriberMainOffset, settings.defaultOffsetMain);
    const OffsetBox mirrorBox = offsetBox(settings, kNoMirrorOffset, settings.defaultOffsetMirror);
    // Choices come from the account, so the usage message lists what this account may use rather
    // than a fixed set.
    const std::optional<std::string> mainOffset = chosenOffset(mainBox, *options, "--offset-main");
    if (!mainOffset)
        return usageError("--offset-main for this account is one of: " + joined(mainBox.choices));
    const std::optional<std::string> mirrorOffset =
        chosenOffset(mirrorBox, *options, "--offset-mirror");
    if (!mirrorOffset)
        return usageError("--offset-mirror for this account is one of: " +
                          joined(mirrorBox.choices));
    input.mainOffset = *mainOffset;
    input.mirrorOffset = *mirrorOffset;
    // A comment the account does not use only causes a notice: the add still goes out, and its
    // answer alone decides the exit status.
    if (const auto comment = options->find("--comment"); comment != options->end()) {
        if (settings.includeComments)
            input.comment = comment->second;
        else
            complain("add") << "the account does not use comments; the comment is not sent\n";
    }
    return sendChange(service, ServiceCommand::Add, login,
                      addRequestValues(input, settings.includeComments, settings.mirrorSubscriber));
}

int runDeleteCommand(const std::vector<std::string_view>& args, const UsageError& usageError) {
    std::string problem;
    const auto options = namedValues(args, {"--item"}, problem);
    if (!options)
        return usageError("delete: " + problem);
    if (options->count("--item") == 0)
        return usageError("delete needs --item ID");
    std::optional<ServiceAccess> access = serviceAccessFromEnvironment("delete");
    if (!access)
        return kExitUsageOrFile;
    const Login& login = access->login;
    Service service(std::move(access->endpoints));
    // No settings are fetched here, since the request needs only the item ID.
    return sendChange(service, ServiceCommand::Delete, login,
                      deleteRequestValues(options->at("--item")));
}
