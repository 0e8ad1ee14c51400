#include "PageWithoutTimeLeft.h"
#include "PlainHttp.h"
#include "StandinFixture.h"
#include "StandinScenarios.h"
#include "net/HttpTransport.h"
#include "service/RefreshStatus.h"
#include "service/ServiceCall.h"
#include "service/ServiceCommand.h"
#include "table/ServiceClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace scenarios = standinScenarios;

const Login kAlice{scenarios::kUser, scenarios::kPasswordEncoded};

// The command of a logged service request, by the flag or item parameter its query starts
// with after the login.
std::string commandOf(const LoggedRequest& request) {
    // The query is searched for the flag's name anywhere, not just at its start, because the login
    // parameters may come before it.
    for (const char* flag : {"getcurrenttime", "listsnipesmain", "listsnipesmirror", "getsettings",
                             "purgecompleted", "importwatchlist", "importvemlolist"})
        if (request.query.find(flag) != std::string::npos)
            return flag;
    // "itemid=" is also found inside "ditemid=", so deletes must be tested before adds. In the
    // other order a delete would be reported as an add.
    if (request.query.find("ditemid=") != std::string::npos)
        return "delete";
    if (request.query.find("itemid=") != std::string::npos)
        return "add";
    // The caller's loops treat any name other than the three changes as a read, so an unknown
    // request would be counted among the reads.
    return "?";
}

class ConnectionPolicyTest : public StandinTest {
protected:
    // The time request is composed with an empty login; the other commands carry the login of the
    // test account.
    std::string address(ServiceCommand command, const CommandValues& values = {}) {
        return composeRequest(endpoints().serviceUrl, command,
                              command == ServiceCommand::CurrentTime ? Login{} : kAlice, values);
    }

    // Changes are sent with get just as reads are. Besides the address, the request kind is what
    // lets the transport tell them apart.
    Result<HttpResponse> send(HttpTransport& transport, ServiceCommand command,
                              const CommandValues& values = {}) {
        return transport.get(address(command, values), requestKindOf(command));
    }
};

// The five reads are interleaved with the three changes, so a read that follows a change shows
// whether the reads' connection outlived it.
TEST_F(ConnectionPolicyTest, ReadsShareOneConnectionAndEveryChangeHasItsOwn) {
    ASSERT_NO_FATAL_FAILURE(startStandin(scenarios::basic()));
    HttpTransport transport(shortOptions(endpoints().caFile));
    CommandValues add;
    add.itemId = scenarios::kFreeItem;
    add.maxBid = "10.00";
    add.bidOffset = "6";
    add.bidOffsetMirror = "8";
    CommandValues remove;
    remove.itemId = scenarios::kTelescope;
    const struct {
        ServiceCommand command;
        CommandValues values;
    } steps[] = {
        {ServiceCommand::CurrentTime, {}}, {ServiceCommand::MainList, {}},
        {ServiceCommand::Add, add},        {ServiceCommand::MirrorList, {}},
        {ServiceCommand::Delete, remove},  {ServiceCommand::Settings, {}},
        {ServiceCommand::Purge, {}},       {ServiceCommand::MainList, {}},
    };
    for (const auto& step : steps) {
        const Result<HttpResponse> response = send(transport, step.command, step.values);
        ASSERT_TRUE(response.ok()) << response.error().message;
        EXPECT_EQ(response->status, 200);
    }

    const std::vector<LoggedRequest> log = apiRequests(standin());
    // One log entry per step means that no request was lost or repeated; the counts per connection
    // below rely on that.
    ASSERT_EQ(log.size(), std::size(steps));
    std::set<std::uint64_t> readConnections;
    std::map<std::uint64_t, int> requestsPerConnection;
    for (const LoggedRequest& request : log) {
        // All requests are counted before any change is judged. A change looks alone on its
        // connection until a later read on the same one has been counted.
        ++requestsPerConnection[request.connection];
        const std::string command = commandOf(request);
        if (command == "add" || command == "delete" || command == "purgecompleted")
            continue;
        readConnections.insert(request.connection);
    }
    EXPECT_EQ(readConnections.size(), 1u) << "the reads did not share their connection";
    for (const LoggedRequest& request : log) {
        const std::string command = commandOf(request);
        if (command == "add" || command == "delete" || command == "purgecompleted") {
            EXPECT_EQ(requestsPerConnection[request.connection], 1)
                << command << " shared its connection";
            EXPECT_EQ(readConnections.count(request.connection), 0u) << command;
        }
    }
    const ConnectionCounts counts = standin().connectionCounts();
    EXPECT_EQ(counts.api, 4u); // the reads' one, and one for each of the three changes
    // As many handshakes as connections: the requests after the first on the reads' connection did
    // not negotiate again.
    EXPECT_EQ(counts.apiTlsHandshakes, 4u);
}

TEST_F(ConnectionPolicyTest, ARefreshMakesOneConnectionAndOneHandshake) {
    ASSERT_NO_FATAL_FAILURE(startStandin(scenarios::basic()));
    HttpTransport transport(shortOptions(endpoints().caFile));
    RefreshHooks hooks;
    std::vector<std::string> errors;
    // The other hooks stay empty, and the refresh is still expected to reach Done.
    hooks.showError = [&](const std::string& text) { errors.push_back(text); };
    ServiceClock clock;
    const RefreshResult result = RefreshStatus(
        transport, RefreshSettings{endpoints().serviceUrl, kAlice, true}, clock, hooks);
    ASSERT_EQ(result.outcome, RefreshOutcome::Done) << result.errorMessage;
    EXPECT_TRUE(errors.empty());
    // These are the service's time, the main list and the mirror list.
    EXPECT_EQ(apiRequests(standin()).size(), 3u);
    const ConnectionCounts counts = standin().connectionCounts();
    EXPECT_EQ(counts.api, 1u);
    EXPECT_EQ(counts.apiTlsHandshakes, 1u);
    // The admin interface tells other processes the same.
    const PlainReply reply =
        plainGet(endpoints().serviceUrl + "/__standin/connections", endpoints().caFile);
    // The admin request comes in over a connection of its own and is counted too, hence 2 where
    // the counts taken above gave 1. Finding the text at position 0 makes this a test of how the
    // reply starts.
    EXPECT_EQ(reply.body.rfind("OK api=2 api-tls-handshakes=2 ebay-us=0 ", 0), 0u) << reply.body;
}

// libcurl sends a request again when the kept-alive connection it went out on dies without an
// answer. For an add that could mean a second snipe: an add that meets a dropped connection
// must arrive once and fail.
TEST_F(ConnectionPolicyTest, AChangeMeetingADroppedConnectionIsNeverSentAgain) {
    ASSERT_NO_FATAL_FAILURE(startStandin(scenarios::basic()));
    HttpTransport transport(shortOptions(endpoints().caFile));
    // This read leaves a kept-alive connection in the transport. Without it the change would have
    // no old connection to go out on, and the case under test could not arise.
    ASSERT_TRUE(send(transport, ServiceCommand::MainList).ok());
    CommandValues add;
    add.itemId = scenarios::kFreeItem;
    add.maxBid = "10.00";
    for (const char* command : {"add", "delete"}) {
        SCOPED_TRACE(command);
        // Clearing the log in each round leaves out the first list read and the mirror list read
        // that ended the previous round, so the log size counts this change alone.
        standin().clearLog();
        standin().setFault(command, FaultSetting{"drop", 500, 0, 1});
        const ServiceCommand change =
            std::string(command) == "add" ? ServiceCommand::Add : ServiceCommand::Delete;
        const Result<HttpResponse> response = send(transport, change, add);
        EXPECT_FALSE(response.ok());
        // The log is copied before the next read is sent, because that read would be counted too.
        const std::vector<LoggedRequest> log = apiRequests(standin());
        EXPECT_EQ(log.size(), 1u) << "the change was sent again";
        // The reads' connection is still there for the next read.
        ASSERT_TRUE(send(transport, ServiceCommand::MirrorList).ok());
    }
    standin().clearFaults();
}

TEST_F(ConnectionPolicyTest, ItemPagesShareOneConnectionPerHost) {
    ASSERT_NO_FATAL_FAILURE(startStandin(scenarios::basic()));
    HttpTransport transport(shortOptions(endpoints().caFile));
    const std::string us = endpoints().ebayUsUrl + "/itm/ws/eBayISAPI.dll?ViewItem&item=";
    const std::string motors =
        endpoints().ebayMotorsUrl + "/ebaymotors/ws/eBayISAPI.dll?ViewItem&item=";
    // The order goes from one host to the other and back, so a transport that gave up a host's
    // connection on leaving it would need more than one for that host.
    const std::vector<std::string> pages = {us + scenarios::kTelescope,
                                            motors + scenarios::kTelescope, us + scenarios::kWatch,
                                            us + scenarios::kPen, motors + scenarios::kWatch};
    std::vector<std::string> bodies;
    for (const std::string& page : pages) {
        Result<HttpResponse> response = transport.get(page, RequestKind::ItemPage);
        ASSERT_TRUE(response.ok()) << response.error().message;
        EXPECT_EQ(response->status, 200);
        // The bodies are stored in the order of the addresses, so one index pairs a body with its
        // page in the comparison at the end.
        bodies.push_back(std::move(response->body));
    }
    // The counters are read before the pages are fetched again for comparison, as those fetches do
    // not go through this transport.
    const ConnectionCounts counts = standin().connectionCounts();
    EXPECT_EQ(counts.ebayUs, 1u);
    EXPECT_EQ(counts.ebayMotors, 1u);
    // Asked for compressed, handed back as the page itself.
    for (std::size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ(pageWithoutTimeLeft(bodies[i]), pageWithoutTimeLeft(plainGet(pages[i]).body))
            << pages[i];
}

} // namespace
