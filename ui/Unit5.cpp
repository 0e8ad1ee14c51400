#include "Unit5.h"

#include "DesignLayout.h"
#include "Unit1.h"
#include "prices/RefreshIntervalChoice.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

TForm5* Form5 = nullptr;

TForm5::TForm5(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Settings"));
    setClientSize(this, 272, 114);

    Label1 = addLabel(this, QStringLiteral("Price refresh interval: "), 12, 27);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setEditable(false);
    for (int index = 0; index < kRefreshIntervalChoiceCount; ++index)
        ComboBox1->addItem(QString::fromUtf8(refreshIntervalChoiceText(index)));
    ComboBox1->setCurrentIndex(0);
    ComboBox1->setGeometry(136, 24, 124, 21);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setGeometry(98, 72, 75, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TForm5::Button1Click() {
    const RefreshIntervalChoice choice = refreshIntervalChoice(ComboBox1->currentIndex());
    // The scheduler reads the interval before every second of its wait, so it is written
    // first: a pass that starts meanwhile then already waits the new time.
    PriceRefreshInterval.store(choice.intervalSeconds);
    VariableRefresh.store(choice.variableRefresh);
    hide();
}
