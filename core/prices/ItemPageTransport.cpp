#include "prices/ItemPageTransport.h"

TransportOptions itemPageTransportOptions(TransportOptions base,
                                          std::chrono::milliseconds deadline) {
    // A request that never connects gives up after both limits together; one that connects
    // gives up after the answer limit of silence.
    base.connectTimeout = deadline / 2;
    base.answerTimeout = deadline / 2;
    return base;
}
