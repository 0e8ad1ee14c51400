#include "Unit3.h"

#include "AppFonts.h"
#include "DesignLayout.h"
#include "LogoImage.h"
#include "OpenUrl.h"
#include "ServiceContacts.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

TForm3* Form3 = nullptr;

TForm3::TForm3(QWidget* parent, const QString& logoPath) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About"));
    setFont(designFont(11));
    setClientSize(this, 306, 211);

    Image1 = new QLabel(this);
    Image1->setGeometry(72, 8, 161, 57);
    loadLogo(Image1, logoPath.isEmpty() ? kLogoFileName : logoPath);

    Label3 = addLabel(this, QStringLiteral("Vemlo Desktop Manager"), 96, 85);
    Label2 = addLabel(this, QStringLiteral("Version 2.1.0"), 121, 104);
    Label1 = addLabel(this, QString::fromUtf8(kCopyrightNotice), 72, 123);

    Label4 = new QLabel(this);
    Label4->setTextFormat(Qt::PlainText);
    Label4->setText(QString::fromUtf8(kSupportAddress));
    QFont linkFont = font();
    linkFont.setUnderline(true);
    Label4->setFont(linkFont);
    // Underlined window text. The label's own colour is blue, but labels are drawn transparent
    // on a themed desktop, so the blue never fills the box: filling it would put dark text on
    // dark blue, which nobody could read.
    QPalette linkPalette = Label4->palette();
    linkPalette.setColor(QPalette::WindowText, linkPalette.color(QPalette::Text));
    linkPalette.setColor(QPalette::Window, QColor(0, 0, 255));
    Label4->setPalette(linkPalette);
    Label4->setAutoFillBackground(false);
    Label4->setCursor(Qt::PointingHandCursor);
    Label4->move(114, 142);
    fitLabel(Label4);
    Label4->installEventFilter(this);

    Button1 = new QPushButton(QStringLiteral("Close"), this);
    Button1->setGeometry(121, 169, 75, 25);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

bool TForm3::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label4 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Label4Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TForm3::Label4Click() {
    // The subject keeps its blanks as typed; QUrl writes them as %20, which mail programs read
    // back as blanks.
    const QString address = QStringLiteral("mailto:") + QString::fromUtf8(kSupportAddress) +
                            QStringLiteral("?subject=") + QString::fromUtf8(kSupportMailSubject);
    openUrl(QUrl(address, QUrl::TolerantMode));
}

void TForm3::Button1Click() {
    close();
}
