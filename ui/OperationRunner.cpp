#include "OperationRunner.h"

#include "ErrorBox.h"
#include "WindowHandOff.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>

OperationRunner::OperationRunner(WindowHandOff& handOff, const Endpoints& endpoints)
    : m_handOff(handOff), m_transportOptions(transportOptionsFor(endpoints)) {
    m_transportOptions.cancel = &m_handOff.closingFlag();
}

TransportOptions OperationRunner::transportOptions() const {
    return m_transportOptions;
}

void OperationRunner::onWindow(const std::function<void()>& fn) {
    if (!m_handOff.run(fn))
        throw OperationAbandoned();
}

bool OperationRunner::runGuarded(const std::function<void()>& operation) {
    {
        std::unique_lock lock(m_gateMutex);
        while (m_busy) {
            if (m_handOff.isClosing())
                return false;
            m_gateFree.wait_for(lock, std::chrono::milliseconds(50));
        }
        m_busy = true;
    }
    struct Release {
        OperationRunner& runner;
        ~Release() {
            std::lock_guard lock(runner.m_gateMutex);
            runner.m_busy = false;
            runner.m_gateFree.notify_all();
        }
    } release{*this};
    try {
        operation();
        return true;
    } catch (const OperationAbandoned&) {
        return false;
    } catch (const std::exception& error) {
        const std::string message = error.what();
        m_handOff.run([&] { showErrorBox(message); });
        return false;
    } catch (...) {
        m_handOff.run([] { showErrorBox(QStringLiteral("The operation failed.")); });
        return false;
    }
}

bool OperationRunner::runOnWorker(const std::function<void()>& operation) {
    return runGuarded(operation);
}

bool OperationRunner::runFromWindowThread(const std::function<void()>& operation) {
    if (!m_handOff.onWindowThread())
        return runGuarded(operation);
    std::atomic<bool> finished{false};
    bool result = false;
    QEventLoop loop;
    std::thread helper([&] {
        result = runGuarded(operation);
        finished.store(true);
        // Called by name so that no functor of ours crosses threads inside Qt's event queue.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    // The helper hands its completion handlers to this thread, so the loop must keep running
    // until the helper is done; the flag guards against a quit that arrived before exec().
    while (!finished.load())
        loop.exec();
    helper.join();
    return result;
}
