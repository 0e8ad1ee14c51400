#include "desktop/AppFonts.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Qt's own checks (QVERIFY, QTRY_VERIFY_WITH_TIMEOUT, QCOMPARE...) only return from the test
// body when they fail outside a Qt test runner, so a test that timed out would pass. Qt keeps a
// failed mark once one of them has failed; a test during which the mark appears fails here.
// Qt prints nothing for it here. The mark cannot be cleared again, so only the first such failure
// of a run is caught; ctest runs every test in a process of its own.
class QtCheckFailures : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        m_failedBefore = QTest::currentTestFailed();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        if (!m_failedBefore && QTest::currentTestFailed())
            ADD_FAILURE() << "a Qt check (QVERIFY, QTRY_..., QCOMPARE) failed in this test";
    }

    bool m_failedBefore = false;
};

} // namespace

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
    ::testing::UnitTest::GetInstance()->listeners().Append(new QtCheckFailures);
    return RUN_ALL_TESTS();
}
