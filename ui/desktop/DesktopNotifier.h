#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <deque>

struct StatusChange;

// Tells the desktop that a snipe's status changed, through the freedesktop notification service
// on D-Bus. Every call is asynchronous: with no service on the bus, or no bus at all, nothing is
// shown and nothing waits. Clicking a notification (its "default" action) is reported with the
// snipe's item id; what the window does with it is the window's affair.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    // The program passes the session bus; tests pass a bus of their own.
    explicit DesktopNotifier(const QDBusConnection& bus, QObject* parent = nullptr);

    // One notification for one change. A notification of the same snipe still on the screen is
    // replaced, so the desktop shows each snipe's latest status once.
    void notify(const StatusChange& change);

    // The texts of a change's notification. The body goes to servers that read markup in it
    // with its &, < and > escaped, so a title shows as typed.
    static QString summaryOf(const StatusChange& change);
    static QString bodyOf(const StatusChange& change, bool escapeMarkup);

signals:
    // The user clicked the notification of the snipe of `itemId`.
    void snipeClicked(const QString& itemId);

private slots:
    void actionInvoked(uint id, const QString& actionKey);
    void notificationClosed(uint id, uint reason);

private:
    void send(const StatusChange& change, bool escapeMarkup);
    void remember(uint id, const QString& itemId);

    QDBusConnection m_bus;
    // The snipe of each notification the service gave an id for. A server may tell that a
    // notification closed before it tells that it was clicked, so the ids stay known after
    // closing, the latest kMaxRemembered of them.
    static constexpr std::size_t kMaxRemembered = 256;
    QHash<uint, QString> m_itemOfNotification;
    std::deque<uint> m_rememberedOrder;
    // The notifications still on the screen, which a new one of the same snipe replaces.
    QHash<QString, uint> m_shownOfItem;
};
