#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// A worker thread with a run handler and an active state. The handler loops on its own and
// polls isActive(); sleepFor() waits on a condition variable, so making the component inactive
// wakes a sleeping handler at once instead of after its poll period.
class ThreadComponent {
public:
    using RunHandler = std::function<void(ThreadComponent&)>;

    explicit ThreadComponent(RunHandler handler);
    ~ThreadComponent();
    ThreadComponent(const ThreadComponent&) = delete;
    ThreadComponent& operator=(const ThreadComponent&) = delete;

    // Starts the thread once; later calls do nothing.
    void start();
    // Asks the handler to leave its loop and wakes it if it sleeps.
    void makeInactive();
    // True from start() until makeInactive() or the end of the handler.
    bool isActive() const;
    // Sleeps up to `duration` or until made inactive; returns isActive() afterwards.
    bool sleepFor(std::chrono::milliseconds duration);
    // Waits up to `deadline` for the handler to return, then joins it. Returns false (and
    // detaches nothing) when the handler is still running at the deadline.
    bool join(std::chrono::milliseconds deadline);

private:
    void run();

    RunHandler m_handler;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_active = false;
    bool m_finished = false;
    bool m_started = false;
    std::thread m_thread;
};
