#pragma once

#include "net/HttpTransport.h"
#include "service/ServiceCall.h"
#include "service/ServiceCommand.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

// What the upload needs of its surroundings. Everything but cancelRequested is only ever called
// from inside a function given to handOff, so the program can let them touch widgets.
struct UploadHooks {
    HandOff handOff = runDirectly;
    std::function<void(const std::string&)> setStatus;       // the window's status text
    std::function<void(std::size_t lineTotal)> setLineTotal; // the progress bar's maximum
    std::function<void(std::size_t read, std::size_t total)> setProgress;
    std::function<void()> showCancelled; // progress and counter cleared, buttons back to idle
    std::function<void(const std::string&)> showError; // modal message titled "Error"
    // Asked on the calling thread after every read attempt.
    std::function<bool()> cancelRequested;
};

struct UploadSettings {
    std::string serviceUrl;
    Login login; // exactly as stored
    std::string filePath;
    // Progress is shown at most this often, the last piece always; zero shows every piece.
    // Reading is far quicker than a window can paint, so the program skips the ones between.
    std::chrono::milliseconds progressStep{0};
};

enum class UploadOutcome {
    Confirmed,       // the answer held "STATUS OK"
    NotConfirmed,    // answered without it; the answer has been shown
    Unreadable,      // the answer could not be read; the status text says so
    Cancelled,       // cancelled while the file was read; nothing was sent
    FileError,       // the file could not be read or is too large; nothing was sent
    TransportFailed, // no answer; nothing was shown yet
    Abandoned,       // the program is closing
};

struct UploadResult {
    UploadOutcome outcome = UploadOutcome::Confirmed;
    std::size_t lineCount = 0; // pieces counted in the file
    std::string errorMessage;  // for FileError and TransportFailed
};

// The upload of a backup file: counts its lines, reads it again piece by piece with progress
// and a chance to cancel after every read, then posts it whole with the login in one multipart
// request and examines the answer. Runs the file and the request on the calling thread. What
// follows every upload (the window back to idle, the snipe list refreshed) is the caller's.
UploadResult uploadBackupFile(HttpTransport& transport, const UploadSettings& settings,
                              UploadHooks& hooks);
