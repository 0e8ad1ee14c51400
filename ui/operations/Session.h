#pragma once

#include "operations/OperationRequests.h"
#include "prices/PriceCycle.h"
#include "service/Account.h"
#include "table/ServiceClock.h"

// What one run of the program knows and has asked of the service, shared by its windows and
// workers. Made by whoever runs the program (its main, a test, a benchmark, the picture tool),
// handed to the windows, and kept until they are gone.
struct Session {
    Account account;
    ServiceClock clock;
    PriceCycle prices;
    OperationRequests requests;
};
