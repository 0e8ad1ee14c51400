#include "net/Endpoints.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets or clears VEMLO_SERVICE_URL for one test and puts back what was there.
class ServiceUrlVariable {
public:
    ServiceUrlVariable() {
        if (const char* value = std::getenv(kName))
            m_saved = value;
    }
    ~ServiceUrlVariable() {
        if (m_saved)
            setenv(kName, m_saved->c_str(), 1);
        else
            unsetenv(kName);
    }
    void set(const std::string& value) { setenv(kName, value.c_str(), 1); }

private:
    static constexpr const char* kName = "VEMLO_SERVICE_URL";
    std::optional<std::string> m_saved;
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

} // namespace
