#include "LoggedInProgram.h"
#include "dialogs/EditSnipeDialog.h"

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace standinScenarios;

namespace {

// Shared by the change queries: it ends a delete query, but in an add query it stands between the
// group and the two offsets.
const std::string kTail = "&application=-vkt210&notags=1";

// The group and both offsets are list indexes, not the values sent. In the offset lists index 1 is
// "6", 2 is "8", 3 is "10" and 4 is "12", so a test passing 2 and 4 expects bidoffset=8 and
// bidoffsetmirror=12.
void fillInputRow(MainWindow* mainWindow, const char* itemId, const char* maxBid, int group,
                  int mainOffset, int mirrorOffset, const char* comment) {
    mainWindow->itemIdEdit->setText(QString::fromUtf8(itemId));
    mainWindow->maxBidEdit->setText(QString::fromUtf8(maxBid));
    mainWindow->groupList->setCurrentIndex(group);
    mainWindow->mainOffsetList->setCurrentIndex(mainOffset);
    mainWindow->mirrorOffsetList->setCurrentIndex(mirrorOffset);
    mainWindow->commentEdit->setText(QString::fromUtf8(comment));
}

// Builds the expected log: the given change queries first, then the queries of one refresh
// repeated `refreshes` times. `queries` is taken by value so that it can be extended and returned.
std::vector<std::string> followedByRefreshes(std::vector<std::string> queries, int refreshes) {
    for (int i = 0; i < refreshes; ++i) {
        for (const std::string& query : LoggedInProgramTest::refreshQueries())
            queries.push_back(query);
    }
    return queries;
}

// Opens the edit dialog on `row`, lets `edit` change it, and presses "Update".
template <class Edit>
void updateInDialog(MainWindow* mainWindow, EditSnipeDialog* editDialog, int row, Edit edit) {
    mainWindow->selectRow(row);
    // Set before the dialog opens, because editChosenSnipe() returns only once the dialog has
    // closed; the timer fires inside the dialog's own event loop.
    QTimer::singleShot(100, [edit, editDialog] {
        edit();
        editDialog->update();
    });
    mainWindow->editChosenSnipe();
}

} // namespace

// The three %20 in the expected comment come from "gift & more": the ampersand is sent as a space
// between the two real ones. The offsets 8 and 12 stay selected after the add, while the item,
// bid, comment and group go back to their defaults.
TEST_F(LoggedInProgramTest, AddSendsTheInputRowThenRefreshesAndResetsIt) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    fillInputRow(mainWindow, kFreeItem, "35.00", 0, 2, 4, "gift & more");
    QuestionAnswerer boxes(QMessageBox::Yes);
    mainWindow->addSnipeFromInputRow();
    waitForControls(requests.add);

    EXPECT_EQ(queriesAfterLogin(),
              followedByRefreshes({"itemid=110000000008&maxbid=35.00&snipegroup=0" + kTail +
                                   "&bidoffset=8&bidoffsetmirror=12&comment=gift%20%20%20more"},
                                  1));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join("|").toStdString();
    EXPECT_GT(rowOf(kFreeItem), 0);
    EXPECT_EQ(mainWindow->itemIdEdit->text(), "");
    EXPECT_EQ(mainWindow->maxBidEdit->text(), "0.00");
    EXPECT_EQ(mainWindow->commentEdit->text(), "");
    EXPECT_EQ(mainWindow->groupList->currentIndex(), 0);
    EXPECT_EQ(mainWindow->mainOffsetList->currentText(), "8");
    EXPECT_EQ(mainWindow->mirrorOffsetList->currentText(), "12");
}

TEST_F(LoggedInProgramTest, RefusedAddIsShownAndRefreshesAndKeepsTheTypedValues) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    // The bid holds characters that would split or cut off the query if sent raw. They must arrive
    // encoded: space as +, & as %26, = as %3D and # as %23.
    fillInputRow(mainWindow, kEndedItem, "1 0&x=#", 3, 1, 1, "");
    QuestionAnswerer boxes(QMessageBox::Yes);
    mainWindow->addSnipeFromInputRow();
    waitForControls(requests.add);

    EXPECT_EQ(queriesAfterLogin(),
              followedByRefreshes({"itemid=110000000009&maxbid=1+0%26x%3D%23&snipegroup=3" + kTail +
                                   "&bidoffset=6&bidoffsetmirror=6&comment="},
                                  1));
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(boxes.texts()[0],
              "Could not add item, API returned: ERROR: Auction has already ended");
    // Kept for the user to mend and add again, not typed all over.
    EXPECT_EQ(mainWindow->itemIdEdit->text(), kEndedItem);
    EXPECT_EQ(mainWindow->maxBidEdit->text(), "1 0&x=#");
    EXPECT_EQ(mainWindow->groupList->currentIndex(), 3);
}

// Unlike a refusal, which is an answer and is followed by a refresh, a dropped connection ends the
// operation: the add is the only query logged.
TEST_F(LoggedInProgramTest, AddWithoutAnAnswerKeepsTheTypedValues) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    standin().setFault("add", FaultSetting{"drop"});
    fillInputRow(mainWindow, kFreeItem, "35.00", 0, 1, 1, "");
    QuestionAnswerer boxes(QMessageBox::Yes);
    mainWindow->addSnipeFromInputRow();
    waitForControls(requests.add);

    EXPECT_EQ(queriesAfterLogin().size(), 1u);
    EXPECT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(mainWindow->itemIdEdit->text(), kFreeItem);
    EXPECT_EQ(mainWindow->maxBidEdit->text(), "35.00");
}

TEST_F(LoggedInProgramTest, DeleteAsksThenDeletesTheSelectedSnipe) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    const int telescope = rowOf(kTelescope);
    ASSERT_GT(telescope, 0);
    mainWindow->selectRow(telescope);
    QuestionAnswerer boxes(QMessageBox::Yes);
    mainWindow->deleteChosenSnipe();
    waitForControls(requests.remove);

    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(boxes.texts()[0],
              "Delete the snipe for item 110000000001?\n\nBrass telescope, 1890s");
    EXPECT_EQ(queriesAfterLogin(), followedByRefreshes({"ditemid=110000000001" + kTail}, 1));
    EXPECT_EQ(rowOf(kTelescope), -1);
}

TEST_F(LoggedInProgramTest, AnsweringNoSendsNothing) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    mainWindow->selectRow(rowOf(kTelescope));
    QuestionAnswerer boxes(QMessageBox::No);
    mainWindow->deleteChosenSnipe();
    EXPECT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(requests.remove.load(), 0);
    EXPECT_TRUE(mainWindow->deleteButton->isEnabled());
    // An empty log right after the click would prove nothing, since a request is picked up only at
    // the next poll.
    QTest::qWait(1200); // more than the change thread's poll
    EXPECT_TRUE(apiQueries().empty());
}

TEST_F(LoggedInProgramTest, TheSnipeToDeleteIsFixedWhenDeleteIsPressed) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    const int telescope = rowOf(kTelescope);
    const int watch = rowOf(kWatch);
    ASSERT_GT(telescope, 0);
    ASSERT_GT(watch, 0);
    mainWindow->selectRow(telescope);
    {
        // Scoped to answer the confirmation only; a second answerer below covers boxes that appear
        // during the deletion itself.
        QuestionAnswerer boxes(QMessageBox::Yes);
        mainWindow->deleteChosenSnipe();
    }
    // Before the change thread takes the request up: the selection moves, and a rebuild puts
    // another snipe into the row that was selected.
    mainWindow->selectRow(watch);
    // A deletion that read the row again would now send the lens, and one that read the selection
    // would send the watch. The query must still name the telescope.
    mainWindow->snipeTable().setCell(ColItemId, telescope, kLens);
    QuestionAnswerer boxes(QMessageBox::Yes);
    waitForControls(requests.remove);
    EXPECT_EQ(queriesAfterLogin(), followedByRefreshes({"ditemid=110000000001" + kTail}, 1));
}

TEST_F(LoggedInProgramTest, DeleteKeyAndEnterActLikeTheButtons) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    mainWindow->selectRow(rowOf(kWatch));
    mainWindow->grid->setFocus();
    {
        // Answered with No so that the watch's row is still there for the Return key below.
        QuestionAnswerer boxes(QMessageBox::No);
        QTest::keyClick(mainWindow->grid, Qt::Key_Delete);
        EXPECT_EQ(boxes.texts().size(), 1);
    }
    bool dialogOpened = false;
    // Capturing by reference works because keyClick() returns only after the dialog is closed, so
    // `dialogOpened` outlives the timer's call.
    QTimer::singleShot(100, [&] {
        dialogOpened = editDialog->isVisible();
        editDialog->reject();
    });
    QTest::keyClick(mainWindow->grid, Qt::Key_Return);
    EXPECT_TRUE(dialogOpened);
    EXPECT_EQ(editDialog->editedItemId(), "");
}

// An update is a delete followed by an add, and both refreshes come after the pair, not one after
// each change. The mirror offset is not edited, so the snipe's own 8 is sent again beside the new
// 10, giving "10/8" in the table.
TEST_F(LoggedInProgramTest, UpdateDeletesThenAddsTheEditedSnipeWithTwoRefreshes) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    QuestionAnswerer boxes(QMessageBox::Yes);
    updateInDialog(mainWindow, editDialog, rowOf(kTelescope), [this] {
        editDialog->maxBidEdit->setText(QStringLiteral("25.00"));
        editDialog->mainOffsetList->setCurrentIndex(3); // "10"
        editDialog->commentEdit->setText(QStringLiteral("new note"));
    });
    // An empty id shows that the dialog has let go of the snipe before the update has finished.
    EXPECT_EQ(editDialog->editedItemId(), "");
    waitForControls(requests.update);

    EXPECT_EQ(queriesAfterLogin(),
              followedByRefreshes({"ditemid=110000000001" + kTail,
                                   "itemid=110000000001&maxbid=25.00&snipegroup=0" + kTail +
                                       "&bidoffset=10&bidoffsetmirror=8&comment=new%20note"},
                                  2));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join("|").toStdString();
    const int row = rowOf(kTelescope);
    ASSERT_GT(row, 0);
    EXPECT_EQ(mainWindow->snipeTable().cell(ColMaxBid, row), "25.00");
    EXPECT_EQ(mainWindow->snipeTable().cell(ColOffset, row), "10/8");
    EXPECT_EQ(mainWindow->itemIdEdit->text(), "");
}

TEST_F(LoggedInProgramTest, FailedAddOfAnUpdateSaysTheSnipeIsGoneAndKeepsTheValues) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    // An error page still counts as an answer, so the operation runs on to its refreshes, unlike
    // with "drop".
    standin().setFault("add", FaultSetting{"error-page"});
    QuestionAnswerer boxes(QMessageBox::Yes);
    updateInDialog(mainWindow, editDialog, rowOf(kTelescope),
                   [this] { editDialog->maxBidEdit->setText(QStringLiteral("25.00")); });
    waitForControls(requests.update);

    // Delete and add, then two refreshes of three queries each: 8 in all.
    EXPECT_EQ(queriesAfterLogin().size(), 2u + 2u * 3u);
    ASSERT_EQ(boxes.texts().size(), 2) << boxes.texts().join("|").toStdString();
    EXPECT_TRUE(boxes.texts()[0].startsWith("Could not add item, API returned: "));
    EXPECT_TRUE(boxes.texts()[1].startsWith("The update of item 110000000001 did not go through"));
    EXPECT_EQ(rowOf(kTelescope), -1);
    // "Add" sends the edited snipe again.
    EXPECT_EQ(mainWindow->itemIdEdit->text(), kTelescope);
    EXPECT_EQ(mainWindow->maxBidEdit->text(), "25.00");
    // The fault would otherwise hit the second add as well. This add types nothing new: it relies
    // wholly on the values the failed update left in the input row.
    standin().clearFaults();
    standin().clearLog();
    mainWindow->addSnipeFromInputRow();
    waitForControls(requests.add);
    EXPECT_GT(rowOf(kTelescope), 0);
}

TEST_F(LoggedInProgramTest, UpdateWhoseAddGetsNoAnswerSaysSoInOneMessage) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    standin().setFault("add", FaultSetting{"drop"});
    QuestionAnswerer boxes(QMessageBox::Yes);
    updateInDialog(mainWindow, editDialog, rowOf(kTelescope),
                   [this] { editDialog->maxBidEdit->setText(QStringLiteral("25.00")); });
    waitForControls(requests.update);

    // The operation ends where the add failed: no refresh follows.
    EXPECT_EQ(queriesAfterLogin().size(), 2u);
    ASSERT_EQ(boxes.texts().size(), 1) << boxes.texts().join("|").toStdString();
    EXPECT_TRUE(boxes.texts()[0].contains("The update of item 110000000001 did not go through"));
    EXPECT_EQ(mainWindow->maxBidEdit->text(), "25.00");
}

// The add must not be sent while it is unknown whether the delete took effect. The edited values
// still reach the input row, although no add was tried.
TEST_F(LoggedInProgramTest, UpdateWhoseDeleteGetsNoWholeAnswerNamesTheItemAndKeepsTheValues) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    // The service deletes the snipe, but its answer breaks off: the snipe may be gone.
    standin().setFault("delete", FaultSetting{"truncate"});
    QuestionAnswerer boxes(QMessageBox::Yes);
    updateInDialog(mainWindow, editDialog, rowOf(kTelescope),
                   [this] { editDialog->maxBidEdit->setText(QStringLiteral("25.00")); });
    waitForControls(requests.update);

    EXPECT_EQ(queriesAfterLogin().size(), 1u) << "no add follows a delete without an answer";
    ASSERT_EQ(boxes.texts().size(), 1) << boxes.texts().join("|").toStdString();
    EXPECT_TRUE(boxes.texts()[0].contains("The update of item 110000000001 did not go through"));
    EXPECT_EQ(mainWindow->itemIdEdit->text(), kTelescope);
    EXPECT_EQ(mainWindow->maxBidEdit->text(), "25.00");
}
