// Saves a picture of each of the program's seven windows as FOLDER/form1.png ... form7.png, the
// main window logged in and showing the account's snipes; besides them form1-selected.png (an
// outbid row selected), form4-countdown.png and form4-locked.png (the edit dialog counting down
// its time to edit, and locked). Meant to run under Xvfb against the
// stand-in service (scripts/screenshots), so that layouts can be looked at without a desktop.
//
//   vemlo-screenshots FOLDER [USER PASSWORD]

#include "AppFonts.h"
#include "NullSecretStore.h"
#include "ProgramWindows.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit5.h"
#include "Unit6.h"
#include "Unit7.h"
#include "net/Endpoints.h"
#include "table/BidAmount.h"
#include "table/SnipeTable.h"
#include "table/TimeLeft.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

constexpr int kRefreshLimitMs = 30000;
constexpr int kSettleMs = 300;

// Lets the windows paint and the workers report back, until `done` holds or the limit passes.
bool waitUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    return true;
}

void settle() {
    waitUntil([] { return false; }, kSettleMs);
}

class Shooter {
public:
    explicit Shooter(QString folder) : m_folder(std::move(folder)) {}

    bool save(QWidget* window, int number, const QString& suffix = QString()) {
        const QString path = m_folder + QStringLiteral("/form%1%2.png").arg(number).arg(suffix);
        const bool saved = window->grab().save(path);
        std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(path));
        m_allSaved = m_allSaved && saved;
        return saved;
    }

    // Shows a window that the program shows by itself, takes its picture and hides it again.
    void showAndSave(QWidget* window, int number) {
        window->show();
        settle();
        save(window, number);
        window->hide();
    }

    bool allSaved() const { return m_allSaved; }

private:
    QString m_folder;
    bool m_allSaved = true;
};

// Pictures the upload tool after an upload of a small backup file: its bar, its counter and
// its status text. The file is typed into the tool's own dialog, as a user would.
bool uploadAndSave(Shooter& shooter, const QString& folder) {
    const QString backup = folder + QStringLiteral("/backup.csv");
    QFile file(backup);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("itemid,maxbid,group,offset,mirror offset,comment\r\n"
               "226110000019,135.00,0,6,8,Atari with carts\r\n"
               "226110000020,160.00,0,8,8,\r\n"
               "226110000021,45.00,3,6,6,\"Vase, for the hall\"\r\n");
    file.close();

    Form7->show();
    QTimer typer;
    typer.setInterval(50);
    QObject::connect(&typer, &QTimer::timeout, [&] {
        QFileDialog* dialog = Form7->OpenDialog1;
        if (!dialog->isVisible())
            return;
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(backup);
        static_cast<QDialog*>(dialog)->accept();
    });
    typer.start();
    Form7->Button1Click();
    typer.stop();
    // The upload thread looks for work every five seconds.
    const bool done = waitUntil(
        [] {
            return Form7->statusText() == QStringLiteral("Uploading snipes... done") &&
                   Form7->Button1->isEnabled();
        },
        kRefreshLimitMs);
    if (!done)
        std::fprintf(stderr, "the upload did not end: %s\n", qPrintable(Form7->statusText()));
    settle();
    shooter.save(Form7, 7);
    Form7->hide();
    // The upload ends by asking the main window for a refresh; let it finish before closing.
    waitUntil([] { return RefreshRequested.load() == 0; }, kRefreshLimitMs);
    return done;
}

// The first row whose high bid has passed its maximum bid, or 1.
int firstOutbidRow(const SnipeTable& table) {
    for (int row = 1; row < table.rowCount(); ++row) {
        if (isOutbid(table.cell(ColHighBid, row), table.cell(ColMaxBid, row)))
            return row;
    }
    return 1;
}

// The edit dialog on `row`, with the service's clock moved (for the picture only) to
// `secondsLeft` before the row's end, as the clock draws it.
void saveEditDialog(Shooter& shooter, TForm1& mainWindow, int row, int secondsLeft,
                    const QString& suffix) {
    const auto end = static_cast<std::int64_t>(mainWindow.snipeTable().EndTimes[row].load());
    mainWindow.selectRow(row);
    QTimer::singleShot(0, [&, end] {
        ServerTimeOffset.store(
            static_cast<std::int32_t>(localClockSeconds() - (end - secondsLeft)));
        settle();
        shooter.save(Form4, 4, suffix);
        Form4->reject();
    });
    mainWindow.Button8Click();
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: vemlo-screenshots FOLDER [USER PASSWORD]\n");
        return 2;
    }
    if (const Result<Endpoints> endpoints = endpointsFromEnvironment(); !endpoints) {
        std::fprintf(stderr, "vemlo-screenshots: %s\n", endpoints.error().message.c_str());
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString user = argc == 4 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("demo");
    const QString password = argc == 4 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("demo");
    QDir().mkpath(folder);
    installApplicationFont();
    Shooter shooter(folder);

    // No keyring is needed for pictures, and an unlock prompt under Xvfb would only wait.
    ProgramWindows windows(std::make_unique<NullSecretStore>());
    TForm1& mainWindow = windows.mainWindow();
    TForm2& credentials = *Form2;
    TForm6& subscription = *Form6;

    mainWindow.show();
    // Without a remembered login the main window shows the credentials dialog.
    waitUntil([&] { return credentials.isVisible(); }, kRefreshLimitMs);
    credentials.show();
    credentials.Edit1->setText(user);
    credentials.Edit2->setText(password);
    settle();
    shooter.save(&credentials, 2);

    // Boxes that open while logging in (the subscription offer, an error) are pictured or
    // reported and closed, so the login runs to its end.
    bool offerSaved = false;
    QTimer modalWatch;
    modalWatch.setInterval(100);
    QObject::connect(&modalWatch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == &subscription) {
            offerSaved = shooter.save(&subscription, 6);
            subscription.close();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            std::fprintf(stderr, "message: %s\n", qPrintable(box->text()));
            box->accept();
        }
    });
    modalWatch.start();
    credentials.Button1Click();
    const bool refreshed = waitUntil(
        [&] { return RefreshRequested.load() == 0 && mainWindow.snipeTable().rowCount() > 2; },
        kRefreshLimitMs);
    if (!refreshed)
        std::fprintf(stderr, "the snipe list did not arrive\n");
    settle();
    modalWatch.stop();
    shooter.save(&mainWindow, 1);
    mainWindow.selectRow(firstOutbidRow(mainWindow.snipeTable()));
    settle();
    shooter.save(&mainWindow, 1, QStringLiteral("-selected"));
    const std::int32_t offset = ServerTimeOffset.load();
    saveEditDialog(shooter, mainWindow, 1, 200, QStringLiteral("-countdown"));
    saveEditDialog(shooter, mainWindow, 1, 60, QStringLiteral("-locked"));
    ServerTimeOffset.store(offset);

    shooter.showAndSave(Form3, 3);
    shooter.showAndSave(Form4, 4);
    shooter.showAndSave(Form5, 5);
    if (!offerSaved)
        shooter.showAndSave(&subscription, 6);
    const bool uploaded = uploadAndSave(shooter, folder);
    return shooter.allSaved() && refreshed && uploaded ? 0 : 1;
}
