// What the window tells the desktop: a notification when a refresh finds that a snipe's status
// changed, the tray icon with the next snipe to end, and the status refresh the preferences may
// ask for, so that the notifications come without a click.

#include "desktop/DesktopNotifier.h"
#include "dialogs/EditSnipeDialog.h"
#include "main/MainWindow.h"
#include "main/MainWindowPrivate.h"
#include "operations/OperationRunner.h"
#include "operations/Session.h"
#include "operations/WindowHandOff.h"
#include "table/NextToEnd.h"
#include "table/SnipeTable.h"
#include "table/StatusRefreshTiming.h"

#include <QApplication>
#include <QDBusConnection>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTimer>

namespace {

// The tray's picture: the program has no icon file, so it draws one.
QIcon trayPicture() {
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x1f, 0x5f, 0xa8));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, 30, 30);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(20);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("V"));
    return QIcon(picture);
}

bool sameLogin(const Login& a, const Login& b) {
    return a.userName == b.userName && a.password == b.password;
}

} // namespace

void MainWindow::setUpNotifications() {
    setNotificationBus(QDBusConnection::sessionBus());
    d->statusRefreshTimer = new QTimer(this);
    d->statusRefreshTimer->setSingleShot(true);
    connect(d->statusRefreshTimer, &QTimer::timeout, this, [this] { checkStatusRefresh(); });
    d->trayTimer = new QTimer(this);
    d->trayTimer->setInterval(1000);
    connect(d->trayTimer, &QTimer::timeout, this, [this] { updateTrayTooltip(); });
    desktopPreferencesChanged();
}

void MainWindow::setNotificationBus(const QDBusConnection& bus) {
    delete d->notifier;
    d->notifier = new DesktopNotifier(bus, this);
    connect(d->notifier, &DesktopNotifier::snipeClicked, this,
            [this](const QString& itemId) { showSnipeOfNotification(itemId.toStdString()); });
}

void MainWindow::desktopPreferencesChanged() {
    showTrayIcon(m_session.desktop.notifications);
    checkStatusRefresh();
}

// ---- Notifications -------------------------------------------------------------------------

void MainWindow::noticeTableRebuilt() {
    // The changes are taken from every rebuild, shown or not: turning the notifications on
    // later must not bring up changes that are long past.
    const std::vector<StatusChange> changes = d->statusWatch.tableRebuilt(snipeTable());
    d->lastRebuild = std::chrono::steady_clock::now();
    checkStatusRefresh();
    if (!m_session.desktop.notifications)
        return;
    for (const StatusChange& change : changes)
        d->notifier->notify(change);
    updateTrayTooltip();
}

void MainWindow::showSnipeOfNotification(const std::string& itemId) {
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
    const int row = snipeTable().rowOfItem(itemId);
    if (row == 0) {
        setStatusPanel(1, QStringLiteral("The snipe for item %1 is no longer in the list.")
                              .arg(QString::fromStdString(itemId)));
        return;
    }
    selectRow(row);
    grid->scrollTo(grid->currentIndex());
}

// ---- The tray icon -------------------------------------------------------------------------

QSystemTrayIcon* MainWindow::trayIcon() const {
    return d->tray;
}

void MainWindow::showTrayIcon(bool shown) {
    if (!shown || !QSystemTrayIcon::isSystemTrayAvailable()) {
        d->trayTimer->stop();
        delete d->tray;
        d->tray = nullptr;
        return;
    }
    if (d->tray == nullptr) {
        d->tray = new QSystemTrayIcon(trayPicture(), this);
        auto* menu = new QMenu(this);
        connect(menu->addAction(QStringLiteral("Show Vemlo Desktop Manager")), &QAction::triggered,
                this, [this] {
                    showNormal();
                    raise();
                    activateWindow();
                });
        d->tray->setContextMenu(menu);
        connect(d->tray, &QObject::destroyed, menu, &QObject::deleteLater);
        connect(d->tray, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason != QSystemTrayIcon::Trigger)
                        return;
                    showNormal();
                    raise();
                    activateWindow();
                });
    }
    updateTrayTooltip();
    d->tray->show();
    d->trayTimer->start();
}

void MainWindow::updateTrayTooltip() {
    if (d->tray == nullptr)
        return;
    const QString text =
        QString::fromStdString(nextToEndText(nextSnipeToEnd(snipeTable(), m_session.clock)));
    if (d->tray->toolTip() != text)
        d->tray->setToolTip(text);
}

// ---- The status refresh of the program's own accord ----------------------------------------

void MainWindow::setStatusRefreshTiming(std::chrono::milliseconds minute,
                                        std::chrono::milliseconds retry) {
    d->refreshMinute = minute;
    d->refreshRetry = retry;
    checkStatusRefresh();
}

bool MainWindow::statusRefreshMayRun() {
    if (m_handOff->isClosing())
        return false;
    // Only a login the service has accepted: a refused one would bring up its error every time.
    if (!d->acceptedLogin || !sameLogin(*d->acceptedLogin, m_session.account.login()))
        return false;
    // Never beside another operation, asked for or under way: it would only wait for it.
    const OperationRequests& asked = m_session.requests;
    if (asked.add.load() || asked.refresh.load() || asked.remove.load() || asked.purge.load() ||
        asked.update.load() || d->operations->runner().isRunning())
        return false;
    // Nor under the edit dialog, whose snipe a rebuild could move, or under a box waiting for
    // the user.
    if (m_dialogs.editSnipe != nullptr && m_dialogs.editSnipe->isVisible())
        return false;
    return QApplication::activeModalWidget() == nullptr;
}

void MainWindow::checkStatusRefresh() {
    using namespace std::chrono;
    if (d->statusRefreshTimer == nullptr)
        return;
    const milliseconds interval = d->refreshMinute * m_session.desktop.statusRefreshMinutes;
    const auto since = duration_cast<milliseconds>(steady_clock::now() - d->lastRebuild);
    const StatusRefreshCheck check =
        ::checkStatusRefresh(since, interval, d->refreshRetry, statusRefreshMayRun());
    if (check.refreshNow)
        requestStatusRefresh();
    if (check.nextCheck > milliseconds(0))
        d->statusRefreshTimer->start(check.nextCheck);
    else
        d->statusRefreshTimer->stop();
}
