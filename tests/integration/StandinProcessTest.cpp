// vemlo-standin as a program: what it prints, the demo scenario, the request log file, the
// admin requests and its end on a signal.

#include "ListRecords.h"
#include "PlainHttp.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h> // environ, with the GNU extensions the compilers turn on

namespace {

// Starts the real program as a child process and judges it from outside: by its output lines, its
// HTTP answers, its exit status and the log file it leaves. StandinProcess owns the child and the
// reading ends of two pipes. A test first checks started(), then reads lines or sends a signal,
// and collects the status with waitForExit(). The addresses the program prints are the ones the
// later requests use, so output has to be read before anything is fetched.
std::string demoScenarioPath() {
    return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "standin" /
            "scenarios" / "demo.json")
        .string();
}

// A file that cannot be opened gives an empty string, which then fails the counts made from it.
std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One run of the program with its standard output and error on pipes.
class StandinProcess {
public:
    // Reports no error itself: if the pipes or the start fail, m_pid stays or becomes -1 and
    // started() is false.
    explicit StandinProcess(const std::vector<std::string>& arguments) {
        int out[2];
        int err[2];
        if (pipe(out) != 0 || pipe(err) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // In the child the writing ends become descriptors 1 and 2, and the reading ends are
        // closed, since only the parent reads.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        // By convention the first argument is the program's own path. These strings must stay
        // alive and unchanged until the spawn, because argv only points into them.
        std::vector<std::string> all = {VEMLO_STANDIN_PATH};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : all)
            argv.push_back(argument.data());
        // The argument array has to end with a null pointer.
        argv.push_back(nullptr);
        // posix_spawn returns an error number and may leave the pid unspecified on failure, hence
        // the reset to -1.
        if (posix_spawn(&m_pid, VEMLO_STANDIN_PATH, &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its copies of the writing ends. Otherwise a read would never see
        // the end of the output, even after the child is gone.
        close(out[1]);
        close(err[1]);
        m_out = out[0];
        m_err = err[0];
    }
    ~StandinProcess() {
        // A child still running after a failed check is killed and reaped, so no process or zombie
        // stays behind. One already reaped is skipped, because its pid may belong to another
        // process by then.
        if (m_pid > 0 && !m_exited) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            close(m_out);
        if (m_err >= 0)
            close(m_err);
    }

    bool started() const { return m_pid > 0; }

    // The next line of standard output, or nothing when the program closed it or went quiet
    // for a long while (a guard against a hang).
    std::optional<std::string> readLine() {
        // One read may bring several lines or half of one. Whatever follows the first newline
        // stays in m_buffer for the next call, so two lines arriving together need only one read.
        while (true) {
            const std::size_t end = m_buffer.find('\n');
            if (end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return line;
            }
            pollfd ready{m_out, POLLIN, 0};
            // Waits up to 30 seconds for each piece. A closed pipe also wakes poll, and the read
            // then returns 0; a last line without a newline is not handed out.
            if (poll(&ready, 1, 30000) <= 0)
                return std::nullopt;
            char chunk[512];
            const ssize_t got = read(m_out, chunk, sizeof chunk);
            if (got <= 0)
                return std::nullopt;
            m_buffer.append(chunk, static_cast<std::size_t>(got));
        }
    }

    // Returns only once standard error is closed, which the end of the program brings about.
    std::string readAllErrors() {
        std::string text;
        char chunk[512];
        ssize_t got;
        while ((got = read(m_err, chunk, sizeof chunk)) > 0)
            text.append(chunk, static_cast<std::size_t>(got));
        return text;
    }

    // The exit status once the program has ended; -1 if it did not end within the guard.
    int waitForExit() {
        for (int i = 0; i < 3000; ++i) {
            int status = 0;
            // With WNOHANG the call returns 0 while the child runs, so the loop can give up after
            // about 30 seconds instead of blocking.
            const pid_t done = waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                m_exited = true;
                // A death by signal is reported the way shells do it: SIGTERM, number 15, would
                // give 143, which cannot be taken for a clean 0.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    // Call only after started() is true, since kill treats a pid of -1 as a broadcast to many
    // processes.
    void signal(int number) { kill(m_pid, number); }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    bool m_exited = false;
    std::string m_buffer;
};

} // namespace

TEST(StandinProcess, PrintsWhereItListensServesTheDemoAndEndsOnASignal) {
    const TempFolder folder;
    const std::string logPath = folder.path("standin.log");
    for (int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        StandinProcess process({"--scenario", demoScenarioPath(), "--log", logPath});
        ASSERT_TRUE(process.started());
        // The lines are checked in this order, each as key, blank and value. The dots of the
        // address are escaped so that they match only dots.
        const std::pair<const char*, const char*> expected[] = {
            {"service-url", R"(https://127\.0\.0\.1:\d+)"},
            {"ebay-us-url", R"(http://127\.0\.0\.1:\d+)"},
            {"ebay-motors-url", R"(http://127\.0\.0\.1:\d+)"},
            {"ebay-de-url", R"(http://127\.0\.0\.1:\d+)"},
            {"ca-file", R"(/.+\.pem)"},
        };
        std::map<std::string, std::string> told;
        for (const auto& [key, pattern] : expected) {
            std::optional<std::string> line = process.readLine();
            ASSERT_TRUE(line.has_value()) << process.readAllErrors();
            ASSERT_TRUE(std::regex_match(*line, std::regex(std::string(key) + " " + pattern)))
                << *line;
            // Skips the key and the blank: for "ca-file /x.pem" the value starts at position 8.
            told[key] = line->substr(std::string(key).size() + 1);
        }
        EXPECT_EQ(process.readLine(), "ready");

        const std::string api = told["service-url"] + "/vkt1.php?";
        const std::string ca = told["ca-file"];
        EXPECT_EQ(plainGet(api + "username=demo&password=demo&getsettings=1&notags=1", ca).body,
                  "OK " + told["ebay-motors-url"].substr(7) + " 6 8 t 1 ");
        EXPECT_EQ(plainGet(api + "username=basic&password=basic&getsettings=1&notags=1", ca)
                      .body.substr(0, 3),
                  "OK ");
        EXPECT_EQ(
            listRecords(plainGet(api + "username=demo&password=demo&listsnipesmain=1", ca).body)
                .size(),
            15u);
        EXPECT_EQ(plainGet(told["ebay-motors-url"] +
                           "/ebaymotors/ws/eBayISAPI.dll?ViewItem&item=226110000001")
                      .status,
                  200);
        // Sets a fault for a single settings request; the next one, just below, uses it up and
        // gets the 503.
        EXPECT_EQ(plainGet(told["service-url"] + "/__standin/fault?command=settings&kind=status"
                                                 "&status=503&times=1",
                           ca)
                      .status,
                  200);
        EXPECT_EQ(plainGet(api + "username=demo&password=demo&getsettings=1&notags=1", ca).status,
                  503);
        const std::string adminLog = plainGet(told["service-url"] + "/__standin/log", ca).body;
        EXPECT_NE(adminLog.find("api\tGET\t/vkt1.php\tusername=basic&password=basic&getsettings"
                                "=1&notags=1\t0\t"),
                  std::string::npos)
            << adminLog;

        process.signal(signalNumber);
        EXPECT_EQ(process.waitForExit(), 0);
        EXPECT_FALSE(std::filesystem::exists(ca)) << "the throwaway CA is removed at the end";
    }
    // Both runs appended to the one log file, a line per request.
    const std::string log = readWhole(logPath);
    // The log is read after both processes have ended, so nothing is still being written to it.
    std::istringstream lines(log);
    std::string line;
    int itemPages = 0;
    int settings = 0;
    // rfind with start 0 finds a match only at the beginning of the line, and the resulting true
    // adds 1 to the count.
    while (std::getline(lines, line)) {
        // The last field is the connection's number, which depends on the run.
        itemPages += line.rfind("ebay-motors\tGET\t/ebaymotors/ws/eBayISAPI.dll\tViewItem&item="
                                "226110000001\t0\t",
                                0) == 0;
        settings +=
            line.rfind("api\tGET\t/vkt1.php\tusername=demo&password=demo&getsettings", 0) == 0;
    }
    EXPECT_EQ(itemPages, 2);
    // Two demo settings requests per run, the one answered with 503 included, times two runs.
    // Those of the basic account have another prefix.
    EXPECT_EQ(settings, 4);
}

TEST(StandinProcess, RefusesBadOptionsWithAMessage) {
    const TempFolder folder;
    const std::string broken = folder.path("broken.json");
    folder.write("broken.json", "{\"items\": [{\"id\": \"1\"}]}");
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char* says;
    };
    // In these cases status 2 goes with options or values refused on the command line, an
    // unreadable scenario path among them, and 1 with a file that was named but cannot be used.
    const Case cases[] = {
        {{"--port", "8080"}, 2, "unknown option --port"},
        {{"--scenario"}, 2, "missing value"},
        {{"--scenario", "/nonexistent/demo.json"}, 2, "cannot read the scenario"},
        {{"--skew", "soon"}, 2, "--skew"},
        {{"--scenario", broken}, 1, "items[0]"},
        {{"--cert", broken}, 1, "key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        StandinProcess process(c.arguments);
        ASSERT_TRUE(process.started());
        // No value here means the output was closed without a full line, so neither an address nor
        // "ready" came out before the refusal.
        EXPECT_EQ(process.readLine(), std::nullopt) << "nothing on standard output";
        EXPECT_EQ(process.waitForExit(), c.exitCode);
        // What the program wrote stays in the pipe after its end, so it can be read after the
        // exit.
        const std::string errors = process.readAllErrors();
        EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
    }
}
