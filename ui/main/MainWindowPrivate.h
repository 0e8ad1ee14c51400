#pragma once

#include "main/MainWindow.h"
#include "operations/SnipeOperations.h"
#include "service/ServiceCommand.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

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
};
