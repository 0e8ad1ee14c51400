#include "Unit7.h"

#include "DesignLayout.h"
#include "ErrorBox.h"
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

struct TForm7::Private {
    // The program has refused a service address it may not use before any window exists.
    Endpoints endpoints = endpointsFromEnvironment().value();
    // The upload thread's way to the window thread; closing it releases a waiting upload.
    WindowHandOff handOff;
    SharedText chosenFile;
    ThreadComponent IdThreadComponent1;

    explicit Private(TForm7* form)
        : handOff(form),
          IdThreadComponent1([form](ThreadComponent& c) { form->IdThreadComponent1Run(c); }) {}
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

    d->IdThreadComponent1.start();
}

TForm7::~TForm7() {
    d->handOff.beginClosing();
    d->IdThreadComponent1.makeInactive();
    d->IdThreadComponent1.join(std::chrono::milliseconds(1500));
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
    d->chosenFile.set(OpenDialog1->selectedFiles().constFirst().toStdString());
    UploadCancelRequested.store(false);
    UploadRequested.store(true);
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

void TForm7::IdThreadComponent1Run(ThreadComponent& self) {
    using namespace std::chrono_literals;
    while (true) {
        for (int step = 0; step < 5 && self.sleepFor(1000ms); ++step) {
        }
        if (!self.isActive())
            return;
        if (UploadRequested.exchange(false))
            Button2Click();
    }
}

void TForm7::Button2Click() {
    TransportOptions options = transportOptionsFor(d->endpoints);
    options.cancel = &d->handOff.closingFlag();
    HttpTransport transport(options);

    UploadSettings settings;
    settings.serviceUrl = d->endpoints.serviceUrl;
    settings.login = Login{UserName.get(), Password.get()};
    settings.filePath = d->chosenFile.get();
    settings.progressStep = kProgressStep;

    UploadHooks hooks;
    hooks.handOff = [this](const std::function<void()>& fn) { return d->handOff.run(fn); };
    hooks.setStatus = [this](const std::string& text) {
        setStatusText(QString::fromStdString(text));
    };
    hooks.setLineTotal = [this](std::size_t total) {
        // A bar whose range is empty shows a busy animation instead of an empty bar.
        ProgressBar1->setRange(0, std::max(static_cast<int>(total), 1));
        ProgressBar1->setValue(0);
    };
    hooks.setProgress = [this](std::size_t read, std::size_t total) {
        ProgressBar1->setValue(static_cast<int>(read));
        Label1->setText(QStringLiteral("%1 of %2").arg(read).arg(total));
    };
    hooks.showCancelled = [this] {
        ProgressBar1->setValue(0);
        Label1->clear();
        showIdleButtons();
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
        finishUpload(result);
    } catch (...) {
        // The last step failed on the window thread; there is nowhere left to report it.
    }
}

void TForm7::finishUpload(const UploadResult& result) {
    d->handOff.run([this, &result] {
        if (result.outcome == UploadOutcome::FileError) {
            setStatusText(QString());
            showErrorBox(result.errorMessage);
        } else if (result.outcome == UploadOutcome::TransportFailed) {
            setStatusText(QString::fromUtf8(kUploadUnreadableText.data(),
                                            static_cast<qsizetype>(kUploadUnreadableText.size())));
            showErrorBox(result.errorMessage);
        }
        // Whatever happened, the window is ready for the next upload and the main window
        // shows the list as the service now has it.
        showIdleButtons();
        if (Form1 != nullptr)
            Form1->Button4Click();
    });
}
