#include "service/CommandAnswer.h"

#include "service/ServiceCall.h"
#include "text/AnswerText.h"

CommandAnswerCheck checkCommandAnswer(ServiceCommand command, const HttpResponse& response) {
    const CommandAnswerRules& rules = answerRulesFor(command);
    const Result<std::string> text = readAnswerText(response);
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
