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
        openProgram();
    }

    std::size_t uploadCount() {
        std::size_t count = 0;
        for (const LoggedRequest& request : apiRequests(standin()))
            count += request.path == "/uploadforprocessing.php" ? 1 : 0;
        return count;
    }

    bool idle() {
        return uploadDialog->uploadButton->isEnabled() &&
               uploadDialog->closeCancelButton->isEnabled() &&
               uploadDialog->closeCancelButton->text() == "Close";
    }

    QLineEdit* nameField() {
        return uploadDialog->fileDialog == nullptr
                   ? nullptr
                   : uploadDialog->fileDialog->findChild<QLineEdit*>("fileNameEdit");
    }

    // Opens the tool from the main window's menu, presses "Upload", and types `path` into the
    // file dialog; Return goes in while the dialog's list of matching names is up, as it does
    // when a user types a name and presses Return at once. A whole path, because the dialog
    // opens where the last one was left, a folder of an earlier test.
    void chooseByTyping(const QString& path) {
        m_steps.then("the main window, logged in and idle", [this] {
            return onScreenAndActive(mainWindow) && requests.refresh.load() == 0 &&
                   inputRowEnabled();
        });
        // Queued, so that the tool's modal loop runs outside the step that opens it.
        m_steps.then(
            "the main window's menu item", [] { return true; },
            [this] { QTimer::singleShot(0, mainWindow->uploadToolAction, &QAction::trigger); });
        m_steps.then(
            "the upload tool on screen", [this] { return onScreenAndActive(uploadDialog); },
            [this] { m_steps.click(uploadDialog->uploadButton); });
        m_steps.then(
            "the file dialog on screen with its name field focused",
            [this] {
                return onScreenAndActive(uploadDialog->fileDialog) &&
                       QApplication::focusWidget() == nameField();
            },
            [this] { m_steps.key("ctrl+a"); });
        m_steps.then(
            "the name field's text selected", [this] { return nameField()->hasSelectedText(); },
            [this, path] { m_steps.type(path); });
        m_steps.then(
            "the typed name with its list of matching names",
            [this, path] {
                return nameField()->text() == path && QApplication::activePopupWidget() != nullptr;
            },
            [this] { m_steps.key("Return"); });
        // The upload starts as soon as it is asked for, so it may be over already.
        m_steps.then("the file dialog closed and the upload asked for", [this] {
            return !uploadDialog->fileDialog->isVisible() &&
                   (uploadDialog->closeCancelButton->text() == "Cancel" || uploadCount() > 0);
        });
    }

    // Clicks `button` once; `acted` must then hold within a few seconds, without a second click.
    void clickOnce(const QString& what, QPushButton* button, PointerSteps::Condition acted) {
        m_steps.then(
            "the upload tool to click " + what, [this] { return uploadDialog->isVisible(); },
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
        standin().setFault("upload", FaultSetting{"delay", 200, 3000, 1});
        chooseByTyping(qpath(m_folder, "backup.csv"));
        m_steps.then("the upload waiting for the service's answer", [this] {
            return uploadDialog->statusText() == "Uploading snipes to Vemlo..." &&
                   uploadCount() == 1;
        });
        clickOnce("Cancel", uploadDialog->closeCancelButton, [this] {
            return uploadDialog->statusText() == "Canceling upload, please wait..." &&
                   !uploadDialog->closeCancelButton->isEnabled();
        });
        // A request already sent runs to its end; the tool is then ready again.
        m_steps.then("the tool idle again", [this] { return idle(); });
        run();
        EXPECT_EQ(uploadCount(), 1u);
        return;
    }

    chooseByTyping(qpath(m_folder, "backup.csv"));
    m_steps.then("the upload to end", [this] {
        return idle() && uploadDialog->statusText() == "Uploading snipes... done";
    });
    if (GetParam() == FirstClick::CloseAfterTheUpload) {
        clickOnce("Close", uploadDialog->closeCancelButton,
                  [this] { return !uploadDialog->isVisible(); });
    } else {
        clickOnce("Upload", uploadDialog->uploadButton, [this] {
            return uploadDialog->fileDialog->isVisible() &&
                   QApplication::activeModalWidget() == uploadDialog->fileDialog;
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
