#include "StandinScenarios.h"
#include "desktop/KeychainSecretStore.h"
#include "login/SecretKey.h"

#include "../gui/ModalBoxWatcher.h"
#include "../gui/ProgramUnderTest.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace standinScenarios;

namespace {

constexpr int kWait = 15000;

// The whole program against the stand-in, with the real secret store of the throwaway keyring.
class ProgramWithKeyring : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(startStandin(basic()));
        pointAtStandin();
        ASSERT_NE(m_store.deletePassword(shared()).outcome, SecretOutcome::Unavailable)
            << "no secret service: run through scripts/with-keyring";
        m_store.deletePassword(aliceKey());
    }

    void TearDown() override {
        ProgramTest::TearDown();
        m_store.deletePassword(shared());
        m_store.deletePassword(aliceKey());
        m_store.deletePassword(bobKey());
    }

    void openWithKeyring() {
        createWindows(std::make_unique<KeychainSecretStore>());
        mainWindow->show();
    }

    static std::string shared() { return std::string(kSharedSecretKey); }
    std::string aliceKey() const { return accountSecretKey(endpoints().serviceUrl, kUser); }
    std::string bobKey() const { return accountSecretKey(endpoints().serviceUrl, "bob"); }

    std::string storedFor(const std::string& key) {
        const SecretResult read = m_store.readPassword(key);
        return read.outcome == SecretOutcome::Ok ? read.value : "(none)";
    }

    KeychainSecretStore m_store;
};

} // namespace

// A folder remembered by an earlier version: the password is in the shared entry. The start
// logs in with it, and once the service has accepted it the password is the account's own.
TEST_F(ProgramWithKeyring, AnAcceptedSharedPasswordBecomesTheAccountsOwn) {
    ASSERT_EQ(m_store.writePassword(shared(), kPasswordEncoded).outcome, SecretOutcome::Ok);
    m_folder.write("vemlo.ini", ScrambleLine(kUser) + "\n");
    ModalBoxWatcher boxes;
    openWithKeyring();

    QTRY_VERIFY_WITH_TIMEOUT(mainWindow->statusPanel(2).startsWith("Updated"), kWait);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join("|").toStdString();
    EXPECT_FALSE(loginDialog->isVisible());
    EXPECT_EQ(storedFor(aliceKey()), kPasswordEncoded);
    EXPECT_EQ(storedFor(shared()), "(none)");
}

// The shared entry belonged to another account: the service refuses it, the dialog asks, and
// the entry stays for the account it belongs to.
TEST_F(ProgramWithKeyring, ARefusedSharedPasswordStaysForAnotherAccount) {
    ASSERT_EQ(m_store.writePassword(shared(), "bobs+password").outcome, SecretOutcome::Ok);
    m_folder.write("vemlo.ini", ScrambleLine(kUser) + "\n");
    ModalBoxWatcher boxes;
    openWithKeyring();

    QTRY_VERIFY_WITH_TIMEOUT(loginDialog->isVisible(), kWait);
    EXPECT_EQ(loginDialog->userNameEdit->text(), kUser);
    QTRY_VERIFY_WITH_TIMEOUT(requests.refresh.load() == 0, kWait);
    EXPECT_EQ(storedFor(shared()), "bobs+password");
    EXPECT_EQ(storedFor(aliceKey()), "(none)");
}

// The account was remembered again by this version before it ever took the shared entry over, so
// the entry is still there when the user forgets the login from the menu: it goes with the login
// when it holds this account's password, and stays when it holds another account's.
TEST_F(ProgramWithKeyring, ForgettingTheLoginTakesTheSharedEntryOnlyWithThisAccountsPassword) {
    struct Case {
        const char* shared;
        bool goes;
    };
    for (const Case& c : {Case{kPasswordEncoded, true}, Case{"bobs+password", false}}) {
        SCOPED_TRACE(c.shared);
        ASSERT_EQ(m_store.writePassword(aliceKey(), kPasswordEncoded).outcome, SecretOutcome::Ok);
        ASSERT_EQ(m_store.writePassword(shared(), c.shared).outcome, SecretOutcome::Ok);
        ASSERT_EQ(m_store.writePassword(bobKey(), "bobs+password").outcome, SecretOutcome::Ok);
        m_folder.write("vemlo.ini", ScrambleLine(kUser) + "\n");
        ModalBoxWatcher boxes;
        openWithKeyring();
        QTRY_VERIFY_WITH_TIMEOUT(mainWindow->statusPanel(2).startsWith("Updated"), kWait);

        mainWindow->loginAction->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(loginDialog->isVisible(), kWait);
        EXPECT_TRUE(loginDialog->rememberCheck->isChecked());
        loginDialog->rememberCheck->setChecked(false);
        QTest::mouseClick(loginDialog->okButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(requests.refresh.load() == 0 && mainWindow->addButton->isEnabled(),
                                 kWait);

        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join("|").toStdString();
        EXPECT_FALSE(m_folder.exists("vemlo.ini"));
        EXPECT_EQ(storedFor(aliceKey()), "(none)");
        EXPECT_EQ(storedFor(shared()), c.goes ? "(none)" : c.shared);
        EXPECT_EQ(storedFor(bobKey()), "bobs+password");

        closeProgram();
        m_store.deletePassword(shared());
        m_store.deletePassword(bobKey());
    }
}
