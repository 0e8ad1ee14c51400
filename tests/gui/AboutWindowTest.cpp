/*
 * Checks the About dialog's layout and texts, the mail link behind its support address, and what
 * its logo box shows. The fixture swaps the program's URL opener for one that records each URL, so
 * a click on the address can be checked without starting a mail program. Each test builds its own
 * dialog from the path of a logo file, and what stands at that path, if anything, decides what the
 * box shows.
 */
#include "LogoFiles.h"
#include "desktop/OpenUrl.h"
#include "dialogs/AboutDialog.h"
#include "widgets/LogoImage.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class AboutWindow : public ::testing::Test {
protected:
    // The opener captures this fixture, so TearDown has to take it out again; left in place, it
    // would write to a destroyed m_opened.
    void SetUp() override {
        setUrlOpener([this](const QUrl& url) {
            m_opened.push_back(url);
            return true;
        });
    }
    void TearDown() override { setUrlOpener({}); }

    TempFolder m_folder;
    std::vector<QUrl> m_opened;
};

} // namespace

TEST_F(AboutWindow, ShowsNameVersionAndSupportAtTheirPlaces) {
    AboutDialog about(nullptr, qpath(m_folder, "vemlo_logo.tif"));
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_EQ(about.size(), QSize(306, 211));
    EXPECT_EQ(about.font().pixelSize(), 11);
    struct Placed {
        QLabel* label;
        QPoint place;
        QString text;
    };
    const std::vector<Placed> labels = {
        {about.nameLabel, {96, 85}, "Vemlo Desktop Manager"},
        {about.versionLabel, {121, 104}, "Version 2.1.0"},
        {about.copyrightLabel, {72, 123}, about.copyrightLabel->text()},
        {about.supportAddressLabel, {114, 142}, "support@vemlo.example"},
    };
    for (const Placed& p : labels) {
        EXPECT_EQ(p.label->pos(), p.place) << p.text.toStdString();
        EXPECT_EQ(p.label->text(), p.text);
    }
    EXPECT_FALSE(about.copyrightLabel->text().isEmpty());
    EXPECT_TRUE(about.supportAddressLabel->font().underline());
    EXPECT_EQ(about.logo->geometry(), QRect(72, 8, 161, 57));
    EXPECT_EQ(about.closeButton->geometry(), QRect(121, 169, 75, 25));
    EXPECT_EQ(about.closeButton->text(), "Close");
}

TEST_F(AboutWindow, ClickingTheSupportAddressWritesToSupport) {
    AboutDialog about(nullptr, qpath(m_folder, "vemlo_logo.tif"));
    about.show();
    QTest::mouseClick(about.supportAddressLabel, Qt::LeftButton);
    // Stops the test when nothing was opened, since reading m_opened[0] from an empty vector is
    // undefined.
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0].scheme(), "mailto");
    EXPECT_EQ(m_opened[0].path(), "support@vemlo.example");
    EXPECT_EQ(m_opened[0].query(QUrl::FullyDecoded), "subject=Vemlo Desktop Manager question");

    about.closeButton->click();
    EXPECT_FALSE(about.isVisible());
}

TEST_F(AboutWindow, TheLogoIsShownWhenItIsAPictureAndTheProgramsIconWhenThereIsNone) {
    // Both sides of the later comparison are converted to this format, because images of different
    // formats can compare unequal even when they look the same.
    const QImage icon =
        QImage(kProgramIconResource).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(icon.size(), QSize(48, 48)) << "the icon is compiled into the window library";
    enum class Shown { Nothing, Logo, Icon };
    struct Case {
        const char* name;
        int logo; // 0 none, 1 picture, 2 broken file
        Shown shown;
    };
    // A broken file is not treated like a missing one: the box stays empty and the icon does not
    // stand in.
    for (const Case& c : std::vector<Case>{{"none", 0, Shown::Icon},
                                           {"picture", 1, Shown::Logo},
                                           {"broken", 2, Shown::Nothing}}) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        if (c.logo == 1)
            writeTiffLogo(folder, QSize(300, 100)); // larger than its box: drawn unscaled
        if (c.logo == 2)
            writeBrokenLogo(folder);
        AboutDialog about(nullptr, qpath(folder, "vemlo_logo.tif"));
        about.show();
        EXPECT_TRUE(about.isVisible());
        EXPECT_EQ(about.logo->geometry(), QRect(72, 8, 161, 57));
        const QPixmap logo = about.logo->pixmap();
        EXPECT_EQ(logo.isNull(), c.shown == Shown::Nothing);
        EXPECT_FALSE(about.logo->hasScaledContents());
        const QImage shot = about.logo->grab().toImage();
        if (c.shown == Shown::Logo) {
            EXPECT_EQ(logo.size(), QSize(300, 100));
            // The top-left pixel of the box is the picture's own.
            EXPECT_EQ(shot.pixelColor(0, 0), QColor(200, 30, 30));
        }
        if (c.shown == Shown::Icon) {
            EXPECT_EQ(logo.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), icon);
            // Centred in the box at its own size: the box's middle is the icon's middle, and
            // the box's corner is the window behind it.
            const QPoint offset((161 - 48) / 2, (57 - 48) / 2);
            // The offset is (56, 4), as 113 / 2 and 9 / 2 round down, so the pixel compared is
            // (80, 28) of the box.
            EXPECT_EQ(shot.pixelColor(offset + QPoint(24, 24)), icon.pixelColor(24, 24));
            EXPECT_EQ(shot.pixelColor(0, 0), about.palette().color(QPalette::Window));
        }
    }
}
