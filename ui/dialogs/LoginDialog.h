#pragma once

#include "service/ServiceCommand.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SecretStore;
struct Account;
struct RememberedLogin;

// The credentials dialog: asks for the login, and remembers it between runs when asked to (the
// user name in the credentials file, the password in the platform's secret store).
class LoginDialog : public QDialog {
    Q_OBJECT
public:
    // The login taken or read goes into `account`.
    explicit LoginDialog(Account& account, QWidget* parent = nullptr);
    ~LoginDialog() override;

    // Checks "Remember my login" when the credentials file can be opened.
    void offerToRemember();
    // Takes the login from the dialog, remembers or forgets it, then fetches the settings and
    // asks for a refresh.
    void acceptLogin();

    // For the main window's start: reads the remembered login into the account and
    // shows it in the fields. False when there is none; a file whose password is not (or no
    // longer) in the secret store counts as none, so the dialog asks for it, with the user
    // name already filled in.
    bool readRememberedLogin();

    // The service has answered the settings request made with `login`: accepted it, or refused
    // it (an answer without its marker). A refusal brings the dialog back with the user name
    // filled in and the password ready to be typed over.
    void loginAccepted(const Login& login);
    void loginRefused(const Login& login);

    // Where the login is remembered; the defaults are "vemlo.ini" in the working folder and the
    // platform's secret store.
    void setCredentialsPath(std::string path);
    // The service the remembered passwords belong to: part of each password's key.
    void setServiceUrl(std::string serviceUrl);
    void setSecretStore(std::unique_ptr<SecretStore> store);
    // What "OK" does once the login is taken (the program fetches the settings and refreshes);
    // nothing by default.
    void setConfirmFollowUp(std::function<void()> followUp);

    QLabel* userNameLabel = nullptr;
    QLineEdit* userNameEdit = nullptr;
    QLabel* passwordLabel = nullptr;
    QLineEdit* passwordEdit = nullptr;
    QCheckBox* rememberCheck = nullptr;
    QPushButton* okButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Names and descriptions for assistive technology, the tab order and the keys.
    void setUpKeyboardAndAccessibility();
    void rememberLogin(const std::string& userName, const std::string& password);
    void forgetLogin(const Login& typed);
    void forgetPasswords(const RememberedLogin& remembered, const Login& typed);
    void tellNotRemembered(const std::string& reason);
    void showLogin(const std::string& userName, const std::string& password);
    std::optional<std::string> storedPassword(const std::string& userName);
    std::string secretKeyOf(const std::string& userName) const;

    Account& m_account;
    std::string m_credentialsPath = "vemlo.ini";
    std::string m_serviceUrl;
    // The login that took the entry earlier versions kept for every account, until the service
    // has accepted it.
    std::optional<Login> m_sharedEntryTakenBy;
    std::unique_ptr<SecretStore> m_secretStore;
    std::function<void()> m_followUp;
    bool m_toldNotRemembered = false;
};
