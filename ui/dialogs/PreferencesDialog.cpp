#include "dialogs/PreferencesDialog.h"

#include "prices/PriceCycle.h"
#include "prices/RefreshIntervalChoice.h"
#include "widgets/AccessibleText.h"
#include "widgets/FixedLayout.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

PreferencesDialog::PreferencesDialog(PriceCycle& prices, QWidget* parent)
    : QDialog(parent), m_prices(prices) {
    setWindowTitle(QStringLiteral("Settings"));
    setClientSize(this, 272, 114);

    intervalLabel = addLabel(this, QStringLiteral("Price refresh interval: "), 12, 27);
    intervalList = new QComboBox(this);
    intervalList->setEditable(false);
    for (int index = 0; index < kRefreshIntervalChoiceCount; ++index)
        intervalList->addItem(QString::fromUtf8(refreshIntervalChoiceText(index)));
    intervalList->setCurrentIndex(0);
    intervalList->setGeometry(136, 24, 124, 21);

    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setGeometry(98, 72, 75, 25);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, [this] { applyChoice(); });
    setUpKeyboardAndAccessibility();
}

void PreferencesDialog::applyChoice() {
    const RefreshIntervalChoice choice = refreshIntervalChoice(intervalList->currentIndex());
    // The scheduler reads the interval before every second of its wait, so it is written
    // first: a pass that starts meanwhile then already waits the new time.
    m_prices.intervalSeconds.store(choice.intervalSeconds);
    m_prices.variableRefresh.store(choice.variableRefresh);
    hide();
}

void PreferencesDialog::setUpKeyboardAndAccessibility() {
    describeControl(this, windowTitle(), QStringLiteral("How often the prices are read again"));
    describeControl(intervalLabel, QStringLiteral("Price refresh interval label"),
                    QStringLiteral("Names the list beside it"));
    describeControl(intervalList, QStringLiteral("Price refresh interval"),
                    QStringLiteral("How often the prices are read again from eBay, for this "
                                   "run"));
    describeControl(okButton, okButton->text(),
                    QStringLiteral("Applies the interval (Enter); Escape closes the window "
                                   "without applying it"));
    // The label's text stays as it is: a buddy without a mnemonic only ties it to its list.
    intervalLabel->setBuddy(intervalList);
    setTabOrder(intervalList, okButton);
}
