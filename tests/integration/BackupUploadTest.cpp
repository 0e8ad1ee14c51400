// The upload of a backup file against the stand-in: what the service receives, the progress
// the window is shown, cancelling, and every way an upload can end.

#include "service/BackupUpload.h"
#include "ListRecords.h"
#include "StandinFixture.h"
#include "StandinScenarios.h"
#include "TempFolder.h"
#include "service/ServiceCommand.h"
#include "service/UploadFile.h"
#include "service/UploadForm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace sc = standinScenarios;
namespace fs = std::filesystem;

namespace {

// What the hooks were asked to show, in order.
struct Shown {
    std::vector<std::string> statuses;
    std::vector<std::string> errors;
    std::vector<std::string> progress; // "n of total"
    // One entry for each call of the hook, so a list of one element also proves that the total was
    // announced once.
    std::vector<std::size_t> totals;
    int cancelledShown = 0;
};

} // namespace

// Runs the upload directly, without a window: upload() records what the hooks are told in m_shown,
// and uploads() and mainList() show what the service received and kept. m_shown grows from one
// upload() to the next, so a test that checks exact lists has to reset it in between.
class BackupUploadTest : public StandinTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startStandin(sc::basic())); }

    // The counter gives each call a file of its own, backup1.csv, then backup2.csv, so an earlier
    // path stays valid within the test.
    std::string file(const std::string& content) {
        const std::string name = "backup" + std::to_string(++m_files) + ".csv";
        m_folder.write(name, content);
        return m_folder.path(name);
    }

    // Returns once the upload has ended, so m_shown can be read straight afterwards. Each call has
    // its own transport, and no connection state passes from a failed upload to the next.
    UploadResult upload(const std::string& path, bool cancel = false,
                        const std::string& password = sc::kPasswordEncoded) {
        HttpTransport transport(transportOptionsFor(endpoints()));
        UploadSettings settings;
        settings.serviceUrl = endpoints().serviceUrl;
        settings.login = Login{sc::kUser, password};
        settings.filePath = path;
        UploadHooks hooks;
        hooks.setStatus = [this](const std::string& text) { m_shown.statuses.push_back(text); };
        hooks.showError = [this](const std::string& text) { m_shown.errors.push_back(text); };
        hooks.setLineTotal = [this](std::size_t total) { m_shown.totals.push_back(total); };
        hooks.setProgress = [this](std::size_t read, std::size_t total) {
            m_shown.progress.push_back(std::to_string(read) + " of " + std::to_string(total));
        };
        hooks.showCancelled = [this] { ++m_shown.cancelledShown; };
        // The answer is fixed for the whole upload: with cancel set, the very first check already
        // says yes.
        hooks.cancelRequested = [cancel] { return cancel; };
        return uploadBackupFile(transport, settings, hooks);
    }

    std::vector<LoggedRequest> uploads() {
        std::vector<LoggedRequest> posts;
        // Picked by path, so the list requests made by mainList() are not counted as uploads.
        for (LoggedRequest& request : apiRequests(standin()))
            if (request.path == "/uploadforprocessing.php")
                posts.push_back(std::move(request));
        return posts;
    }

    // Asks the service for the account's snipes, to see what it really took from a file. A request
    // that fails gives an empty string.
    std::string mainList() {
        HttpTransport transport(transportOptionsFor(endpoints()));
        CommandValues values;
        values.includeComments = true;
        Result<HttpResponse> answer =
            transport.get(composeRequest(endpoints().serviceUrl, ServiceCommand::MainList,
                                         Login{sc::kUser, sc::kPasswordEncoded}, values));
        return answer ? answer->body : std::string();
    }

    Shown m_shown;

private:
    TempFolder m_folder;
    int m_files = 0;
};

// Follows one good file all the way: the hooks' reports, the four form parts, and the account
// afterwards.
TEST_F(BackupUploadTest, ThreeLinesAreCountedReadAndPostedAsTheFourPartsInOrder) {
    // The lines end in CRLF here but in a bare LF in the content expected below, because the file
    // is sent with its line endings converted.
    const std::string csv = std::string(sc::kFreeItem) + ",35.00\r\n" + sc::kOnEbayWatchlist +
                            ",12.50,3,10,8,gift\r\n" + "999,1.00\r\n";
    const UploadResult result = upload(file(csv));
    EXPECT_EQ(result.outcome, UploadOutcome::Confirmed);
    EXPECT_EQ(result.lineCount, 3u);
    EXPECT_EQ(m_shown.totals, std::vector<std::size_t>{3});
    // One report per line read, counting up to the total that was announced before.
    EXPECT_EQ(m_shown.progress, (std::vector<std::string>{"1 of 3", "2 of 3", "3 of 3"}));
    EXPECT_EQ(m_shown.statuses,
              (std::vector<std::string>{"Connecting to Vemlo...", "Uploading snipes to Vemlo...",
                                        "Uploading snipes... done"}));
    EXPECT_TRUE(m_shown.errors.empty());

    const std::vector<LoggedRequest> posts = uploads();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].method, "POST");
    EXPECT_EQ(posts[0].query, "");
    const std::vector<LoggedPart>& parts = posts[0].parts;
    ASSERT_EQ(parts.size(), 4u);
    // Part 0 carries the file and is the only one with a file name and a content type; parts 1 to
    // 3 are plain form fields, as the loop below checks.
    EXPECT_EQ(parts[0].name, "file");
    EXPECT_EQ(parts[0].fileName, "vemloupload.csv");
    EXPECT_EQ(parts[0].contentType, "text/plain; charset=us-ascii");
    EXPECT_EQ(parts[0].content, std::string(sc::kFreeItem) + ",35.00\n" + sc::kOnEbayWatchlist +
                                    ",12.50,3,10,8,gift\n999,1.00\n");
    EXPECT_EQ(parts[1].name, "username");
    EXPECT_EQ(parts[1].content, sc::kUser);
    EXPECT_EQ(parts[2].name, "password");
    // Sent as stored: the encoded form, never decoded on the way.
    EXPECT_EQ(parts[2].content, sc::kPasswordEncoded);
    EXPECT_EQ(parts[3].name, "interface");
    EXPECT_EQ(parts[3].content, "vkt202upload");
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(parts[i].fileName, "") << parts[i].name;
        EXPECT_EQ(parts[i].contentType, "") << parts[i].name;
    }

    // The service took the two good lines into the account.
    const std::string list = mainList();
    EXPECT_FALSE(recordOf(list, sc::kFreeItem).empty()) << list;
    EXPECT_FALSE(recordOf(list, sc::kOnEbayWatchlist).empty()) << list;
}

TEST_F(BackupUploadTest, FilesOfEveryShapeAreSentWhole) {
    const std::string shortLine = "999,1.00,0,6,6,padding padding padding padding\n";
    std::string large;
    // Adds whole lines until 65,536 bytes are reached. A line is 47 bytes, so this stops at 1,395
    // lines and 65,565 bytes.
    while (large.size() < 64 * 1024)
        large += shortLine;
    std::string longLine = std::string(sc::kFreeItem) + ",35.00,0,6,6,";
    // Pads the line to exactly 1,200 bytes before the newline. It is one line by its newlines but
    // counts as 3 below, so the line count is really a count of pieces read.
    longLine += std::string(1200 - longLine.size(), 'c') + "\n";
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t lines;
    };
    // The explicit lengths, 10 and 11, keep the NUL bytes, at which a plain literal would end. The
    // binary case gives three pieces: two that end in a newline and the last three bytes, which
    // count although no newline follows.
    const Case cases[] = {
        {"empty file: an empty file part", "", 0},
        {"a line of 1,200 bytes: three pieces, sent unchanged", longLine, 3},
        {"NUL bytes", std::string("999,1\0.00\n", 10), 1},
        {"binary", std::string("\x89PNG\r\n\x1a\n\x00\xff\xfe", 11), 3},
        {"64 KB, beyond the old buffer", large, large.size() / shortLine.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin().clearLog();
        // Without this reset the counts of the previous case would be added to this one's.
        m_shown = {};
        const UploadResult result = upload(file(c.bytes));
        EXPECT_EQ(result.outcome, UploadOutcome::Confirmed);
        EXPECT_EQ(result.lineCount, c.lines);
        // For the empty file the total is still announced once, as 0, while no progress is
        // reported at all.
        EXPECT_EQ(m_shown.totals, std::vector<std::size_t>{c.lines});
        EXPECT_EQ(m_shown.progress.size(), c.lines);
        const std::vector<LoggedRequest> posts = uploads();
        ASSERT_EQ(posts.size(), 1u);
        ASSERT_EQ(posts[0].parts.size(), 4u);
        // Compared with UploadFile's text and not with the raw bytes, since the two can differ in
        // their line endings.
        EXPECT_EQ(posts[0].parts[0].content, UploadFile::fromBytes(c.bytes).text());
        EXPECT_EQ(m_shown.statuses.back(), "Uploading snipes... done");
    }
}

// Four uploads that end before anything is sent: two cancelled, one whose file is missing and one
// whose file is too large. The log and the account are checked once, at the end, for all of them.
TEST_F(BackupUploadTest, NothingIsSentForACancelOrAFileThatCannotBeRead) {
    const std::string csv = std::string(sc::kFreeItem) + ",35.00\n";
    const UploadResult cancelled = upload(file(csv), true);
    EXPECT_EQ(cancelled.outcome, UploadOutcome::Cancelled);
    EXPECT_EQ(m_shown.cancelledShown, 1);
    // The check after the first read stops it: one piece was read.
    EXPECT_EQ(m_shown.progress, std::vector<std::string>{"1 of 1"});
    // The status never gets as far as "Uploading snipes to Vemlo...", the text of the sending
    // step.
    EXPECT_EQ(m_shown.statuses, std::vector<std::string>{"Connecting to Vemlo..."});

    m_shown = {};
    // An empty file has no piece after which to check, and yet the cancel is noticed.
    EXPECT_EQ(upload(file(""), true).outcome, UploadOutcome::Cancelled);
    EXPECT_EQ(m_shown.cancelledShown, 1);

    const UploadResult missing = upload("/nonexistent-folder/backup.csv");
    EXPECT_EQ(missing.outcome, UploadOutcome::FileError);
    EXPECT_NE(missing.errorMessage.find("Could not open the file"), std::string::npos);

    // One byte over the bound is refused whole, never cut.
    const UploadResult tooLarge = upload(file(std::string(kUploadMaxFileBytes + 1, '\n')));
    EXPECT_EQ(tooLarge.outcome, UploadOutcome::FileError);
    EXPECT_NE(tooLarge.errorMessage.find("too large"), std::string::npos);

    EXPECT_TRUE(uploads().empty());
    EXPECT_TRUE(recordOf(mainList(), sc::kFreeItem).empty());
}

// Sends the same file four times and tells the endings apart by outcome: two answers that refuse
// it, one that cannot be decoded, and none at all.
TEST_F(BackupUploadTest, AnswersWithoutTheMarkerUnreadableOrMissing) {
    const std::string path = file(std::string(sc::kFreeItem) + ",35.00\n");

    // The whole answer is shown; the upload still ends with its "done" text.
    const UploadResult refused = upload(path, false, "wrong");
    EXPECT_EQ(refused.outcome, UploadOutcome::NotConfirmed);
    EXPECT_EQ(m_shown.errors, std::vector<std::string>{"STATUS ERROR: invalid login"});
    EXPECT_EQ(m_shown.statuses.back(), "Uploading snipes... done");

    m_shown = {};
    standin().setFault("upload", FaultSetting{"error-page", 500, 0, 1});
    EXPECT_EQ(upload(path).outcome, UploadOutcome::NotConfirmed);
    ASSERT_EQ(m_shown.errors.size(), 1u);
    EXPECT_NE(m_shown.errors[0].find("500"), std::string::npos);

    // An answer that cannot be read leaves its own text on show.
    m_shown = {};
    standin().setFault("upload", FaultSetting{"unknown-charset", 500, 0, 1});
    // Unlike a refusal, this calls no error hook and does not finish with "done"; the status text
    // alone tells the user.
    EXPECT_EQ(upload(path).outcome, UploadOutcome::Unreadable);
    EXPECT_TRUE(m_shown.errors.empty());
    EXPECT_EQ(m_shown.statuses.back(), "Could not connect to Vemlo (71).");

    m_shown = {};
    standin().setFault("upload", FaultSetting{"drop", 500, 0, 1});
    const UploadResult dropped = upload(path);
    EXPECT_EQ(dropped.outcome, UploadOutcome::TransportFailed);
    EXPECT_FALSE(dropped.errorMessage.empty());
    // The status stays at the sending step, because the reason goes back to the caller in
    // errorMessage.
    EXPECT_EQ(m_shown.statuses.back(), "Uploading snipes to Vemlo...");
}
