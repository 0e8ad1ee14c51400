/*
 * Writes a request as one log line, turning control bytes in the query into "%" and two hex
 * digits: a tab becomes "%09", so it cannot pass for a field separator.
 */
#include "LoggedRequest.h"

std::string formatLogLine(const LoggedRequest& request) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string query;
    for (unsigned char c : request.query) {
        if (c < 0x20 || c == 0x7F) {
            query.push_back('%');
            query.push_back(kHex[c >> 4]);
            query.push_back(kHex[c & 15]);
        } else {
            query.push_back(static_cast<char>(c));
        }
    }
    return request.server + '\t' + request.method + '\t' + request.path + '\t' + query + '\t' +
           std::to_string(request.bodySize) + '\t' + std::to_string(request.connection);
}
