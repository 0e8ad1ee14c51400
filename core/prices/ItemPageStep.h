#pragma once

#include "net/HttpTransport.h"

#include <optional>
#include <string>

// What reading one item page means for its row: a price to put into "High Bid" (when the row
// still shows a time left and holds something else), and the message for the status bar.
struct ItemPageStep {
    std::optional<std::string> price;
    int statusPanel = -1; // -1: the status bar is left alone
    std::string statusText;
    bool pause = false; // the one-second pause that follows a message about the page
};

// Decodes the page and reads it for the row `row` that holds `itemId`. Runs on the worker: it
// looks at nothing but its arguments.
ItemPageStep readItemPageStep(const HttpResponse& page, const std::string& itemId, int row);
