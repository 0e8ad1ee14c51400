#pragma once

#include "base/Result.h"
#include "net/HttpTransport.h"
#include "service/ServiceCommand.h"

#include <optional>
#include <string>

// What the answer of a command that changes the snipe list says: whether the service confirmed
// it, and the message the user is shown when it did not.
struct CommandAnswerCheck {
    bool confirmed = false;
    bool readable = true;
    std::optional<std::string>
        message; // the unreadable or the quoting message; none when confirmed
};

// The common handling of an answer: decoded to the program's text, searched for the command's
// marker; the quoting message keeps within the command's message buffer.
CommandAnswerCheck checkCommandAnswer(ServiceCommand command, const HttpResponse& response);

// The same for an answer already read as text, or that could not be read (`text` holds why).
CommandAnswerCheck checkCommandAnswerText(ServiceCommand command, const Result<std::string>& text);
