#include "ProgramUnderTest.h"
#include "StandinScenarios.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

std::vector<QWidget*> inputRow(MainWindow* mainWindow) {
    return {mainWindow->itemIdLabel,    mainWindow->itemIdEdit,        mainWindow->maxBidLabel,
            mainWindow->maxBidEdit,     mainWindow->groupList,         mainWindow->mainOffsetLabel,
            mainWindow->mainOffsetList, mainWindow->mirrorOffsetLabel, mainWindow->mirrorOffsetList,
            mainWindow->addButton,      mainWindow->editButton,        mainWindow->deleteButton,
            mainWindow->refreshButton,  mainWindow->commentLabel,      mainWindow->commentEdit};
}

} // namespace

// However small the user drags the window, every control of the input row stays whole, and the
// grid keeps its heading and first rows between the input row and the status bar.
TEST_F(ProgramTest, TheSmallestWindowKeepsTheInputRowWhole) {
    ASSERT_NO_FATAL_FAILURE(startStandin(standinScenarios::basic()));
    pointAtStandin();
    account.userName.set(standinScenarios::kUser);
    account.password.set(standinScenarios::kPasswordEncoded);
    openProgram();
    loginDialog->hide();
    for (const bool comments : {false, true}) {
        SCOPED_TRACE(comments ? "with comments" : "without comments");
        if (comments) {
            // The account's settings bring the comment row, which moves the grid down.
            mainWindow->fetchSettings();
            ASSERT_TRUE(mainWindow->commentEdit->isVisibleTo(mainWindow));
        }
        for (const QSize asked : {QSize(600, 487), QSize(934, 120), QSize(100, 50)}) {
            SCOPED_TRACE(std::to_string(asked.width()) + " x " + std::to_string(asked.height()));
            mainWindow->resize(asked);
            QApplication::processEvents();
            const QWidget* client = mainWindow->centralWidget();
            for (const QWidget* control : inputRow(mainWindow)) {
                if (control->isHidden())
                    continue;
                EXPECT_TRUE(client->rect().contains(control->geometry()))
                    << control->metaObject()->className() << " at " << control->geometry().x()
                    << "," << control->geometry().y();
            }
            const QRect grid = mainWindow->grid->geometry();
            EXPECT_GE(grid.height(), 100);
            EXPECT_LE(grid.bottom(), mainWindow->statusArea->geometry().top());
        }
    }
}
