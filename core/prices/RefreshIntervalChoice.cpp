#include "prices/RefreshIntervalChoice.h"

namespace {

struct Entry {
    const char* text;
    bool variable;
    std::int32_t seconds;
};

constexpr Entry kEntries[kRefreshIntervalChoiceCount] = {
    {"Variable (default)", true, 5}, {"2 seconds", false, 2},    {"5 seconds", false, 5},
    {"15 seconds", false, 15},       {"30 seconds", false, 30},  {"1 minute", false, 60},
    {"5 minutes", false, 300},       {"15 minutes", false, 900}, {"1 hour", false, 3600},
    {"1 day", false, 86400},
};

} // namespace

RefreshIntervalChoice refreshIntervalChoice(int index) {
    if (index < 0 || index >= kRefreshIntervalChoiceCount)
        return {false, 5};
    return {kEntries[index].variable, kEntries[index].seconds};
}

const char* refreshIntervalChoiceText(int index) {
    if (index < 0 || index >= kRefreshIntervalChoiceCount)
        return "";
    return kEntries[index].text;
}
