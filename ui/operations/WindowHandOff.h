#pragma once

#include <QObject>
#include <QPointer>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

// Hands work from background threads to the window thread and waits for it. Once closing has
// begun it accepts nothing new and releases every waiting worker with "not run", so shutdown
// never waits on a worker that itself waits for the window thread.
class WindowHandOff {
public:
    // `context` lives on the window thread; queued work is delivered through its event queue.
    explicit WindowHandOff(QObject* context);
    ~WindowHandOff();
    WindowHandOff(const WindowHandOff&) = delete;
    WindowHandOff& operator=(const WindowHandOff&) = delete;

    // Runs `fn` on the window thread and returns once it has run (true), or without running it
    // once closing has begun (false). On the window thread itself it runs `fn` directly. What
    // `fn` throws is carried back and thrown here, on the waiting thread, just as a direct call
    // would: a handler that failed must not read as one that succeeded.
    bool run(const std::function<void()>& fn);

    // Refuses new work and releases waiting workers. Call on the window thread.
    void beginClosing();
    bool isClosing() const { return m_closing.load(); }
    // Watched by transfers under way so they abort when the program closes.
    const std::atomic<bool>& closingFlag() const { return m_closing; }

    bool onWindowThread() const;

private:
    struct Job;
    class Receiver;
    // Runs the queued jobs; called on the window thread.
    void drain();

    QPointer<QObject> m_context;
    // A worker wakes the window thread by writing a byte to this pipe; the window thread's
    // socket notifier on its other end drains the queue. Workers thus never touch Qt at all:
    // the jobs pass through m_queue under m_mutex and the wake through a plain file
    // descriptor, hand-overs the thread sanitizer can follow, where Qt's event queue would
    // hide them inside a library built without it.
    // Both ends are closed when the hand-off goes, after the receiver that watches them.
    struct WakePipe {
        int readEnd = -1;
        int writeEnd = -1;
        WakePipe();
        ~WakePipe();
        WakePipe(const WakePipe&) = delete;
        WakePipe& operator=(const WakePipe&) = delete;
    };
    WakePipe m_wake;
    // Lives on the window thread and owns the socket notifier.
    std::unique_ptr<Receiver> m_receiver;
    std::deque<std::shared_ptr<Job>> m_queue;
    std::atomic<bool> m_closing{false};
    std::mutex m_mutex;
    std::set<std::shared_ptr<Job>> m_waiting;
};
