#include "base/ThreadComponent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A gate a handler waits at until the test opens it; shared, so that a handler that outlives
// its component still has it.
class Gate {
public:
    void open() {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    bool isOpen() {
        std::lock_guard lock(m_mutex);
        return m_open;
    }
    void waitFor(std::chrono::milliseconds limit) {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, limit, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// The states a component can be in when its owner stops it.
TEST(ThreadComponentTest, EachStateEndsAsItsOwnerExpects) {
    enum class Handler { Sleeps, Throws, NeverStarted };
    const struct {
        const char* what;
        Handler handler;
        bool expectFailure;
    } cases[] = {
        {"a sleeping handler wakes and ends when made inactive", Handler::Sleeps, false},
        {"a handler that throws is reported and its thread ends", Handler::Throws, true},
        {"a component never started joins at once", Handler::NeverStarted, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::promise<std::string> reported;
        std::future<std::string> failure = reported.get_future();
        std::atomic<bool> handlerRan{false};
        ThreadComponent component(
            [&](ThreadComponent& self) {
                handlerRan = true;
                if (c.handler == Handler::Throws)
                    throw std::runtime_error("the loop broke");
                while (self.sleepFor(10s)) {
                }
            },
            [&](const std::string& message) { reported.set_value(message); });
        if (c.handler != Handler::NeverStarted) {
            component.start();
            if (c.handler == Handler::Sleeps) {
                while (!handlerRan)
                    std::this_thread::sleep_for(1ms);
                EXPECT_TRUE(component.isActive());
            }
        }
        component.makeInactive();
        EXPECT_TRUE(component.join(5s)) << "the handler did not end";
        EXPECT_FALSE(component.isActive());
        EXPECT_EQ(handlerRan.load(), c.handler != Handler::NeverStarted);
        if (c.expectFailure) {
            ASSERT_EQ(failure.wait_for(0s), std::future_status::ready);
            EXPECT_EQ(failure.get(), "the loop broke");
        } else {
            EXPECT_NE(failure.wait_for(0s), std::future_status::ready);
        }
    }
}

// A handler that misses its owner's join deadline: the join says so, destroying the component
// does not wait for it, and the handler goes on safely through its own handle until it ends.
TEST(ThreadComponentTest, AHandlerThatMissesTheDeadlineNeitherHangsNorOutlivesItsState) {
    auto gate = std::make_shared<Gate>();
    auto ended = std::make_shared<std::promise<bool>>();
    std::future<bool> handlerEnded = ended->get_future();
    auto component = std::make_unique<ThreadComponent>([gate, ended](ThreadComponent& self) {
        gate->waitFor(10s);
        // The owner's component is gone by now; `self` still answers.
        self.sleepFor(1ms);
        ended->set_value(!self.isActive());
    });
    component->start();
    EXPECT_FALSE(component->join(50ms)) << "a handler still running was reported as joined";

    // Opens the gate after a while in any case, so that a destructor that waits cannot hang
    // the test; the destructor must have returned long before.
    std::thread opener([gate] {
        gate->waitFor(3s);
        gate->open();
    });
    component.reset();
    const bool returnedWhileHandlerRan = !gate->isOpen();
    gate->open();
    opener.join();
    EXPECT_TRUE(returnedWhileHandlerRan) << "destroying the component waited for its handler";
    ASSERT_EQ(handlerEnded.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(handlerEnded.get()) << "the handler saw its component still active";
}

// A request raised while the handler sleeps, or while it is busy between two sleeps, ends the
// sleep at once: a handler that polls with a long period still starts work when asked. A
// hang guard of the long period tells a wake from a timeout.
TEST(ThreadComponentTest, AWakeEndsTheCurrentOrTheNextSleep) {
    for (const bool wakeWhileBusy : {false, true}) {
        SCOPED_TRACE(wakeWhileBusy ? "woken while busy" : "woken while sleeping");
        auto gate = std::make_shared<Gate>();
        std::promise<void> busy;
        std::promise<std::chrono::steady_clock::duration> slept;
        ThreadComponent component([&](ThreadComponent& self) {
            busy.set_value();
            gate->waitFor(10s);
            const auto start = std::chrono::steady_clock::now();
            self.sleepFor(30s);
            slept.set_value(std::chrono::steady_clock::now() - start);
            while (self.sleepFor(10s)) {
            }
        });
        component.start();
        busy.get_future().wait();
        if (wakeWhileBusy) {
            component.wake();
            gate->open();
        } else {
            gate->open();
            std::this_thread::sleep_for(50ms);
            component.wake();
        }
        std::future<std::chrono::steady_clock::duration> sleep = slept.get_future();
        ASSERT_EQ(sleep.wait_for(10s), std::future_status::ready) << "the wake was lost";
        EXPECT_LT(sleep.get(), 10s);
        EXPECT_TRUE(component.isActive()) << "a wake is not a stop";
        component.makeInactive();
        EXPECT_TRUE(component.join(5s));
    }
}

} // namespace
