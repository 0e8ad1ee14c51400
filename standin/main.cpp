// vemlo-standin: runs the stand-in service until SIGINT or SIGTERM.
//
//   vemlo-standin [--scenario FILE] [--cert FILE --key FILE [--ca FILE]] [--log FILE] [--skew S]
//                 [--hold-clock T]
//
// Once it listens it prints, one per line and in this order: "service-url URL",
// "ebay-us-url URL", "ebay-motors-url URL", "ebay-de-url URL", "ca-file PATH", "ready".

#include "StandinServer.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>

namespace {

int usage(const std::string& problem) {
    std::cerr << "vemlo-standin: " << problem << "\n"
              << "usage: vemlo-standin [--scenario FILE] [--cert FILE --key FILE [--ca FILE]]"
                 " [--log FILE] [--skew SECONDS] [--hold-clock SECONDS_SINCE_1970]\n";
    return 2;
}

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return !in.bad();
}

} // namespace

int main(int argc, char** argv) {
    StandinOptions options;
    std::string logPath;
    int skew = 0;
    std::int64_t heldAt = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            usage("the local stand-in for the Vemlo service and eBay item pages");
            return 0;
        }
        if (i + 1 >= argc)
            return usage("missing value after " + option);
        const std::string value = argv[++i];
        if (option == "--scenario") {
            if (!readFile(value, options.scenarioJson))
                return usage("cannot read the scenario " + value);
        } else if (option == "--cert") {
            options.certFile = value;
        } else if (option == "--key") {
            options.keyFile = value;
        } else if (option == "--ca") {
            options.caFile = value;
        } else if (option == "--log") {
            logPath = value;
        } else if (option == "--skew") {
            try {
                std::size_t used = 0;
                skew = std::stoi(value, &used);
                if (used != value.size())
                    return usage("--skew wants whole seconds, not " + value);
            } catch (const std::exception&) {
                return usage("--skew wants whole seconds, not " + value);
            }
        } else if (option == "--hold-clock") {
            // Pictures of the program taken twice must match: the time left and the prices
            // stand still.
            try {
                std::size_t used = 0;
                heldAt = std::stoll(value, &used);
                if (used != value.size() || heldAt <= 0)
                    return usage("--hold-clock wants seconds since 1970, not " + value);
            } catch (const std::exception&) {
                return usage("--hold-clock wants seconds since 1970, not " + value);
            }
        } else {
            return usage("unknown option " + option);
        }
    }

    // The signals are taken by sigwait below; blocking them first makes every server thread
    // inherit the block, so none of them is interrupted instead.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::ofstream logFile;
    if (!logPath.empty()) {
        logFile.open(logPath, std::ios::app | std::ios::binary);
        if (!logFile)
            return usage("cannot open the log " + logPath);
    }

    StandinServer server(std::move(options));
    server.setClockSkew(skew);
    server.holdClock(heldAt);
    if (!logPath.empty())
        server.setRequestObserver([&logFile](const LoggedRequest& request) {
            logFile << formatLogLine(request) << '\n' << std::flush;
        });
    Status started = server.start();
    if (!started) {
        std::cerr << "vemlo-standin: " << started.error().message << "\n";
        return 1;
    }
    std::cout << "service-url " << server.serviceUrl() << "\n"
              << "ebay-us-url " << server.ebayUsUrl() << "\n"
              << "ebay-motors-url " << server.ebayMotorsUrl() << "\n"
              << "ebay-de-url " << server.ebayDeUrl() << "\n"
              << "ca-file " << server.caFile() << "\n"
              << "ready" << std::endl;

    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
    server.setRequestObserver(nullptr);
    return 0;
}
