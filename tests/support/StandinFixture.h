#pragma once

#include "StandinServer.h"
#include "net/Endpoints.h"
#include "net/HttpTransport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// A test that talks to a stand-in service running in the same process over real HTTPS on
// loopback. The stand-in stops when the test ends.
class StandinTest : public ::testing::Test {
protected:
    void TearDown() override;

    // Starts the stand-in with the scenario; fails the test fatally when it cannot start, so
    // call it as ASSERT_NO_FATAL_FAILURE(startStandin(...)) when later steps depend on it.
    void startStandin(const std::string& scenarioJson);
    StandinServer& standin();
    // The running stand-in's addresses and CA, ready for the program's transport.
    Endpoints endpoints() const;

private:
    std::unique_ptr<StandinServer> m_standin;
};

// The requests the stand-in's API server received (service and upload), in order.
std::vector<LoggedRequest> apiRequests(const StandinServer& standin);

// Transport options for tests: the stand-in's CA, and limits short enough that a test which
// goes wrong ends in seconds rather than at the program's own limits.
TransportOptions shortOptions(const std::string& caFile,
                              std::chrono::milliseconds answerTimeout = std::chrono::seconds(5));
