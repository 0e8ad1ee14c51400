#include "main/VemloApplication.h"

#include "widgets/ErrorBox.h"
#include "widgets/LogoImage.h"

#include <QIcon>

#include <exception>

VemloApplication::VemloApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The taskbar and the window manager show the program's own icon, and a desktop can tie the
    // windows to the installed desktop entry.
    setWindowIcon(QIcon(kProgramIconResource));
    setDesktopFileName(QStringLiteral("vemlo"));
}

bool VemloApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        showErrorBox(QString::fromUtf8(error.what()));
    } catch (...) {
        // An error of unknown kind has no text to show; it is shown all the same.
        showErrorBox(QString());
    }
    return false;
}
