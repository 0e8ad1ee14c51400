#include "service/ServiceCall.h"

#include <exception>

CallResult sendRequest(HttpTransport& transport, const std::string& address, const HandOff& handOff,
                       const std::function<void(const HttpResponse&)>& completionHandler) {
    // Callers run on worker threads and in window handlers: nothing may escape from here.
    try {
        Result<HttpResponse> response = transport.get(address);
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
