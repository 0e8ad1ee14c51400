// The fault matrix: one user session with the program's own windows against the stand-in,
// with one fault at a time played on one step of it. Each cell (fault x step) runs in a child
// process of its own, so that a crash or a hang counts against its cell and hides no other.
// After the faulted step the cell checks that the program is whole again: every operation
// flag is down and the controls are back, nothing the user did not delete is gone from the
// service (an update that could not add its snipe again named the item), no request that
// changes something went twice, no service request reached a plain-HTTP address, the next
// refresh shows the service's list, the workers stop, and the password shows nowhere: in no
// message, status text or output.
//
//   gui_fault_matrix_bench [--jobs N] [--fault F] [--step S]   the matrix (or a part of it)
//   gui_fault_matrix_bench --cell FAULT STEP                   one cell, in this process
//
// Prints "cell <fault> <step> clean|unclean <reason>" per cell, the matrix, then
// "figure fault_matrix_unclean N".

#include "StandinServer.h"
#include "desktop/NullSecretStore.h"
#include "dialogs/BackupUploadDialog.h"
#include "dialogs/LoginDialog.h"
#include "main/MainWindow.h"
#include "main/ProgramWindows.h"
#include "net/HttpTransport.h"
#include "operations/Session.h"
#include "operations/SnipeOperations.h"
#include "table/SnipeTable.h"
#include "text/UrlCoding.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr const char* kUser = "alice";
constexpr const char* kPassword = "Pw-Zq7!xK 9&%";
// A piece of the password that every coding of it keeps.
constexpr const char* kPasswordTrace = "Zq7";

// Short waits, so that a stalled server costs seconds; the stall outlasts them.
constexpr auto kConnectTimeout = 2000ms;
constexpr auto kAnswerTimeout = 2000ms;
constexpr int kStallMs = 3500;
// How long an operation may take to end once its fault has played.
constexpr int kSettleMs = 40000;
// How long a whole cell may take before it counts as hung.
constexpr auto kCellLimit = 150s;

const char* const kSnipeTelescope = "210000000001";
const char* const kSnipeEdited = "210000000002";
const char* const kSnipeDeleted = "210000000003";
const char* const kSnipeEnded = "210000000004";
const char* const kFreeItem = "210000000005";
const char* const kUploadedItem = "210000000008";

std::string scenario() {
    return std::string(R"json({
  "items": [
    {"id": "210000000001", "title": "Brass telescope", "endsIn": 7200, "price": "12.50", "bids": 3},
    {"id": "210000000002", "title": "Pocket watch", "endsIn": 86400, "price": "45.00", "bids": 5},
    {"id": "210000000003", "title": "Fountain pen", "endsIn": 10800, "price": "8.00", "bids": 1},
    {"id": "210000000004", "title": "Vinyl record", "endsIn": -3600, "price": "15.00", "bids": 9},
    {"id": "210000000005", "title": "Leather satchel", "endsIn": 21600, "price": "30.00", "bids": 4},
    {"id": "210000000006", "title": "Tin toy robot", "endsIn": 14400, "price": "22.00", "bids": 2, "home": "de"},
    {"id": "210000000007", "title": "Oak frame", "endsIn": 16000, "price": "5.00", "bids": 0, "home": "motors"},
    {"id": "210000000008", "title": "Desk lamp", "endsIn": 5400, "price": "18.00", "bids": 2}
  ],
  "accounts": [
    {"user": "alice", "password": ")json") +
           kPassword + R"json(", "ebaySite": "www.ebay.com",
     "offsetMain": 6, "offsetMirror": 8, "comments": true, "mirror": true,
     "snipes": [
       {"item": "210000000001", "maxBid": "20.00"},
       {"item": "210000000002", "maxBid": "60.00", "comment": "for the shelf"},
       {"item": "210000000003", "maxBid": "12.00", "group": 2},
       {"item": "210000000004", "maxBid": "10.00"}
     ],
     "ebayWatchlist": ["210000000006"],
     "vemloWatchlist": [{"item": "210000000007", "maxBid": "7.50"}]}
  ]
})json";
}

// The faults, in the matrix's order. "stall", "refused" and "untrusted" are played by the
// bench's own means (a delay past the time-out, a port that is closed, another certificate);
// the others are the stand-in's fault kinds of the same name.
const std::vector<std::string> kFaults = {"refused",   "stall",           "drop",      "error-page",
                                          "truncate",  "unknown-charset", "no-marker", "huge",
                                          "untrusted", "redirect-http",   "lying-gzip"};

// The session's steps, in order, and the stand-in command each one's fault is played on.
struct Step {
    std::string name;
    std::string command;
};
const std::vector<Step> kSteps = {
    {"login", "settings"},
    {"settings", "settings"},
    {"refresh-time", "currenttime"},
    {"refresh-main", "mainlist"},
    {"refresh-mirror", "mirrorlist"},
    {"add", "add"},
    {"edit-delete", "delete"},
    {"edit-add", "add"},
    {"delete", "delete"},
    {"purge", "purge"},
    {"import-ebay", "importwatchlist"},
    {"import-vemlo", "importvemlolist"},
    {"upload", "upload"},
    {"price-pass", "itempage"},
};

bool holdsPassword(const std::string& text) {
    return text.find(kPasswordTrace) != std::string::npos;
}

void runEvents(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(2ms);
    }
}

bool runEventsUntil(const std::function<bool()>& done, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// The item ids of a list answer: each record starts a line with the separator.
std::set<std::string> listedItems(const std::string& answer) {
    static const std::string separator = "|#!#|";
    std::set<std::string> items;
    std::istringstream lines(answer);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(separator, 0) != 0)
            continue;
        const std::size_t end = line.find(separator, separator.size());
        items.insert(line.substr(separator.size(), end - separator.size()));
    }
    return items;
}

std::string joined(const std::set<std::string>& items) {
    std::string out;
    for (const std::string& item : items)
        out += (out.empty() ? "" : ",") + item;
    return out.empty() ? "none" : out;
}

// One cell: the program's windows against an in-process stand-in, the session played up to
// the faulted step, then the checks.
class Cell {
public:
    Cell(std::string fault, Step step) : m_fault(std::move(fault)), m_step(std::move(step)) {}

    // The problems found; empty when the cell is clean.
    std::vector<std::string> run() {
        StandinOptions options;
        options.scenarioJson = scenario();
        // eBay's sites are HTTPS; the stand-in's are plain unless a certificate is to be
        // swapped on them (a plain site is where the redirect faults point).
        options.secureSites = m_fault == "untrusted";
        m_standin = std::make_unique<StandinServer>(options);
        if (Status started = m_standin->start(); !started)
            return {"the stand-in did not start: " + started.error().message};
        m_standin->setRequestObserver([this](const LoggedRequest& request) {
            std::lock_guard lock(m_logMutex);
            if (m_observing)
                m_stepRequests.push_back(request);
        });

        Endpoints endpoints{m_standin->serviceUrl(), m_standin->ebayUsUrl(),
                            m_standin->ebayMotorsUrl(), m_standin->ebayDeUrl(),
                            m_standin->caFile()};
        endpoints.connectTimeout = kConnectTimeout;
        endpoints.answerTimeout = kAnswerTimeout;
        m_windows = std::make_unique<ProgramWindows>(m_session, std::make_unique<NullSecretStore>(),
                                                     endpoints);
        watchWindows();
        main().show();
        runEventsUntil([this] { return m_windows->loginDialog().isVisible(); }, 3000);

        for (const Step& step : kSteps) {
            const bool faulted = step.name == m_step.name;
            if (faulted)
                playFaulted(step);
            else if (!play(step))
                problem("the session failed before the faulted step, at " + step.name + ":" +
                        unsettled());
            if (faulted || !m_problems.empty())
                break;
        }
        closeProgram();
        // The texts themselves are not repeated: they would put the password in the output.
        for (const QString& text : m_texts)
            if (holdsPassword(text.toStdString()))
                problem("the password was shown in a message or status text");
        for (const QString& text : m_boxes)
            if (!holdsPassword(text.toStdString()))
                std::fprintf(stderr, "box: %s\n", text.toUtf8().constData());
        return m_problems;
    }

private:
    MainWindow& main() { return m_windows->mainWindow(); }

    void problem(const std::string& text) {
        if (std::find(m_problems.begin(), m_problems.end(), text) == m_problems.end())
            m_problems.push_back(text);
    }

    // Answers every box and dialog that waits for a person, and keeps every text the user
    // could read meanwhile.
    void watchWindows() {
        m_watch.setInterval(15);
        QObject::connect(&m_watch, &QTimer::timeout, [this] {
            for (int panel = 0; panel < 3; ++panel)
                keepText(main().statusPanel(panel));
            keepText(main().windowTitle());
            keepText(m_windows->backupUploadDialog().statusText());
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !modal->isVisible())
                return;
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                m_boxes << box->text();
                keepText(box->text());
                keepText(box->informativeText());
                keepText(box->detailedText());
                QAbstractButton* button = box->button(QMessageBox::Yes);
                if (button == nullptr)
                    button = box->defaultButton();
                if (button == nullptr && !box->buttons().isEmpty())
                    button = box->buttons().first();
                if (button != nullptr)
                    button->click();
                else
                    box->reject();
            } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                if (auto* name = files->findChild<QLineEdit*>("fileNameEdit"))
                    name->setText(QString::fromStdString(m_uploadFile));
                static_cast<QDialog*>(files)->accept();
            } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->reject();
            }
        });
        m_watch.start();
    }

    void keepText(const QString& text) {
        if (!text.isEmpty() && (m_texts.isEmpty() || m_texts.back() != text))
            m_texts << text;
    }

    bool flagsDown() {
        const OperationRequests& r = m_session.requests;
        return !r.add && !r.refresh && !r.remove && !r.purge && !r.update;
    }
    bool controlsEnabled() {
        MainWindow& w = main();
        return w.addButton->isEnabled() && w.refreshButton->isEnabled() &&
               w.itemIdEdit->isEnabled() && w.groupList->isEnabled() &&
               w.purgeAction->isEnabled() && w.importEbayWatchlistAction->isEnabled();
    }
    bool uploadIdle() {
        // The tool shows "Cancel" until it is first shown, so only an upload asked for counts.
        BackupUploadDialog& tool = m_windows->backupUploadDialog();
        return !m_uploadAsked ||
               (tool.uploadButton->isEnabled() && tool.closeCancelButton->isEnabled() &&
                tool.closeCancelButton->text() == "Close");
    }
    // What is not back, for the cell's report.
    std::string unsettled() {
        const OperationRequests& r = m_session.requests;
        std::string out;
        for (const auto& [name, up] : {std::pair{"add", r.add.load()},
                                       {"refresh", r.refresh.load()},
                                       {"delete", r.remove.load()},
                                       {"purge", r.purge.load()},
                                       {"update", r.update.load()}})
            if (up)
                out += std::string(" flag ") + name + " up;";
        if (!controlsEnabled())
            out += " controls disabled;";
        if (!uploadIdle())
            out += " upload still running;";
        return out;
    }
    bool settled() { return flagsDown() && controlsEnabled() && uploadIdle(); }

    bool waitSettled(int ms = kSettleMs) {
        return runEventsUntil([this] { return settled(); }, ms);
    }

    // The step as the user takes it; true once it has ended with the program settled.
    bool play(const Step& step) {
        MainWindow& w = main();
        const std::string& name = step.name;
        if (name == "login") {
            LoginDialog& login = m_windows->loginDialog();
            login.userNameEdit->setText(kUser);
            login.passwordEdit->setText(kPassword);
            login.acceptLogin();
            runEvents(50);
        } else if (name == "settings") {
            w.fetchSettings();
        } else if (name.rfind("refresh", 0) == 0) {
            w.requestStatusRefresh();
        } else if (name == "add") {
            w.itemIdEdit->setText(kFreeItem);
            w.maxBidEdit->setText("35.00");
            w.addSnipeFromInputRow();
        } else if (name.rfind("edit", 0) == 0) {
            AddInput values{kSnipeEdited, "70.00", 0, "6", "8", "moved up"};
            w.requestUpdate(kSnipeEdited, values);
        } else if (name == "delete") {
            const int row = rowOf(kSnipeDeleted);
            if (row < 0)
                return false;
            w.selectRow(row);
            w.deleteChosenSnipe();
        } else if (name == "purge") {
            w.purgeAction->trigger();
        } else if (name == "import-ebay") {
            w.importEbayWatchlistAction->trigger();
        } else if (name == "import-vemlo") {
            w.importVemloWatchlistAction->trigger();
        } else if (name == "upload") {
            m_uploadFile = std::filesystem::absolute("backup.csv").string();
            std::ofstream(m_uploadFile) << kUploadedItem << ",35.00\n";
            BackupUploadDialog& tool = m_windows->backupUploadDialog();
            tool.show();
            runEvents(20);
            m_uploadAsked = true;
            tool.chooseFileAndUpload();
            // The upload thread looks for work every few seconds.
            runEventsUntil([this] { return !uploadIdle(); }, 500);
        } else if (name == "price-pass") {
            std::atomic<bool> finished{false};
            std::thread pass([this, &finished] {
                main().operations().refreshPrices();
                finished = true;
            });
            const bool ended = runEventsUntil([&finished] { return finished.load(); }, 90000);
            if (!ended)
                problem("the price pass did not end");
            // Ended or not, the thread is joined: the closing program aborts its transfers.
            if (!ended)
                main().beginShutdown();
            pass.join();
        }
        runEvents(20);
        return waitSettled();
    }

    int rowOf(const std::string& itemId) {
        const SnipeTable& table = main().snipeTable();
        for (int row = 1; row < table.rowCount(); ++row)
            if (table.cell(ColItemId, row) == itemId)
                return row;
        return -1;
    }

    std::set<std::string> tableItems() {
        std::set<std::string> items;
        const SnipeTable& table = main().snipeTable();
        for (int row = 1; row < table.rowCount(); ++row)
            items.insert(table.cell(ColItemId, row));
        return items;
    }

    // The service's main list as it is, read aside from the program.
    std::optional<std::set<std::string>> serviceItems() {
        TransportOptions options;
        options.caFile = m_standin->caFile();
        options.answerTimeout = 5s;
        HttpTransport transport(options);
        Result<HttpResponse> answer =
            transport.get(m_standin->serviceUrl() + "/vkt1.php?username=" + kUser +
                              "&password=" + UrlEncode(kPassword) +
                              "&listsnipesmain=1&application=-vkt210&notags=1",
                          RequestKind::ServiceList);
        if (!answer || answer.value().body.rfind("OK MAIN LISTED", 0) != 0)
            return std::nullopt;
        return listedItems(answer.value().body);
    }

    void arm(const Step& step) {
        if (m_fault == "refused" || m_fault == "untrusted") {
            const ListenerState state = m_fault == "refused" ? ListenerState::Refusing
                                                             : ListenerState::UntrustedCertificate;
            for (const char* server : serversOf(step)) {
                if (Status set = m_standin->setListenerState(server, state); !set)
                    problem(std::string("the fault could not be set: ") + set.error().message);
            }
            return;
        }
        FaultSetting fault;
        fault.kind = m_fault == "stall" ? "delay" : m_fault;
        fault.status = 500;
        fault.delayMs = kStallMs;
        m_standin->setFault(step.command, fault);
    }

    void disarm(const Step& step) {
        m_standin->clearFaults();
        if (m_fault == "refused" || m_fault == "untrusted")
            for (const char* server : serversOf(step))
                if (Status set = m_standin->setListenerState(server, ListenerState::Serving); !set)
                    problem("the server did not come back: " + set.error().message);
    }

    static std::vector<const char*> serversOf(const Step& step) {
        if (step.command == "itempage")
            return {"ebay-us", "ebay-motors", "ebay-de"};
        return {"api"};
    }

    void playFaulted(const Step& step) {
        const std::optional<std::set<std::string>> before = serviceItems();
        if (!before) {
            problem("the service's list could not be read before the step");
            return;
        }
        const std::size_t boxesBefore = m_boxes.size();
        {
            std::lock_guard lock(m_logMutex);
            m_observing = true;
        }
        m_standin->clearLog(); // and the connection counts
        const auto armed = std::chrono::steady_clock::now();
        arm(step);
        if (!play(step))
            problem("not back " + std::to_string(kSettleMs / 1000) +
                    " s after the step:" + unsettled());
        disarm(step);
        // A stalled request is carried out once its delay is over; the checks look after it.
        if (m_fault == "stall")
            runEventsUntil(
                [&] { return std::chrono::steady_clock::now() - armed > (kStallMs + 300) * 1ms; },
                kStallMs + 1000);
        {
            std::lock_guard lock(m_logMutex);
            m_observing = false;
        }
        if (!waitSettled())
            problem("still not back after the fault was gone:" + unsettled());
        checkRequests();
        if (!faultPlayed(step))
            problem("the step sent no request the fault could be played on");

        const std::optional<std::set<std::string>> after = serviceItems();
        if (!after) {
            problem("the service's list could not be read after the step");
            return;
        }
        QStringList told;
        for (qsizetype i = static_cast<qsizetype>(boxesBefore); i < m_boxes.size(); ++i)
            told << m_boxes[i];
        for (const std::string& item : *before) {
            if (after->count(item) != 0 || deletedByUser(step, item))
                continue;
            if (step.name.rfind("edit", 0) == 0 && item == kSnipeEdited &&
                told.join("\n").contains(QString::fromStdString(item)))
                continue; // the update could not add it again, and said which item
            problem("snipe " + item + " is gone from the service" +
                    (step.name.rfind("edit", 0) == 0 ? " and no message named it" : ""));
        }

        // The next refresh shows the service's list.
        main().requestStatusRefresh();
        runEvents(20);
        if (!waitSettled())
            problem("the refresh after the fault did not end");
        const std::set<std::string> shown = tableItems();
        if (shown != *after)
            problem("the refresh after shows " + joined(shown) + ", the service has " +
                    joined(*after));
    }

    // Whether the step reached the faulted command at all: a request of it in the log, or for
    // a certificate that is not trusted, a connection to its server.
    bool faultPlayed(const Step& step) {
        if (m_fault == "refused")
            return true; // nothing arrives at a closed port; the messages tell
        if (m_fault == "untrusted") {
            const ConnectionCounts counts = m_standin->connectionCounts();
            return step.command == "itempage"
                       ? counts.ebayUs + counts.ebayMotors + counts.ebayDe > 0
                       : counts.api > 0;
        }
        static const std::map<std::string, std::string> kQueryOf = {
            {"settings", "getsettings="},
            {"currenttime", "getcurrenttime="},
            {"mainlist", "listsnipesmain="},
            {"mirrorlist", "listsnipesmirror="},
            {"add", "&itemid="},
            {"delete", "&ditemid="},
            {"purge", "purgecompleted="},
            {"importwatchlist", "importwatchlist="},
            {"importvemlolist", "importvemlolist="}};
        std::lock_guard lock(m_logMutex);
        for (const LoggedRequest& request : m_stepRequests) {
            if (step.command == "itempage" ? request.server != "api"
                : step.command == "upload"
                    ? request.path == "/uploadforprocessing.php"
                    : request.server == "api" &&
                          request.query.find(kQueryOf.at(step.command)) != std::string::npos)
                return true;
        }
        return false;
    }

    static bool deletedByUser(const Step& step, const std::string& item) {
        return (step.name == "delete" && item == kSnipeDeleted) ||
               (step.name == "purge" && item == kSnipeEnded);
    }

    void checkRequests() {
        std::lock_guard lock(m_logMutex);
        std::map<std::string, int> changes;
        for (const LoggedRequest& request : m_stepRequests) {
            const bool serviceRequest =
                request.path == "/vkt1.php" || request.path == "/uploadforprocessing.php";
            if (serviceRequest && request.server != "api")
                problem("a service request went to a plain-HTTP address");
            const std::string& q = request.query;
            const bool change = request.path == "/uploadforprocessing.php" ||
                                q.find("&itemid=") != std::string::npos ||
                                q.find("&ditemid=") != std::string::npos ||
                                q.find("&purgecompleted=") != std::string::npos ||
                                q.find("&importwatchlist=") != std::string::npos ||
                                q.find("&importvemlolist=") != std::string::npos;
            if (serviceRequest && change && ++changes[request.path + "?" + q] == 2)
                problem("a request that changes something was sent twice (" +
                        (request.path == "/vkt1.php" ? commandWord(q) : request.path) + ")");
        }
    }

    // The command of a service query, without the login (which carries the password).
    static std::string commandWord(const std::string& query) {
        for (const char* word :
             {"ditemid", "itemid", "purgecompleted", "importwatchlist", "importvemlolist"})
            if (query.find(std::string("&") + word + "=") != std::string::npos)
                return word;
        return "?";
    }

    void closeProgram() {
        MainWindow& window = main();
        window.close();
        runEvents(50);
        const auto until = std::chrono::steady_clock::now() + 30s;
        window.shutdownWorkers();
        while (!window.workersStopped() && std::chrono::steady_clock::now() < until)
            window.shutdownWorkers();
        if (!window.workersStopped())
            problem("the workers did not stop when the program closed");
        m_watch.stop();
        m_windows.reset();
        m_standin->stop();
    }

    std::string m_fault;
    Step m_step;
    std::unique_ptr<StandinServer> m_standin;
    Session m_session;
    std::unique_ptr<ProgramWindows> m_windows;
    QTimer m_watch;
    QStringList m_boxes;
    QStringList m_texts;
    std::string m_uploadFile;
    bool m_uploadAsked = false;
    std::mutex m_logMutex;
    bool m_observing = false;
    std::vector<LoggedRequest> m_stepRequests;
    std::vector<std::string> m_problems;
};

const Step* stepNamed(const std::string& name) {
    for (const Step& step : kSteps)
        if (step.name == name)
            return &step;
    return nullptr;
}

// Runs one cell in this process, in a folder of its own; prints "result ..." last.
int runCell(int argc, char** argv, const std::string& fault, const std::string& stepName) {
    const Step* step = stepNamed(stepName);
    if (step == nullptr || std::find(kFaults.begin(), kFaults.end(), fault) == kFaults.end()) {
        std::fprintf(stderr, "unknown cell %s %s\n", fault.c_str(), stepName.c_str());
        return 2;
    }
    char folderTemplate[] = "/tmp/vemlo-fault-cell-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (folder == nullptr)
        return 2;
    std::filesystem::current_path(folder);
    setenv("XDG_DATA_HOME", folder, 1);
    setenv("XDG_CONFIG_HOME", folder, 1);
    setenv("XDG_CACHE_HOME", folder, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::vector<std::string> problems;
    {
        QApplication app(argc, argv);
        Cell cell(fault, *step);
        problems = cell.run();
    }
    std::filesystem::current_path("/");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::string joinedProblems;
    for (const std::string& text : problems)
        joinedProblems += (joinedProblems.empty() ? "" : "; ") + text;
    std::printf("result %s%s%s\n", problems.empty() ? "clean" : "unclean",
                problems.empty() ? "" : " ", joinedProblems.c_str());
    std::fflush(stdout);
    // The windows are gone; what is left of the program's threads must not hold the exit.
    std::_Exit(0);
}

struct Running {
    pid_t pid = 0;
    std::string fault, step, outputFile;
    std::chrono::steady_clock::time_point started;
};

struct CellResult {
    bool clean = false;
    std::string reason;
};

CellResult judge(const Running& run, int status, bool hung) {
    std::ifstream file(run.outputFile);
    std::stringstream all;
    all << file.rdbuf();
    const std::string output = all.str();
    std::remove(run.outputFile.c_str());
    CellResult result;
    if (hung)
        return {false, "hung: no result after " + std::to_string(kCellLimit.count()) + " s"};
    if (WIFSIGNALED(status))
        return {false, std::string("crashed: ") + strsignal(WTERMSIG(status))};
    const std::size_t at = output.rfind("result ");
    if (at == std::string::npos || (at != 0 && output[at - 1] != '\n'))
        return {false, "crashed: ended without a result, exit status " +
                           std::to_string(WEXITSTATUS(status))};
    std::string line = output.substr(at + 7);
    line = line.substr(0, line.find('\n'));
    result.clean = line == "clean";
    result.reason = result.clean ? "" : line.substr(std::min(line.size(), std::size_t{8}));
    if (holdsPassword(output)) {
        result.clean = false;
        result.reason +=
            std::string(result.reason.empty() ? "" : "; ") + "the password is in the output";
    }
    return result;
}

int runMatrix(const char* self, int jobs, const std::string& onlyFault,
              const std::string& onlyStep) {
    const auto began = std::chrono::steady_clock::now();
    std::vector<std::pair<std::string, std::string>> cells;
    for (const std::string& fault : kFaults)
        for (const Step& step : kSteps)
            if ((onlyFault.empty() || onlyFault == fault) &&
                (onlyStep.empty() || onlyStep == step.name))
                cells.emplace_back(fault, step.name);

    std::map<std::pair<std::string, std::string>, CellResult> results;
    std::vector<Running> running;
    std::size_t next = 0;
    while (next < cells.size() || !running.empty()) {
        while (next < cells.size() && static_cast<int>(running.size()) < jobs) {
            Running run;
            run.fault = cells[next].first;
            run.step = cells[next].second;
            ++next;
            char outputTemplate[] = "/tmp/vemlo-fault-output-XXXXXX";
            const int output = mkstemp(outputTemplate);
            if (output < 0) {
                results[{run.fault, run.step}] = {false, "no file for the cell's output"};
                continue;
            }
            run.outputFile = outputTemplate;
            run.started = std::chrono::steady_clock::now();
            run.pid = fork();
            if (run.pid == 0) {
                dup2(output, STDOUT_FILENO);
                dup2(output, STDERR_FILENO);
                ::close(output);
                execl(self, self, "--cell", run.fault.c_str(), run.step.c_str(),
                      static_cast<char*>(nullptr));
                _exit(127);
            }
            ::close(output);
            running.push_back(run);
        }
        std::this_thread::sleep_for(20ms);
        for (auto it = running.begin(); it != running.end();) {
            int status = 0;
            const pid_t done = waitpid(it->pid, &status, WNOHANG);
            const bool hung =
                done == 0 && std::chrono::steady_clock::now() - it->started > kCellLimit;
            if (hung) {
                kill(it->pid, SIGKILL);
                waitpid(it->pid, &status, 0);
            }
            if (done == 0 && !hung) {
                ++it;
                continue;
            }
            const CellResult result = judge(*it, status, hung);
            results[{it->fault, it->step}] = result;
            std::printf("cell %s %s %s%s%s\n", it->fault.c_str(), it->step.c_str(),
                        result.clean ? "clean" : "unclean", result.reason.empty() ? "" : " ",
                        result.reason.c_str());
            std::fflush(stdout);
            it = running.erase(it);
        }
    }

    // The matrix: a row per fault, a column per step; "." clean, "X" unclean.
    std::printf("\n%-16s", "");
    for (const Step& step : kSteps)
        std::printf(" %-14s", step.name.c_str());
    std::printf("\n");
    int unclean = 0;
    for (const std::string& fault : kFaults) {
        if (!onlyFault.empty() && onlyFault != fault)
            continue;
        std::printf("%-16s", fault.c_str());
        for (const Step& step : kSteps) {
            const auto found = results.find({fault, step.name});
            const char* mark = found == results.end() ? "-" : found->second.clean ? "." : "X";
            if (found != results.end() && !found->second.clean)
                ++unclean;
            std::printf(" %-14s", mark);
        }
        std::printf("\n");
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("\n%zu cells in %.0f s, %d at a time\n", results.size(), seconds, jobs);
    std::printf("figure fault_matrix_unclean %d\n", unclean);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "--cell")
        return runCell(argc, argv, args[1], args[2]);
    int jobs = 2;
    std::string onlyFault, onlyStep;
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--jobs")
            jobs = std::max(1, std::atoi(args[i + 1].c_str()));
        else if (args[i] == "--fault")
            onlyFault = args[i + 1];
        else if (args[i] == "--step")
            onlyStep = args[i + 1];
    }
    // The cells' windows are drawn offscreen unless a display is asked for.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return runMatrix("/proc/self/exe", jobs, onlyFault, onlyStep);
}
