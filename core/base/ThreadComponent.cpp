#include "base/ThreadComponent.h"

#include <exception>

ThreadComponent::ThreadComponent(RunHandler handler) : m_handler(std::move(handler)) {}

ThreadComponent::~ThreadComponent() {
    makeInactive();
    if (m_thread.joinable()) {
        // The owner is expected to have joined with a deadline; a handler still running now
        // must not outlive the state it uses, so wait for it.
        m_thread.join();
    }
}

void ThreadComponent::start() {
    std::lock_guard lock(m_mutex);
    if (m_started)
        return;
    m_started = true;
    m_active = true;
    m_thread = std::thread([this] { run(); });
}

void ThreadComponent::run() {
    try {
        m_handler(*this);
    } catch (...) {
        // An exception must not leave the thread; handlers report their own failures.
    }
    std::lock_guard lock(m_mutex);
    m_active = false;
    m_finished = true;
    m_wake.notify_all();
}

void ThreadComponent::makeInactive() {
    std::lock_guard lock(m_mutex);
    m_active = false;
    m_wake.notify_all();
}

bool ThreadComponent::isActive() const {
    std::lock_guard lock(m_mutex);
    return m_active;
}

bool ThreadComponent::sleepFor(std::chrono::milliseconds duration) {
    std::unique_lock lock(m_mutex);
    m_wake.wait_for(lock, duration, [this] { return !m_active; });
    return m_active;
}

bool ThreadComponent::join(std::chrono::milliseconds deadline) {
    {
        std::unique_lock lock(m_mutex);
        if (!m_started)
            return true;
        if (!m_wake.wait_for(lock, deadline, [this] { return m_finished; }))
            return false;
    }
    if (m_thread.joinable())
        m_thread.join();
    return true;
}
