/*
 * Builds the About window at fixed pixel positions and makes a plain label behave as a mail link.
 * The constructor creates the widgets first and then sets up their descriptions, focus and tab
 * order, which need the finished widgets and their texts. Mouse and key events of the address
 * label pass through eventFilter(), which calls mailSupport(); that builds a mailto address and
 * gives it to openUrl(). The Close button takes the other path, through closeClicked().
 */
#include "dialogs/AboutDialog.h"

#include "desktop/AppFonts.h"
#include "desktop/OpenUrl.h"
#include "dialogs/ServiceContacts.h"
#include "widgets/AccessibleText.h"
#include "widgets/FixedLayout.h"
#include "widgets/LogoImage.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

AboutDialog::AboutDialog(QWidget* parent, const QString& logoPath) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About"));
    // Set before the children are made; they inherit it, and the link font below is a copy of it
    // with an underline added.
    setFont(designFont(11));
    setClientSize(this, 306, 211);

    logo = new QLabel(this);
    logo->setGeometry(72, 8, 161, 57);
    // An empty path means the default logo file; if loading fails, the program's icon takes the
    // logo's place.
    if (!loadLogo(logo, logoPath.isEmpty() ? kLogoFileName : logoPath))
        showProgramIcon(logo);

    nameLabel = addLabel(this, QStringLiteral("Vemlo Desktop Manager"), 96, 85);
    versionLabel = addLabel(this, QStringLiteral("Version 2.1.0"), 121, 104);
    copyrightLabel = addLabel(this, QString::fromUtf8(kCopyrightNotice), 72, 123);

    supportAddressLabel = new QLabel(this);
    supportAddressLabel->setTextFormat(Qt::PlainText);
    supportAddressLabel->setText(QString::fromUtf8(kSupportAddress));
    QFont linkFont = font();
    linkFont.setUnderline(true);
    supportAddressLabel->setFont(linkFont);
    // Underlined window text. The label's own colour is blue, but labels are drawn transparent
    // on a themed desktop, so the blue never fills the box: filling it would put dark text on
    // dark blue, which nobody could read.
    QPalette linkPalette = supportAddressLabel->palette();
    // A label draws its text in the WindowText colour, so that role is given the ordinary Text
    // colour.
    linkPalette.setColor(QPalette::WindowText, linkPalette.color(QPalette::Text));
    linkPalette.setColor(QPalette::Window, QColor(0, 0, 255));
    supportAddressLabel->setPalette(linkPalette);
    supportAddressLabel->setAutoFillBackground(false);
    supportAddressLabel->setCursor(Qt::PointingHandCursor);
    supportAddressLabel->move(114, 142);
    fitLabel(supportAddressLabel);
    // A QLabel has no clicked signal, so its events are watched from here.
    supportAddressLabel->installEventFilter(this);

    closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setGeometry(121, 169, 75, 25);
    connect(closeButton, &QPushButton::clicked, this, [this] { closeClicked(); });
    setUpKeyboardAndAccessibility();
}

void AboutDialog::setUpKeyboardAndAccessibility() {
    describeControl(this, windowTitle(), QStringLiteral("About Vemlo Desktop Manager"));
    describeControl(logo, QStringLiteral("Vemlo logo"), QStringLiteral("The Vemlo logo"));
    describeControl(nameLabel, nameLabel->text(), QStringLiteral("The program's name"));
    describeControl(versionLabel, versionLabel->text(), QStringLiteral("The program's version"));
    describeControl(copyrightLabel, copyrightLabel->text(),
                    QStringLiteral("The program's copyright"));
    describeControl(supportAddressLabel, supportAddressLabel->text(),
                    QStringLiteral("Writes a mail to support; Enter or Space opens it"));
    describeControl(closeButton, closeButton->text(),
                    QStringLiteral("Closes the window (Enter or Escape)"));
    // The address is a link: the keyboard reaches it as it reaches the button.
    supportAddressLabel->setFocusPolicy(Qt::StrongFocus);
    // Enter pressed elsewhere in the dialog closes it, and the initial focus on Close keeps a
    // first Enter or Space from opening a mail.
    closeButton->setDefault(true);
    setTabOrder(closeButton, supportAddressLabel);
    closeButton->setFocus(Qt::OtherFocusReason);
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == supportAddressLabel && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // Acts on the release of the left button only; other buttons fall through to the default
        // handling.
        mailSupport();
        return true;
    }
    if (watched == supportAddressLabel && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return is the main key and Enter the one on the keypad. Returning true ends the event
        // here; passed on, Enter would reach the dialog and press its default button, closing the
        // window as well.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            mailSupport();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AboutDialog::mailSupport() {
    // The subject keeps its blanks as typed; QUrl writes them as %20, which mail programs read
    // back as blanks.
    const QString address = QStringLiteral("mailto:") + QString::fromUtf8(kSupportAddress) +
                            QStringLiteral("?subject=") + QString::fromUtf8(kSupportMailSubject);
    // Tolerant mode accepts the unencoded blanks in the subject. The result is ignored, so a mail
    // program that cannot be started brings no message.
    openUrl(QUrl(address, QUrl::TolerantMode));
}

void AboutDialog::closeClicked() {
    close();
}
