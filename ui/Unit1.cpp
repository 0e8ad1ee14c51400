#include "Unit1.h"

#include "ChoiceLists.h"
#include "DesignLayout.h"
#include "ErrorBox.h"
#include "GridCommentHint.h"
#include "GridKeyActions.h"
#include "OpenUrl.h"
#include "OperationRunner.h"
#include "PendingRequest.h"
#include "SnipeGridDelegate.h"
#include "SnipeTableModel.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit5.h"
#include "Unit6.h"
#include "Unit7.h"
#include "WindowHandOff.h"
#include "net/Endpoints.h"
#include "prices/ItemPageHistory.h"
#include "prices/ItemPageTransport.h"
#include "prices/PricePass.h"
#include "prices/PriceScheduler.h"
#include "service/AddRequest.h"
#include "service/ChangeAnswer.h"
#include "service/ItemPageAddress.h"
#include "service/RefreshStatus.h"
#include "service/ServiceCall.h"
#include "service/ServiceCommand.h"
#include "service/SettingsAnswer.h"
#include "table/ClockPass.h"
#include "table/TimeLeft.h"
#include "text/AnswerText.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <thread>

SharedText UserName;
SharedText Password;
SharedText EbaySite;
SharedText DefaultOffsetMain{"6"};
SharedText DefaultOffsetMirror{"6"};
std::atomic<bool> IncludeComments{false};
std::atomic<bool> MirrorSubscriber{false};

std::atomic<std::int32_t> AddRequested{0};
std::atomic<std::int32_t> RefreshRequested{0};
std::atomic<std::int32_t> DeleteRequested{0};
std::atomic<std::int32_t> PurgeRequested{0};
std::atomic<std::int32_t> EditRequested{0};

std::atomic<std::int32_t> PriceRefreshInterval{5};
std::atomic<bool> VariableRefresh{true};
std::atomic<std::int32_t> LastPriceRefresh{0};
std::atomic<std::int32_t> PriceRefreshRow{0};
std::atomic<bool> PriceChanged{false};

TForm1* Form1 = nullptr;

namespace {

// Where the original layout measured from: the window's outer frame, which on its platform was
// 4 pixels wider and 50 pixels taller than the client area. Keeping the formulas in those terms
// keeps the design's numbers (a 918 x 398 grid in a 934 x 487 client area).
constexpr int kFrameExtraWidth = 4;
constexpr int kFrameExtraHeight = 50;
constexpr int kClientWidth = 934;
constexpr int kClientHeight = 487;
constexpr int kStatusBarHeight = 19;
constexpr int kStatusPanelWidth = 300;
constexpr int kGridTopDesign = 64;
constexpr int kGridTopWithComments = 88;
// The grid ends this far above the client area's bottom (room for the status bar).
constexpr int kGridBottomMargin = 25;
// The narrowest window keeps the design's margin right of the input row, and the lowest one
// still shows the grid's heading and its first rows.
constexpr int kInputRowRightMargin = 8;
constexpr int kSmallestGridHeight = 100;

QPushButton* makeButton(QWidget* parent, const QString& caption, int left, int top, int width,
                        int height) {
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(left, top, width, height);
    return button;
}

// The addresses the program talks to, read once; a start with a service address it refuses
// ends here, with the reason as the message of the start's one error box.
Endpoints startEndpoints() {
    Result<Endpoints> endpoints = endpointsFromEnvironment();
    if (!endpoints)
        throw std::runtime_error(endpoints.error().message);
    return std::move(endpoints).value();
}

void refillOffsets(QComboBox* box, const QStringList& items) {
    box->clear();
    box->addItems(items);
}

} // namespace

struct TForm1::Private {
    SnipeTable table;
    Endpoints endpoints = startEndpoints();
    QWidget* client = nullptr;
    std::unique_ptr<OperationRunner> operations;
    // One price pass at a time: the scheduler's and the refresh thread's share the refresh
    // state and the row being read. Declared before the workers, so it outlives them. A plain
    // mutex tried in steps: the thread sanitizer does not see a timed mutex's timed lock.
    std::mutex pricePassGate;
    // What the passes read from each item's page; outlives the table's rebuilds. Touched on the
    // window thread only, where the table is.
    ItemPageHistory pageReads;
    ThreadComponent IdThreadComponent1;
    ThreadComponent IdThreadComponent2;
    ThreadComponent IdThreadComponent3;
    ThreadComponent IdThreadComponent4;
    ThreadComponent IdThreadComponent5;
    bool workersStopped = false;
    bool shutdownBegun = false;
    // The login the settings request was sent with, for telling the dialog what became of it.
    Login settingsLogin;
    // What the user asked for, taken when asked ("Delete", "Add", the edit dialog's
    // "Update"): the grid and the input row stay usable meanwhile, a refresh may rebuild the
    // table, and an operation that runs first must not change what a later one sends.
    SharedText deleteItemId;
    struct Update {
        std::string itemId; // the snipe deleted and added again
        AddInput values;
    };
    PendingRequest<AddInput> typedAdd;
    PendingRequest<Update> update;
    // A refresh has ended and its price pass is for the scheduler's thread to run.
    std::atomic<bool> pricePassRequested{false};

    explicit Private(TForm1* form)
        : IdThreadComponent1([form](ThreadComponent& c) { form->IdThreadComponent1Run(c); },
                             workerFailed(form)),
          IdThreadComponent2([form](ThreadComponent& c) { form->IdThreadComponent2Run(c); },
                             workerFailed(form)),
          IdThreadComponent3([form](ThreadComponent& c) { form->IdThreadComponent3Run(c); },
                             workerFailed(form)),
          IdThreadComponent4([form](ThreadComponent& c) { form->IdThreadComponent4Run(c); },
                             workerFailed(form)),
          IdThreadComponent5([form](ThreadComponent& c) { form->IdThreadComponent5Run(c); },
                             workerFailed(form)) {}

    // A worker whose loop failed outside any operation: its message goes to the one error
    // display and the controls come back, instead of the thread ending unnoticed.
    static ThreadComponent::FailureHandler workerFailed(TForm1* form) {
        return [form](const std::string& message) {
            form->m_handOff->run([form, &message] {
                showErrorBox(message);
                form->EnableControlsButtonClick();
            });
        };
    }
};

TForm1::TForm1(QWidget* parent) : QMainWindow(parent), d(std::make_unique<Private>(this)) {
    setWindowTitle(QStringLiteral("Vemlo Desktop Manager"));
    // The user's eBay site is the classic item pages' host until the account's settings arrive.
    EbaySite.set(hostOfUrl(d->endpoints.ebayMotorsUrl));
    m_handOff = std::make_unique<WindowHandOff>(this);
    d->operations = std::make_unique<OperationRunner>(*m_handOff, d->endpoints);
    m_model = new SnipeTableModel(d->table, this);
    buildControls();
    buildMenus();
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    keepInputRowWhole();
    FormCreate();
}

TForm1::~TForm1() {
    shutdownWorkers();
    if (!d->workersStopped) {
        // A worker that missed the deadline still uses the runner, its component and the
        // hand-off: they are left to the process's end rather than freed under it.
        (void)d.release();
        (void)m_handOff.release();
    }
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::buildControls() {
    d->client = new QWidget(this);
    setCentralWidget(d->client);
    QWidget* client = d->client;

    Label1 = addLabel(client, QStringLiteral("Item Id:"), 11, 22);
    Edit1 = new QLineEdit(client);
    Edit1->setGeometry(56, 19, 105, 21);
    Label2 = addLabel(client, QStringLiteral("Max Bid:"), 167, 22);
    Edit2 = new QLineEdit(QStringLiteral("0.00"), client);
    Edit2->setGeometry(214, 19, 67, 21);
    ComboBox1 = addFixedList(client, groupChoiceList(), 287, 19, 105, 21);
    ComboBox1->setCurrentIndex(0);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    Label3 = addLabel(client, QStringLiteral("Offset (Main):"), 408, 8);
    ComboBox2 = addFixedList(client, offsetChoiceList(), 499, 5, 98, 21);
    ComboBox2->setCurrentIndex(-1);
    Label4 = addLabel(client, QStringLiteral("Offset (Mirror):"), 408, 35);
    ComboBox3 = addFixedList(client, offsetChoiceList(), 499, 32, 98, 21);
    ComboBox3->setCurrentIndex(-1);
    Button1 = makeButton(client, QStringLiteral("Add"), 611, 17, 59, 25);
    Button8 = makeButton(client, QStringLiteral("Edit"), 676, 17, 64, 25);
    Button6 = makeButton(client, QStringLiteral("Delete"), 746, 17, 59, 25);
    Button4 = makeButton(client, QStringLiteral("Refresh Vemlo Status"), 811, 17, 115, 25);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button8, &QPushButton::clicked, this, [this] { Button8Click(); });
    connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    Label5 = addLabel(client, QStringLiteral("Comment:"), 11, 64);
    Label5->hide();
    Edit3 = new QLineEdit(client);
    Edit3->setGeometry(63, 59, 534, 21);
    Edit3->hide();

    StringGrid1 = new QTableView(client);
    StringGrid1->setHorizontalHeader(new SnipeGridHeader(StringGrid1));
    StringGrid1->setItemDelegate(new SnipeGridDelegate(StringGrid1));
    StringGrid1->setModel(m_model);
    StringGrid1->setGeometry(8, kGridTopDesign, 918, 398);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setShowGrid(true);
    StringGrid1->setWordWrap(false);
    StringGrid1->setTextElideMode(Qt::ElideNone);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(18);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    StringGrid1->horizontalHeader()->setHighlightSections(false);
    StringGrid1->horizontalHeader()->setMinimumSectionSize(0);
    StringGrid1->setTabKeyNavigation(false);
    m_commentHint = new GridCommentHint(StringGrid1);
    connectGridActions();

    StatusBar1 = new QWidget(client);
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel2 = new QLabel(StatusBar1);
    for (QLabel* panel : {StatusPanel0, StatusPanel1, StatusPanel2}) {
        panel->setTextFormat(Qt::PlainText);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setIndent(2);
    }
    StatusPanel2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TForm1::keepInputRowWhole() {
    // The input row sits at fixed places, so a narrower window would cut its buttons off.
    int right = 0;
    for (const QWidget* control : std::initializer_list<const QWidget*>{
             Label1, Edit1, Label2, Edit2, ComboBox1, Label3, ComboBox2, Label4, ComboBox3, Button1,
             Button8, Button6, Button4, Label5, Edit3})
        right = std::max(right, control->geometry().right() + 1);
    d->client->setMinimumSize(right + kInputRowRightMargin,
                              StringGrid1->y() + kSmallestGridHeight + kGridBottomMargin);
}

void TForm1::buildMenus() {
    QMenu* settings = menuBar()->addMenu(QStringLiteral("&Settings"));
    UsernameandPassword1 = settings->addAction(QStringLiteral("Username and Password"));
    Preferences1 = settings->addAction(QStringLiteral("Preferences"));
    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    PurgeCompletedAuctions1 = tools->addAction(QStringLiteral("Purge Completed Auctions"));
    UploadTool1 = tools->addAction(QStringLiteral("Upload Tool"));
    ImporteBayWatchlist1 = tools->addAction(QStringLiteral("Import eBay Watchlist"));
    ImportVemloWatchlist1 = tools->addAction(QStringLiteral("Import Vemlo Watchlist"));
    About1 = menuBar()->addAction(QStringLiteral("&About"));

    connect(UsernameandPassword1, &QAction::triggered, this, [] {
        if (Form2 != nullptr) {
            Form2->show();
            Form2->raise();
            Form2->activateWindow();
        }
    });
    connect(Preferences1, &QAction::triggered, this, [] {
        if (Form5 != nullptr) {
            Form5->show();
            Form5->raise();
            Form5->activateWindow();
        }
    });
    connect(PurgeCompletedAuctions1, &QAction::triggered, this,
            [this] { PurgeCompletedAuctions1Click(); });
    connect(UploadTool1, &QAction::triggered, this, [] {
        if (Form7 != nullptr)
            Form7->exec();
    });
    connect(ImporteBayWatchlist1, &QAction::triggered, this,
            [this] { ImporteBayWatchlist1Click(); });
    connect(ImportVemloWatchlist1, &QAction::triggered, this,
            [this] { ImportVemloWatchlist1Click(); });
    connect(About1, &QAction::triggered, this, [] {
        if (Form3 != nullptr)
            Form3->exec();
    });
}

void TForm1::FormCreate() {
    MResize();
    for (auto& endTime : d->table.EndTimes)
        endTime.store(0);
    LastPriceRefresh.store(0);
    d->IdThreadComponent1.start();
    d->IdThreadComponent2.start();
    d->IdThreadComponent3.start();
    d->IdThreadComponent4.start();
    d->IdThreadComponent5.start();
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // Run after the window has appeared, so the settings request and the keyring never hold up
    // its first paint.
    QTimer::singleShot(0, this, [this] { FormShow(); });
}

void TForm1::FormShow() {
    if (m_handOff->isClosing() || Form2 == nullptr)
        return;
    if (Form2->readRememberedLogin()) {
        Button7Click();
        Button4Click();
    } else {
        Form2->show();
        Form2->raise();
        Form2->activateWindow();
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    beginShutdown();
    event->accept();
    // The other windows only hide when closed, and a box that is up must end its own loop so
    // that a worker waiting on it is released; the program ends with its main window.
    QApplication::closeAllWindows();
    QApplication::quit();
}

void TForm1::beginShutdown() {
    if (d->shutdownBegun)
        return;
    d->shutdownBegun = true;
    d->IdThreadComponent1.makeInactive();
    d->IdThreadComponent2.makeInactive();
    d->IdThreadComponent3.makeInactive();
    d->IdThreadComponent4.makeInactive();
    d->IdThreadComponent5.makeInactive();
    // Releases the workers that wait for this thread and aborts transfers under way, so that
    // nothing joined later can be waiting for this thread.
    m_handOff->beginClosing();
}

void TForm1::shutdownWorkers() {
    beginShutdown();
    if (d->workersStopped)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    bool allEnded = true;
    for (ThreadComponent* component :
         {&d->IdThreadComponent1, &d->IdThreadComponent2, &d->IdThreadComponent3,
          &d->IdThreadComponent4, &d->IdThreadComponent5}) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        allEnded = component->join(std::max(left, std::chrono::milliseconds(0))) && allEnded;
    }
    // The helpers of window-thread operations that closing cut short end under the same
    // deadline as the workers.
    allEnded = d->operations->joinHelpers(deadline) && allEnded;
    d->workersStopped = allEnded;
    if (!allEnded)
        std::fputs("vemlo: a worker thread did not end within 1.5 s of closing\n", stderr);
}

bool TForm1::workersStopped() const {
    return d->workersStopped;
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    MResize();
}

void TForm1::MResize() {
    SnipeTable& table = d->table;
    const int columnsBefore = table.columnCount();
    if (IncludeComments.load())
        table.useCommentColumn();
    const QSize client =
        d->client != nullptr ? d->client->size() : QSize(kClientWidth, kClientHeight);
    const int outerWidth = client.width() + kFrameExtraWidth;
    const int outerHeight = client.height() + kFrameExtraHeight;
    const int gridWidth = outerWidth - 20;
    const int gridTop = StringGrid1->y();
    StringGrid1->setGeometry(5, gridTop, std::max(gridWidth, 0),
                             std::max(outerHeight - gridTop - 75, 0));

    for (int column = 0; column < table.columnCount(); ++column)
        table.setCell(column, 0, SnipeTable::heading(column));
    if (columnsBefore != table.columnCount())
        m_model->tableReplaced();
    else
        emit m_model->headerDataChanged(Qt::Horizontal, 0, table.columnCount() - 1);
    const auto widths = SnipeTable::columnWidths(gridWidth, table.columnCount());
    for (int column = 0; column < table.columnCount(); ++column)
        StringGrid1->setColumnWidth(column, std::max(widths[column], 0));

    StatusBar1->setGeometry(0, client.height() - kStatusBarHeight, client.width(),
                            kStatusBarHeight);
    StatusPanel0->setGeometry(0, 0, kStatusPanelWidth, kStatusBarHeight);
    StatusPanel1->setGeometry(kStatusPanelWidth, 0, kStatusPanelWidth, kStatusBarHeight);
    StatusPanel2->setGeometry(2 * kStatusPanelWidth, 0,
                              std::max(client.width() - 2 * kStatusPanelWidth, 0),
                              kStatusBarHeight);
}

void TForm1::setStatusPanel(int panel, const QString& text) {
    (panel == 0 ? StatusPanel0 : panel == 1 ? StatusPanel1 : StatusPanel2)->setText(text);
}

QString TForm1::statusPanel(int panel) const {
    return (panel == 0 ? StatusPanel0 : panel == 1 ? StatusPanel1 : StatusPanel2)->text();
}

void TForm1::clearProgressText() {
    // A text that says work is under way ("Fetching ...") would claim so for good once the
    // work has failed; a result ("... done", an error) stays for the user to read.
    if (StatusPanel1->text().endsWith(QStringLiteral("...")))
        setStatusPanel(1, QString());
}

int TForm1::selectedRow() const {
    const QModelIndex current = StringGrid1->currentIndex();
    return current.isValid() ? current.row() + 1 : 1;
}

void TForm1::selectRow(int row) {
    if (row >= 1 && row < d->table.rowCount())
        StringGrid1->selectRow(row - 1);
}

SnipeTable& TForm1::snipeTable() {
    return d->table;
}

const Endpoints& TForm1::endpoints() const {
    return d->endpoints;
}

OperationRunner& TForm1::operations() {
    return *d->operations;
}

void TForm1::DisableControlsButtonClick() {
    for (QWidget* control : std::initializer_list<QWidget*>{
             Edit1, Edit2, Edit3, ComboBox1, ComboBox2, ComboBox3, Button1, Button4, Button6,
             Button8, Label1, Label2, Label3, Label4, Label5})
        control->setEnabled(false);
}

void TForm1::EnableControlsButtonClick() {
    const bool mirror = MirrorSubscriber.load();
    for (QWidget* control : std::initializer_list<QWidget*>{
             Button1, Button4, Button6, Button8, Edit1, Edit2, Edit3, ComboBox1, ComboBox2})
        control->setEnabled(true);
    if (mirror)
        ComboBox3->setEnabled(true);
    Label1->setEnabled(true);
    Label2->setEnabled(true);
    Label3->setEnabled(true);
    if (mirror)
        Label4->setEnabled(true);
    Label5->setEnabled(true);
}

void TForm1::ComboBox1Change() {
    ComboBox3->setEnabled(ComboBox1->currentIndex() == 0 && MirrorSubscriber.load());
}

void TForm1::Button1Click() {
    d->typedAdd.put(readInputRow());
    AddRequested.store(1);
    DisableControlsButtonClick();
    d->IdThreadComponent2.wake();
}

void TForm1::Button4Click() {
    RefreshRequested.store(1);
    DisableControlsButtonClick();
    d->IdThreadComponent3.wake();
}

void TForm1::Button6Click() {
    const int row = currentSnipeRow();
    if (row == 0)
        return;
    // Copied before the box: the table may be rebuilt while it is open, and the snipe deleted
    // is the one the box names.
    const std::string itemId = d->table.cell(ColItemId, row);
    const std::string title = d->table.cell(ColTitle, row);
    if (!confirmDelete(itemId, title))
        return;
    d->deleteItemId.set(itemId);
    DeleteRequested.store(1);
    DisableControlsButtonClick();
    d->IdThreadComponent4.wake();
}

bool TForm1::requestUpdate(const std::string& itemId, const AddInput& values) {
    if (d->table.rowOfItem(itemId) == 0) {
        showErrorBox(QStringLiteral("The snipe for item %1 is no longer in the list; nothing "
                                    "was changed.")
                         .arg(QString::fromStdString(itemId)));
        return false;
    }
    DisableControlsButtonClick();
    d->update.put(Private::Update{itemId, values});
    EditRequested.store(1);
    d->IdThreadComponent4.wake();
    return true;
}

bool TForm1::confirmDelete(const std::string& itemId, const std::string& title) {
    QString text =
        QStringLiteral("Delete the snipe for item %1?").arg(QString::fromStdString(itemId));
    if (!title.empty())
        text += QStringLiteral("\n\n") + QString::fromStdString(title);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Delete snipe"), text,
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

void TForm1::PurgeCompletedAuctions1Click() {
    PurgeRequested.store(1);
    DisableControlsButtonClick();
    d->IdThreadComponent4.wake();
}

void TForm1::Button8Click() {
    if (Form4 != nullptr && currentSnipeRow() != 0)
        Form4->exec();
}

// ---- Workers ----------------------------------------------------------------------------

void TForm1::IdThreadComponent1Run(ThreadComponent& self) {
    PriceSchedulerHooks hooks;
    hooks.sleep = [&self](std::chrono::milliseconds duration) { return self.sleepFor(duration); };
    hooks.stopRequested = [&self] { return !self.isActive(); };
    hooks.interval = [] { return PriceRefreshInterval.load(); };
    hooks.refreshRequested = [] { return RefreshRequested.load() == 1; };
    hooks.takePassRequest = [this] { return d->pricePassRequested.exchange(false); };
    hooks.runPass = [this] { Button2Click(); };
    hooks.reportFailure = [this](const std::string& message) {
        m_handOff->run([&message] { showErrorBox(message); });
    };
    runPriceScheduler(hooks);
}

void TForm1::IdThreadComponent2Run(ThreadComponent& self) {
    using namespace std::chrono_literals;
    while (self.sleepFor(500ms)) {
        if (AddRequested.load() != 1)
            continue;
        if (const std::optional<AddInput> input = d->typedAdd.take()) {
            d->operations->runOnWorker([this, &input](const OperationToken& running) {
                addSnipe(running, *input, AddKind::Typed);
            });
        }
        // Lowered here, once the add is over, whatever became of it: an add that never got its
        // answer must not be sent again.
        AddRequested.store(0);
        if (!m_handOff->run([this] { EnableControlsButtonClick(); }))
            return;
    }
}

void TForm1::IdThreadComponent3Run(ThreadComponent& self) {
    using namespace std::chrono_literals;
    while (self.sleepFor(1000ms)) {
        if (RefreshRequested.load() != 1)
            continue;
        const bool refreshed = d->operations->runOnWorker(
            [this](const OperationToken& running) { Button3Click(running); });
        RefreshRequested.store(0);
        if (!m_handOff->run([this] { EnableControlsButtonClick(); }))
            return;
        // The controls are back before the prices are read: a pass may wait on slow pages for
        // minutes, and a snipe must be addable meanwhile.
        if (refreshed)
            requestPricePass();
    }
}

void TForm1::IdThreadComponent4Run(ThreadComponent& self) {
    using namespace std::chrono_literals;
    // Each step: run the sequence, lower its flag, give the controls back, even after a failure.
    auto carryOut = [this](std::atomic<std::int32_t>& flag,
                           const OperationRunner::Operation& steps) {
        if (flag.load() != 1)
            return true;
        d->operations->runOnWorker(steps);
        flag.store(0);
        return m_handOff->run([this] { EnableControlsButtonClick(); });
    };
    while (self.sleepFor(500ms)) {
        const bool goOn =
            carryOut(DeleteRequested,
                     [this](const OperationToken& running) {
                         Button5Click(running);
                         Button3Click(running);
                     }) &&
            carryOut(PurgeRequested,
                     [this](const OperationToken& running) {
                         Button10Click(running);
                         Button3Click(running);
                     }) &&
            carryOut(EditRequested, [this](const OperationToken& running) {
                const std::optional<Private::Update> update = d->update.take();
                if (!update)
                    return;
                const bool deleted = deleteSnipe(update->itemId);
                addSnipe(running, update->values,
                         deleted ? AddKind::ReplacesDeleted : AddKind::ReplacesUndeleted);
                Button3Click(running);
            });
        if (!goOn)
            return;
    }
}

void TForm1::IdThreadComponent5Run(ThreadComponent& self) {
    using namespace std::chrono_literals;
    while (self.sleepFor(100ms)) {
        // One hand-off per pass: the pass reads and writes cells on the window thread only.
        if (!m_handOff->run([this] { clockPass(); }))
            return;
    }
}

void TForm1::clockPass() {
    if (const auto changed = recountTimeLeft(d->table, ServerNow()))
        m_model->cellsChanged(ColTimeToEnd, changed->first, changed->last);
    if (Form4 == nullptr || !Form4->isVisible())
        return;
    // Found by its item id at every pass: a rebuild while the dialog is open moves rows.
    const int editRow = d->table.rowOfItem(Form4->editedItemId());
    if (editRow > 0)
        Form4->showDeadline(d->table.EndTimes[editRow].load(), ServerNow());
}

void TForm1::requestPricePass() {
    d->pricePassRequested.store(true);
    d->IdThreadComponent1.wake();
}

// ---- Operations --------------------------------------------------------------------------

void TForm1::Button2Click() {
    using namespace std::chrono_literals;
    // A pass asked for while another runs waits for it, unless the program closes meanwhile.
    std::unique_lock gate(d->pricePassGate, std::defer_lock);
    while (!gate.try_lock()) {
        if (m_handOff->isClosing())
            return;
        std::this_thread::sleep_for(50ms);
    }
    HttpTransport transport(itemPageTransportOptions(d->operations->transportOptions()));
    const ItemPageSites sites{d->endpoints.ebayUsUrl, d->endpoints.ebayMotorsUrl,
                              d->endpoints.ebayDeUrl};
    PricePassHooks hooks;
    hooks.onWindow = [this](const std::function<void()>& fn) { return m_handOff->run(fn); };
    hooks.setStatus = [this](int panel, const std::string& text) {
        setStatusPanel(panel, QString::fromStdString(text));
    };
    hooks.highBidWritten = [this](int row) { m_model->cellsChanged(ColHighBid, row, row); };
    hooks.repaint = [this] { StringGrid1->viewport()->update(); };
    hooks.fetch = [&transport](const std::string& address) {
        return fetchItemPage(transport, address);
    };
    hooks.pause = [this](std::chrono::milliseconds duration) {
        // The pause holds up this worker only; it ends early when the program closes.
        const auto end = std::chrono::steady_clock::now() + duration;
        while (!m_handOff->isClosing() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                50ms, end - std::chrono::steady_clock::now()));
        return !m_handOff->isClosing();
    };
    hooks.stopRequested = [this] { return m_handOff->isClosing(); };
    hooks.serverNow = [] { return ServerNow(); };
    PriceRefreshState state{LastPriceRefresh, PriceRefreshRow, PriceChanged, d->pageReads};
    runPricePass(d->table, VariableRefresh.load(), sites, state, hooks);
}

void TForm1::Button5Click(const OperationToken& /*running*/) {
    deleteSnipe(d->deleteItemId.get());
}

void TForm1::Button3Click(const OperationToken& running) {
    // Inside the operation that asked for it: on a worker it runs right here; from an answer
    // handler on the window thread it runs on a helper while the window keeps painting.
    d->operations->runInside(running, [this](const OperationToken&) {
        HttpTransport transport(d->operations->transportOptions());
        RefreshSettings settings{d->endpoints.serviceUrl, Login{UserName.get(), Password.get()},
                                 IncludeComments.load()};
        RefreshHooks hooks;
        hooks.handOff = [this](const std::function<void()>& fn) { return m_handOff->run(fn); };
        hooks.setStatus = [this](const std::string& text) {
            setStatusPanel(1, QString::fromStdString(text));
        };
        hooks.showError = [](const std::string& text) { showErrorBox(text); };
        hooks.applyTable = [this](const MergedList& list) { applyMergedList(list); };
        const RefreshResult result = RefreshStatus(transport, settings, hooks);
        switch (result.outcome) {
        case RefreshOutcome::Done:
            return;
        case RefreshOutcome::Abandoned:
            throw OperationAbandoned();
        case RefreshOutcome::TransportFailed:
        case RefreshOutcome::ConversionError:
            if (!m_handOff->run([this] { clearProgressText(); }))
                throw OperationAbandoned();
            throw OperationFailed(result.errorMessage);
        }
    });
}

void TForm1::applyMergedList(const MergedList& list) {
    const QModelIndex current = StringGrid1->currentIndex();
    const std::string currentItem =
        current.isValid() ? d->table.cell(ColItemId, current.row() + 1) : std::string();
    d->table.rebuild(list);
    d->pageReads.showInRebuiltTable(d->table);
    m_model->tableReplaced();
    // Old rows look like new ones; the time of the last rebuild tells them apart.
    const QDateTime now = QDateTime::currentDateTime();
    setStatusPanel(2, QStringLiteral("Updated ") + now.toString(QStringLiteral("HH:mm")));
    StatusPanel2->setToolTip(QStringLiteral("Last refreshed from Vemlo on ") +
                             now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    followCurrentSnipe(currentItem, current.isValid() ? current.column() : 0);
}

void TForm1::followCurrentSnipe(const std::string& itemId, int column) {
    // With no snipe chosen yet the grid starts on its first row, as it always has.
    if (itemId.empty()) {
        StringGrid1->setCurrentIndex(m_model->index(0, column));
        return;
    }
    // The highlight stays with the snipe, wherever the new list put it. A snipe that is gone
    // leaves no row chosen: highlighting whatever took its place would let the next "Edit"
    // or "Delete" act on a snipe the user never chose.
    const int row = d->table.rowOfItem(itemId);
    if (row > 0) {
        StringGrid1->setCurrentIndex(m_model->index(row - 1, column));
        return;
    }
    StringGrid1->selectionModel()->clear();
}

int TForm1::currentSnipeRow() const {
    const QModelIndex current = StringGrid1->currentIndex();
    if (!current.isValid())
        return 0;
    const int row = current.row() + 1;
    return d->table.cell(ColItemId, row).empty() ? 0 : row;
}

void TForm1::Button7Click() {
    DisableControlsButtonClick();
    setStatusPanel(1, QStringLiteral("Getting user settings from Vemlo..."));
    d->settingsLogin = Login{UserName.get(), Password.get()};
    const std::string address =
        composeRequest(d->endpoints.serviceUrl, ServiceCommand::Settings, d->settingsLogin);
    // The address is copied into the operation: when the program closes meanwhile, this call
    // returns before the helper that runs it has ended.
    const bool completed =
        d->operations->runFromWindowThread([this, address](const OperationToken&) {
            HttpTransport transport(d->operations->transportOptions());
            const CallResult result = sendRequest(
                transport, address,
                [this](const std::function<void()>& fn) { return m_handOff->run(fn); },
                [this](const HttpResponse& response) { NetHTTPRequest1RequestCompleted(response); },
                requestKindOf(ServiceCommand::Settings));
            if (result.outcome == CallOutcome::Abandoned)
                throw OperationAbandoned();
            if (result.outcome == CallOutcome::TransportFailed)
                throw OperationFailed(result.errorMessage);
        });
    // Without an answer the handler never ran: the failure has been shown, and the controls
    // must not stay disabled for good.
    if (!completed && !m_handOff->isClosing()) {
        setStatusPanel(1, QString());
        EnableControlsButtonClick();
    }
}

void TForm1::NetHTTPRequest1RequestCompleted(const HttpResponse& response) {
    setStatusPanel(1, QString());
    const Result<std::string> text = readAnswerText(response);
    const CommandAnswerRules& rules = answerRulesFor(ServiceCommand::Settings);
    if (!text) {
        showErrorBox(std::string(rules.unreadableText));
        EnableControlsButtonClick();
        return;
    }
    if (!hasMarker(*text, rules.successMarker)) {
        setStatusPanel(1, QStringLiteral("Could not fetch user country, using default."));
        showErrorBox(QStringLiteral("Could not get user country, using default"));
        showErrorBox(quoteAnswer("%s", *text, 4096));
        EnableControlsButtonClick();
        // Most often a wrong password: ask for it again rather than leave the user to find the
        // menu.
        if (Form2 != nullptr)
            Form2->loginRefused(d->settingsLogin);
        return;
    }
    applySettings(parseSettingsAnswer(*text));
    setStatusPanel(1, QStringLiteral("Got user settings."));
    if (Form2 != nullptr)
        Form2->loginAccepted(d->settingsLogin);
    if (!MirrorSubscriber.load() && Form6 != nullptr)
        Form6->exec();
    EnableControlsButtonClick();
}

void TForm1::applySettings(const SettingsAnswer& settings) {
    // The site becomes the host of addresses opened in the browser: only a bare host name may.
    if (isPlainHostName(settings.ebaySite))
        EbaySite.set(settings.ebaySite);
    DefaultOffsetMain.set(settings.defaultOffsetMain);
    DefaultOffsetMirror.set(settings.defaultOffsetMirror);

    IncludeComments.store(settings.includeComments);
    if (settings.includeComments) {
        StringGrid1->move(StringGrid1->x(), kGridTopWithComments);
        Label5->show();
        Edit3->show();
        keepInputRowWhole();
        MResize();
    }

    MirrorSubscriber.store(settings.mirrorSubscriber);
    QComboBox* dialogMain = Form4 != nullptr ? Form4->ComboBox2 : nullptr;
    QComboBox* dialogMirror = Form4 != nullptr ? Form4->ComboBox3 : nullptr;
    if (settings.mirrorSubscriber) {
        for (QComboBox* box : {ComboBox3, dialogMirror, ComboBox2, dialogMain}) {
            if (box != nullptr)
                refillOffsets(box, offsetChoiceList());
        }
        ComboBox3->setEnabled(true);
        if (dialogMirror != nullptr)
            dialogMirror->setEnabled(true);
        ComboBox2->setCurrentIndex(offsetChoicePosition(settings.defaultOffsetMain));
        ComboBox3->setCurrentIndex(offsetChoicePosition(settings.defaultOffsetMirror));
    } else {
        for (QComboBox* box : {ComboBox3, dialogMirror}) {
            if (box == nullptr)
                continue;
            refillOffsets(box, {QStringLiteral("N/A")});
            box->setCurrentIndex(0);
            box->setEnabled(false);
        }
        for (QComboBox* box : {ComboBox2, dialogMain}) {
            if (box == nullptr)
                continue;
            refillOffsets(box, {QStringLiteral("6")});
            box->setCurrentIndex(0);
        }
    }
}

// ---- Adding and deleting -------------------------------------------------------------------

namespace {

QString lostSnipeMessage(const std::string& itemId) {
    return QStringLiteral("The update of item %1 did not go through: its snipe was deleted and "
                          "may not have been added again. The edited values are still in the "
                          "input row; press \"Add\" to add the snipe again.")
        .arg(QString::fromStdString(itemId));
}

} // namespace

bool TForm1::sendSnipeChange(ServiceCommand command, const CommandValues& values,
                             const std::function<bool(const HttpResponse&)>& answerHandler,
                             const std::string& whenUnanswered,
                             const std::function<void()>& onNoAnswer) {
    const std::string address = composeRequest(d->endpoints.serviceUrl, command,
                                               Login{UserName.get(), Password.get()}, values);
    HttpTransport transport(d->operations->transportOptions());
    bool confirmed = false;
    const CallResult result = sendRequest(
        transport, address, [this](const std::function<void()>& fn) { return m_handOff->run(fn); },
        [&](const HttpResponse& response) { confirmed = answerHandler(response); });
    if (result.outcome == CallOutcome::Abandoned)
        throw OperationAbandoned();
    if (result.outcome == CallOutcome::TransportFailed) {
        d->operations->onWindow([this, &onNoAnswer] {
            setStatusPanel(1, QString());
            if (onNoAnswer)
                onNoAnswer();
        });
        throw OperationFailed(whenUnanswered.empty()
                                  ? result.errorMessage
                                  : result.errorMessage + "\n\n" + whenUnanswered);
    }
    return confirmed;
}

bool TForm1::deleteSnipe(const std::string& itemId) {
    d->operations->onWindow([this] { setStatusPanel(1, QStringLiteral("Deleting item...")); });
    return sendSnipeChange(
        ServiceCommand::Delete, deleteRequestValues(itemId),
        [this](const HttpResponse& response) { return NetHTTPRequest7RequestCompleted(response); },
        {});
}

bool TForm1::NetHTTPRequest7RequestCompleted(const HttpResponse& response) {
    setStatusPanel(1, QString());
    const ChangeAnswer answer = judgeChangeAnswer(ServiceCommand::Delete, response);
    if (!answer.confirmed)
        showErrorBox(answer.message);
    return answer.confirmed;
}

void TForm1::addSnipe(const OperationToken& running, const AddInput& input, AddKind kind) {
    d->operations->onWindow([this] { setStatusPanel(1, QStringLiteral("Adding item...")); });
    // A failure of the refresh that the answer's handling runs is carried out of the handler
    // and raised here, so it ends the add like any other failure of the operation.
    std::exception_ptr handlingFailed;
    sendSnipeChange(
        ServiceCommand::Add,
        addRequestValues(input, IncludeComments.load(), MirrorSubscriber.load()),
        [&](const HttpResponse& response) {
            try {
                NetHTTPRequest8RequestCompleted(response, running, input, kind);
            } catch (...) {
                handlingFailed = std::current_exception();
            }
            return true;
        },
        kind == AddKind::ReplacesDeleted ? lostSnipeMessage(input.itemId).toStdString()
                                         : std::string(),
        // Without an answer the add may or may not have been made: the operation ends there and
        // the values stay in the input row (an update's are put there for "Add" to retry).
        [this, &input, kind] {
            if (kind != AddKind::Typed)
                writeInputRow(input);
        });
    if (handlingFailed)
        std::rethrow_exception(handlingFailed);
}

void TForm1::NetHTTPRequest8RequestCompleted(const HttpResponse& response,
                                             const OperationToken& running, const AddInput& input,
                                             AddKind kind) {
    setStatusPanel(1, QString());
    const ChangeAnswer answer = judgeChangeAnswer(ServiceCommand::Add, response);
    if (!answer.confirmed)
        showErrorBox(answer.message);
    // Whatever the answer said, the table is refreshed; the refresh runs inside the add, so no
    // other operation can come between the two.
    Button3Click(running);
    if (!answer.confirmed) {
        // What was typed or edited stays in the input row, so that "Add" can send it again
        // once the user has mended what the service refused.
        if (kind != AddKind::Typed)
            writeInputRow(input);
        if (kind == AddKind::ReplacesDeleted)
            showErrorBox(lostSnipeMessage(input.itemId));
        return;
    }
    // An update's values never went through the input row: what the user typed there stays.
    if (kind == AddKind::Typed)
        resetInputRow();
}

AddInput TForm1::readInputRow() const {
    AddInput input;
    input.itemId = Edit1->text().toStdString();
    input.maxBid = Edit2->text().toStdString();
    input.groupPosition = ComboBox1->currentIndex();
    input.mainOffset = ComboBox2->currentText().toStdString();
    input.mirrorOffset = ComboBox3->currentText().toStdString();
    input.comment = Edit3->text().toStdString();
    return input;
}

void TForm1::writeInputRow(const AddInput& input) {
    // Positions, not texts, for the boxes: the edit dialog's boxes hold the same lists.
    Edit1->setText(QString::fromStdString(input.itemId));
    Edit2->setText(QString::fromStdString(input.maxBid));
    ComboBox1->setCurrentIndex(input.groupPosition);
    ComboBox2->setCurrentIndex(ComboBox2->findText(QString::fromStdString(input.mainOffset)));
    ComboBox3->setCurrentIndex(ComboBox3->findText(QString::fromStdString(input.mirrorOffset)));
    Edit3->setText(QString::fromStdString(input.comment));
}

void TForm1::resetInputRow() {
    Edit1->clear();
    Edit2->setText(QStringLiteral("0.00"));
    Edit3->clear();
    ComboBox1->setCurrentIndex(0);
}

// ---- The grid's mouse and keyboard actions -------------------------------------------------

void TForm1::StringGrid1Click() {
    m_commentHint->setHint(QString::fromStdString(d->table.Comments[selectedRow()]));
    m_commentHint->setHintsOn(true);
}

void TForm1::StringGrid1DblClick() {
    const std::string address =
        itemPageAddress(EbaySite.get(), d->table.cell(ColItemId, selectedRow()));
    openUrl(QUrl::fromEncoded(QByteArray::fromStdString(address)));
}

void TForm1::copyItemId(const std::string& itemId) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(itemId));
}

void TForm1::connectGridActions() {
    connect(StringGrid1, &QAbstractItemView::clicked, this, [this] { StringGrid1Click(); });
    connect(StringGrid1, &QAbstractItemView::doubleClicked, this,
            [this] { StringGrid1DblClick(); });

    // The keys act like the buttons, and only while the buttons are usable.
    new GridKeyActions(
        StringGrid1,
        [this] {
            if (Button6->isEnabled())
                Button6Click();
        },
        [this] {
            if (Button8->isEnabled())
                Button8Click();
        });

    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(StringGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { showContextMenu(at); });
}

void TForm1::showContextMenu(const QPoint& at) {
    const QModelIndex index = StringGrid1->indexAt(at);
    if (!index.isValid())
        return;
    StringGrid1->setCurrentIndex(index);
    // The menu waits for the user while a refresh may rebuild the table: its actions reach the
    // snipe it was opened on, found again by item id, or none.
    const std::string itemId = d->table.cell(ColItemId, index.row() + 1);
    if (itemId.empty())
        return;
    QMenu menu(this);
    QAction* edit = menu.addAction(QStringLiteral("Edit"));
    edit->setEnabled(Button8->isEnabled());
    QAction* remove = menu.addAction(QStringLiteral("Delete"));
    remove->setEnabled(Button6->isEnabled());
    menu.addSeparator();
    QAction* open = menu.addAction(QStringLiteral("Open item page"));
    QAction* copy = menu.addAction(QStringLiteral("Copy item id"));
    QAction* chosen = menu.exec(StringGrid1->viewport()->mapToGlobal(at));
    if (chosen == nullptr)
        return;
    if (chosen == copy) {
        copyItemId(itemId);
        return;
    }
    const int row = d->table.rowOfItem(itemId);
    if (row == 0)
        return;
    selectRow(row);
    if (chosen == edit)
        Button8Click();
    else if (chosen == remove)
        Button6Click();
    else if (chosen == open)
        StringGrid1DblClick();
}
