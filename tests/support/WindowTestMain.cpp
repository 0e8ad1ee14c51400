#include "AppFonts.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// The one main of every test program that needs an application object: the window tests, and
// the secret-store tests, whose keychain jobs need an event loop. They run without a display
// unless one is asked for: the offscreen platform renders fully, so sizes, fonts and grabbed
// pixels are real. It is set here as well as by ctest, because listing the tests runs this
// program without ctest's environment.
int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    installApplicationFont();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
