// The stand-in's upload endpoint: a multipart POST of a backup CSV file with the login.

#include "ListRecords.h"
#include "PlainHttp.h"
#include "StandinFixture.h"
#include "StandinScenarios.h"

#include <gtest/gtest.h>

namespace sc = standinScenarios;

namespace {

std::vector<PlainPart> uploadParts(const std::string& csv, const std::string& password,
                                   const std::string& interfaceName = "vkt202upload") {
    // Each part is name, content, file name and content type. The file has to stay first, because
    // the refusal test removes it by position.
    return {{"file", csv, "vemloupload.csv", "text/plain; charset=us-ascii"},
            {"username", sc::kUser, "", ""},
            {"password", password, "", ""},
            {"interface", interfaceName, "", ""}};
}

} // namespace

class StandinUploadTest : public StandinTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startStandin(sc::basic())); }

    std::string uploadUrl() const { return endpoints().serviceUrl + "/uploadforprocessing.php"; }
    PlainReply upload(const std::vector<PlainPart>& parts) {
        return plainPostMultipart(uploadUrl(), standin().caFile(), parts);
    }
    // Asks for comments too, as the upload test reads the comment from the last field of a record.
    std::string mainList() {
        return plainGet(standin().serviceUrl() + "/vkt1.php?username=alice&password=" +
                            sc::kPasswordEncoded + "&listsnipesmain=1&includecomments=1",
                        standin().caFile())
            .body;
    }
};

TEST_F(StandinUploadTest, BackupLinesBecomeSnipes) {
    // The header, the blank line and the "#" note count as neither added nor refused, leaving five
    // item lines: two added, three refused. The first ends in CRLF and stops after the bid, so its
    // other values are defaults; the second has a comma inside quotes, which must not split the
    // comment.
    const std::string csv = std::string("itemid,maxbid,group,offset,mirror offset,comment\n") +
                            sc::kFreeItem + ",35.00\r\n" + sc::kOnEbayWatchlist +
                            ",12.5,3,10,8,\"gift, wrapped\"\n" + "999,5.00\n" + sc::kTelescope +
                            ",40\n" + "\n# a note\n" + sc::kEndedItem + ",40\n";
    PlainReply reply = upload(uploadParts(csv, sc::kPasswordEncoded));
    ASSERT_EQ(reply.curlCode, 0);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.contentType, "text/plain; charset=UTF-8");
    // 999 is unknown, the telescope already has a snipe, the tea set has ended.
    EXPECT_EQ(reply.body, "STATUS OK 2 added, 3 refused");

    const std::string list = mainList();
    const auto free = recordOf(list, sc::kFreeItem);
    // Checked before indexing, because the fields are read by position: 3 is the bid, 7 the group,
    // 9 the offset and 10 the comment.
    ASSERT_EQ(free.size(), 11u) << list;
    EXPECT_EQ(free[3], "35.00");
    EXPECT_EQ(free[7], "0");
    EXPECT_EQ(free[9], "6"); // the account's default main offset
    const auto toy = recordOf(list, sc::kOnEbayWatchlist);
    ASSERT_EQ(toy.size(), 11u);
    EXPECT_EQ(toy[3], "12.50");
    EXPECT_EQ(toy[7], "3");
    EXPECT_EQ(toy[9], "10");
    EXPECT_EQ(toy[10], "gift, wrapped");
    // The account starts with five snipes, and the two added make seven.
    EXPECT_EQ(listRecords(list).size(), 7u);

    // The upload came before the list request, so it is the first entry. Its query is empty
    // because the login travels in the body, which also makes the body larger than the CSV text.
    const auto log = apiRequests(standin());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().method, "POST");
    EXPECT_EQ(log.front().path, "/uploadforprocessing.php");
    EXPECT_EQ(log.front().query, "");
    EXPECT_GT(log.front().bodySize, csv.size());
}

// A refusal still comes with HTTP status 200, so a client can tell it from a success only by the
// text.
TEST_F(StandinUploadTest, RefusedUploadsCarryNoSuccessAndAddNothing) {
    const std::string csv = std::string(sc::kFreeItem) + ",35.00\n";
    struct Case {
        const char* name;
        std::vector<PlainPart> parts;
        const char* answer;
    };
    std::vector<PlainPart> withoutFile = uploadParts(csv, sc::kPasswordEncoded);
    withoutFile.erase(withoutFile.begin());
    const Case cases[] = {
        {"wrong password", uploadParts(csv, "secret+pass%262"), "STATUS ERROR: invalid login"},
        {"password not encoded", uploadParts(csv, "secret pass%1"), "STATUS ERROR: invalid login"},
        {"wrong interface", uploadParts(csv, sc::kPasswordEncoded, "vkt210"),
         "STATUS ERROR: unknown interface"},
        {"no file part", withoutFile, "STATUS ERROR: no file received"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlainReply reply = upload(c.parts);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, c.answer);
        EXPECT_EQ(reply.body.find("STATUS OK"), std::string::npos);
    }
    // Carries login and interface but in the wrong encoding, and the answer names the form type
    // rather than a missing file.
    PlainReply form = plainPost(uploadUrl(), standin().caFile(),
                                "username=alice&password=secret+pass%261&interface=vkt202upload",
                                "application/x-www-form-urlencoded");
    EXPECT_EQ(form.body, "STATUS ERROR: expected a multipart form");
    // Still the five snipes of the scenario, so none of the refused uploads left anything behind.
    EXPECT_EQ(listRecords(mainList()).size(), 5u);
}

TEST_F(StandinUploadTest, EmptyAndLargeFilesAreReadWhole) {
    // An empty file is still a file part, so it gets a success with zero counts, unlike a form
    // that has no such part.
    EXPECT_EQ(upload(uploadParts("", sc::kPasswordEncoded)).body, "STATUS OK 0 added, 0 refused");

    // Far beyond 64 kB: every line is read, and the one good line at the very end counts.
    std::string large;
    // The numbers run from 9990 to 9997999, none of them a known item, so each line is refused.
    // Together they come to 102890 bytes, just over the size asserted below.
    for (int i = 0; i < 8000; ++i)
        large += "999" + std::to_string(i) + ",1.00\n";
    large += std::string(sc::kFreeItem) + ",35.00\n";
    ASSERT_GT(large.size(), 100000u);
    EXPECT_EQ(upload(uploadParts(large, sc::kPasswordEncoded)).body,
              "STATUS OK 1 added, 8000 refused");
    // The counts alone would not show which line was accepted; the record proves it was the last
    // one.
    EXPECT_FALSE(recordOf(mainList(), sc::kFreeItem).empty());
}
