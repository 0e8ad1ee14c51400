/*
 * Runs a table of addresses through openUrl with a recording opener installed, and checks for each
 * both the returned verdict and whether the opener was reached.
 */
#include "desktop/OpenUrl.h"

#include <gtest/gtest.h>

#include <vector>

TEST(OpenUrl, OpensOnlyWebAndMailAddresses) {
    std::vector<QByteArray> opened;
    // Reports success each time, so a false result below is openUrl's own refusal.
    setUrlOpener([&opened](const QUrl& url) {
        opened.push_back(url.toEncoded());
        return true;
    });
    struct Case {
        const char* address;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"http://cgi.ebay.com/ws/eBayISAPI.dll?ViewItem&item=1", true},
        {"https://www.paypal.com/cgi-bin/webscr?cmd=x", true},
        {"HTTPS://example.com/", true},
        {"mailto:support@vemlo.example?subject=Hi", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/file", false},
        {"smb://host/share", false},
        {"vemlo.ini", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        opened.clear();
        EXPECT_EQ(openUrl(QUrl(QString::fromUtf8(c.address))), c.opens);
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u);
    }
    // The installed lambda refers to the local vector, so it is replaced before that vector goes.
    setUrlOpener({});
}
