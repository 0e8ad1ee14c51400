#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h> // environ, with the GNU extensions the compilers turn on

// A D-Bus session bus of its own: a dbus-daemon started for the test (or benchmark) and ended
// with it, so nothing on the user's own session bus is touched. Its configuration lists no
// service folders, so a call to a name nobody owns fails at once instead of starting whatever
// daemon the machine has installed for it.
class PrivateBus {
public:
    PrivateBus() {
        if (!m_folder.isValid())
            return;
        const QString config = m_folder.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                   "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:dir=" +
                   m_folder.path().toUtf8() +
                   "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                   "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        file.close();
        // Started with posix_spawn rather than QProcess: the thread sanitizer follows a spawn,
        // where QProcess's own way of forking hides the threads' locks from it afterwards.
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return;
        m_output = out[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const std::string configArgument = "--config-file=" + config.toStdString();
        char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>(configArgument.c_str()),
                        const_cast<char*>("--print-address"), const_cast<char*>("--nofork"),
                        nullptr};
        const bool spawned =
            posix_spawnp(&m_daemon, "dbus-daemon", &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (!spawned) {
            m_daemon = 0;
            return;
        }
        // The daemon prints its address once it listens.
        QByteArray line;
        pollfd readable{m_output, POLLIN, 0};
        char buffer[512];
        while (!line.endsWith('\n') && poll(&readable, 1, 5000) == 1) {
            const ssize_t got = read(m_output, buffer, sizeof buffer);
            if (got <= 0)
                break;
            line.append(buffer, got);
        }
        m_address = QString::fromUtf8(line.trimmed());
    }

    ~PrivateBus() {
        for (const QString& name : m_connections)
            QDBusConnection::disconnectFromBus(name);
        if (m_daemon > 0) {
            kill(m_daemon, SIGTERM);
            waitpid(m_daemon, nullptr, 0);
        }
        if (m_output >= 0)
            close(m_output);
    }

    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when the daemon did not start (dbus-daemon missing, say).
    const QString& address() const { return m_address; }

    // A connection of its own to the bus, under `name`; each party (the program, the test's
    // service) takes one, as separate processes would.
    QDBusConnection connect(const QString& name) {
        m_connections << name;
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QTemporaryDir m_folder;
    pid_t m_daemon = 0;
    int m_output = -1;
    QString m_address;
    QStringList m_connections;
};
