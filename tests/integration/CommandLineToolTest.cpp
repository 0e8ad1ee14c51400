#include "StandinFixture.h"
#include "StandinScenarios.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h> // environ, with the GNU extensions the compilers turn on

namespace {

// The tool names itself as it was started; the tests start it by its path.
const std::string kTool = std::filesystem::path(VEMLO_TOOL_PATH).filename().string();

// `text` with a leading "TOOL" replaced by the tool's name.
std::string withToolName(const std::string& text) {
    // rfind with position 0 can match only at the very start, so this is a prefix test. "TOOL add:
    // x" becomes the tool's name followed by " add: x", while a "TOOL" further along in the text
    // stays as it is.
    return text.rfind("TOOL", 0) == 0 ? kTool + text.substr(4) : text;
}

namespace fs = std::filesystem;
namespace scenarios = standinScenarios;

// What one run left behind. An exitStatus of -1 means there was no normal exit: the tool could not
// be started, was killed after the time limit, or ended by a signal. In the first two cases both
// texts stay empty as well.
struct ProcessResult {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

// Returns the bytes as they are in the file. A file that cannot be opened gives an empty string,
// the same as an empty file, so a caller cannot tell the two apart.
std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// Replaces whatever the file held. The stream closes when the function returns, so the content is
// on its way to the file system before a test starts the tool that reads it.
void writeFile(const fs::path& path, const std::string& content) {
    std::ofstream file(path, std::ios::binary);
    file << content;
}

// Splits at '\n'. A line end that closes the text adds no empty line, so "a\nb\n" and "a\nb" both
// give two lines and an empty text gives none. A check on the number of lines therefore says
// nothing about a final line end.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// A command line the tool cannot use gets one line on stderr that names the problem and how to
// see the usage, rather than the whole usage text.
void expectOneLineProblem(const ProcessResult& result, const std::string& problem,
                          const std::string& label) {
    // The whole of stderr is compared, so a second line, extra text in front or a missing line end
    // fails just as a wrong problem text does.
    EXPECT_EQ(result.err, kTool + ": " + problem + " (" + kTool + " --help shows the usage)\n")
        << label;
}

// Splits one table row at its tabs and keeps empty fields: n tabs give n + 1 fields, and "a\t\t"
// gives "a", "" and "". The rows can end in a tab when their last column is empty, and that column
// has to be counted too.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> result;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        // For the last field `tab` is npos. The count npos - start is then larger than the text
        // that remains, and substr cuts it down to the end of the line.
        result.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos)
            return result;
        start = tab + 1;
    }
}

class CommandLineToolTest : public StandinTest {
protected:
    // Writes an input file and returns its full path for use as an argument. A second call with
    // the same name overwrites the first file. The names "stdout" and "stderr" are taken, because
    // run() truncates files of those names in the same folder.
    fs::path file(const std::string& name, const std::string& content) {
        const fs::path path = m_folder.root() / name;
        writeFile(path, content);
        return path;
    }

    // Runs the tool with the given arguments. The VEMLO_ variables of the test's own
    // environment are left out; `environment` gives the ones the run should see.
    ProcessResult run(const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& environment = {}) {
        // These strings own the text that `envp` points into, so they have to outlive the call
        // that starts the process.
        std::vector<std::string> envText;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            if (std::strncmp(*entry, "VEMLO_", 6) != 0)
                envText.emplace_back(*entry);
        }
        // The caller's values come after the filter above, so a VEMLO_ name appears in the child's
        // environment only if the test passed it in, and then once.
        for (const auto& [name, value] : environment)
            envText.push_back(name + "=" + value);
        // The pointers are collected in a second loop, once `envText` has stopped growing. Taken
        // while strings were still being added, they could dangle after the vector moved its
        // elements.
        std::vector<char*> envp;
        for (std::string& entry : envText)
            envp.push_back(entry.data());
        // posix_spawn finds the end of the environment, and below that of the arguments, by a null
        // pointer.
        envp.push_back(nullptr);

        // The first argument is the path the tool is started by. The messages are expected to
        // carry only its last component, which is what kTool holds.
        std::vector<std::string> argText = {VEMLO_TOOL_PATH};
        argText.insert(argText.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : argText)
            argv.push_back(arg.data());
        argv.push_back(nullptr);

        // Output goes to files rather than pipes. Nobody reads while the tool runs, and a full
        // pipe would block a tool that prints a lot, whereas a file takes it all. Since each run
        // truncates both files, a later run in the same test does not see earlier output.
        const fs::path outPath = m_folder.root() / "stdout";
        const fs::path errPath = m_folder.root() / "stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The actions are carried out in the child before the tool starts, so descriptors 1 and 2
        // of the test process itself are left alone.
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        pid_t pid = 0;
        // posix_spawn returns an error number instead of setting errno, and it takes the path as
        // given, without a search through PATH.
        const int spawned =
            posix_spawn(&pid, VEMLO_TOOL_PATH, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ProcessResult result;
        if (spawned != 0) {
            // ADD_FAILURE records the failure and carries on. The fatal ASSERT macros return
            // without a value, so they cannot be used in a function that returns a result.
            ADD_FAILURE() << "could not start " << VEMLO_TOOL_PATH;
            return result;
        }
        // A guard against a hang, not a measure of speed.
        int status = 0;
        // The steady clock does not jump when the system time is set, so such a change neither
        // shortens nor stretches the limit.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // With WNOHANG, waitpid returns 0 for as long as the child is running. Once the child has
        // ended, the same call collects it and fills in `status`, so no further wait is needed
        // after the loop.
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > giveUp) {
                kill(pid, SIGKILL);
                // This wait blocks until the killed process is really gone. It would otherwise
                // remain as a zombie, and could still hold the output files open while the test
                // goes on.
                waitpid(pid, &status, 0);
                ADD_FAILURE() << "the tool did not end";
                return result;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // WEXITSTATUS has a meaning only after a normal exit. A crash by signal becomes -1, which
        // none of the expected statuses equals, so it cannot pass for an ordinary failure.
        result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // The files are read only now that the process has ended, so everything it wrote is in
        // them.
        result.out = readFile(outPath);
        result.err = readFile(errPath);
        return result;
    }

    std::map<std::string, std::string> serviceEnvironment(const std::string& user,
                                                          const std::string& password) {
        return {{"VEMLO_SERVICE_URL", standin().serviceUrl()},
                {"VEMLO_CA_FILE", standin().caFile()},
                {"VEMLO_USER", user},
                {"VEMLO_PASSWORD", password}};
    }

private:
    // Private, so the test bodies, which are classes derived from this one, cannot name it. Where
    // they need the path of a file that does not exist, they take parent_path() of one that file()
    // created.
    TempFolder m_folder;
};

// Covers the commands that need neither files nor the service, along with command lines that are
// refused. A refused one ends with 1, prints nothing on stdout and names its problem on stderr.
TEST_F(CommandLineToolTest, TimeLeftAndUrlCoding) {
    struct Case {
        std::vector<std::string> args;
        int exitStatus;
        // A null pointer stands for the help text, which is checked only for the word "usage:".
        // Any other value has to equal stdout exactly.
        const char* out;
        const char* problem = ""; // named on the one line of a refused command line
    };
    // 90061 is 86400 + 3600 + 60 + 1, one of each unit. Leading units that are zero are dropped,
    // but those after the first shown unit stay, hence "1 h, 0 m, 0 s" for 3600. 2147483648 is one
    // more than a signed 32-bit number can hold. In the decoded text, %09 and %5C turn into a tab
    // and a backslash, which the output shows as "\t" and "\\" so that it stays on one line; the
    // lone "%" in "100%" is kept.
    const Case cases[] = {
        {{"time-left", "90061"}, 0, "1 d, 1 h, 1 m, 1 s\n"},
        {{"time-left", "0"}, 0, "0 seconds\n"},
        {{"time-left", "-1"}, 0, "ENDED\n"},
        {{"time-left", "3600"}, 0, "1 h, 0 m, 0 s\n"},
        {{"time-left", "2147483648"}, 1, "", "not a 32-bit number of seconds: 2147483648"},
        {{"time-left", "12s"}, 1, "", "not a 32-bit number of seconds: 12s"},
        {{"time-left"}, 1, "", "time-left takes one number of seconds"},
        {{"urlencode", "secret pass&1"}, 0, "secret+pass%261\n"},
        {{"urlencode", "caf\xc3\xa9=1"}, 0, "caf%C3%A9%3D1\n"},
        {{"urldecode", "a%09b%5C+c%0D%0A"}, 0, "a\\tb\\\\ c\\r\\n\n"},
        {{"urldecode", "100%"}, 0, "100%\n"},
        {{"urlencode"}, 1, "", "urlencode and urldecode take one text"},
        {{"nonsense"}, 1, "", "unknown command: nonsense"},
        // An argument that holds a line end cannot split the message.
        {{"bad\ncommand"}, 1, "", "unknown command: bad\\ncommand"},
        {{}, 1, "", "no command given"},
        {{"--help"}, 0, nullptr},
    };
    for (const Case& c : cases) {
        const ProcessResult result = run(c.args);
        // The empty command line is one of the cases, and indexing its argument vector would be
        // undefined.
        const std::string label = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(result.exitStatus, c.exitStatus) << label;
        if (c.out == nullptr) {
            EXPECT_NE(result.out.find("usage:"), std::string::npos) << label;
            EXPECT_EQ(result.err, "") << label;
        } else {
            EXPECT_EQ(result.out, c.out) << label;
        }
        if (c.exitStatus != 0)
            expectOneLineProblem(result, c.problem, label);
    }
}

const std::string kSep = "|#!#|";

// Builds one saved record with a separator in front and one after each field, so {"a", "b"}
// becomes "|#!#|a|#!#|b|#!#|". An empty field shows up as two separators in a row and still keeps
// its place.
std::string record(const std::vector<std::string>& fieldTexts) {
    std::string text = kSep;
    for (const std::string& field : fieldTexts)
        text += field + kSep;
    return text;
}

// Two saved answers are joined by item number into one table. Only item 111 is in both, so only
// its row shows the offsets as "6/8" and a second status; the other two rows get N/A and 0 in
// those places.
TEST_F(CommandLineToolTest, MergePrintsTheTableOfSavedAnswers) {
    // The records are parted by "\r\n" in one place and "\n" in another, and neither may leak into
    // a field. The titles hold a tab, a backslash and a two-byte UTF-8 character: the first two
    // have to come out escaped, the last unchanged.
    const fs::path main = file(
        "main.txt",
        "OK MAIN LISTED\n" +
            record(
                {"111", "1700003600", "1.00", "5.00", "N", "", "Tab\tand\\slash", "0", "-", "6"}) +
            "\r\n" +
            record({"222", "1699999999", "2.50", "3.00", "Y", "Won", "Pen", "2/1", "-", "10"}) +
            "\n" +
            record({"333", "1700090061", "9.00", "9.00", "N", "", "Caf\xc3\xa9", "7", "-", "12"}));
    const fs::path mirror =
        file("mirror.txt",
             "OK MIRROR LISTED\n" + record({"111", "-", "-", "Y", "Won", "-", "-", "-", "8"}));
    // --now fixes the clock, which makes the time-left column predictable. 1700003600 is 3600
    // seconds ahead and gives "1 h, 0 m, 0 s", 1699999999 is one second past and gives "ENDED",
    // and 1700090061 is 90061 seconds ahead.
    const ProcessResult result =
        run({"merge", "--main", main.string(), "--mirror", mirror.string(), "--now", "1700000000"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    // The group field "2/1" reads as group 2 with 1 left to win, a plain "7" as group 7 and "0" as
    // no group. After three rows the closing line names row 4 as the next one. The tab at the end
    // of each row belongs to an empty last column.
    EXPECT_EQ(lines(result.out),
              (std::vector<std::string>{
                  "1\t111\tTab\\tand\\\\slash\tNot grouped\t1.00\t5.00\t6/8\t1 h, 0 m, 0 s\t"
                  "SCHEDULED\tWon\t1700003600\t6\t8\t",
                  "2\t222\tPen\tGroup 2 (left to win 1)\t2.50\t3.00\t10\tENDED\tWon\tN/A\t"
                  "1699999999\t10\t0\t",
                  "3\t333\tCaf\xc3\xa9\tGroup 7\t9.00\t9.00\t12\t1 d, 1 h, 1 m, 1 s\tSCHEDULED\t"
                  "N/A\t1700090061\t12\t0\t",
                  "NextRow=4 RowCount=4",
              }));
}

// With --comments each record has an eleventh field, and the comment is printed twice: in a column
// of its own before the end time and again as the last column. A row then has 15 columns instead
// of 14. The line end inside the first comment must be escaped, or it would split the row.
TEST_F(CommandLineToolTest, MergeWithComments) {
    const fs::path main = file(
        "main.txt", "OK MAIN LISTED" +
                        record({"5", "1700000060", "1", "2", "N", "", "t", "0", "-", "6",
                                "Ask Bob\nfirst, 100%"}) +
                        record({"6", "1700000060", "1", "2", "N", "", "t", "0", "-", "6", ""}));
    const ProcessResult result =
        run({"merge", "--comments", "--main", main.string(), "--now", "1700000000"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(lines(result.out),
              (std::vector<std::string>{
                  "1\t5\tt\tNot grouped\t1\t2\t6\t1 m, 0 s\tSCHEDULED\tN/A\tAsk Bob\\nfirst, "
                  "100%\t1700000060\t6\t0\tAsk Bob\\nfirst, 100%",
                  "2\t6\tt\tNot grouped\t1\t2\t6\t1 m, 0 s\tSCHEDULED\tN/A\t\t1700000060\t6\t0\t",
                  "NextRow=3 RowCount=3",
              }));
}

// Separates the problems that still give a table from those that give none. An answer without its
// marker, or too many records, ends with 0 and a message; a group that cannot be read ends with 2
// and an unusable command line or file with 1, both with nothing on stdout.
TEST_F(CommandLineToolTest, MergeMessagesAndFailures) {
    const fs::path noMarker = file("nomarker.txt", "<html>Internal error</html>");
    const fs::path badGroup =
        file("badgroup.txt",
             "OK MAIN LISTED" + record({"77", "1", "1", "1", "N", "", "t", "x/1", "-", "6"}));
    const fs::path good = file(
        "good.txt", "OK MAIN LISTED" + record({"8", "1", "1", "1", "N", "", "t", "0", "-", "6"}));
    // 4097 records are more than the table takes. It ends at NextRow=4096, which means 4095 rows
    // were filled, and 4097 - 4095 leaves the 2 that the message reports.
    std::string many = "OK MAIN LISTED";
    for (int i = 0; i < 4097; ++i)
        many += record({std::to_string(i), "1", "1", "1", "N", "", "t", "0", "-", "6"});
    const fs::path tooMany = file("many.txt", many);

    struct Case {
        std::vector<std::string> args;
        int exitStatus;
        const char* lastOutLine; // empty: nothing on stdout
        const char* errText;     // part of stderr, empty: stderr empty
    };
    // A table without any rows still reports RowCount=2 beside NextRow=1, while one row gives 2
    // for both. In the second case the main list is good and only the mirror list is not, so the
    // row from the main list has to survive.
    const Case cases[] = {
        {{"merge", "--main", noMarker.string()},
         0,
         "NextRow=1 RowCount=2",
         "Could not get item list, API returned: <html>Internal error</html>"},
        {{"merge", "--main", good.string(), "--mirror", noMarker.string()},
         0,
         "NextRow=2 RowCount=2",
         "Could not get item list, API returned: <html>"},
        {{"merge", "--main", badGroup.string()}, 2, "", "\"x/1\""},
        {{"merge", "--main", tooMany.string()},
         0,
         "NextRow=4096 RowCount=4096",
         "2 snipes were left out"},
        {{"merge", "--main", (fs::path(good).parent_path() / "absent.txt").string()},
         1,
         "",
         "absent.txt"},
        {{"merge", "--mirror", good.string()}, 1, "", "merge needs --main FILE"},
        {{"merge", "--main", good.string(), "--now", "soon"},
         1,
         "",
         "--now takes seconds since 1970 as a 32-bit number"},
        {{"merge", "--main", good.string(), "--bogus"},
         1,
         "",
         "unexpected argument to merge: --bogus"},
    };
    for (const Case& c : cases) {
        const ProcessResult result = run(c.args);
        const std::string label = c.args.back();
        EXPECT_EQ(result.exitStatus, c.exitStatus) << label;
        const std::vector<std::string> out = lines(result.out);
        if (*c.lastOutLine == '\0') {
            EXPECT_EQ(result.out, "") << label;
        } else {
            // A fatal check, because back() on an empty vector on the next line would be
            // undefined.
            ASSERT_FALSE(out.empty()) << label;
            EXPECT_EQ(out.back(), c.lastOutLine) << label;
        }
        if (*c.errText == '\0') {
            EXPECT_EQ(result.err, "") << label;
        } else {
            EXPECT_NE(result.err.find(c.errText), std::string::npos) << label << ": " << result.err;
        }
        // Only status 1 is held to a single line here. The other cases are checked for a part of
        // the message, however many lines there are.
        if (c.exitStatus == 1) {
            EXPECT_EQ(lines(result.err).size(), 1u) << label << ": " << result.err;
        }
    }
}

TEST_F(CommandLineToolTest, RefreshPrintsTheAccountsTable) {
    // A fatal failure inside startStandin() returns only from that function. The macro passes it
    // on, so the test stops instead of running the tool against a service that never started.
    ASSERT_NO_FATAL_FAILURE(startStandin(scenarios::basic()));
    const ProcessResult result =
        run({"refresh"}, serviceEnvironment(scenarios::kUser, scenarios::kPassword));
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::vector<std::string> out = lines(result.out);
    // Five rows and the closing line. The fatal checks on the sizes here and below come before the
    // indexing that relies on them.
    ASSERT_EQ(out.size(), 6u) << result.out;
    const std::vector<std::string> telescope = fields(out[1]);
    // `out[1]` is the second row, so its first field, the row number, is "2". The last field is
    // empty and is still among the 14, because fields() keeps it.
    ASSERT_EQ(telescope.size(), 14u) << out[1];
    EXPECT_EQ(telescope[0], "2");
    EXPECT_EQ(telescope[1], scenarios::kTelescope);
    EXPECT_EQ(telescope[2], "Brass telescope, 1890s");
    EXPECT_EQ(telescope[6], "6/8");
    EXPECT_EQ(telescope[8], "SCHEDULED");
    EXPECT_EQ(telescope[9], "SCHEDULED");
    EXPECT_EQ(telescope[11], "6");
    EXPECT_EQ(telescope[12], "8");
    EXPECT_EQ(fields(out[2])[3], "Group 2 (left to win 1)");
    EXPECT_EQ(out.back(), "NextRow=6 RowCount=6");

    // The login from the environment travels form-encoded, as the login dialog stores it.
    const std::vector<LoggedRequest> requests = apiRequests(standin());
    // The list request is the second of three, so the count is settled before requests[1] is read.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].query,
              "username=alice&password=secret+pass%261&listsnipesmain=1&application=-vkt210"
              "&notags=1");
}

TEST_F(CommandLineToolTest, RefreshFailures) {
    // The group field is "2/", a slash with no number after it. It is loaded only in the last
    // block, where the refresh has to end with 2 and quote the field.
    const std::string badGroupScenario = R"json({"accounts": [{"user": "alice",
      "password": "secret pass&1", "answers": {"mainlist":
      "OK MAIN LISTED|#!#|42|#!#|1|#!#|1|#!#|2|#!#|N|#!#||#!#|t|#!#|2/|#!#|-|#!#|6|#!#|"}}]})json";
    ASSERT_NO_FATAL_FAILURE(startStandin(scenarios::basic()));

    {
        // A wrong password: both lists come back without their markers.
        const ProcessResult result =
            run({"refresh"}, serviceEnvironment(scenarios::kUser, "not the password"));
        // A rejected login does not count as a failed run: the service did answer, so the empty
        // table is printed, with one message for each of the two lists.
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.out, "NextRow=1 RowCount=2\n");
        const std::vector<std::string> messages = lines(result.err);
        ASSERT_EQ(messages.size(), 2u) << result.err;
        for (const std::string& message : messages)
            EXPECT_EQ(message.rfind("Could not get item list, API returned: ", 0), 0u);
        EXPECT_EQ(result.err.find("not the password"), std::string::npos);
    }
    {
        standin().clearLog();
        standin().setFault("mainlist", FaultSetting{"drop"});
        const ProcessResult result =
            run({"refresh"}, serviceEnvironment(scenarios::kUser, scenarios::kPassword));
        // Removed straight after the run, so the dropped connection cannot spill over into the
        // blocks below.
        standin().clearFaults();
        EXPECT_EQ(result.exitStatus, 3);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(lines(result.err).size(), 1u) << result.err;
        // Both the start of the password and the name of its parameter are searched for, so a
        // message that quoted the request's query would fail here even if the value were written
        // in encoded form.
        EXPECT_EQ(result.err.find("secret"), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("password"), std::string::npos) << result.err;
    }
    {
        standin().clearLog();
        std::map<std::string, std::string> environment =
            serviceEnvironment(scenarios::kUser, scenarios::kPassword);
        environment.erase("VEMLO_PASSWORD");
        const ProcessResult result = run({"refresh"}, environment);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.out, "");
        // The missing variable has to be noticed before anything is sent, not after a failed
        // login.
        EXPECT_TRUE(apiRequests(standin()).empty());
        EXPECT_EQ(run({"refresh", "alice"}, environment).exitStatus, 1);
    }
    {
        // A plain service address would send the password in the clear: refused at start.
        standin().clearLog();
        std::map<std::string, std::string> environment =
            serviceEnvironment(scenarios::kUser, scenarios::kPassword);
        environment["VEMLO_SERVICE_URL"] = standin().ebayUsUrl();
        const ProcessResult result = run({"refresh"}, environment);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, kTool + " refresh: VEMLO_SERVICE_URL is " + standin().ebayUsUrl() +
                                  ", which is not an https:// address. The service is only ever "
                                  "reached over HTTPS, since every request carries the password; "
                                  "set VEMLO_SERVICE_URL to the service's https:// address. "
                                  "Nothing was sent.\n");
        EXPECT_TRUE(standin().requestLog().empty());
    }
    {
        ASSERT_TRUE(standin().loadScenario(badGroupScenario).ok());
        const ProcessResult result =
            run({"refresh"}, serviceEnvironment(scenarios::kUser, scenarios::kPassword));
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("\"2/\""), std::string::npos) << result.err;
    }
}

// Reads a price out of saved pages. Status 0 means only that the page file was processed: a page
// with no price, or one that cannot be decoded, ends with 0 too, and the first column of the
// output tells what was found.
TEST_F(CommandLineToolTest, PriceOfASavedPage) {
    const std::string auction = file("auction.html", "<div>Current bid: US $12.50</div>").string();
    // This page has no "Current bid:" label, so the price comes from the marked element and is
    // reported as "page-price". The decimal comma is carried through untouched.
    const std::string shown =
        file("shown.html", "<div data-testid=x-price-primary><span>EUR 164,00</span></div>")
            .string();
    const std::string none = file("none.html", "<html>Sorry</html>").string();
    const std::string noDigit = file("nodigit.html", "Current bid: US $ soon").string();
    const std::string removed = file("removed.html", "This listing has been removed").string();
    // The literal is split because a hex escape takes in every hex digit that follows: "\xA35"
    // would be read as one escape. Byte A3 alone is the pound sign in ISO-8859-1 and is not valid
    // UTF-8, so this page depends on --charset.
    const std::string latin1 = file("latin1.html", "Current bid: \xA3"
                                                   "5.00 GBP")
                                   .string();
    struct Case {
        std::vector<std::string> args;
        int exitStatus;
        const char* out;
        // Left empty where the wording is not compared. For such a failing case only the number of
        // lines on stderr is checked.
        const char* problem = "";
    };
    // The second and third columns are the price found and the high value after it, followed by a
    // flag that is 1 when the high was updated. With --high 12.50 the same price gives 0, and N/A
    // counts as no high yet, giving 1. With an empty --time-left the old high 3 stays although
    // 12.50 is greater. The tab in item "42\t7" is printed escaped, so it adds no column.
    const Case cases[] = {
        {{"price", "--page", auction}, 0, "price\t12.50\t12.50\t1\t-\t\n"},
        {{"price", "--page", auction, "--high", "12.50"}, 0, "price\t12.50\t12.50\t0\t-\t\n"},
        {{"price", "--page", auction, "--high", "N/A"}, 0, "price\t12.50\t12.50\t1\t-\t\n"},
        {{"price", "--page", auction, "--high", "3", "--time-left", ""},
         0,
         "price\t12.50\t3\t0\t-\t\n"},
        {{"price", "--page", shown}, 0, "page-price\t164,00\t164,00\t1\t-\t\n"},
        {{"price", "--page", none, "--row", "3", "--item", "42\t7", "--high", "1"},
         0,
         "no-label\t\t1\t0\t0\tError 359: Current bid not found for item 3: 42\\t7\n"},
        {{"price", "--page", noDigit, "--item", "42"},
         0,
         "no-price-start\t\t\t0\t0\tError 360 for 42\n"},
        {{"price", "--page", removed, "--item", "42"},
         0,
         "unavailable\t\t\t0\t0\tError 359 for 42...\n"},
        {{"price", "--page", auction, "--charset", "x-no-such-charset"},
         0,
         "unreadable\t\t\t0\t1\tCould not connect to Vemlo (3).\n"},
        {{"price", "--page", auction, "--charset", "utf-8; x"},
         0,
         "unreadable\t\t\t0\t1\tCould not connect to Vemlo (3).\n"},
        {{"price", "--page", latin1, "--charset", "ISO-8859-1"}, 0, "price\t5.00\t5.00\t1\t-\t\n"},
        {{"price", "--page", (fs::path(auction).parent_path() / "missing.html").string()}, 1, ""},
        {{"price"}, 1, "", "price needs --page FILE"},
        {{"price", "--page", auction, "--row", "x"}, 1, "", "--row takes a row number from 1: x"},
        {{"price", "--page", auction, "--row", "0"}, 1, "", "--row takes a row number from 1: 0"},
        {{"price", "--page", auction, "--bogus", "1"},
         1,
         "",
         "unexpected argument to price: --bogus"},
        {{"price", "--page"}, 1, "", "unexpected argument to price: --page"},
    };
    for (const Case& c : cases) {
        const ProcessResult result = run(c.args);
        // Short command lines are all labelled "price"; the longer ones are told apart by their
        // last argument.
        const std::string label = c.args.size() > 2 ? c.args.back() : "price";
        EXPECT_EQ(result.exitStatus, c.exitStatus) << label;
        EXPECT_EQ(result.out, c.out) << label;
        if (c.exitStatus != 0 && *c.problem != '\0')
            expectOneLineProblem(result, c.problem, label);
        if (c.exitStatus != 0) {
            EXPECT_EQ(lines(result.err).size(), 1u) << result.err;
        }
    }
}

// Pins the exact output for a comment: the two ampersands leave a single plain space, while the
// typed space becomes %20. 300 letters are cut to 255. An empty comment is valid and prints an
// empty line, which sets it apart from a missing argument, which ends with 1.
TEST_F(CommandLineToolTest, EncodeCommentPrintsTheEncodedBytes) {
    EXPECT_EQ(run({"encode-comment", "a&&b c"}).out, "a b%20c\n");
    EXPECT_EQ(run({"encode-comment", ""}).out, "\n");
    EXPECT_EQ(run({"encode-comment", std::string(300, 'q')}).out, std::string(255, 'q') + "\n");
    EXPECT_EQ(run({"encode-comment"}).exitStatus, 1);
}

// One add or delete run: the login, the arguments, and what has to come of them. `queries` lists
// every request in order, so an empty list states that nothing may be sent.
struct ChangeCase {
    const char* name;
    const char* user;
    const char* password;
    std::vector<std::string> args;
    int exitStatus;
    std::vector<std::string> queries; // after the login; the settings request comes first
    const char*
        errorStart; // start of the one line on stderr ("TOOL" for the tool's name); "" for none
};

// Compares the complete query strings, which fixes the order and the encoding of the parameters as
// well as their values.
TEST_F(CommandLineToolTest, AddAndDeleteSendTheProgramsRequests) {
    const std::string alice = "username=alice&password=secret+pass%261";
    const std::string bob = "username=bob&password=builder";
    const std::string tail = "&application=-vkt210&notags=1";
    const std::string settings = "&getsettings=1&notags=1";
    // An add asks for the settings first, as they supply the default offsets (6 and 8 for alice)
    // and say whether comments are used. An offset the account does not offer is therefore refused
    // after one request, but group 11 before any. For bob the comment parameter is left out, the
    // add still goes through, and the run ends with 4 to report the dropped text. Typed text is
    // encoded, so "1 0&x=#" stays inside maxbid and cannot add a parameter. A delete needs no
    // settings.
    const ChangeCase cases[] = {
        {"add with the account's offsets and a comment",
         scenarios::kUser,
         scenarios::kPassword,
         {"add", "--item", scenarios::kFreeItem, "--bid", "35.00", "--comment", "gift & more"},
         0,
         {alice + settings, alice + "&itemid=110000000008&maxbid=35.00&snipegroup=0" + tail +
                                "&bidoffset=6&bidoffsetmirror=8&comment=gift%20%20%20more"},
         ""},
        {"add grouped with chosen offsets",
         scenarios::kUser,
         scenarios::kPassword,
         {"add", "--item", scenarios::kFreeItem, "--bid", "35", "--group", "3", "--offset-main",
          "12", "--offset-mirror", "15"},
         0,
         {alice + settings, alice + "&itemid=110000000008&maxbid=35&snipegroup=3" + tail +
                                "&bidoffset=12&bidoffsetmirror=15&comment="},
         ""},
        {"non-subscriber without comments",
         scenarios::kPlainUser,
         scenarios::kPlainPassword,
         {"add", "--item", scenarios::kFreeItem, "--bid", "1 0&x=#", "--comment", "dropped"},
         4,
         {bob + settings, bob + "&itemid=110000000008&maxbid=1+0%26x%3D%23&snipegroup=0" + tail +
                              "&bidoffset=6&bidoffsetmirror=6"},
         "TOOL add: the account does not use comments"},
        {"refused add",
         scenarios::kUser,
         scenarios::kPassword,
         {"add", "--item", scenarios::kEndedItem, "--bid", "50.00"},
         4,
         {alice + settings, alice + "&itemid=110000000009&maxbid=50.00&snipegroup=0" + tail +
                                "&bidoffset=6&bidoffsetmirror=8&comment="},
         "Could not add item, API returned: ERROR: Auction has already ended"},
        {"offset the account's box cannot hold",
         scenarios::kPlainUser,
         scenarios::kPlainPassword,
         {"add", "--item", scenarios::kFreeItem, "--bid", "5", "--offset-main", "8"},
         1,
         {bob + settings},
         "TOOL: --offset-main for this account is one of: 6"},
        {"group out of range",
         scenarios::kUser,
         scenarios::kPassword,
         {"add", "--item", scenarios::kFreeItem, "--bid", "5", "--group", "11"},
         1,
         {},
         "TOOL: --group"},
        {"delete",
         scenarios::kUser,
         scenarios::kPassword,
         {"delete", "--item", scenarios::kTelescope},
         0,
         {alice + "&ditemid=110000000001" + tail},
         ""},
        {"delete of an item without a snipe",
         scenarios::kUser,
         scenarios::kPassword,
         {"delete", "--item", "12 3&ditemid=110000000002"},
         4,
         {alice + "&ditemid=12+3%26ditemid%3D110000000002" + tail},
         "Could not delete item, API returned: ERROR: No snipe found for this item"},
        {"wrong password",
         scenarios::kUser,
         "wrong",
         {"add", "--item", scenarios::kFreeItem, "--bid", "5"},
         4,
         {"username=alice&password=wrong" + settings},
         "Could not get user country, using default"},
    };
    ASSERT_NO_FATAL_FAILURE(startStandin(scenarios::basic()));
    for (const ChangeCase& c : cases) {
        // Loaded anew for each case, because the first one adds kFreeItem and later ones add the
        // same item again. They have to meet the list in its starting state.
        ASSERT_TRUE(standin().loadScenario(scenarios::basic()).ok());
        standin().clearLog();
        const ProcessResult result = run(c.args, serviceEnvironment(c.user, c.password));
        EXPECT_EQ(result.exitStatus, c.exitStatus) << c.name << ": " << result.err;
        EXPECT_EQ(result.out, "") << c.name;
        std::vector<std::string> queries;
        for (const LoggedRequest& request : apiRequests(standin()))
            queries.push_back(request.query);
        // The vectors are compared whole, so an extra, missing or reordered request fails, not
        // only a wrong one.
        EXPECT_EQ(queries, c.queries) << c.name;
        if (*c.errorStart == '\0')
            EXPECT_EQ(result.err, "") << c.name;
        else
            EXPECT_EQ(result.err.rfind(withToolName(c.errorStart), 0), 0u)
                << c.name << ": " << result.err;
        // The script's name is part of the request address, so finding it would mean that the
        // message quotes that address.
        EXPECT_EQ(result.err.find("vkt1.php"), std::string::npos) << c.name;
    }
}

// An answer over the program's limit arrives empty: the tool says it could not be read, as the
// program does, instead of quoting nothing or taking it for a refusal.
TEST_F(CommandLineToolTest, AnAnswerTooLargeToReadGetsTheUnreadableMessage) {
    // 16 bytes more than 1 MiB. The answers it is added to begin with "OK" or "ITEM ADDED", as
    // good ones do, so it is their size and not their wording that has to make the run fail.
    const std::string filler((1u << 20) + 16, 'x');
    const struct {
        const char* name;
        // Each text opens a JSON string that the filler continues and the final "\"}" closes, so
        // the result is a complete object to put after "answers".
        std::string answers; // alice's verbatim answers, as scenario JSON
        // 1 when the run has to stop at the unreadable settings, 2 when the settings were fine and
        // the add itself was sent.
        std::size_t requests;
        const char* message;
    } cases[] = {
        {"settings before an add", R"({"settings": "OK www.ebay.com 6 6 f 0 )" + filler + "\"}", 1,
         "Could not get user country: error code 449\n"},
        {"the add", R"({"add": "ITEM ADDED )" + filler + "\"}", 2,
         "Could not add: error code 231\n"},
    };
    // Started with an empty scenario, since each case loads its own before running the tool.
    ASSERT_NO_FATAL_FAILURE(startStandin("{}"));
    for (const auto& c : cases) {
        ASSERT_TRUE(
            standin()
                .loadScenario(R"({"items": [{"id": "501", "title": "Globe", "endsIn": 3600}],
                            "accounts": [{"user": "alice", "password": "secret pass&1",
                            "answers": )" +
                              c.answers + "}]}")
                .ok())
            << c.name;
        standin().clearLog();
        const ProcessResult result =
            run({"add", "--item", "501", "--bid", "5.00"},
                serviceEnvironment(scenarios::kUser, scenarios::kPassword));
        EXPECT_EQ(result.exitStatus, 4) << c.name;
        EXPECT_EQ(result.err, c.message) << c.name;
        EXPECT_EQ(apiRequests(standin()).size(), c.requests) << c.name;
    }
}

// Two ways for a change to go wrong on the service's side. A dropped connection gives no answer
// and ends with 3; an error page is an answer, though not a confirmation, and ends with 4.
TEST_F(CommandLineToolTest, ChangeWithoutAnAnswer) {
    ASSERT_NO_FATAL_FAILURE(startStandin(scenarios::basic()));
    standin().setFault("delete", FaultSetting{"drop"});
    const ProcessResult deleted = run({"delete", "--item", scenarios::kTelescope},
                                      serviceEnvironment(scenarios::kUser, scenarios::kPassword));
    EXPECT_EQ(deleted.exitStatus, 3);
    EXPECT_EQ(lines(deleted.err).size(), 1u) << deleted.err;
    EXPECT_EQ(deleted.err.find("secret"), std::string::npos) << deleted.err;

    standin().setFault("add", FaultSetting{"error-page"});
    const ProcessResult added = run({"add", "--item", scenarios::kFreeItem, "--bid", "5"},
                                    serviceEnvironment(scenarios::kUser, scenarios::kPassword));
    EXPECT_EQ(added.exitStatus, 4);
    EXPECT_EQ(added.err.rfind("Could not add item, API returned: ", 0), 0u) << added.err;

    std::map<std::string, std::string> noLogin =
        serviceEnvironment(scenarios::kUser, scenarios::kPassword);
    noLogin.erase("VEMLO_USER");
    // Forgets the requests of the two runs above, so that the empty log at the end speaks only for
    // the runs without a user name.
    standin().clearLog();
    EXPECT_EQ(run({"delete", "--item", "1"}, noLogin).exitStatus, 1);
    EXPECT_EQ(run({"delete"}, noLogin).exitStatus, 1);
    EXPECT_TRUE(apiRequests(standin()).empty());
}

} // namespace

// The three commands that act on the whole list take no arguments and print nothing when they
// succeed, so the logged request is the only proof that they did their work.
TEST_F(CommandLineToolTest, WholeListCommandsSendExactlyTheirRequest) {
    ASSERT_NO_FATAL_FAILURE(startStandin(scenarios::basic()));
    const std::string login = std::string("username=alice&password=") + scenarios::kPasswordEncoded;
    struct Case {
        const char* command;
        std::string query;
    };
    const Case cases[] = {
        {"purge", login + "&purgecompleted=1&application=-vkt210&notags=1"},
        {"import-ebay", login + "&importwatchlist=1&application=-vkt210&notags=1"},
        {"import-vemlo", login + "&importvemlolist=1&application=-vkt210&notags=1"},
    };
    for (const Case& c : cases) {
        // Adds the command to each failure reported in this pass of the loop, which the checks
        // below rely on instead of labels of their own.
        SCOPED_TRACE(c.command);
        standin().clearLog();
        const ProcessResult result =
            run({c.command}, serviceEnvironment(scenarios::kUser, scenarios::kPassword));
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
        // No settings request and no refresh: the one command alone.
        const auto log = apiRequests(standin());
        // Fatal, because the checks below read log[0].
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].method, "GET");
        EXPECT_EQ(log[0].path, "/vkt1.php");
        EXPECT_EQ(log[0].query, c.query);
    }
}

// Each command has its own wording for a bad answer, and its own error code for one that cannot be
// decoded. The cases also separate an answer that arrived but is no use, status 4, from an
// exchange that broke off, status 3.
TEST_F(CommandLineToolTest, WholeListCommandsReportWhatTheProgramWouldShow) {
    ASSERT_NO_FATAL_FAILURE(startStandin(scenarios::basic()));
    const auto environment = serviceEnvironment(scenarios::kUser, scenarios::kPassword);
    struct Case {
        const char* command;
        const char* standinCommand;
        const char* fault;
        int exitStatus;
        const char* errStart;
    };
    const Case cases[] = {
        {"purge", "purge", "error-page", 4, "Could not purge completed items, API returned: <"},
        {"purge", "purge", "unknown-charset", 4,
         "Could not purge completed items: error code 237\n"},
        {"import-ebay", "importwatchlist", "error-page", 4,
         "Could not get item list, error returned: <"},
        {"import-vemlo", "importvemlolist", "unknown-charset", 4,
         "Could not import items: error code 412\n"},
        {"import-vemlo", "importvemlolist", "drop", 3, "The exchange with "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.fault);
        standin().setFault(c.standinCommand, FaultSetting{c.fault, 500, 0, 1});
        const ProcessResult result = run({c.command}, environment);
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        EXPECT_EQ(result.err.rfind(c.errStart, 0), 0u) << result.err;
        // One message, one line: a quoted error page keeps its line ends escaped.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.err.find("password"), std::string::npos);
    }
    // A changed copy, so the good environment remains usable for the last check. Nothing is
    // expected to listen on port 1 of the local machine, so the connection itself fails, and that
    // ends with 3 like a dropped one.
    auto unreachable = environment;
    unreachable["VEMLO_SERVICE_URL"] = "https://127.0.0.1:1";
    EXPECT_EQ(run({"purge"}, unreachable).exitStatus, 3);
    // Only the address is given. Without a login the run is refused with 1, as is the surplus
    // argument on the next line.
    EXPECT_EQ(run({"purge"}, {{"VEMLO_SERVICE_URL", standin().serviceUrl()}}).exitStatus, 1);
    EXPECT_EQ(run({"import-ebay", "extra"}, environment).exitStatus, 1);
}

// Follows one backup file through success, a refused login, an unreadable answer, an unreachable
// service and a missing file. The log is left to grow through all of them and is counted at the
// end.
TEST_F(CommandLineToolTest, UploadPrintsTheLineCountAndEndsAsTheServiceAnswered) {
    ASSERT_NO_FATAL_FAILURE(startStandin(scenarios::basic()));
    const auto environment = serviceEnvironment(scenarios::kUser, scenarios::kPassword);
    // Two entries and an empty line, each ended by "\r\n". The empty line counts too, which is why
    // 3 is printed.
    const fs::path backup =
        file("backup.csv", std::string(scenarios::kFreeItem) + ",35.00\r\n999,1.00\r\n\r\n");

    const ProcessResult done = run({"upload", backup.string()}, environment);
    EXPECT_EQ(done.exitStatus, 0) << done.err;
    EXPECT_EQ(done.out, "3\n");
    EXPECT_EQ(done.err, "");
    const auto log = apiRequests(standin());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].path, "/uploadforprocessing.php");
    ASSERT_EQ(log[0].parts.size(), 4u);
    // The content is sent with "\n" line ends: the carriage returns are gone, but the empty last
    // line is still there.
    EXPECT_EQ(log[0].parts[0].content, std::string(scenarios::kFreeItem) + ",35.00\n999,1.00\n\n");

    const ProcessResult refused =
        run({"upload", backup.string()}, serviceEnvironment(scenarios::kUser, "wrong"));
    EXPECT_EQ(refused.exitStatus, 4);
    // The count describes the file and not the service's verdict, so it is printed even though the
    // upload was refused.
    EXPECT_EQ(refused.out, "3\n");
    EXPECT_EQ(refused.err, "STATUS ERROR: invalid login\n");

    standin().setFault("upload", FaultSetting{"unknown-charset", 500, 0, 1});
    const ProcessResult unreadable = run({"upload", backup.string()}, environment);
    EXPECT_EQ(unreadable.exitStatus, 4);
    EXPECT_EQ(unreadable.err, "Could not connect to Vemlo (71).\n");

    auto unreachable = environment;
    unreachable["VEMLO_SERVICE_URL"] = "https://127.0.0.1:1";
    const ProcessResult noService = run({"upload", backup.string()}, unreachable);
    EXPECT_EQ(noService.exitStatus, 3);
    // Even with no connection the count appears, so it cannot depend on an answer.
    EXPECT_EQ(noService.out, "3\n");

    const ProcessResult missing =
        run({"upload", (backup.parent_path() / "none.csv").string()}, environment);
    EXPECT_EQ(missing.exitStatus, 1);
    // A file that cannot be opened has no lines to count, so here stdout stays empty.
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("Could not open the file"), std::string::npos);
    EXPECT_EQ(run({"upload"}, environment).exitStatus, 1);
    // The accepted, the refused and the unreadable upload each reached the service. The
    // unreachable address, the missing file and the missing argument must have added nothing.
    EXPECT_EQ(apiRequests(standin()).size(), 3u);
}
