#include "service/ServiceCall.h"
#include "StandinFixture.h"
#include "StandinScenarios.h"
#include "WindowThreadStandIn.h"
#include "service/ServiceCommand.h"
#include "text/AnswerText.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace scenarios = standinScenarios;

const Login kAlice{scenarios::kUser, scenarios::kPasswordEncoded};

class ServiceCallTest : public StandinTest {};

TEST_F(ServiceCallTest, OutcomeTellsWhetherTheHandlerRan) {
    ASSERT_NO_FATAL_FAILURE(startStandin(scenarios::basic()));
    // Returns false without calling the function it is given, so the handler cannot run and the
    // call counts as Abandoned, not as TransportFailed.
    const HandOff refuse = [](const std::function<void()>&) { return false; };
    const HandOff throwing = [](const std::function<void()>&) -> bool {
        throw std::runtime_error("hand-off broke");
    };
    const struct {
        const char* what;
        const char* fault; // empty: none
        HandOff handOff;
        bool handlerThrows;
        CallOutcome outcome;
        // Kept apart from the outcome because a handler that throws has run and still ends in
        // TransportFailed.
        bool handlerRan;
    } cases[] = {
        {"an answer is handled", "", runDirectly, false, CallOutcome::Handled, true},
        {"an error page is an answer too", "error-page", runDirectly, false, CallOutcome::Handled,
         true},
        {"a dropped connection is a transport failure", "drop", runDirectly, false,
         CallOutcome::TransportFailed, false},
        {"a cut answer is a transport failure", "truncate", runDirectly, false,
         CallOutcome::TransportFailed, false},
        {"a refused hand-off abandons the call", "", refuse, false, CallOutcome::Abandoned, false},
        {"a throwing hand-off does not escape", "", throwing, false, CallOutcome::TransportFailed,
         false},
        {"a throwing handler does not escape", "", runDirectly, true, CallOutcome::TransportFailed,
         true},
    };
    HttpTransport transport(shortOptions(endpoints().caFile));
    const std::string address =
        composeRequest(endpoints().serviceUrl, ServiceCommand::MainList, kAlice);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        standin().clearFaults();
        standin().clearLog();
        if (*c.fault != '\0')
            standin().setFault("mainlist", FaultSetting{c.fault, 500, 0, 1});
        bool handlerRan = false;
        std::string answer;
        const CallResult result =
            sendRequest(transport, address, c.handOff, [&](const HttpResponse& response) {
                handlerRan = true;
                answer = response.body;
                if (c.handlerThrows)
                    throw std::runtime_error("handler broke");
            });
        EXPECT_EQ(result.outcome, c.outcome) << result.errorMessage;
        EXPECT_EQ(handlerRan, c.handlerRan);
        if (result.outcome == CallOutcome::TransportFailed) {
            EXPECT_FALSE(result.errorMessage.empty());
            // Error text may end up in front of a user or in a log, so it must show neither the
            // encoded password nor the query that holds it; "php?" would appear if the address
            // were quoted.
            EXPECT_EQ(result.errorMessage.find(scenarios::kPasswordEncoded), std::string::npos)
                << result.errorMessage;
            EXPECT_EQ(result.errorMessage.find("php?"), std::string::npos) << result.errorMessage;
        } else {
            EXPECT_TRUE(result.errorMessage.empty());
        }
        // An error page also counts as Handled, so the list marker can be expected only when no
        // fault was set.
        if (c.outcome == CallOutcome::Handled && *c.fault == '\0') {
            EXPECT_TRUE(hasMarker(answer, "OK MAIN LISTED")) << answer;
        }
        // Whatever went wrong, the request went out exactly once: the service never sees a
        // command twice because a connection broke.
        EXPECT_EQ(apiRequests(standin()).size(), 1u);
        standin().clearLog();
    }
}

TEST_F(ServiceCallTest, HandlerRunsOnTheHandOffThreadWhileTheSenderWaits) {
    ASSERT_NO_FATAL_FAILURE(startStandin(scenarios::basic()));
    WindowThreadStandIn handlerThread;
    const HandOff toHandlerThread = [&](const std::function<void()>& fn) {
        return handlerThread.handOff(fn);
    };
    HttpTransport transport(shortOptions(endpoints().caFile));
    const std::string address =
        composeRequest(endpoints().serviceUrl, ServiceCommand::MirrorList, kAlice);

    // Runs apart from the test thread so that the wait below has a limit. The future is declared
    // last and its destructor waits for the task, so the objects captured by reference outlive the
    // task even if the assertion returns early.
    std::future<std::pair<CallResult, bool>> sender = std::async(std::launch::async, [&] {
        std::thread::id ranOn;
        bool finished = false;
        const CallResult result =
            sendRequest(transport, address, toHandlerThread, [&](const HttpResponse& response) {
                ranOn = std::this_thread::get_id();
                // Still inside the handler: the sender must not have gone on yet.
                std::this_thread::sleep_for(50ms);
                // Set only after the sleep: had sendRequest returned early, the pair below would
                // be built with finished still false.
                finished = hasMarker(response.body, "OK MIRROR LISTED");
            });
        // sendRequest returns only after the handler has returned.
        return std::make_pair(result, finished && ranOn == handlerThread.id());
    });
    ASSERT_EQ(sender.wait_for(20s), std::future_status::ready);
    const auto [result, handledThere] = sender.get();
    EXPECT_EQ(result.outcome, CallOutcome::Handled) << result.errorMessage;
    EXPECT_TRUE(handledThere);
}

} // namespace
