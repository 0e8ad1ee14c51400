#pragma once

#include <cstddef>
#include <string_view>

// Only the start of a cell's text takes part in reading its amount.
inline constexpr std::size_t kBidTextExamined = 255;

// The amount at the start of a "High Bid" or "Max Bid" text, read the way prices are written:
// leading blanks and a sign, then digits with "." or ",". A "." or "," followed by one or two
// digits that end the number is the decimal separator ("12,50" is 12.5); every other "." or ","
// groups thousands ("1,234.56" is 1234.56, "1.234" is 1234). A text without a number reads 0.
double readBidAmount(std::string_view text);

// A row is outbid when its high bid is strictly above its maximum bid; an empty text on either
// side means it is not.
bool isOutbid(std::string_view highBid, std::string_view maxBid);
