#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// A worker thread with a run handler and an active state. The handler loops on its own and
// polls isActive(); sleepFor() waits on a condition variable, so making the component inactive
// wakes a sleeping handler at once instead of after its poll period.
//
// The thread keeps the component's state alive by itself, and the handler is handed the
// thread's own handle to it: destroying the component never waits for the thread (a handler
// that missed its owner's join deadline is detached and reported), and never frees what the
// handler calls through `self`. Whatever else the handler uses is its owner's to keep alive.
class ThreadComponent {
public:
    using RunHandler = std::function<void(ThreadComponent&)>;
    // Told what a run handler threw, on the component's thread, just before the thread ends.
    using FailureHandler = std::function<void(const std::string& message)>;

    explicit ThreadComponent(RunHandler handler, FailureHandler onFailure = {});
    ~ThreadComponent();
    ThreadComponent(const ThreadComponent&) = delete;
    ThreadComponent& operator=(const ThreadComponent&) = delete;

    // Starts the thread once; later calls do nothing.
    void start();
    // Asks the handler to leave its loop and wakes it if it sleeps.
    void makeInactive();
    // True from start() until makeInactive() or the end of the handler.
    bool isActive() const;
    // Ends the handler's current sleep, or its next one if it is not sleeping now: work was
    // just asked for, and a poll period is only the longest a request may wait, not the usual.
    void wake();
    // Sleeps up to `duration`, until made inactive or until woken; returns isActive()
    // afterwards.
    bool sleepFor(std::chrono::milliseconds duration);
    // Waits up to `deadline` for the handler to return, then joins it. Returns false (and
    // detaches nothing) when the handler is still running at the deadline.
    bool join(std::chrono::milliseconds deadline);

private:
    struct State;
    explicit ThreadComponent(std::shared_ptr<State> state);
    static void run(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};
