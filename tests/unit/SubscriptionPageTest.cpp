#include "service/SubscriptionPage.h"

#include <gtest/gtest.h>

TEST(SubscriptionPageUrl, PutsTheEncodedUserNameInsideTheItemName) {
    struct Case {
        std::string userName;
        std::string itemNameUser;
    };
    const std::vector<Case> cases = {
        {"alice", "alice"},
        {"John Smith", "John+Smith"},
        {"a&b=c", "a%26b%3Dc"}, // adds no query key
        {"", ""},               // "from+" directly followed by "+id739r"
        {"x+y%z#?", "x%2By%25z%23%3F"},
        {"Zo\xC3\xAB", "Zo%C3%AB"},
        {"me.you-them_", "me.you-them_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userName);
        EXPECT_EQ(subscriptionPageUrl("www.paypal.com", "payments@vemlo.example", c.userName),
                  "https://www.paypal.com/cgi-bin/webscr?cmd=_xclick-subscriptions"
                  "&business=payments%40vemlo.example&undefined_quantity=1"
                  "&item_name=Vemlo+1+year+Mirror+Service+payment+from+" +
                      c.itemNameUser + "+id739r&a3=7.18&p3=1&t3=Y&src=1&currency_code=USD");
    }
}
