/*
 * Drives the login dialog without a main window and checks what it leaves behind: the encoded user
 * name and password in the shared account, the credentials file in a temporary folder, any message
 * boxes, and the number of follow-up calls. Typed text goes through the dialog's accept step into
 * the account. The opposite path starts from a scrambled file, whose decoded values appear in the
 * edit fields. The secret store used here keeps nothing, so asking to remember a login ends in a
 * message and no file.
 */
#include "ModalBoxWatcher.h"
#include "TempFolderPaths.h"
#include "desktop/NullSecretStore.h"
#include "dialogs/LoginDialog.h"
#include "login/Credentials.h"
#include "main/MainWindow.h"
#include "service/Account.h"
#include "text/UrlCoding.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// The dialog on its own: a credentials file in a fresh folder, the store the program uses when
// none can be had, and a follow-up that only counts, since there is no main window here.
class CredentialsDialog : public ::testing::Test {
protected:
    // Both account fields start empty, so a value found there later was put there by the dialog.
    // The path, store and follow-up must be set before a test shows the dialog or accepts a login.
    void SetUp() override {
        account.userName.set("");
        account.password.set("");
        m_dialog.setCredentialsPath(m_folder.path("vemlo.ini"));
        m_dialog.setSecretStore(std::make_unique<NullSecretStore>());
        m_dialog.setConfirmFollowUp([this] { ++m_followUps; });
    }

    // The order of these members matters: the dialog works on the account it is given here, so the
    // account must be built before it and destroyed after it. The folder likewise outlives the
    // dialog that has a path into it.
    TempFolder m_folder;
    Account account;
    LoginDialog m_dialog{account};
    int m_followUps = 0;
};

} // namespace

TEST_F(CredentialsDialog, HasTheDesignedLayout) {
    EXPECT_EQ(m_dialog.windowTitle(), "Credentials");
    EXPECT_EQ(m_dialog.size(), QSize(249, 153));
    struct Placed {
        QWidget* widget;
        QRect geometry;
    };
    // These widgets are held to position and size; the two labels below are held to position and
    // text only.
    const std::vector<Placed> fixed = {
        {m_dialog.userNameEdit, QRect(117, 24, 121, 21)},
        {m_dialog.passwordEdit, QRect(117, 59, 121, 21)},
        {m_dialog.rememberCheck, QRect(72, 86, 153, 17)},
        {m_dialog.okButton, QRect(86, 109, 75, 25)},
    };
    for (const Placed& p : fixed)
        EXPECT_EQ(p.widget->geometry(), p.geometry) << p.widget->metaObject()->className();
    EXPECT_EQ(m_dialog.userNameLabel->pos(), QPoint(8, 27));
    EXPECT_EQ(m_dialog.userNameLabel->text(), "Vemlo Username:");
    EXPECT_EQ(m_dialog.passwordLabel->pos(), QPoint(8, 62));
    EXPECT_EQ(m_dialog.passwordLabel->text(), "Vemlo Password:");
    EXPECT_EQ(m_dialog.rememberCheck->text(), "Remember my login");
    EXPECT_FALSE(m_dialog.rememberCheck->isChecked());
    EXPECT_EQ(m_dialog.okButton->text(), "OK");

    // displayText() returns what the field paints, so the six letters must come back as six
    // asterisks.
    m_dialog.passwordEdit->setText("secret");
    EXPECT_EQ(m_dialog.passwordEdit->displayText(), "******");
}

TEST_F(CredentialsDialog, ShowingChecksRememberWhenTheFileCanBeOpened) {
    struct Case {
        const char* name;
        bool fileThere;
        bool checkedBefore;
        bool checkedAfter;
    };
    // Showing may turn the check mark on but does not turn it off: without a file, the box keeps
    // the state it had before.
    const std::vector<Case> cases = {
        {"file, unchecked", true, false, true},
        {"file, checked", true, true, true},
        {"no file, unchecked", false, false, false},
        {"no file, checked stays", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One dialog and one folder serve all cases, so a file written by the case before must go
        // first.
        deleteCredentialsFile(m_folder.path("vemlo.ini"));
        if (c.fileThere)
            m_folder.write("vemlo.ini", ScrambleLine("alice") + "\n");
        m_dialog.rememberCheck->setChecked(c.checkedBefore);
        m_dialog.show(); // showing offers to remember
        EXPECT_EQ(m_dialog.rememberCheck->isChecked(), c.checkedAfter);
        // Showing a visible dialog again would do nothing, so it is hidden for the next case.
        m_dialog.hide();
    }
}

TEST_F(CredentialsDialog, OkTakesTheEncodedLoginAndForgetsWhenNotChecked) {
    // The file has to exist beforehand, or its absence after "OK" would prove nothing.
    m_folder.write("vemlo.ini", ScrambleLine("old") + "\n");
    m_dialog.show();
    m_dialog.userNameEdit->setText("John Smith");
    m_dialog.passwordEdit->setText("p w&x%");
    // This must follow show(), which checks the box because the file is there.
    m_dialog.rememberCheck->setChecked(false);

    ModalBoxWatcher boxes;
    m_dialog.okButton->click();

    // The account holds the URL-encoded form: a space becomes "+", "&" becomes "%26" and "%"
    // becomes "%25".
    EXPECT_EQ(account.userName.get(), "John+Smith");
    EXPECT_EQ(account.password.get(), "p+w%26x%25");
    EXPECT_FALSE(m_folder.exists("vemlo.ini"));
    EXPECT_FALSE(m_dialog.isVisible());
    EXPECT_EQ(m_followUps, 1);
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(CredentialsDialog, TypedValuesAreCutAt255BytesOnACharacterBoundary) {
    struct Case {
        QString typed;
        std::string sent;
    };
    // The limit counts UTF-8 bytes before encoding. 127 characters take 254 bytes and a 128th
    // would need 256, so it is dropped whole; the 127 kept are then sent as 762 encoded
    // characters.
    const std::vector<Case> cases = {
        {QString(300, QChar('a')), std::string(255, 'a')},
        // 200 two-byte characters: 127 fit into 255 bytes.
        {QString(200, QChar(0xE9)),
         [] {
             std::string out;
             for (int i = 0; i < 127; ++i)
                 out += "%C3%A9";
             return out;
         }()},
    };
    for (const Case& c : cases) {
        m_dialog.userNameEdit->setText(c.typed);
        m_dialog.passwordEdit->setText(c.typed);
        m_dialog.acceptLogin();
        EXPECT_EQ(account.userName.get(), c.sent);
        EXPECT_EQ(account.password.get(), c.sent);
    }
}

TEST_F(CredentialsDialog, WithoutAStoreNothingIsRememberedAndTheUserIsToldOnce) {
    m_folder.write("vemlo.ini", ScrambleLine("old") + "\n" + ScrambleLine("oldpw") + "\n");
    m_dialog.userNameEdit->setText("alice");
    m_dialog.passwordEdit->setText("pw");
    m_dialog.rememberCheck->setChecked(true);

    ModalBoxWatcher boxes;
    m_dialog.acceptLogin();
    // An older file would log in with another password at the next start: it is gone, so the
    // next start asks again.
    EXPECT_FALSE(m_folder.exists("vemlo.ini"));
    // Failing to remember does not stop the login: the account is filled and the follow-up runs.
    EXPECT_EQ(account.userName.get(), "alice");
    EXPECT_EQ(account.password.get(), "pw");
    EXPECT_EQ(m_followUps, 1);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(boxes.titles().first(), "Error");
    EXPECT_TRUE(boxes.texts().first().contains("could not be remembered"));
    EXPECT_FALSE(boxes.texts().first().contains("pw")) << "the password is never shown";

    // A second accept with the box still checked runs the follow-up again but adds no second
    // message.
    m_dialog.acceptLogin();
    EXPECT_EQ(boxes.texts().size(), 1) << "told once a run";
    EXPECT_EQ(m_followUps, 2);
    EXPECT_FALSE(m_folder.exists("vemlo.ini"));
}

TEST_F(CredentialsDialog, RemembersNothingForANameTooLongForTheFile) {
    // 86 bytes that each encode to three: 258 bytes, one word more than the file holds.
    m_dialog.userNameEdit->setText(QString(86, QChar('&')));
    m_dialog.rememberCheck->setChecked(true);
    ModalBoxWatcher boxes;
    m_dialog.acceptLogin();
    EXPECT_FALSE(m_folder.exists("vemlo.ini"));
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().first().contains("too long"));
}

TEST_F(CredentialsDialog, ReadingTheRememberedLogin) {
    struct Case {
        const char* name;
        // No value means that no file is written, which differs from an empty string, which writes
        // an empty file.
        std::optional<std::string> file;
        bool found;
        QString shownUser;
        QString shownPassword;
        std::string userName;
        std::string password;
    };
    const std::string longName = UrlEncode(std::string(100, 'x') + std::string(40, '\xC3'));
    // A login counts as found only when both name and password are available. With the name alone,
    // the field shows it decoded while the account stays empty.
    const std::vector<Case> cases = {
        {"no file", std::nullopt, false, "", "", "", ""},
        {"empty file", std::string(), false, "", "", "", ""},
        {"junk", std::string("\x01\xFF junk", 7), false, "", "", "", ""},
        // The store has no password: no login, but the name is offered.
        {"one line, no store", ScrambleLine("John+Smith") + "\n", false, "John Smith", "", "", ""},
        {"older two lines", ScrambleLine("John+Smith") + "\n" + ScrambleLine("p+w%26x") + "\n",
         true, "John Smith", "p w&x", "John+Smith", "p+w%26x"},
        // A long remembered password is shown whole, so "OK" sends it unchanged again.
        {"long values shown whole",
         ScrambleLine("u") + "\n" + ScrambleLine(UrlEncode(std::string(126, 'p') + "\xC3\xA9")) +
             "\n",
         true, "u", QString(126, QChar('p')) + QChar(0xE9), "u",
         UrlEncode(std::string(126, 'p') + "\xC3\xA9")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Account and fields are emptied for each case, since a case that finds a login fills them
        // and the next would otherwise see its values.
        account.userName.set("");
        account.password.set("");
        m_dialog.userNameEdit->clear();
        m_dialog.passwordEdit->clear();
        deleteCredentialsFile(m_folder.path("vemlo.ini"));
        if (c.file)
            m_folder.write("vemlo.ini", *c.file);

        EXPECT_EQ(m_dialog.readRememberedLogin(), c.found);
        EXPECT_EQ(m_dialog.userNameEdit->text(), c.shownUser);
        EXPECT_EQ(m_dialog.passwordEdit->text(), c.shownPassword);
        EXPECT_EQ(account.userName.get(), c.userName);
        EXPECT_EQ(account.password.get(), c.password);
        if (c.file) {
            EXPECT_EQ(m_folder.read("vemlo.ini"), *c.file)
                << "without a store the file stays as it was";
        }
    }
}
