#pragma once

// The stand-in's world: eBay items, accounts with their settings, snipes and watch lists.
//
// A scenario is a JSON object. Every key is optional; an empty text or "{}" is an empty world.
// Times are seconds relative to the service clock at the moment the scenario is loaded, so a
// demo stays alive however late it is started ("endsIn": 3600 ends an hour after loading);
// "endsAt" gives an absolute time (seconds since 1970) instead.
//
//   {
//     "items": [
//       { "id": "110000000001",        // eBay item id (text; no "|#!#|")
//         "title": "Brass telescope",   // UTF-8
//         "endsIn": 3600,               // or "endsAt": 1700000000
//         "price": "12.50",             // high bid when loaded (text or number)
//         "step": "0.50",               // optional: the high bid rises by this much ...
//         "stepEvery": 60,              // ... every this many seconds until the auction ends
//         "bids": 3,                    // bid count; 0 shows "Starting bid" on the pages
//         "removed": false,             // true: the pages say the listing has been removed
//         "usBlocked": false,           // true: the US page says it cannot be bought there
//         "home": "us",                 // the site it is listed on: "us", "motors", "de"
//                                       // or "uk" (its currency on the English pages)
//         "layout": "classic",          // "classic": a bid label, itemprop="price" and a
//                                       // currency marker; "today": no label, the price in
//                                       // the primary price element and structured data
//         "pageFile": "/path/page.html" } // optional: these bytes are the item's page on
//                                       // every site, read when the scenario is loaded
//     ],
//     "answers": { "currenttime": "raw answer text" },  // optional verbatim answers
//     "accounts": [
//       { "user": "alice", "password": "secret pass&1",
//         "ebaySite": "www.ebay.com",   // settings field 1; default: the stand-in's Motors host
//         "offsetMain": 6, "offsetMirror": 8,   // settings fields 2 and 3 (defaults 6)
//         "comments": true,             // settings field 4 ("t" / "f")
//         "mirror": true,               // settings field 5 ("1" / "0"): mirror subscriber
//         "charset": "UTF-8",           // answers to this account are sent in this charset
//         "groups": { "2": 1 },         // group 2 has 1 item left to win: listed as "2/1"
//         "snipes": [
//           { "item": "110000000001",   // must be one of "items"
//             "maxBid": "25.00", "group": 0, "offsetMain": 6, "offsetMirror": 8,
//             "comment": "text",
//             "mainResult": "Won",      // optional: the main status once the auction is over
//             "mirrorResult": "Outbid" }// optional: the same for the mirror
//         ],
//         "ebayWatchlist": [ "110000000002", { "item": "110000000003", "maxBid": "9.00" } ],
//         "vemloWatchlist": [ "110000000004" ],
//         "answers": { "add": "raw answer text" } }  // optional verbatim answers, per command
//     ]
//   }
//
// Command names for "answers" are those of the fault table: "mainlist", "mirrorlist", "add",
// "delete", "settings", "purge", "importwatchlist", "importvemlolist", "upload". A verbatim
// answer replaces the computed one after the login has been checked and changes nothing.

#include "base/Result.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct StandinItem {
    std::string id;
    std::string title;
    std::int64_t endTime = 0;    // service clock
    std::int64_t priceCents = 0; // high bid at loadedAt
    std::int64_t stepCents = 0;
    int stepEverySeconds = 0;
    std::int64_t loadedAt = 0;
    int bids = 0;
    bool removed = false;
    bool usBlocked = false;
    std::string home = "us";        // "us", "motors", "de", "uk"
    std::string layout = "classic"; // "classic" or "today"
    std::string pageBytes;          // a page given whole (pageFile); empty: one of its own
    bool hasPageFile = false;

    bool endedAt(std::int64_t now) const { return now >= endTime; }
    // The high bid at a moment: it moves in steps until the end, then stays.
    std::int64_t priceAt(std::int64_t now) const;
    int bidsAt(std::int64_t now) const;
};

struct StandinSnipe {
    std::string itemId;
    std::string maxBid; // as the lists show it ("25.00")
    int group = 0;
    int offsetMain = 6;
    int offsetMirror = 6;
    std::string comment;
    std::string mainResult;
    std::string mirrorResult;
};

struct WatchEntry {
    std::string itemId;
    std::string maxBid;
};

struct StandinAccount {
    std::string user;
    std::string password;
    std::string ebaySite; // empty: the stand-in's Motors host
    int offsetMain = 6;
    int offsetMirror = 6;
    bool comments = false;
    bool mirror = false;
    std::string charset = "UTF-8";
    std::map<int, int> groupsToWin;
    std::vector<StandinSnipe> snipes;
    std::vector<WatchEntry> ebayWatchlist;
    std::vector<WatchEntry> vemloWatchlist;
    std::map<std::string, std::string> answers;
};

struct Scenario {
    std::vector<StandinItem> items;
    std::vector<StandinAccount> accounts;
    std::map<std::string, std::string> answers;

    const StandinItem* findItem(const std::string& id) const;
    StandinAccount* findAccount(const std::string& user);
    const StandinAccount* findAccount(const std::string& user) const;
};

// Reads a scenario; `now` is the service clock that relative times count from. A mistake
// (bad JSON, a wrong type, a snipe of an unknown item, a duplicate) is reported with the place
// where it was found, and nothing is loaded.
Result<Scenario> parseScenario(const std::string& json, std::int64_t now);

// The bid offsets the service accepts, as the client offers them.
bool isOffsetChoice(int seconds);
