#pragma once

#include "base/Result.h"
#include "net/HttpTransport.h"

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

// Sends a GET on the calling thread and hands its completion handler to `handOff`, waiting for
// it: the synchronous request of the program, with the handler wherever the caller wants it.
CallResult sendRequest(HttpTransport& transport, const std::string& address, const HandOff& handOff,
                       const std::function<void(const HttpResponse&)>& completionHandler);

// The same for a multipart POST (the upload).
CallResult sendUpload(HttpTransport& transport, const std::string& address,
                      const std::vector<MultipartField>& fields, const HandOff& handOff,
                      const std::function<void(const HttpResponse&)>& completionHandler);
