#pragma once

#include "FaultSetting.h"

#include <map>
#include <optional>
#include <string>

// The faults asked for, per command. Item pages may be faulted on every site ("itempage") or
// on one ("itempage-us", "itempage-motors", "itempage-de"); the one-site fault wins. Either
// form followed by ":" and an item id applies to that item alone.
class FaultTable {
public:
    static bool knownKind(const std::string& kind);
    static bool knownCommand(const std::string& command);

    // Replaces any fault of the command. Unknown kinds or commands, and a zero count, are
    // ignored (the admin endpoint refuses them with a message).
    void set(const std::string& command, const FaultSetting& fault);
    void clear() { m_faults.clear(); }

    // The fault for this request, counting it against the fault's number of times.
    std::optional<FaultSetting> take(const std::string& command);

private:
    std::map<std::string, FaultSetting> m_faults;
};
