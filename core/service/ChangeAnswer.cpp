/*
 * Narrows the shared answer check to a verdict and a plain message, with "no message" becoming
 * empty text.
 */
#include "service/ChangeAnswer.h"

#include "service/CommandAnswer.h"

#include <utility>

ChangeAnswer judgeChangeAnswer(ServiceCommand command, const HttpResponse& response) {
    CommandAnswerCheck check = checkCommandAnswer(command, response);
    return {check.confirmed, std::move(check.message).value_or(std::string())};
}
