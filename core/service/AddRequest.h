#pragma once

#include "service/ServiceCommand.h"

#include <string>

// What the input row holds when an add is carried out.
struct AddInput {
    std::string itemId;       // as typed
    std::string maxBid;       // as typed
    int groupPosition = 0;    // 0 "Not grouped", 1 to 10 the groups; -1 when none is chosen
    std::string mainOffset;   // the main offset box's text, empty when nothing is chosen
    std::string mirrorOffset; // the mirror offset box's text
    std::string comment;      // as typed, not yet encoded
};

// The values of the add request for an account with these settings: the mirror offset is the
// box's text for a mirror subscriber and "6" for everyone else, whatever the box shows; the
// comment is encoded and sent only when the account uses comments.
CommandValues addRequestValues(const AddInput& input, bool includeComments, bool mirrorSubscriber);

// The values of the delete request for the snipe of `itemId`.
CommandValues deleteRequestValues(const std::string& itemId);
