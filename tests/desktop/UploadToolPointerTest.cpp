// The upload tool at a real desktop: a virtual display with a window manager, and the user's
// pointer and keyboard sent through the X server. The user types the backup file's name into
// the file dialog, where the list of matching names comes up, and presses Return; the first
// click on the tool after that must act.

#include "PointerSteps.h"
#include "ProgramUnderTest.h"
#include "StandinScenarios.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

using namespace standinScenarios;

namespace {

// Which button gets the first click after the file dialog, and what that click must do.
enum class FirstClick {
    CancelWhileTheUploadWaits, // "Cancel" while the upload waits for the service's answer
    CloseAfterTheUpload,       // "Close" once the upload has ended
    UploadAgainAfterTheUpload, // "Upload" once the upload has ended
};

std::string nameOf(const ::testing::TestParamInfo<FirstClick>& info) {
    switch (info.param) {
    case FirstClick::CancelWhileTheUploadWaits:
        return "CancelWhileTheUploadWaits";
    case FirstClick::CloseAfterTheUpload:
        return "CloseAfterTheUpload";
    case FirstClick::UploadAgainAfterTheUpload:
        return "UploadAgainAfterTheUpload";
    }
    return "Unknown";
}

bool onScreenAndActive(QWidget* window) {
    return window != nullptr && window->isVisible() && window->windowHandle() != nullptr &&
           window->windowHandle()->isExposed() && window->isActiveWindow();
}

// Ends every modal loop the program is in, the file dialog's first.
void closeModalWindows() {
    for (int i = 0; i < 10; ++i) {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        dialog->reject();
    }
}

} // namespace

class UploadToolPointerTest : public ProgramTest, public ::testing::WithParamInterface<FirstClick> {
protected:
    void SetUp() override {
        const QString missing = PointerSteps::unavailableReason();
        if (!missing.isEmpty())
            GTEST_SKIP() << "Real pointer events: " << missing.toStdString();
        ProgramTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(startStandin(basic()));
        pointAtStandin();
        rememberLogin(kUser, kPassword);
        UploadRequested.store(false);
        UploadCancelRequested.store(false);
        openProgram();
    }

    std::size_t uploadCount() {
        std::size_t count = 0;
        for (const LoggedRequest& request : apiRequests(standin()))
            count += request.path == "/uploadforprocessing.php" ? 1 : 0;
        return count;
    }

    static bool idle() {
        return Form7->Button1->isEnabled() && Form7->Button3->isEnabled() &&
               Form7->Button3->text() == "Close";
    }

    static QLineEdit* nameField() {
        return Form7->OpenDialog1 == nullptr
                   ? nullptr
                   : Form7->OpenDialog1->findChild<QLineEdit*>("fileNameEdit");
    }

    // Opens the tool from the main window's menu, presses "Upload", and types `path` into the
    // file dialog; Return goes in while the dialog's list of matching names is up, as it does
    // when a user types a name and presses Return at once. A whole path, because the dialog
    // opens where the last one was left, a folder of an earlier test.
    void chooseByTyping(const QString& path) {
        m_steps.then("the main window, logged in and idle", [] {
            return onScreenAndActive(Form1) && RefreshRequested.load() == 0 && inputRowEnabled();
        });
        // Queued, so that the tool's modal loop runs outside the step that opens it.
        m_steps.then(
            "the main window's menu item", [] { return true; },
            [] { QTimer::singleShot(0, Form1->UploadTool1, &QAction::trigger); });
        m_steps.then(
            "the upload tool on screen", [] { return onScreenAndActive(Form7); },
            [this] { m_steps.click(Form7->Button1); });
        m_steps.then(
            "the file dialog on screen with its name field focused",
            [] {
                return onScreenAndActive(Form7->OpenDialog1) &&
                       QApplication::focusWidget() == nameField();
            },
            [this] { m_steps.key("ctrl+a"); });
        m_steps.then(
            "the name field's text selected", [] { return nameField()->hasSelectedText(); },
            [this, path] { m_steps.type(path); });
        m_steps.then(
            "the typed name with its list of matching names",
            [path] {
                return nameField()->text() == path && QApplication::activePopupWidget() != nullptr;
            },
            [this] { m_steps.key("Return"); });
        // The upload starts as soon as it is asked for, so it may be over already.
        m_steps.then("the file dialog closed and the upload asked for", [this] {
            return !Form7->OpenDialog1->isVisible() &&
                   (Form7->Button3->text() == "Cancel" || uploadCount() > 0);
        });
    }

    // Clicks `button` once; `acted` must then hold within a few seconds, without a second click.
    void clickOnce(const QString& what, QPushButton* button, PointerSteps::Condition acted) {
        m_steps.then(
            "the upload tool to click " + what, [] { return Form7->isVisible(); },
            [this, button] { m_steps.click(button); });
        m_steps.then("one click on " + what + " to act", std::move(acted), {},
                     std::chrono::seconds(5));
    }

    void run() {
        m_steps.onFailure([] { closeModalWindows(); });
        m_steps.then(
            "the end", [] { return true; }, [] { closeModalWindows(); });
        m_steps.start();
        EXPECT_TRUE(m_steps.waitUntilFinished(std::chrono::minutes(2)));
        EXPECT_EQ(m_steps.failure().toStdString(), "");
    }

    PointerSteps m_steps;
};

TEST_P(UploadToolPointerTest, TheFirstClickAfterTypingTheFileNameActs) {
    m_folder.write("backup.csv", std::string(kFreeItem) + ",35.00\n");
    if (GetParam() == FirstClick::CancelWhileTheUploadWaits) {
        // The service holds its answer back: the upload waits for it.
        standin().setFault("upload", FaultSpec{"delay", 200, 3000, 1});
        chooseByTyping(m_folder.qpath("backup.csv"));
        m_steps.then("the upload waiting for the service's answer", [this] {
            return Form7->statusText() == "Uploading snipes to Vemlo..." && uploadCount() == 1;
        });
        clickOnce("Cancel", Form7->Button3, [] {
            return Form7->statusText() == "Canceling upload, please wait..." &&
                   !Form7->Button3->isEnabled();
        });
        // A request already sent runs to its end; the tool is then ready again.
        m_steps.then("the tool idle again", [] { return idle(); });
        run();
        EXPECT_EQ(uploadCount(), 1u);
        return;
    }

    chooseByTyping(m_folder.qpath("backup.csv"));
    m_steps.then("the upload to end",
                 [] { return idle() && Form7->statusText() == "Uploading snipes... done"; });
    if (GetParam() == FirstClick::CloseAfterTheUpload) {
        clickOnce("Close", Form7->Button3, [] { return !Form7->isVisible(); });
    } else {
        clickOnce("Upload", Form7->Button1, [] {
            return Form7->OpenDialog1->isVisible() &&
                   QApplication::activeModalWidget() == Form7->OpenDialog1;
        });
    }
    run();
    EXPECT_EQ(uploadCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Desktop, UploadToolPointerTest,
                         ::testing::Values(FirstClick::CancelWhileTheUploadWaits,
                                           FirstClick::CloseAfterTheUpload,
                                           FirstClick::UploadAgainAfterTheUpload),
                         nameOf);
