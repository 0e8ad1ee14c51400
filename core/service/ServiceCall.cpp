#include "service/ServiceCall.h"

#include <exception>

namespace {

// Runs one transfer and hands its completion handler over; shared by every kind of request.
template <class Transfer>
CallResult callAndHandOff(Transfer&& transfer, const HandOff& handOff,
                          const std::function<void(const HttpResponse&)>& completionHandler) {
    // Callers run on worker threads and in window handlers: nothing may escape from here.
    try {
        Result<HttpResponse> response = transfer();
        if (!response)
            return CallResult{CallOutcome::TransportFailed, response.error().message};
        const HttpResponse& answer = response.value();
        const bool ran = handOff([&] {
            if (completionHandler)
                completionHandler(answer);
        });
        if (!ran)
            return CallResult{CallOutcome::Abandoned, {}};
        return CallResult{CallOutcome::Handled, {}};
    } catch (const std::exception& error) {
        return CallResult{CallOutcome::TransportFailed,
                          std::string("The request could not be completed: ") + error.what()};
    } catch (...) {
        return CallResult{CallOutcome::TransportFailed, "The request could not be completed."};
    }
}

} // namespace

CallResult sendRequest(HttpTransport& transport, const std::string& address, const HandOff& handOff,
                       const std::function<void(const HttpResponse&)>& completionHandler) {
    return callAndHandOff([&] { return transport.get(address); }, handOff, completionHandler);
}

CallResult sendUpload(HttpTransport& transport, const std::string& address,
                      const std::vector<MultipartField>& fields, const HandOff& handOff,
                      const std::function<void(const HttpResponse&)>& completionHandler) {
    return callAndHandOff([&] { return transport.postMultipart(address, fields); }, handOff,
                          completionHandler);
}
