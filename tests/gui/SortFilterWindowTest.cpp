// The main window with its grid sorted and filtered: whatever order the rows are shown in and
// whichever the filter hides, what the user does at a row acts on the snipe shown there. The
// program runs against the stand-in over HTTPS; rebuilds are real refreshes after another
// client changed the list.

#include "LoggedInProgram.h"
#include "ModalBoxWatcher.h"
#include "desktop/OpenUrl.h"
#include "dialogs/EditSnipeDialog.h"
#include "grid/GridCommentHint.h"
#include "grid/SnipeSortFilter.h"
#include "service/AddRequest.h"
#include "service/ServiceCommand.h"
#include "table/BidAmount.h"

#include <QAccessible>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace standinScenarios;

namespace {

// Alice's six snipes, listed in this order by the service: end times, high bids and groups whose
// order differs from that of their texts, outbid rows (high bid above the maximum bid) among
// them, and comments.
const std::string kTelescopeId = "120000000001"; // 2 h left, 12.50 of 20.00
const std::string kWatchId = "120000000002";     // 1 day, 1234.56 of 2000.00, "For Dad"
const std::string kPenId = "120000000003";       // 3 h, 8.00 of 5.00: outbid, group 10
const std::string kLensId = "120000000004";      // 1 h, 200.00 of 150.00: outbid, group 2
const std::string kRecordId = "120000000005";    // ended, 15.00 of 10.00: outbid
const std::string kTableId = "120000000006";     // 5 h, 40.00 of 45.00, group 2

std::string scenario() {
    return R"json({
  "items": [
    {"id": "120000000001", "title": "Brass telescope", "endsIn": 7200, "price": "12.50", "bids": 3},
    {"id": "120000000002", "title": "Pocket watch", "endsIn": 86400, "price": "1234.56", "bids": 5},
    {"id": "120000000003", "title": "Fountain pen", "endsIn": 10800, "price": "8.00", "bids": 1},
    {"id": "120000000004", "title": "Camera lens", "endsIn": 3600, "price": "200.00", "bids": 7},
    {"id": "120000000005", "title": "Vinyl record", "endsIn": -3600, "price": "15.00", "bids": 9},
    {"id": "120000000006", "title": "Café table", "endsIn": 18000, "price": "40.00", "bids": 2}
  ],
  "accounts": [
    {"user": "alice", "password": "secret pass&1", "ebaySite": "www.ebay.com",
     "offsetMain": 6, "offsetMirror": 8, "comments": true, "mirror": true,
     "snipes": [
       {"item": "120000000001", "maxBid": "20.00"},
       {"item": "120000000002", "maxBid": "2000.00", "comment": "For Dad"},
       {"item": "120000000003", "maxBid": "5.00", "group": 10},
       {"item": "120000000004", "maxBid": "150.00", "group": 2,
        "comment": "Telescope adapter?"},
       {"item": "120000000005", "maxBid": "10.00"},
       {"item": "120000000006", "maxBid": "45.00", "group": 2}
     ]}
  ]
})json";
}

const std::string kTail = "&application=-vkt210&notags=1";

// One record of a main list answer as the service writes it: not grouped, maximum bid 20.00.
std::string listRecord(const std::string& item, std::int64_t endTime, const std::string& highBid,
                       const std::string& title) {
    std::string record;
    for (const std::string& field :
         {item, std::to_string(endTime), highBid, std::string("20.00"), std::string("N"),
          std::string(), title, std::string("0"), std::string("6"), std::string("6")})
        record += "|#!#|" + field;
    return record + "|#!#|\\n";
}

} // namespace

class SortFilterWindowTest : public LoggedInProgramTest {
protected:
    void SetUp() override {
        LoggedInProgramTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(logIn(scenario()));
        grid = mainWindow->grid;
        order = mainWindow->snipeSortFilter();
    }

    void TearDown() override {
        setUrlOpener({});
        LoggedInProgramTest::TearDown();
    }

    // The item ids in the order the grid shows them.
    std::vector<std::string> shownIds() {
        std::vector<std::string> ids;
        for (int gridRow = 0; gridRow < grid->model()->rowCount(); ++gridRow)
            ids.push_back(grid->model()->index(gridRow, ColItemId).data().toString().toStdString());
        return ids;
    }

    int gridRowOf(const std::string& itemId) { return order->gridRowOf(rowOf(itemId)); }

    // The item id of the snipe the grid's current row shows.
    std::string chosenId() {
        const int row = mainWindow->currentSnipeRow();
        return row > 0 ? mainWindow->snipeTable().cell(ColItemId, row) : std::string();
    }

    QRect cellRect(int gridRow, int column) {
        return grid->visualRect(grid->model()->index(gridRow, column));
    }

    // A pixel of a grid row's background: inside the title cell, right of its short text.
    QColor background(int gridRow) {
        const QRect cell = cellRect(gridRow, ColTitle);
        return grid->viewport()->grab().toImage().pixelColor(cell.right() - 4, cell.center().y());
    }

    void clickHeading(int column) {
        QHeaderView* header = grid->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    // Sorted by high bid, highest first, and filtered to the snipes whose title, id or comment
    // hold a "c", which leaves out only the pen.
    void sortByHighBidAndFilter() {
        mainWindow->sortByHeading(ColHighBid);
        mainWindow->sortByHeading(ColHighBid);
        mainWindow->filterEdit->setText(QStringLiteral("c"));
        ASSERT_EQ(shownIds(),
                  (std::vector<std::string>{kWatchId, kLensId, kTableId, kRecordId, kTelescopeId}));
    }

    void deleteElsewhere(const std::string& itemId) {
        HttpTransport transport(shortOptions(endpoints().caFile));
        const Result<HttpResponse> answer = transport.get(
            composeRequest(endpoints().serviceUrl, ServiceCommand::Delete,
                           Login{kUser, kPasswordEncoded}, deleteRequestValues(itemId)));
        ASSERT_TRUE(answer) << answer.error().message;
        ASSERT_NE(answer->body.find("DELETED"), std::string::npos) << answer->body;
    }

    void refreshFromService() {
        mainWindow->requestStatusRefresh();
        QTRY_VERIFY_WITH_TIMEOUT(requests.refresh.load() == 0 && mainWindow->addButton->isEnabled(),
                                 kWait);
    }

    QTableView* grid = nullptr;
    SnipeSortFilter* order = nullptr;
};

// Clicks on a heading sort by the table's values, reverse the order, and give back the
// service's order; the heading shows which; the chosen snipe stays chosen throughout.
TEST_F(SortFilterWindowTest, HeadingClicksSortReverseAndRestore) {
    // The service lists the snipes by end time.
    const std::vector<std::string> serviceOrder = {kRecordId, kLensId,  kTelescopeId,
                                                   kPenId,    kTableId, kWatchId};
    ASSERT_EQ(shownIds(), serviceOrder);
    mainWindow->selectRow(rowOf(kPenId));
    QHeaderView* header = grid->horizontalHeader();

    // As numbers, not as texts ("1234.56" < "200.00" < "8.00" as texts).
    clickHeading(ColHighBid);
    EXPECT_EQ(shownIds(), (std::vector<std::string>{kPenId, kTelescopeId, kRecordId, kTableId,
                                                    kLensId, kWatchId}));
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), ColHighBid);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(chosenId(), kPenId);
    EXPECT_EQ(grid->currentIndex().row(), 0);

    clickHeading(ColHighBid);
    EXPECT_EQ(shownIds(), (std::vector<std::string>{kWatchId, kLensId, kTableId, kRecordId,
                                                    kTelescopeId, kPenId}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(chosenId(), kPenId);
    EXPECT_EQ(grid->currentIndex().row(), 5);

    clickHeading(ColHighBid);
    EXPECT_EQ(shownIds(), serviceOrder);
    EXPECT_FALSE(header->isSortIndicatorShown());
    EXPECT_EQ(chosenId(), kPenId);
    EXPECT_EQ(grid->currentIndex().row(), 3);

    clickHeading(ColTimeToEnd);
    EXPECT_EQ(shownIds(), serviceOrder);
    EXPECT_EQ(header->sortIndicatorSection(), ColTimeToEnd);
    clickHeading(ColTimeToEnd);
    EXPECT_EQ(shownIds(), (std::vector<std::string>{kWatchId, kTableId, kPenId, kTelescopeId,
                                                    kLensId, kRecordId}));
    // Groups by number: not grouped (0) in the table's order, then 2, 2, and 10.
    clickHeading(ColGroup);
    EXPECT_EQ(shownIds(), (std::vector<std::string>{kRecordId, kTelescopeId, kWatchId, kLensId,
                                                    kTableId, kPenId}));
    EXPECT_EQ(chosenId(), kPenId);
}

// The headings take no focus; the grid's menu sorts by the column it was opened on, as a click
// on that heading does, and the chosen snipe stays chosen.
TEST_F(SortFilterWindowTest, TheGridMenuSortsByTheColumnItWasOpenedOn) {
    mainWindow->selectRow(rowOf(kPenId));
    QString offered;
    for (int pass = 0; pass < 2; ++pass) {
        QTimer chooser;
        chooser.setInterval(10);
        QObject::connect(&chooser, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            chooser.stop();
            for (QAction* action : menu->actions()) {
                if (action->text().startsWith(QStringLiteral("Sort by "))) {
                    offered = action->text();
                    menu->setActiveAction(action);
                }
            }
            QTest::keyClick(menu, Qt::Key_Return);
        });
        chooser.start();
        // On the chosen snipe's High Bid cell, wherever the last sort put it.
        const QModelIndex onChosen = grid->model()->index(grid->currentIndex().row(), ColHighBid);
        emit grid->customContextMenuRequested(grid->visualRect(onChosen).center());
    }
    EXPECT_EQ(offered, QStringLiteral("Sort by High Bid"));
    // Twice: ascending, then descending.
    EXPECT_EQ(order->sortColumn(), ColHighBid);
    EXPECT_EQ(order->sortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(shownIds(), (std::vector<std::string>{kWatchId, kLensId, kTableId, kRecordId,
                                                    kTelescopeId, kPenId}));
    EXPECT_EQ(chosenId(), kPenId);
}

TEST_F(SortFilterWindowTest, OutbidColoursFollowTheirSnipes) {
    const QColor yellow(255, 255, 128);
    const QColor white(255, 255, 255);
    const SnipeTable& table = mainWindow->snipeTable();
    const auto checkColours = [&](const std::vector<bool>& expected) {
        grid->clearSelection();
        grid->setCurrentIndex({});
        ASSERT_EQ(grid->model()->rowCount(), static_cast<int>(expected.size()));
        for (int gridRow = 0; gridRow < grid->model()->rowCount(); ++gridRow) {
            const int row = order->tableRowAt(gridRow);
            SCOPED_TRACE(table.cell(ColItemId, row));
            EXPECT_EQ(isOutbid(table.cell(ColHighBid, row), table.cell(ColMaxBid, row)),
                      expected[static_cast<std::size_t>(gridRow)]);
            EXPECT_EQ(background(gridRow),
                      expected[static_cast<std::size_t>(gridRow)] ? yellow : white);
        }
    };
    // The watch, the lens, the café table, the record, the telescope.
    ASSERT_NO_FATAL_FAILURE(sortByHighBidAndFilter());
    checkColours({false, true, false, true, false});
    // The record, the lens, the telescope, the pen, the café table, the watch.
    mainWindow->filterEdit->clear();
    mainWindow->sortByHeading(ColTimeToEnd);
    checkColours({true, true, false, true, false, false});
}

// The filter narrows by title, item id or comment in any case; clearing it (its clear button,
// Escape) brings every row back, and the chosen snipe with them.
TEST_F(SortFilterWindowTest, TheFilterNarrowsAndClearingItBringsTheRowsBack) {
    QLineEdit* box = mainWindow->filterEdit;
    EXPECT_TRUE(box->isClearButtonEnabled());
    EXPECT_FALSE(box->placeholderText().isEmpty());
    EXPECT_FALSE(box->accessibleName().isEmpty());
    EXPECT_FALSE(box->accessibleDescription().isEmpty());
    mainWindow->sortByHeading(ColTimeToEnd);

    struct Case {
        const char* typed;
        std::vector<std::string> shown;
    };
    for (const Case& c :
         std::vector<Case>{{"TELESCOPE", {kLensId, kTelescopeId}}, // the lens by its comment
                           {"dad", {kWatchId}},
                           {"0000000003", {kPenId}},
                           {"café", {kTableId}},
                           {"camera ADAPTER", {kLensId}},
                           {"nothing like it", {}}}) {
        SCOPED_TRACE(c.typed);
        // Typed as one edit: the test's key clicks only know ASCII.
        box->clear();
        box->insert(QString::fromUtf8(c.typed));
        EXPECT_EQ(shownIds(), c.shown);
    }

    // The chosen snipe hidden by the filter leaves nothing chosen, and is chosen again once the
    // filter shows it.
    box->clear();
    mainWindow->selectRow(rowOf(kWatchId));
    QTest::keyClicks(box, QStringLiteral("telescope"));
    EXPECT_EQ(mainWindow->currentSnipeRow(), 0);
    EXPECT_FALSE(grid->currentIndex().isValid());
    auto* clearButton = box->findChild<QToolButton*>();
    ASSERT_NE(clearButton, nullptr);
    QTest::mouseClick(clearButton, Qt::LeftButton);
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_EQ(shownIds().size(), 6u);
    EXPECT_EQ(chosenId(), kWatchId);
    EXPECT_EQ(grid->currentIndex().row(), 5);

    // Escape empties the box.
    QTest::keyClicks(box, QStringLiteral("pen"));
    EXPECT_EQ(shownIds(), (std::vector<std::string>{kPenId}));
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_EQ(shownIds().size(), 6u);
    EXPECT_EQ(chosenId(), kWatchId);
}

TEST_F(SortFilterWindowTest, CtrlFGoesToTheFilterAndEscapeBackToTheGrid) {
    // The credentials dialog the start brought up, without a remembered login, is put away.
    loginDialog->hide();
    mainWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow));
    grid->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), grid);
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), mainWindow->filterEdit);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("lens"));
    EXPECT_EQ(shownIds(), (std::vector<std::string>{kLensId}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(shownIds().size(), 6u);
    EXPECT_EQ(QApplication::focusWidget(), mainWindow->filterEdit);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), grid);
}

// The filter box takes its height from the top of the grid; the input row, the comment row and
// the window's size are where they were.
TEST_F(SortFilterWindowTest, TheFilterBoxSitsAboveTheGrid) {
    const QRect box = mainWindow->filterEdit->geometry();
    const QRect table = grid->geometry();
    EXPECT_EQ(mainWindow->centralWidget()->size(), QSize(934, 487));
    EXPECT_EQ(box.left(), table.left());
    EXPECT_GT(table.top(), box.bottom());
    EXPECT_LE(table.top() - box.bottom(), 4);
    // Below the comment row, which the account's settings brought.
    ASSERT_TRUE(mainWindow->commentEdit->isVisibleTo(mainWindow));
    EXPECT_GT(box.top(), mainWindow->commentEdit->geometry().bottom());
    EXPECT_EQ(table.bottom(), mainWindow->statusArea->geometry().top() - 7);
}

// Rebuilt while the grid is sorted and filtered, the grid keeps both and its chosen snipe.
TEST_F(SortFilterWindowTest, ARebuildKeepsTheOrderTheFilterAndTheChoice) {
    ASSERT_NO_FATAL_FAILURE(sortByHighBidAndFilter());
    mainWindow->selectRow(rowOf(kTableId));
    ASSERT_EQ(grid->currentIndex().row(), 2);
    ASSERT_NO_FATAL_FAILURE(deleteElsewhere(kWatchId));
    refreshFromService();
    EXPECT_EQ(shownIds(), (std::vector<std::string>{kLensId, kTableId, kRecordId, kTelescopeId}));
    EXPECT_EQ(chosenId(), kTableId);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(mainWindow->filterEdit->text(), "c");
    EXPECT_EQ(order->sortColumn(), ColHighBid);
    EXPECT_EQ(order->sortOrder(), Qt::DescendingOrder);
}

// The clock's pass rewrites every time left while the grid is sorted by it: nothing moves, and
// each row shows its own snipe's time.
TEST_F(SortFilterWindowTest, TheClockPassKeepsTheOrderAndTheChoice) {
    mainWindow->sortByHeading(ColTimeToEnd);
    mainWindow->selectRow(rowOf(kTelescopeId));
    const std::vector<std::string> before = shownIds();
    QSignalSpy layouts(grid->model(), &QAbstractItemModel::layoutAboutToBeChanged);
    // Two and a half hours on: the lens and the telescope have ended.
    clock.setOffset(static_cast<std::int32_t>(clock.localNow() - (clock.now() + 9000)));
    mainWindow->clockPass();
    EXPECT_EQ(layouts.count(), 0);
    EXPECT_EQ(shownIds(), before);
    EXPECT_EQ(chosenId(), kTelescopeId);
    EXPECT_EQ(grid->model()->index(gridRowOf(kTelescopeId), ColTimeToEnd).data().toString(),
              "ENDED");
    EXPECT_EQ(grid->model()->index(gridRowOf(kLensId), ColTimeToEnd).data().toString(), "ENDED");
    EXPECT_NE(grid->model()->index(gridRowOf(kPenId), ColTimeToEnd).data().toString(), "ENDED");
}

// A click shows the comment of the snipe clicked, a double click opens its page.
TEST_F(SortFilterWindowTest, TooltipAndDoubleClickReachTheSnipeShown) {
    std::vector<QByteArray> opened;
    setUrlOpener([&opened](const QUrl& url) {
        opened.push_back(url.toEncoded());
        return true;
    });
    ASSERT_NO_FATAL_FAILURE(sortByHighBidAndFilter());
    // Grid row 1 is the lens.
    const QPoint lens = cellRect(1, ColItemId).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, lens);
    EXPECT_EQ(mainWindow->commentHint().hint(), "Telescope adapter?");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellRect(2, ColItemId).center());
    EXPECT_EQ(mainWindow->commentHint().hint(), "");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellRect(0, ColItemId).center());
    EXPECT_EQ(mainWindow->commentHint().hint(), "For Dad");
    // A double click is a press and release, then the double click's own press and release.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, lens);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, lens);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].endsWith("item=" + QByteArray::fromStdString(kLensId)))
        << opened[0].toStdString();
}

// "Delete" on a sorted and filtered grid deletes the snipe shown at the chosen row, even when
// the table is rebuilt while the question is up.
TEST_F(SortFilterWindowTest, DeleteActsOnTheSnipeShownAfterARebuildUnderTheQuestion) {
    ASSERT_NO_FATAL_FAILURE(sortByHighBidAndFilter());
    grid->setCurrentIndex(grid->model()->index(2, ColTitle)); // the café table, table row 6
    QString asked;
    QTimer answerer;
    answerer.setInterval(20);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        answerer.stop();
        asked = box->text();
        deleteElsewhere(kTelescopeId);
        refreshFromService();
        standin().clearLog();
        box->button(QMessageBox::Yes)->click();
    });
    answerer.start();
    QTest::keyClick(grid, Qt::Key_Delete);
    waitForControls(requests.remove);
    EXPECT_TRUE(asked.startsWith(QString::fromStdString("Delete the snipe for item " + kTableId)))
        << asked.toStdString();
    const std::vector<std::string> queries = queriesAfterLogin();
    ASSERT_FALSE(queries.empty());
    EXPECT_EQ(queries[0], "ditemid=" + kTableId + kTail);
    EXPECT_EQ(shownIds(), (std::vector<std::string>{kWatchId, kLensId, kRecordId}));
}

// The grid's menu, opened on a row of the sorted and filtered grid, deletes the snipe shown
// there; the table is rebuilt while the menu waits.
TEST_F(SortFilterWindowTest, TheGridMenuActsOnTheSnipeShownWhereItOpened) {
    ASSERT_NO_FATAL_FAILURE(sortByHighBidAndFilter());
    const QPoint onRecord = cellRect(3, ColTitle).center();
    bool chosen = false;
    QTimer chooser;
    chooser.setInterval(20);
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr)
            return;
        chooser.stop();
        deleteElsewhere(kWatchId);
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
    emit grid->customContextMenuRequested(onRecord);
    ASSERT_TRUE(chosen) << "the menu did not open";
    waitForControls(requests.remove);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].startsWith(
        QString::fromStdString("Delete the snipe for item " + kRecordId + "?")))
        << boxes.texts()[0].toStdString();
    const std::vector<std::string> queries = queriesAfterLogin();
    ASSERT_FALSE(queries.empty());
    EXPECT_EQ(queries[0], "ditemid=" + kRecordId + kTail);
}

// "Edit" opens the dialog on the snipe shown at the chosen row, and its "Update" changes that
// snipe though the table was rebuilt while the dialog was open.
TEST_F(SortFilterWindowTest, EditActsOnTheSnipeShownAfterARebuildUnderTheDialog) {
    ASSERT_NO_FATAL_FAILURE(sortByHighBidAndFilter());
    mainWindow->selectRow(rowOf(kLensId)); // grid row 1
    std::string shownInDialog;
    bool ran = false;
    QTimer::singleShot(50, [&] {
        if (!editDialog->isVisible())
            return;
        shownInDialog = editDialog->itemIdEdit->text().toStdString();
        deleteElsewhere(kTelescopeId);
        refreshFromService();
        standin().clearLog();
        editDialog->maxBidEdit->setText(QStringLiteral("175.00"));
        editDialog->update();
        ran = true;
    });
    QTest::keyClick(grid, Qt::Key_Return);
    ASSERT_TRUE(ran) << "the edit dialog did not open";
    waitForControls(requests.update);
    EXPECT_EQ(shownInDialog, kLensId);
    const std::vector<std::string> queries = queriesAfterLogin();
    ASSERT_GE(queries.size(), 2u);
    EXPECT_EQ(queries[0], "ditemid=" + kLensId + kTail);
    EXPECT_EQ(queries[1].rfind("itemid=" + kLensId + "&maxbid=175.00&", 0), 0u) << queries[1];
    EXPECT_EQ(mainWindow->snipeTable().cell(ColMaxBid, rowOf(kLensId)), "175.00");
    EXPECT_EQ(chosenId(), kLensId);
}

// The price pass writes the pages' high bids while the grid is sorted by high bid: each lands
// on its own snipe's row, the rows move to their new places, the colours follow, and the
// chosen snipe stays chosen.
TEST_F(ProgramTest, PricePassHighBidsLandOnTheirRowsInASortedGrid) {
    ASSERT_NO_FATAL_FAILURE(startStandin("{}"));
    const std::int64_t end = standin().serviceNow() + 86'400;
    // The service still lists older high bids, highest first: the map, the atlas, the globe.
    const std::string mainList = "OK MAIN LISTED\\n" + listRecord("301", end, "1.00", "Globe") +
                                 listRecord("302", end, "400.00", "Map") +
                                 listRecord("303", end, "60.00", "Atlas");
    ASSERT_TRUE(standin()
                    .loadScenario(R"({"items": [
        {"id": "301", "title": "Globe", "endsIn": 86400, "price": "300.00", "bids": 2},
        {"id": "302", "title": "Map", "endsIn": 86400, "price": "5.00", "bids": 1},
        {"id": "303", "title": "Atlas", "endsIn": 86400, "price": "50.00", "bids": 1}],
      "accounts": [{"user": "alice", "password": "secret pass&1", "mirror": true,
        "snipes": [{"item": "301", "maxBid": "20.00"}, {"item": "302", "maxBid": "20.00"},
                   {"item": "303", "maxBid": "20.00"}],
        "answers": {"mainlist": ")" +
                                  mainList + "\"}}]}")
                    .ok());
    pointAtStandin();
    account.userName.set(kUser);
    account.password.set(kPasswordEncoded);
    // Only the refresh thread's pass runs.
    prices.intervalSeconds.store(86400);
    openProgram();
    loginDialog->hide();
    // Sorted by high bid, highest first, before the list arrives.
    mainWindow->sortByHeading(ColHighBid);
    mainWindow->sortByHeading(ColHighBid);
    QSignalSpy layouts(mainWindow->grid->model(), &QAbstractItemModel::layoutAboutToBeChanged);
    // The rebuild shows the listed bids; the pass after it reads the pages' bids.
    const ModalBoxWatcher boxes;
    mainWindow->requestStatusRefresh();
    QTRY_VERIFY_WITH_TIMEOUT(
        mainWindow->statusPanel(0) == "Done refreshing prices." || !boxes.texts().isEmpty(), kWait);
    ASSERT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(" | ").toStdString();
    QTRY_VERIFY_WITH_TIMEOUT(requests.refresh.load() == 0 && inputRowEnabled(), kWait);

    QTableView* grid = mainWindow->grid;
    std::vector<std::string> shown;
    for (int gridRow = 0; gridRow < grid->model()->rowCount(); ++gridRow) {
        const QModelIndex id = grid->model()->index(gridRow, ColItemId);
        shown.push_back(id.data().toString().toStdString() + " " +
                        id.siblingAtColumn(ColHighBid).data().toString().toStdString());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"301 300.00", "303 50.00", "302 5.00"}));
    EXPECT_GE(layouts.count(), 1);
    // The grid started on its first row, the map's, and the map is still the one chosen.
    EXPECT_EQ(mainWindow->currentSnipeRow(), rowOf("302"));
    EXPECT_EQ(grid->currentIndex().row(), 2);
    // The globe and the atlas are outbid now (above 20.00), the map is not.
    grid->clearSelection();
    grid->setCurrentIndex({});
    const QImage image = grid->viewport()->grab().toImage();
    const auto colourOf = [&](int gridRow) {
        const QRect cell = grid->visualRect(grid->model()->index(gridRow, ColTitle));
        return image.pixelColor(cell.right() - 4, cell.center().y());
    };
    EXPECT_EQ(colourOf(0), QColor(255, 255, 128));
    EXPECT_EQ(colourOf(1), QColor(255, 255, 128));
    EXPECT_EQ(colourOf(2), QColor(255, 255, 255));
}
