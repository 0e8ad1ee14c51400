#include "service/BackupUpload.h"

#include "service/ServiceCall.h"
#include "service/UploadFile.h"
#include "service/UploadForm.h"
#include "text/AnswerText.h"

#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

bool showStatus(UploadHooks& hooks, const std::string& text) {
    return hooks.handOff([&] {
        if (hooks.setStatus)
            hooks.setStatus(text);
    });
}

bool cancelRequested(const UploadHooks& hooks) {
    return hooks.cancelRequested && hooks.cancelRequested();
}

// Shows "n of total" for the pieces read so far, skipping pieces that come quicker than the
// chosen step; the last piece is always shown.
class ProgressShower {
public:
    ProgressShower(UploadHooks& hooks, std::chrono::milliseconds step, std::size_t total)
        : m_hooks(hooks), m_step(step), m_total(total) {}

    bool show(std::size_t read) {
        const Clock::time_point now = Clock::now();
        if (read != m_total && m_shownOnce && now - m_lastShown < m_step)
            return true;
        m_shownOnce = true;
        m_lastShown = now;
        return m_hooks.handOff([&] {
            if (m_hooks.setProgress)
                m_hooks.setProgress(read, m_total);
        });
    }

private:
    UploadHooks& m_hooks;
    std::chrono::milliseconds m_step;
    std::size_t m_total;
    bool m_shownOnce = false;
    Clock::time_point m_lastShown;
};

UploadResult abandoned(std::size_t lineCount = 0) {
    return {UploadOutcome::Abandoned, lineCount, {}};
}

} // namespace

UploadResult uploadBackupFile(HttpTransport& transport, const UploadSettings& settings,
                              UploadHooks& hooks) {
    if (!showStatus(hooks, "Connecting to Vemlo..."))
        return abandoned();
    Result<UploadFile> file = UploadFile::open(settings.filePath);
    if (!file)
        return {UploadOutcome::FileError, 0, file.error().message};

    const std::size_t total = file->countPieces();
    if (!hooks.handOff([&] {
            if (hooks.setLineTotal)
                hooks.setLineTotal(total);
        }))
        return abandoned();

    ProgressShower progress(hooks, settings.progressStep, total);
    std::string uploadText;
    uploadText.reserve(file->text().size());
    std::size_t offset = 0;
    std::size_t read = 0;
    while (true) {
        const std::string_view piece = file->pieceAt(offset);
        if (!piece.empty()) {
            uploadText += piece;
            offset += piece.size();
            ++read;
            if (!progress.show(read))
                return abandoned(total);
        }
        // The check follows every read, the one that finds the end too, so that a cancel given
        // before the upload began stops it even for an empty file.
        if (cancelRequested(hooks)) {
            if (!hooks.handOff([&] {
                    if (hooks.showCancelled)
                        hooks.showCancelled();
                }))
                return abandoned(total);
            return {UploadOutcome::Cancelled, total, {}};
        }
        if (piece.empty())
            break;
    }

    const std::vector<MultipartField> fields =
        composeUploadForm(std::move(uploadText), settings.login);
    if (!showStatus(hooks, "Uploading snipes to Vemlo..."))
        return abandoned(total);
    UploadOutcome outcome = UploadOutcome::Confirmed;
    const CallResult call =
        sendUpload(transport, uploadAddress(settings.serviceUrl), fields, hooks.handOff,
                   [&](const HttpResponse& response) {
                       const Result<std::string> text = readAnswerText(response);
                       if (!text) {
                           outcome = UploadOutcome::Unreadable;
                           if (hooks.setStatus)
                               hooks.setStatus(std::string(kUploadUnreadableText));
                           return;
                       }
                       if (!hasMarker(*text, kUploadSuccessMarker)) {
                           outcome = UploadOutcome::NotConfirmed;
                           if (hooks.showError)
                               hooks.showError(*text);
                       }
                   });
    if (call.outcome == CallOutcome::Abandoned)
        return abandoned(total);
    if (call.outcome == CallOutcome::TransportFailed)
        return {UploadOutcome::TransportFailed, total, call.errorMessage};
    // An unreadable answer's text stays on show.
    if (outcome != UploadOutcome::Unreadable && !showStatus(hooks, "Uploading snipes... done"))
        return abandoned(total);
    return {outcome, total, {}};
}
