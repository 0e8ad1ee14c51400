#pragma once

#include "net/HttpTransport.h"

#include <chrono>

// How long one item page request may take in all. Three sites that fail slowly must not hold
// a row of the pass for minutes.
inline constexpr std::chrono::milliseconds kItemPageDeadline{30'000};

// The transport options for item pages, from the program's own (its CA, its cancel flag).
TransportOptions itemPageTransportOptions(TransportOptions base,
                                          std::chrono::milliseconds deadline = kItemPageDeadline);
