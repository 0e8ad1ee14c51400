/*
 * Lays out a fixed-size window with the subscription offer and wires its two buttons. The
 * constructor loads the logo first, because the outcome decides where the heading starts, then
 * places the benefit lines, the buttons and the payment note at fixed coordinates. One button
 * closes the window. The other asks the callback given to setTypedUserName for a name, builds the
 * payment address from it and hands that to openUrl, leaving the window open.
 */
#include "dialogs/SubscriptionDialog.h"

#include "desktop/AppFonts.h"
#include "desktop/OpenUrl.h"
#include "dialogs/ServiceContacts.h"
#include "login/Credentials.h"
#include "service/SubscriptionPage.h"
#include "widgets/AccessibleText.h"
#include "widgets/FixedLayout.h"
#include "widgets/LogoImage.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The logo covers x 8 to 168, so a heading at 183 leaves 14 pixels between them; with no logo
// loaded the heading moves left into that space.
constexpr int kHeadingLeftBesideLogo = 183;
constexpr int kHeadingLeftWithoutLogo = 111;

} // namespace

SubscriptionDialog::SubscriptionDialog(QWidget* parent, const QString& logoPath) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Subscribe to Vemlo Mirror"));
    setFont(designFont(11));
    setClientSize(this, 664, 331);

    logo = new QLabel(this);
    logo->setGeometry(8, 8, 161, 57);
    const bool hasLogo = loadLogo(logo, logoPath.isEmpty() ? kLogoFileName : logoPath);

    headingLabel =
        addLabel(this, QStringLiteral("Get benefits of Vemlo mirror service for only $6/year!"),
                 hasLogo ? kHeadingLeftBesideLogo : kHeadingLeftWithoutLogo, 25);
    // addLabel ran while the heading still had the dialog's font, so the label is fitted again
    // once its own font is set; otherwise its size would belong to the old one.
    headingLabel->setFont(designFont(16, true));
    fitLabel(headingLabel);

    introLabel = addLabel(this, QStringLiteral("This is what you get in return: "), 48, 98);
    // The benefits are 19 pixels apart, from y 117 to 231. An eighth would start at 250, only 15
    // pixels above the buttons, so whatever follows would have to move down with it.
    faultToleranceLabel =
        addLabel(this,
                 QStringLiteral("* Fault-tolerant sniping service. Your bid is sent twice, "
                                "from main and mirror servers."),
                 64, 117);
    noAdsLabel =
        addLabel(this,
                 QStringLiteral("* No ads in the logged-in area and no \"help Vemlo\" screen "
                                "to pass when you log in. This screen is also gone."),
                 64, 136);
    reliabilityLabel = addLabel(
        this, QStringLiteral("* Vemlo Mirror raises reliability from around 99.5% to 100%. "), 64,
        155);
    snipeTimesLabel =
        addLabel(this,
                 QStringLiteral("* Instead of 6 seconds default snipe time, you can also "
                                "choose 3, 8, 10, 12 or 15 seconds snipes. "),
                 64, 174);
    csvLabel = addLabel(this, QStringLiteral("* CSV export / import of your snipes. "), 64, 193);
    groupsLabel = addLabel(this,
                           QStringLiteral("* Contingency and Multi-Win snipe groups, and other "
                                          "features available to mirror subscribers."),
                           64, 212);
    supportUsLabel =
        addLabel(this,
                 QStringLiteral("* Finally, mirror service payments is what keeps the whole "
                                "Vemlo running - please support us."),
                 64, 231);

    notNowButton = new QPushButton(QStringLiteral("Not now, continue to my account"), this);
    notNowButton->setGeometry(135, 265, 185, 25);
    subscribeButton = new QPushButton(QStringLiteral("Subscribe via PayPal"), this);
    subscribeButton->setGeometry(344, 265, 141, 25);

    paymentPromiseLabel =
        addLabel(this,
                 QStringLiteral("* Every subscription payment is user-initiated. Vemlo will "
                                "never withdraw money from your account automatically."),
                 64, 296);

    connect(notNowButton, &QPushButton::clicked, this, [this] { continueToAccount(); });
    connect(subscribeButton, &QPushButton::clicked, this, [this] { openPaymentPage(); });
    setUpKeyboardAndAccessibility();
}

void SubscriptionDialog::setUpKeyboardAndAccessibility() {
    describeControl(this, windowTitle(), QStringLiteral("The offer of the mirror service"));
    describeControl(logo, QStringLiteral("Vemlo logo"), QStringLiteral("The Vemlo logo"));
    describeControl(headingLabel, headingLabel->text(), QStringLiteral("The offer"));
    describeControl(introLabel, introLabel->text(), QStringLiteral("Introduces the benefits"));
    // The visible text doubles as the accessible name, so the wording is kept in one place; a
    // benefit added to the constructor must join this list too to be described.
    for (QLabel* benefit : {faultToleranceLabel, noAdsLabel, reliabilityLabel, snipeTimesLabel,
                            csvLabel, groupsLabel, supportUsLabel})
        describeControl(benefit, benefit->text(),
                        QStringLiteral("A benefit of the mirror service"));
    describeControl(paymentPromiseLabel, paymentPromiseLabel->text(),
                    QStringLiteral("How payments are made"));
    describeControl(notNowButton, notNowButton->text(),
                    QStringLiteral("Closes the offer (Enter or Escape)"));
    describeControl(subscribeButton, subscribeButton->text(),
                    QStringLiteral("Opens the payment page in the browser"));
    // Enter keeps to the account, as Escape does; paying is always a choice of its own.
    notNowButton->setDefault(true);
    setTabOrder(notNowButton, subscribeButton);
}

// The function is kept and called at each click on the subscribe button, so it sees the text as it
// stands then; whatever it captures has to live as long as the dialog may call it.
void SubscriptionDialog::setTypedUserName(std::function<std::string()> typedUserName) {
    m_typedUserName = std::move(typedUserName);
}

void SubscriptionDialog::continueToAccount() {
    // For a visible dialog close() ends in reject(), the same way out that Escape takes.
    close();
}

void SubscriptionDialog::openPaymentPage() {
    // Calling an empty std::function would throw, so without a provider the address is built with
    // an empty user name.
    const std::string userName =
        m_typedUserName ? limitTypedValue(m_typedUserName()) : std::string();
    const std::string address = subscriptionPageUrl(kPaymentHost, kPaymentAccount, userName);
    // The address is already encoded; strict parsing keeps QUrl from changing a byte of it.
    openUrl(QUrl::fromEncoded(QByteArray::fromStdString(address), QUrl::StrictMode));
}
