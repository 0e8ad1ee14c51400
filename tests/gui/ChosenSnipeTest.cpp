// Every action that waits (the edit dialog, the delete question, a selection, an update waiting
// for its delete's answer) reaches the snipe the user chose, or none, when the table is rebuilt
// meanwhile. The rebuilds are real: another client changes the list on the stand-in and the
// program refreshes it.

#include "LoggedInProgram.h"
#include "dialogs/EditSnipeDialog.h"
#include "service/AddRequest.h"
#include "service/ServiceCommand.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>

#include <gtest/gtest.h>

#include <functional>

using namespace standinScenarios;

namespace {

const std::string kTail = "&application=-vkt210&notags=1";

bool startsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}

} // namespace

class ChosenSnipeTest : public LoggedInProgramTest {
protected:
    // The snipe of `itemId` deleted by another client of the same account, as from the
    // service's web site.
    void deleteElsewhere(const std::string& itemId) {
        HttpTransport transport(shortOptions(endpoints().caFile));
        const Result<HttpResponse> answer = transport.get(
            composeRequest(endpoints().serviceUrl, ServiceCommand::Delete,
                           Login{kUser, kPasswordEncoded}, deleteRequestValues(itemId)));
        ASSERT_TRUE(answer) << answer.error().message;
        ASSERT_NE(answer->body.find("DELETED"), std::string::npos) << answer->body;
    }

    // The table rebuilt as the user would have it rebuilt: "Refresh Vemlo Status", waited
    // for. Runs inside whatever modal loop is up, as a refresh does that was pending when the
    // dialog or the box opened.
    void refreshFromService() {
        mainWindow->requestStatusRefresh();
        QTRY_VERIFY_WITH_TIMEOUT(requests.refresh.load() == 0 && mainWindow->addButton->isEnabled(),
                                 kWait);
    }

    // The first two snipes of the table: the test chooses the second and another client
    // deletes the first, so that the chosen snipe moves up a row.
    void takeFirstTwo() {
        m_first = mainWindow->snipeTable().cell(ColItemId, 1);
        m_chosen = mainWindow->snipeTable().cell(ColItemId, 2);
        ASSERT_FALSE(m_first.empty());
        ASSERT_FALSE(m_chosen.empty());
        ASSERT_GT(mainWindow->snipeTable().rowCount(), 3)
            << "a snipe must move into the chosen row";
    }

    // Opens the edit dialog on the selected snipe and runs `inDialog` once it is up; true when
    // the dialog opened and `inDialog` ran.
    bool withEditDialog(const std::function<void()>& inDialog) {
        bool ran = false;
        QTimer::singleShot(50, [&] {
            if (!editDialog->isVisible())
                return;
            inDialog();
            ran = true;
        });
        mainWindow->editChosenSnipe();
        return ran;
    }

    std::string m_first;
    std::string m_chosen;
};

TEST_F(ChosenSnipeTest, UpdateChangesTheSnipeTheDialogShowsAfterTheRowsMoved) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_NO_FATAL_FAILURE(takeFirstTwo());
    mainWindow->selectRow(2);
    QuestionAnswerer boxes(QMessageBox::Yes);
    const bool ran = withEditDialog([&] {
        deleteElsewhere(m_first);
        refreshFromService();
        standin().clearLog();
        editDialog->maxBidEdit->setText(QStringLiteral("25.00"));
        editDialog->update();
    });
    ASSERT_TRUE(ran) << "the edit dialog did not open";
    waitForControls(requests.update);

    const std::vector<std::string> queries = queriesAfterLogin();
    ASSERT_GE(queries.size(), 2u);
    EXPECT_EQ(queries[0], "ditemid=" + m_chosen + kTail);
    EXPECT_TRUE(startsWith(queries[1], "itemid=" + m_chosen + "&maxbid=25.00&")) << queries[1];
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join("|").toStdString();
    const int row = rowOf(m_chosen);
    ASSERT_GT(row, 0);
    EXPECT_EQ(mainWindow->snipeTable().cell(ColMaxBid, row), "25.00");
}

TEST_F(ChosenSnipeTest, UpdateOfASnipeGoneMeanwhileSaysSoAndSendsNothing) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_NO_FATAL_FAILURE(takeFirstTwo());
    mainWindow->selectRow(2);
    QuestionAnswerer boxes(QMessageBox::Yes);
    const bool ran = withEditDialog([&] {
        deleteElsewhere(m_chosen);
        refreshFromService();
        standin().clearLog();
        editDialog->maxBidEdit->setText(QStringLiteral("25.00"));
        editDialog->update();
    });
    ASSERT_TRUE(ran) << "the edit dialog did not open";
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(boxes.texts()[0].toStdString(),
              "The snipe for item " + m_chosen + " is no longer in the list; nothing was changed.");
    EXPECT_EQ(requests.update.load(), 0);
    EXPECT_TRUE(inputRowEnabled());
    QTest::qWait(700); // longer than the change thread takes to act on a request
    EXPECT_TRUE(apiQueries().empty());
}

TEST_F(ChosenSnipeTest, DeleteSendsTheSnipeTheQuestionNamedAfterTheRowsMoved) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_NO_FATAL_FAILURE(takeFirstTwo());
    mainWindow->selectRow(2);
    const std::string chosenTitle = mainWindow->snipeTable().cell(ColTitle, 2);
    const int snipesBefore = mainWindow->snipeTable().NextRow.load() - 1;
    QString asked;
    // Answers the question only after the table has been rebuilt under it.
    QTimer answerer;
    answerer.setInterval(20);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        answerer.stop();
        asked = box->text();
        deleteElsewhere(m_first);
        refreshFromService();
        standin().clearLog();
        box->button(QMessageBox::Yes)->click();
    });
    answerer.start();
    mainWindow->deleteChosenSnipe();
    waitForControls(requests.remove);

    EXPECT_EQ(asked.toStdString(), "Delete the snipe for item " + m_chosen + "?\n\n" + chosenTitle);
    const std::vector<std::string> queries = queriesAfterLogin();
    ASSERT_FALSE(queries.empty());
    EXPECT_EQ(queries[0], "ditemid=" + m_chosen + kTail);
    EXPECT_EQ(rowOf(m_chosen), -1);
    // The snipe that moved into the chosen row is still there.
    EXPECT_EQ(mainWindow->snipeTable().NextRow.load(), snipesBefore - 2 + 1);
}

// Between choosing a snipe and pressing "Delete" the table is rebuilt: the highlight follows
// the snipe to its new row, and a snipe that is gone leaves nothing chosen.
TEST_F(ChosenSnipeTest, TheSelectionFollowsItsSnipeAcrossARebuild) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_NO_FATAL_FAILURE(takeFirstTwo());
    mainWindow->selectRow(2);
    deleteElsewhere(m_first);
    refreshFromService();
    EXPECT_EQ(mainWindow->currentSnipeRow(), rowOf(m_chosen));
    standin().clearLog();
    {
        QuestionAnswerer boxes(QMessageBox::Yes);
        mainWindow->deleteChosenSnipe();
        waitForControls(requests.remove);
        ASSERT_EQ(boxes.texts().size(), 1);
    }
    const std::vector<std::string> queries = queriesAfterLogin();
    ASSERT_FALSE(queries.empty());
    EXPECT_EQ(queries[0], "ditemid=" + m_chosen + kTail);

    // The chosen snipe deleted elsewhere: nothing is chosen, and "Delete" and "Edit" do
    // nothing rather than act on the snipe that took its row.
    const std::string next = mainWindow->snipeTable().cell(ColItemId, 1);
    ASSERT_FALSE(next.empty());
    mainWindow->selectRow(1);
    deleteElsewhere(next);
    refreshFromService();
    standin().clearLog();
    EXPECT_EQ(mainWindow->currentSnipeRow(), 0);
    QuestionAnswerer boxes(QMessageBox::Yes);
    mainWindow->deleteChosenSnipe();
    bool dialogOpened = false;
    QTimer::singleShot(50, [&] {
        dialogOpened = editDialog->isVisible();
        editDialog->reject();
    });
    mainWindow->editChosenSnipe();
    QTest::qWait(100);
    EXPECT_FALSE(dialogOpened);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join("|").toStdString();
    EXPECT_EQ(requests.remove.load(), 0);
    EXPECT_TRUE(apiQueries().empty());
}

// The grid's menu waits for the user while the table is rebuilt under it: its "Delete" asks
// about, and deletes, the snipe it was opened on.
TEST_F(ChosenSnipeTest, TheGridMenuActsOnTheSnipeItWasOpenedOn) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_NO_FATAL_FAILURE(takeFirstTwo());
    QTableView* grid = mainWindow->grid;
    const QPoint onChosen = grid->visualRect(grid->model()->index(1, 0)).center();
    QTimer chooser;
    chooser.setInterval(20);
    bool chosen = false;
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr)
            return;
        chooser.stop();
        deleteElsewhere(m_first);
        refreshFromService();
        standin().clearLog();
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("Delete"))
                menu->setActiveAction(action);
        }
        QTest::keyClick(menu, Qt::Key_Return);
        chosen = true;
    });
    chooser.start();
    QuestionAnswerer boxes(QMessageBox::Yes);
    emit grid->customContextMenuRequested(onChosen);
    ASSERT_TRUE(chosen) << "the menu did not open";
    waitForControls(requests.remove);

    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].startsWith(
        QString::fromStdString("Delete the snipe for item " + m_chosen + "?")))
        << boxes.texts()[0].toStdString();
    const std::vector<std::string> queries = queriesAfterLogin();
    ASSERT_FALSE(queries.empty());
    EXPECT_EQ(queries[0], "ditemid=" + m_chosen + kTail);
}

// An update carries its own values: an "Add" pressed while the update waits for its delete's
// answer neither changes what the update adds nor is dropped; it runs afterwards with the
// values it was pressed with.
TEST_F(ChosenSnipeTest, AnAddPressedDuringAnUpdateRunsAfterItWithItsOwnValues) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    standin().setFault("delete", FaultSetting{"delay", 500, 800, 1});
    mainWindow->selectRow(rowOf(kTelescope));
    QuestionAnswerer boxes(QMessageBox::Yes);
    const bool ran = withEditDialog([this] {
        editDialog->maxBidEdit->setText(QStringLiteral("25.00"));
        editDialog->update();
    });
    ASSERT_TRUE(ran) << "the edit dialog did not open";
    // The delete is on its way; the user types a new snipe and presses "Add".
    QTRY_VERIFY_WITH_TIMEOUT(!apiQueries().empty(), kWait);
    mainWindow->itemIdEdit->setText(QString::fromUtf8(kFreeItem));
    mainWindow->maxBidEdit->setText(QStringLiteral("35.00"));
    mainWindow->addSnipeFromInputRow();
    QTRY_VERIFY_WITH_TIMEOUT(requests.update.load() == 0 && requests.add.load() == 0 &&
                                 mainWindow->addButton->isEnabled(),
                             kWait);

    std::vector<std::string> changes;
    for (const std::string& query : queriesAfterLogin()) {
        if (startsWith(query, "ditemid=") || startsWith(query, "itemid="))
            changes.push_back(query.substr(0, query.find("&snipegroup")));
    }
    EXPECT_EQ(changes,
              (std::vector<std::string>{std::string("ditemid=") + kTelescope + kTail,
                                        std::string("itemid=") + kTelescope + "&maxbid=25.00",
                                        std::string("itemid=") + kFreeItem + "&maxbid=35.00"}));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join("|").toStdString();
    EXPECT_GT(rowOf(kFreeItem), 0);
    EXPECT_EQ(mainWindow->snipeTable().cell(ColMaxBid, rowOf(kTelescope)), "25.00");
}

// The edit dialog opens ready for a new maximum bid, wherever the cursor was left last time.
TEST_F(ChosenSnipeTest, TheEditDialogOpensWithTheMaximumBidChosen) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    mainWindow->selectRow(rowOf(kWatch));
    ASSERT_TRUE(withEditDialog([this] {
        editDialog->commentEdit->setFocus();
        editDialog->reject();
    }));
    QWidget* focused = nullptr;
    QString selected;
    ASSERT_TRUE(withEditDialog([&] {
        focused = editDialog->focusWidget();
        selected = editDialog->maxBidEdit->selectedText();
        editDialog->reject();
    }));
    EXPECT_EQ(focused, editDialog->maxBidEdit);
    EXPECT_FALSE(selected.isEmpty());
    EXPECT_EQ(selected, editDialog->maxBidEdit->text());
}
