#include "operations/OperationRunner.h"
#include "ModalBoxWatcher.h"
#include "StandinFixture.h"
#include "StandinScenarios.h"
#include "operations/WindowHandOff.h"
#include "service/RefreshStatus.h"
#include "service/ServiceCall.h"
#include "table/ServiceClock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

// The hand-off to the window thread and the operation runner, driven from this test's thread,
// which is the window thread (the one QApplication lives on), and from worker threads of the
// test's own.

namespace {

using namespace std::chrono_literals;
namespace scenarios = standinScenarios;

// Keeps the window thread's loop running until `done` holds or `limit` has passed: the hang
// guard of every test here. Returns whether `done` held.
template <class Predicate> bool pumpUntil(Predicate done, std::chrono::milliseconds limit = 10s) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

template <class T> bool isReady(const std::future<T>& future) {
    return future.wait_for(0s) == std::future_status::ready;
}

// What a worker saw of one hand-off.
struct HandOffSeen {
    bool ran = false;
    std::string thrown; // what the hand-off raised on the worker; empty when nothing
};

// Opens the gate that a blocked job or operation waits for; also opens it when the test ends
// early, so that no thread of the test is left waiting.
class Latch {
public:
    ~Latch() { open(); }
    void open() {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    bool waitFor(std::chrono::milliseconds limit) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

class HandOffTest : public ::testing::Test {
protected:
    QObject m_window; // lives on this thread, the window thread
    WindowHandOff m_handOff{&m_window};
};

// Every state a hand-off can be in when the worker learns its outcome.
TEST_F(HandOffTest, TheWorkerLearnsWhatHappenedToItsJob) {
    enum class When { Before, WhilePending, WhileRunning, Never };
    const struct {
        const char* what;
        When closing;
        bool jobThrows;
        bool expectRan;
        bool expectJobRan;
        const char* expectThrown;
    } cases[] = {
        {"a pending job runs on the window thread", When::Never, false, true, true, ""},
        {"a job is refused once closing has begun", When::Before, false, false, false, ""},
        {"a pending job is abandoned when closing begins", When::WhilePending, false, false, false,
         ""},
        {"a running job finishes and says so", When::WhileRunning, false, true, true, ""},
        {"a job that throws raises on the waiting thread", When::Never, true, false, true,
         "job broke"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QObject window;
        WindowHandOff handOff(&window);
        if (c.closing == When::Before)
            handOff.beginClosing();
        std::atomic<bool> jobRan{false};
        std::atomic<bool> ranOnWindowThread{false};
        std::atomic<bool> asking{false};
        const auto windowThread = std::this_thread::get_id();
        std::future<HandOffSeen> worker = std::async(std::launch::async, [&] {
            HandOffSeen seen;
            asking = true;
            try {
                seen.ran = handOff.run([&] {
                    jobRan = true;
                    ranOnWindowThread = std::this_thread::get_id() == windowThread;
                    if (c.closing == When::WhileRunning)
                        handOff.beginClosing();
                    if (c.jobThrows)
                        throw std::runtime_error("job broke");
                });
            } catch (const std::exception& error) {
                seen.thrown = error.what();
            }
            return seen;
        });
        if (c.closing == When::WhilePending) {
            // Nothing drains the job while this thread does not run its loop: it is pending
            // (or, if the worker is slower, refused: either way it must not run).
            ASSERT_TRUE(pumpUntil([&] { return asking.load(); }));
            std::this_thread::sleep_for(50ms);
            handOff.beginClosing();
        }
        ASSERT_TRUE(pumpUntil([&] { return isReady(worker); })) << "the worker never returned";
        const HandOffSeen seen = worker.get();
        EXPECT_EQ(seen.ran, c.expectRan);
        EXPECT_EQ(seen.thrown, c.expectThrown);
        EXPECT_EQ(jobRan.load(), c.expectJobRan);
        if (jobRan) {
            EXPECT_TRUE(ranOnWindowThread.load());
        }
    }
}

TEST_F(HandOffTest, OnTheWindowThreadAJobRunsDirectlyAndItsFailureGoesThrough) {
    bool ran = false;
    EXPECT_TRUE(m_handOff.run([&] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_THROW(m_handOff.run([] { throw std::runtime_error("direct"); }), std::runtime_error);
}

// A completion handler that fails on the window thread fails the request on the worker too.
class HandOffWithStandinTest : public StandinTest {
protected:
    QObject m_window;
    WindowHandOff m_handOff{&m_window};
};

TEST_F(HandOffWithStandinTest, AHandlerThatThrowsIsNotReportedAsHandled) {
    ASSERT_NO_FATAL_FAILURE(startStandin(scenarios::basic()));
    TransportOptions options = transportOptionsFor(endpoints());
    options.connectTimeout = 5s;
    options.answerTimeout = 5s;
    HttpTransport transport(options);
    const std::string address =
        composeRequest(endpoints().serviceUrl, ServiceCommand::CurrentTime,
                       Login{scenarios::kUser, scenarios::kPasswordEncoded});
    std::future<CallResult> worker = std::async(std::launch::async, [&] {
        return sendRequest(
            transport, address, [&](const std::function<void()>& fn) { return m_handOff.run(fn); },
            [](const HttpResponse&) { throw std::runtime_error("handler broke"); });
    });
    ASSERT_TRUE(pumpUntil([&] { return isReady(worker); }));
    const CallResult result = worker.get();
    EXPECT_NE(result.outcome, CallOutcome::Handled);
    EXPECT_NE(result.errorMessage.find("handler broke"), std::string::npos) << result.errorMessage;
}

class RunnerTest : public StandinTest {
protected:
    void TearDown() override {
        m_handOff.beginClosing();
        EXPECT_TRUE(m_runner.joinHelpers(std::chrono::steady_clock::now() + 5s));
        StandinTest::TearDown();
    }

    QObject m_window;
    WindowHandOff m_handOff{&m_window};
    OperationRunner m_runner{m_handOff, Endpoints{}};
};

// The add's answer handler, on the window thread while the add's worker waits for it, runs a
// refresh inside the add. The refresh runs on a helper thread (the window keeps its loop), its
// own hand-offs reach the window thread, and an operation started meanwhile without the token
// waits until the add is over.
TEST_F(RunnerTest, AnOperationStartedInsideAnotherRunsUnderItsGate) {
    const auto windowThread = std::this_thread::get_id();
    std::atomic<bool> addRunning{false};
    std::atomic<bool> nestedRan{false};
    std::atomic<bool> nestedOnHelper{false};
    std::atomic<bool> nestedHandOffRan{false};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> otherStarted{false};

    std::future<bool> other;
    std::future<bool> add = std::async(std::launch::async, [&] {
        return m_runner.runOnWorker([&](const OperationToken& running) {
            addRunning = true;
            // Another operation asked for while the add holds the gate, without its token.
            other = std::async(std::launch::async, [&] {
                return m_runner.runOnWorker([&](const OperationToken&) {
                    otherStarted = true;
                    overlapped = addRunning.load();
                });
            });
            const auto addThread = std::this_thread::get_id();
            // The answer handler, on the window thread.
            m_runner.onWindow([&] {
                m_runner.runInside(running, [&](const OperationToken&) {
                    nestedOnHelper = std::this_thread::get_id() != windowThread &&
                                     std::this_thread::get_id() != addThread;
                    m_runner.onWindow([&] { nestedHandOffRan = true; });
                    // Give the other operation the chance to overlap.
                    std::this_thread::sleep_for(100ms);
                    nestedRan = true;
                });
            });
            addRunning = false;
        });
    });
    ASSERT_TRUE(pumpUntil([&] { return isReady(add); }))
        << "the nested operation waited for the gate its own outer operation holds";
    ASSERT_TRUE(other.valid());
    ASSERT_TRUE(pumpUntil([&] { return isReady(other); }));
    EXPECT_TRUE(add.get());
    EXPECT_TRUE(other.get());
    EXPECT_TRUE(nestedRan.load());
    EXPECT_TRUE(nestedOnHelper.load());
    EXPECT_TRUE(nestedHandOffRan.load());
    EXPECT_TRUE(otherStarted.load());
    EXPECT_FALSE(overlapped.load()) << "two operations ran at once";
}

// The rest of the states of a nested run, each checked on the thread it is started from.
TEST_F(RunnerTest, NestedRunsRaiseTheirFailuresToTheirCaller) {
    const struct {
        const char* what;
        bool fromWindowThread;
        bool nestedThrows;
        bool expectOuterResult;
        const char* expectBox;
    } cases[] = {
        {"inside a worker's operation", false, false, true, ""},
        {"inside a window-thread handler", true, false, true, ""},
        {"a failure inside a worker's operation", false, true, false, "refresh broke"},
        {"a failure inside a window-thread handler", true, true, false, "refresh broke"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModalBoxWatcher boxes;
        std::atomic<bool> afterNested{false};
        std::future<bool> outer = std::async(std::launch::async, [&] {
            return m_runner.runOnWorker([&](const OperationToken& running) {
                auto nested = [&] {
                    m_runner.runInside(running, [&](const OperationToken&) {
                        if (c.nestedThrows)
                            throw OperationFailed("refresh broke");
                    });
                };
                if (c.fromWindowThread)
                    m_runner.onWindow(nested);
                else
                    nested();
                afterNested = true;
            });
        });
        ASSERT_TRUE(pumpUntil([&] { return isReady(outer); }));
        EXPECT_EQ(outer.get(), c.expectOuterResult);
        // A failure ends the outer operation at that point, and is shown once.
        EXPECT_EQ(afterNested.load(), !c.nestedThrows);
        ASSERT_TRUE(pumpUntil([&] { return boxes.texts().size() == (*c.expectBox ? 1u : 0u); }));
        if (*c.expectBox) {
            EXPECT_EQ(boxes.texts().value(0).toStdString(), c.expectBox);
        }
    }
}

// A failure in applying the table, handed to the window thread from a worker's refresh, fails
// the operation and is shown; it is not a finished refresh.
TEST_F(RunnerTest, AFailureWhileApplyingTheTableFailsTheRefresh) {
    ASSERT_NO_FATAL_FAILURE(startStandin(scenarios::basic()));
    ModalBoxWatcher boxes;
    TransportOptions options = transportOptionsFor(endpoints());
    options.cancel = &m_handOff.closingFlag();
    std::future<bool> refresh = std::async(std::launch::async, [&] {
        return m_runner.runOnWorker([&](const OperationToken&) {
            HttpTransport transport(options);
            RefreshHooks hooks;
            hooks.handOff = [&](const std::function<void()>& fn) { return m_handOff.run(fn); };
            hooks.applyTable = [](const MergedList&) {
                throw std::runtime_error("the table could not be rebuilt");
            };
            const RefreshSettings settings{endpoints().serviceUrl,
                                           Login{scenarios::kUser, scenarios::kPasswordEncoded},
                                           false};
            ServiceClock clock;
            const RefreshResult result = RefreshStatus(transport, settings, clock, hooks);
            if (result.outcome != RefreshOutcome::Done)
                throw OperationFailed(result.errorMessage);
        });
    });
    ASSERT_TRUE(pumpUntil([&] { return isReady(refresh); }));
    EXPECT_FALSE(refresh.get());
    ASSERT_TRUE(pumpUntil([&] { return !boxes.texts().isEmpty(); }));
    EXPECT_EQ(boxes.texts().value(0).toStdString(), "the table could not be rebuilt");
}

// A window-thread operation whose helper is still busy when closing begins: the window thread
// stops waiting at once, and the helper is joined afterwards under the program's deadline.
TEST_F(RunnerTest, ClosingDuringAWindowThreadOperationStopsTheWait) {
    Latch releaseHelper;
    std::atomic<bool> helperRunning{false};
    std::atomic<bool> returnedBeforeRelease{false};
    QTimer::singleShot(0, &m_window, [&] {
        const bool result = m_runner.runFromWindowThread([&](const OperationToken&) {
            helperRunning = true;
            releaseHelper.waitFor(10s);
        });
        EXPECT_FALSE(result);
        returnedBeforeRelease = helperRunning.load();
        QApplication::quit();
    });
    // Inside the operation's wait, as a click on the window's close box would be.
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (helperRunning && !m_handOff.isClosing())
            m_handOff.beginClosing();
    });
    closer.start();
    // The program's own loop, so that quitting behaves as it does in the program.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        releaseHelper.open();
        QApplication::quit();
    });
    guard.start(10000);
    QApplication::exec();
    EXPECT_TRUE(returnedBeforeRelease.load())
        << "the window thread waited for a helper after closing had begun";
    EXPECT_FALSE(m_runner.joinHelpers(std::chrono::steady_clock::now() + 50ms))
        << "a helper still running is reported";
    releaseHelper.open();
    // The helper waits on this test's latch: it must have ended before the latch goes.
    EXPECT_TRUE(m_runner.joinHelpers(std::chrono::steady_clock::now() + 5s));
}

// Closing while the stand-in holds a window-thread request: the transfer aborts, the wait
// ends, and the helper is joined well inside the program's deadline.
TEST_F(RunnerTest, ClosingWhileTheServiceStallsEndsWithinTheDeadline) {
    ASSERT_NO_FATAL_FAILURE(startStandin(scenarios::basic()));
    standin().setFault("settings", FaultSetting{"delay", 500, 30000, -1});
    TransportOptions options = transportOptionsFor(endpoints());
    options.cancel = &m_handOff.closingFlag();
    const std::string address =
        composeRequest(endpoints().serviceUrl, ServiceCommand::Settings,
                       Login{scenarios::kUser, scenarios::kPasswordEncoded});
    std::atomic<bool> waitEnded{false};
    QTimer::singleShot(0, &m_window, [&] {
        m_runner.runFromWindowThread([options, address](const OperationToken&) {
            HttpTransport transport(options);
            (void)transport.get(address);
        });
        waitEnded = true;
    });
    // Once the request has reached the stand-in, the user closes the window.
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!m_handOff.isClosing() && !apiRequests(standin()).empty()) {
            m_handOff.beginClosing();
            QApplication::quit();
        }
    });
    closer.start();
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QApplication::quit(); });
    guard.start(10000);
    QApplication::exec();
    EXPECT_TRUE(waitEnded.load());
    EXPECT_TRUE(m_runner.joinHelpers(std::chrono::steady_clock::now() + 1500ms))
        << "the stalled transfer did not end within the program's deadline";
}

} // namespace
