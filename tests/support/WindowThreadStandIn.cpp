/*
 * Runs functions on one worker thread, in the order they were queued. handOff() queues a task
 * under m_mutex, wakes run() and blocks on the task's future, which also carries an exception
 * back.
 */
#include "WindowThreadStandIn.h"

// The thread starts here and uses the other members at once, so m_thread must stay the last one
// declared.
WindowThreadStandIn::WindowThreadStandIn() : m_thread([this] { run(); }) {}

WindowThreadStandIn::~WindowThreadStandIn() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

bool WindowThreadStandIn::handOff(const std::function<void()>& fn) {
    std::packaged_task<void()> task(fn);
    std::future<void> done = task.get_future();
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(task));
    }
    m_wake.notify_all();
    done.get();
    return true;
}

void WindowThreadStandIn::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        // An empty queue after the wait means stopping; tasks still queued are run first.
        if (m_queue.empty())
            return;
        std::packaged_task<void()> task = std::move(m_queue.front());
        m_queue.pop_front();
        // Unlocked while the task runs, so that other threads can queue meanwhile.
        lock.unlock();
        task();
        lock.lock();
    }
}
