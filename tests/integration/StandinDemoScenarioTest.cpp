// The demo scenario that ships with the stand-in holds what a demonstration needs.

#include "ListRecords.h"
#include "PlainHttp.h"
#include "StandinFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

std::string demoScenario() {
    std::ifstream in(std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() /
                     "standin" / "scenarios" / "demo.json");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

class StandinDemoScenarioTest : public StandinTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startStandin(demoScenario())); }

    // The user name is sent as the password too, so this works only for accounts where the two are
    // equal. Nothing is URL-encoded here, and only the body is returned, so a failed transfer
    // shows up as a body that doesn't match.
    std::string api(const std::string& user, const std::string& command) {
        return plainGet(standin().serviceUrl() + "/vkt1.php?username=" + user +
                            "&password=" + user + "&" + command,
                        standin().caFile())
            .body;
    }
};

TEST_F(StandinDemoScenarioTest, DemoAccountHasALivelyMixOfSnipes) {
    EXPECT_EQ(api("demo", "getsettings=1&notags=1").substr(0, 3), "OK ");
    EXPECT_NE(api("demo", "getsettings=1&notags=1").find(" t 1 "), std::string::npos);
    const auto records = listRecords(api("demo", "listsnipesmain=1&includecomments=1"));
    ASSERT_EQ(records.size(), 15u);
    // The clock is read once, so all records are measured against the same moment.
    const std::int64_t now = standin().serviceNow();
    int grouped = 0;
    int endingWithinMinutes = 0;
    int ended = 0;
    int outbid = 0;
    int punctuatedComments = 0;
    std::set<std::string> ungrouped;
    for (const auto& record : records) {
        // Guards the fixed indexes below, which reach up to record[10].
        ASSERT_EQ(record.size(), 11u);
        const std::int64_t left = std::stoll(record[1]) - now;
        if (record[7] != "0")
            ++grouped;
        else
            ungrouped.insert(record[0]);
        // Each comparison adds 0 or 1. An end 300 seconds ahead counts; one exactly 600 ahead does
        // not, and 0 already belongs to the ended ones below.
        endingWithinMinutes += left > 0 && left < 600;
        ended += left <= 0 && record[4] == "Y" && !record[5].empty();
        outbid += left > 0 && std::stod(record[2]) > std::stod(record[3]);
        punctuatedComments += record[10].find_first_of(",;!?&'()") != std::string::npos;
    }
    EXPECT_GE(grouped, 3);
    EXPECT_GE(ungrouped.size(), 6u);
    EXPECT_GE(endingWithinMinutes, 2);
    EXPECT_EQ(ended, 1);
    EXPECT_GE(outbid, 1);
    EXPECT_GE(punctuatedComments, 1);

    std::set<std::string> mirrored;
    // The mirror list must hold exactly the ungrouped snipes: a grouped one in it fails the
    // comparison just as a missing one does. Sets ignore order and duplicates.
    for (const auto& record : listRecords(api("demo", "listsnipesmirror=1")))
        mirrored.insert(record.at(0));
    EXPECT_EQ(mirrored, ungrouped);
}

TEST_F(StandinDemoScenarioTest, BasicAccountIsAPlainOne) {
    EXPECT_NE(api("basic", "getsettings=1&notags=1").find(" f 0 "), std::string::npos);
    EXPECT_EQ(listRecords(api("basic", "listsnipesmain=1")).size(), 4u);
    EXPECT_TRUE(listRecords(api("basic", "listsnipesmirror=1")).empty());
}

TEST_F(StandinDemoScenarioTest, EverySnipedItemHasPagesOnAllSites) {
    // Counted across both accounts, so a removed item that both of them snipe would count twice
    // and fail the check at the end.
    int removed = 0;
    for (const std::string user : {"demo", "basic"}) {
        for (const auto& record : listRecords(api(user, "listsnipesmain=1"))) {
            SCOPED_TRACE(record[0]);
            const std::string query = "?ViewItem&item=" + record[0];
            PlainReply us = plainGet(standin().ebayUsUrl() + "/itm/ws/eBayISAPI.dll" + query);
            PlainReply motors =
                plainGet(standin().ebayMotorsUrl() + "/ebaymotors/ws/eBayISAPI.dll" + query);
            PlainReply de = plainGet(standin().ebayDeUrl() + "/itm/ws/eBayISAPI.dll" + query);
            EXPECT_EQ(us.status, 200);
            EXPECT_EQ(motors.status, 200);
            EXPECT_EQ(de.status, 200);
            // A removed listing still has to answer 200 on the three sites, which was checked
            // above, but it shows no bid label or price, so the remaining checks are skipped.
            if (us.body.find("has been removed") != std::string::npos) {
                ++removed;
                continue;
            }
            EXPECT_NE(us.body.find(" bid:"), std::string::npos);
            EXPECT_NE(us.body.find("US $"), std::string::npos);
            EXPECT_NE(de.body.find("EUR "), std::string::npos);
        }
    }
    EXPECT_EQ(removed, 1);
}
