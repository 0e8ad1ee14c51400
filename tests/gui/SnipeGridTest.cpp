#include "ProgramUnderTest.h"
#include "desktop/OpenUrl.h"
#include "grid/GridCommentHint.h"
#include "grid/SnipeTableModel.h"

#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

struct GridRow {
    const char* itemId;
    const char* highBid;
    const char* maxBid;
    const char* comment;
};

// High bid against maximum bid, as the grid must colour them.
constexpr std::array<GridRow, 6> kRows = {{
    {"1001", "12.50", "10.00", "bid higher?"},         // outbid
    {"1002", "10.00", "10.00", ""},                    // equal: not outbid
    {"1003", "", "10.00", "<b>not bold</b> &amp; co"}, // no high bid
    {"1004", "1,234.56", "100.00", ""},                // thousands: outbid
    {"1 2\"&3", "12,50", "12.00", ""},                 // decimal comma: outbid
    {"1006", "5.00", "", ""},                          // no maximum bid
}};

// Sets the application's colours for as long as it lives: the desktop's colours as a user may have
// them.
class ApplicationPalette {
public:
    explicit ApplicationPalette(std::initializer_list<std::pair<QPalette::ColorRole, QColor>> roles)
        : m_previous(QApplication::palette()) {
        QPalette palette;
        for (const auto& [role, colour] : roles)
            palette.setColor(role, colour);
        QApplication::setPalette(palette);
    }
    ~ApplicationPalette() { QApplication::setPalette(m_previous); }
    ApplicationPalette(const ApplicationPalette&) = delete;
    ApplicationPalette& operator=(const ApplicationPalette&) = delete;

private:
    QPalette m_previous;
};

// True when `pixel` is `from` and `to` mixed in some proportion, as the antialiased edge of a
// glyph drawn in `to` over `from` is: the proportion is read from the channel in which the two
// colours differ most, and every channel must agree with it within two steps of rounding.
bool isBlendOf(const QColor& pixel, const QColor& from, const QColor& to) {
    using Channel = std::array<int, 3>; // the pixel's, from's and to's value
    const std::array<Channel, 3> channels = {{{pixel.red(), from.red(), to.red()},
                                              {pixel.green(), from.green(), to.green()},
                                              {pixel.blue(), from.blue(), to.blue()}}};
    const Channel& widest =
        *std::max_element(channels.begin(), channels.end(), [](const Channel& a, const Channel& b) {
            return std::abs(a[2] - a[1]) < std::abs(b[2] - b[1]);
        });
    const double share =
        std::clamp(double(widest[0] - widest[1]) / double(widest[2] - widest[1]), 0.0, 1.0);
    return std::all_of(channels.begin(), channels.end(), [share](const Channel& c) {
        return std::abs(c[1] + share * (c[2] - c[1]) - c[0]) <= 2.0;
    });
}

// Within two steps of rounding in every channel.
bool isNear(const QColor& pixel, const QColor& colour) {
    return std::abs(pixel.red() - colour.red()) <= 2 &&
           std::abs(pixel.green() - colour.green()) <= 2 &&
           std::abs(pixel.blue() - colour.blue()) <= 2;
}

std::string hex(const QColor& colour) {
    return colour.name().toStdString();
}

// Counts the tooltip requests that reach a widget, so a test knows the tooltip was asked for
// before it looks whether one shows.
class ToolTipRequests : public QObject {
public:
    explicit ToolTipRequests(QWidget* widget) { widget->installEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ToolTip)
            ++m_count;
        return false;
    }

private:
    int m_count = 0;
};

class SnipeGridTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        account.includeComments.store(true);
        openGrid();
    }

    // The main window with the rows above in its grid.
    void openGrid() {
        createWindows();
        mainWindow->resize(1000, 500);
        mainWindow->show();
        MergedList list;
        for (const GridRow& row : kRows) {
            MergedRow merged;
            merged.cells = {row.itemId, "A title", "Not grouped", row.highBid, row.maxBid, "6", "",
                            "",         ""};
            merged.mainOffset = 6;
            merged.comment = std::string_view(row.comment);
            list.rows.push_back(merged);
        }
        mainWindow->layoutControls();
        mainWindow->snipeTable().rebuild(list);
        mainWindow->snipeTableModel()->tableReplaced();
        QApplication::processEvents();
    }

    void TearDown() override {
        setUrlOpener({});
        ProgramTest::TearDown();
    }

    // A pixel inside the (empty) "Status (Main)" cell of a table row: the row's background.
    QColor background(int row) {
        QTableView* grid = mainWindow->grid;
        const QRect cell = grid->visualRect(grid->model()->index(row - 1, ColStatusMain));
        const QImage image = grid->viewport()->grab().toImage();
        return image.pixelColor(cell.center());
    }

    QPoint rowCentre(int row) {
        QTableView* grid = mainWindow->grid;
        return grid->visualRect(grid->model()->index(row - 1, ColItemId)).center();
    }

    // The pointer moves and clicks through the main window, as the user's does, so the grid sees
    // it enter and leave, and Qt's own timer asks for the tooltip once it rests.
    void pointerTo(QPoint inWindow) { QTest::mouseMove(mainWindow->windowHandle(), inWindow); }
    QPoint outsideGrid() {
        return mainWindow->grid->mapTo(mainWindow, QPoint(0, 0)) - QPoint(0, 6);
    }
    void clickAt(QPoint inViewport) {
        const QPoint at = mainWindow->grid->viewport()->mapTo(mainWindow, inViewport);
        pointerTo(at);
        QTest::mouseClick(mainWindow->windowHandle(), Qt::LeftButton, {}, at);
    }

    // Rests the pointer at a point of the grid until Qt has asked the grid for its tooltip.
    void restAt(ToolTipRequests& requests, QPoint inViewport) {
        const int before = requests.count();
        pointerTo(mainWindow->grid->viewport()->mapTo(mainWindow, inViewport));
        ASSERT_TRUE(QTest::qWaitFor([&] { return requests.count() > before; }, 5000))
            << "the pointer rested, but Qt never asked the grid for a tooltip";
    }

    // The tooltip on screen, as its label shows it; nothing when none shows.
    std::optional<std::string> shownTooltip() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* label = qobject_cast<QLabel*>(widget);
            if (label == nullptr || !widget->inherits("QTipLabel") || !label->isVisible())
                continue;
            const bool markup =
                label->textFormat() == Qt::RichText ||
                (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
            if (!markup)
                return label->text().toStdString();
            QTextDocument shown;
            shown.setHtml(label->text());
            return shown.toPlainText().toStdString();
        }
        return std::nullopt;
    }
};

} // namespace

TEST_F(SnipeGridTest, RowsAreColouredByHighBidAgainstMaximumBid) {
    const QColor yellow(255, 255, 128);
    const QColor darkYellow(225, 225, 128);
    const QColor white(255, 255, 255);
    const QColor grey(225, 225, 225);
    const std::array<bool, 6> outbid = {true, false, false, true, true, false};
    mainWindow->grid->clearSelection();
    for (int row = 1; row <= 6; ++row)
        EXPECT_EQ(background(row), outbid[row - 1] ? yellow : white) << "row " << row;
    for (int row = 1; row <= 6; ++row) {
        mainWindow->selectRow(row);
        EXPECT_EQ(background(row), outbid[row - 1] ? darkYellow : grey) << "selected row " << row;
        const int other = row == 1 ? 2 : 1;
        EXPECT_EQ(background(other), outbid[other - 1] ? yellow : white) << "row " << other;
    }
}

TEST_F(SnipeGridTest, HeadingIsRaisedInTheButtonFace) {
    // The desktop's colours, fixed here with every role its own, so a heading painted in any
    // other colour than the button face, its highlight, its shadow and its text shows. Qt keeps
    // the desktop's button highlight and shadow as the palette's Light and Dark.
    const QColor face(212, 208, 200);
    const QColor highlight(250, 250, 240);
    const QColor shadow(128, 128, 120);
    const QColor text(0, 0, 160);
    // Qt hands a new application palette only to widgets made after it while no event loop runs,
    // as here: the program starts again under it.
    closeProgram();
    const ApplicationPalette desktop({
        {QPalette::Button, face},
        {QPalette::Light, highlight},
        {QPalette::Dark, shadow},
        {QPalette::ButtonText, text},
        {QPalette::Window, QColor(230, 231, 232)},
        {QPalette::WindowText, QColor(60, 0, 0)},
        {QPalette::Base, QColor(254, 253, 252)},
        {QPalette::AlternateBase, QColor(244, 243, 242)},
        {QPalette::Text, QColor(0, 60, 0)},
        {QPalette::Midlight, QColor(233, 229, 222)},
        {QPalette::Mid, QColor(170, 166, 160)},
        {QPalette::Shadow, QColor(40, 40, 40)},
        {QPalette::Highlight, QColor(0, 120, 215)},
        {QPalette::HighlightedText, QColor(255, 255, 254)},
    });
    openGrid();

    QHeaderView* header = mainWindow->grid->horizontalHeader();
    const QImage image = header->grab().toImage();
    const int bottom = header->height() - 1;
    int wholePixels = 0;
    for (int column = 0; column < header->count(); ++column) {
        const QString heading = header->model()->headerData(column, Qt::Horizontal).toString();
        SCOPED_TRACE(heading.toStdString());
        const int left = header->sectionViewportPosition(column);
        const int right = left + header->sectionSize(column) - 1;
        ASSERT_LT(left + 4, right);
        // The text starts two pixels in from the top and the left, so the frame's lines and the
        // row of face just inside the top line are never covered by it.
        const auto at = [&image](int x, int y) { return hex(image.pixelColor(x, y)); };
        for (int x = left + 1; x < right; ++x) {
            ASSERT_EQ(at(x, 0), hex(highlight)) << "top, x " << x - left;
            ASSERT_EQ(at(x, 1), hex(face)) << "face, x " << x - left;
            ASSERT_EQ(at(x, bottom), hex(shadow)) << "bottom, x " << x - left;
        }
        for (int y = 1; y < bottom; ++y)
            ASSERT_EQ(at(left, y), hex(highlight)) << "left, y " << y;
        EXPECT_EQ(at(right, 1), hex(shadow)) << "right";

        // The heading's text is drawn in the button text colour: its pixels are the face, the
        // text colour where a glyph covers them whole, and blends of the two at its edges.
        int textPixels = 0;
        std::vector<std::string> strays;
        for (int y = 2; y < bottom; ++y) {
            for (int x = left + 2; x < right; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel == face)
                    continue;
                ++textPixels;
                if (isNear(pixel, text))
                    ++wholePixels;
                else if (!isBlendOf(pixel, face, text))
                    strays.push_back(hex(pixel));
            }
        }
        EXPECT_GT(textPixels, heading.size() * 3);
        EXPECT_TRUE(strays.empty())
            << strays.size() << " pixels of neither, the first " << strays.front();
    }
    // Not every heading has a stem that covers a pixel whole, but the row as a whole has.
    EXPECT_GT(wholePixels, 0);
}

TEST_F(SnipeGridTest, ClickShowsTheCommentUntilThePointerEntersAgain) {
    mainWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow))
        << "tooltips show only in the active window";
    const auto tooltipShows = [this] {
        return QTest::qWaitFor([this] { return shownTooltip().has_value(); }, 5000);
    };
    QWidget* viewport = mainWindow->grid->viewport();
    ToolTipRequests requests(viewport);

    // The pointer comes into the grid, and a click on a row with a comment shows it once the
    // pointer rests.
    pointerTo(outsideGrid());
    pointerTo(viewport->mapTo(mainWindow, rowCentre(1)));
    clickAt(rowCentre(1));
    ASSERT_NO_FATAL_FAILURE(restAt(requests, rowCentre(1) + QPoint(3, 0)));
    EXPECT_TRUE(tooltipShows());
    EXPECT_EQ(shownTooltip(), std::string("bid higher?"));

    // Out of the grid and back in: nothing until the next click.
    pointerTo(outsideGrid());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !shownTooltip().has_value(); }, 5000))
        << "the tooltip stayed after the pointer left the grid";
    pointerTo(viewport->mapTo(mainWindow, rowCentre(1)));
    ASSERT_NO_FATAL_FAILURE(restAt(requests, rowCentre(1) + QPoint(3, 0)));
    EXPECT_EQ(shownTooltip(), std::nullopt);

    // A row without a comment shows nothing; a comment is shown as the text it is, never as
    // markup.
    clickAt(rowCentre(2));
    ASSERT_NO_FATAL_FAILURE(restAt(requests, rowCentre(2) + QPoint(3, 0)));
    EXPECT_EQ(shownTooltip(), std::nullopt);
    clickAt(rowCentre(3));
    ASSERT_NO_FATAL_FAILURE(restAt(requests, rowCentre(3) + QPoint(3, 0)));
    EXPECT_TRUE(tooltipShows());
    EXPECT_EQ(shownTooltip(), std::string(kRows[2].comment));
}

TEST_F(SnipeGridTest, DoubleClickOpensTheItemPageWithTheIdEncoded) {
    std::vector<QByteArray> opened;
    setUrlOpener([&opened](const QUrl& url) {
        opened.push_back(url.toEncoded());
        return true;
    });
    account.ebaySite.set("cgi.ebay.example");
    // A double click is a press and release, then the double click's own press and release.
    QWidget* viewport = mainWindow->grid->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, rowCentre(5));
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, rowCentre(5));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "http://cgi.ebay.example/ws/eBayISAPI.dll?ViewItem&item=1+2%22%263");
}
