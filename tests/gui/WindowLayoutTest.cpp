/*
 * Builds the secondary windows on their own, without a main window, and checks how they look. One
 * parameterised test takes a factory per window, shows the result and measures its captions and
 * controls against the client area. The tests after it pin exact positions, texts and list entries
 * for the edit, settings and upload windows. Text widths depend on the application font, which the
 * last test checks, so a failure there can explain clipped captions elsewhere.
 */
#include "TempFolderPaths.h"
#include "desktop/AppFonts.h"
#include "desktop/NullSecretStore.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/BackupUploadDialog.h"
#include "dialogs/EditSnipeDialog.h"
#include "dialogs/LoginDialog.h"
#include "dialogs/PreferencesDialog.h"
#include "dialogs/SubscriptionDialog.h"
#include "net/Endpoints.h"
#include "operations/Session.h"
#include "table/SnipeTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// What a dialog shown on its own needs of the program.
struct StandaloneParts {
    Session session;
    SnipeTable table;
};

// The name becomes part of the test's name. The factory returns the window unshown and gets its
// folder and parts from the test, so nothing carries over from one case to the next.
struct WindowCase {
    const char* name;
    std::function<std::unique_ptr<QWidget>(const TempFolder&, StandaloneParts&)> make;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WindowCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const WindowCase& c, std::ostream* out) {
    *out << c.name;
}

class EverySecondaryWindow : public ::testing::TestWithParam<WindowCase> {};

// Room a push button's frame and margins take beside its caption.
constexpr int kButtonMargins = 8;

} // namespace

// With the Tahoma work-alike, every caption fits its control and every control lies inside the
// window's client area: nothing is cut off.
TEST_P(EverySecondaryWindow, NoCaptionIsClipped) {
    // Folder and parts are declared before the window because locals are destroyed in reverse
    // order: the window goes first, while the session and table it was built from still exist.
    TempFolder folder;
    StandaloneParts parts;
    std::unique_ptr<QWidget> window = GetParam().make(folder, parts);
    // Shown before measuring, since showing can change a caption: the upload tool's "Cancel" turns
    // into "Close".
    window->show();
    // rect() starts at (0, 0) in the window's own coordinates, the same ones in which its direct
    // children report their geometry.
    const QRect client = window->rect();

    for (QLabel* label : window->findChildren<QLabel*>()) {
        // isVisibleTo() asks whether the label shows whenever the window does, so labels that are
        // deliberately hidden are passed over along with empty ones.
        if (label->text().isEmpty() || !label->isVisibleTo(window.get()))
            continue;
        SCOPED_TRACE(label->text().toStdString());
        // The width has to hold the whole text, whereas the height only has to hold one line of
        // the label's font.
        EXPECT_GE(label->width(), label->sizeHint().width());
        EXPECT_GE(label->height(), label->fontMetrics().height());
        EXPECT_TRUE(client.contains(label->geometry())) << "inside the window";
    }
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        SCOPED_TRACE(button->text().toStdString());
        // Measured from the caption and not from the size hint: a text 40 pixels wide needs a
        // button of at least 48.
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + kButtonMargins,
                  button->width());
        EXPECT_TRUE(client.contains(button->geometry()));
    }
    for (QCheckBox* box : window->findChildren<QCheckBox*>()) {
        SCOPED_TRACE(box->text().toStdString());
        // A check box's size hint covers the indicator, the gap and the text together.
        EXPECT_LE(box->sizeHint().width(), box->width());
        EXPECT_TRUE(client.contains(box->geometry()));
    }
    // Only the position is checked here; the width of the entries is not.
    for (QComboBox* box : window->findChildren<QComboBox*>())
        EXPECT_TRUE(client.contains(box->geometry()));
    for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
        // findChildren() also descends into other controls, such as the line edit inside an
        // editable combo box. The geometry of such an edit is relative to its own parent and
        // cannot be compared with the window's rectangle.
        if (edit->parent() == window.get()) {
            EXPECT_TRUE(client.contains(edit->geometry()));
        }
    }
}

// The last argument names each run after its case, as in NoCaptionIsClipped/About. GoogleTest
// needs these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Windows, EverySecondaryWindow,
    ::testing::Values(
        WindowCase{
            "Credentials",
            [](const TempFolder& folder, StandaloneParts& parts) -> std::unique_ptr<QWidget> {
                // The lambda's declared return type is what lets a factory hand back its own
                // dialog class as a unique_ptr to QWidget.
                auto dialog = std::make_unique<LoginDialog>(parts.session.account);
                dialog->setCredentialsPath(folder.path("vemlo.ini"));
                dialog->setSecretStore(std::make_unique<NullSecretStore>());
                return dialog;
            }},
        WindowCase{"About",
                   [](const TempFolder& folder, StandaloneParts&) -> std::unique_ptr<QWidget> {
                       // Nothing has been written to the folder, so this path names a file that
                       // does not exist.
                       return std::make_unique<AboutDialog>(nullptr,
                                                            qpath(folder, "vemlo_logo.tif"));
                   }},
        WindowCase{"EditSnipe",
                   [](const TempFolder&, StandaloneParts& parts) -> std::unique_ptr<QWidget> {
                       return std::make_unique<EditSnipeDialog>(parts.session.account, parts.table);
                   }},
        WindowCase{"Preferences",
                   [](const TempFolder&, StandaloneParts& parts) -> std::unique_ptr<QWidget> {
                       return std::make_unique<PreferencesDialog>(parts.session.prices,
                                                                  parts.session.desktop);
                   }},
        WindowCase{"SubscriptionWithoutLogo",
                   [](const TempFolder& folder, StandaloneParts&) -> std::unique_ptr<QWidget> {
                       return std::make_unique<SubscriptionDialog>(nullptr,
                                                                   qpath(folder, "vemlo_logo.tif"));
                   }},
        WindowCase{"SubscriptionWithLogo",
                   [](const TempFolder& folder, StandaloneParts&) -> std::unique_ptr<QWidget> {
                       // Written before the dialog is constructed, so the file is already there
                       // when the path is handed over. This case differs from the one above only
                       // in the file's presence.
                       folder.write("vemlo_logo.tif", "not a picture, but there");
                       return std::make_unique<SubscriptionDialog>(nullptr,
                                                                   qpath(folder, "vemlo_logo.tif"));
                   }},
        WindowCase{"UploadTool",
                   [](const TempFolder&, StandaloneParts& parts) -> std::unique_ptr<QWidget> {
                       auto tool = std::make_unique<BackupUploadDialog>(parts.session.account,
                                                                        productionEndpoints());
                       // The measuring loop passes over labels without text, hence these long
                       // strings. The endpoints are merely handed over: no case presses "Upload".
                       tool->linesLabel->setText("100000 of 100000");
                       tool->setStatusText("Canceling upload, please wait...");
                       return tool;
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// Pins the layout to the pixel, so moving or resizing a control means changing the numbers here as
// well. The dialog is neither shown nor given a snipe, so the texts are those it is constructed
// with.
TEST(EditSnipeWindow, HasTheDesignedLayout) {
    Session session;
    SnipeTable table;
    EditSnipeDialog dialog(session.account, table);
    EXPECT_EQ(dialog.windowTitle(), "Edit your snipe");
    EXPECT_EQ(dialog.size(), QSize(408, 192));

    struct Caption {
        QLabel* label;
        QPoint place;
        const char* text;
    };
    for (const Caption& c :
         std::vector<Caption>{{dialog.itemIdLabel, {16, 24}, "Item ID:"},
                              {dialog.maxBidLabel, {16, 51}, "Maximum Bid:"},
                              {dialog.groupLabel, {16, 78}, "Group:"},
                              {dialog.mainOffsetLabel, {16, 107}, "Offset (Main):"},
                              {dialog.mirrorOffsetLabel, {16, 134}, "Offset (Mirror):"},
                              {dialog.commentLabel, {16, 161}, "Comment:"}}) {
        // Captions are compared by their top-left corner only; their sizes are left to the
        // clipping test.
        EXPECT_EQ(c.label->pos(), c.place) << c.text;
        EXPECT_EQ(c.label->text(), c.text);
    }
    struct Field {
        QWidget* widget;
        QRect geometry;
    };
    // Rectangles are x, y, width, height. The right-hand column and the comment field end on the
    // same edge: 240 + 160 and 102 + 298 both give 400, which leaves 8 of the window's 408 pixels.
    for (const Field& f : std::vector<Field>{{dialog.itemIdEdit, {102, 21, 121, 21}},
                                             {dialog.maxBidEdit, {102, 48, 121, 21}},
                                             {dialog.groupList, {102, 75, 121, 21}},
                                             {dialog.mainOffsetList, {102, 104, 121, 21}},
                                             {dialog.mirrorOffsetList, {102, 131, 121, 21}},
                                             {dialog.commentEdit, {102, 160, 298, 21}},
                                             {dialog.timeToEndLabel, {240, 49, 160, 21}},
                                             {dialog.timeToEditLabel, {240, 83, 160, 16}},
                                             {dialog.updateButton, {281, 129, 75, 25}}}) {
        EXPECT_EQ(f.widget->geometry(), f.geometry) << f.widget->objectName().toStdString();
    }
    EXPECT_EQ(dialog.timeToEndHeading->geometry().topLeft(), QPoint(240, 24));
    EXPECT_EQ(dialog.timeToEndHeading->width(), 160);
    EXPECT_EQ(dialog.timeToEndHeading->text(), "Time To End:");
    // alignment() is a set of flags, so the horizontal bit is tested alone and the vertical
    // alignment may be anything.
    for (QLabel* centred : {dialog.timeToEndHeading, dialog.timeToEndLabel, dialog.timeToEditLabel})
        EXPECT_TRUE(centred->alignment() & Qt::AlignHCenter);

    EXPECT_FALSE(dialog.itemIdEdit->isEnabled());
    EXPECT_EQ(dialog.timeToEndLabel->text(), "TimeToEndLabel");
    EXPECT_TRUE(dialog.timeToEndLabel->font().bold());
    // pixelSize() is -1 for a font sized in points, so this also proves that the size was set in
    // pixels.
    EXPECT_EQ(dialog.timeToEndLabel->font().pixelSize(), 13);
    EXPECT_TRUE(dialog.timeToEditLabel->font().bold());
    EXPECT_EQ(dialog.timeToEditLabel->font().pixelSize(), 13);
    EXPECT_EQ(dialog.timeToEditLabel->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(dialog.updateButton->text(), "Update");

    QStringList groups;
    for (int i = 0; i < dialog.groupList->count(); ++i)
        groups << dialog.groupList->itemText(i);
    // "Not grouped" and ten groups; the count and the two ends are checked, not the names between.
    EXPECT_EQ(groups.size(), 11);
    EXPECT_EQ(groups.first(), "Not grouped");
    EXPECT_EQ(groups.last(), "Group 10");
    for (QComboBox* offsets : {dialog.mainOffsetList, dialog.mirrorOffsetList}) {
        QStringList items;
        for (int i = 0; i < offsets->count(); ++i)
            items << offsets->itemText(i);
        // Compared as a whole list, so the order of the offsets counts, and both boxes must offer
        // the same six.
        EXPECT_EQ(items, QStringList({"3", "6", "8", "10", "12", "15"}));
    }
    // With no free typing, a value can only come from the entries.
    for (QComboBox* box : {dialog.groupList, dialog.mainOffsetList, dialog.mirrorOffsetList})
        EXPECT_FALSE(box->isEditable());
}

TEST(PreferencesWindow, OffersTheTenIntervalsWithVariableSelected) {
    PriceCycle prices;
    DesktopPreferences desktop;
    PreferencesDialog preferences(prices, desktop);
    EXPECT_EQ(preferences.windowTitle(), "Settings");
    EXPECT_EQ(preferences.size(), QSize(272, 174));
    // The trailing space is part of the caption.
    EXPECT_EQ(preferences.intervalLabel->text(), "Price refresh interval: ");
    const QStringList expected = {
        "Variable (default)", "2 seconds", "5 seconds",  "15 seconds", "30 seconds",
        "1 minute",           "5 minutes", "15 minutes", "1 hour",     "1 day"};
    QStringList items;
    for (int i = 0; i < preferences.intervalList->count(); ++i)
        items << preferences.intervalList->itemText(i);
    // The order matters as much as the texts, because the check below identifies "Variable
    // (default)" by index 0.
    EXPECT_EQ(items, expected);
    EXPECT_EQ(preferences.intervalList->currentIndex(), 0);
    EXPECT_FALSE(preferences.intervalList->isEditable());
    EXPECT_EQ(preferences.okButton->text(), "OK");
    // The label sits left of the list without overlapping it.
    EXPECT_LE(preferences.intervalLabel->geometry().right(), preferences.intervalList->x());
}

TEST(UploadToolWindow, HasItsControlsAndATwoPanelStatusBar) {
    Account account;
    BackupUploadDialog tool(account, productionEndpoints());
    // The design's caption; every showing turns it into "Close", the idle window's.
    EXPECT_EQ(tool.closeCancelButton->text(), "Cancel");
    // The assertions before and after this call expect different captions on the same button, so
    // it cannot be moved.
    tool.show();
    EXPECT_EQ(tool.windowTitle(), "Vemlo Desktop Manager - Upload Tool");
    EXPECT_EQ(tool.size(), QSize(426, 137));
    EXPECT_EQ(tool.uploadButton->text(), "Upload");
    EXPECT_EQ(tool.closeCancelButton->text(), "Close");
    EXPECT_EQ(tool.progressBar->value(), 0);
    EXPECT_TRUE(tool.linesLabel->text().isEmpty());
    // The status bar fills the bottom of the 426 by 137 window: 118 + 19 = 137. The panels are
    // placed relative to it, and their widths, 50 and 376, add up to 426.
    EXPECT_EQ(tool.statusArea->geometry(), QRect(0, 118, 426, 19));
    EXPECT_EQ(tool.blankStatusPanel->geometry(), QRect(0, 0, 50, 19));
    EXPECT_EQ(tool.statusTextPanel->geometry(), QRect(50, 0, 376, 19));

    // Outside text is shown as it is, never as markup.
    tool.setStatusText("<b>bold</b>");
    // Reading the text back is not enough: a label that renders markup returns the same string.
    // The format checks below are what rule that out.
    EXPECT_EQ(tool.statusText(), "<b>bold</b>");
    EXPECT_EQ(tool.statusTextPanel->textFormat(), Qt::PlainText);
    EXPECT_EQ(tool.linesLabel->textFormat(), Qt::PlainText);
}

TEST(ApplicationFont, IsTahomaAtEightPoints) {
    // Either the font file or an installed family will do. With neither, the test is skipped,
    // since the font matched would say nothing about the program.
    if (!QFile::exists("/usr/share/wine/fonts/tahoma.ttf") &&
        !QFontDatabase::families().contains("Tahoma"))
        GTEST_SKIP() << "no Tahoma and no work-alike installed (fonts-wine)";
    const QFont font = QApplication::font();
    // QFontInfo reports the font that was actually matched; QFont would only repeat the family
    // that was asked for.
    EXPECT_EQ(QFontInfo(font).family(), "Tahoma");
    EXPECT_EQ(font.pointSize(), 8);
    const QFont bold = designFont(13, true);
    EXPECT_EQ(QFontInfo(bold).family(), "Tahoma");
    EXPECT_TRUE(QFontInfo(bold).bold());
    EXPECT_EQ(QFontInfo(bold).pixelSize(), 13);
}
