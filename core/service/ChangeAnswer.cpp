#include "service/ChangeAnswer.h"

#include "text/AnswerText.h"

ChangeAnswer judgeChangeAnswer(ServiceCommand command, const HttpResponse& response) {
    const CommandAnswerRules& rules = answerRulesFor(command);
    const Result<std::string> text = decodeAnswerBody(response.body, response.contentType);
    if (!text)
        return {false, std::string(rules.unreadableText)};
    if (hasMarker(*text, rules.successMarker))
        return {true, {}};
    return {false, quoteAnswer(rules.missingMarkerText, *text, rules.messageBuffer)};
}
