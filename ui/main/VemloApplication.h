#pragma once

#include <QApplication>

// The application object. An error that escapes an event handler ends that handler only: it is
// shown by the one error display and the program goes on.
class VemloApplication : public QApplication {
    Q_OBJECT
public:
    VemloApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
