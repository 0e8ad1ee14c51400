#pragma once

#include <string>
#include <vector>

// A bare libcurl client for tests of the stand-in itself, apart from the program's transport:
// what the stand-in sends is seen exactly as it arrives.
struct PlainReply {
    int curlCode = 0; // CURLE_OK, or the transfer's error (52 empty reply, 18 cut short, ...)
    long status = 0;
    std::string contentType;
    std::string body;     // raw bytes, as much as arrived
    std::string location; // where a redirect points; not followed
};

struct PlainPart {
    std::string name;
    std::string data;
    std::string fileName;    // empty: a plain field
    std::string contentType; // empty: none given
};

// GET; HTTPS is verified against caFile (required for the stand-in's API). A generous
// time limit keeps a broken server from hanging a test.
PlainReply plainGet(const std::string& url, const std::string& caFile = {});
// A POST of a plain body (for the stand-in's admin requests and for malformed uploads).
PlainReply plainPost(const std::string& url, const std::string& caFile, const std::string& body,
                     const std::string& contentType);
PlainReply plainPostMultipart(const std::string& url, const std::string& caFile,
                              const std::vector<PlainPart>& parts);
