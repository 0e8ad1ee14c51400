#include "RefusedCurlOption.h"
#include "StandinFixture.h"
#include "StandinScenarios.h"
#include "net/HttpTransport.h"
#include "service/ServiceCall.h"
#include "service/ServiceCommand.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;
namespace scenarios = standinScenarios;

class RefusedOptionTest : public StandinTest {
protected:
    void TearDown() override {
        refuseNoCurlOption();
        StandinTest::TearDown();
    }

    TransportOptions options() const {
        TransportOptions options = transportOptionsFor(endpoints());
        options.connectTimeout = 5s;
        options.answerTimeout = 5s;
        return options;
    }
};

TEST_F(RefusedOptionTest, ARequestMissingASafetyOptionIsNeverSent) {
    ASSERT_NO_FATAL_FAILURE(startStandin(scenarios::basic()));
    const Login alice{scenarios::kUser, scenarios::kPasswordEncoded};
    const std::string mainList =
        composeRequest(endpoints().serviceUrl, ServiceCommand::MainList, alice);
    CommandValues add;
    add.itemId = scenarios::kFreeItem;
    add.maxBid = "10.00";
    const std::string addRequest =
        composeRequest(endpoints().serviceUrl, ServiceCommand::Add, alice, add);
    const std::string page =
        endpoints().ebayUsUrl + "/itm/ws/eBayISAPI.dll?ViewItem&item=" + scenarios::kTelescope;
    const struct {
        CURLoption option;
        const char* name;
        std::string url;
        RequestKind kind;
    } cases[] = {
        {CURLOPT_SSL_VERIFYPEER, "CURLOPT_SSL_VERIFYPEER", mainList, RequestKind::ServiceList},
        {CURLOPT_SSL_VERIFYHOST, "CURLOPT_SSL_VERIFYHOST", mainList, RequestKind::ServiceList},
        {CURLOPT_CAINFO, "CURLOPT_CAINFO", mainList, RequestKind::ServiceList},
        {CURLOPT_PROTOCOLS_STR, "CURLOPT_PROTOCOLS_STR", mainList, RequestKind::ServiceList},
        {CURLOPT_REDIR_PROTOCOLS_STR, "CURLOPT_REDIR_PROTOCOLS_STR", mainList,
         RequestKind::ServiceList},
        {CURLOPT_FRESH_CONNECT, "CURLOPT_FRESH_CONNECT", addRequest, RequestKind::ServiceChange},
        {CURLOPT_FORBID_REUSE, "CURLOPT_FORBID_REUSE", addRequest, RequestKind::ServiceChange},
        {CURLOPT_CONNECTTIMEOUT_MS, "CURLOPT_CONNECTTIMEOUT_MS", mainList,
         RequestKind::ServiceList},
        {CURLOPT_TIMEOUT_MS, "CURLOPT_TIMEOUT_MS", mainList, RequestKind::ServiceList},
        {CURLOPT_LOW_SPEED_LIMIT, "CURLOPT_LOW_SPEED_LIMIT", mainList, RequestKind::ServiceList},
        {CURLOPT_LOW_SPEED_TIME, "CURLOPT_LOW_SPEED_TIME", mainList, RequestKind::ServiceList},
        {CURLOPT_MAXREDIRS, "CURLOPT_MAXREDIRS", page, RequestKind::ItemPage},
        {CURLOPT_ACCEPT_ENCODING, "CURLOPT_ACCEPT_ENCODING", page, RequestKind::ItemPage},
        {CURLOPT_WRITEFUNCTION, "CURLOPT_WRITEFUNCTION", page, RequestKind::ItemPage},
        {CURLOPT_XFERINFOFUNCTION, "CURLOPT_XFERINFOFUNCTION", page, RequestKind::ItemPage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standin().clearLog();
        refuseCurlOption(c.option);
        HttpTransport transport(options());
        const Result<HttpResponse> response = transport.get(c.url, c.kind);
        refuseNoCurlOption();
        EXPECT_EQ(curlOptionRefusals(), 1);
        ASSERT_FALSE(response.ok()) << "sent without " << c.name;
        const std::string& message = response.error().message;
        EXPECT_NE(message.find("was not sent: the libcurl of this system"), std::string::npos)
            << message;
        EXPECT_NE(message.find(std::string("does not accept the setting ") + c.name +
                               ", which the program needs to keep the connection safe"),
                  std::string::npos)
            << message;
        EXPECT_EQ(message.find("password"), std::string::npos) << message;
        EXPECT_TRUE(standin().requestLog().empty());
        // The same transport sends the request once libcurl takes every option.
        EXPECT_TRUE(transport.get(c.url, c.kind).ok());
    }
}

TEST_F(RefusedOptionTest, AnUnknownQuickExitOnlyCostsSpeed) {
    ASSERT_NO_FATAL_FAILURE(startStandin(scenarios::basic()));
    refuseCurlOption(CURLOPT_QUICK_EXIT);
    HttpTransport transport(options());
    const Result<HttpResponse> response =
        transport.get(composeRequest(endpoints().serviceUrl, ServiceCommand::CurrentTime, Login{}),
                      RequestKind::ServiceRead);
    EXPECT_EQ(curlOptionRefusals(), 1);
    ASSERT_TRUE(response.ok()) << response.error().message;
    EXPECT_EQ(response->status, 200);
}

} // namespace
