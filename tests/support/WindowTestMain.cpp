#include "AppFonts.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// Window tests run without a display unless one is asked for: the offscreen platform renders
// fully, so sizes, fonts and grabbed pixels are real.
int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    installApplicationFont();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
