#pragma once

#include <string>

// Ready worlds for the stand-in (format: standin/Scenario.h), with names for what tests look
// at. Times are relative to the moment the scenario is loaded.
namespace standinScenarios {

// The account most tests log in with. The password holds a blank and an ampersand on purpose:
// it only arrives intact when the client form-encodes it.
inline constexpr const char* kUser = "alice";
inline constexpr const char* kPassword = "secret pass&1";
inline constexpr const char* kPasswordEncoded = "secret+pass%261";
// A second account: no mirror subscription, no comments, settings "www.ebay.de 6 6 f 0".
inline constexpr const char* kPlainUser = "bob";
inline constexpr const char* kPlainPassword = "builder";
// A third account answered in ISO-8859-1; its one snipe's title holds an e with an acute.
inline constexpr const char* kLatinUser = "chloe";
inline constexpr const char* kLatinPassword = "latin";

// alice's snipes (settings "www.ebay.com 6 8 t 1 ": comments on, mirror subscriber).
inline constexpr const char* kTelescope = "110000000001"; // ungrouped, offsets 6 and 8, 2 h left
inline constexpr const char* kWatch = "110000000002";     // ungrouped, 6 and 8, 1 day, a comment
inline constexpr const char* kWatchComment = "For Dad's 60th, (don't go above 60!)";
inline constexpr const char* kPen = "110000000003";    // group 2 (1 left to win: "2/1"), 3 h left
inline constexpr const char* kLens = "110000000004";   // group 2, 5 h left
inline constexpr const char* kRecord = "110000000005"; // ended an hour ago, outbid
// Items without a snipe of alice's.
inline constexpr const char* kOnEbayWatchlist = "110000000006";  // alice's eBay watch list
inline constexpr const char* kOnVemloWatchlist = "110000000007"; // alice's Vemlo watch list
inline constexpr const char* kFreeItem = "110000000008";         // running, 6 h left: free to add
inline constexpr const char* kEndedItem = "110000000009";        // ended: adding it is refused
inline constexpr const char* kRemovedItem = "110000000010";      // removed listing, no price
inline constexpr const char* kMovingItem = "110000000011";       // its bid rises 0.50 a minute
// bob's snipes: kBobsLamp (ungrouped), and kBobsChair (ended, won).
inline constexpr const char* kBobsLamp = "110000000012";
inline constexpr const char* kBobsChair = "110000000013";
// chloe's snipe: "Café table" in ISO-8859-1 answers.
inline constexpr const char* kLatinItem = "110000000014";

// The three accounts above and their items.
std::string basic();
// No items, one account (alice) without snipes: an empty list.
std::string emptyAccount();

} // namespace standinScenarios
