#pragma once

#include "net/HttpTransport.h"
#include "service/ServiceCommand.h"

#include <string>

// What an answer to an add or a delete means to the user: whether the service confirmed the
// change ("ADDED", "DELETED" anywhere in the text) and the message to show when it did not.
struct ChangeAnswer {
    bool confirmed = false;
    std::string message; // empty when confirmed
};

// Reads the answer as text and tests it for the command's marker; an answer that cannot be
// read (too large, not decompressible, not decodable) gives the command's unreadable message, one
// without the marker the message that quotes it (shortened to the message's room).
ChangeAnswer judgeChangeAnswer(ServiceCommand command, const HttpResponse& response);
