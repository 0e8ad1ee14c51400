#include "login/Credentials.h"
#include "KeychainSecretStore.h"
#include "Unit1.h"
#include "Unit2.h"
#include "text/UrlCoding.h"

#include "../gui/ModalBoxWatcher.h"
#include "../gui/TempFolder.h"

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

// Each test starts from an empty entry in the throwaway keyring.
class Keyring : public ::testing::Test {
protected:
    void SetUp() override {
        if (inChild())
            GTEST_SKIP() << "runs only with the keyring daemon";
        const SecretResult cleared = m_store.deletePassword();
        ASSERT_NE(cleared.outcome, SecretOutcome::Unavailable)
            << "no secret service: run through scripts/with-keyring (" << cleared.detail << ")";
        UserName.set("");
        Password.set("");
    }

    // A dialog as the program has it, with the credentials file in a fresh folder.
    std::unique_ptr<TForm2> makeDialog() {
        auto dialog = std::make_unique<TForm2>();
        dialog->setCredentialsPath(m_folder.path("vemlo.ini"));
        dialog->setConfirmFollowUp([this] { ++m_followUps; });
        return dialog;
    }

    KeychainSecretStore m_store;
    TempFolder m_folder;
    int m_followUps = 0;
};

} // namespace

TEST_F(Keyring, StoresReadsAndDeletesThePassword) {
    EXPECT_EQ(m_store.readPassword().outcome, SecretOutcome::Missing);

    for (const std::string& password : {std::string("p+w%26x"), UrlEncode("second \xC3\xA9!")}) {
        SCOPED_TRACE(password);
        EXPECT_EQ(m_store.writePassword(password).outcome, SecretOutcome::Ok);
        const SecretResult read = m_store.readPassword();
        EXPECT_EQ(read.outcome, SecretOutcome::Ok);
        EXPECT_EQ(read.value, password);
    }

    EXPECT_EQ(m_store.deletePassword().outcome, SecretOutcome::Ok);
    EXPECT_EQ(m_store.readPassword().outcome, SecretOutcome::Missing);
    EXPECT_NE(m_store.deletePassword().outcome, SecretOutcome::Unavailable);
}

TEST_F(Keyring, RememberingKeepsTheNameInTheFileAndThePasswordInTheStore) {
    auto dialog = makeDialog();
    dialog->Edit1->setText("John Smith");
    dialog->Edit2->setText("p w&x");
    dialog->CheckBox1->setChecked(true);
    ModalBoxWatcher boxes;
    dialog->Button1Click();

    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(m_followUps, 1);
    EXPECT_EQ(m_folder.read("vemlo.ini"), ScrambleLine("John+Smith") + "\n");
    EXPECT_EQ(m_folder.read("vemlo.ini").find("p+w"), std::string::npos);
    const SecretResult stored = m_store.readPassword();
    EXPECT_EQ(stored.outcome, SecretOutcome::Ok);
    EXPECT_EQ(stored.value, "p+w%26x");

    // The next start: a fresh dialog finds the login and shows it.
    UserName.set("");
    Password.set("");
    auto next = makeDialog();
    ASSERT_TRUE(next->readRememberedLogin());
    EXPECT_EQ(UserName.get(), "John+Smith");
    EXPECT_EQ(Password.get(), "p+w%26x");
    EXPECT_EQ(next->Edit1->text(), "John Smith");
    EXPECT_EQ(next->Edit2->text(), "p w&x");
    next->show();
    EXPECT_TRUE(next->CheckBox1->isChecked());

    // Unchecking forgets both; the start after that asks again.
    next->CheckBox1->setChecked(false);
    next->Button1Click();
    EXPECT_FALSE(m_folder.exists("vemlo.ini"));
    EXPECT_EQ(m_store.readPassword().outcome, SecretOutcome::Missing);
    EXPECT_FALSE(makeDialog()->readRememberedLogin());
}

TEST_F(Keyring, AnOlderTwoLineFileMovesItsPasswordIntoTheStore) {
    m_folder.write("vemlo.ini", ScrambleLine("alice") + "\n" + ScrambleLine("old%21pw") + "\n");
    auto dialog = makeDialog();
    ASSERT_TRUE(dialog->readRememberedLogin());
    EXPECT_EQ(UserName.get(), "alice");
    EXPECT_EQ(Password.get(), "old%21pw");
    EXPECT_EQ(dialog->Edit2->text(), "old!pw");

    EXPECT_EQ(m_folder.read("vemlo.ini"), ScrambleLine("alice") + "\n");
    const SecretResult stored = m_store.readPassword();
    EXPECT_EQ(stored.outcome, SecretOutcome::Ok);
    EXPECT_EQ(stored.value, "old%21pw");

    // And the one-line file logs in again from the store.
    Password.set("");
    EXPECT_TRUE(makeDialog()->readRememberedLogin());
    EXPECT_EQ(Password.get(), "old%21pw");
}

TEST_F(Keyring, AFileWhosePasswordIsNotInTheStoreIsNoLogin) {
    m_folder.write("vemlo.ini", ScrambleLine("alice") + "\n");
    auto dialog = makeDialog();
    EXPECT_FALSE(dialog->readRememberedLogin());
    EXPECT_EQ(dialog->Edit1->text(), "alice") << "the name is offered again";
    EXPECT_TRUE(Password.get().empty());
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
    TForm2 dialog;
    dialog.setCredentialsPath(folder.path("vemlo.ini"));
    int followUps = 0;
    dialog.setConfirmFollowUp([&followUps] { ++followUps; });
    dialog.Edit1->setText("alice");
    dialog.Edit2->setText("hunter2 xyz");
    dialog.CheckBox1->setChecked(true);

    ModalBoxWatcher boxes;
    dialog.Button1Click();
    EXPECT_FALSE(folder.exists("vemlo.ini"));
    EXPECT_EQ(UserName.get(), "alice");
    EXPECT_EQ(Password.get(), "hunter2+xyz");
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
    TForm2 dialog;
    dialog.setCredentialsPath(folder.path("vemlo.ini"));
    EXPECT_TRUE(dialog.readRememberedLogin());
    EXPECT_EQ(Password.get(), "pw");
    EXPECT_EQ(folder.read("vemlo.ini"), older) << "the password stays until a store takes it";
}

// A secret service that never answers (it is announced on the bus but never starts): the store
// gives up after its time limit instead of holding the window for good.
TEST(StalledSecretService, TheStoreGivesUpAfterItsTimeLimit) {
    if (inChild())
        GTEST_SKIP() << "this is the child itself";
    TempFolder folder;
    QDir().mkpath(folder.qpath("services"));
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
                {"--config-file=" + folder.qpath("bus.conf"), "--",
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
    const SecretResult written = store.writePassword("pw");
    EXPECT_EQ(written.outcome, SecretOutcome::Unavailable);
    EXPECT_EQ(written.detail, "The secret store did not answer in time.");
    EXPECT_EQ(store.readPassword().outcome, SecretOutcome::Unavailable);
}
