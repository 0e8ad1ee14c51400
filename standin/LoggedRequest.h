#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One part of a multipart body as received, in the order it came.
struct LoggedPart {
    std::string name;
    std::string fileName;    // empty when the part gave none
    std::string contentType; // the whole header value, charset included; empty when none
    std::string content;
};

// One request as the stand-in received it. The query keeps its percent-encoding, and holds the
// password of service requests: the log is test data and stays inside the tests.
struct LoggedRequest {
    std::string server; // "api", "ebay-us", "ebay-motors", "ebay-de"
    std::string method; // "GET", "POST"
    std::string path;   // "/vkt1.php"
    std::string query;  // the raw query string exactly as received
    std::size_t bodySize = 0;
    std::vector<LoggedPart> parts; // a multipart body's parts (the upload), in order
    // The connection it came on, numbered from 1 per server in the order they were accepted:
    // requests with the same number shared one kept-alive connection.
    std::uint64_t connection = 0;
};

// What one server of the stand-in sent since the log was last cleared (how many connections it
// took is in the server's connection counts).
struct SiteTraffic {
    int answers = 0;
    int compressedAnswers = 0;   // sent with a Content-Encoding (gzip or br), as asked
    std::uint64_t bytesSent = 0; // status lines, headers and bodies as sent
};

// One tab-separated line (server, method, path, query, body size, connection) without its line
// end;
// control bytes in the query are written as %XX so that a line stays one line.
std::string formatLogLine(const LoggedRequest& request);
