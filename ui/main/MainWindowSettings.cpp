// The account's settings: fetched after every login, they decide the eBay site, the offsets
// offered, the comment row and whether the mirror service is on.

#include "dialogs/EditSnipeDialog.h"
#include "dialogs/LoginDialog.h"
#include "dialogs/SubscriptionDialog.h"
#include "main/MainWindow.h"
#include "main/MainWindowPrivate.h"
#include "net/Endpoints.h"
#include "operations/OperationRunner.h"
#include "operations/Session.h"
#include "operations/WindowHandOff.h"
#include "service/ServiceCall.h"
#include "service/ServiceCommand.h"
#include "service/SettingsAnswer.h"
#include "text/AnswerText.h"
#include "widgets/ChoiceLists.h"
#include "widgets/ErrorBox.h"

#include <QComboBox>

namespace {

void refillOffsets(QComboBox* box, const QStringList& items) {
    box->clear();
    box->addItems(items);
}

} // namespace

void MainWindow::fetchSettings() {
    disableControls();
    setStatusPanel(1, QStringLiteral("Getting user settings from Vemlo..."));
    d->settingsLogin = m_session.account.login();
    const std::string address =
        composeRequest(m_endpoints.serviceUrl, ServiceCommand::Settings, d->settingsLogin);
    OperationRunner& runner = d->operations->runner();
    // The address is copied into the operation: when the program closes meanwhile, this call
    // returns before the helper that runs it has ended.
    const bool completed =
        runner.runFromWindowThread([this, &runner, address](const OperationToken&) {
            HttpTransport transport(runner.transportOptions());
            const CallResult result = sendRequest(
                transport, address,
                [this](const std::function<void()>& fn) { return m_handOff->run(fn); },
                [this](const HttpResponse& response) { settingsAnswered(response); },
                requestKindOf(ServiceCommand::Settings));
            if (result.outcome == CallOutcome::Abandoned)
                throw OperationAbandoned();
            if (result.outcome == CallOutcome::TransportFailed)
                throw OperationFailed(result.errorMessage);
        });
    // Without an answer the handler never ran: the failure has been shown, and the controls
    // must not stay disabled for good.
    if (!completed && !m_handOff->isClosing()) {
        setStatusPanel(1, QString());
        enableControls();
    }
}

void MainWindow::settingsAnswered(const HttpResponse& response) {
    setStatusPanel(1, QString());
    const Result<std::string> text = readAnswerText(response);
    const CommandAnswerRules& rules = answerRulesFor(ServiceCommand::Settings);
    if (!text) {
        showErrorBox(std::string(rules.unreadableText));
        enableControls();
        return;
    }
    if (!hasMarker(*text, rules.successMarker)) {
        setStatusPanel(1, QStringLiteral("Could not fetch user country, using default."));
        showErrorBox(QStringLiteral("Could not get user country, using default"));
        showErrorBox(quoteAnswer("%s", *text, 4096));
        enableControls();
        // Most often a wrong password: ask for it again rather than leave the user to find the
        // menu.
        d->acceptedLogin.reset();
        if (m_dialogs.login != nullptr)
            m_dialogs.login->loginRefused(d->settingsLogin);
        return;
    }
    applySettings(parseSettingsAnswer(*text));
    setStatusPanel(1, QStringLiteral("Got user settings."));
    d->acceptedLogin = d->settingsLogin;
    if (m_dialogs.login != nullptr)
        m_dialogs.login->loginAccepted(d->settingsLogin);
    if (!m_session.account.mirrorSubscriber.load() && m_dialogs.subscription != nullptr)
        m_dialogs.subscription->exec();
    enableControls();
}

void MainWindow::applySettings(const SettingsAnswer& settings) {
    Account& account = m_session.account;
    // The site becomes the host of addresses opened in the browser: only a bare host name may.
    if (isPlainHostName(settings.ebaySite))
        account.ebaySite.set(settings.ebaySite);
    account.defaultOffsetMain.set(settings.defaultOffsetMain);
    account.defaultOffsetMirror.set(settings.defaultOffsetMirror);

    account.includeComments.store(settings.includeComments);
    if (settings.includeComments)
        showCommentRow();

    account.mirrorSubscriber.store(settings.mirrorSubscriber);
    EditSnipeDialog* dialog = m_dialogs.editSnipe;
    QComboBox* dialogMain = dialog != nullptr ? dialog->mainOffsetList : nullptr;
    QComboBox* dialogMirror = dialog != nullptr ? dialog->mirrorOffsetList : nullptr;
    if (settings.mirrorSubscriber) {
        for (QComboBox* box : {mirrorOffsetList, dialogMirror, mainOffsetList, dialogMain}) {
            if (box != nullptr)
                refillOffsets(box, offsetChoiceList());
        }
        mirrorOffsetList->setEnabled(true);
        if (dialogMirror != nullptr)
            dialogMirror->setEnabled(true);
        mainOffsetList->setCurrentIndex(offsetChoicePosition(settings.defaultOffsetMain));
        mirrorOffsetList->setCurrentIndex(offsetChoicePosition(settings.defaultOffsetMirror));
    } else {
        for (QComboBox* box : {mirrorOffsetList, dialogMirror}) {
            if (box == nullptr)
                continue;
            refillOffsets(box, {QStringLiteral("N/A")});
            box->setCurrentIndex(0);
            box->setEnabled(false);
        }
        for (QComboBox* box : {mainOffsetList, dialogMain}) {
            if (box == nullptr)
                continue;
            refillOffsets(box, {QStringLiteral("6")});
            box->setCurrentIndex(0);
        }
    }
}
