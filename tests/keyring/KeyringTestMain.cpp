#include "AppFonts.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// Run by scripts/with-keyring, which starts a throwaway gnome-keyring in a private D-Bus
// session. Keychain jobs need an event loop, so there is an application object.
int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    installApplicationFont();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
