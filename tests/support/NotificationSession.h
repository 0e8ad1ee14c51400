#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A scripted session of status changes on the stand-in, for the notification tests and their
// benchmark: the stand-in's clock is held and moved between refreshes, and once the world is
// replaced, so that each refresh brings known changes of the main status (a bid placed, a win,
// an outbid, an error) or known non-changes (a snipe gone, a snipe new, rows moved).
namespace notificationSession {

inline constexpr const char* kUser = "notify";
inline constexpr const char* kPassword = "notify pass&1";
inline constexpr const char* kPasswordEncoded = "notify+pass%261";

inline constexpr const char* kTelescope = "120000000001"; // bid placed at +94, won at +100
inline constexpr const char* kWatch = "120000000002";     // outbid at +200
inline constexpr const char* kClock = "120000000003";     // an error at +300
inline constexpr const char* kChair = "120000000004";     // runs on; gone in the second world
inline constexpr const char* kLamp = "120000000005";      // ended and won; new in the second
// Its title holds markup, which a notification must show as typed.
inline constexpr const char* kClockTitle = "<b>&amp; Sons mantel clock";
inline constexpr const char* kClockError = "Error: payment method declined";

// The world with the service clock held at `start`. The second world drops the chair and brings
// the lamp, which ended before the others and so comes first in the service's list: the rows
// below it move down. The snipe of `without`,
// if any, is left out of the account's list.
inline std::string world(std::int64_t start, bool second, const std::string& without = {}) {
    const auto at = [start](int seconds) { return std::to_string(start + seconds); };
    const std::string items = R"({"items": [
    {"id": "120000000001", "title": "Brass telescope", "endsAt": )" +
                              at(100) + R"(, "price": "10.00", "bids": 2},
    {"id": "120000000002", "title": "Pocket watch", "endsAt": )" +
                              at(200) + R"(, "price": "30.00", "bids": 4},
    {"id": "120000000003", "title": "<b>&amp; Sons mantel clock", "endsAt": )" +
                              at(300) + R"(, "price": "15.00", "bids": 1},
    {"id": "120000000004", "title": "Oak chair", "endsAt": )" +
                              at(100000) + R"(, "price": "25.00", "bids": 1},
    {"id": "120000000005", "title": "Tin lamp", "endsAt": )" +
                              at(-100) + R"(, "price": "5.00", "bids": 3}
  ],
  "accounts": [{"user": "notify", "password": "notify pass&1", "ebaySite": "www.ebay.com",
    "offsetMain": 6, "offsetMirror": 6, "mirror": true, "snipes": [)";
    const std::string telescope = R"({"item": "120000000001", "maxBid": "50.00"})";
    const std::string watch = R"({"item": "120000000002", "maxBid": "20.00"})";
    const std::string clock =
        R"({"item": "120000000003", "maxBid": "40.00", "mainResult": "Error: payment method declined"})";
    const std::string chair = R"({"item": "120000000004", "maxBid": "30.00"})";
    const std::string lamp = R"({"item": "120000000005", "maxBid": "9.00", "mainResult": "Won"})";
    const std::vector<std::string> listed =
        second ? std::vector<std::string>{lamp, clock, watch, telescope}
               : std::vector<std::string>{telescope, watch, clock, chair};
    std::string snipes;
    for (const std::string& snipe : listed) {
        if (!without.empty() && snipe.find('"' + without + '"') != std::string::npos)
            continue;
        snipes += (snipes.empty() ? "" : ", ") + snipe;
    }
    return items + snipes + "]}]}";
}

struct Notice {
    std::string itemId;
    std::string title;
    std::string status;
};

struct Step {
    const char* what;
    int clockSeconds; // the stand-in's clock, held at start + this
    bool secondWorld; // the world replaced by the second one before the refresh
    std::vector<Notice> expected;
};

// In order; the first step is the first refresh after start, which raises nothing.
inline std::vector<Step> steps() {
    return {
        {"the first refresh after start", 0, false, {}},
        {"nothing changed", 10, false, {}},
        {"a bid placed", 96, false, {{kTelescope, "Brass telescope", "Bid placed"}}},
        {"won", 101, false, {{kTelescope, "Brass telescope", "Won"}}},
        {"outbid and an error at once",
         301,
         false,
         {{kWatch, "Pocket watch", "Outbid"}, {kClock, kClockTitle, kClockError}}},
        {"a snipe gone, one new, the rows moved", 302, true, {}},
        {"nothing changed again", 303, true, {}},
    };
}

} // namespace notificationSession
