#pragma once

#include "net/HttpTransport.h"

#include <chrono>

// The transport options for item pages, from the program's own (its CA, its cancel flag), with
// the deadline of one item page request: three sites that fail slowly must not hold a row of the
// pass for minutes. Item pages go as RequestKind::ItemPage, so they come compressed and share
// one kept-alive connection per site for the whole pass.
TransportOptions
itemPageTransportOptions(TransportOptions base,
                         std::chrono::milliseconds deadline = TransportOptions{}.itemPageDeadline);

// One item page, as the pass reads it.
Result<HttpResponse> fetchItemPage(HttpTransport& transport, const std::string& address);
