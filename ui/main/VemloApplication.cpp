#include "main/VemloApplication.h"

#include "widgets/ErrorBox.h"

#include <exception>

VemloApplication::VemloApplication(int& argc, char** argv) : QApplication(argc, argv) {}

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
