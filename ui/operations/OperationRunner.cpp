#include "operations/OperationRunner.h"

#include "operations/WindowHandOff.h"
#include "widgets/ErrorBox.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>

#include <cstdio>
#include <exception>
#include <thread>

// A helper thread that carries a window-thread operation while the window's loop runs.
struct OperationRunner::Helper {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    // Wakes the waiting window thread once the helper has finished.
    QAbstractEventDispatcher* windowLoop = nullptr;
    // Written by the helper before `finished`, read by the window thread after it.
    bool succeeded = false;
    std::exception_ptr failure;

    bool isFinished() {
        std::lock_guard lock(mutex);
        return finished;
    }
};

OperationRunner::OperationRunner(WindowHandOff& handOff, const Endpoints& endpoints)
    : m_handOff(handOff), m_transportOptions(transportOptionsFor(endpoints)) {
    m_transportOptions.cancel = &m_handOff.closingFlag();
}

OperationRunner::~OperationRunner() {
    std::lock_guard lock(m_helpersMutex);
    for (const auto& helper : m_helpers) {
        if (!helper->thread.joinable())
            continue;
        if (helper->isFinished()) {
            helper->thread.join();
        } else {
            // The owner destroys the runner under a running helper only when it has already
            // given up on it; blocking here would turn a late helper into a hung program.
            std::fputs("vemlo: an operation's helper thread was still running at exit\n", stderr);
            helper->thread.detach();
        }
    }
}

bool OperationRunner::isRunning() {
    std::lock_guard lock(m_gateMutex);
    return m_holder != 0;
}

TransportOptions OperationRunner::transportOptions() const {
    return m_transportOptions;
}

void OperationRunner::onWindow(const std::function<void()>& fn) {
    if (!m_handOff.run(fn))
        throw OperationAbandoned();
}

void OperationRunner::runHolding(const OperationToken* running, const Operation& operation) {
    std::uint64_t serial = 0;
    {
        std::unique_lock lock(m_gateMutex);
        if (running != nullptr && running->m_serial == m_holder && m_holder != 0) {
            lock.unlock();
            // The operation that holds the gate asked for this one itself: taking the gate
            // again would wait for the very operation that waits for us.
            operation(*running);
            return;
        }
        while (m_holder != 0 && !m_handOff.isClosing())
            m_gateFree.wait_for(lock, std::chrono::milliseconds(50));
        if (m_handOff.isClosing())
            throw OperationAbandoned();
        m_holder = ++m_lastSerial;
        serial = m_holder;
    }
    struct Release {
        OperationRunner& runner;
        ~Release() {
            std::lock_guard lock(runner.m_gateMutex);
            runner.m_holder = 0;
            runner.m_gateFree.notify_all();
        }
    } release{*this};
    const OperationToken token(serial);
    operation(token);
}

void OperationRunner::report(const std::exception_ptr& failure) noexcept {
    try {
        std::string message = "The operation failed.";
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            message = error.what();
        } catch (...) {
        }
        m_handOff.run([&] { showErrorBox(message); });
    } catch (...) {
        // The error display itself failed; standard error is all that is left.
        std::fputs("vemlo: an operation failed and its message could not be shown\n", stderr);
    }
}

bool OperationRunner::runGuarded(const Operation& operation) {
    try {
        runHolding(nullptr, operation);
        return true;
    } catch (const OperationAbandoned&) {
        return false;
    } catch (...) {
        report(std::current_exception());
        return false;
    }
}

bool OperationRunner::runOnWorker(const Operation& operation) {
    return runGuarded(operation);
}

std::shared_ptr<OperationRunner::Helper>
OperationRunner::runOnHelper(std::function<void(Helper&)> body, bool holdUserInput) {
    auto helper = std::make_shared<Helper>();
    helper->windowLoop = QAbstractEventDispatcher::instance();
    {
        std::lock_guard lock(m_helpersMutex);
        m_helpers.push_back(helper);
    }
    helper->thread = std::thread([helper, body = std::move(body)] {
        body(*helper);
        {
            std::lock_guard lock(helper->mutex);
            helper->finished = true;
        }
        helper->ended.notify_all();
        if (helper->windowLoop != nullptr)
            helper->windowLoop->wakeUp();
    });

    // One pass of the loop at a time, never QEventLoop::exec(): once the application quits,
    // exec() returns at once and a loop around it would spin. A pass returns after the events
    // it handled or the helper's wake-up; closing the window is one of those events.
    QEventLoop loop;
    QEventLoop::ProcessEventsFlags flags = QEventLoop::WaitForMoreEvents;
    if (holdUserInput)
        flags |= QEventLoop::ExcludeUserInputEvents;
    while (!helper->isFinished() && !m_handOff.isClosing())
        loop.processEvents(flags);
    if (!helper->isFinished())
        return helper; // closing: joinHelpers() waits for it under the program's deadline
    if (helper->thread.joinable())
        helper->thread.join();
    std::lock_guard lock(m_helpersMutex);
    m_helpers.remove(helper);
    return helper;
}

bool OperationRunner::runFromWindowThread(const Operation& operation) {
    if (!m_handOff.onWindowThread())
        return runGuarded(operation);
    if (m_handOff.isClosing())
        return false;
    const auto helper = runOnHelper(
        [this, operation](Helper& self) { self.succeeded = runGuarded(operation); }, false);
    return helper->isFinished() && helper->succeeded;
}

void OperationRunner::runInside(const OperationToken& running, const Operation& operation) {
    if (!m_handOff.onWindowThread()) {
        runHolding(&running, operation);
        return;
    }
    if (m_handOff.isClosing())
        throw OperationAbandoned();
    const std::uint64_t serial = running.m_serial;
    const auto helper = runOnHelper(
        [this, operation, serial](Helper& self) {
            const OperationToken token(serial);
            try {
                runHolding(&token, operation);
            } catch (...) {
                self.failure = std::current_exception();
            }
        },
        true);
    if (!helper->isFinished())
        throw OperationAbandoned();
    if (helper->failure)
        std::rethrow_exception(helper->failure);
}

bool OperationRunner::joinHelpers(std::chrono::steady_clock::time_point deadline) {
    std::list<std::shared_ptr<Helper>> helpers;
    {
        std::lock_guard lock(m_helpersMutex);
        helpers = m_helpers;
    }
    bool allEnded = true;
    for (const auto& helper : helpers) {
        {
            std::unique_lock lock(helper->mutex);
            if (!helper->ended.wait_until(lock, deadline, [&] { return helper->finished; })) {
                allEnded = false;
                continue;
            }
        }
        if (helper->thread.joinable())
            helper->thread.join();
        std::lock_guard lock(m_helpersMutex);
        m_helpers.remove(helper);
    }
    return allEnded;
}
