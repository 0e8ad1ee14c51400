#include "ListCommand.h"

#include "EscapedText.h"
#include "ExitCodes.h"
#include "ServiceEnvironment.h"
#include "net/Endpoints.h"
#include "service/CommandAnswer.h"
#include "service/ServiceCall.h"

#include <iostream>

int runListCommand(ServiceCommand command, std::string_view name) {
    const std::optional<Login> login = loginFromEnvironment(name);
    if (!login)
        return kExitUsageOrFile;

    const std::optional<Endpoints> configured = serviceEndpointsFromEnvironment(name);
    if (!configured)
        return kExitUsageOrFile;
    const Endpoints& endpoints = *configured;
    HttpTransport transport(transportOptionsFor(endpoints));
    bool confirmed = false;
    const CallResult call = sendRequest(
        transport, composeRequest(endpoints.serviceUrl, command, *login), runDirectly,
        [&](const HttpResponse& response) {
            const CommandAnswerCheck check = checkCommandAnswer(command, response);
            confirmed = check.confirmed;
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
