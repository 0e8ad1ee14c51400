/*
 * Builds the main window and its dialogs and joins them by callbacks and Qt signals, so that what
 * the user confirms in a dialog ends as a call on the main window. Ownership stays here: the
 * callbacks and the main window's dialog set hold bare pointers. That is why the main window is
 * made first, receives the dialogs only when all exist, and loses them again before the first is
 * destroyed.
 */
#include "main/ProgramWindows.h"

#include "desktop/SecretStore.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/BackupUploadDialog.h"
#include "dialogs/EditSnipeDialog.h"
#include "dialogs/LoginDialog.h"
#include "dialogs/PreferencesDialog.h"
#include "dialogs/SubscriptionDialog.h"
#include "main/MainWindow.h"
#include "operations/Session.h"
#include "service/AddRequest.h"

#include <QLineEdit>

#include <stdexcept>

namespace {

// The addresses the program talks to, read once; a start with a service address it refuses
// ends here, with the reason as the message of the start's one error box.
Endpoints startEndpoints() {
    Result<Endpoints> endpoints = endpointsFromEnvironment();
    if (!endpoints)
        throw std::runtime_error(endpoints.error().message);
    return std::move(endpoints).value();
}

} // namespace

// The addresses are read before the delegated constructor's body runs, so a refusal throws while
// no window or worker exists yet.
ProgramWindows::ProgramWindows(Session& session, std::unique_ptr<SecretStore> secretStore)
    : ProgramWindows(session, std::move(secretStore), startEndpoints()) {}

ProgramWindows::ProgramWindows(Session& session, std::unique_ptr<SecretStore> secretStore,
                               Endpoints endpoints)
    : m_endpoints(std::move(endpoints)) {
    m_mainWindow = std::make_unique<MainWindow>(session, m_endpoints);
    MainWindow* main = m_mainWindow.get();

    m_loginDialog = std::make_unique<LoginDialog>(session.account, main);
    m_loginDialog->setServiceUrl(m_endpoints.serviceUrl);
    if (secretStore)
        m_loginDialog->setSecretStore(std::move(secretStore));
    // A login taken from the dialog is tried at once: the account's settings, then its list.
    m_loginDialog->setConfirmFollowUp([main] {
        main->fetchSettings();
        main->requestStatusRefresh();
    });
    m_aboutDialog = std::make_unique<AboutDialog>(main);
    m_editSnipeDialog =
        std::make_unique<EditSnipeDialog>(session.account, main->snipeTable(), main);
    // The row is asked for at each call, not stored, so the dialog gets the selection of that
    // moment.
    m_editSnipeDialog->setChosenRow([main] { return main->currentSnipeRow(); });
    m_editSnipeDialog->setUpdateHandler([main](const std::string& itemId, const AddInput& values) {
        main->requestUpdate(itemId, values);
    });
    m_preferencesDialog =
        std::make_unique<PreferencesDialog>(session.prices, session.desktop, main);
    QObject::connect(m_preferencesDialog.get(), &PreferencesDialog::applied, main,
                     &MainWindow::desktopPreferencesChanged);
    // The subscription offer is centred on the desktop, not on the main window.
    m_subscriptionDialog = std::make_unique<SubscriptionDialog>();
    LoginDialog* login = m_loginDialog.get();
    // Reads the login field when called, so a name typed but not yet confirmed counts too. The
    // bare pointer holds because the destructor resets the subscription dialog before the login
    // dialog.
    m_subscriptionDialog->setTypedUserName(
        [login] { return login->userNameEdit->text().toStdString(); });
    m_backupUploadDialog = std::make_unique<BackupUploadDialog>(session.account, m_endpoints, main);
    QObject::connect(m_backupUploadDialog.get(), &BackupUploadDialog::uploadFinished, main,
                     &MainWindow::requestStatusRefresh);

    main->setDialogs(MainWindow::Dialogs{login, m_aboutDialog.get(), m_editSnipeDialog.get(),
                                         m_preferencesDialog.get(), m_subscriptionDialog.get(),
                                         m_backupUploadDialog.get()});
}

ProgramWindows::~ProgramWindows() {
    m_mainWindow->shutdownWorkers();
    // Empties the bare pointers while their dialogs still exist, so none is left dangling by the
    // resets below.
    m_mainWindow->setDialogs({});
    m_backupUploadDialog.reset();
    m_subscriptionDialog.reset();
    m_preferencesDialog.reset();
    m_editSnipeDialog.reset();
    m_aboutDialog.reset();
    m_loginDialog.reset();
    // Last, because the dialogs' callbacks captured this window's bare pointer.
    m_mainWindow.reset();
}
