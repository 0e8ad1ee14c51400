#include "LoggedInProgram.h"
#include "dialogs/EditSnipeDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <functional>

using namespace standinScenarios;

namespace {

// Selects `row`, presses "Edit", and runs `check` once the dialog shows, then closes it. The
// dialog is modal, so the press returns only after it has closed again: by then the dialog must
// have opened and the checks run, or the test fails, since a dialog that never opened would run
// no check at all.
void whileDialogShows(MainWindow* mainWindow, EditSnipeDialog* editDialog, int row,
                      const std::function<void()>& check) {
    mainWindow->selectRow(row);
    bool opened = false;
    // Local, so that a dialog that never opens leaves nothing armed for a later test.
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != editDialog || !editDialog->isVisible())
            return;
        watch.stop();
        opened = true;
        check();
        editDialog->reject();
    });
    watch.start();
    QTest::mouseClick(mainWindow->editButton, Qt::LeftButton);
    EXPECT_TRUE(opened) << "\"Edit\" on row " << row << " did not open the dialog";
}

struct DeadlineCase {
    int secondsLeft;
    const char* timeToEdit;
    bool editable;
};

} // namespace

TEST_F(LoggedInProgramTest, DialogOpensWithTheRowsValues) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    whileDialogShows(mainWindow, editDialog, rowOf(kWatch), [this] {
        EXPECT_EQ(editDialog->editedItemId(), kWatch);
        EXPECT_EQ(editDialog->itemIdEdit->text(), kWatch);
        EXPECT_FALSE(editDialog->itemIdEdit->isEnabled());
        EXPECT_EQ(editDialog->maxBidEdit->text(), "60.00");
        EXPECT_EQ(editDialog->groupList->currentIndex(), 0);
        EXPECT_EQ(editDialog->mainOffsetList->currentText(), "6");
        EXPECT_EQ(editDialog->mirrorOffsetList->currentText(), "8");
        EXPECT_TRUE(editDialog->mirrorOffsetList->isEnabled());
        EXPECT_EQ(editDialog->height(), 192);
        EXPECT_TRUE(editDialog->commentEdit->isVisible());
        EXPECT_EQ(editDialog->commentEdit->text(), kWatchComment);
        editDialog->groupList->setCurrentIndex(1);
        EXPECT_FALSE(editDialog->mirrorOffsetList->isEnabled());
        editDialog->groupList->setCurrentIndex(0);
        EXPECT_TRUE(editDialog->mirrorOffsetList->isEnabled());
    });
    EXPECT_EQ(editDialog->editedItemId(), "");

    // A group cell that tells how many are left to win names its group before " (left".
    whileDialogShows(mainWindow, editDialog, rowOf(kPen), [this] {
        EXPECT_EQ(editDialog->groupList->currentText(), "Group 2");
        EXPECT_EQ(editDialog->mainOffsetList->currentText(), "10");
        EXPECT_FALSE(editDialog->mirrorOffsetList->isEnabled());
        // The clock never gives a grouped snipe a mirror offset.
        QTest::qWait(250);
        EXPECT_FALSE(editDialog->mirrorOffsetList->isEnabled());
        EXPECT_TRUE(editDialog->updateButton->isEnabled());
    });
}

TEST_F(LoggedInProgramTest, DialogCountsDownOnTheServicesClockThenLocks) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    const int row = rowOf(kTelescope);
    ASSERT_GT(row, 0);
    const auto end = static_cast<std::int64_t>(mainWindow->snipeTable().EndTimes[row].load());

    // The service's clock runs ahead to 200 seconds before the end; the refresh learns it.
    standin().setClockSkew(static_cast<int>(end - 200 - (standin().serviceNow() - 0)));
    refreshAndWait();
    whileDialogShows(mainWindow, editDialog, row, [this] {
        QTRY_VERIFY_WITH_TIMEOUT(
            editDialog->timeToEditLabel->text().startsWith("Time to edit: 1 m, "), 2000);
        EXPECT_TRUE(editDialog->timeToEndLabel->text().startsWith("3 m, "));
        EXPECT_TRUE(editDialog->updateButton->isEnabled());
    });

    // Each state with the time left pinned: the offset puts the service's clock exactly there,
    // and one pass of the clock writes the dialog.
    const DeadlineCase cases[] = {
        {300, "", true},
        {299, "Time to edit: 2 m, 59 s", true},
        {200, "Time to edit: 1 m, 20 s", true},
        {121, "Time to edit: 1 seconds", true},
        {120, "Too late to edit now!", false},
        {-5, "Too late to edit now!", false},
    };
    whileDialogShows(mainWindow, editDialog, row, [&] {
        for (const DeadlineCase& c : cases) {
            SCOPED_TRACE(c.secondsLeft);
            clock.setOffset(static_cast<std::int32_t>(localClockSeconds() - (end - c.secondsLeft)));
            mainWindow->clockPass();
            EXPECT_EQ(editDialog->timeToEditLabel->text(), c.timeToEdit);
            EXPECT_EQ(editDialog->timeToEndLabel->text(),
                      QString::fromStdString(formatSecondsLeft(c.secondsLeft)));
            for (QWidget* control : std::initializer_list<QWidget*>{
                     editDialog->maxBidEdit, editDialog->groupList, editDialog->mainOffsetList,
                     editDialog->updateButton})
                EXPECT_EQ(control->isEnabled(), c.editable);
            EXPECT_EQ(editDialog->mirrorOffsetList->isEnabled(), c.editable);
            EXPECT_TRUE(editDialog->commentEdit->isEnabled());
        }
    });
}
