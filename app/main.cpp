#include "AppFonts.h"
#include "ErrorBox.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit5.h"
#include "Unit6.h"
#include "Unit7.h"
#include "VemloApplication.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <exception>

int main(int argc, char** argv) {
    VemloApplication application(argc, argv);
    application.setApplicationName(QString());
    application.setApplicationDisplayName(QString());
    application.setQuitOnLastWindowClosed(false);
    installApplicationFont();

    try {
        // Created once, in this order, and kept until the program ends; only the main window
        // is shown.
        TForm1 mainWindow;
        Form1 = &mainWindow;
        TForm2 credentials(&mainWindow);
        Form2 = &credentials;
        TForm3 about(&mainWindow);
        Form3 = &about;
        TForm4 editDialog(&mainWindow);
        Form4 = &editDialog;
        TForm5 preferences(&mainWindow);
        Form5 = &preferences;
        TForm6 subscription;
        Form6 = &subscription;
        TForm7 upload(&mainWindow);
        Form7 = &upload;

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
        Form7 = nullptr;
        Form6 = nullptr;
        Form5 = nullptr;
        Form4 = nullptr;
        Form3 = nullptr;
        Form2 = nullptr;
    } catch (const std::exception& error) {
        showErrorBox(QString::fromUtf8(error.what()));
    } catch (...) {
        showErrorBox(QString());
    }
    return 0;
}
