#include "base/MemoryReuse.h"
#include "desktop/AppFonts.h"
#include "main/MainWindow.h"
#include "main/ProgramWindows.h"
#include "main/VemloApplication.h"
#include "operations/Session.h"
#include "widgets/ErrorBox.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <exception>

int main(int argc, char** argv) {
    keepFreedMemoryForReuse();
    VemloApplication application(argc, argv);
    application.setApplicationName(QString());
    application.setApplicationDisplayName(QString());
    application.setQuitOnLastWindowClosed(false);
    installApplicationFont();

    try {
        // Created once, in the program's order, and kept until the program ends; only the main
        // window is shown. The session outlives the windows that share it.
        Session session;
        ProgramWindows windows(session);
        MainWindow& mainWindow = windows.mainWindow();

        // The main window starts centred on the desktop.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = mainWindow.frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            mainWindow.move(frame.topLeft());
        }
        mainWindow.show();
        application.exec();
        mainWindow.shutdownWorkers();
        if (!mainWindow.workersStopped()) {
            // A worker that did not end in time must not keep a closed program alive; nothing
            // is left to save, since the snipes live on the service.
            std::_Exit(0);
        }
    } catch (const std::exception& error) {
        showErrorBox(QString::fromUtf8(error.what()));
    } catch (...) {
        showErrorBox(QString());
    }
    return 0;
}
