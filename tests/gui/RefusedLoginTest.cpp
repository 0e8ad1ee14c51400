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

    QTRY_VERIFY_WITH_TIMEOUT(Form2->isVisible(), kWait);
    ASSERT_GE(boxes.texts().size(), 2);
    EXPECT_EQ(boxes.texts()[0], "Could not get user country, using default");
    EXPECT_EQ(boxes.texts()[1], "ERROR: invalid login");
    EXPECT_EQ(Form2->Edit1->text(), kUser);
    EXPECT_EQ(Form2->focusWidget(), Form2->Edit2) << "the password is to be typed again";
    EXPECT_EQ(Form2->Edit2->selectedText(), Form2->Edit2->text());
    // The refresh asked for after the settings still runs (and fails the same way).
    QTRY_VERIFY_WITH_TIMEOUT(RefreshRequested.load() == 0 && Form1->Button1->isEnabled(), kWait);

    Form2->Edit2->setText(kPassword);
    Form2->Button1->click();
    QTRY_VERIFY_WITH_TIMEOUT(RefreshRequested.load() == 0 && Form1->Button1->isEnabled() &&
                                 Form1->snipeTable().NextRow.load() > 1,
                             kWait);
    EXPECT_FALSE(Form2->isVisible()) << "an accepted login does not bring the dialog back";
    EXPECT_EQ(Form1->statusPanel(1), "");
}
