/*
 * Runs one HTTP transfer on the calling thread, passes its answer to a completion handler through
 * the caller's hand-off, and folds every ending into a CallResult. GET and multipart requests
 * differ only in the transfer they supply. Reading an answer as text is a separate step, which
 * looks at the transport's body problem before it decodes anything.
 */
#include "service/ServiceCall.h"

#include "text/AnswerText.h"

#include <exception>

namespace {

// Runs one transfer and hands its completion handler over; shared by every kind of request.
template <class Transfer>
CallResult callAndHandOff(Transfer&& transfer, const HandOff& handOff,
                          const std::function<void(HttpResponse&)>& completionHandler) {
    // Callers run on worker threads and in window handlers: nothing may escape from here.
    try {
        // The answer lives in this frame and the handler gets a reference to it, which holds only
        // because a hand-off waits for the function to finish.
        Result<HttpResponse> response = transfer();
        if (!response)
            return CallResult{CallOutcome::TransportFailed, response.error().message};
        HttpResponse& answer = response.value();
        const bool ran = handOff([&] {
            if (completionHandler)
                completionHandler(answer);
        });
        // The answer had already arrived, so a change may have taken effect at the service
        // although the caller sees Abandoned.
        if (!ran)
            return CallResult{CallOutcome::Abandoned, {}};
        return CallResult{CallOutcome::Handled, {}};
    } catch (const std::exception& error) {
        // An exception thrown by the handler also ends here if the hand-off lets it through, so
        // TransportFailed does not prove that the service got no request.
        return CallResult{CallOutcome::TransportFailed,
                          std::string("The request could not be completed: ") + error.what()};
    } catch (...) {
        return CallResult{CallOutcome::TransportFailed, "The request could not be completed."};
    }
}

} // namespace

RequestKind requestKindOf(ServiceCommand command) {
    switch (command) {
    case ServiceCommand::CurrentTime:
    case ServiceCommand::Settings:
        return RequestKind::ServiceRead;
    case ServiceCommand::MainList:
    case ServiceCommand::MirrorList:
        return RequestKind::ServiceList;
    case ServiceCommand::Delete:
    case ServiceCommand::Add:
    case ServiceCommand::Purge:
    case ServiceCommand::ImportEbayWatchlist:
    case ServiceCommand::ImportVemloWatchlist:
        break;
    }
    // Reached by the changing commands and by a value outside the enum, which thus gets the
    // cautious kind too.
    return RequestKind::ServiceChange;
}

CallResult sendRequest(HttpTransport& transport, const std::string& address, const HandOff& handOff,
                       const std::function<void(HttpResponse&)>& completionHandler,
                       RequestKind kind) {
    // The lambda can capture by reference because callAndHandOff runs it before returning and does
    // not store it.
    return callAndHandOff([&] { return transport.get(address, kind); }, handOff, completionHandler);
}

CallResult sendUpload(HttpTransport& transport, const std::string& address,
                      const std::vector<MultipartField>& fields, const HandOff& handOff,
                      const std::function<void(HttpResponse&)>& completionHandler) {
    return callAndHandOff([&] { return transport.postMultipart(address, fields); }, handOff,
                          completionHandler);
}

namespace {

Status bodyReadable(const HttpResponse& response) {
    switch (response.bodyProblem) {
    case BodyProblem::None:
        break;
    case BodyProblem::TooLarge:
        return Error{"The answer is larger than the program accepts."};
    case BodyProblem::NotDecompressible:
        return Error{"The answer was declared compressed but could not be decompressed."};
    }
    return Done{};
}

} // namespace

Result<std::string> readAnswerText(const HttpResponse& response) {
    if (Status readable = bodyReadable(response); !readable)
        return readable.error();
    return decodeAnswerBody(response.body, response.contentType);
}

Result<std::string> readAnswerText(HttpResponse&& response) {
    if (Status readable = bodyReadable(response); !readable)
        return readable.error();
    // Only the body is given up; with a body problem the function has returned before this and the
    // response is untouched.
    return decodeAnswerBody(std::move(response.body), response.contentType);
}
