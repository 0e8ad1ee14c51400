#pragma once

#include "main/MainWindow.h"
#include "operations/SnipeOperations.h"
#include "service/ServiceCommand.h"
#include "table/StatusChanges.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

class DesktopNotifier;
class QSystemTrayIcon;
class QTimer;

// What the main window keeps besides its controls; shared by the files its code is split into.
struct MainWindow::Private {
    std::unique_ptr<SnipeOperations> operations;
    bool workersStopped = false;
    bool shutdownBegun = false;
    // The login the settings request was sent with, for telling the dialog what became of it.
    Login settingsLogin;
    // The snipe the grid's current row showed before a rebuild, and its column.
    std::string currentItemBeforeRebuild;
    int currentColumnBeforeRebuild = 0;
    // Where the keyboard focus was when the controls were disabled, and where Qt moved it then:
    // when the user has not moved it meanwhile, enabling gives it back.
    QPointer<QWidget> focusBeforeDisable;
    QPointer<QWidget> focusAfterDisable;
    // The login the service last accepted: the status is refreshed unasked only under it.
    std::optional<Login> acceptedLogin;

    // Notifications and the status refresh of the program's own accord; the objects are the
    // window's children.
    StatusWatch statusWatch;
    DesktopNotifier* notifier = nullptr;
    QSystemTrayIcon* tray = nullptr;
    QTimer* trayTimer = nullptr;
    QTimer* statusRefreshTimer = nullptr;
    std::chrono::steady_clock::time_point lastRebuild = std::chrono::steady_clock::now();
    std::chrono::milliseconds refreshMinute{60000};
    std::chrono::milliseconds refreshRetry{5000};
};
