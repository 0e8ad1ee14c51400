#pragma once

#include "desktop/SecretStore.h"

// The store where none can be had: it keeps nothing and says so, so the login is simply not
// remembered.
class NullSecretStore : public SecretStore {
public:
    SecretResult readPassword(const std::string& key) override;
    SecretResult writePassword(const std::string& key, const std::string& encodedPassword) override;
    SecretResult deletePassword(const std::string& key) override;
};
