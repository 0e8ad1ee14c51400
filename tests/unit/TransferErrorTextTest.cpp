#include "net/TransferErrorText.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct AddressCase {
    std::string url;
    std::string address; // as messages quote it
    std::string host;
};

// Every address a message may name: a request's, a redirect target's, one the user set for the
// service or an eBay site, with or without a scheme.
const std::vector<AddressCase> kAddresses = {
    {"https://127.0.0.1:8443/vkt1.php?username=alice&password=secret",
     "https://127.0.0.1:8443/vkt1.php", "127.0.0.1:8443"},
    {"https://alice:secret@api.vemlo.example/vkt1.php?x=1", "https://api.vemlo.example/vkt1.php",
     "api.vemlo.example"},
    {"https://alice:secret@host.example", "https://host.example", "host.example"},
    // An "@" in the path is no user part.
    {"http://www.ebay.com/itm/1@2#secret", "http://www.ebay.com/itm/1@2", "www.ebay.com"},
    {"alice:secret@proxy.example:8080/x", "proxy.example:8080/x", "proxy.example:8080"},
    {"http://host.example/go?to=https://alice:secret@other.example/", "http://host.example/go",
     "host.example"},
    // Without a scheme, "//" starts the host, and a "://" in the path is no scheme's.
    {"//alice:secret@host.example/x?password=secret", "//host.example/x", "host.example"},
    {"//host.example", "//host.example", "host.example"},
    {"alice:secret@host.example/redirect://elsewhere/x", "host.example/redirect://elsewhere/x",
     "host.example"},
    {"host.example:8080/a://b", "host.example:8080/a://b", "host.example:8080"},
};

} // namespace

TEST(AddressForMessages, KeepsSchemeHostAndPathOnly) {
    for (const AddressCase& c : kAddresses) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(addressForMessages(c.url), c.address);
        EXPECT_EQ(hostForMessages(c.url), c.host);
    }
}

TEST(TransferErrorText, NeverQuotesAUserPartOrAQuery) {
    for (const AddressCase& c : kAddresses) {
        for (CURLcode code : {CURLE_COULDNT_RESOLVE_HOST, CURLE_URL_MALFORMAT,
                              CURLE_PEER_FAILED_VERIFICATION, CURLE_OPERATION_TIMEDOUT}) {
            SCOPED_TRACE(c.url + " " + curl_easy_strerror(code));
            TransferFailure failure;
            failure.curlCode = code;
            failure.address = addressForMessages(c.url);
            failure.host = hostForMessages(c.url);
            // libcurl's detail may quote the whole address.
            failure.curlDetail = "Could not resolve host: " + c.url;
            const std::string message = transferErrorText(failure);
            EXPECT_EQ(message.find("secret"), std::string::npos) << message;
            EXPECT_NE(message.find(c.address), std::string::npos) << message;
        }
    }
}
