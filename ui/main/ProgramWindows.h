#pragma once

#include "desktop/SecretStore.h"
#include "net/Endpoints.h"

#include <memory>

class AboutDialog;
class BackupUploadDialog;
class EditSnipeDialog;
class LoginDialog;
class MainWindow;
class PreferencesDialog;
class SubscriptionDialog;
struct Session;

// The program's windows, created once in the program's order (the main window first, so its
// workers run before any other window exists) and wired to each other: the dialogs know the
// session, the main window knows the dialogs. The program, its tests and its tools all create
// them through here, each with a session of its own.
class ProgramWindows {
public:
    // `secretStore` is where the login dialog remembers the password; the platform's store
    // when null. Throws std::runtime_error, with the reason as its message, when the addresses
    // the program talks to are refused.
    explicit ProgramWindows(Session& session, std::unique_ptr<SecretStore> secretStore = nullptr);
    // The same with the addresses (and waits) given instead of read from the environment.
    ProgramWindows(Session& session, std::unique_ptr<SecretStore> secretStore, Endpoints endpoints);
    // Ends the main window's workers, then destroys the windows in the reverse order.
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    MainWindow& mainWindow() { return *m_mainWindow; }
    LoginDialog& loginDialog() { return *m_loginDialog; }
    AboutDialog& aboutDialog() { return *m_aboutDialog; }
    EditSnipeDialog& editSnipeDialog() { return *m_editSnipeDialog; }
    PreferencesDialog& preferencesDialog() { return *m_preferencesDialog; }
    SubscriptionDialog& subscriptionDialog() { return *m_subscriptionDialog; }
    BackupUploadDialog& backupUploadDialog() { return *m_backupUploadDialog; }

private:
    Endpoints m_endpoints;
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<LoginDialog> m_loginDialog;
    std::unique_ptr<AboutDialog> m_aboutDialog;
    std::unique_ptr<EditSnipeDialog> m_editSnipeDialog;
    std::unique_ptr<PreferencesDialog> m_preferencesDialog;
    std::unique_ptr<SubscriptionDialog> m_subscriptionDialog;
    std::unique_ptr<BackupUploadDialog> m_backupUploadDialog;
};
