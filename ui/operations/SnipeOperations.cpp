#include "operations/SnipeOperations.h"

#include "net/Endpoints.h"
#include "operations/OperationRunner.h"
#include "operations/OperationsView.h"
#include "operations/Session.h"
#include "operations/WindowHandOff.h"
#include "prices/ItemPageTransport.h"
#include "prices/PricePass.h"
#include "prices/PriceScheduler.h"
#include "service/RefreshStatus.h"
#include "widgets/ErrorBox.h"

#include <QString>

#include <thread>

SnipeOperations::SnipeOperations(Session& session, const Endpoints& endpoints,
                                 WindowHandOff& handOff, OperationsView& view)
    : m_session(session), m_endpoints(endpoints), m_handOff(handOff), m_view(view),
      m_runner(std::make_unique<OperationRunner>(handOff, endpoints)),
      m_priceScheduler([this](ThreadComponent& c) { runPriceScheduler(c); }, workerFailed()),
      m_addWorker([this](ThreadComponent& c) { runAddWorker(c); }, workerFailed()),
      m_refreshWorker([this](ThreadComponent& c) { runRefreshWorker(c); }, workerFailed()),
      m_changeWorker([this](ThreadComponent& c) { runChangeWorker(c); }, workerFailed()),
      m_clock([this](ThreadComponent& c) { runClock(c); }, workerFailed()) {
    if (Result<std::string> folder = supportFolderFromEnvironment())
        m_supportPages.emplace(std::move(folder).value());
    for (auto& endTime : m_table.EndTimes)
        endTime.store(0);
    m_session.prices.lastPriceRefresh.store(0);
}

SnipeOperations::~SnipeOperations() = default;

ThreadComponent::FailureHandler SnipeOperations::workerFailed() {
    // A worker whose loop failed outside any operation: its message goes to the one error
    // display and the controls come back, instead of the thread ending unnoticed.
    return [this](const std::string& message) {
        m_handOff.run([this, &message] {
            showErrorBox(message);
            m_view.enableControls();
        });
    };
}

void SnipeOperations::startWorkers() {
    for (ThreadComponent* worker :
         {&m_priceScheduler, &m_addWorker, &m_refreshWorker, &m_changeWorker, &m_clock})
        worker->start();
}

void SnipeOperations::stopWorkers() {
    for (ThreadComponent* worker :
         {&m_priceScheduler, &m_addWorker, &m_refreshWorker, &m_changeWorker, &m_clock})
        worker->makeInactive();
}

bool SnipeOperations::joinWorkers(std::chrono::steady_clock::time_point deadline) {
    bool allEnded = true;
    for (ThreadComponent* worker :
         {&m_priceScheduler, &m_addWorker, &m_refreshWorker, &m_changeWorker, &m_clock}) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        allEnded = worker->join(std::max(left, std::chrono::milliseconds(0))) && allEnded;
    }
    // The helpers of window-thread operations that closing cut short end under the same
    // deadline as the workers.
    return m_runner->joinHelpers(deadline) && allEnded;
}

// ---- Requests ------------------------------------------------------------------------------

void SnipeOperations::requestAdd(AddInput values) {
    m_session.requests.typedAdd.put(std::move(values));
    m_session.requests.add.store(true);
    m_addWorker.wake();
}

void SnipeOperations::requestStatusRefresh() {
    m_session.requests.refresh.store(true);
    m_refreshWorker.wake();
}

void SnipeOperations::requestDelete(std::string itemId) {
    m_session.requests.removedItem.put(std::move(itemId));
    m_session.requests.remove.store(true);
    m_changeWorker.wake();
}

void SnipeOperations::requestUpdate(std::string itemId, AddInput values) {
    m_session.requests.updatedSnipe.put(SnipeUpdate{std::move(itemId), std::move(values)});
    m_session.requests.update.store(true);
    m_changeWorker.wake();
}

void SnipeOperations::requestPurge() {
    m_session.requests.purge.store(true);
    m_changeWorker.wake();
}

void SnipeOperations::requestPricePass() {
    m_session.prices.passRequested.store(true);
    m_priceScheduler.wake();
}

// ---- Workers -------------------------------------------------------------------------------

void SnipeOperations::runPriceScheduler(ThreadComponent& self) {
    PriceSchedulerHooks hooks;
    hooks.sleep = [&self](std::chrono::milliseconds duration) { return self.sleepFor(duration); };
    hooks.stopRequested = [&self] { return !self.isActive(); };
    hooks.interval = [this] { return m_session.prices.intervalSeconds.load(); };
    hooks.refreshRequested = [this] { return m_session.requests.refresh.load(); };
    hooks.takePassRequest = [this] { return m_session.prices.passRequested.exchange(false); };
    hooks.runPass = [this] { refreshPrices(); };
    hooks.reportFailure = [this](const std::string& message) {
        m_handOff.run([&message] { showErrorBox(message); });
    };
    ::runPriceScheduler(hooks);
}

void SnipeOperations::runAddWorker(ThreadComponent& self) {
    using namespace std::chrono_literals;
    while (self.sleepFor(500ms)) {
        if (!m_session.requests.add.load())
            continue;
        if (const std::optional<AddInput> input = m_session.requests.typedAdd.take()) {
            m_runner->runOnWorker([this, &input](const OperationToken& running) {
                addSnipe(running, *input, AddKind::Typed);
            });
        }
        // Lowered here, once the add is over, whatever became of it: an add that never got its
        // answer must not be sent again.
        m_session.requests.add.store(false);
        if (!m_handOff.run([this] { m_view.enableControls(); }))
            return;
    }
}

void SnipeOperations::runRefreshWorker(ThreadComponent& self) {
    using namespace std::chrono_literals;
    while (self.sleepFor(1000ms)) {
        if (!m_session.requests.refresh.load())
            continue;
        const bool refreshed = m_runner->runOnWorker(
            [this](const OperationToken& running) { refreshStatus(running); });
        m_session.requests.refresh.store(false);
        if (!m_handOff.run([this] { m_view.enableControls(); }))
            return;
        // The controls are back before the prices are read: a pass may wait on slow pages for
        // minutes, and a snipe must be addable meanwhile.
        if (refreshed)
            requestPricePass();
    }
}

void SnipeOperations::runChangeWorker(ThreadComponent& self) {
    using namespace std::chrono_literals;
    // Each step: run the sequence, lower its flag, give the controls back, even after a failure.
    auto carryOut = [this](std::atomic<bool>& flag, const OperationRunner::Operation& steps) {
        if (!flag.load())
            return true;
        m_runner->runOnWorker(steps);
        flag.store(false);
        return m_handOff.run([this] { m_view.enableControls(); });
    };
    OperationRequests& requests = m_session.requests;
    while (self.sleepFor(500ms)) {
        const bool goOn = carryOut(requests.remove,
                                   [this](const OperationToken& running) {
                                       if (const std::optional<std::string> itemId =
                                               m_session.requests.removedItem.take())
                                           deleteSnipe(*itemId);
                                       refreshStatus(running);
                                   }) &&
                          carryOut(requests.purge,
                                   [this](const OperationToken& running) {
                                       sendPurge();
                                       refreshStatus(running);
                                   }) &&
                          carryOut(requests.update,
                                   [this](const OperationToken& running) { updateSnipe(running); });
        if (!goOn)
            return;
    }
}

void SnipeOperations::runClock(ThreadComponent& self) {
    using namespace std::chrono_literals;
    while (self.sleepFor(100ms)) {
        // One hand-off per pass: the pass reads and writes cells on the window thread only.
        if (!m_handOff.run([this] { m_view.clockPass(); }))
            return;
    }
}

// ---- The price pass and the status refresh -------------------------------------------------

void SnipeOperations::refreshPrices() {
    using namespace std::chrono_literals;
    // A pass asked for while another runs waits for it, unless the program closes meanwhile.
    std::unique_lock gate(m_pricePassGate, std::defer_lock);
    while (!gate.try_lock()) {
        if (m_handOff.isClosing())
            return;
        std::this_thread::sleep_for(50ms);
    }
    HttpTransport transport(itemPageTransportOptions(m_runner->transportOptions()));
    const ItemPageSites sites{m_endpoints.ebayUsUrl, m_endpoints.ebayMotorsUrl,
                              m_endpoints.ebayDeUrl};
    PricePassHooks hooks;
    hooks.onWindow = [this](const std::function<void()>& fn) { return m_handOff.run(fn); };
    hooks.setStatus = [this](int panel, const std::string& text) {
        m_view.setStatusPanel(panel, QString::fromStdString(text));
    };
    hooks.highBidWritten = [this](int row) { m_view.highBidChanged(row); };
    hooks.repaint = [this] { m_view.repaintGrid(); };
    hooks.fetch = [&transport](const std::string& address) {
        return fetchItemPage(transport, address);
    };
    hooks.pause = [this](std::chrono::milliseconds duration) {
        // The pause holds up this worker only; it ends early when the program closes.
        const auto end = std::chrono::steady_clock::now() + duration;
        while (!m_handOff.isClosing() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                50ms, end - std::chrono::steady_clock::now()));
        return !m_handOff.isClosing();
    };
    hooks.stopRequested = [this] { return m_handOff.isClosing(); };
    hooks.serverNow = [this] { return m_session.clock.now(); };
    hooks.keepUnreadablePage = [this](const std::string& itemId, const std::string& page,
                                      PageReadKind outcome) {
        // A page that cannot be kept costs the user nothing but the copy: the pass goes on and
        // its status texts stay as they are.
        if (m_supportPages)
            (void)m_supportPages->keep(itemId, page, std::chrono::system_clock::now(), outcome);
    };
    PriceCycle& cycle = m_session.prices;
    PriceRefreshState state{cycle.lastPriceRefresh, cycle.priceRefreshRow, cycle.priceChanged,
                            m_pageReads};
    runPricePass(m_table, cycle.variableRefresh.load(), sites, state, hooks);
}

void SnipeOperations::refreshStatus(const OperationToken& running) {
    // Inside the operation that asked for it: on a worker it runs right here; from an answer
    // handler on the window thread it runs on a helper while the window keeps painting.
    m_runner->runInside(running, [this](const OperationToken&) {
        HttpTransport transport(m_runner->transportOptions());
        const Account& account = m_session.account;
        RefreshSettings settings{m_endpoints.serviceUrl, account.login(),
                                 account.includeComments.load()};
        RefreshHooks hooks;
        hooks.handOff = [this](const std::function<void()>& fn) { return m_handOff.run(fn); };
        hooks.setStatus = [this](const std::string& text) {
            m_view.setStatusPanel(1, QString::fromStdString(text));
        };
        hooks.showError = [](const std::string& text) { showErrorBox(text); };
        hooks.applyTable = [this](const MergedList& list) {
            m_view.tableAboutToBeRebuilt();
            m_table.rebuild(list);
            m_pageReads.showInRebuiltTable(m_table);
            m_view.tableRebuilt();
        };
        const RefreshResult result = RefreshStatus(transport, settings, m_session.clock, hooks);
        switch (result.outcome) {
        case RefreshOutcome::Done:
            return;
        case RefreshOutcome::Abandoned:
            throw OperationAbandoned();
        case RefreshOutcome::TransportFailed:
        case RefreshOutcome::ConversionError:
            if (!m_handOff.run([this] { m_view.clearProgressText(); }))
                throw OperationAbandoned();
            throw OperationFailed(result.errorMessage);
        }
    });
}
