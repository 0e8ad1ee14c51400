#pragma once

#include "prices/PageFinding.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The reading of an item page by its bid label: plain substring searches over the page's 8-bit
// text and a short scanner over a window after the label. Every search stays inside the text;
// the work per page is bounded apart from a few whole-page substring searches.

inline constexpr std::size_t kPriceWindowSize = 1024; // characters copied after the label
inline constexpr std::size_t kPriceScanLimit = 512;   // window positions examined at most
// The longest price text either reading accepts. The largest prices eBay shows have some
// fifteen characters; a run longer than this is no price but an attack on the cell (a page
// comes over the network and may hold millions of digits, which the grid would then paint).
inline constexpr std::size_t kMaxPriceLength = 32;

// Whether the page says the listing cannot be bought or was removed.
bool isListingUnavailable(std::string_view page);

// The position of the first occurrence of the first bid label (in the labels' order) that occurs
// anywhere in the page, even when a later label of the list stands earlier.
std::optional<std::size_t> findBidLabel(std::string_view page);

// Where the price begins, for the bid label at `labelPosition`: a start anchor in the
// look-ahead window moves the scan start, then up to 512 window positions are tested against
// the currency markers in their order; without a match, the first "DetailsCurrentBidValue" at
// or after the scan start. None when nothing is found.
std::optional<std::size_t> FindPriceStart(std::string_view page, std::size_t labelPosition);

// The price text from `start`: from the first digit at or after it ("163;" there, the pound
// sign's character reference, is stepped over), the run of digits, '.' and ','. None when no
// digit follows up to the end of the page, or when the run is longer than kMaxPriceLength.
std::optional<std::string> priceTextFrom(std::string_view page, std::size_t start);

// The whole label reading: Unavailable, NoLabel, NoPriceStart (also when no digit follows the
// price start, or the price there is too long, so the row gets the same message as for a
// missing start) or Price.
PageFinding readPriceByLabel(std::string_view page);
