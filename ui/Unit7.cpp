#include "Unit7.h"

#include "DesignLayout.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

TForm7* Form7 = nullptr;

namespace {

constexpr int kClientWidth = 426;
constexpr int kClientHeight = 137;
constexpr int kStatusBarHeight = 19;
constexpr int kPanelWidth = 50;

QLabel* addPanel(QWidget* bar) {
    auto* panel = new QLabel(bar);
    panel->setTextFormat(Qt::PlainText);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return panel;
}

} // namespace

TForm7::TForm7(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Vemlo Desktop Manager - Upload Tool"));
    setClientSize(this, kClientWidth, kClientHeight);

    Button1 = new QPushButton(QStringLiteral("Upload"), this);
    Button1->setGeometry(16, 16, 75, 25);
    Button3 = new QPushButton(QStringLiteral("Cancel"), this);
    Button3->setGeometry(335, 16, 75, 25);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(16, 56, 394, 17);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    Label1 = new QLabel(this);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setGeometry(16, 82, 394, 16);

    // The second panel takes what is left of the bar's width, as the last panel of the
    // original status bar did; the first keeps its 50 pixels.
    StatusBar1 = new QWidget(this);
    StatusBar1->setGeometry(0, kClientHeight - kStatusBarHeight, kClientWidth, kStatusBarHeight);
    StatusPanel0 = addPanel(StatusBar1);
    StatusPanel0->setGeometry(0, 0, kPanelWidth, kStatusBarHeight);
    StatusPanel1 = addPanel(StatusBar1);
    StatusPanel1->setGeometry(kPanelWidth, 0, kClientWidth - kPanelWidth, kStatusBarHeight);
}

void TForm7::setStatusText(const QString& text) {
    StatusPanel1->setText(text);
}

QString TForm7::statusText() const {
    return StatusPanel1->text();
}
