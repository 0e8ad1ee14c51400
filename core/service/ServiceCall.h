#pragma once

#include "base/Result.h"
#include "net/HttpTransport.h"
#include "service/ServiceCommand.h"

#include <functional>
#include <vector>

// Runs a function where the caller decides (the window thread in the program, directly in
// tools and core tests) and waits for it. Returns false when it could not run (the program is
// closing); the operation then ends without touching anything else.
using HandOff = std::function<bool(const std::function<void()>&)>;

// A hand-off that runs the function directly on the calling thread.
inline bool runDirectly(const std::function<void()>& fn) {
    fn();
    return true;
}

enum class CallOutcome {
    Handled,         // the answer arrived and its handler ran
    TransportFailed, // no answer: the handler did not run; the error says why
    Abandoned,       // the hand-off refused (closing): the handler did not run
};

struct CallResult {
    CallOutcome outcome = CallOutcome::Handled;
    std::string errorMessage; // for TransportFailed; never holds the query
};

// The kind of request a command is (see RequestKind for the connection policy it brings):
// the lists, the time and the settings change nothing; every other command changes the service.
RequestKind requestKindOf(ServiceCommand command);

// Sends a GET on the calling thread and hands its completion handler to `handOff`, waiting for
// it: the synchronous request of the program, with the handler wherever the caller wants it.
// The handler may move the body out of the answer. The kind defaults to the cautious one, a
// change: a fresh connection, never re-sent; pass requestKindOf(command) for the others.
CallResult sendRequest(HttpTransport& transport, const std::string& address, const HandOff& handOff,
                       const std::function<void(HttpResponse&)>& completionHandler,
                       RequestKind kind = RequestKind::ServiceChange);

// The text of an answer as the handlers read it: decoded by its declared charset, or an error
// when it cannot be read (an unknown charset, a body over its limit, a body that could not be
// decompressed). On an error the handler shows the command's own "cannot be read" message.
Result<std::string> readAnswerText(const HttpResponse& response);
// The same, taking the body instead of copying it.
Result<std::string> readAnswerText(HttpResponse&& response);

// Sends a multipart POST (the upload) as sendRequest sends a GET: a change, with its policy.
CallResult sendUpload(HttpTransport& transport, const std::string& address,
                      const std::vector<MultipartField>& fields, const HandOff& handOff,
                      const std::function<void(HttpResponse&)>& completionHandler);
