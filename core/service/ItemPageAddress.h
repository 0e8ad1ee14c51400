#pragma once

#include <string>
#include <string_view>

// The classic eBay item page of `itemId` on the user's eBay site, as opened in the browser:
// plain HTTP, the site as host, and the id form-encoded so that whatever a cell holds can only
// ever be the value of the item parameter.
std::string itemPageAddress(std::string_view ebaySite, std::string_view itemId);
