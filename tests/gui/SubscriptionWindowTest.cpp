/*
 * Checks the subscription offer's layout, its wording and the payment address it opens. The
 * fixture swaps the program's URL opener for one that records each address in m_opened, so a click
 * starts no browser and the test can read what would have been opened. The user name travels from
 * the login dialog's edit field through a callback into the offer, and from there, encoded, into
 * the address.
 */
#include "LogoFiles.h"
#include "desktop/NullSecretStore.h"
#include "desktop/OpenUrl.h"
#include "dialogs/LoginDialog.h"
#include "dialogs/SubscriptionDialog.h"
#include "service/Account.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class SubscriptionWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Returning true tells the caller that the address was opened, so the dialog goes on as
        // after a success.
        setUrlOpener([this](const QUrl& url) {
            m_opened.push_back(url);
            return true;
        });
        m_credentials.setSecretStore(std::make_unique<NullSecretStore>());
    }
    // The opener holds a pointer to this fixture, so it must be taken out before the fixture is
    // destroyed; a later call would otherwise write to a dead m_opened.
    void TearDown() override { setUrlOpener({}); }

    TempFolder m_folder;
    Account m_account;
    // Built from m_account, so it has to stay declared after it: members are constructed in this
    // order and destroyed in reverse.
    LoginDialog m_credentials{m_account};
    std::vector<QUrl> m_opened;
};

} // namespace

TEST_F(SubscriptionWindow, TheHeadingMovesLeftWhenThereIsNoLogo) {
    struct Case {
        const char* name;
        int logo; // 0 none, 1 picture, 2 broken file
        int headingLeft;
    };
    // A file that opens but is no picture still counts as there: the heading keeps its place.
    for (const Case& c :
         std::vector<Case>{{"none", 0, 111}, {"picture", 1, 183}, {"broken", 2, 183}}) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that the picture written for one case cannot be found by
        // the next.
        TempFolder folder;
        if (c.logo == 1)
            writeTiffLogo(folder);
        if (c.logo == 2)
            writeBrokenLogo(folder);
        SubscriptionDialog offer(nullptr, qpath(folder, "vemlo_logo.tif"));
        offer.show();
        EXPECT_EQ(offer.headingLabel->pos(), QPoint(c.headingLeft, 25));
        // Only a readable picture gives a pixmap. The broken file leaves it null while the heading
        // still stands at 183, not 111, so the position follows the file's presence and not the
        // picture.
        EXPECT_EQ(offer.logo->pixmap().isNull(), c.logo != 1);
    }
}

TEST_F(SubscriptionWindow, ShowsTheOfferAsWritten) {
    SubscriptionDialog offer(nullptr, qpath(m_folder, "vemlo_logo.tif"));
    // The payment page's user name is the one typed in the login dialog, as the program wires it.
    offer.setTypedUserName([this] { return m_credentials.userNameEdit->text().toStdString(); });
    EXPECT_EQ(offer.windowTitle(), "Subscribe to Vemlo Mirror");
    EXPECT_EQ(offer.size(), QSize(664, 331));
    EXPECT_TRUE(offer.headingLabel->font().bold());
    EXPECT_EQ(offer.headingLabel->font().pixelSize(), 16);
    EXPECT_EQ(offer.headingLabel->text(), "Get benefits of Vemlo mirror service for only $6/year!");
    struct Line {
        QLabel* label;
        QPoint place;
        const char* text;
    };
    // The first eight lines stand 19 pixels apart, from 98 to 231. The last one, at 296, lies
    // below the buttons, which take up rows 265 to 289.
    const std::vector<Line> lines = {
        {offer.introLabel, {48, 98}, "This is what you get in return: "},
        {offer.faultToleranceLabel,
         {64, 117},
         "* Fault-tolerant sniping service. Your bid is sent twice, from main and mirror "
         "servers."},
        {offer.noAdsLabel,
         {64, 136},
         "* No ads in the logged-in area and no \"help Vemlo\" screen to pass when you log in. "
         "This screen is also gone."},
        {offer.reliabilityLabel,
         {64, 155},
         "* Vemlo Mirror raises reliability from around 99.5% to 100%. "},
        {offer.snipeTimesLabel,
         {64, 174},
         "* Instead of 6 seconds default snipe time, you can also choose 3, 8, 10, 12 or 15 "
         "seconds snipes. "},
        {offer.csvLabel, {64, 193}, "* CSV export / import of your snipes. "},
        {offer.groupsLabel,
         {64, 212},
         "* Contingency and Multi-Win snipe groups, and other features available to mirror "
         "subscribers."},
        {offer.supportUsLabel,
         {64, 231},
         "* Finally, mirror service payments is what keeps the whole Vemlo running - please "
         "support us."},
        {offer.paymentPromiseLabel,
         {64, 296},
         "* Every subscription payment is user-initiated. Vemlo will never withdraw money from "
         "your account automatically."},
    };
    for (const Line& line : lines) {
        EXPECT_EQ(line.label->pos(), line.place) << line.text;
        EXPECT_EQ(line.label->text(), QString::fromUtf8(line.text));
        // Plain text keeps Qt from guessing at markup, so the wording appears exactly as given.
        EXPECT_EQ(line.label->textFormat(), Qt::PlainText);
    }
    EXPECT_EQ(offer.notNowButton->geometry(), QRect(135, 265, 185, 25));
    EXPECT_EQ(offer.notNowButton->text(), "Not now, continue to my account");
    EXPECT_EQ(offer.subscribeButton->geometry(), QRect(344, 265, 141, 25));
    EXPECT_EQ(offer.subscribeButton->text(), "Subscribe via PayPal");
}

TEST_F(SubscriptionWindow, SubscribeOpensThePaymentPageForTheTypedNameAndStaysOpen) {
    struct Case {
        QString typed;
        QByteArray itemUser;
    };
    // Characters with a meaning in a query must arrive escaped: left raw, the "&" in "a&b=c#d"
    // would end item_name and the "#" would cut off the rest of the address. A space becomes "+",
    // and a letter outside ASCII becomes its UTF-8 bytes, here %C3%AB. An empty name leaves
    // "from++id739r".
    const std::vector<Case> cases = {
        {"alice", "alice"},
        {"John Smith", "John+Smith"},
        {"a&b=c#d", "a%26b%3Dc%23d"},
        {"", ""},
        {QString::fromUtf8("Zo\xC3\xAB"), "Zo%C3%AB"},
    };
    // One dialog serves all the cases, which shows that the name is read anew at each click and
    // not once when the callback is set.
    SubscriptionDialog offer(nullptr, qpath(m_folder, "vemlo_logo.tif"));
    // The payment page's user name is the one typed in the login dialog, as the program wires it.
    offer.setTypedUserName([this] { return m_credentials.userNameEdit->text().toStdString(); });
    offer.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Emptied for each case, so the size of 1 below means this click opened exactly one page.
        m_opened.clear();
        m_credentials.userNameEdit->setText(c.typed);
        offer.subscribeButton->click();
        ASSERT_EQ(m_opened.size(), 1u);
        const QUrl& page = m_opened[0];
        // Compared in encoded form, since a decoded one could hide a missing escape. The address
        // has nine keys and so eight "&" separators, whatever name was typed.
        EXPECT_EQ(page.toEncoded(),
                  "https://www.paypal.com/cgi-bin/webscr?cmd=_xclick-subscriptions"
                  "&business=payments%40vemlo.example&undefined_quantity=1"
                  "&item_name=Vemlo+1+year+Mirror+Service+payment+from+" +
                      c.itemUser + "+id739r&a3=7.18&p3=1&t3=Y&src=1&currency_code=USD");
        // The user name adds no key of its own to the query.
        EXPECT_EQ(page.query(QUrl::FullyEncoded).count('&'), 8);
        EXPECT_TRUE(offer.isVisible());
    }

    offer.notNowButton->click();
    EXPECT_FALSE(offer.isVisible());
}
