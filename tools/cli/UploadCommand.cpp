/*
 * Runs one backup upload from the command line. The login and endpoints taken from the environment
 * go into the settings, uploadBackupFile does the work and reports through two hooks, and the
 * outcome it returns is turned into an exit status.
 */
#include "UploadCommand.h"

#include "EscapedText.h"
#include "ExitCodes.h"
#include "ServiceEnvironment.h"
#include "net/Endpoints.h"
#include "service/BackupUpload.h"
#include "service/UploadForm.h"

#include <iostream>

int runUploadCommand(const std::string& path) {
    // Without access the command ends here, before a transport exists.
    const std::optional<ServiceAccess> access = serviceAccessFromEnvironment("upload");
    if (!access)
        return kExitUsageOrFile;
    const Endpoints& endpoints = access->endpoints;
    HttpTransport transport(transportOptionsFor(endpoints));
    UploadSettings settings;
    settings.serviceUrl = endpoints.serviceUrl;
    settings.login = access->login;
    settings.filePath = path;
    UploadHooks hooks;
    // std::endl flushes, so a script reading a pipe gets the count without waiting for the program
    // to end.
    hooks.setLineTotal = [](std::size_t total) { std::cout << total << std::endl; };
    hooks.showError = [](const std::string& message) { std::cerr << escapedText(message) << '\n'; };

    const UploadResult result = uploadBackupFile(transport, settings, hooks);
    switch (result.outcome) {
    case UploadOutcome::Confirmed:
        return kExitOk;
    case UploadOutcome::NotConfirmed:
        return kExitNotConfirmed;
    // Shares its exit status with NotConfirmed; only the text on stderr tells the two apart.
    case UploadOutcome::Unreadable:
        std::cerr << kUploadUnreadableText << '\n';
        return kExitNotConfirmed;
    case UploadOutcome::FileError:
        std::cerr << escapedText(result.errorMessage) << '\n';
        return kExitUsageOrFile;
    // These three outcomes leave the switch for the shared ending below, which prints the error
    // and returns kExitTransportFailed.
    case UploadOutcome::TransportFailed:
    case UploadOutcome::Cancelled:
    case UploadOutcome::Abandoned:
        break;
    }
    std::cerr << escapedText(result.errorMessage) << '\n';
    return kExitTransportFailed;
}
