#pragma once

#include "net/Endpoints.h"
#include "net/HttpTransport.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

class WindowHandOff;

// Raised out of an operation that cannot go on (no answer from the service, a list the program
// cannot read); the runner ends the operation, shows the message and lets the caller clean up.
class OperationFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised when the program is closing: the operation ends without touching anything again.
class OperationAbandoned : public std::exception {};

// Proof that the code holding it runs inside the operation that holds the runner's gate. Only
// the runner makes one; it hands it to the operation it runs, and the operation's code passes
// it down (by reference) to whatever starts a nested operation. It cannot be copied, so it
// cannot be kept past its operation by accident; a token of an operation that has ended is
// worth nothing (its holder waits for the gate like anybody else).
class OperationToken {
public:
    OperationToken(const OperationToken&) = delete;
    OperationToken& operator=(const OperationToken&) = delete;

private:
    friend class OperationRunner;
    explicit OperationToken(std::uint64_t serial) : m_serial(serial) {}
    std::uint64_t m_serial;
};

// Runs the program's operations one at a time. Workers run theirs on their own thread; the
// window thread hands its operations (settings, imports) to a helper thread and keeps its event
// loop running until they end, so the window never freezes on the network.
//
// Nesting. An operation's own code may start another operation that must run inside it (the
// add's answer handler runs "Refresh Status" on the window thread; each import ends with a
// refresh). It passes its token down to runInside(), which runs the nested one under the gate
// already held instead of waiting for it, whichever thread it is called on:
//
//     runner.runOnWorker([this](const OperationToken& running) {
//         sendAdd(...,  [this, &running](const HttpResponse& answer) {
//             // window thread, while the worker waits for this handler
//             runner.runInside(running, [this](const OperationToken&) { refresh(); });
//         });
//     });
//
// Anything started without the token (a worker's next operation, a command the user gives
// meanwhile) waits for the gate: operations never overlap.
class OperationRunner {
public:
    using Operation = std::function<void(const OperationToken&)>;

    OperationRunner(WindowHandOff& handOff, const Endpoints& endpoints);
    // Call joinHelpers() first: a helper thread still running uses this runner.
    ~OperationRunner();
    OperationRunner(const OperationRunner&) = delete;
    OperationRunner& operator=(const OperationRunner&) = delete;

    // Runs `operation` on the calling (worker) thread once no other operation runs. Returns
    // false when the operation failed or was abandoned; a failure has been shown to the user.
    bool runOnWorker(const Operation& operation);

    // Runs `operation` on a helper thread from the window thread, keeping the window's event
    // loop running meanwhile; returns when it has ended, or at once (false) once the program
    // starts closing, leaving the helper to joinHelpers(). The operation is copied for the
    // helper, so capture by value, or objects that outlive the runner. Elsewhere it runs on the
    // calling thread. Same result as runOnWorker.
    bool runFromWindowThread(const Operation& operation);

    // Runs `operation` inside the running operation that `running` belongs to, under the gate it
    // already holds. On the window thread it runs on a helper thread while the window's loop
    // keeps painting but holds back the user's input until it has ended (a command given
    // meanwhile could only wait for a gate that this very call holds); elsewhere it runs on the
    // calling thread. Its failures are raised here, to the caller, as if `operation` had been
    // called directly; the outer operation's runner shows them. Throws OperationAbandoned when
    // the program starts closing while it waits. Capture as for runFromWindowThread.
    void runInside(const OperationToken& running, const Operation& operation);

    // Waits up to `deadline` for the helper threads of window-thread operations to end and
    // joins them. Returns false when one still runs; it then keeps using this runner.
    bool joinHelpers(std::chrono::steady_clock::time_point deadline);

    // True while an operation holds the gate, wherever it runs.
    bool isRunning();

    // A transport for one request; it aborts when the program starts closing.
    TransportOptions transportOptions() const;

    // Hands `fn` to the window thread; throws OperationAbandoned when the program is closing.
    void onWindow(const std::function<void()>& fn);

    WindowHandOff& handOff() { return m_handOff; }

private:
    struct Helper;

    // Runs `operation` holding the gate: the one `running` holds already, or a fresh hold once
    // the gate is free. Failures propagate.
    void runHolding(const OperationToken* running, const Operation& operation);
    // Runs `operation` and shows what failed; never throws.
    bool runGuarded(const Operation& operation);
    // Runs `body` on a helper thread while the window thread's event loop runs; false when
    // closing began first. The helper's failure, if any, is in the returned Helper.
    std::shared_ptr<Helper> runOnHelper(std::function<void(Helper&)> body, bool holdUserInput);
    void report(const std::exception_ptr& failure) noexcept;

    WindowHandOff& m_handOff;
    TransportOptions m_transportOptions;
    // One operation at a time. A flag under a plain mutex rather than a timed mutex: waiting in
    // short steps keeps a waiting worker responsive to the program closing. m_holder names the
    // operation that holds the gate (0: none), so a token can prove it belongs to it.
    std::mutex m_gateMutex;
    std::condition_variable m_gateFree;
    std::uint64_t m_holder = 0;
    std::uint64_t m_lastSerial = 0;

    std::mutex m_helpersMutex;
    std::list<std::shared_ptr<Helper>> m_helpers;
};
