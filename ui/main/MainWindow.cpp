#include "main/MainWindow.h"

#include "desktop/OpenUrl.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/BackupUploadDialog.h"
#include "dialogs/EditSnipeDialog.h"
#include "dialogs/LoginDialog.h"
#include "dialogs/PreferencesDialog.h"
#include "grid/SnipeTableModel.h"
#include "main/MainWindowPrivate.h"
#include "net/Endpoints.h"
#include "operations/OperationRunner.h"
#include "operations/Session.h"
#include "operations/WindowHandOff.h"
#include "service/ServiceCommand.h"
#include "table/SnipeTable.h"
#include "widgets/AccessibleText.h"
#include "widgets/ErrorBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <cstdio>

namespace {

// Brings a window that only hides when closed back to the front.
void showInFront(QWidget* window) {
    if (window == nullptr)
        return;
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

MainWindow::MainWindow(Session& session, const Endpoints& endpoints, QWidget* parent)
    : QMainWindow(parent), m_session(session), m_endpoints(endpoints),
      d(std::make_unique<Private>()) {
    setWindowTitle(QStringLiteral("Vemlo Desktop Manager"));
    // The user's eBay site is the classic item pages' host until the account's settings arrive.
    m_session.account.ebaySite.set(hostOfUrl(m_endpoints.ebayMotorsUrl));
    m_handOff = std::make_unique<WindowHandOff>(this);
    d->operations = std::make_unique<SnipeOperations>(m_session, m_endpoints, *m_handOff,
                                                      static_cast<OperationsView&>(*this));
    m_model = new SnipeTableModel(d->operations->table(), this);
    buildControls();
    buildMenus();
    setUpKeyboardAndAccessibility();
    resizeToClientArea();
    keepInputRowWhole();
    layoutControls();
    setUpNotifications();
    d->operations->startWorkers();
}

MainWindow::~MainWindow() {
    shutdownWorkers();
    // The grid and its models are children, destroyed after the members, and the table they
    // read lives in `d`. A window destroyed while still shown hides itself in QWidget's
    // destructor, which repaints and moves the focus through the grid: it is hidden here, while
    // the table is there, and the grid is let go of its models.
    hide();
    grid->setModel(nullptr);
    if (!d->workersStopped) {
        // A worker that missed the deadline still uses the operations and the hand-off: they
        // are left to the process's end rather than freed under it.
        (void)d.release();
        (void)m_handOff.release();
    }
}

void MainWindow::setDialogs(const Dialogs& dialogs) {
    m_dialogs = dialogs;
}

SnipeOperations& MainWindow::operations() {
    return *d->operations;
}

SnipeTable& MainWindow::snipeTable() {
    return d->operations->table();
}

void MainWindow::buildMenus() {
    QMenu* settings = menuBar()->addMenu(QStringLiteral("&Settings"));
    loginAction = settings->addAction(QStringLiteral("Username and Password"));
    preferencesAction = settings->addAction(QStringLiteral("Preferences"));
    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    purgeAction = tools->addAction(QStringLiteral("Purge Completed Auctions"));
    uploadToolAction = tools->addAction(QStringLiteral("Upload Tool"));
    importEbayWatchlistAction = tools->addAction(QStringLiteral("Import eBay Watchlist"));
    importVemloWatchlistAction = tools->addAction(QStringLiteral("Import Vemlo Watchlist"));
    tools->addSeparator();
    openSupportFolderAction = tools->addAction(QStringLiteral("Open support folder"));
    aboutAction = menuBar()->addAction(QStringLiteral("&About"));

    connect(loginAction, &QAction::triggered, this, [this] { showInFront(m_dialogs.login); });
    connect(preferencesAction, &QAction::triggered, this,
            [this] { showInFront(m_dialogs.preferences); });
    connect(purgeAction, &QAction::triggered, this, [this] { purgeCompletedAuctions(); });
    connect(uploadToolAction, &QAction::triggered, this, [this] {
        if (m_dialogs.backupUpload != nullptr)
            m_dialogs.backupUpload->exec();
    });
    connect(importEbayWatchlistAction, &QAction::triggered, this,
            [this] { importEbayWatchlist(); });
    connect(importVemloWatchlistAction, &QAction::triggered, this,
            [this] { importVemloWatchlist(); });
    connect(openSupportFolderAction, &QAction::triggered, this, [this] { openSupportFolder(); });
    connect(aboutAction, &QAction::triggered, this, [this] {
        if (m_dialogs.about != nullptr)
            m_dialogs.about->exec();
    });
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // Run after the window has appeared, so the settings request and the keyring never hold up
    // its first paint.
    QTimer::singleShot(0, this, [this] { logInAtStart(); });
}

void MainWindow::logInAtStart() {
    if (m_handOff->isClosing() || m_dialogs.login == nullptr)
        return;
    if (m_dialogs.login->readRememberedLogin()) {
        fetchSettings();
        requestStatusRefresh();
    } else {
        showInFront(m_dialogs.login);
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    beginShutdown();
    event->accept();
    // The other windows only hide when closed, and a box that is up must end its own loop so
    // that a worker waiting on it is released; the program ends with its main window.
    QApplication::closeAllWindows();
    QApplication::quit();
}

void MainWindow::beginShutdown() {
    if (d->shutdownBegun)
        return;
    d->shutdownBegun = true;
    d->operations->stopWorkers();
    // Releases the workers that wait for this thread and aborts transfers under way, so that
    // nothing joined later can be waiting for this thread.
    m_handOff->beginClosing();
}

void MainWindow::shutdownWorkers() {
    beginShutdown();
    if (d->workersStopped)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    d->workersStopped = d->operations->joinWorkers(deadline);
    if (!d->workersStopped)
        std::fputs("vemlo: a worker thread did not end within 1.5 s of closing\n", stderr);
}

bool MainWindow::workersStopped() const {
    return d->workersStopped;
}

// ---- What the buttons and menu items ask for -----------------------------------------------

void MainWindow::addSnipeFromInputRow() {
    const AddInput input = readInputRow();
    disableControls();
    d->operations->requestAdd(input);
}

void MainWindow::requestStatusRefresh() {
    disableControls();
    d->operations->requestStatusRefresh();
}

void MainWindow::deleteChosenSnipe() {
    const int row = currentSnipeRow();
    if (row == 0)
        return;
    // Copied before the box: the table may be rebuilt while it is open, and the snipe deleted
    // is the one the box names.
    const SnipeTable& table = snipeTable();
    const std::string itemId = table.cell(ColItemId, row);
    const std::string title = table.cell(ColTitle, row);
    if (!confirmDelete(itemId, title))
        return;
    disableControls();
    d->operations->requestDelete(itemId);
}

bool MainWindow::confirmDelete(const std::string& itemId, const std::string& title) {
    QString text =
        QStringLiteral("Delete the snipe for item %1?").arg(QString::fromStdString(itemId));
    if (!title.empty())
        text += QStringLiteral("\n\n") + QString::fromStdString(title);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Delete snipe"), text,
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    describeMessageBox(&box);
    return box.exec() == QMessageBox::Yes;
}

void MainWindow::editChosenSnipe() {
    if (m_dialogs.editSnipe != nullptr && currentSnipeRow() != 0)
        m_dialogs.editSnipe->exec();
}

bool MainWindow::requestUpdate(const std::string& itemId, const AddInput& values) {
    if (snipeTable().rowOfItem(itemId) == 0) {
        showErrorBox(QStringLiteral("The snipe for item %1 is no longer in the list; nothing "
                                    "was changed.")
                         .arg(QString::fromStdString(itemId)));
        return false;
    }
    disableControls();
    d->operations->requestUpdate(itemId, values);
    return true;
}

void MainWindow::purgeCompletedAuctions() {
    disableControls();
    d->operations->requestPurge();
}

void MainWindow::importEbayWatchlist() {
    importWatchlist(true);
}

void MainWindow::importVemloWatchlist() {
    importWatchlist(false);
}

void MainWindow::openSupportFolder() {
    const std::optional<SupportPages>& pages = d->operations->supportPages();
    if (!pages) {
        showErrorBox(QStringLiteral("There is no support folder: neither XDG_DATA_HOME nor HOME "
                                    "names a folder."));
        return;
    }
    // Made before any page was kept, so that the file manager has something to show.
    if (Status made = pages->createFolder(); !made) {
        showErrorBox(QString::fromStdString(made.error().message));
        return;
    }
    openFolder(QString::fromStdString(pages->folder()));
}

void MainWindow::importWatchlist(bool ebay) {
    const QString statusText = ebay ? QStringLiteral("Importing eBay watchlist...")
                                    : QStringLiteral("Importing Vemlo list...");
    disableControls();
    // Shown before the wait for an operation that is still running, so the user sees that the
    // import has been taken.
    setStatusPanel(1, statusText);
    const bool completed = d->operations->importWatchlist(
        ebay ? ServiceCommand::ImportEbayWatchlist : ServiceCommand::ImportVemloWatchlist);
    if (m_handOff->isClosing())
        return;
    // Whatever the outcome, the import is over and the controls come back; only an import that
    // went through to its refresh says "done" (a failure has been shown in its box). An import
    // leaves the prices to their own schedule.
    if (completed)
        setStatusPanel(1, statusText + QStringLiteral(" done"));
    else
        clearProgressText();
    enableControls();
}
