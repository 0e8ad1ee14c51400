/*
 * Refreshes the status once and prints the resulting table. RefreshStatus hands the merged list to
 * the applyTable hook, which rebuilds the local table, and the table is printed only when the
 * outcome is Done. Errors go to stderr, so stdout carries nothing but the table.
 */
#include "RefreshCommand.h"

#include "net/Endpoints.h"
#include "EscapedText.h"
#include "ExitCodes.h"
#include "service/RefreshStatus.h"
#include "TablePrinter.h"
#include "text/UrlCoding.h"

#include <cstdlib>
#include <iostream>
#include <memory>

int runRefreshCommand() {
    // The login comes from the environment only: a password on the command line would be
    // visible to every user of the machine.
    const char* user = std::getenv("VEMLO_USER");
    const char* password = std::getenv("VEMLO_PASSWORD");
    // Both pointers are checked before UrlEncode, since a null pointer cannot be read as text.
    if (user == nullptr || password == nullptr) {
        std::cerr << "vemlo-inspect refresh: set VEMLO_USER and VEMLO_PASSWORD to the login\n";
        return kExitUsageOrFile;
    }

    const Endpoints endpoints = endpointsFromEnvironment();
    HttpTransport transport(transportOptionsFor(endpoints));
    RefreshSettings settings;
    settings.serviceUrl = endpoints.serviceUrl;
    // Stored URL-encoded, as the login dialog keeps it.
    settings.login = Login{UrlEncode(user), UrlEncode(password)};

    auto table = std::make_unique<SnipeTable>();
    RefreshHooks hooks;
    // Status texts are dropped; only error messages are shown.
    hooks.setStatus = [](const std::string&) {};
    hooks.showError = [](const std::string& message) { std::cerr << escapedText(message) << '\n'; };
    // Captures the table by reference, so the table has to outlive the hooks and is declared
    // before them.
    hooks.applyTable = [&table](const MergedList& list) { table->rebuild(list); };

    const RefreshResult result = RefreshStatus(transport, settings, hooks);
    switch (result.outcome) {
    case RefreshOutcome::Done:
        printTable(*table, std::cout);
        return kExitOk;
    case RefreshOutcome::ConversionError:
        std::cerr << escapedText(result.errorMessage) << '\n';
        return kExitConversionError;
    // Both outcomes share the ending below, which prints the error and returns
    // kExitTransportFailed.
    case RefreshOutcome::TransportFailed:
    case RefreshOutcome::Abandoned:
        break;
    }
    std::cerr << escapedText(result.errorMessage) << '\n';
    return kExitTransportFailed;
}
