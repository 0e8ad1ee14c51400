/*
 * Builds a fixed-size settings window and carries its choices into two structures owned by the
 * caller. The constructor fills both lists in index order, selects the starting rows and finishes
 * with the accessibility texts and tab order. Nothing is written while the user changes a control;
 * applyChoice turns the selected rows back into values, stores them, hides the window and emits
 * applied(). Both structures are held by reference, so they must outlive the dialog.
 */
#include "dialogs/PreferencesDialog.h"

#include "operations/Session.h"
#include "prices/PriceCycle.h"
#include "prices/RefreshIntervalChoice.h"
#include "table/StatusRefreshTiming.h"
#include "widgets/AccessibleText.h"
#include "widgets/FixedLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

PreferencesDialog::PreferencesDialog(PriceCycle& prices, DesktopPreferences& desktop,
                                     QWidget* parent)
    : QDialog(parent), m_prices(prices), m_desktop(desktop) {
    setWindowTitle(QStringLiteral("Settings"));
    setClientSize(this, 272, 174);

    intervalLabel = addLabel(this, QStringLiteral("Price refresh interval: "), 12, 27);
    intervalList = new QComboBox(this);
    intervalList->setEditable(false);
    // Row numbers are the link between list and values: applyChoice passes the current row
    // straight to refreshIntervalChoice, so sorting the list or inserting an extra row would apply
    // a different interval than the one shown.
    for (int index = 0; index < kRefreshIntervalChoiceCount; ++index)
        intervalList->addItem(QString::fromUtf8(refreshIntervalChoiceText(index)));
    intervalList->setCurrentIndex(0);
    intervalList->setGeometry(136, 24, 124, 21);

    statusRefreshLabel = addLabel(this, QStringLiteral("Refresh status: "), 12, 61);
    statusRefreshList = new QComboBox(this);
    statusRefreshList->setEditable(false);
    for (int index = 0; index < kStatusRefreshChoiceCount; ++index)
        statusRefreshList->addItem(QString::fromUtf8(statusRefreshChoiceText(index)));
    // Minutes are mapped to a row here and back to minutes in applyChoice. The rows must already
    // be in the list: an empty combo box has nothing to select and would later settle on its first
    // item.
    statusRefreshList->setCurrentIndex(statusRefreshChoiceOf(m_desktop.statusRefreshMinutes));
    statusRefreshList->setGeometry(136, 58, 124, 21);
    statusRefreshLabel->setBuddy(statusRefreshList);
    statusRefreshList->setAccessibleName(QStringLiteral("Refresh status"));
    statusRefreshList->setAccessibleDescription(
        QStringLiteral("How often the snipes' status is fetched from Vemlo without being asked, "
                       "once the login has been accepted"));

    notificationsCheck = new QCheckBox(QStringLiteral("Show notifications and tray icon"), this);
    notificationsCheck->setChecked(m_desktop.notifications);
    notificationsCheck->setGeometry(12, 92, 248, 21);
    notificationsCheck->setAccessibleName(QStringLiteral("Show notifications and tray icon"));
    notificationsCheck->setAccessibleDescription(
        QStringLiteral("A desktop notification whenever a snipe's status changes, and an icon "
                       "in the tray telling the next snipe to end"));

    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setGeometry(98, 132, 75, 25);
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
    m_desktop.notifications = notificationsCheck->isChecked();
    m_desktop.statusRefreshMinutes = statusRefreshMinutes(statusRefreshList->currentIndex());
    // Unlike accept(), hide() emits neither accepted() nor finished(), so applied() is the signal
    // to listen for.
    hide();
    // Comes after the writes because the signal carries no values: a directly connected slot runs
    // inside this call and must find the new ones in place.
    emit applied();
}

void PreferencesDialog::setUpKeyboardAndAccessibility() {
    describeControl(this, windowTitle(),
                    QStringLiteral("How often the prices and the status are read again, and "
                                   "whether changes of status are shown on the desktop"));
    describeControl(intervalLabel, QStringLiteral("Price refresh interval label"),
                    QStringLiteral("Names the list beside it"));
    describeControl(intervalList, QStringLiteral("Price refresh interval"),
                    QStringLiteral("How often the prices are read again from eBay, for this "
                                   "run"));
    describeControl(okButton, okButton->text(),
                    QStringLiteral("Applies the choices (Enter); Escape closes the window "
                                   "without applying them"));
    // The label's text stays as it is: a buddy without a mnemonic only ties it to its list.
    intervalLabel->setBuddy(intervalList);
    describeControl(statusRefreshLabel, QStringLiteral("Refresh status label"),
                    QStringLiteral("Names the list beside it"));
    // Each call places its second widget after its first, so the pairs chain from top to bottom
    // and a new control needs its own link in between.
    setTabOrder(intervalList, statusRefreshList);
    setTabOrder(statusRefreshList, notificationsCheck);
    setTabOrder(notificationsCheck, okButton);
}
