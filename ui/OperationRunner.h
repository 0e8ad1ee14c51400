#pragma once

#include "net/Endpoints.h"
#include "net/HttpTransport.h"

#include <condition_variable>
#include <functional>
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

// Runs the program's operations one at a time. Workers run theirs on their own thread; the
// window thread hands its operations (settings, imports) to a helper thread and keeps its event
// loop running until they end, so the window never freezes on the network.
class OperationRunner {
public:
    OperationRunner(WindowHandOff& handOff, const Endpoints& endpoints);

    // Runs `operation` on the calling (worker) thread once no other operation runs. Returns
    // false when the operation failed or was abandoned; a failure has been shown to the user.
    bool runOnWorker(const std::function<void()>& operation);

    // Runs `operation` on a helper thread from the window thread, keeping the window's event
    // loop running meanwhile; returns when it has ended. Same result as runOnWorker.
    bool runFromWindowThread(const std::function<void()>& operation);

    // A transport for one request; it aborts when the program starts closing.
    TransportOptions transportOptions() const;

    // Hands `fn` to the window thread; throws OperationAbandoned when the program is closing.
    void onWindow(const std::function<void()>& fn);

    WindowHandOff& handOff() { return m_handOff; }

private:
    bool runGuarded(const std::function<void()>& operation);

    WindowHandOff& m_handOff;
    TransportOptions m_transportOptions;
    // One operation at a time. A flag under a plain mutex rather than a timed mutex: waiting in
    // short steps keeps a waiting worker responsive to the program closing.
    std::mutex m_gateMutex;
    std::condition_variable m_gateFree;
    bool m_busy = false;
};
