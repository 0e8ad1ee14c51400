// The windows may be destroyed while they are still shown (a program that ends without closing
// them, a test's teardown): nothing they show may read what is already gone.

#include "LoggedInProgram.h"

#include "grid/SnipeSortFilter.h"
#include "table/SnipeTable.h"

TEST_F(LoggedInProgramTest, WindowsDestroyedWhileShownWithASortedFilteredGrid) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_GT(mainWindow->snipeTable().rowCount(), 2);
    mainWindow->sortByHeading(ColHighBid);
    mainWindow->filterEdit->setText(QStringLiteral("a"));
    mainWindow->selectRow(1);
    QApplication::processEvents();
    ASSERT_NO_FATAL_FAILURE(destroyShownProgram());
    // Under the address sanitizer a read of the freed table fails the run; here the program
    // simply goes on.
    QApplication::processEvents();
    SUCCEED();
}
