#pragma once

#include <string>
#include <string_view>

// The payment provider's page that starts a one-year mirror subscription for this user, as an
// address already in its encoded form: the user name is URL-encoded into the item name, so a
// blank or an ampersand in it stays inside that one value.
std::string subscriptionPageUrl(std::string_view paymentHost, std::string_view paymentAccount,
                                std::string_view userName);
