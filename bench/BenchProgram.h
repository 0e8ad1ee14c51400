#pragma once

#include "desktop/NullSecretStore.h"
#include "dialogs/LoginDialog.h"
#include "main/MainWindow.h"
#include "main/ProgramWindows.h"
#include "operations/Session.h"
#include "text/UrlCoding.h"

#include "WindowStallProbe.h"

#include <QApplication>
#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <string>

// The program's windows as a benchmark runs them: a session of their own, logged in with the
// login set directly (no keyring), the main window shown and the login dialog it brings up
// hidden again. `prepare` sets what else the benchmark wants of the session before the
// windows exist.
class BenchProgram {
public:
    BenchProgram(const std::string& user, const std::string& password,
                 const std::function<void(Session&)>& prepare = {}) {
        m_session.account.userName.set(UrlEncode(user));
        m_session.account.password.set(UrlEncode(password));
        if (prepare)
            prepare(m_session);
        m_windows =
            std::make_unique<ProgramWindows>(m_session, std::make_unique<NullSecretStore>());
        mainWindow().show();
        // Without a remembered login the login dialog comes up once the window is shown.
        LoginDialog& login = m_windows->loginDialog();
        runEventsUntil([&login] { return login.isVisible(); }, 2000);
        login.hide();
        QApplication::processEvents();
    }

    ~BenchProgram() {
        if (!m_closed)
            close();
    }

    MainWindow& mainWindow() { return m_windows->mainWindow(); }
    Session& session() { return m_session; }

    // Closes the main window as the user does and returns the milliseconds until every worker
    // has ended, or a negative value when they had not after `giveUpMs`.
    double close(int giveUpMs = 120000) {
        m_closed = true;
        QElapsedTimer clock;
        clock.start();
        MainWindow& window = mainWindow();
        window.close();
        // The close posts the end of the program's loops; let them go before joining.
        QApplication::processEvents();
        window.shutdownWorkers();
        while (!window.workersStopped() && clock.elapsed() < giveUpMs)
            window.shutdownWorkers();
        const double ms = clock.nsecsElapsed() / 1e6;
        return window.workersStopped() ? ms : -1.0;
    }

private:
    Session m_session;
    std::unique_ptr<ProgramWindows> m_windows;
    bool m_closed = false;
};
