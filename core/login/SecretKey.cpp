#include "login/SecretKey.h"

std::string accountSecretKey(std::string_view serviceUrl, std::string_view encodedUserName) {
    // An encoded user name never holds "@" (it becomes %40), so the two parts cannot run into
    // each other, and no key of this form can equal the old shared key.
    std::string key(encodedUserName);
    key += '@';
    key += serviceUrl;
    return key;
}
