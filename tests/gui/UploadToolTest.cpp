// The upload tool against the stand-in: the file chosen in its dialog, the upload thread that
// picks it up, progress, cancel, the answers, and the main window's refresh after every upload.

#include "ModalBoxWatcher.h"
#include "ProgramUnderTest.h"
#include "StandinScenarios.h"
#include "StuckFile.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace standinScenarios;

namespace {

// Presses the tool's "Upload" and types `name` into the file dialog, as a user would; `look`
// sees the dialog before the name goes in.
void chooseFileIn(BackupUploadDialog& tool, const QString& name,
                  const std::function<void(QFileDialog&)>& look = {}) {
    QTimer typer;
    typer.setInterval(20);
    QObject::connect(&typer, &QTimer::timeout, [&] {
        QFileDialog* dialog = tool.fileDialog;
        if (dialog == nullptr || !dialog->isVisible())
            return;
        if (look)
            look(*dialog);
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(name);
        static_cast<QDialog*>(dialog)->accept();
    });
    typer.start();
    QTest::mouseClick(tool.uploadButton, Qt::LeftButton);
    typer.stop();
}

// How many threads of this process go by `name`.
int threadsNamed(const QByteArray& name) {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    int count = 0;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            ++count;
    }
    return count;
}

std::vector<LoggedRequest> uploadsTo(const StandinServer& standin) {
    std::vector<LoggedRequest> posts;
    for (LoggedRequest& request : apiRequests(standin))
        if (request.path == "/uploadforprocessing.php")
            posts.push_back(std::move(request));
    return posts;
}

} // namespace

class UploadToolTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(openAsBasicUser());
        uploadDialog->show();
    }

    // Presses "Upload" and types `name` into the file dialog, as a user would.
    void chooseFile(const QString& name) {
        chooseFileIn(*uploadDialog, name, [this](QFileDialog& dialog) {
            m_dialogTitle = dialog.windowTitle();
            m_dialogFilters = dialog.nameFilters();
            m_initialName = dialog.findChild<QLineEdit*>("fileNameEdit")->text();
        });
    }

    std::vector<LoggedRequest> uploads() { return uploadsTo(standin()); }

    bool idle() const {
        return uploadDialog->uploadButton->isEnabled() &&
               uploadDialog->closeCancelButton->isEnabled() &&
               uploadDialog->closeCancelButton->text() == "Close";
    }

    QString m_dialogTitle;
    QString m_initialName;
    QStringList m_dialogFilters;
};

TEST_F(UploadToolTest, AnUploadShowsItsProgressAndTheMainWindowRefreshesAfterIt) {
    EXPECT_TRUE(idle());
    const std::string csv = std::string(kFreeItem) + ",35.00\r\n" + kOnEbayWatchlist +
                            ",12.50,3,10,8,gift\r\n" + "999,1.00\r\n";
    m_folder.write("backup.csv", csv);
    chooseFile(qpath(m_folder, "backup.csv"));
    EXPECT_EQ(m_dialogTitle, "Open Vemlo Backup CSV File");
    EXPECT_EQ(m_dialogFilters, QStringList{"*.csv"});
    EXPECT_EQ(m_initialName, "*.csv");
    EXPECT_EQ(uploadDialog->ensureFileDialog()->defaultSuffix(), "csv");
    EXPECT_EQ(uploadDialog->ensureFileDialog()->fileMode(), QFileDialog::AnyFile);
    // Asked for: the thread takes it up within five seconds.
    EXPECT_FALSE(uploadDialog->uploadButton->isEnabled());
    EXPECT_EQ(uploadDialog->closeCancelButton->text(), "Cancel");
    EXPECT_TRUE(uploadDialog->closeCancelButton->isEnabled());

    QTRY_COMPARE_WITH_TIMEOUT(uploadDialog->statusText(), QString("Uploading snipes... done"),
                              kWait);
    QTRY_VERIFY_WITH_TIMEOUT(idle(), kWait);
    EXPECT_EQ(uploadDialog->progressBar->maximum(), 3);
    EXPECT_EQ(uploadDialog->progressBar->value(), 3);
    EXPECT_EQ(uploadDialog->linesLabel->text(), "3 of 3");

    ASSERT_EQ(uploads().size(), 1u);
    ASSERT_EQ(uploads()[0].parts.size(), 4u);
    EXPECT_EQ(uploads()[0].parts[0].content, std::string(kFreeItem) + ",35.00\n" +
                                                 kOnEbayWatchlist + ",12.50,3,10,8,gift\n" +
                                                 "999,1.00\n");
    // The refresh the upload asked for lists the snipes the service took from the file.
    QTRY_VERIFY_WITH_TIMEOUT(tableRowOf(mainWindow->snipeTable(), kFreeItem) > 0, kWait);
    EXPECT_GT(tableRowOf(mainWindow->snipeTable(), kOnEbayWatchlist), 0);
    const std::vector<std::string> queries = apiQueries();
    ASSERT_GE(queries.size(), 2u);
    EXPECT_EQ(queries[0], "");
    EXPECT_EQ(queries[1], "getcurrenttime=1&application=-vkt210&notags=1");
}

TEST_F(UploadToolTest, CancelBeforeTheThreadPicksItUpSendsNothingAndStillRefreshes) {
    m_folder.write("backup.csv", std::string(kFreeItem) + ",35.00\n");
    chooseFile(qpath(m_folder, "backup.csv"));
    QTest::mouseClick(uploadDialog->closeCancelButton, Qt::LeftButton);
    EXPECT_EQ(uploadDialog->statusText(), "Canceling upload, please wait...");
    EXPECT_FALSE(uploadDialog->closeCancelButton->isEnabled());
    EXPECT_TRUE(uploadDialog->isVisible());

    QTRY_VERIFY_WITH_TIMEOUT(idle(), kWait);
    EXPECT_EQ(uploadDialog->progressBar->value(), 0);
    EXPECT_EQ(uploadDialog->linesLabel->text(), "");
    // The upload wrote its first text before it saw the cancel, and that text stays.
    EXPECT_EQ(uploadDialog->statusText(), "Connecting to Vemlo...");
    // The main window still refreshes its list.
    QTRY_VERIFY_WITH_TIMEOUT(apiQueries().size() >= 3, kWait);
    EXPECT_TRUE(uploads().empty());
}

TEST_F(UploadToolTest, RefusedAnswersAndUnreadableFilesEndIdleWithTheirMessage) {
    ModalBoxWatcher boxes;
    m_folder.write("backup.csv", std::string(kFreeItem) + ",35.00\n");
    standin().setFault("upload", FaultSetting{"error-page", 503, 0, 1});
    chooseFile(qpath(m_folder, "backup.csv"));
    QTRY_COMPARE_WITH_TIMEOUT(uploadDialog->statusText(), QString("Uploading snipes... done"),
                              kWait);
    QTRY_VERIFY_WITH_TIMEOUT(idle(), kWait);
    // The service's whole text, as plain text.
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].contains("503")) << boxes.texts()[0].toStdString();
    EXPECT_EQ(boxes.titles(), QStringList{"Error"});

    // A typed name that does not exist: nothing is sent, the window says why and is ready again.
    chooseFile(qpath(m_folder, "missing.csv"));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts().size(), 2, kWait);
    EXPECT_TRUE(boxes.texts()[1].startsWith("Could not open the file "));
    QTRY_VERIFY_WITH_TIMEOUT(idle(), kWait);
    EXPECT_EQ(uploads().size(), 1u);

    // The service drops the connection while the file goes out.
    standin().setFault("upload", FaultSetting{"drop", 500, 0, 1});
    chooseFile(qpath(m_folder, "backup.csv"));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts().size(), 3, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(idle(), kWait);
    EXPECT_EQ(uploadDialog->statusText(), "Could not connect to Vemlo (71).")
        << boxes.texts().join("|").toStdString();
}

TEST_F(UploadToolTest, CloseWhileIdleClosesAndTheNextShowingIsIdleAgain) {
    EXPECT_EQ(uploadDialog->closeCancelButton->text(), "Close");
    QTest::mouseClick(uploadDialog->closeCancelButton, Qt::LeftButton);
    EXPECT_FALSE(uploadDialog->isVisible());
    uploadDialog->show();
    EXPECT_TRUE(idle());
    EXPECT_EQ(uploadDialog->statusText(), "");
    EXPECT_EQ(uploadDialog->linesLabel->text(), "");
}

// A tool of its own, without the program's windows: its upload thread is then the only one.
class UploadToolClosingTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(startStandin(basic()));
        pointAtStandin();
        account.userName.set(kUser);
        account.password.set(kPasswordEncoded);
    }
};

TEST_F(UploadToolClosingTest, AnUploadStuckInItsFileOutlivesTheWindowWithoutTouchingFreedMemory) {
    StuckFile stuck(m_folder.path("stuck.csv"));
    auto tool = std::make_unique<BackupUploadDialog>(account, endpoints());
    tool->show();
    chooseFileIn(*tool, QString::fromStdString(stuck.path()));
    // The upload has begun and waits for its file, where closing the window cannot reach it.
    QTRY_VERIFY_WITH_TIMEOUT(stuck.readerWaiting(), kWait);
    EXPECT_EQ(tool->statusText(), "Connecting to Vemlo...");
    ASSERT_EQ(threadsNamed("vemlo-upload"), 1);

    // The window gives up on the thread after its deadline.
    tool.reset();
    EXPECT_EQ(threadsNamed("vemlo-upload"), 1);

    // The file comes at last: the upload reads it and goes on without its window, until it
    // finds that the window has closed. (Under the address sanitizer, anything it used that
    // the window had freed would be reported here.)
    ASSERT_TRUE(stuck.feed(std::string(kFreeItem) + ",35.00\n"));
    QTRY_COMPARE_WITH_TIMEOUT(threadsNamed("vemlo-upload"), 0, kWait);
    EXPECT_TRUE(uploadsTo(standin()).empty());
}
