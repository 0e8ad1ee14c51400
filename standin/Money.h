#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Amounts in cents. Scenario files and bids give them as decimal text ("12", "12.5",
// "1,234.56"); item pages and lists show them in the forms eBay sites and the service use.
namespace money {

// Reads "1234", "1234.5", "1,234.56" (commas between thousands are skipped). Anything else
// (signs, letters, more than two decimals, an empty text) gives no amount.
std::optional<std::int64_t> parse(std::string_view text);

// "1234.56": the service's own form, used in the lists.
std::string plain(std::int64_t cents);
// "1,234.56": the United States sites.
std::string us(std::int64_t cents);
// "1.234,56": the German site.
std::string de(std::int64_t cents);

} // namespace money
