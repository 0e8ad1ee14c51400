// The main window's commands that change the snipe list as a whole: the purge, which the change
// thread carries out, and the two imports, which run from their menu items to the end.

#include "ErrorBox.h"
#include "OperationRunner.h"
#include "Unit1.h"
#include "WindowHandOff.h"
#include "service/CommandAnswer.h"
#include "service/ServiceCall.h"
#include "service/ServiceCommand.h"

void TForm1::sendListCommand(ServiceCommand command,
                             void (TForm1::*handler)(const HttpResponse& response)) {
    HttpTransport transport(operations().transportOptions());
    const std::string address =
        composeRequest(endpoints().serviceUrl, command, Login{UserName.get(), Password.get()});
    const CallResult result = sendRequest(
        transport, address, [this](const std::function<void()>& fn) { return handOff().run(fn); },
        [this, handler](const HttpResponse& response) { (this->*handler)(response); });
    if (result.outcome == CallOutcome::Abandoned)
        throw OperationAbandoned();
    if (result.outcome == CallOutcome::TransportFailed) {
        // "Purging ..." or "Importing ..." would claim for good that the command is under way.
        operations().onWindow([this] { clearProgressText(); });
        throw OperationFailed(result.errorMessage);
    }
}

void TForm1::Button10Click(const OperationToken& /*running*/) {
    operations().onWindow(
        [this] { setStatusPanel(1, QStringLiteral("Purging completed items...")); });
    sendListCommand(ServiceCommand::Purge, &TForm1::NetHTTPRequest2RequestCompleted);
}

void TForm1::NetHTTPRequest2RequestCompleted(const HttpResponse& response) {
    setStatusPanel(1, QString());
    const CommandAnswerCheck check = checkCommandAnswer(ServiceCommand::Purge, response);
    if (check.message)
        showErrorBox(*check.message);
}

void TForm1::ImporteBayWatchlist1Click() {
    importWatchlist(ServiceCommand::ImportEbayWatchlist,
                    QStringLiteral("Importing eBay watchlist..."),
                    &TForm1::NetHTTPRequest9RequestCompleted);
}

void TForm1::ImportVemloWatchlist1Click() {
    importWatchlist(ServiceCommand::ImportVemloWatchlist, QStringLiteral("Importing Vemlo list..."),
                    &TForm1::NetHTTPRequest10RequestCompleted);
}

void TForm1::importWatchlist(ServiceCommand command, const QString& statusText,
                             void (TForm1::*handler)(const HttpResponse& response)) {
    DisableControlsButtonClick();
    // Shown before the wait for an operation that is still running, so the user sees that the
    // import has been taken.
    setStatusPanel(1, statusText);
    // The request and the refresh after it run off the window thread as one operation, the
    // refresh inside the import's own hold of the gate: nothing else runs between them, and the
    // window keeps painting.
    const bool completed =
        operations().runFromWindowThread([this, command, handler](const OperationToken& running) {
            sendListCommand(command, handler);
            Button3Click(running);
        });
    if (handOff().isClosing())
        return;
    // Whatever the outcome, the import is over and the controls come back; only an import that
    // went through to its refresh says "done" (a failure has been shown in its box). An import
    // leaves the prices to their own schedule.
    if (completed)
        setStatusPanel(1, statusText + QStringLiteral(" done"));
    else
        clearProgressText();
    EnableControlsButtonClick();
}

// Both imports' answers are handled alike; the status text stays as the import set it.
void TForm1::NetHTTPRequest9RequestCompleted(const HttpResponse& response) {
    const CommandAnswerCheck check =
        checkCommandAnswer(ServiceCommand::ImportEbayWatchlist, response);
    if (check.message)
        showErrorBox(*check.message);
}

void TForm1::NetHTTPRequest10RequestCompleted(const HttpResponse& response) {
    const CommandAnswerCheck check =
        checkCommandAnswer(ServiceCommand::ImportVemloWatchlist, response);
    if (check.message)
        showErrorBox(*check.message);
}
