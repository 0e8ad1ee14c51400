#include "base/ThreadComponent.h"

#include <cstdio>
#include <exception>

struct ThreadComponent::State {
    RunHandler handler;
    FailureHandler onFailure;
    std::mutex mutex;
    std::condition_variable wake;
    bool active = false;
    bool finished = false;
    bool started = false;
    // A wake that came while the handler was busy is kept for its next sleep, so a request
    // raised just before that sleep never waits out a whole period.
    bool woken = false;
};

ThreadComponent::ThreadComponent(RunHandler handler, FailureHandler onFailure)
    : m_state(std::make_shared<State>()) {
    m_state->handler = std::move(handler);
    m_state->onFailure = std::move(onFailure);
}

ThreadComponent::ThreadComponent(std::shared_ptr<State> state) : m_state(std::move(state)) {}

ThreadComponent::~ThreadComponent() {
    if (!m_thread.joinable())
        return;
    makeInactive();
    bool finished = false;
    {
        std::lock_guard lock(m_state->mutex);
        finished = m_state->finished;
    }
    if (finished) {
        m_thread.join();
        return;
    }
    // Waiting here without a limit would let one stuck handler hang the program's exit; the
    // thread holds its own share of the state, so it may go on alone.
    std::fputs("vemlo: a worker thread was still running when its owner ended; left to end "
               "on its own\n",
               stderr);
    m_thread.detach();
}

void ThreadComponent::start() {
    std::lock_guard lock(m_state->mutex);
    if (m_state->started)
        return;
    m_state->started = true;
    m_state->active = true;
    m_thread = std::thread(&ThreadComponent::run, m_state);
}

void ThreadComponent::run(std::shared_ptr<State> state) {
    // The handler's `self` is this thread's own handle, never the owner's object.
    ThreadComponent self(state);
    try {
        state->handler(self);
    } catch (...) {
        std::string message = "A worker thread failed.";
        try {
            std::rethrow_exception(std::current_exception());
        } catch (const std::exception& error) {
            message = error.what();
        } catch (...) {
        }
        try {
            if (state->onFailure)
                state->onFailure(message);
            else
                std::fprintf(stderr, "vemlo: a worker thread failed: %s\n", message.c_str());
        } catch (...) {
            std::fputs("vemlo: a worker thread failed and could not say why\n", stderr);
        }
    }
    std::lock_guard lock(state->mutex);
    state->active = false;
    state->finished = true;
    state->wake.notify_all();
}

void ThreadComponent::makeInactive() {
    std::lock_guard lock(m_state->mutex);
    m_state->active = false;
    m_state->wake.notify_all();
}

void ThreadComponent::wake() {
    std::lock_guard lock(m_state->mutex);
    m_state->woken = true;
    m_state->wake.notify_all();
}

bool ThreadComponent::isActive() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->active;
}

bool ThreadComponent::sleepFor(std::chrono::milliseconds duration) {
    std::unique_lock lock(m_state->mutex);
    m_state->wake.wait_for(lock, duration, [this] { return !m_state->active || m_state->woken; });
    m_state->woken = false;
    return m_state->active;
}

bool ThreadComponent::join(std::chrono::milliseconds deadline) {
    {
        std::unique_lock lock(m_state->mutex);
        if (!m_state->started)
            return true;
        if (!m_state->wake.wait_for(lock, deadline, [this] { return m_state->finished; }))
            return false;
    }
    if (m_thread.joinable())
        m_thread.join();
    return true;
}
