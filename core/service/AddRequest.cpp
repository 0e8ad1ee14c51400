#include "service/AddRequest.h"

#include "text/CommentEncoding.h"

namespace {

// The service sends a non-subscriber's mirror bid at the fixed offset.
constexpr const char* kNonSubscriberMirrorOffset = "6";

} // namespace

CommandValues addRequestValues(const AddInput& input, bool includeComments, bool mirrorSubscriber) {
    CommandValues values;
    values.itemId = input.itemId;
    values.maxBid = input.maxBid;
    values.snipeGroup = input.groupPosition;
    values.bidOffset = input.mainOffset;
    values.bidOffsetMirror = mirrorSubscriber ? input.mirrorOffset : kNonSubscriberMirrorOffset;
    values.includeComments = includeComments;
    if (includeComments)
        values.comment = EncodeComment(input.comment);
    return values;
}

CommandValues deleteRequestValues(const std::string& itemId) {
    CommandValues values;
    values.itemId = itemId;
    return values;
}
