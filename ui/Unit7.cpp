#include "Unit7.h"

#include "DesignLayout.h"
#include "ErrorBox.h"
#include "LeftToProcessEnd.h"
#include "Unit1.h"
#include "WindowHandOff.h"
#include "base/SharedText.h"
#include "base/ThreadComponent.h"
#include "net/Endpoints.h"
#include "service/BackupUpload.h"
#include "service/UploadForm.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <pthread.h>

#include <algorithm>
#include <chrono>

TForm7* Form7 = nullptr;
std::atomic<bool> UploadRequested{false};
std::atomic<bool> UploadCancelRequested{false};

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
struct TForm7::UploadWork {
    // The program has refused a service address it may not use before any window exists.
    Endpoints endpoints = endpointsFromEnvironment().value();
    // The upload thread's way to the window thread; closing it releases a waiting upload.
    WindowHandOff handOff;
    SharedText chosenFile;
    // Touched only by work handed to the window thread.
    TForm7* const form;

    explicit UploadWork(TForm7* window) : handOff(window), form(window) {}

    // The upload thread's loop.
    void run(ThreadComponent& self);
    // One upload of the chosen file, then what follows it.
    void upload();
};

struct TForm7::Private {
    std::unique_ptr<UploadWork> work;
    // Declared after the work, so destroyed before it: a thread that missed its deadline is
    // then left to end on its own, while the work it uses stays.
    ThreadComponent uploadThread;

    explicit Private(TForm7* form)
        : work(std::make_unique<UploadWork>(form)),
          uploadThread([work = work.get()](ThreadComponent& self) { work->run(self); }) {}
};

TForm7::TForm7(QWidget* parent) : QDialog(parent), d(std::make_unique<Private>(this)) {
    setWindowTitle(QStringLiteral("Vemlo Desktop Manager - Upload Tool"));
    setClientSize(this, kClientWidth, kClientHeight);

    Button1 = new QPushButton(QStringLiteral("Upload"), this);
    Button1->setGeometry(16, 16, 75, 25);
    Button3 = new QPushButton(QStringLiteral("Cancel"), this);
    Button3->setGeometry(335, 16, 75, 25);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(16, 56, 394, 17);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    Label1 = new QLabel(this);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setGeometry(16, 82, 394, 16);

    // The second panel takes what is left of the bar's width, as the last panel of the
    // original status bar did; the first keeps its 50 pixels.
    StatusBar1 = new QWidget(this);
    StatusBar1->setGeometry(0, kClientHeight - kStatusBarHeight, kClientWidth, kStatusBarHeight);
    StatusPanel0 = addPanel(StatusBar1);
    StatusPanel0->setGeometry(0, 0, kPanelWidth, kStatusBarHeight);
    StatusPanel1 = addPanel(StatusBar1);
    StatusPanel1->setGeometry(kPanelWidth, 0, kClientWidth - kPanelWidth, kStatusBarHeight);

    d->uploadThread.start();
}

TForm7::~TForm7() {
    d->work->handOff.beginClosing();
    d->uploadThread.makeInactive();
    if (!d->uploadThread.join(std::chrono::milliseconds(1500)))
        leaveToProcessEnd(std::move(d->work));
}

void TForm7::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TForm7::FormShow() {
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    Label1->clear();
    showIdleButtons();
    setStatusText(QString());
}

void TForm7::showIdleButtons() {
    Button1->setEnabled(true);
    Button3->setText(QStringLiteral("Close"));
    Button3->setEnabled(true);
}

void TForm7::setStatusText(const QString& text) {
    StatusPanel1->setText(text);
}

QString TForm7::statusText() const {
    return StatusPanel1->text();
}

QFileDialog* TForm7::openDialog() {
    if (OpenDialog1 != nullptr)
        return OpenDialog1;
    // Made when a file is first chosen, not with the window: the dialog's file system model
    // starts a thread of its own, which most sessions never need.
    // The single filter entry "*.csv" describes itself; a typed name need not exist, so that
    // the upload, not the dialog, says when a file cannot be read.
    OpenDialog1 = new QFileDialog(this, QStringLiteral("Open Vemlo Backup CSV File"));
    OpenDialog1->setNameFilter(QStringLiteral("*.csv"));
    OpenDialog1->setDefaultSuffix(QStringLiteral("csv"));
    OpenDialog1->setFileMode(QFileDialog::AnyFile);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog, true);
    // A name typed into the dialog brings up the list of matching names under it. Return then
    // accepts the dialog while that list is up, and the list stays on screen after the dialog:
    // it holds the pointer, so the window's next click, wherever it went, only took the list
    // down. Whatever ends the dialog takes its lists down with it.
    connect(OpenDialog1, &QDialog::finished, this, [dialog = OpenDialog1] {
        for (QCompleter* completer : dialog->findChildren<QCompleter*>()) {
            if (QAbstractItemView* list = completer->popup(); list->isVisible())
                list->hide();
        }
    });
    return OpenDialog1;
}

void TForm7::Button1Click() {
    openDialog();
    OpenDialog1->selectFile(QStringLiteral("*.csv"));
    if (OpenDialog1->exec() != QDialog::Accepted || OpenDialog1->selectedFiles().isEmpty())
        return;
    d->work->chosenFile.set(OpenDialog1->selectedFiles().constFirst().toStdString());
    UploadCancelRequested.store(false);
    UploadRequested.store(true);
    d->uploadThread.wake();
    Button1->setEnabled(false);
    Button3->setEnabled(true);
    Button3->setText(QStringLiteral("Cancel"));
}

void TForm7::Button3Click() {
    if (Button3->text() == QStringLiteral("Close")) {
        Button3->setText(QStringLiteral("Cancel"));
        close();
        return;
    }
    UploadCancelRequested.store(true);
    setStatusText(QStringLiteral("Canceling upload, please wait..."));
    Button3->setEnabled(false);
}

void TForm7::UploadWork::run(ThreadComponent& self) {
    using namespace std::chrono_literals;
    // Named, so that a look at the process's threads (top -H, a debugger) finds the upload's.
    pthread_setname_np(pthread_self(), "vemlo-upload");
    while (true) {
        // Five seconds at the most between looks; an upload asked for ends the wait at once.
        for (int step = 0; step < 5 && !UploadRequested.load() && self.sleepFor(1000ms); ++step) {
        }
        if (!self.isActive())
            return;
        if (UploadRequested.exchange(false))
            upload();
    }
}

void TForm7::UploadWork::upload() {
    TransportOptions options = transportOptionsFor(endpoints);
    options.cancel = &handOff.closingFlag();
    HttpTransport transport(options);

    UploadSettings settings;
    settings.serviceUrl = endpoints.serviceUrl;
    settings.login = Login{UserName.get(), Password.get()};
    settings.filePath = chosenFile.get();
    settings.progressStep = kProgressStep;

    // The hooks that touch the window run only inside work handed to the window thread.
    TForm7* const window = form;
    UploadHooks hooks;
    hooks.handOff = [this](const std::function<void()>& fn) { return handOff.run(fn); };
    hooks.setStatus = [window](const std::string& text) {
        window->setStatusText(QString::fromStdString(text));
    };
    hooks.setLineTotal = [window](std::size_t total) {
        // A bar whose range is empty shows a busy animation instead of an empty bar.
        window->ProgressBar1->setRange(0, std::max(static_cast<int>(total), 1));
        window->ProgressBar1->setValue(0);
    };
    hooks.setProgress = [window](std::size_t read, std::size_t total) {
        window->ProgressBar1->setValue(static_cast<int>(read));
        window->Label1->setText(QStringLiteral("%1 of %2").arg(read).arg(total));
    };
    hooks.showCancelled = [window] {
        window->ProgressBar1->setValue(0);
        window->Label1->clear();
        window->showIdleButtons();
    };
    hooks.showError = [](const std::string& text) { showErrorBox(text); };
    hooks.cancelRequested = [] { return UploadCancelRequested.load(); };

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

void TForm7::finishUpload(const UploadResult& result) {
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
    if (Form1 != nullptr)
        Form1->Button4Click();
}
