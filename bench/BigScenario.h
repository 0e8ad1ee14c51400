/*
 * Builds a large scenario as JSON text from a seeded generator: each distinct item number drawn
 * gives one auction and one snipe on it, and all the snipes go to a single account.
 */
#pragma once

#include "RandomTitle.h"

#include "table/SnipeTable.h"

#include <nlohmann/json.hpp>

#include <random>
#include <set>
#include <string>

// Longer and more varied than the list benchmarks' titles, non-ASCII letters included.
inline constexpr const char* kWindowTitleWords[] = {
    "Vintage", "Canon", "EF",      "50mm",    "f/1.8",  "Lens",      "Boxed", "Rare",
    "Signed",  "Lot",   "of",      "stamps",  "Omega",  "Seamaster", "Watch", "1967",
    "Mint",    "NEW",   "Sealed",  "Leather", "Jacket", "Size",      "M",     "Café",
    "Zeiss",   "Ikon",  "Märklin", "H0",      "Lego",   "Technic",   "8880",  "Complete"};

// One account with a mirror subscription and 4,095 ungrouped snipes on running auctions, so
// both servers list every snipe and every row counts down.
inline std::string bigScenario(const char* user, const char* password) {
    // The fixed seed makes every run draw the same list, so timings stay comparable; adding or
    // reordering draws changes everything after them.
    std::mt19937 random(4095);
    nlohmann::json items = nlohmann::json::array();
    nlohmann::json snipes = nlohmann::json::array();
    std::set<std::string> ids;
    while (static_cast<int>(ids.size()) < kMaxSnipes) {
        std::string id = std::to_string(1 + random() % 9);
        while (id.size() < 12)
            id += static_cast<char>('0' + random() % 10);
        // A repeated number is dropped before anything is stored, so items and snipes stay paired
        // one to one.
        if (!ids.insert(id).second)
            continue;
        const int cents = 100 + static_cast<int>(random() % 50000);
        // Titles stay uncut because a cut at a byte count could split a letter such as é, and
        // dump() throws on invalid UTF-8.
        items.push_back(
            {{"id", id},
             {"title", randomTitle(random, kWindowTitleWords, 40, 80, false)},
             {"endsIn", 3600 + static_cast<int>(random() % (10 * 86400))},
             {"price", std::to_string(cents / 100) + "." + std::to_string(10 + cents % 90)},
             {"bids", static_cast<int>(random() % 20)}});
        // The bid always exceeds the price: 12345 cents gives the price 123.25 and a bid from
        // 128.00 to 327.00.
        snipes.push_back({{"item", id},
                          {"maxBid", std::to_string(cents / 100 + 5 + random() % 200) + ".00"},
                          {"group", 0},
                          {"offsetMain", 6},
                          {"offsetMirror", 8}});
    }
    nlohmann::json account = {{"user", user},      {"password", password}, {"offsetMain", 6},
                              {"offsetMirror", 8}, {"comments", false},    {"mirror", true},
                              {"snipes", snipes}};
    nlohmann::json scenario = {{"items", items}, {"accounts", nlohmann::json::array({account})}};
    return scenario.dump();
}
