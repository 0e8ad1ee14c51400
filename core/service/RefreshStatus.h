#pragma once

#include "net/HttpTransport.h"
#include "service/ServiceCall.h"
#include "service/ServiceCommand.h"
#include "table/SnipeTable.h"

#include <functional>
#include <string>

class ServiceClock;

// What the refresh needs of its surroundings. setStatus, showError and applyTable are only ever
// called from inside a function given to handOff, so the program can let them touch widgets.
struct RefreshHooks {
    HandOff handOff = runDirectly;
    std::function<void(const std::string&)> setStatus; // status bar, service panel
    std::function<void(const std::string&)> showError; // modal message titled "Error"
    std::function<void(const MergedList&)> applyTable; // rebuild the table from the lists
};

struct RefreshSettings {
    std::string serviceUrl;
    Login login;
    bool includeComments = false;
};

enum class RefreshOutcome {
    Done,            // the table was rebuilt
    TransportFailed, // a request got no answer; what ran before stays, the table is untouched
    ConversionError, // a group field was not a number; the table is untouched
    Abandoned,       // the program is closing
};

struct RefreshResult {
    RefreshOutcome outcome = RefreshOutcome::Done;
    std::string errorMessage; // for TransportFailed and ConversionError
};

// "Refresh Status": the service's time (sets the clock's offset), the main list, the mirror list,
// then the merge and one applyTable. Runs the requests and the merge on the calling thread.
RefreshResult RefreshStatus(HttpTransport& transport, const RefreshSettings& settings,
                            ServiceClock& clock, RefreshHooks& hooks);
