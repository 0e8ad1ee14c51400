/*
 * Holds two JSON worlds as raw string literals, one full and one with an empty account. Accounts
 * point at items by id, and those ids, the user names and the passwords must stay equal to the
 * constants in the header, because tests look things up through these. A change to a price, a time
 * or a maximum bid can turn a running snipe into an ended one, or a won one into a lost one.
 */
#include "StandinScenarios.h"

namespace standinScenarios {

// Times are in seconds and negative ones lie in the past: 7200 is the telescope's two hours left,
// -3600 the record's end an hour ago. The outcome of an ended snipe follows from price against
// maxBid: the record closed at 15.00 over alice's 10.00, so she was outbid, while the chair closed
// at 70.00 under bob's 80.00, so he won.
std::string basic() {
    // The json delimiter is needed: the watch's title and its comment both hold a closing
    // parenthesis followed by a quote, which would end a plain raw literal there.
    return R"json({
  "items": [
    {"id": "110000000001", "title": "Brass telescope, 1890s", "endsIn": 7200, "price": "12.50", "bids": 3},
    {"id": "110000000002", "title": "Pocket watch (silver)", "endsIn": 86400, "price": "45.00", "bids": 5},
    {"id": "110000000003", "title": "Fountain pen", "endsIn": 10800, "price": "8.00", "bids": 1},
    {"id": "110000000004", "title": "Camera lens 50mm", "endsIn": 18000, "price": "60.00", "bids": 7},
    {"id": "110000000005", "title": "Vinyl record", "endsIn": -3600, "price": "15.00", "bids": 9},
    {"id": "110000000006", "title": "Tin toy robot", "endsIn": 14400, "price": "22.00", "bids": 2},
    {"id": "110000000007", "title": "Oak picture frame", "endsIn": 16000, "price": "5.00", "bids": 0},
    {"id": "110000000008", "title": "Leather satchel", "endsIn": 21600, "price": "30.00", "bids": 4},
    {"id": "110000000009", "title": "Tea set", "endsIn": -600, "price": "40.00", "bids": 6},
    {"id": "110000000010", "title": "Withdrawn painting", "endsIn": 9000, "price": "99.00", "bids": 1, "removed": true},
    {"id": "110000000011", "title": "Moving bids lamp", "endsIn": 7200, "price": "10.00", "step": "0.50", "stepEvery": 60, "bids": 1},
    {"id": "110000000012", "title": "Desk lamp", "endsIn": 5400, "price": "18.00", "bids": 2},
    {"id": "110000000013", "title": "Rocking chair", "endsIn": -7200, "price": "70.00", "bids": 8},
    {"id": "110000000014", "title": "Café table", "endsIn": 12000, "price": "55.00", "bids": 3}
  ],
  "accounts": [
    {"user": "alice", "password": "secret pass&1", "ebaySite": "www.ebay.com",
     "offsetMain": 6, "offsetMirror": 8, "comments": true, "mirror": true,
     "groups": {"2": 1},
     "snipes": [
       {"item": "110000000001", "maxBid": "20.00", "offsetMain": 6, "offsetMirror": 8},
       {"item": "110000000002", "maxBid": "60.00", "offsetMain": 6, "offsetMirror": 8,
        "comment": "For Dad's 60th, (don't go above 60!)"},
       {"item": "110000000003", "maxBid": "12.00", "group": 2, "offsetMain": 10},
       {"item": "110000000004", "maxBid": "75.00", "group": 2, "offsetMain": 6},
       {"item": "110000000005", "maxBid": "10.00", "offsetMain": 6, "offsetMirror": 8}
     ],
     "ebayWatchlist": ["110000000006"],
     "vemloWatchlist": [{"item": "110000000007", "maxBid": "7.50"}]},
    {"user": "bob", "password": "builder", "ebaySite": "www.ebay.de",
     "snipes": [
       {"item": "110000000012", "maxBid": "25.00"},
       {"item": "110000000013", "maxBid": "80.00"}
     ]},
    {"user": "chloe", "password": "latin", "charset": "ISO-8859-1",
     "snipes": [{"item": "110000000014", "maxBid": "60.00"}]}
  ]
})json";
}

// Repeats alice's login and settings from basic(), so a test can switch worlds and keep the same
// constants.
std::string emptyAccount() {
    return R"json({"accounts": [{"user": "alice", "password": "secret pass&1",
  "ebaySite": "www.ebay.com", "offsetMain": 6, "offsetMirror": 8, "comments": true,
  "mirror": true}]})json";
}

} // namespace standinScenarios
