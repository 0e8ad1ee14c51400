#include "service/ChangeAnswer.h"

#include "service/ServiceCall.h"
#include "text/AnswerText.h"

ChangeAnswer judgeChangeAnswer(ServiceCommand command, const HttpResponse& response) {
    const CommandAnswerRules& rules = answerRulesFor(command);
    // An answer over its size limit or that could not be decompressed arrives empty: it is
    // unreadable, not an answer that says nothing.
    const Result<std::string> text = readAnswerText(response);
    if (!text)
        return {false, std::string(rules.unreadableText)};
    if (hasMarker(*text, rules.successMarker))
        return {true, {}};
    return {false, quoteAnswer(rules.missingMarkerText, *text, rules.messageBuffer)};
}
