/*
 * Performs one status refresh without a window: hooks stand in for the display, sending errors to
 * stderr and filling a local table. RefreshStatus drives them, and its outcome then selects the
 * exit status.
 */
#include "RefreshCommand.h"

#include "EscapedText.h"
#include "ExitCodes.h"
#include "ServiceEnvironment.h"
#include "TablePrinter.h"
#include "net/Endpoints.h"
#include "service/RefreshStatus.h"
#include "table/ServiceClock.h"

#include <iostream>
#include <memory>

int runRefreshCommand() {
    const std::optional<ServiceAccess> access = serviceAccessFromEnvironment("refresh");
    if (!access)
        return kExitUsageOrFile;
    const Endpoints& endpoints = access->endpoints;
    HttpTransport transport(transportOptionsFor(endpoints));
    RefreshSettings settings;
    settings.serviceUrl = endpoints.serviceUrl;
    settings.login = access->login;

    auto table = std::make_unique<SnipeTable>();
    RefreshHooks hooks;
    hooks.setStatus = [](const std::string&) {};
    hooks.showError = [](const std::string& message) { std::cerr << escapedText(message) << '\n'; };
    // The table is captured by reference, so it must outlive the RefreshStatus call below.
    hooks.applyTable = [&table](const MergedList& list) { table->rebuild(list); };

    ServiceClock clock;
    const RefreshResult result = RefreshStatus(transport, settings, clock, hooks);
    // The table is printed only when the refresh is done, so a run that fails leaves stdout empty.
    switch (result.outcome) {
    case RefreshOutcome::Done:
        printTable(*table, std::cout);
        return kExitOk;
    case RefreshOutcome::ConversionError:
        std::cerr << escapedText(result.errorMessage) << '\n';
        return kExitConversionError;
    // An abandoned refresh shares the message and exit status of a failed transport.
    case RefreshOutcome::TransportFailed:
    case RefreshOutcome::Abandoned:
        break;
    }
    std::cerr << escapedText(result.errorMessage) << '\n';
    return kExitTransportFailed;
}
