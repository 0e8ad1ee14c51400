#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

// A notification service of the test's own: it answers the freedesktop notification calls on
// the bus it is registered on, records every Notify it receives, and clicks or closes
// notifications as a user would, by sending the service's signals.
class RecordingNotificationService : public QDBusVirtualObject {
public:
    struct Notification {
        uint id = 0;
        QString appName;
        uint replacesId = 0;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
    };

    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kInterface = "org.freedesktop.Notifications";

    explicit RecordingNotificationService(QDBusConnection bus) : m_bus(std::move(bus)) {}
    ~RecordingNotificationService() override { unregister(); }

    // Takes the service's name on the bus; false when it could not.
    bool registerOnBus() {
        if (!m_bus.registerVirtualObject(QString::fromLatin1(kPath), this))
            return false;
        m_registered = m_bus.registerService(QString::fromLatin1(kService));
        return m_registered;
    }
    void unregister() {
        if (!m_registered)
            return;
        m_bus.unregisterService(QString::fromLatin1(kService));
        m_bus.unregisterObject(QString::fromLatin1(kPath));
        m_registered = false;
    }

    // What GetCapabilities answers; "body-markup" tells clients that the body is read as markup.
    void setCapabilities(QStringList capabilities) { m_capabilities = std::move(capabilities); }

    const std::vector<Notification>& notifications() const { return m_notifications; }
    int capabilityQueries() const { return m_capabilityQueries; }
    void clear() { m_notifications.clear(); }

    // The user clicks notification `id`: its action, then its closing, as servers send them.
    void click(uint id, const QString& action = QStringLiteral("default")) {
        emitSignal(QStringLiteral("ActionInvoked"), {QVariant::fromValue(id), action});
        emitSignal(QStringLiteral("NotificationClosed"), {QVariant::fromValue(id), 2u});
    }
    void close(uint id, uint reason = 1) {
        emitSignal(QStringLiteral("NotificationClosed"), {QVariant::fromValue(id), reason});
    }

    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.Notifications\">"
            "<method name=\"GetCapabilities\"><arg type=\"as\" direction=\"out\"/></method>"
            "<method name=\"Notify\"><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"u\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"as\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"in\"/>"
            "<arg type=\"i\" direction=\"in\"/><arg type=\"u\" direction=\"out\"/></method>"
            "<method name=\"CloseNotification\"><arg type=\"u\" direction=\"in\"/></method>"
            "<method name=\"GetServerInformation\"><arg type=\"s\" direction=\"out\"/>"
            "<arg type=\"s\" direction=\"out\"/><arg type=\"s\" direction=\"out\"/>"
            "<arg type=\"s\" direction=\"out\"/></method>"
            "<signal name=\"NotificationClosed\"><arg type=\"u\"/><arg type=\"u\"/></signal>"
            "<signal name=\"ActionInvoked\"><arg type=\"u\"/><arg type=\"s\"/></signal>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String(kInterface))
            return false;
        const QString member = message.member();
        const QVariantList args = message.arguments();
        if (member == QLatin1String("GetCapabilities")) {
            ++m_capabilityQueries;
            return connection.send(message.createReply(QVariant(m_capabilities)));
        }
        if (member == QLatin1String("GetServerInformation")) {
            return connection.send(message.createReply(
                QVariantList{QStringLiteral("recording service"), QStringLiteral("vemlo tests"),
                             QStringLiteral("1"), QStringLiteral("1.2")}));
        }
        if (member == QLatin1String("Notify") && args.size() == 8) {
            Notification notification;
            notification.appName = args[0].toString();
            notification.replacesId = args[1].toUInt();
            notification.summary = args[3].toString();
            notification.body = args[4].toString();
            notification.actions = args[5].toStringList();
            notification.hints = qdbus_cast<QVariantMap>(args[6]);
            notification.expireTimeout = args[7].toInt();
            notification.id = notification.replacesId != 0 ? notification.replacesId : ++m_lastId;
            m_notifications.push_back(notification);
            return connection.send(message.createReply(QVariant::fromValue(notification.id)));
        }
        if (member == QLatin1String("CloseNotification") && args.size() == 1) {
            close(args[0].toUInt(), 3);
            return connection.send(message.createReply());
        }
        return connection.send(message.createErrorReply(QDBusError::UnknownMethod, member));
    }

private:
    void emitSignal(const QString& name, const QVariantList& args) {
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kPath),
                                                         QString::fromLatin1(kInterface), name);
        signal.setArguments(args);
        m_bus.send(signal);
    }

    QDBusConnection m_bus;
    bool m_registered = false;
    QStringList m_capabilities{QStringLiteral("actions"), QStringLiteral("body"),
                               QStringLiteral("body-markup")};
    std::vector<Notification> m_notifications;
    int m_capabilityQueries = 0;
    uint m_lastId = 0;
};
