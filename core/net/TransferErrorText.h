#pragma once

#include <chrono>
#include <string>

// Scheme, host and path of an address: its query carries the password, so no message may ever
// quote it, and neither may a user part before the host.
std::string addressForMessages(const std::string& url);

// The host (and port) of an address, without a user part.
std::string hostForMessages(const std::string& url);

// Which of the transport's time limits ended a transfer.
enum class TimeLimit {
    None,
    Connect,  // the connection did not stand in time
    Total,    // the whole request took longer than its deadline
    LowSpeed, // the answer came too slowly for too long
};

// What is known about a transfer that failed, for its message.
struct TransferFailure {
    int curlCode = 0;    // the CURLcode
    std::string address; // addressForMessages of the request
    std::string host;    // the host it was talking to when it failed
    std::string caFile;  // the CA bundle in use; empty: the system's
    bool redirected = false;
    TimeLimit timeLimit = TimeLimit::None;
    std::chrono::milliseconds limitValue{0}; // the limit that ended it
    long lowSpeedBytesPerSecond = 0;
    std::string curlDetail; // libcurl's detailed text; dropped when it could quote an address
};

// The message for a failed transfer: what happened in words a user understands, then libcurl's
// own text in parentheses. It never quotes a query.
std::string transferErrorText(const TransferFailure& failure);
