#include "ProgramUnderTest.h"
#include "StandinScenarios.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

std::vector<QWidget*> inputRow() {
    return {Form1->Label1,  Form1->Edit1,     Form1->Label2,  Form1->Edit2,     Form1->ComboBox1,
            Form1->Label3,  Form1->ComboBox2, Form1->Label4,  Form1->ComboBox3, Form1->Button1,
            Form1->Button8, Form1->Button6,   Form1->Button4, Form1->Label5,    Form1->Edit3};
}

} // namespace

// However small the user drags the window, every control of the input row stays whole, and the
// grid keeps its heading and first rows between the input row and the status bar.
TEST_F(ProgramTest, TheSmallestWindowKeepsTheInputRowWhole) {
    ASSERT_NO_FATAL_FAILURE(startStandin(standinScenarios::basic()));
    pointAtStandin();
    UserName.set(standinScenarios::kUser);
    Password.set(standinScenarios::kPasswordEncoded);
    openProgram();
    Form2->hide();
    for (const bool comments : {false, true}) {
        SCOPED_TRACE(comments ? "with comments" : "without comments");
        if (comments) {
            // The account's settings bring the comment row, which moves the grid down.
            Form1->Button7Click();
            ASSERT_TRUE(Form1->Edit3->isVisibleTo(Form1));
        }
        for (const QSize asked : {QSize(600, 487), QSize(934, 120), QSize(100, 50)}) {
            SCOPED_TRACE(std::to_string(asked.width()) + " x " + std::to_string(asked.height()));
            Form1->resize(asked);
            QApplication::processEvents();
            const QWidget* client = Form1->centralWidget();
            for (const QWidget* control : inputRow()) {
                if (control->isHidden())
                    continue;
                EXPECT_TRUE(client->rect().contains(control->geometry()))
                    << control->metaObject()->className() << " at " << control->geometry().x()
                    << "," << control->geometry().y();
            }
            const QRect grid = Form1->StringGrid1->geometry();
            EXPECT_GE(grid.height(), 100);
            EXPECT_LE(grid.bottom(), Form1->StatusBar1->geometry().top());
        }
    }
}
