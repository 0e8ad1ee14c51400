/*
 * Shows a fixed-size offer window whose texts and buttons are placed once, in the constructor. One
 * button just closes it; the other builds a payment page address from the user name in Form2 and
 * passes it to openUrl. The name is read at the click, so it is the one in the field at that
 * moment.
 */
#include "Unit6.h"

#include "AppFonts.h"
#include "login/Credentials.h"
#include "DesignLayout.h"
#include "LogoImage.h"
#include "OpenUrl.h"
#include "ServiceContacts.h"
#include "service/SubscriptionPage.h"
#include "Unit2.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TForm6* Form6 = nullptr;

namespace {

// The logo box covers 8 to 169 across, so a heading at 183 clears it by 14 pixels. Without a logo
// the heading moves left to 111.
constexpr int kHeadingLeftBesideLogo = 183;
constexpr int kHeadingLeftWithoutLogo = 111;

} // namespace

TForm6::TForm6(QWidget* parent, const QString& logoPath) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Subscribe to Vemlo Mirror"));
    // Child widgets inherit the dialog's font, so the labels use this one unless they set their
    // own, as Label1 does.
    setFont(designFont(11));
    setClientSize(this, 664, 331);

    Image1 = new QLabel(this);
    Image1->setGeometry(8, 8, 161, 57);
    // The logo is loaded before the heading is made, because the result decides where the heading
    // starts. An empty path falls back to kLogoFileName.
    const bool hasLogo = loadLogo(Image1, logoPath.isEmpty() ? kLogoFileName : logoPath);

    Label1 =
        addLabel(this, QStringLiteral("Get benefits of Vemlo mirror service for only $6/year!"),
                 hasLogo ? kHeadingLeftBesideLogo : kHeadingLeftWithoutLogo, 25);
    Label1->setFont(designFont(16, true));
    // Fitted after the font change, since bold text at 16 needs more room than the dialog's 11.
    fitLabel(Label1);

    // From here the lines stand 19 pixels apart, from 98 down to 231. Another line at 250 would
    // come close to the buttons at 265, so they and the note below them would have to move too.
    Label2 = addLabel(this, QStringLiteral("This is what you get in return: "), 48, 98);
    Label3 = addLabel(this,
                      QStringLiteral("* Fault-tolerant sniping service. Your bid is sent twice, "
                                     "from main and mirror servers."),
                      64, 117);
    Label4 = addLabel(this,
                      QStringLiteral("* No ads in the logged-in area and no \"help Vemlo\" screen "
                                     "to pass when you log in. This screen is also gone."),
                      64, 136);
    Label5 = addLabel(
        this, QStringLiteral("* Vemlo Mirror raises reliability from around 99.5% to 100%. "), 64,
        155);
    Label6 = addLabel(this,
                      QStringLiteral("* Instead of 6 seconds default snipe time, you can also "
                                     "choose 3, 8, 10, 12 or 15 seconds snipes. "),
                      64, 174);
    Label7 = addLabel(this, QStringLiteral("* CSV export / import of your snipes. "), 64, 193);
    Label10 = addLabel(this,
                       QStringLiteral("* Contingency and Multi-Win snipe groups, and other "
                                      "features available to mirror subscribers."),
                       64, 212);
    Label9 = addLabel(this,
                      QStringLiteral("* Finally, mirror service payments is what keeps the whole "
                                     "Vemlo running - please support us."),
                      64, 231);

    Button1 = new QPushButton(QStringLiteral("Not now, continue to my account"), this);
    Button1->setGeometry(135, 265, 185, 25);
    Button2 = new QPushButton(QStringLiteral("Subscribe via PayPal"), this);
    Button2->setGeometry(344, 265, 141, 25);

    // Stands below the buttons, which end at 265 + 25 = 290.
    Label11 = addLabel(this,
                       QStringLiteral("* Every subscription payment is user-initiated. Vemlo will "
                                      "never withdraw money from your account automatically."),
                       64, 296);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

void TForm6::Button1Click() {
    close();
}

void TForm6::Button2Click() {
    // Without a Form2 the name is empty and the page is still opened. Typed text passes through
    // limitTypedValue before it becomes part of the address.
    const std::string userName =
        Form2 != nullptr ? limitTypedValue(Form2->Edit1->text().toStdString()) : std::string();
    const std::string address = subscriptionPageUrl(kPaymentHost, kPaymentAccount, userName);
    // The address is already encoded; strict parsing keeps QUrl from changing a byte of it.
    openUrl(QUrl::fromEncoded(QByteArray::fromStdString(address), QUrl::StrictMode));
}
