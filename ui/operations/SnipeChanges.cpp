// The operations that change snipes on the service: add, delete, the edit dialog's update, the
// purge, and the two imports.

#include "net/Endpoints.h"
#include "operations/OperationRunner.h"
#include "operations/OperationsView.h"
#include "operations/Session.h"
#include "operations/SnipeOperations.h"
#include "operations/WindowHandOff.h"
#include "service/AddRequest.h"
#include "service/ChangeAnswer.h"
#include "service/CommandAnswer.h"
#include "service/ServiceCall.h"
#include "service/ServiceCommand.h"
#include "widgets/ErrorBox.h"

#include <QString>

namespace {

QString lostSnipeMessage(const std::string& itemId) {
    return QStringLiteral("The update of item %1 did not go through: its snipe was deleted and "
                          "may not have been added again. The edited values are still in the "
                          "input row; press \"Add\" to add the snipe again.")
        .arg(QString::fromStdString(itemId));
}

// The update's delete went unanswered: it may have been carried out all the same (an answer
// cut short, or one that came after the program stopped waiting), so the snipe may be gone.
QString unansweredDeleteMessage(const std::string& itemId) {
    return QStringLiteral("The update of item %1 did not go through: its snipe may have been "
                          "deleted without being added again. The edited values are in the input "
                          "row; press \"Add\" to add the snipe again.")
        .arg(QString::fromStdString(itemId));
}

void showCommandAnswerCheck(ServiceCommand command, const HttpResponse& response) {
    const CommandAnswerCheck check = checkCommandAnswer(command, response);
    if (check.message)
        showErrorBox(*check.message);
}

} // namespace

bool SnipeOperations::sendSnipeChange(ServiceCommand command, const CommandValues& values,
                                      const std::function<bool(const HttpResponse&)>& answerHandler,
                                      const std::string& whenUnanswered,
                                      const std::function<void()>& onNoAnswer) {
    const std::string address =
        composeRequest(m_endpoints.serviceUrl, command, m_session.account.login(), values);
    HttpTransport transport(m_runner->transportOptions());
    bool confirmed = false;
    const CallResult result = sendRequest(
        transport, address, [this](const std::function<void()>& fn) { return m_handOff.run(fn); },
        [&](const HttpResponse& response) { confirmed = answerHandler(response); });
    if (result.outcome == CallOutcome::Abandoned)
        throw OperationAbandoned();
    if (result.outcome == CallOutcome::TransportFailed) {
        m_runner->onWindow([this, &onNoAnswer] {
            m_view.setStatusPanel(1, QString());
            if (onNoAnswer)
                onNoAnswer();
        });
        throw OperationFailed(whenUnanswered.empty()
                                  ? result.errorMessage
                                  : result.errorMessage + "\n\n" + whenUnanswered);
    }
    return confirmed;
}

bool SnipeOperations::deleteSnipe(const std::string& itemId, const AddInput* replacement) {
    m_runner->onWindow([this] { m_view.setStatusPanel(1, QStringLiteral("Deleting item...")); });
    return sendSnipeChange(
        ServiceCommand::Delete, deleteRequestValues(itemId),
        [this](const HttpResponse& response) { return deleteAnswered(response); },
        replacement != nullptr ? unansweredDeleteMessage(itemId).toStdString() : std::string(),
        [this, replacement] {
            if (replacement != nullptr)
                m_view.writeInputRow(*replacement);
        });
}

bool SnipeOperations::deleteAnswered(const HttpResponse& response) {
    m_view.setStatusPanel(1, QString());
    const ChangeAnswer answer = judgeChangeAnswer(ServiceCommand::Delete, response);
    if (!answer.confirmed)
        showErrorBox(answer.message);
    return answer.confirmed;
}

void SnipeOperations::addSnipe(const OperationToken& running, const AddInput& input, AddKind kind) {
    m_runner->onWindow([this] { m_view.setStatusPanel(1, QStringLiteral("Adding item...")); });
    // A failure of the refresh that the answer's handling runs is carried out of the handler
    // and raised here, so it ends the add like any other failure of the operation.
    std::exception_ptr handlingFailed;
    const Account& account = m_session.account;
    sendSnipeChange(
        ServiceCommand::Add,
        addRequestValues(input, account.includeComments.load(), account.mirrorSubscriber.load()),
        [&](const HttpResponse& response) {
            try {
                addAnswered(response, running, input, kind);
            } catch (...) {
                handlingFailed = std::current_exception();
            }
            return true;
        },
        kind == AddKind::ReplacesDeleted ? lostSnipeMessage(input.itemId).toStdString()
                                         : std::string(),
        // Without an answer the add may or may not have been made: the operation ends there and
        // the values stay in the input row (an update's are put there for "Add" to retry).
        [this, &input, kind] {
            if (kind != AddKind::Typed)
                m_view.writeInputRow(input);
        });
    if (handlingFailed)
        std::rethrow_exception(handlingFailed);
}

void SnipeOperations::addAnswered(const HttpResponse& response, const OperationToken& running,
                                  const AddInput& input, AddKind kind) {
    m_view.setStatusPanel(1, QString());
    const ChangeAnswer answer = judgeChangeAnswer(ServiceCommand::Add, response);
    if (!answer.confirmed)
        showErrorBox(answer.message);
    // Whatever the answer said, the table is refreshed; the refresh runs inside the add, so no
    // other operation can come between the two.
    refreshStatus(running);
    if (!answer.confirmed) {
        // What was typed or edited stays in the input row, so that "Add" can send it again
        // once the user has mended what the service refused.
        if (kind != AddKind::Typed)
            m_view.writeInputRow(input);
        if (kind == AddKind::ReplacesDeleted)
            showErrorBox(lostSnipeMessage(input.itemId));
        return;
    }
    // An update's values never went through the input row: what the user typed there stays.
    if (kind == AddKind::Typed)
        m_view.resetInputRow();
}

void SnipeOperations::updateSnipe(const OperationToken& running) {
    const std::optional<SnipeUpdate> update = m_session.requests.updatedSnipe.take();
    if (!update)
        return;
    const bool deleted = deleteSnipe(update->itemId, &update->values);
    addSnipe(running, update->values,
             deleted ? AddKind::ReplacesDeleted : AddKind::ReplacesUndeleted);
    refreshStatus(running);
}

void SnipeOperations::sendListCommand(ServiceCommand command,
                                      const std::function<void(const HttpResponse&)>& handler) {
    HttpTransport transport(m_runner->transportOptions());
    const std::string address =
        composeRequest(m_endpoints.serviceUrl, command, m_session.account.login());
    const CallResult result = sendRequest(
        transport, address, [this](const std::function<void()>& fn) { return m_handOff.run(fn); },
        handler);
    if (result.outcome == CallOutcome::Abandoned)
        throw OperationAbandoned();
    if (result.outcome == CallOutcome::TransportFailed) {
        // "Purging ..." or "Importing ..." would claim for good that the command is under way.
        m_runner->onWindow([this] { m_view.clearProgressText(); });
        throw OperationFailed(result.errorMessage);
    }
}

void SnipeOperations::sendPurge() {
    m_runner->onWindow(
        [this] { m_view.setStatusPanel(1, QStringLiteral("Purging completed items...")); });
    sendListCommand(ServiceCommand::Purge, [this](const HttpResponse& response) {
        m_view.setStatusPanel(1, QString());
        showCommandAnswerCheck(ServiceCommand::Purge, response);
    });
}

bool SnipeOperations::importWatchlist(ServiceCommand command) {
    // The request and the refresh after it run off the window thread as one operation, the
    // refresh inside the import's own hold of the gate: nothing else runs between them, and the
    // window keeps painting. Both imports' answers are handled alike; the status text stays as
    // the import set it.
    return m_runner->runFromWindowThread([this, command](const OperationToken& running) {
        sendListCommand(command, [command](const HttpResponse& response) {
            showCommandAnswerCheck(command, response);
        });
        refreshStatus(running);
    });
}
