#include "dialogs/LoginDialog.h"

#include "desktop/SecretStore.h"
#include "login/Credentials.h"
#include "login/SecretKey.h"
#include "net/Endpoints.h"
#include "service/Account.h"
#include "text/UrlCoding.h"
#include "widgets/AccessibleText.h"
#include "widgets/ErrorBox.h"
#include "widgets/FixedLayout.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <vector>

namespace {

// A remembered value is shown within the same limit as a typed one, so pressing "OK" again
// sends exactly what was remembered; a shorter display limit would cut a long password and
// break the login on the next confirmation.
QString shownForm(const std::string& encoded) {
    const std::string shown = limitTypedValue(UrlDecode(encoded));
    return QString::fromStdString(shown);
}

std::string typedValue(const QLineEdit* edit) {
    return UrlEncode(limitTypedValue(edit->text().toStdString()));
}

} // namespace

LoginDialog::LoginDialog(Account& account, QWidget* parent)
    : QDialog(parent), m_account(account), m_serviceUrl(productionEndpoints().serviceUrl),
      m_secretStore(makeDefaultSecretStore()) {
    setWindowTitle(QStringLiteral("Credentials"));
    setClientSize(this, 249, 153);

    userNameLabel = addLabel(this, QStringLiteral("Vemlo Username:"), 8, 27);
    userNameEdit = new QLineEdit(this);
    userNameEdit->setGeometry(117, 24, 121, 21);
    passwordLabel = addLabel(this, QStringLiteral("Vemlo Password:"), 8, 62);
    passwordEdit = new QLineEdit(this);
    passwordEdit->setGeometry(117, 59, 121, 21);
    passwordEdit->setEchoMode(QLineEdit::Password);
    passwordEdit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    rememberCheck = new QCheckBox(QStringLiteral("Remember my login"), this);
    rememberCheck->setGeometry(72, 86, 153, 17);
    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setGeometry(86, 109, 75, 25);
    okButton->setDefault(true);

    connect(okButton, &QPushButton::clicked, this, [this] { acceptLogin(); });
    setUpKeyboardAndAccessibility();
}

void LoginDialog::setUpKeyboardAndAccessibility() {
    describeControl(this, windowTitle(), QStringLiteral("Your Vemlo login"));
    describeControl(userNameLabel, QStringLiteral("Vemlo Username label"),
                    QStringLiteral("Names the user name field beside it"));
    describeControl(userNameEdit, QStringLiteral("Vemlo Username"),
                    QStringLiteral("The user name of your Vemlo account"));
    describeControl(passwordLabel, QStringLiteral("Vemlo Password label"),
                    QStringLiteral("Names the password field beside it"));
    describeControl(passwordEdit, QStringLiteral("Vemlo Password"),
                    QStringLiteral("The password of your Vemlo account; Enter logs in"));
    describeControl(rememberCheck, rememberCheck->text(),
                    QStringLiteral("Keeps the login for the next start, the password in the "
                                   "system's secret store"));
    describeControl(okButton, okButton->text(),
                    QStringLiteral("Logs in with this user name and password (Enter); Escape "
                                   "closes the window"));
    // The labels' texts stay as they are: a buddy without a mnemonic only ties each label to
    // its field for assistive technology.
    userNameLabel->setBuddy(userNameEdit);
    passwordLabel->setBuddy(passwordEdit);
    setTabOrder(userNameEdit, passwordEdit);
    setTabOrder(passwordEdit, rememberCheck);
    setTabOrder(rememberCheck, okButton);
}

LoginDialog::~LoginDialog() = default;

void LoginDialog::setCredentialsPath(std::string path) {
    m_credentialsPath = std::move(path);
}

void LoginDialog::setServiceUrl(std::string serviceUrl) {
    m_serviceUrl = std::move(serviceUrl);
}

std::string LoginDialog::secretKeyOf(const std::string& userName) const {
    return accountSecretKey(m_serviceUrl, userName);
}

void LoginDialog::setSecretStore(std::unique_ptr<SecretStore> store) {
    m_secretStore = std::move(store);
}

void LoginDialog::setConfirmFollowUp(std::function<void()> followUp) {
    m_followUp = std::move(followUp);
}

void LoginDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    offerToRemember();
}

void LoginDialog::offerToRemember() {
    if (canOpenCredentialsFile(m_credentialsPath))
        rememberCheck->setChecked(true);
}

void LoginDialog::acceptLogin() {
    hide();
    const std::string password = typedValue(passwordEdit);
    const std::string userName = typedValue(userNameEdit);
    m_account.password.set(password);
    m_account.userName.set(userName);
    // A login typed now replaces the one that was to prove the shared entry its own.
    m_sharedEntryTakenBy.reset();

    if (rememberCheck->isChecked())
        rememberLogin(userName, password);
    else
        forgetLogin(Login{userName, password});

    if (m_followUp)
        m_followUp();
}

void LoginDialog::rememberLogin(const std::string& userName, const std::string& password) {
    if (userName.size() > kMaxCredentialsWordBytes) {
        forgetLogin(Login{userName, password});
        tellNotRemembered("The user name is too long to be remembered.");
        return;
    }
    // The password goes to the secret store first: a file naming a user whose password was
    // never kept would only lead to a login that fails at the next start.
    const SecretResult stored = m_secretStore->writePassword(secretKeyOf(userName), password);
    if (stored.outcome != SecretOutcome::Ok) {
        // An older file would log in with a stale password next time; without it the next
        // start asks again.
        deleteCredentialsFile(m_credentialsPath);
        tellNotRemembered(stored.detail.empty()
                              ? "The system's secret store did not keep the password."
                              : "The system's secret store did not keep the password: " +
                                    stored.detail);
        return;
    }
    const Status written = writeCredentialsFile(m_credentialsPath, userName);
    if (!written) {
        deleteCredentialsFile(m_credentialsPath);
        m_secretStore->deletePassword(secretKeyOf(userName));
        tellNotRemembered(written.error().message);
    }
}

void LoginDialog::forgetLogin(const Login& typed) {
    // Only the account this folder remembered is forgotten: another working folder may remember
    // another account, whose password stays.
    const std::optional<RememberedLogin> remembered = readCredentialsFile(m_credentialsPath);
    const Status deleted = deleteCredentialsFile(m_credentialsPath);
    if (remembered)
        forgetPasswords(*remembered, typed);
    if (!deleted)
        showErrorBox("Your remembered login could not be forgotten. " + deleted.error().message);
}

void LoginDialog::forgetPasswords(const RememberedLogin& remembered, const Login& typed) {
    // The passwords known to be this account's: the one kept under its own entry, the one an
    // older file still holds, and the one just typed for it.
    std::vector<std::string> own;
    const std::string key = secretKeyOf(remembered.userName);
    const SecretResult kept = m_secretStore->readPassword(key);
    if (kept.outcome == SecretOutcome::Ok)
        own.push_back(kept.value);
    if (remembered.password)
        own.push_back(*remembered.password);
    if (typed.userName == remembered.userName)
        own.push_back(typed.password);
    m_secretStore->deletePassword(key);

    // The entry earlier versions kept for every account stays behind when this account never
    // took it over. It goes as well when it holds this account's password; another password in
    // it stays, since the account it belongs to may still be waiting to take it.
    const std::string sharedKey(kSharedSecretKey);
    const SecretResult shared = m_secretStore->readPassword(sharedKey);
    if (shared.outcome == SecretOutcome::Ok &&
        std::find(own.begin(), own.end(), shared.value) != own.end())
        m_secretStore->deletePassword(sharedKey);
}

void LoginDialog::tellNotRemembered(const std::string& reason) {
    // Once a run is enough: the login works for this run either way.
    if (m_toldNotRemembered)
        return;
    m_toldNotRemembered = true;
    showErrorBox("Your login could not be remembered. " + reason +
                 "\nYou will be asked for it again at the next start.");
}

bool LoginDialog::readRememberedLogin() {
    const std::optional<RememberedLogin> login = readCredentialsFile(m_credentialsPath);
    if (!login)
        return false;

    std::string password;
    if (login->password) {
        // An older file keeps the password on disk: move it into the secret store, and rewrite
        // the file without it only once the store holds it, so it is never lost.
        password = *login->password;
        if (m_secretStore->writePassword(secretKeyOf(login->userName), password).outcome ==
            SecretOutcome::Ok)
            writeCredentialsFile(m_credentialsPath, login->userName);
    } else {
        std::optional<std::string> stored = storedPassword(login->userName);
        if (!stored) {
            userNameEdit->setText(shownForm(login->userName));
            return false;
        }
        password = std::move(*stored);
    }

    m_account.userName.set(login->userName);
    m_account.password.set(password);
    showLogin(login->userName, password);
    return true;
}

std::optional<std::string> LoginDialog::storedPassword(const std::string& userName) {
    const SecretResult own = m_secretStore->readPassword(secretKeyOf(userName));
    if (own.outcome == SecretOutcome::Ok && isUrlEncodedText(own.value))
        return own.value;
    if (own.outcome != SecretOutcome::Missing)
        return std::nullopt;
    // Earlier versions kept one password for whichever account was remembered last. It may be
    // this account's or another folder's: it is used, and becomes this account's own only once
    // the service has accepted it (loginAccepted); until then another account may still take it.
    const SecretResult shared = m_secretStore->readPassword(std::string(kSharedSecretKey));
    if (shared.outcome != SecretOutcome::Ok || !isUrlEncodedText(shared.value))
        return std::nullopt;
    m_sharedEntryTakenBy = Login{userName, shared.value};
    return shared.value;
}

void LoginDialog::loginAccepted(const Login& login) {
    if (!m_sharedEntryTakenBy || m_sharedEntryTakenBy->userName != login.userName ||
        m_sharedEntryTakenBy->password != login.password)
        return;
    m_sharedEntryTakenBy.reset();
    // The shared entry goes only once the account's own entry holds the password, so a store
    // that refuses the write loses nothing.
    if (m_secretStore->writePassword(secretKeyOf(login.userName), login.password).outcome ==
        SecretOutcome::Ok)
        m_secretStore->deletePassword(std::string(kSharedSecretKey));
}

void LoginDialog::loginRefused(const Login& login) {
    userNameEdit->setText(shownForm(login.userName));
    show();
    raise();
    activateWindow();
    // Typing replaces the refused password; "OK" alone sends it again unchanged.
    passwordEdit->setFocus();
    passwordEdit->selectAll();
}

void LoginDialog::showLogin(const std::string& userName, const std::string& password) {
    userNameEdit->setText(shownForm(userName));
    passwordEdit->setText(shownForm(password));
}
