#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

// Stands for the window thread in tests of core, which have no window: runs what it is handed,
// one function at a time, while the sender waits. Like the program's hand-off, what the
// function throws is raised again on the sender's thread.
class WindowThreadStandIn {
public:
    WindowThreadStandIn();
    ~WindowThreadStandIn();
    WindowThreadStandIn(const WindowThreadStandIn&) = delete;
    WindowThreadStandIn& operator=(const WindowThreadStandIn&) = delete;

    // Hands `fn` over and waits until it has run there; always true (it never closes).
    bool handOff(const std::function<void()>& fn);

    std::thread::id id() const { return m_thread.get_id(); }
    bool isCurrent() const { return std::this_thread::get_id() == id(); }

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::packaged_task<void()>> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};
