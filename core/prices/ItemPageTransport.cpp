/*
 * Prepares and sends item page requests; base is taken by value, so the caller's own options keep
 * their deadline.
 */
#include "prices/ItemPageTransport.h"

TransportOptions itemPageTransportOptions(TransportOptions base,
                                          std::chrono::milliseconds deadline) {
    base.itemPageDeadline = deadline;
    return base;
}

Result<HttpResponse> fetchItemPage(HttpTransport& transport, const std::string& address) {
    return transport.get(address, RequestKind::ItemPage);
}
