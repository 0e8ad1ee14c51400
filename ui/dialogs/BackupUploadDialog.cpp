#include "dialogs/BackupUploadDialog.h"

#include "base/SharedText.h"
#include "base/ThreadComponent.h"
#include "net/Endpoints.h"
#include "operations/LeftToProcessEnd.h"
#include "operations/WindowHandOff.h"
#include "service/Account.h"
#include "service/BackupUpload.h"
#include "service/UploadForm.h"
#include "widgets/AccessibleText.h"
#include "widgets/ErrorBox.h"
#include "widgets/FixedLayout.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>

#include <pthread.h>

#include <algorithm>
#include <chrono>

namespace {

constexpr int kClientWidth = 426;
constexpr int kClientHeight = 137;
constexpr int kStatusBarHeight = 19;
constexpr int kPanelWidth = 50;
// Pieces are read far quicker than a window paints; the bar and counter follow at this pace.
constexpr std::chrono::milliseconds kProgressStep{15};

QLabel* addPanel(QWidget* bar) {
    auto* panel = new QLabel(bar);
    panel->setTextFormat(Qt::PlainText);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return panel;
}

} // namespace

// Everything the upload thread uses, apart from the window. The thread reaches the window only
// through the hand-off, which runs nothing once the window has begun to close, so the window may
// go while the thread still runs; what is here may not. An upload stuck where closing cannot
// reach it (opening a FIFO that nobody writes waits until somebody does) goes on with it after
// the window is gone, so it is then left to the process's end rather than freed under it.
struct BackupUploadDialog::UploadWork {
    const Account& account;
    const Endpoints endpoints;
    // Raised on the window thread when the user has chosen a file; the upload thread lowers it
    // and runs the upload.
    std::atomic<bool> uploadRequested{false};
    // Raised by Cancel while an upload is asked for or being read; lowered when the next upload
    // is asked for.
    std::atomic<bool> cancelRequested{false};
    // The upload thread's way to the window thread; closing it releases a waiting upload.
    WindowHandOff handOff;
    SharedText chosenFile;
    // Touched only by work handed to the window thread.
    BackupUploadDialog* const form;

    UploadWork(const Account& account, Endpoints endpoints, BackupUploadDialog* window)
        : account(account), endpoints(std::move(endpoints)), handOff(window), form(window) {}

    // The upload thread's loop.
    void run(ThreadComponent& self);
    // One upload of the chosen file, then what follows it.
    void upload();
};

struct BackupUploadDialog::Private {
    std::unique_ptr<UploadWork> work;
    // Declared after the work, so destroyed before it: a thread that missed its deadline is
    // then left to end on its own, while the work it uses stays.
    ThreadComponent uploadThread;

    Private(const Account& account, const Endpoints& endpoints, BackupUploadDialog* form)
        : work(std::make_unique<UploadWork>(account, endpoints, form)),
          uploadThread([work = work.get()](ThreadComponent& self) { work->run(self); }) {}
};

BackupUploadDialog::BackupUploadDialog(const Account& account, const Endpoints& endpoints,
                                       QWidget* parent)
    : QDialog(parent), d(std::make_unique<Private>(account, endpoints, this)) {
    setWindowTitle(QStringLiteral("Vemlo Desktop Manager - Upload Tool"));
    setClientSize(this, kClientWidth, kClientHeight);

    uploadButton = new QPushButton(QStringLiteral("Upload"), this);
    uploadButton->setGeometry(16, 16, 75, 25);
    closeCancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    closeCancelButton->setGeometry(335, 16, 75, 25);
    connect(uploadButton, &QPushButton::clicked, this, [this] { chooseFileAndUpload(); });
    connect(closeCancelButton, &QPushButton::clicked, this, [this] { closeOrCancel(); });

    progressBar = new QProgressBar(this);
    progressBar->setGeometry(16, 56, 394, 17);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);

    linesLabel = new QLabel(this);
    linesLabel->setTextFormat(Qt::PlainText);
    linesLabel->setGeometry(16, 82, 394, 16);

    // The second panel, where the texts go, takes what is left of the bar's width; the first
    // keeps its 50 pixels.
    statusArea = new QWidget(this);
    statusArea->setGeometry(0, kClientHeight - kStatusBarHeight, kClientWidth, kStatusBarHeight);
    blankStatusPanel = addPanel(statusArea);
    blankStatusPanel->setGeometry(0, 0, kPanelWidth, kStatusBarHeight);
    statusTextPanel = addPanel(statusArea);
    statusTextPanel->setGeometry(kPanelWidth, 0, kClientWidth - kPanelWidth, kStatusBarHeight);

    setUpKeyboardAndAccessibility();
    d->uploadThread.start();
}

void BackupUploadDialog::setUpKeyboardAndAccessibility() {
    describeControl(this, windowTitle(), QStringLiteral("Sends a backup file of snipes to Vemlo"));
    describeControl(uploadButton, uploadButton->text(),
                    QStringLiteral("Chooses a backup file and sends it (Enter)"));
    describeControl(closeCancelButton, QStringLiteral("Close or Cancel"),
                    QStringLiteral("Closes the window, or cancels the upload under way "
                                   "(Escape)"));
    describeControl(progressBar, QStringLiteral("Upload progress"),
                    QStringLiteral("How much of the file has been read"));
    describeControl(linesLabel, QStringLiteral("Lines read"),
                    QStringLiteral("Lines read of the lines in the file"));
    describeControl(statusArea, QStringLiteral("Status bar"),
                    QStringLiteral("What the upload is doing"));
    describeControl(blankStatusPanel, QStringLiteral("Status panel"), QStringLiteral("Left empty"));
    describeControl(statusTextPanel, QStringLiteral("Upload status"),
                    QStringLiteral("What the upload is doing or has done"));
    uploadButton->setDefault(true);
    setTabOrder(uploadButton, closeCancelButton);
    // Escape does what the second button does: closing an idle window would be what a dialog's
    // Escape does anyway, but hiding the window of an upload under way would leave nothing to
    // cancel it with.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        if (closeCancelButton->isEnabled())
            closeCancelButton->click();
    });
}

BackupUploadDialog::~BackupUploadDialog() {
    d->work->handOff.beginClosing();
    d->uploadThread.makeInactive();
    if (!d->uploadThread.join(std::chrono::milliseconds(1500)))
        leaveToProcessEnd(std::move(d->work));
}

void BackupUploadDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    showReady();
}

void BackupUploadDialog::showReady() {
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    linesLabel->clear();
    showIdleButtons();
    setStatusText(QString());
}

void BackupUploadDialog::showIdleButtons() {
    uploadButton->setEnabled(true);
    closeCancelButton->setText(QStringLiteral("Close"));
    closeCancelButton->setEnabled(true);
}

void BackupUploadDialog::setStatusText(const QString& text) {
    statusTextPanel->setText(text);
}

QString BackupUploadDialog::statusText() const {
    return statusTextPanel->text();
}

QFileDialog* BackupUploadDialog::ensureFileDialog() {
    if (fileDialog != nullptr)
        return fileDialog;
    // Made when a file is first chosen, not with the window: the dialog's file system model
    // starts a thread of its own, which most sessions never need.
    // The single filter entry "*.csv" describes itself; a typed name need not exist, so that
    // the upload, not the dialog, says when a file cannot be read.
    fileDialog = new QFileDialog(this, QStringLiteral("Open Vemlo Backup CSV File"));
    fileDialog->setNameFilter(QStringLiteral("*.csv"));
    fileDialog->setDefaultSuffix(QStringLiteral("csv"));
    fileDialog->setFileMode(QFileDialog::AnyFile);
    fileDialog->setAcceptMode(QFileDialog::AcceptOpen);
    fileDialog->setOption(QFileDialog::DontUseNativeDialog, true);
    // A name typed into the dialog brings up the list of matching names under it. Return then
    // accepts the dialog while that list is up, and the list stays on screen after the dialog:
    // it holds the pointer, so the window's next click, wherever it went, only took the list
    // down. Whatever ends the dialog takes its lists down with it.
    connect(fileDialog, &QDialog::finished, this, [dialog = fileDialog] {
        for (QCompleter* completer : dialog->findChildren<QCompleter*>()) {
            if (QAbstractItemView* list = completer->popup(); list->isVisible())
                list->hide();
        }
    });
    return fileDialog;
}

void BackupUploadDialog::chooseFileAndUpload() {
    ensureFileDialog();
    fileDialog->selectFile(QStringLiteral("*.csv"));
    if (fileDialog->exec() != QDialog::Accepted || fileDialog->selectedFiles().isEmpty())
        return;
    d->work->chosenFile.set(fileDialog->selectedFiles().constFirst().toStdString());
    d->work->cancelRequested.store(false);
    d->work->uploadRequested.store(true);
    d->uploadThread.wake();
    uploadButton->setEnabled(false);
    closeCancelButton->setEnabled(true);
    closeCancelButton->setText(QStringLiteral("Cancel"));
}

void BackupUploadDialog::closeOrCancel() {
    if (closeCancelButton->text() == QStringLiteral("Close")) {
        closeCancelButton->setText(QStringLiteral("Cancel"));
        close();
        return;
    }
    d->work->cancelRequested.store(true);
    setStatusText(QStringLiteral("Canceling upload, please wait..."));
    closeCancelButton->setEnabled(false);
}

void BackupUploadDialog::UploadWork::run(ThreadComponent& self) {
    using namespace std::chrono_literals;
    // Named, so that a look at the process's threads (top -H, a debugger) finds the upload's.
    pthread_setname_np(pthread_self(), "vemlo-upload");
    while (true) {
        // Five seconds at the most between looks; an upload asked for ends the wait at once.
        for (int step = 0; step < 5 && !uploadRequested.load() && self.sleepFor(1000ms); ++step) {
        }
        if (!self.isActive())
            return;
        if (uploadRequested.exchange(false))
            upload();
    }
}

void BackupUploadDialog::UploadWork::upload() {
    TransportOptions options = transportOptionsFor(endpoints);
    options.cancel = &handOff.closingFlag();
    HttpTransport transport(options);

    UploadSettings settings;
    settings.serviceUrl = endpoints.serviceUrl;
    settings.login = account.login();
    settings.filePath = chosenFile.get();
    settings.progressStep = kProgressStep;

    // The hooks that touch the window run only inside work handed to the window thread.
    BackupUploadDialog* const window = form;
    UploadHooks hooks;
    hooks.handOff = [this](const std::function<void()>& fn) { return handOff.run(fn); };
    hooks.setStatus = [window](const std::string& text) {
        window->setStatusText(QString::fromStdString(text));
    };
    hooks.setLineTotal = [window](std::size_t total) {
        // A bar whose range is empty shows a busy animation instead of an empty bar.
        window->progressBar->setRange(0, std::max(static_cast<int>(total), 1));
        window->progressBar->setValue(0);
    };
    hooks.setProgress = [window](std::size_t read, std::size_t total) {
        window->progressBar->setValue(static_cast<int>(read));
        window->linesLabel->setText(QStringLiteral("%1 of %2").arg(read).arg(total));
    };
    hooks.showCancelled = [window] {
        window->progressBar->setValue(0);
        window->linesLabel->clear();
        window->showIdleButtons();
    };
    hooks.showError = [](const std::string& text) { showErrorBox(text); };
    hooks.cancelRequested = [this] { return cancelRequested.load(); };

    UploadResult result;
    // Nothing may escape the upload thread; a failure of a step handed to the window thread
    // ends the upload like a failed request, and the window still comes back.
    try {
        result = uploadBackupFile(transport, settings, hooks);
    } catch (const std::exception& error) {
        result = {UploadOutcome::TransportFailed, 0, error.what()};
    } catch (...) {
        result = {UploadOutcome::TransportFailed, 0, "The upload failed."};
    }
    if (result.outcome == UploadOutcome::Abandoned)
        return;
    try {
        handOff.run([window, &result] { window->finishUpload(result); });
    } catch (...) {
        // The last step failed on the window thread; there is nowhere left to report it.
    }
}

void BackupUploadDialog::finishUpload(const UploadResult& result) {
    if (result.outcome == UploadOutcome::FileError) {
        setStatusText(QString());
        showErrorBox(result.errorMessage);
    } else if (result.outcome == UploadOutcome::TransportFailed) {
        setStatusText(QString::fromUtf8(kUploadUnreadableText.data(),
                                        static_cast<qsizetype>(kUploadUnreadableText.size())));
        showErrorBox(result.errorMessage);
    }
    // Whatever happened, the window is ready for the next upload and the main window shows the
    // list as the service now has it.
    showIdleButtons();
    emit uploadFinished();
}
