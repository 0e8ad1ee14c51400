#include "LoggedInProgram.h"
#include "Unit4.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <functional>

using namespace standinScenarios;

namespace {

// Selects `row`, presses "Edit", and runs `check` once the dialog shows, then closes it. The
// dialog is modal, so the press returns only after it has closed again: by then the dialog must
// have opened and the checks run, or the test fails, since a dialog that never opened would run
// no check at all.
void whileDialogShows(int row, const std::function<void()>& check) {
    Form1->selectRow(row);
    bool opened = false;
    // Local, so that a dialog that never opens leaves nothing armed for a later test.
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != Form4 || !Form4->isVisible())
            return;
        watch.stop();
        opened = true;
        check();
        Form4->reject();
    });
    watch.start();
    QTest::mouseClick(Form1->Button8, Qt::LeftButton);
    EXPECT_TRUE(opened) << "\"Edit\" on row " << row << " did not open the dialog";
}

struct DeadlineCase {
    int secondsLeft;
    const char* timeToEdit;
    bool editable;
};

} // namespace

TEST_F(LoggedInProgramTest, DialogOpensWithTheRowsValues) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    whileDialogShows(rowOf(kWatch), [] {
        EXPECT_EQ(Form4->editedItemId(), kWatch);
        EXPECT_EQ(Form4->Edit1->text(), kWatch);
        EXPECT_FALSE(Form4->Edit1->isEnabled());
        EXPECT_EQ(Form4->Edit2->text(), "60.00");
        EXPECT_EQ(Form4->ComboBox1->currentIndex(), 0);
        EXPECT_EQ(Form4->ComboBox2->currentText(), "6");
        EXPECT_EQ(Form4->ComboBox3->currentText(), "8");
        EXPECT_TRUE(Form4->ComboBox3->isEnabled());
        EXPECT_EQ(Form4->height(), 192);
        EXPECT_TRUE(Form4->Edit3->isVisible());
        EXPECT_EQ(Form4->Edit3->text(), kWatchComment);
        Form4->ComboBox1->setCurrentIndex(1);
        EXPECT_FALSE(Form4->ComboBox3->isEnabled());
        Form4->ComboBox1->setCurrentIndex(0);
        EXPECT_TRUE(Form4->ComboBox3->isEnabled());
    });
    EXPECT_EQ(Form4->editedItemId(), "");

    // A group cell that tells how many are left to win names its group before " (left".
    whileDialogShows(rowOf(kPen), [] {
        EXPECT_EQ(Form4->ComboBox1->currentText(), "Group 2");
        EXPECT_EQ(Form4->ComboBox2->currentText(), "10");
        EXPECT_FALSE(Form4->ComboBox3->isEnabled());
        // The clock never gives a grouped snipe a mirror offset.
        QTest::qWait(250);
        EXPECT_FALSE(Form4->ComboBox3->isEnabled());
        EXPECT_TRUE(Form4->Button1->isEnabled());
    });
}

TEST_F(LoggedInProgramTest, DialogCountsDownOnTheServicesClockThenLocks) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    const int row = rowOf(kTelescope);
    ASSERT_GT(row, 0);
    const auto end = static_cast<std::int64_t>(Form1->snipeTable().EndTimes[row].load());

    // The service's clock runs ahead to 200 seconds before the end; the refresh learns it.
    standin().setClockSkew(static_cast<int>(end - 200 - (standin().serviceNow() - 0)));
    refreshAndWait();
    whileDialogShows(row, [] {
        QTRY_VERIFY_WITH_TIMEOUT(Form4->TimeToEdit->text().startsWith("Time to edit: 1 m, "), 2000);
        EXPECT_TRUE(Form4->TimeToEndLabel->text().startsWith("3 m, "));
        EXPECT_TRUE(Form4->Button1->isEnabled());
    });

    // Each state with the time left pinned: the offset puts the service's clock exactly there,
    // and one pass of the clock writes the dialog.
    const DeadlineCase cases[] = {
        {300, "", true},
        {299, "Time to edit: 2 m, 59 s", true},
        {200, "Time to edit: 1 m, 20 s", true},
        {121, "Time to edit: 1 seconds", true},
        {120, "Too late to edit now!", false},
        {-5, "Too late to edit now!", false},
    };
    whileDialogShows(row, [&] {
        for (const DeadlineCase& c : cases) {
            SCOPED_TRACE(c.secondsLeft);
            ServerTimeOffset.store(
                static_cast<std::int32_t>(localClockSeconds() - (end - c.secondsLeft)));
            Form1->clockPass();
            EXPECT_EQ(Form4->TimeToEdit->text(), c.timeToEdit);
            EXPECT_EQ(Form4->TimeToEndLabel->text(),
                      QString::fromStdString(formatSecondsLeft(c.secondsLeft)));
            for (QWidget* control : std::initializer_list<QWidget*>{
                     Form4->Edit2, Form4->ComboBox1, Form4->ComboBox2, Form4->Button1})
                EXPECT_EQ(control->isEnabled(), c.editable);
            EXPECT_EQ(Form4->ComboBox3->isEnabled(), c.editable);
            EXPECT_TRUE(Form4->Edit3->isEnabled());
        }
    });
}
