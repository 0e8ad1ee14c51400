/*
 * Turns scenario JSON into items and accounts, and answers how an item's price and bids stand at a
 * given moment. parseScenario() runs the readers from the root downwards; each checks its own
 * node, and any mistake is thrown through fail() with the path of the bad value, so a caller gets
 * a complete scenario or an error. Items are read before accounts, because snipes and watch lists
 * may name only items already loaded. Price and bid growth is not stored but worked out from the
 * load time.
 */
#include "Scenario.h"

#include "Charset.h"
#include "Money.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>

using nlohmann::json;

// The price climbs in whole steps counted from the load time and freezes at the end. With price
// 100, step 50 every 30 seconds, loaded at 1000 and ending at 1100, it is 200 at 1065 (65 / 30 = 2
// steps) and stays 250 from 1100 on.
std::int64_t StandinItem::priceAt(std::int64_t now) const {
    if (stepCents <= 0 || stepEverySeconds <= 0)
        return priceCents;
    const std::int64_t elapsed = std::min(now, endTime) - loadedAt;
    // Covers a moment before loading and an item that had already ended when it was loaded; both
    // keep the starting price.
    if (elapsed <= 0)
        return priceCents;
    return priceCents + stepCents * (elapsed / stepEverySeconds);
}

// Counts the same steps as priceAt(), one bid for each, so the two must change together or pages
// would show a price that does not fit its bids.
int StandinItem::bidsAt(std::int64_t now) const {
    if (stepCents <= 0 || stepEverySeconds <= 0)
        return bids;
    const std::int64_t elapsed = std::min(now, endTime) - loadedAt;
    return elapsed <= 0 ? bids : bids + static_cast<int>(elapsed / stepEverySeconds);
}

// Returns a pointer into the scenario's own list, or null when the id is unknown. It must not be
// kept beyond a change of that list.
const StandinItem* Scenario::findItem(const std::string& id) const {
    for (const StandinItem& item : items)
        if (item.id == id)
            return &item;
    return nullptr;
}

StandinAccount* Scenario::findAccount(const std::string& user) {
    for (StandinAccount& account : accounts)
        if (account.user == user)
            return &account;
    return nullptr;
}

// Casting the const away is sound because the other overload only searches, and the result is
// const again.
const StandinAccount* Scenario::findAccount(const std::string& user) const {
    return const_cast<Scenario*>(this)->findAccount(user);
}

// Accepts just these six values, a narrower set than the 0 to 3600 that the readers below allow
// for offsets in a scenario.
bool isOffsetChoice(int seconds) {
    static constexpr int kChoices[] = {3, 6, 8, 10, 12, 15};
    return std::find(std::begin(kChoices), std::end(kChoices), seconds) != std::end(kChoices);
}

namespace {

// Thrown only inside this file; parseScenario turns it into an Error.
struct ScenarioMistake : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Never returns, so code after a call to it can rely on the condition that was tested.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw ScenarioMistake(where + ": " + what);
}

constexpr const char* kSeparator = "|#!#|";

// Pass false for `inRecord` only where the text does not become a field of a record, as with whole
// answers and file names.
std::string text(const json& node, const std::string& where, bool inRecord = true) {
    if (!node.is_string())
        fail(where, "expected a text");
    std::string value = node.get<std::string>();
    // Texts go into "|#!#|" records (and answers are split on blanks and separators), so a
    // separator inside one would break every list that holds it.
    if (inRecord && value.find(kSeparator) != std::string::npos)
        fail(where, "must not contain the record separator");
    return value;
}

// Only an absent key gives the fallback. A key that is present with null or a number is a mistake,
// reported under its full path, such as "items[0].title".
std::string optionalText(const json& object, const char* key, const std::string& where,
                         std::string fallback = {}) {
    auto found = object.find(key);
    return found == object.end() ? fallback : text(*found, where + "." + key);
}

// A number written with a decimal point is refused even when it is whole: 5.0 is not accepted for
// 5.
std::int64_t integer(const json& node, const std::string& where) {
    if (!node.is_number_integer())
        fail(where, "expected a whole number");
    return node.get<std::int64_t>();
}

int smallInteger(const json& object, const char* key, const std::string& where, int fallback,
                 int low, int high) {
    auto found = object.find(key);
    if (found == object.end())
        return fallback;
    // The range is checked on the 64-bit value, before the cast, so a huge number is reported
    // instead of being cut down to an int that happens to fit.
    const std::int64_t value = integer(*found, where + "." + key);
    if (value < low || value > high)
        fail(where + "." + key,
             "out of range " + std::to_string(low) + ".." + std::to_string(high));
    return static_cast<int>(value);
}

bool flag(const json& object, const char* key, const std::string& where, bool fallback = false) {
    auto found = object.find(key);
    if (found == object.end())
        return fallback;
    if (!found->is_boolean())
        fail(where + "." + key, "expected true or false");
    return found->get<bool>();
}

// Amounts may be written as text ("12.50") or as a JSON number (12.5).
std::int64_t amount(const json& node, const std::string& where) {
    std::string written;
    if (node.is_string()) {
        written = node.get<std::string>();
    } else if (node.is_number()) {
        // Printing the number back as text lets both spellings share the checks of money::parse():
        // 12.5 becomes "12.5" and then 1250 cents, while -1 and 12.345 are refused.
        written = node.dump();
    } else {
        fail(where, "expected an amount");
    }
    std::optional<std::int64_t> cents = money::parse(written);
    if (!cents)
        fail(where, "not an amount: " + written);
    return *cents;
}

void checkObject(const json& node, const std::string& where) {
    if (!node.is_object())
        fail(where, "expected an object");
}

// The keys are taken as they come, without a check against known commands. No "answers" key gives
// an empty map.
std::map<std::string, std::string> answers(const json& object, const std::string& where) {
    std::map<std::string, std::string> out;
    auto found = object.find("answers");
    if (found == object.end())
        return out;
    checkObject(*found, where + ".answers");
    for (auto it = found->begin(); it != found->end(); ++it)
        out[it.key()] = text(it.value(), where + ".answers." + it.key(), false);
    return out;
}

// Reads one item and fills in what the scenario leaves out; only the id and an end time are
// required. `now` serves both as the base of "endsIn" and as the start of the price steps.
StandinItem readItem(const json& node, const std::string& where, std::int64_t now) {
    checkObject(node, where);
    StandinItem item;
    // The key must be tested first: operator[] on a const JSON object requires that it exists.
    if (!node.contains("id"))
        fail(where, "an item needs an \"id\"");
    item.id = text(node["id"], where + ".id");
    if (item.id.empty())
        fail(where + ".id", "must not be empty");
    item.title = optionalText(node, "title", where, "Item " + item.id);
    // "endsAt" is an absolute time and wins if both are given; "endsIn" counts from the load, and
    // a negative value makes an item that has already ended.
    if (node.contains("endsAt"))
        item.endTime = integer(node["endsAt"], where + ".endsAt");
    else if (node.contains("endsIn"))
        item.endTime = now + integer(node["endsIn"], where + ".endsIn");
    else
        fail(where, "an item needs \"endsIn\" or \"endsAt\"");
    // Without a price the item starts at 1.00. The price moves only if "step" and "stepEvery" are
    // both above zero; with either one missing it stays fixed.
    item.priceCents = node.contains("price") ? amount(node["price"], where + ".price") : 100;
    item.stepCents = node.contains("step") ? amount(node["step"], where + ".step") : 0;
    item.stepEverySeconds = smallInteger(node, "stepEvery", where, 0, 0, 86400 * 365);
    item.bids = smallInteger(node, "bids", where, 0, 0, 1000000);
    item.removed = flag(node, "removed", where);
    item.usBlocked = flag(node, "usBlocked", where);
    item.home = optionalText(node, "home", where, "us");
    if (item.home != "us" && item.home != "motors" && item.home != "de" && item.home != "uk")
        fail(where + ".home", "must be \"us\", \"motors\", \"de\" or \"uk\"");
    item.layout = optionalText(node, "layout", where, "classic");
    if (item.layout != "classic" && item.layout != "today")
        fail(where + ".layout", "must be \"classic\" or \"today\"");
    if (node.contains("pageFile")) {
        const std::string file = text(node["pageFile"], where + ".pageFile", false);
        std::ifstream in(file, std::ios::binary);
        if (!in)
            fail(where + ".pageFile", "cannot read " + file);
        item.pageBytes.assign(std::istreambuf_iterator<char>(in), {});
        // The flag is kept apart from the bytes so that an empty file still counts as a page file.
        item.hasPageFile = true;
    }
    item.loadedAt = now;
    return item;
}

// An absent list is the same as an empty one. The same item may appear more than once, unlike in
// the snipes.
std::vector<WatchEntry> readWatchlist(const json& account, const char* key,
                                      const std::string& where, const Scenario& scenario) {
    std::vector<WatchEntry> out;
    auto found = account.find(key);
    if (found == account.end())
        return out;
    const std::string listWhere = where + "." + key;
    if (!found->is_array())
        fail(listWhere, "expected a list");
    for (std::size_t i = 0; i < found->size(); ++i) {
        const json& entry = (*found)[i];
        const std::string entryWhere = listWhere + "[" + std::to_string(i) + "]";
        WatchEntry watch;
        // A bare id is the short form of an entry without a bid: "123" and {"item": "123"} both
        // end up with "0.00".
        if (entry.is_string()) {
            watch.itemId = text(entry, entryWhere);
            watch.maxBid = "0.00";
        } else {
            checkObject(entry, entryWhere);
            if (!entry.contains("item"))
                fail(entryWhere, "a watch list entry needs an \"item\"");
            watch.itemId = text(entry["item"], entryWhere + ".item");
            watch.maxBid = money::plain(
                entry.contains("maxBid") ? amount(entry["maxBid"], entryWhere + ".maxBid") : 0);
        }
        // Refusing unknown ids here means that every watch entry of a loaded scenario can be found
        // with findItem().
        if (scenario.findItem(watch.itemId) == nullptr)
            fail(entryWhere, "unknown item " + watch.itemId);
        out.push_back(std::move(watch));
    }
    return out;
}

// Takes the account for its default offsets, so those must have been read before any snipe is.
StandinSnipe readSnipe(const json& node, const std::string& where, const StandinAccount& account,
                       const Scenario& scenario) {
    checkObject(node, where);
    StandinSnipe snipe;
    if (!node.contains("item"))
        fail(where, "a snipe needs an \"item\"");
    snipe.itemId = text(node["item"], where + ".item");
    if (scenario.findItem(snipe.itemId) == nullptr)
        fail(where, "unknown item " + snipe.itemId);
    // Bids are brought into one written form: "1,234.5" is stored as "1234.50", and a missing bid
    // as "1.00".
    snipe.maxBid =
        money::plain(node.contains("maxBid") ? amount(node["maxBid"], where + ".maxBid") : 100);
    snipe.group = smallInteger(node, "group", where, 0, 0, 10);
    snipe.offsetMain = smallInteger(node, "offsetMain", where, account.offsetMain, 0, 3600);
    snipe.offsetMirror = smallInteger(node, "offsetMirror", where, account.offsetMirror, 0, 3600);
    snipe.comment = optionalText(node, "comment", where);
    snipe.mainResult = optionalText(node, "mainResult", where);
    snipe.mirrorResult = optionalText(node, "mirrorResult", where);
    return snipe;
}

// Reads the account's own settings first and its lists afterwards, as the snipes fall back on the
// offsets. The scenario passed in must already hold all its items.
StandinAccount readAccount(const json& node, const std::string& where, const Scenario& scenario) {
    checkObject(node, where);
    StandinAccount account;
    if (!node.contains("user"))
        fail(where, "an account needs a \"user\"");
    account.user = text(node["user"], where + ".user");
    if (account.user.empty())
        fail(where + ".user", "must not be empty");
    account.password = optionalText(node, "password", where);
    account.ebaySite = optionalText(node, "ebaySite", where);
    account.offsetMain = smallInteger(node, "offsetMain", where, 6, 0, 3600);
    account.offsetMirror = smallInteger(node, "offsetMirror", where, 6, 0, 3600);
    account.comments = flag(node, "comments", where);
    account.mirror = flag(node, "mirror", where);
    account.charset = optionalText(node, "charset", where, "UTF-8");
    // Checked at load time because charset::fromUtf8() does not report an unknown charset but
    // returns the text unconverted.
    if (!charset::known(account.charset))
        fail(where + ".charset", "no converter for " + account.charset);
    if (auto groups = node.find("groups"); groups != node.end()) {
        checkObject(*groups, where + ".groups");
        for (auto it = groups->begin(); it != groups->end(); ++it) {
            const std::string groupWhere = where + ".groups." + it.key();
            int group = 0;
            try {
                std::size_t used = 0;
                group = std::stoi(it.key(), &used);
                // std::stoi() stops at the first character that is not a digit, so "3x" would pass
                // as 3; comparing the length used turns it into 0, which the range check refuses.
                // Keys without a number or too large for an int throw and end up as 0 too.
                if (used != it.key().size())
                    group = 0;
            } catch (const std::exception&) {
                group = 0;
            }
            if (group < 1 || group > 10)
                fail(groupWhere, "groups are numbered 1 to 10");
            const std::int64_t toWin = integer(it.value(), groupWhere);
            // Zero is allowed here, though not as a group number. The range is tested before the
            // value is narrowed to int.
            if (toWin < 0 || toWin > 1000)
                fail(groupWhere, "items to win out of range");
            account.groupsToWin[group] = static_cast<int>(toWin);
        }
    }
    if (auto snipes = node.find("snipes"); snipes != node.end()) {
        if (!snipes->is_array())
            fail(where + ".snipes", "expected a list");
        // Allows one snipe per item within this account; another account may have its own snipe
        // for the same item.
        std::set<std::string> seen;
        for (std::size_t i = 0; i < snipes->size(); ++i) {
            const std::string snipeWhere = where + ".snipes[" + std::to_string(i) + "]";
            StandinSnipe snipe = readSnipe((*snipes)[i], snipeWhere, account, scenario);
            if (!seen.insert(snipe.itemId).second)
                fail(snipeWhere, "a second snipe for item " + snipe.itemId);
            account.snipes.push_back(std::move(snipe));
        }
    }
    account.ebayWatchlist = readWatchlist(node, "ebayWatchlist", where, scenario);
    account.vemloWatchlist = readWatchlist(node, "vemloWatchlist", where, scenario);
    account.answers = answers(node, where);
    return account;
}

// Builds the scenario step by step and passes the unfinished object to the readers, so the order
// of the blocks must stay: items, then accounts. Both lists may be absent.
Scenario readScenario(const json& root, std::int64_t now) {
    Scenario scenario;
    checkObject(root, "scenario");
    if (auto items = root.find("items"); items != root.end()) {
        if (!items->is_array())
            fail("items", "expected a list");
        for (std::size_t i = 0; i < items->size(); ++i) {
            const std::string where = "items[" + std::to_string(i) + "]";
            StandinItem item = readItem((*items)[i], where, now);
            // Keeps ids unique, so the first match in findItem() is the only one.
            if (scenario.findItem(item.id) != nullptr)
                fail(where, "a second item with id " + item.id);
            scenario.items.push_back(std::move(item));
        }
    }
    if (auto accounts = root.find("accounts"); accounts != root.end()) {
        if (!accounts->is_array())
            fail("accounts", "expected a list");
        for (std::size_t i = 0; i < accounts->size(); ++i) {
            const std::string where = "accounts[" + std::to_string(i) + "]";
            StandinAccount account = readAccount((*accounts)[i], where, scenario);
            // User names are unique for the same reason: findAccount() would never reach a second
            // account of that name.
            if (scenario.findAccount(account.user) != nullptr)
                fail(where, "a second account named " + account.user);
            scenario.accounts.push_back(std::move(account));
        }
    }
    scenario.answers = answers(root, "scenario");
    return scenario;
}

} // namespace

// The boundary for the exceptions used above: a mistake in the content and a failure of the JSON
// library each become an Error with its own opening words, and a partly read scenario is dropped.
Result<Scenario> parseScenario(const std::string& jsonText, std::int64_t now) {
    // Blank text is a valid, empty scenario; the JSON parser would refuse it.
    if (jsonText.find_first_not_of(" \t\r\n") == std::string::npos)
        return Scenario{};
    try {
        return readScenario(json::parse(jsonText), now);
    } catch (const ScenarioMistake& mistake) {
        return Error{std::string("Scenario: ") + mistake.what()};
    } catch (const json::exception& mistake) {
        return Error{std::string("Scenario is not valid JSON: ") + mistake.what()};
    }
}
