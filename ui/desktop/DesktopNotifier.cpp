/*
 * Turns a status change into a desktop notification through a chain of D-Bus replies. The notify()
 * call asks for the server's capabilities, that reply leads to send(), and the reply to send()
 * brings the id that remember() stores. Two maps then link ids and items: one finds the item when
 * a click comes back, the other finds the notification that a newer status should replace. The
 * signals from the bus are matched against these maps, so an id that is not in them changes
 * nothing.
 */
#include "desktop/DesktopNotifier.h"

#include "table/StatusChanges.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");

QString escapedMarkup(QString text) {
    // The ampersand first, or the entities written for the others would be escaped again.
    text.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    // With the ampersand done first, "<b>" ends as "&lt;b&gt;"; done last, it would end as
    // "&amp;lt;b&amp;gt;".
    text.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    text.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return text;
}

// Calls `method` on the service without waiting and hands the reply to `done` on this thread.
template <typename Done>
void callService(QDBusConnection& bus, QObject* context, QDBusMessage call, Done done) {
    // The watcher is a child of the context, so if the context is destroyed first, the watcher
    // goes too and a late reply calls nothing.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, done](QDBusPendingCallWatcher*) {
                         done(*watcher);
                         // Deleted later, not at once, because the watcher is still emitting the
                         // signal that runs this code.
                         watcher->deleteLater();
                     });
}

} // namespace

DesktopNotifier::DesktopNotifier(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus) {
    // The service sends these to everybody; the ids the service gave this program pick ours.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(actionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(notificationClosed(uint, uint)));
}

QString DesktopNotifier::summaryOf(const StatusChange& change) {
    return QStringLiteral("Snipe: ") + QString::fromStdString(change.status);
}

QString DesktopNotifier::bodyOf(const StatusChange& change, bool escapeMarkup) {
    const QString itemId = QString::fromStdString(change.itemId);
    // Both arguments go into one arg() call, which fills the places in a single pass, so a title
    // that itself contains "%2" stays as it is.
    QString body =
        change.title.empty()
            ? QStringLiteral("Item %1").arg(itemId)
            : QStringLiteral("%1\nItem %2").arg(QString::fromStdString(change.title), itemId);
    body += QStringLiteral("\nStatus: ") + QString::fromStdString(change.status);
    return escapeMarkup ? escapedMarkup(body) : body;
}

void DesktopNotifier::notify(const StatusChange& change) {
    // Whether the body is read as markup is the server's to say, and the server may have
    // changed since the last notification; a server that does not say gets the escaped text,
    // which can never turn a title into markup.
    const QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                            QStringLiteral("GetCapabilities"));
    // The change is captured by value, since the caller's object may be gone when the reply
    // arrives.
    callService(m_bus, this, ask, [this, change](QDBusPendingCallWatcher& answer) {
        const QDBusPendingReply<QStringList> capabilities = answer;
        const bool escape =
            capabilities.isError() || capabilities.value().contains(QStringLiteral("body-markup"));
        send(change, escape);
    });
}

void DesktopNotifier::send(const StatusChange& change, bool escapeMarkup) {
    const QString itemId = QString::fromStdString(change.itemId);
    // Zero tells the service to open a new notification; an id tells it to replace that one.
    const uint replaces = m_shownOfItem.value(itemId, 0);
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QVariantMap hints;
    // The actions are a flat list of key and label pairs, and -1 leaves the display time to the
    // server.
    call << QStringLiteral("Vemlo Desktop Manager") << replaces << QString() << summaryOf(change)
         << bodyOf(change, escapeMarkup)
         << QStringList{kDefaultAction, QStringLiteral("Show snipe")} << hints << qint32(-1);
    callService(m_bus, this, call, [this, itemId](QDBusPendingCallWatcher& answer) {
        const QDBusPendingReply<uint> id = answer;
        if (id.isError())
            return;
        remember(id.value(), itemId);
    });
}

void DesktopNotifier::remember(uint id, const QString& itemId) {
    m_shownOfItem.insert(itemId, id);
    // A replacement normally keeps its id, and queuing that id twice would let the first copy drop
    // an entry still in use. With 256 distinct ids held, a 257th drops the one queued first.
    if (!m_itemOfNotification.contains(id))
        m_rememberedOrder.push_back(id);
    m_itemOfNotification.insert(id, itemId);
    while (m_rememberedOrder.size() > kMaxRemembered) {
        m_itemOfNotification.remove(m_rememberedOrder.front());
        m_rememberedOrder.pop_front();
    }
}

void DesktopNotifier::actionInvoked(uint id, const QString& actionKey) {
    const auto found = m_itemOfNotification.constFind(id);
    if (found == m_itemOfNotification.constEnd() || actionKey != kDefaultAction)
        return;
    emit snipeClicked(found.value());
}

void DesktopNotifier::notificationClosed(uint id, uint /*reason*/) {
    const auto found = m_itemOfNotification.constFind(id);
    // Only the item's current notification is cleared: if an item went from id 7 to id 9, a late
    // close of 7 must leave 9 replaceable. The id's own entry stays for a click that follows.
    if (found != m_itemOfNotification.constEnd() && m_shownOfItem.value(found.value()) == id)
        m_shownOfItem.remove(found.value());
}
