#include "desktop/KeychainSecretStore.h"
#include "dialogs/LoginDialog.h"
#include "login/Credentials.h"
#include "login/SecretKey.h"
#include "main/MainWindow.h"
#include "service/Account.h"
#include "text/UrlCoding.h"

#include "../gui/ModalBoxWatcher.h"
#include "TempFolderPaths.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Set in the copy of this program that runs without any secret service.
constexpr const char* kChildMarker = "VEMLO_KEYRING_TEST_CHILD";

bool inChild() {
    return std::getenv(kChildMarker) != nullptr;
}

// Each test has a service address of its own, so the accounts' entries of one test are never
// seen by another, and starts without the entry that earlier versions shared between accounts.
class Keyring : public ::testing::Test {
protected:
    void SetUp() override {
        if (inChild())
            GTEST_SKIP() << "runs only with the keyring daemon";
        const SecretResult cleared = m_store.deletePassword(std::string(kSharedSecretKey));
        ASSERT_NE(cleared.outcome, SecretOutcome::Unavailable)
            << "no secret service: run through scripts/with-keyring (" << cleared.detail << ")";
        m_service = std::string("https://") +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".example";
    }

    // A dialog as the program has it, with the credentials file in a fresh folder (or the given
    // one: another working folder of the same user).
    std::unique_ptr<LoginDialog> makeDialog(const TempFolder* folder = nullptr) {
        auto dialog = std::make_unique<LoginDialog>(account);
        dialog->setCredentialsPath((folder != nullptr ? *folder : m_folder).path("vemlo.ini"));
        dialog->setServiceUrl(m_service);
        dialog->setConfirmFollowUp([this] { ++m_followUps; });
        return dialog;
    }

    std::string keyOf(const std::string& encodedUserName) const {
        return accountSecretKey(m_service, encodedUserName);
    }

    // What the store holds for an account; "(none)" when nothing.
    std::string storedFor(const std::string& key) {
        const SecretResult read = m_store.readPassword(key);
        return read.outcome == SecretOutcome::Ok ? read.value : "(none)";
    }

    // Logs in through the dialog as the user would.
    void confirm(LoginDialog& dialog, const QString& user, const QString& password, bool remember) {
        dialog.userNameEdit->setText(user);
        dialog.passwordEdit->setText(password);
        dialog.rememberCheck->setChecked(remember);
        dialog.acceptLogin();
    }

    KeychainSecretStore m_store;
    TempFolder m_folder;
    std::string m_service;
    int m_followUps = 0;
    // Where the dialogs put the login they take or read.
    Account account;
};

} // namespace

TEST_F(Keyring, StoresReadsAndDeletesThePassword) {
    const std::string key = keyOf("alice");
    EXPECT_EQ(m_store.readPassword(key).outcome, SecretOutcome::Missing);

    for (const std::string& password : {std::string("p+w%26x"), UrlEncode("second \xC3\xA9!")}) {
        SCOPED_TRACE(password);
        EXPECT_EQ(m_store.writePassword(key, password).outcome, SecretOutcome::Ok);
        const SecretResult read = m_store.readPassword(key);
        EXPECT_EQ(read.outcome, SecretOutcome::Ok);
        EXPECT_EQ(read.value, password);
    }

    EXPECT_EQ(m_store.deletePassword(key).outcome, SecretOutcome::Ok);
    EXPECT_EQ(m_store.readPassword(key).outcome, SecretOutcome::Missing);
    EXPECT_NE(m_store.deletePassword(key).outcome, SecretOutcome::Unavailable);
}

TEST_F(Keyring, RememberingKeepsTheNameInTheFileAndThePasswordInTheStore) {
    auto dialog = makeDialog();
    dialog->userNameEdit->setText("John Smith");
    dialog->passwordEdit->setText("p w&x");
    dialog->rememberCheck->setChecked(true);
    ModalBoxWatcher boxes;
    dialog->acceptLogin();

    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(m_followUps, 1);
    EXPECT_EQ(m_folder.read("vemlo.ini"), ScrambleLine("John+Smith") + "\n");
    EXPECT_EQ(m_folder.read("vemlo.ini").find("p+w"), std::string::npos);
    EXPECT_EQ(storedFor(keyOf("John+Smith")), "p+w%26x");

    // The next start: a fresh dialog finds the login and shows it.
    account.userName.set("");
    account.password.set("");
    auto next = makeDialog();
    ASSERT_TRUE(next->readRememberedLogin());
    EXPECT_EQ(account.userName.get(), "John+Smith");
    EXPECT_EQ(account.password.get(), "p+w%26x");
    EXPECT_EQ(next->userNameEdit->text(), "John Smith");
    EXPECT_EQ(next->passwordEdit->text(), "p w&x");
    next->show();
    EXPECT_TRUE(next->rememberCheck->isChecked());

    // Unchecking forgets both; the start after that asks again.
    next->rememberCheck->setChecked(false);
    next->acceptLogin();
    EXPECT_FALSE(m_folder.exists("vemlo.ini"));
    EXPECT_EQ(m_store.readPassword(keyOf("John+Smith")).outcome, SecretOutcome::Missing);
    EXPECT_FALSE(makeDialog()->readRememberedLogin());
}

TEST_F(Keyring, AnOlderTwoLineFileMovesItsPasswordIntoTheStore) {
    m_folder.write("vemlo.ini", ScrambleLine("alice") + "\n" + ScrambleLine("old%21pw") + "\n");
    auto dialog = makeDialog();
    ASSERT_TRUE(dialog->readRememberedLogin());
    EXPECT_EQ(account.userName.get(), "alice");
    EXPECT_EQ(account.password.get(), "old%21pw");
    EXPECT_EQ(dialog->passwordEdit->text(), "old!pw");

    EXPECT_EQ(m_folder.read("vemlo.ini"), ScrambleLine("alice") + "\n");
    EXPECT_EQ(storedFor(keyOf("alice")), "old%21pw");

    // And the one-line file logs in again from the store.
    account.password.set("");
    EXPECT_TRUE(makeDialog()->readRememberedLogin());
    EXPECT_EQ(account.password.get(), "old%21pw");
}

TEST_F(Keyring, AFileWhosePasswordIsNotInTheStoreIsNoLogin) {
    m_folder.write("vemlo.ini", ScrambleLine("alice") + "\n");
    auto dialog = makeDialog();
    EXPECT_FALSE(dialog->readRememberedLogin());
    EXPECT_EQ(dialog->userNameEdit->text(), "alice") << "the name is offered again";
    EXPECT_TRUE(account.password.get().empty());
}

// Two working folders remember two accounts: each keeps its own password, a login elsewhere
// without "Remember my login" touches neither, and forgetting in one folder forgets only that
// folder's account.
TEST_F(Keyring, EachAccountKeepsItsOwnPassword) {
    TempFolder aliceFolder;
    TempFolder bobFolder;
    TempFolder otherFolder;
    TempFolder elsewhere;
    confirm(*makeDialog(&aliceFolder), "alice", "alice's pw", true);
    confirm(*makeDialog(&bobFolder), "bob", "bob's pw", true);
    // The same name on another service is another account.
    auto otherService = makeDialog(&otherFolder);
    otherService->setServiceUrl("https://other.example");
    confirm(*otherService, "alice", "other pw", true);
    EXPECT_EQ(storedFor(accountSecretKey("https://other.example", "alice")), "other+pw");
    m_store.deletePassword(accountSecretKey("https://other.example", "alice"));

    auto aliceStart = makeDialog(&aliceFolder);
    ASSERT_TRUE(aliceStart->readRememberedLogin());
    EXPECT_EQ(account.userName.get(), "alice");
    EXPECT_EQ(account.password.get(), "alice%27s+pw");

    confirm(*makeDialog(&elsewhere), "carol", "carol's pw", false);
    confirm(*makeDialog(&elsewhere), "alice", "typed here", false);
    EXPECT_EQ(storedFor(keyOf("alice")), "alice%27s+pw");
    EXPECT_EQ(storedFor(keyOf("bob")), "bob%27s+pw");

    confirm(*makeDialog(&bobFolder), "bob", "bob's pw", false);
    EXPECT_FALSE(bobFolder.exists("vemlo.ini"));
    EXPECT_EQ(storedFor(keyOf("bob")), "(none)");
    EXPECT_EQ(storedFor(keyOf("alice")), "alice%27s+pw");
    EXPECT_TRUE(makeDialog(&aliceFolder)->readRememberedLogin());
}

// The one entry earlier versions kept for every account: the first account that starts without
// an entry of its own uses it, and it becomes that account's own only once the service accepted
// it; an account it does not belong to leaves it for the next.
TEST_F(Keyring, TheSharedEntryGoesToTheAccountTheServiceAcceptsItFor) {
    const std::string shared(kSharedSecretKey);
    ASSERT_EQ(m_store.writePassword(shared, "bob%27s+pw").outcome, SecretOutcome::Ok);
    TempFolder aliceFolder;
    TempFolder bobFolder;
    TempFolder carolFolder;
    aliceFolder.write("vemlo.ini", ScrambleLine("alice") + "\n");
    bobFolder.write("vemlo.ini", ScrambleLine("bob") + "\n");
    carolFolder.write("vemlo.ini", ScrambleLine("carol") + "\n");
    ASSERT_EQ(m_store.writePassword(keyOf("carol"), "carols").outcome, SecretOutcome::Ok);

    // An account with an entry of its own never looks at the shared one.
    auto carol = makeDialog(&carolFolder);
    ASSERT_TRUE(carol->readRememberedLogin());
    EXPECT_EQ(account.password.get(), "carols");
    carol->loginAccepted(Login{"carol", "carols"});
    EXPECT_EQ(storedFor(shared), "bob%27s+pw");

    // alice starts first and takes it; the service refuses it.
    auto alice = makeDialog(&aliceFolder);
    ASSERT_TRUE(alice->readRememberedLogin());
    EXPECT_EQ(account.password.get(), "bob%27s+pw");
    alice->loginRefused(Login{"alice", "bob%27s+pw"});
    EXPECT_EQ(storedFor(shared), "bob%27s+pw");
    EXPECT_EQ(storedFor(keyOf("alice")), "(none)");

    // bob takes it next; an acceptance of another login than the one that took it moves nothing.
    auto bob = makeDialog(&bobFolder);
    ASSERT_TRUE(bob->readRememberedLogin());
    bob->loginAccepted(Login{"bob", "something else"});
    EXPECT_EQ(storedFor(shared), "bob%27s+pw");
    bob->loginAccepted(Login{"bob", "bob%27s+pw"});
    EXPECT_EQ(storedFor(keyOf("bob")), "bob%27s+pw");
    EXPECT_EQ(storedFor(shared), "(none)");

    // From now on alice has nothing to take, and is asked.
    EXPECT_FALSE(makeDialog(&aliceFolder)->readRememberedLogin());
    ASSERT_TRUE(makeDialog(&bobFolder)->readRememberedLogin());
    EXPECT_EQ(account.password.get(), "bob%27s+pw");
}

// Forgetting the login of an account that never took over the entry earlier versions shared:
// the entry goes too when it holds this account's password, and stays for the account it belongs
// to when it holds another; no other account's entry or folder is touched.
TEST_F(Keyring, ForgettingTakesTheSharedEntryOnlyWhenItHoldsThisAccountsPassword) {
    struct Case {
        const char* what;
        const char* file;   // the folder's credentials file: the user name, then the password
                            // of an older file (empty: none); nullptr for no file
        const char* own;    // alice's own entry, or nullptr
        const char* shared; // the shared entry's password
        bool started;       // a start read the remembered login into the dialog first
        const char* user;   // what the fields hold at "OK"; nullptr: as the start left them
        const char* password;
        bool sharedGoes;
    };
    const Case cases[] = {
        {"taken at the start, forgotten before the service answered", "alice", nullptr,
         "alice%27s+pw", true, nullptr, nullptr, true},
        {"never taken, since the account kept its own entry", "alice", "alice%27s+pw",
         "alice%27s+pw", true, "alice", "a new pw", true},
        {"the password an older file still holds", "alice|alice%27s+pw", nullptr, "alice%27s+pw",
         false, "carol", "carol's pw", true},
        {"another account's, refused at the start; the right password typed", "alice", nullptr,
         "bob%27s+pw", true, "alice", "alice's pw", false},
        {"another account's, beside this account's own entry", "alice", "alice%27s+pw",
         "bob%27s+pw", true, nullptr, nullptr, false},
        {"the typed account's, which this folder does not remember", "alice", nullptr,
         "carol%27s+pw", false, "carol", "carol's pw", false},
        {"this account's, but nothing is remembered in this folder", nullptr, "alice%27s+pw",
         "alice%27s+pw", false, "alice", "alice's pw", false},
    };
    const std::string shared(kSharedSecretKey);
    const std::string otherService = accountSecretKey("https://other.example", "alice");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        TempFolder bobFolder;
        if (c.file != nullptr) {
            const std::string file(c.file);
            const std::size_t bar = file.find('|');
            std::string content = ScrambleLine(file.substr(0, bar)) + "\n";
            if (bar != std::string::npos)
                content += ScrambleLine(file.substr(bar + 1)) + "\n";
            folder.write("vemlo.ini", content);
        }
        bobFolder.write("vemlo.ini", ScrambleLine("bob") + "\n");
        if (c.own != nullptr) {
            ASSERT_EQ(m_store.writePassword(keyOf("alice"), c.own).outcome, SecretOutcome::Ok);
        }
        ASSERT_EQ(m_store.writePassword(shared, c.shared).outcome, SecretOutcome::Ok);
        ASSERT_EQ(m_store.writePassword(keyOf("bob"), "bob%27s+pw").outcome, SecretOutcome::Ok);
        ASSERT_EQ(m_store.writePassword(keyOf("carol"), "carol%27s+pw").outcome, SecretOutcome::Ok);
        ASSERT_EQ(m_store.writePassword(otherService, "other").outcome, SecretOutcome::Ok);

        auto dialog = makeDialog(&folder);
        if (c.started) {
            ASSERT_TRUE(dialog->readRememberedLogin());
        }
        if (c.user != nullptr) {
            dialog->userNameEdit->setText(c.user);
            dialog->passwordEdit->setText(c.password);
        }
        dialog->rememberCheck->setChecked(false);
        ModalBoxWatcher boxes;
        dialog->acceptLogin();

        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join("|").toStdString();
        EXPECT_FALSE(folder.exists("vemlo.ini"));
        EXPECT_EQ(storedFor(shared), c.sharedGoes ? "(none)" : c.shared);
        EXPECT_EQ(storedFor(keyOf("alice")),
                  c.file != nullptr || c.own == nullptr ? "(none)" : c.own);
        EXPECT_EQ(storedFor(keyOf("bob")), "bob%27s+pw");
        EXPECT_EQ(storedFor(keyOf("carol")), "carol%27s+pw");
        EXPECT_EQ(storedFor(otherService), "other");
        EXPECT_EQ(bobFolder.read("vemlo.ini"), ScrambleLine("bob") + "\n");

        for (const std::string& key :
             {shared, keyOf("alice"), keyOf("bob"), keyOf("carol"), otherService})
            m_store.deletePassword(key);
    }
}

// The program with no secret service at all: a copy of this test program runs with a session
// bus address that leads nowhere, since the keyring library keeps its first bus connection for
// the life of the process.
TEST(NoSecretService, PasswordIsNotRememberedAndTheUserIsTold) {
    if (inChild())
        GTEST_SKIP() << "this is the child itself";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChildMarker, "1");
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vemlo-no-bus");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=WithoutSecretService.*", "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(child.waitForFinished(120000)) << "the child hung";
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 2 tests")) << output.toStdString();
}

TEST(WithoutSecretService, RememberingWritesNoFileAndTellsTheUser) {
    if (!inChild())
        GTEST_SKIP() << "runs in the child without a secret service";
    TempFolder folder;
    folder.write("vemlo.ini", ScrambleLine("old") + "\n");
    Account account;
    LoginDialog dialog(account);
    dialog.setCredentialsPath(folder.path("vemlo.ini"));
    int followUps = 0;
    dialog.setConfirmFollowUp([&followUps] { ++followUps; });
    dialog.userNameEdit->setText("alice");
    dialog.passwordEdit->setText("hunter2 xyz");
    dialog.rememberCheck->setChecked(true);

    ModalBoxWatcher boxes;
    dialog.acceptLogin();
    EXPECT_FALSE(folder.exists("vemlo.ini"));
    EXPECT_EQ(account.userName.get(), "alice");
    EXPECT_EQ(account.password.get(), "hunter2+xyz");
    EXPECT_EQ(followUps, 1) << "the login is still used for this run";
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().first().contains("could not be remembered"));
    EXPECT_FALSE(boxes.texts().first().contains("hunter2")) << boxes.texts().first().toStdString();
}

TEST(WithoutSecretService, AnOlderFileStillLogsInAndIsKept) {
    if (!inChild())
        GTEST_SKIP() << "runs in the child without a secret service";
    TempFolder folder;
    const std::string older = ScrambleLine("bob") + "\n" + ScrambleLine("pw") + "\n";
    folder.write("vemlo.ini", older);
    Account account;
    LoginDialog dialog(account);
    dialog.setCredentialsPath(folder.path("vemlo.ini"));
    EXPECT_TRUE(dialog.readRememberedLogin());
    EXPECT_EQ(account.password.get(), "pw");
    EXPECT_EQ(folder.read("vemlo.ini"), older) << "the password stays until a store takes it";
}

// A secret service that never answers (it is announced on the bus but never starts): the store
// gives up after its time limit instead of holding the window for good.
TEST(StalledSecretService, TheStoreGivesUpAfterItsTimeLimit) {
    if (inChild())
        GTEST_SKIP() << "this is the child itself";
    TempFolder folder;
    QDir().mkpath(qpath(folder, "services"));
    folder.write("services/org.freedesktop.secrets.service",
                 "[D-BUS Service]\nName=org.freedesktop.secrets\nExec=/bin/sleep 30\n");
    folder.write(
        "bus.conf",
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
        "<auth>EXTERNAL</auth><servicedir>" +
            folder.path("services") +
            "</servicedir><policy context=\"default\"><allow send_destination=\"*\"/>"
            "<allow own=\"*\"/></policy></busconfig>\n");

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChildMarker, "1");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("dbus-run-session",
                {"--config-file=" + qpath(folder, "bus.conf"), "--",
                 QCoreApplication::applicationFilePath(), "--gtest_filter=StalledChild.*"});
    ASSERT_TRUE(child.waitForFinished(120000)) << "the child hung";
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST(StalledChild, EveryRequestEndsAsUnavailable) {
    if (!inChild())
        GTEST_SKIP() << "runs in the child with a stalled secret service";
    KeychainSecretStore store(std::chrono::milliseconds(1500));
    const SecretResult written = store.writePassword("alice@https://x.example", "pw");
    EXPECT_EQ(written.outcome, SecretOutcome::Unavailable);
    EXPECT_EQ(written.detail, "The secret store did not answer in time.");
    EXPECT_EQ(store.readPassword("alice@https://x.example").outcome, SecretOutcome::Unavailable);
}
