#include "ModalBoxWatcher.h"
#include "ProgramUnderTest.h"
#include "StandinScenarios.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace standinScenarios;

namespace {

constexpr int kWait = 15000;

} // namespace

// A remembered login whose password the service refuses: after the settings request's boxes
// the credentials dialog comes back with the user name, ready for the password; the right one
// then logs in.
TEST_F(ProgramTest, ARefusedLoginBringsTheDialogBackWithTheUserName) {
    ASSERT_NO_FATAL_FAILURE(startStandin(basic()));
    pointAtStandin();
    rememberLogin(kUser, "wrong password");
    ModalBoxWatcher boxes;
    openProgram();

    QTRY_VERIFY_WITH_TIMEOUT(loginDialog->isVisible(), kWait);
    ASSERT_GE(boxes.texts().size(), 2);
    EXPECT_EQ(boxes.texts()[0], "Could not get user country, using default");
    EXPECT_EQ(boxes.texts()[1], "ERROR: invalid login");
    EXPECT_EQ(loginDialog->userNameEdit->text(), kUser);
    EXPECT_EQ(loginDialog->focusWidget(), loginDialog->passwordEdit)
        << "the password is to be typed again";
    EXPECT_EQ(loginDialog->passwordEdit->selectedText(), loginDialog->passwordEdit->text());
    // The refresh asked for after the settings still runs (and fails the same way).
    QTRY_VERIFY_WITH_TIMEOUT(requests.refresh.load() == 0 && mainWindow->addButton->isEnabled(),
                             kWait);

    loginDialog->passwordEdit->setText(kPassword);
    loginDialog->okButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(requests.refresh.load() == 0 && mainWindow->addButton->isEnabled() &&
                                 mainWindow->snipeTable().NextRow.load() > 1,
                             kWait);
    EXPECT_FALSE(loginDialog->isVisible()) << "an accepted login does not bring the dialog back";
    EXPECT_EQ(mainWindow->statusPanel(1), "");
}
