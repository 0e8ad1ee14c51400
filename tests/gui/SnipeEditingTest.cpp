#include "LoggedInProgram.h"
#include "Unit4.h"

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace standinScenarios;

namespace {

const std::string kTail = "&application=-vkt210&notags=1";

void fillInputRow(const char* itemId, const char* maxBid, int group, int mainOffset,
                  int mirrorOffset, const char* comment) {
    Form1->Edit1->setText(QString::fromUtf8(itemId));
    Form1->Edit2->setText(QString::fromUtf8(maxBid));
    Form1->ComboBox1->setCurrentIndex(group);
    Form1->ComboBox2->setCurrentIndex(mainOffset);
    Form1->ComboBox3->setCurrentIndex(mirrorOffset);
    Form1->Edit3->setText(QString::fromUtf8(comment));
}

std::vector<std::string> followedByRefreshes(std::vector<std::string> queries, int refreshes) {
    for (int i = 0; i < refreshes; ++i) {
        for (const std::string& query : LoggedInProgramTest::refreshQueries())
            queries.push_back(query);
    }
    return queries;
}

// Opens the edit dialog on `row`, lets `edit` change it, and presses "Update".
template <class Edit> void updateInDialog(int row, Edit edit) {
    Form1->selectRow(row);
    QTimer::singleShot(100, [edit] {
        edit();
        Form4->Button1Click();
    });
    Form1->Button8Click();
}

} // namespace

TEST_F(LoggedInProgramTest, AddSendsTheInputRowThenRefreshesAndResetsIt) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    fillInputRow(kFreeItem, "35.00", 0, 2, 4, "gift & more");
    QuestionAnswerer boxes(QMessageBox::Yes);
    Form1->Button1Click();
    waitForControls(AddRequested);

    EXPECT_EQ(queriesAfterLogin(),
              followedByRefreshes({"itemid=110000000008&maxbid=35.00&snipegroup=0" + kTail +
                                   "&bidoffset=8&bidoffsetmirror=12&comment=gift%20%20%20more"},
                                  1));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join("|").toStdString();
    EXPECT_GT(rowOf(kFreeItem), 0);
    EXPECT_EQ(Form1->Edit1->text(), "");
    EXPECT_EQ(Form1->Edit2->text(), "0.00");
    EXPECT_EQ(Form1->Edit3->text(), "");
    EXPECT_EQ(Form1->ComboBox1->currentIndex(), 0);
    EXPECT_EQ(Form1->ComboBox2->currentText(), "8");
    EXPECT_EQ(Form1->ComboBox3->currentText(), "12");
}

TEST_F(LoggedInProgramTest, RefusedAddIsShownAndRefreshesAndKeepsTheTypedValues) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    fillInputRow(kEndedItem, "1 0&x=#", 3, 1, 1, "");
    QuestionAnswerer boxes(QMessageBox::Yes);
    Form1->Button1Click();
    waitForControls(AddRequested);

    EXPECT_EQ(queriesAfterLogin(),
              followedByRefreshes({"itemid=110000000009&maxbid=1+0%26x%3D%23&snipegroup=3" + kTail +
                                   "&bidoffset=6&bidoffsetmirror=6&comment="},
                                  1));
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(boxes.texts()[0],
              "Could not add item, API returned: ERROR: Auction has already ended");
    // Kept for the user to mend and add again, not typed all over.
    EXPECT_EQ(Form1->Edit1->text(), kEndedItem);
    EXPECT_EQ(Form1->Edit2->text(), "1 0&x=#");
    EXPECT_EQ(Form1->ComboBox1->currentIndex(), 3);
}

TEST_F(LoggedInProgramTest, AddWithoutAnAnswerKeepsTheTypedValues) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    standin().setFault("add", FaultSpec{"drop"});
    fillInputRow(kFreeItem, "35.00", 0, 1, 1, "");
    QuestionAnswerer boxes(QMessageBox::Yes);
    Form1->Button1Click();
    waitForControls(AddRequested);

    EXPECT_EQ(queriesAfterLogin().size(), 1u);
    EXPECT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(Form1->Edit1->text(), kFreeItem);
    EXPECT_EQ(Form1->Edit2->text(), "35.00");
}

TEST_F(LoggedInProgramTest, DeleteAsksThenDeletesTheSelectedSnipe) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    const int telescope = rowOf(kTelescope);
    ASSERT_GT(telescope, 0);
    Form1->selectRow(telescope);
    QuestionAnswerer boxes(QMessageBox::Yes);
    Form1->Button6Click();
    waitForControls(DeleteRequested);

    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(boxes.texts()[0],
              "Delete the snipe for item 110000000001?\n\nBrass telescope, 1890s");
    EXPECT_EQ(queriesAfterLogin(), followedByRefreshes({"ditemid=110000000001" + kTail}, 1));
    EXPECT_EQ(rowOf(kTelescope), -1);
}

TEST_F(LoggedInProgramTest, AnsweringNoSendsNothing) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    Form1->selectRow(rowOf(kTelescope));
    QuestionAnswerer boxes(QMessageBox::No);
    Form1->Button6Click();
    EXPECT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(DeleteRequested.load(), 0);
    EXPECT_TRUE(Form1->Button6->isEnabled());
    QTest::qWait(1200); // more than the change thread's poll
    EXPECT_TRUE(apiQueries().empty());
}

TEST_F(LoggedInProgramTest, TheSnipeToDeleteIsFixedWhenDeleteIsPressed) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    const int telescope = rowOf(kTelescope);
    const int watch = rowOf(kWatch);
    ASSERT_GT(telescope, 0);
    ASSERT_GT(watch, 0);
    Form1->selectRow(telescope);
    {
        QuestionAnswerer boxes(QMessageBox::Yes);
        Form1->Button6Click();
    }
    // Before the change thread takes the request up: the selection moves, and a rebuild puts
    // another snipe into the row that was selected.
    Form1->selectRow(watch);
    Form1->snipeTable().setCell(ColItemId, telescope, kLens);
    QuestionAnswerer boxes(QMessageBox::Yes);
    waitForControls(DeleteRequested);
    EXPECT_EQ(queriesAfterLogin(), followedByRefreshes({"ditemid=110000000001" + kTail}, 1));
}

TEST_F(LoggedInProgramTest, DeleteKeyAndEnterActLikeTheButtons) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    Form1->selectRow(rowOf(kWatch));
    Form1->StringGrid1->setFocus();
    {
        QuestionAnswerer boxes(QMessageBox::No);
        QTest::keyClick(Form1->StringGrid1, Qt::Key_Delete);
        EXPECT_EQ(boxes.texts().size(), 1);
    }
    bool dialogOpened = false;
    QTimer::singleShot(100, [&] {
        dialogOpened = Form4->isVisible();
        Form4->reject();
    });
    QTest::keyClick(Form1->StringGrid1, Qt::Key_Return);
    EXPECT_TRUE(dialogOpened);
    EXPECT_EQ(Form4->editedItemId(), "");
}

TEST_F(LoggedInProgramTest, UpdateDeletesThenAddsTheEditedSnipeWithTwoRefreshes) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    QuestionAnswerer boxes(QMessageBox::Yes);
    updateInDialog(rowOf(kTelescope), [] {
        Form4->Edit2->setText(QStringLiteral("25.00"));
        Form4->ComboBox2->setCurrentIndex(3); // "10"
        Form4->Edit3->setText(QStringLiteral("new note"));
    });
    EXPECT_EQ(Form4->editedItemId(), "");
    waitForControls(EditRequested);

    EXPECT_EQ(queriesAfterLogin(),
              followedByRefreshes({"ditemid=110000000001" + kTail,
                                   "itemid=110000000001&maxbid=25.00&snipegroup=0" + kTail +
                                       "&bidoffset=10&bidoffsetmirror=8&comment=new%20note"},
                                  2));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join("|").toStdString();
    const int row = rowOf(kTelescope);
    ASSERT_GT(row, 0);
    EXPECT_EQ(Form1->snipeTable().cell(ColMaxBid, row), "25.00");
    EXPECT_EQ(Form1->snipeTable().cell(ColOffset, row), "10/8");
    EXPECT_EQ(Form1->Edit1->text(), "");
}

TEST_F(LoggedInProgramTest, FailedAddOfAnUpdateSaysTheSnipeIsGoneAndKeepsTheValues) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    standin().setFault("add", FaultSpec{"error-page"});
    QuestionAnswerer boxes(QMessageBox::Yes);
    updateInDialog(rowOf(kTelescope), [] { Form4->Edit2->setText(QStringLiteral("25.00")); });
    waitForControls(EditRequested);

    EXPECT_EQ(queriesAfterLogin().size(), 2u + 2u * 3u);
    ASSERT_EQ(boxes.texts().size(), 2) << boxes.texts().join("|").toStdString();
    EXPECT_TRUE(boxes.texts()[0].startsWith("Could not add item, API returned: "));
    EXPECT_TRUE(boxes.texts()[1].startsWith("The update of item 110000000001 did not go through"));
    EXPECT_EQ(rowOf(kTelescope), -1);
    // "Add" sends the edited snipe again.
    EXPECT_EQ(Form1->Edit1->text(), kTelescope);
    EXPECT_EQ(Form1->Edit2->text(), "25.00");
    standin().clearFaults();
    standin().clearLog();
    Form1->Button1Click();
    waitForControls(AddRequested);
    EXPECT_GT(rowOf(kTelescope), 0);
}

TEST_F(LoggedInProgramTest, UpdateWhoseAddGetsNoAnswerSaysSoInOneMessage) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    standin().setFault("add", FaultSpec{"drop"});
    QuestionAnswerer boxes(QMessageBox::Yes);
    updateInDialog(rowOf(kTelescope), [] { Form4->Edit2->setText(QStringLiteral("25.00")); });
    waitForControls(EditRequested);

    // The operation ends where the add failed: no refresh follows.
    EXPECT_EQ(queriesAfterLogin().size(), 2u);
    ASSERT_EQ(boxes.texts().size(), 1) << boxes.texts().join("|").toStdString();
    EXPECT_TRUE(boxes.texts()[0].contains("The update of item 110000000001 did not go through"));
    EXPECT_EQ(Form1->Edit2->text(), "25.00");
}
