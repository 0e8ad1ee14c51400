#pragma once

#include "operations/OperationRequests.h"
#include "prices/PriceCycle.h"
#include "service/Account.h"
#include "table/ServiceClock.h"

// What the preferences chose for the desktop, for this run. Read and written on the window
// thread only.
struct DesktopPreferences {
    // Notifications of status changes, and the tray icon.
    bool notifications = true;
    // How often the program refreshes the status of its own accord; 0: only when asked to.
    int statusRefreshMinutes = 0;
};

// What one run of the program knows and has asked of the service, shared by its windows and
// workers. Made by whoever runs the program (its main, a test, a benchmark, the picture tool),
// handed to the windows, and kept until they are gone.
struct Session {
    Account account;
    ServiceClock clock;
    PriceCycle prices;
    OperationRequests requests;
    DesktopPreferences desktop;
};
