#include "service/CommandAnswer.h"

#include "service/ServiceCall.h"

CommandAnswerCheck checkCommandAnswer(ServiceCommand command, const HttpResponse& response) {
    // An answer over its size limit or that could not be decompressed arrives empty: it is
    // unreadable, not an answer that says nothing.
    return checkCommandAnswerText(command, readAnswerText(response));
}

CommandAnswerCheck checkCommandAnswerText(ServiceCommand command, const Result<std::string>& text) {
    const CommandAnswerRules& rules = answerRulesFor(command);
    CommandAnswerCheck check;
    if (!text) {
        check.readable = false;
        check.message = std::string(rules.unreadableText);
        return check;
    }
    check.confirmed = hasMarker(*text, rules.successMarker);
    if (!check.confirmed)
        check.message = quoteAnswer(rules.missingMarkerText, *text, rules.messageBuffer);
    return check;
}
