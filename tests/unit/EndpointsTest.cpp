#include "net/Endpoints.h"
#include "net/HttpTransport.h"
#include "prices/PricePass.h"
#include "service/ItemPageAddress.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets or clears one variable for one test and puts back what was there.
class EnvironmentVariable {
public:
    explicit EnvironmentVariable(const char* name) : m_name(name) {
        if (const char* value = std::getenv(m_name))
            m_saved = value;
    }
    ~EnvironmentVariable() {
        if (m_saved)
            setenv(m_name, m_saved->c_str(), 1);
        else
            unsetenv(m_name);
    }
    void set(const std::string& value) { setenv(m_name, value.c_str(), 1); }
    void clear() { unsetenv(m_name); }

private:
    const char* m_name;
    std::optional<std::string> m_saved;
};

class ServiceUrlVariable : public EnvironmentVariable {
public:
    ServiceUrlVariable() : EnvironmentVariable("VEMLO_SERVICE_URL") {}
};

TEST(EndpointsTest, TheServiceIsOnlyEverAnHttpsAddress) {
    const struct {
        const char* value;
        bool accepted;
        const char* serviceUrl; // when accepted
    } cases[] = {
        {"https://127.0.0.1:8443", true, "https://127.0.0.1:8443"},
        {"https://127.0.0.1:8443/", true, "https://127.0.0.1:8443"},
        {"HTTPS://service.example", true, "HTTPS://service.example"},
        {"", true, "https://api.vemlo.example"}, // unset: the production address
        {"http://127.0.0.1:8443", false, ""},
        {"HTTP://127.0.0.1:8443", false, ""},
        {"ftp://127.0.0.1", false, ""},
        {"127.0.0.1:8443", false, ""},
        {"https://", false, ""},
        {"http://user:secret@127.0.0.1/x?password=secret", false, ""},
    };
    ServiceUrlVariable variable;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        variable.set(c.value);
        const Result<Endpoints> endpoints = endpointsFromEnvironment();
        ASSERT_EQ(endpoints.ok(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(endpoints->serviceUrl, c.serviceUrl);
            continue;
        }
        const std::string& message = endpoints.error().message;
        EXPECT_EQ(message.rfind("VEMLO_SERVICE_URL is ", 0), 0u) << message;
        EXPECT_NE(message.find("not an https:// address"), std::string::npos) << message;
        EXPECT_EQ(message.find("secret"), std::string::npos) << message;
    }
}

TEST(EndpointsTest, EbaySitesMayBePlain) {
    ServiceUrlVariable variable;
    variable.set("https://127.0.0.1:8443");
    setenv("VEMLO_EBAY_US_URL", "http://127.0.0.1:8080", 1);
    const Result<Endpoints> endpoints = endpointsFromEnvironment();
    unsetenv("VEMLO_EBAY_US_URL");
    ASSERT_TRUE(endpoints.ok()) << endpoints.error().message;
    EXPECT_EQ(endpoints->ebayUsUrl, "http://127.0.0.1:8080");
}

TEST(EndpointsTest, EbaysItemPagesAreReadOverHttpsAndOpenedAsBefore) {
    EnvironmentVariable us("VEMLO_EBAY_US_URL");
    EnvironmentVariable motors("VEMLO_EBAY_MOTORS_URL");
    EnvironmentVariable de("VEMLO_EBAY_DE_URL");
    us.clear();
    motors.clear();
    de.clear();
    const Result<Endpoints> endpoints = endpointsFromEnvironment();
    ASSERT_TRUE(endpoints.ok()) << endpoints.error().message;
    const ItemPageSites sites{endpoints->ebayUsUrl, endpoints->ebayMotorsUrl, endpoints->ebayDeUrl};
    EXPECT_EQ(itemPageAddresses(sites, "1"),
              (std::array<std::string, 3>{
                  "https://www.ebay.com/itm/ws/eBayISAPI.dll?ViewItem&item=1",
                  "https://cgi.ebay.com/ebaymotors/ws/eBayISAPI.dll?ViewItem&item=1",
                  "https://www.ebay.de/itm/ws/eBayISAPI.dll?ViewItem&item=1"}));
    // The page opened in the browser keeps its address: the user's site, as a bare host.
    EXPECT_EQ(hostOfUrl(endpoints->ebayMotorsUrl), "cgi.ebay.com");
    EXPECT_EQ(
        itemPageAddress(hostOfUrl(endpoints->ebayMotorsUrl), "1").rfind("http://cgi.ebay.com/", 0),
        0u);
}

} // namespace

TEST(EndpointsTest, WaitsGivenWithTheAddressesReplaceTheTransportsOwn) {
    Endpoints endpoints = productionEndpoints();
    endpoints.caFile = "/tmp/ca.pem";
    const TransportOptions own = transportOptionsFor(endpoints);
    EXPECT_EQ(own.connectTimeout, TransportOptions{}.connectTimeout);
    EXPECT_EQ(own.answerTimeout, TransportOptions{}.answerTimeout);
    EXPECT_EQ(own.caFile, "/tmp/ca.pem");

    endpoints.connectTimeout = std::chrono::milliseconds(1500);
    endpoints.answerTimeout = std::chrono::milliseconds(2500);
    const TransportOptions shortened = transportOptionsFor(endpoints);
    EXPECT_EQ(shortened.connectTimeout, std::chrono::milliseconds(1500));
    EXPECT_EQ(shortened.answerTimeout, std::chrono::milliseconds(2500));
    EXPECT_EQ(shortened.totalDeadline, TransportOptions{}.totalDeadline);
}

TEST(EndpointsTest, NoVariableShortensTheWaits) {
    EnvironmentVariable service("VEMLO_SERVICE_URL");
    service.clear();
    Result<Endpoints> endpoints = endpointsFromEnvironment();
    ASSERT_TRUE(endpoints.ok());
    EXPECT_EQ(endpoints.value().connectTimeout.count(), 0);
    EXPECT_EQ(endpoints.value().answerTimeout.count(), 0);
}
