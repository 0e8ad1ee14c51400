// The whole round with the keyboard alone, at a real desktop where focus is the window
// manager's: log in, add a snipe, edit it and delete it, each key sent to whatever widget has
// the focus, and the stand-in's own list read after every step.

#include "ListRecords.h"
#include "PointerSteps.h"
#include "ProgramUnderTest.h"
#include "StandinScenarios.h"
#include "net/HttpTransport.h"
#include "service/ServiceCommand.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace standinScenarios;

namespace {

// A key for the widget that has the focus now, pressed from the event loop: a key that opens
// a window's own loop (the edit dialog, the question before a delete) then leaves the steps
// running inside that loop.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTimer::singleShot(0, [key, modifiers] {
        if (QWidget* focused = QApplication::focusWidget())
            QTest::keyClick(focused, static_cast<Qt::Key>(key), modifiers);
    });
}

void type(const QString& text) {
    QTimer::singleShot(0, [text] {
        if (QWidget* focused = QApplication::focusWidget())
            QTest::keyClicks(focused, text);
    });
}

bool focusIs(const QWidget* widget) {
    return QApplication::focusWidget() == widget && widget->isActiveWindow();
}

// Ends every modal loop the program is in.
void closeModalWindows() {
    for (int i = 0; i < 10; ++i) {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        dialog->reject();
    }
}

} // namespace

class KeyboardOnlyTest : public ProgramTest {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "Real focus needs an X display with a window manager (run it "
                            "through scripts/with-display)";
        ProgramTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(startStandin(basic()));
        pointAtStandin();
        // No login remembered: the credentials dialog comes up at the start.
        openProgram();
    }

    // alice's snipes as the stand-in lists them: item id and maximum bid.
    std::vector<std::pair<std::string, std::string>> standinList() {
        HttpTransport transport(transportOptionsFor(endpoints()));
        const Result<HttpResponse> answer = transport.get(composeRequest(
            endpoints().serviceUrl, ServiceCommand::MainList, Login{kUser, kPasswordEncoded}, {}));
        std::vector<std::pair<std::string, std::string>> snipes;
        if (!answer)
            return snipes;
        for (const std::vector<std::string>& record : listRecords(answer->body)) {
            if (record.size() > 3)
                snipes.emplace_back(record[0], record[3]);
        }
        return snipes;
    }

    std::string maxBidOnStandin(const std::string& itemId) {
        for (const auto& [id, maxBid] : standinList()) {
            if (id == itemId)
                return maxBid;
        }
        return "(none)";
    }

    bool idle() {
        return requests.refresh.load() == 0 && requests.add.load() == 0 &&
               requests.update.load() == 0 && requests.remove.load() == 0 && inputRowEnabled();
    }

    // Tab until the grid has the focus, then the arrow keys until its current row shows
    // `itemId`: the way a keyboard user reaches a snipe.
    void goToSnipe(const std::string& itemId) {
        m_steps.then("Tab to reach the grid", [this] {
            if (focusIs(mainWindow->grid))
                return true;
            press(Qt::Key_Tab);
            return false;
        });
        m_steps.then(
            "the grid focused", [this] { return focusIs(mainWindow->grid); },
            [] { press(Qt::Key_Home, Qt::ControlModifier); });
        m_steps.then("Down to reach the snipe's row", [this, itemId] {
            const int row = mainWindow->currentSnipeRow();
            if (row > 0 && mainWindow->snipeTable().cell(ColItemId, row) == itemId)
                return true;
            press(Qt::Key_Down);
            return false;
        });
    }

    PointerSteps m_steps;
};

TEST_F(KeyboardOnlyTest, LogInAddEditAndDeleteWithKeysAlone) {
    m_steps.onFailure([] { closeModalWindows(); });

    // Logging in: the user name field has the focus; Tab goes on to the password.
    m_steps.then(
        "the credentials dialog with the user name focused",
        [this] { return focusIs(loginDialog->userNameEdit); }, [] { type(kUser); });
    m_steps.then(
        "the user name typed", [this] { return loginDialog->userNameEdit->text() == kUser; },
        [] { press(Qt::Key_Tab); });
    m_steps.then(
        "the password focused", [this] { return focusIs(loginDialog->passwordEdit); },
        [] { type(kPassword); });
    // Without a secret store here the login is not to be remembered: Tab to the box, Space
    // clears it, and Enter on the box still presses OK.
    m_steps.then(
        "the password typed", [this] { return loginDialog->passwordEdit->text() == kPassword; },
        [] { press(Qt::Key_Tab); });
    m_steps.then(
        "the remember box focused", [this] { return focusIs(loginDialog->rememberCheck); },
        [this] {
            if (loginDialog->rememberCheck->isChecked())
                press(Qt::Key_Space);
        });
    m_steps.then(
        "the remember box cleared", [this] { return !loginDialog->rememberCheck->isChecked(); },
        [] { press(Qt::Key_Return); });
    m_steps.then(
        "the list read from the stand-in",
        [this] {
            return !loginDialog->isVisible() && mainWindow->isActiveWindow() && idle() &&
                   rowOf(kTelescope) > 0;
        },
        [this] {
            EXPECT_EQ(standinList().size(), 5u);
            EXPECT_EQ(maxBidOnStandin(kFreeItem), "(none)");
            // Ctrl+N: to the item id field, wherever the focus was.
            press(Qt::Key_N, Qt::ControlModifier);
        });

    // Adding: item id, Tab to the maximum bid (its text chosen, so typing replaces it), Enter.
    m_steps.then(
        "the item id field focused", [this] { return focusIs(mainWindow->itemIdEdit); },
        [] { type(kFreeItem); });
    m_steps.then(
        "the item id typed", [this] { return mainWindow->itemIdEdit->text() == kFreeItem; },
        [] { press(Qt::Key_Tab); });
    m_steps.then(
        "the maximum bid focused with its text chosen",
        [this] {
            return focusIs(mainWindow->maxBidEdit) &&
                   mainWindow->maxBidEdit->selectedText() == "0.00";
        },
        [] { type("35.00"); });
    m_steps.then(
        "the maximum bid typed", [this] { return mainWindow->maxBidEdit->text() == "35.00"; },
        [] { press(Qt::Key_Return); });
    m_steps.then(
        "the snipe added and the list refreshed", [this] { return idle() && rowOf(kFreeItem) > 0; },
        [this] {
            EXPECT_EQ(maxBidOnStandin(kFreeItem), "35.00");
            EXPECT_EQ(standinList().size(), 6u);
            // The next snipe can be typed at once: the focus is back at the item id.
            EXPECT_TRUE(focusIs(mainWindow->itemIdEdit));
        });

    // Editing: Enter on the snipe's row opens the dialog on the maximum bid; Enter is Update.
    goToSnipe(kFreeItem);
    m_steps.then(
        "the snipe's row current", [] { return true; }, [] { press(Qt::Key_Return); });
    m_steps.then(
        "the edit dialog with the maximum bid focused and chosen",
        [this] {
            return editDialog->isVisible() && focusIs(editDialog->maxBidEdit) &&
                   editDialog->maxBidEdit->selectedText() == "35.00";
        },
        [] { type("45.00"); });
    m_steps.then(
        "the new maximum bid typed", [this] { return editDialog->maxBidEdit->text() == "45.00"; },
        [] { press(Qt::Key_Return); });
    m_steps.then(
        "the snipe updated and the list refreshed",
        [this] {
            return !editDialog->isVisible() && idle() && rowOf(kFreeItem) > 0 &&
                   mainWindow->snipeTable().cell(ColMaxBid, rowOf(kFreeItem)) == "45.00";
        },
        [this] {
            EXPECT_EQ(maxBidOnStandin(kFreeItem), "45.00");
            EXPECT_EQ(standinList().size(), 6u);
        });

    // Deleting: Delete on the snipe's row asks; Enter answers the question's default, Yes.
    goToSnipe(kFreeItem);
    m_steps.then(
        "the snipe's row current again", [] { return true; }, [] { press(Qt::Key_Delete); });
    m_steps.then(
        "the question with Yes focused",
        [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return box != nullptr && box->isActiveWindow() &&
                   QApplication::focusWidget() == box->button(QMessageBox::Yes);
        },
        [] { press(Qt::Key_Return); });
    m_steps.then(
        "the snipe deleted and the list refreshed",
        [this] {
            return QApplication::activeModalWidget() == nullptr && idle() && rowOf(kFreeItem) < 0;
        },
        [this] {
            EXPECT_EQ(maxBidOnStandin(kFreeItem), "(none)");
            EXPECT_EQ(standinList().size(), 5u);
        });

    m_steps.start();
    EXPECT_TRUE(m_steps.waitUntilFinished(std::chrono::minutes(2)));
    EXPECT_EQ(m_steps.failure().toStdString(), "");
    closeModalWindows();
}
