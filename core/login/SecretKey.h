#pragma once

#include <string>
#include <string_view>

// The key of an account's remembered password in the secret store: its user name as stored
// (URL-encoded) and the address of the service it belongs to. Two accounts remembered in two
// working folders, or the same name on two services, never share an entry.
std::string accountSecretKey(std::string_view serviceUrl, std::string_view encodedUserName);

// The one key under which earlier versions kept the remembered password, whatever the account.
// An entry there is taken over by the first account that finds none of its own.
inline constexpr std::string_view kSharedSecretKey = "password";
