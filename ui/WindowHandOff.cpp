#include "WindowHandOff.h"

#include <QThread>

#include <condition_variable>
#include <exception>
#include <stdexcept>

struct WindowHandOff::Job {
    enum class State { Pending, Running, Finished, Abandoned };
    std::function<void()> fn;
    std::exception_ptr failure; // what fn threw, for the waiting thread
    std::mutex mutex;
    std::condition_variable changed;
    State state = State::Pending;

    // Runs on the window thread, unless the waiting worker was released first.
    void runIfPending() {
        {
            std::lock_guard lock(mutex);
            if (state != State::Pending)
                return;
            state = State::Running;
        }
        std::exception_ptr thrown;
        try {
            fn();
        } catch (...) {
            // Raised again on the waiting thread, inside the operation that asked for the job;
            // here it would take the window thread down.
            thrown = std::current_exception();
        }
        std::lock_guard lock(mutex);
        failure = std::move(thrown);
        state = State::Finished;
        changed.notify_all();
    }

    void abandonIfPending() {
        std::lock_guard lock(mutex);
        if (state == State::Pending) {
            state = State::Abandoned;
            changed.notify_all();
        }
    }
};

class WindowHandOff::Receiver : public QObject {
    Q_OBJECT
public:
    explicit Receiver(WindowHandOff& owner) : m_owner(owner) {}
    void drain() { m_owner.drain(); }

signals:
    void drainWanted();

private:
    WindowHandOff& m_owner;
};

WindowHandOff::WindowHandOff(QObject* context)
    : m_context(context), m_receiver(std::make_unique<Receiver>(*this)) {
    if (context != nullptr)
        m_receiver->moveToThread(context->thread());
    // Queued, so that a worker's signal only posts an event; the slot runs on the window thread.
    if (!QObject::connect(m_receiver.get(), &Receiver::drainWanted, m_receiver.get(),
                          &Receiver::drain, Qt::QueuedConnection))
        throw std::logic_error("The window thread's hand-off could not be connected.");
}

WindowHandOff::~WindowHandOff() {
    beginClosing();
}

void WindowHandOff::drain() {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.empty())
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        job->runIfPending();
    }
}

bool WindowHandOff::onWindowThread() const {
    return m_context != nullptr && QThread::currentThread() == m_context->thread();
}

bool WindowHandOff::run(const std::function<void()>& fn) {
    if (onWindowThread()) {
        fn();
        return true;
    }
    auto job = std::make_shared<Job>();
    job->fn = fn;
    {
        // Registering under the same lock that beginClosing() takes means a job is either
        // refused here or released there, never left waiting.
        std::lock_guard lock(m_mutex);
        if (m_closing.load() || m_context == nullptr)
            return false;
        m_waiting.insert(job);
        m_queue.push_back(job);
    }
    emit m_receiver->drainWanted();
    bool ran = false;
    std::exception_ptr failure;
    {
        std::unique_lock lock(job->mutex);
        job->changed.wait(lock, [&] {
            return job->state == Job::State::Finished || job->state == Job::State::Abandoned;
        });
        ran = job->state == Job::State::Finished;
        // Taken, not copied: the failure is then released on this thread, the one that reads
        // it, and never by the window thread's last reference while this one still reads it.
        failure = std::move(job->failure);
    }
    {
        std::lock_guard lock(m_mutex);
        m_waiting.erase(job);
    }
    if (failure)
        std::rethrow_exception(failure);
    return ran;
}

void WindowHandOff::beginClosing() {
    std::lock_guard lock(m_mutex);
    m_closing.store(true);
    for (const auto& job : m_waiting)
        job->abandonIfPending();
    m_queue.clear();
}

#include "WindowHandOff.moc"
