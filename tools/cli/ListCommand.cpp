/*
 * Sends one list command and reports the service's verdict. The response handler prints any
 * message and records whether the change was confirmed; the exit status is worked out after the
 * call returns.
 */
#include "ListCommand.h"

#include "EscapedText.h"
#include "ExitCodes.h"
#include "ServiceEnvironment.h"
#include "net/Endpoints.h"
#include "service/CommandAnswer.h"
#include "service/ServiceCall.h"

#include <iostream>

int runListCommand(ServiceCommand command, std::string_view name) {
    const std::optional<ServiceAccess> access = serviceAccessFromEnvironment(name);
    if (!access)
        return kExitUsageOrFile;
    const Endpoints& endpoints = access->endpoints;
    HttpTransport transport(transportOptionsFor(endpoints));
    // Stays false unless the handler runs and finds a confirmation, so it is consulted only after
    // transport failures have been ruled out.
    bool confirmed = false;
    const CallResult call = sendRequest(
        transport, composeRequest(endpoints.serviceUrl, command, access->login), runDirectly,
        [&](const HttpResponse& response) {
            const CommandAnswerCheck check = checkCommandAnswer(command, response);
            confirmed = check.confirmed;
            // A message is printed whether or not the command was confirmed.
            if (check.message)
                std::cerr << escapedText(*check.message) << '\n';
        },
        requestKindOf(command));
    if (call.outcome != CallOutcome::Handled) {
        std::cerr << escapedText(call.errorMessage) << '\n';
        return kExitTransportFailed;
    }
    return confirmed ? kExitOk : kExitNotConfirmed;
}
