#include "service/RefreshStatus.h"

#include "lists/ListMerge.h"
#include "table/ServiceClock.h"
#include "table/TimeLeft.h"
#include "text/AnswerText.h"

#include <optional>
#include <utility>

namespace {

// One status text, handed to wherever the hooks may touch the window.
bool showStatus(RefreshHooks& hooks, const std::string& text) {
    return hooks.handOff([&] {
        if (hooks.setStatus)
            hooks.setStatus(text);
    });
}

bool showError(RefreshHooks& hooks, const std::string& text) {
    return hooks.handOff([&] {
        if (hooks.showError)
            hooks.showError(text);
    });
}

RefreshResult endedBy(const CallResult& call) {
    if (call.outcome == CallOutcome::Abandoned)
        return {RefreshOutcome::Abandoned, {}};
    return {RefreshOutcome::TransportFailed, call.errorMessage};
}

// Fetches one list. The answer is only taken as it arrived inside the completion handler; the
// decoding and the search for the marker run here on the calling thread, so a long answer does
// not hold up the window.
struct ListFetch {
    CallResult call;
    std::optional<std::string> text; // none when the answer could not be read
    bool abandoned = false;
};

ListFetch fetchList(HttpTransport& transport, const std::string& address, ServiceCommand command,
                    const std::string& doneText, RefreshHooks& hooks) {
    ListFetch fetch;
    std::optional<HttpResponse> answer;
    // The answer is moved out of the handler, never copied: the window thread only takes it.
    fetch.call = sendRequest(
        transport, address, hooks.handOff,
        [&](HttpResponse& response) {
            if (hooks.setStatus)
                hooks.setStatus(doneText);
            answer = std::move(response);
        },
        requestKindOf(command));
    if (fetch.call.outcome != CallOutcome::Handled || !answer)
        return fetch;

    const CommandAnswerRules& rules = answerRulesFor(command);
    Result<std::string> decoded = readAnswerText(std::move(*answer));
    answer.reset();
    if (!decoded) {
        fetch.abandoned = !showError(hooks, std::string(rules.unreadableText));
        return fetch;
    }
    // An answer without its marker is still merged: an error text of the service holds no
    // records, so the table comes out empty (main) or without mirror data (mirror).
    if (!hasMarker(*decoded, rules.successMarker)) {
        fetch.abandoned =
            !showError(hooks, quoteAnswer(rules.missingMarkerText, *decoded, rules.messageBuffer));
    }
    fetch.text = std::move(decoded).value();
    return fetch;
}

} // namespace

RefreshResult RefreshStatus(HttpTransport& transport, const RefreshSettings& settings,
                            ServiceClock& clock, RefreshHooks& hooks) {
    const RefreshResult abandoned{RefreshOutcome::Abandoned, {}};

    if (!showStatus(hooks, "Fetching the current time from Vemlo..."))
        return abandoned;
    const CallResult timeCall = sendRequest(
        transport, composeRequest(settings.serviceUrl, ServiceCommand::CurrentTime, settings.login),
        hooks.handOff,
        [&](const HttpResponse& response) {
            if (hooks.setStatus)
                hooks.setStatus("Fetching the current time from Vemlo... done");
            const std::int64_t localNow = clock.localNow();
            Result<std::string> text = readAnswerText(response);
            if (!text) {
                if (hooks.setStatus)
                    hooks.setStatus(
                        std::string(answerRulesFor(ServiceCommand::CurrentTime).unreadableText));
                return;
            }
            // An answer without the time between two separators says nothing about the
            // service's clock, so the offset measured before stays.
            if (std::optional<std::int64_t> serviceNow = readServiceTime(*text))
                clock.setOffset(serverTimeOffsetFor(localNow, *serviceNow));
        },
        requestKindOf(ServiceCommand::CurrentTime));
    if (timeCall.outcome != CallOutcome::Handled)
        return endedBy(timeCall);

    CommandValues mainValues;
    mainValues.includeComments = settings.includeComments;
    const std::string mainAddress =
        composeRequest(settings.serviceUrl, ServiceCommand::MainList, settings.login, mainValues);
    if (!showStatus(hooks, "Fetching snipes from Vemlo main..."))
        return abandoned;
    ListFetch main = fetchList(transport, mainAddress, ServiceCommand::MainList,
                               "Fetching snipes from Vemlo main... done", hooks);
    if (main.call.outcome != CallOutcome::Handled)
        return endedBy(main.call);
    if (main.abandoned)
        return abandoned;

    const std::string mirrorAddress =
        composeRequest(settings.serviceUrl, ServiceCommand::MirrorList, settings.login);
    if (!showStatus(hooks, "Fetching snipes from Vemlo mirror..."))
        return abandoned;
    ListFetch mirror = fetchList(transport, mirrorAddress, ServiceCommand::MirrorList,
                                 "Fetching snipes from Vemlo mirror... done", hooks);
    if (mirror.call.outcome != CallOutcome::Handled)
        return endedBy(mirror.call);
    if (mirror.abandoned)
        return abandoned;

    if (!showStatus(hooks, ""))
        return abandoned;

    // The whole list is merged before the table is touched: a group that is not a number stops
    // the refresh with the table as it was, rather than half rebuilt.
    // The merged rows view the answers, so the answers move into the list instead of being
    // copied.
    Result<MergedList> merged =
        mergeSnipeLists(shareAnswer(std::move(main.text)), shareAnswer(std::move(mirror.text)),
                        settings.includeComments, clock.now());
    if (!merged)
        return {RefreshOutcome::ConversionError, merged.error().message};

    const MergedList& list = *merged;
    if (!hooks.handOff([&] {
            if (hooks.applyTable)
                hooks.applyTable(list);
        }))
        return abandoned;
    if (list.droppedCount > 0 && !showError(hooks, droppedSnipesMessage(list.droppedCount)))
        return abandoned;
    return {RefreshOutcome::Done, {}};
}
