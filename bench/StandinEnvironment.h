#pragma once

#include "StandinServer.h"

#include <cstdlib>

// Points the program at a running stand-in through the variables the demo script sets.
inline void pointAtStandin(const StandinServer& standin) {
    setenv("VEMLO_SERVICE_URL", standin.serviceUrl().c_str(), 1);
    setenv("VEMLO_EBAY_US_URL", standin.ebayUsUrl().c_str(), 1);
    setenv("VEMLO_EBAY_MOTORS_URL", standin.ebayMotorsUrl().c_str(), 1);
    setenv("VEMLO_EBAY_DE_URL", standin.ebayDeUrl().c_str(), 1);
    setenv("VEMLO_CA_FILE", standin.caFile().c_str(), 1);
}
