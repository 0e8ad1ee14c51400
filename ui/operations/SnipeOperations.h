#pragma once

#include "base/ThreadComponent.h"
#include "prices/ItemPageHistory.h"
#include "prices/SupportPages.h"
#include "table/SnipeTable.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class OperationRunner;
class OperationToken;
class OperationsView;
class WindowHandOff;
enum class ServiceCommand;
struct AddInput;
struct CommandValues;
struct Endpoints;
struct HttpResponse;
struct Session;

// The program's side of the service: the snipe table as the service last reported it, the
// workers that carry out what the user asked for (price scheduler, add worker, refresh worker,
// change worker, clock), and what each operation sends. The window asks through the request
// methods and shows what the operations report through OperationsView.
class SnipeOperations {
public:
    SnipeOperations(Session& session, const Endpoints& endpoints, WindowHandOff& handOff,
                    OperationsView& view);
    ~SnipeOperations();
    SnipeOperations(const SnipeOperations&) = delete;
    SnipeOperations& operator=(const SnipeOperations&) = delete;

    void startWorkers();
    // Closing, first half: the workers are told to stop. Never blocks.
    void stopWorkers();
    // Closing, second half: waits until `deadline` for the workers and the helpers of the
    // operations that closing cut short; true when every one has ended.
    bool joinWorkers(std::chrono::steady_clock::time_point deadline);

    // Requests, from the window thread: each raises its flag and wakes its worker. The values
    // go with the request as they are now.
    void requestAdd(AddInput values);
    void requestStatusRefresh();
    void requestDelete(std::string itemId);
    void requestUpdate(std::string itemId, AddInput values);
    void requestPurge();

    // Imports a watch list and refreshes, from the window thread to the end, while the window
    // keeps painting; true when the import went through to its refresh.
    bool importWatchlist(ServiceCommand command);

    // One price pass, on the calling thread; a pass asked for while another runs waits for it.
    void refreshPrices();
    // The status refresh, inside the operation `running` (a worker's, or one an answer
    // handler on the window thread started).
    void refreshStatus(const OperationToken& running);

    SnipeTable& table() { return m_table; }
    // Where pages that neither price reader can read are kept, for the user to send to support;
    // none when the user's data folder cannot be worked out.
    const std::optional<SupportPages>& supportPages() const { return m_supportPages; }
    OperationRunner& runner() { return *m_runner; }

private:
    // Worker bodies, each looping until its component is made inactive.
    void runPriceScheduler(ThreadComponent& self);
    void runAddWorker(ThreadComponent& self);
    void runRefreshWorker(ThreadComponent& self);
    void runChangeWorker(ThreadComponent& self);
    void runClock(ThreadComponent& self);
    ThreadComponent::FailureHandler workerFailed();
    // Hands the price pass that follows a refresh to the price scheduler's thread, so that the
    // refresh's operation, and every operation waiting for it, never waits for a page.
    void requestPricePass();

    // Where an add comes from: the user's "Add", or an update whose delete the service
    // confirmed (the snipe is gone until the add goes through) or did not confirm.
    enum class AddKind { Typed, ReplacesDeleted, ReplacesUndeleted };
    // A change without an answer ends the operation with the transport's message and
    // `whenUnanswered` after it, once `onNoAnswer` (if any) has run on the window thread.
    bool sendSnipeChange(ServiceCommand command, const CommandValues& values,
                         const std::function<bool(const HttpResponse&)>& answerHandler,
                         const std::string& whenUnanswered,
                         const std::function<void()>& onNoAnswer = {});
    // `replacement`: the values an update adds again once the snipe is deleted; when the delete
    // gets no answer they go to the input row and the message names the item.
    bool deleteSnipe(const std::string& itemId, const AddInput* replacement = nullptr);
    void addSnipe(const OperationToken& running, const AddInput& input, AddKind kind);
    void updateSnipe(const OperationToken& running);
    // The answers to the delete and the add: true when the service confirmed the change. The
    // add's answer also refreshes the table, inside the add, and gives the input row back.
    bool deleteAnswered(const HttpResponse& response);
    void addAnswered(const HttpResponse& response, const OperationToken& running,
                     const AddInput& input, AddKind kind);
    // Sends a command that changes the list as a whole and hands its answer to `handler` on
    // the window thread; raises OperationFailed or OperationAbandoned when there is no answer.
    void sendListCommand(ServiceCommand command,
                         const std::function<void(const HttpResponse&)>& handler);
    void sendPurge();

    Session& m_session;
    const Endpoints& m_endpoints;
    WindowHandOff& m_handOff;
    OperationsView& m_view;
    SnipeTable m_table;
    // What the passes read from each item's page; outlives the table's rebuilds. Touched on
    // the window thread only, where the table is.
    ItemPageHistory m_pageReads;
    std::optional<SupportPages> m_supportPages;
    std::unique_ptr<OperationRunner> m_runner;
    // One price pass at a time: the scheduler's and the refresh thread's share the refresh
    // state and the row being read. Declared before the workers, so it outlives them. A plain
    // mutex tried in steps: the thread sanitizer does not see a timed mutex's timed lock.
    std::mutex m_pricePassGate;
    ThreadComponent m_priceScheduler;
    ThreadComponent m_addWorker;
    ThreadComponent m_refreshWorker;
    ThreadComponent m_changeWorker;
    ThreadComponent m_clock;
};
