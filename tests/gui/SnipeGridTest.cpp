#include "GridCommentHint.h"
#include "OpenUrl.h"
#include "ProgramUnderTest.h"
#include "SnipeTableModel.h"

#include <QHeaderView>
#include <QImage>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <array>

namespace {

struct GridRow {
    const char* itemId;
    const char* highBid;
    const char* maxBid;
    const char* comment;
};

// High bid against maximum bid, as the grid must colour them.
constexpr std::array<GridRow, 6> kRows = {{
    {"1001", "12.50", "10.00", "bid higher?"}, // outbid
    {"1002", "10.00", "10.00", ""},            // equal: not outbid
    {"1003", "", "10.00", ""},                 // no high bid
    {"1004", "1,234.56", "100.00", ""},        // thousands: outbid
    {"1 2\"&3", "12,50", "12.00", ""},         // decimal comma: outbid
    {"1006", "5.00", "", ""},                  // no maximum bid
}};

class SnipeGridTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        IncludeComments.store(true);
        createWindows();
        Form1->resize(1000, 500);
        Form1->show();
        MergedList list;
        for (const GridRow& row : kRows) {
            MergedRow merged;
            merged.cells = {row.itemId, "A title", "Not grouped", row.highBid, row.maxBid, "6", "",
                            "",         ""};
            merged.mainOffset = 6;
            merged.comment = std::string_view(row.comment);
            list.rows.push_back(merged);
        }
        Form1->MResize();
        Form1->snipeTable().rebuild(list);
        Form1->snipeTableModel()->tableReplaced();
        QApplication::processEvents();
    }

    void TearDown() override {
        setUrlOpener({});
        ProgramTest::TearDown();
    }

    // A pixel inside the (empty) "Status (Main)" cell of a table row: the row's background.
    static QColor background(int row) {
        QTableView* grid = Form1->StringGrid1;
        const QRect cell = grid->visualRect(grid->model()->index(row - 1, ColStatusMain));
        const QImage image = grid->viewport()->grab().toImage();
        return image.pixelColor(cell.center());
    }

    static QPoint rowCentre(int row) {
        QTableView* grid = Form1->StringGrid1;
        return grid->visualRect(grid->model()->index(row - 1, ColItemId)).center();
    }
};

} // namespace

TEST_F(SnipeGridTest, RowsAreColouredByHighBidAgainstMaximumBid) {
    const QColor yellow(255, 255, 128);
    const QColor darkYellow(225, 225, 128);
    const QColor white(255, 255, 255);
    const QColor grey(225, 225, 225);
    const std::array<bool, 6> outbid = {true, false, false, true, true, false};
    Form1->StringGrid1->clearSelection();
    for (int row = 1; row <= 6; ++row)
        EXPECT_EQ(background(row), outbid[row - 1] ? yellow : white) << "row " << row;
    for (int row = 1; row <= 6; ++row) {
        Form1->selectRow(row);
        EXPECT_EQ(background(row), outbid[row - 1] ? darkYellow : grey) << "selected row " << row;
        const int other = row == 1 ? 2 : 1;
        EXPECT_EQ(background(other), outbid[other - 1] ? yellow : white) << "row " << other;
    }
}

TEST_F(SnipeGridTest, HeadingIsRaisedInTheButtonFace) {
    QHeaderView* header = Form1->StringGrid1->horizontalHeader();
    const QImage image = header->grab().toImage();
    const int left = header->sectionViewportPosition(ColStatusMain);
    const int right = left + header->sectionSize(ColStatusMain) - 1;
    const int bottom = header->height() - 1;
    const QPalette& colours = header->palette();
    EXPECT_EQ(image.pixel(right - 4, bottom / 2),
              colours.color(QPalette::Active, QPalette::Button).rgb());
    EXPECT_EQ(image.pixel(left + 4, 0), colours.color(QPalette::Active, QPalette::Light).rgb());
    EXPECT_EQ(image.pixel(right - 4, bottom),
              colours.color(QPalette::Active, QPalette::Dark).rgb());
    EXPECT_NE(colours.color(QPalette::Active, QPalette::Button), QColor(255, 255, 255));
}

TEST_F(SnipeGridTest, ClickShowsTheCommentUntilThePointerEntersAgain) {
    QWidget* viewport = Form1->StringGrid1->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, rowCentre(1));
    EXPECT_EQ(Form1->commentHint().hint(), "bid higher?");
    EXPECT_TRUE(Form1->commentHint().hintsOn());

    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(Form1->StringGrid1, &enter);
    EXPECT_FALSE(Form1->commentHint().hintsOn());

    QTest::mouseClick(viewport, Qt::LeftButton, {}, rowCentre(2));
    EXPECT_EQ(Form1->commentHint().hint(), "");
    EXPECT_TRUE(Form1->commentHint().hintsOn());
}

TEST_F(SnipeGridTest, DoubleClickOpensTheItemPageWithTheIdEncoded) {
    std::vector<QByteArray> opened;
    setUrlOpener([&opened](const QUrl& url) {
        opened.push_back(url.toEncoded());
        return true;
    });
    EbaySite.set("cgi.ebay.example");
    // A double click is a press and release, then the double click's own press and release.
    QWidget* viewport = Form1->StringGrid1->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, rowCentre(5));
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, rowCentre(5));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "http://cgi.ebay.example/ws/eBayISAPI.dll?ViewItem&item=1+2%22%263");
}
