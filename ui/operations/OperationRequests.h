#pragma once

#include "operations/PendingRequest.h"
#include "service/AddRequest.h"

#include <atomic>
#include <string>

// A change of one snipe asked for in the edit dialog: the snipe of `itemId` deleted and added
// again with `values`.
struct SnipeUpdate {
    std::string itemId;
    AddInput values;
};

// What the user has asked of the service that the workers have not carried out yet. A flag is
// raised on the window thread and lowered by its worker once the operation is over, whatever
// became of it. The values travel with the request, taken when asked: the grid and the input
// row stay usable meanwhile, a refresh may rebuild the table, and an operation that runs first
// must not change what a later one sends.
struct OperationRequests {
    std::atomic<bool> add{false};
    std::atomic<bool> refresh{false};
    std::atomic<bool> remove{false};
    std::atomic<bool> purge{false};
    std::atomic<bool> update{false};

    PendingRequest<AddInput> typedAdd;
    PendingRequest<std::string> removedItem;
    PendingRequest<SnipeUpdate> updatedSnipe;
};
