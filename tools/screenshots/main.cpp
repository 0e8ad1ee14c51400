// Saves a picture of each of the program's seven windows into FOLDER: main-window.png (logged in
// and showing the account's snipes), login.png, about.png, edit-snipe.png, preferences.png,
// subscription.png and backup-upload.png; besides them main-window-selected.png (an outbid row
// selected), main-window-sorted-filtered.png (the grid sorted by high bid, highest first, and
// filtered), edit-snipe-countdown.png and edit-snipe-locked.png (the edit dialog counting down
// its time to edit, and locked), support-folder.txt (the support folder after an unreadable
// page), and notification.png: the whole screen with the desktop
// notification a snipe's change of status raises, as the desktop's notification daemon draws
// it (the stand-in's clock is moved to just before that snipe's end and the status refreshed).
// Meant to run under Xvfb against the stand-in service
// (scripts/screenshots), so that layouts can be looked at without a desktop. With
// VEMLO_HELD_CLOCK set (seconds since 1970, the time the stand-in's clock is held at) the
// program's clock stands still there too, so that two runs give the same pictures.
//
//   vemlo-screenshots FOLDER [USER PASSWORD]

#include "desktop/AppFonts.h"
#include "desktop/NullSecretStore.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/BackupUploadDialog.h"
#include "dialogs/EditSnipeDialog.h"
#include "dialogs/LoginDialog.h"
#include "dialogs/PreferencesDialog.h"
#include "dialogs/SubscriptionDialog.h"
#include "grid/SnipeSortFilter.h"
#include "main/MainWindow.h"
#include "main/ProgramWindows.h"
#include "net/Endpoints.h"
#include "net/HttpTransport.h"
#include "operations/Session.h"
#include "operations/SnipeOperations.h"
#include "prices/SupportPages.h"
#include "table/BidAmount.h"
#include "table/NextToEnd.h"
#include "table/ServiceClock.h"
#include "table/SnipeTable.h"
#include "table/TimeLeft.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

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

    bool save(QWidget* window, const QString& name) {
        const QString path = m_folder + QStringLiteral("/%1.png").arg(name);
        const bool saved = window->grab().save(path);
        std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(path));
        m_allSaved = m_allSaved && saved;
        return saved;
    }

    // Shows a window that the program shows by itself, takes its picture and hides it again.
    void showAndSave(QWidget* window, const QString& name) {
        window->show();
        settle();
        save(window, name);
        window->hide();
    }

    // The whole screen, with whatever other programs draw on it.
    bool saveScreen(const QString& name) {
        const QString path = m_folder + QStringLiteral("/%1.png").arg(name);
        QScreen* screen = QGuiApplication::primaryScreen();
        const bool saved = screen != nullptr && screen->grabWindow(0).save(path);
        std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(path));
        m_allSaved = m_allSaved && saved;
        return saved;
    }

    bool allSaved() const { return m_allSaved; }

private:
    QString m_folder;
    bool m_allSaved = true;
};

// Pictures the upload tool after an upload of a small backup file: its bar, its counter and
// its status text. The file is typed into the tool's own dialog, as a user would.
bool uploadAndSave(Shooter& shooter, const QString& folder, BackupUploadDialog& tool,
                   const Session& session) {
    const QString backup = folder + QStringLiteral("/backup.csv");
    QFile file(backup);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("itemid,maxbid,group,offset,mirror offset,comment\r\n"
               "226110000019,135.00,0,6,8,Atari with carts\r\n"
               "226110000020,160.00,0,8,8,\r\n"
               "226110000021,45.00,3,6,6,\"Vase, for the hall\"\r\n");
    file.close();

    tool.show();
    QTimer typer;
    typer.setInterval(50);
    QObject::connect(&typer, &QTimer::timeout, [&] {
        QFileDialog* dialog = tool.fileDialog;
        if (!dialog->isVisible())
            return;
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(backup);
        static_cast<QDialog*>(dialog)->accept();
    });
    typer.start();
    tool.chooseFileAndUpload();
    typer.stop();
    // The upload thread looks for work every five seconds.
    const bool done = waitUntil(
        [&tool] {
            return tool.statusText() == QStringLiteral("Uploading snipes... done") &&
                   tool.uploadButton->isEnabled();
        },
        kRefreshLimitMs);
    if (!done)
        std::fprintf(stderr, "the upload did not end: %s\n", qPrintable(tool.statusText()));
    settle();
    shooter.save(&tool, QStringLiteral("backup-upload"));
    tool.hide();
    // The upload ends by asking the main window for a refresh; let it finish before closing.
    waitUntil([&session] { return !session.requests.refresh.load(); }, kRefreshLimitMs);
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
void saveEditDialog(Shooter& shooter, ProgramWindows& windows, ServiceClock& clock, int row,
                    int secondsLeft, const QString& name) {
    MainWindow& mainWindow = windows.mainWindow();
    EditSnipeDialog& dialog = windows.editSnipeDialog();
    const auto end = static_cast<std::int64_t>(mainWindow.snipeTable().EndTimes[row].load());
    mainWindow.selectRow(row);
    QTimer::singleShot(0, [&, end, name] {
        clock.setOffset(static_cast<std::int32_t>(clock.localNow() - (end - secondsLeft)));
        settle();
        shooter.save(&dialog, name);
        dialog.reject();
    });
    mainWindow.editChosenSnipe();
}

// Asks the stand-in to hold its clock at `at`: its admin requests share the service's address.
bool holdStandinClock(const Endpoints& endpoints, std::int64_t at) {
    HttpTransport transport(transportOptionsFor(endpoints));
    const Result<HttpResponse> answer =
        transport.get(endpoints.serviceUrl + "/__standin/hold-clock?at=" + std::to_string(at));
    if (!answer || answer->status != 200) {
        std::fprintf(stderr, "the stand-in's clock could not be moved: %s\n",
                     answer ? answer->body.c_str() : answer.error().message.c_str());
        return false;
    }
    return true;
}

// The snipe that ends next has its bid placed: the stand-in's clock moves to a second before
// its end, the status is refreshed, and the screen is pictured once the desktop's notification
// daemon shows what the program told it. The stand-in's clock goes back to `heldAt` after (0:
// running).
bool notificationAndSave(Shooter& shooter, MainWindow& mainWindow, const Session& session,
                         std::int64_t heldAt) {
    const Result<Endpoints> endpoints = endpointsFromEnvironment();
    const std::optional<NextToEnd> next = nextSnipeToEnd(mainWindow.snipeTable(), session.clock);
    if (!endpoints || !next) {
        std::fprintf(stderr, "no running snipe to change the status of\n");
        return false;
    }
    const std::int64_t end = static_cast<std::int64_t>(session.clock.now()) + next->secondsLeft;
    if (!holdStandinClock(*endpoints, end - 1))
        return false;
    mainWindow.requestStatusRefresh();
    const bool refreshed = waitUntil(
        [&] { return !session.requests.refresh.load() && mainWindow.refreshButton->isEnabled(); },
        kRefreshLimitMs);
    // The daemon draws its window a moment after the call.
    waitUntil([] { return false; }, 1500);
    const bool saved = shooter.saveScreen(QStringLiteral("notification"));
    holdStandinClock(*endpoints, heldAt);
    return refreshed && saved;
}

// Sends one of the stand-in's admin requests; its answer starts with "OK" when it was carried out.
bool askStandin(const Endpoints& endpoints, const std::string& request) {
    HttpTransport transport(transportOptionsFor(endpoints));
    const Result<HttpResponse> answer = transport.get(endpoints.serviceUrl + request);
    if (!answer || answer->status != 200) {
        std::fprintf(stderr, "the stand-in did not do %s: %s\n", request.c_str(),
                     answer ? answer->body.c_str() : answer.error().message.c_str());
        return false;
    }
    return true;
}

// The first snipe's item page answers with an error page that no price reader can read; one
// price pass keeps it in the support folder, whose listing (names and sizes) is written to
// support-folder.txt beside the pictures.
bool supportListingAndSave(const QString& folder, MainWindow& mainWindow, Session& session) {
    const Result<Endpoints> endpoints = endpointsFromEnvironment();
    const Result<std::string> support = supportFolderFromEnvironment();
    const std::string item = mainWindow.snipeTable().cell(ColItemId, 1);
    if (!endpoints || !support || item.empty())
        return false;
    if (!askStandin(*endpoints,
                    "/__standin/fault?command=itempage:" + item + "&kind=error-page&status=404"))
        return false;
    // A fixed interval reads every row; the variable one would skip the rows the log-in's pass
    // has just read.
    const bool variable = session.prices.variableRefresh.exchange(false);
    std::atomic<bool> passed{false};
    std::thread pass([&] {
        mainWindow.operations().refreshPrices();
        passed.store(true);
    });
    waitUntil([&] { return passed.load(); }, 120000);
    pass.join();
    session.prices.variableRefresh.store(variable);
    askStandin(*endpoints, "/__standin/clear-faults");
    QFile listing(folder + QStringLiteral("/support-folder.txt"));
    if (!listing.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    const QDir pages(QString::fromStdString(*support));
    listing.write(QStringLiteral("%1\n").arg(pages.path()).toUtf8());
    for (const QFileInfo& page : pages.entryInfoList(QDir::Files, QDir::Name))
        listing.write(
            QStringLiteral("%1  %2 bytes\n").arg(page.fileName()).arg(page.size()).toUtf8());
    return !pages.entryList(QDir::Files).isEmpty();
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

    Session session;
    if (const char* held = std::getenv("VEMLO_HELD_CLOCK"))
        session.clock.holdLocalClock(std::atoll(held));
    // No keyring is needed for pictures, and an unlock prompt under Xvfb would only wait.
    ProgramWindows windows(session, std::make_unique<NullSecretStore>());
    MainWindow& mainWindow = windows.mainWindow();
    LoginDialog& credentials = windows.loginDialog();
    SubscriptionDialog& subscription = windows.subscriptionDialog();

    mainWindow.show();
    // Without a remembered login the main window shows the credentials dialog.
    waitUntil([&] { return credentials.isVisible(); }, kRefreshLimitMs);
    credentials.show();
    credentials.userNameEdit->setText(user);
    credentials.passwordEdit->setText(password);
    settle();
    shooter.save(&credentials, QStringLiteral("login"));

    // Boxes that open while logging in (the subscription offer, an error) are pictured or
    // reported and closed, so the login runs to its end.
    bool offerSaved = false;
    QTimer modalWatch;
    modalWatch.setInterval(100);
    QObject::connect(&modalWatch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == &subscription) {
            offerSaved = shooter.save(&subscription, QStringLiteral("subscription"));
            subscription.close();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            std::fprintf(stderr, "message: %s\n", qPrintable(box->text()));
            box->accept();
        }
    });
    modalWatch.start();
    credentials.acceptLogin();
    const bool refreshed = waitUntil(
        [&] { return !session.requests.refresh.load() && mainWindow.snipeTable().rowCount() > 2; },
        kRefreshLimitMs);
    if (!refreshed)
        std::fprintf(stderr, "the snipe list did not arrive\n");
    settle();
    modalWatch.stop();
    shooter.save(&mainWindow, QStringLiteral("main-window"));
    mainWindow.selectRow(firstOutbidRow(mainWindow.snipeTable()));
    settle();
    shooter.save(&mainWindow, QStringLiteral("main-window-selected"));
    // Two clicks on "High Bid" (highest first), and the snipes whose title, item id or comment
    // hold "er"; then back to the service's order and every snipe.
    mainWindow.sortByHeading(ColHighBid);
    mainWindow.sortByHeading(ColHighBid);
    mainWindow.filterEdit->setText(QStringLiteral("er"));
    settle();
    shooter.save(&mainWindow, QStringLiteral("main-window-sorted-filtered"));
    mainWindow.filterEdit->clear();
    while (mainWindow.snipeSortFilter()->sortColumn() >= 0)
        mainWindow.sortByHeading(ColHighBid);
    const std::int32_t offset = session.clock.offset();
    saveEditDialog(shooter, windows, session.clock, 1, 200, QStringLiteral("edit-snipe-countdown"));
    saveEditDialog(shooter, windows, session.clock, 1, 60, QStringLiteral("edit-snipe-locked"));
    session.clock.setOffset(offset);

    shooter.showAndSave(&windows.aboutDialog(), QStringLiteral("about"));
    shooter.showAndSave(&windows.editSnipeDialog(), QStringLiteral("edit-snipe"));
    shooter.showAndSave(&windows.preferencesDialog(), QStringLiteral("preferences"));
    if (!offerSaved)
        shooter.showAndSave(&subscription, QStringLiteral("subscription"));
    const bool uploaded = uploadAndSave(shooter, folder, windows.backupUploadDialog(), session);
    const char* held = std::getenv("VEMLO_HELD_CLOCK");
    const bool notified =
        notificationAndSave(shooter, mainWindow, session, held != nullptr ? std::atoll(held) : 0);
    const bool listed = supportListingAndSave(folder, mainWindow, session);
    mainWindow.close();
    return shooter.allSaved() && refreshed && uploaded && notified && listed ? 0 : 1;
}
