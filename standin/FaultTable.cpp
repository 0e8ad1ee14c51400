/*
 * Keeps at most one fault per command name and hands out copies until its count is used up. set()
 * stores only names and kinds found in the fixed lists, and take() both looks up and counts down,
 * so it must be called once per request.
 */
#include "FaultTable.h"

#include <algorithm>
#include <iterator>

bool FaultTable::knownKind(const std::string& kind) {
    static const char* const kKinds[] = {"error-page", "status",          "delay",     "drop",
                                         "truncate",   "unknown-charset", "no-marker", "huge",
                                         "lying-gzip", "redirect-http"};
    return std::find(std::begin(kKinds), std::end(kKinds), kind) != std::end(kKinds);
}

bool FaultTable::knownCommand(const std::string& command) {
    // Item pages can be faulted for one item: "itempage-us:110000000001".
    const std::size_t colon = command.find(':');
    // The part before the colon is checked by a second call: "itempage-us:1" passes, "itempage:"
    // and "add:1" do not.
    if (colon != std::string::npos)
        return command.rfind("itempage", 0) == 0 && colon + 1 < command.size() &&
               knownCommand(command.substr(0, colon));
    static const char* const kCommands[] = {
        "currenttime", "mainlist",    "mirrorlist",      "delete",          "add",
        "settings",    "purge",       "importwatchlist", "importvemlolist", "upload",
        "itempage",    "itempage-us", "itempage-motors", "itempage-de"};
    return std::find(std::begin(kCommands), std::end(kCommands), command) != std::end(kCommands);
}

// A stored count of 0 would never run out, as take() counts down only positive ones.
void FaultTable::set(const std::string& command, const FaultSetting& fault) {
    if (!knownKind(fault.kind) || !knownCommand(command) || fault.times == 0)
        return;
    m_faults[command] = fault;
}

std::optional<FaultSetting> FaultTable::take(const std::string& command) {
    auto found = m_faults.find(command);
    // A one-site name without its own fault uses up the "itempage" one; names with an item id have
    // no such fallback.
    if (found == m_faults.end() && command.rfind("itempage-", 0) == 0 &&
        command.find(':') == std::string::npos)
        found = m_faults.find("itempage");
    if (found == m_faults.end())
        return std::nullopt;
    // Copied first, because the erase below destroys the stored entry.
    FaultSetting fault = found->second;
    if (found->second.times > 0 && --found->second.times == 0)
        m_faults.erase(found);
    return fault;
}
