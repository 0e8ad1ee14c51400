/*
 * Keeps at most one in-process server per test in m_standin. startStandin() creates and starts it,
 * standin() and endpoints() read it, and TearDown() stops and frees it. Called before
 * startStandin(), standin() throws, while endpoints() hands back a value-initialized Endpoints.
 */
#include "StandinFixture.h"

#include <stdexcept>

void StandinTest::TearDown() {
    if (m_standin)
        m_standin->stop();
    m_standin.reset();
}

void StandinTest::startStandin(const std::string& scenarioJson) {
    if (m_standin)
        m_standin->stop();
    // make_unique builds the new server before the assignment destroys the old one, so a restart
    // within a test has to stop the old one first.
    m_standin = std::make_unique<StandinServer>(StandinOptions{scenarioJson, {}, {}, {}});
    Status started = m_standin->start();
    ASSERT_TRUE(started.ok()) << "the stand-in did not start: " << started.error().message;
}

StandinServer& StandinTest::standin() {
    if (!m_standin)
        throw std::logic_error("startStandin() was not called");
    return *m_standin;
}

Endpoints StandinTest::endpoints() const {
    if (!m_standin)
        return {};
    return Endpoints{m_standin->serviceUrl(), m_standin->ebayUsUrl(), m_standin->ebayMotorsUrl(),
                     m_standin->ebayDeUrl(), m_standin->caFile()};
}

// Keeps the log's order, and leaves out the requests whose server is not "api".
std::vector<LoggedRequest> apiRequests(const StandinServer& standin) {
    std::vector<LoggedRequest> out;
    for (LoggedRequest& request : standin.requestLog())
        if (request.server == "api")
            out.push_back(std::move(request));
    return out;
}

TransportOptions shortOptions(const std::string& caFile, std::chrono::milliseconds answerTimeout) {
    TransportOptions options;
    options.caFile = caFile;
    options.connectTimeout = std::chrono::seconds(5);
    options.answerTimeout = answerTimeout;
    return options;
}
