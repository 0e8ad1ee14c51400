#pragma once

#include <memory>
#include <string>

// What became of one request to the secret store.
enum class SecretOutcome {
    Ok,          // read: found; write: kept; delete: removed
    Missing,     // there is no password under the key
    Unavailable, // no store, the store refused, or it did not answer in time
};

struct SecretResult {
    SecretOutcome outcome = SecretOutcome::Unavailable;
    std::string value;  // the password read; empty otherwise
    std::string detail; // why it was unavailable, for the user; never holds the password
};

// The passwords the program keeps between runs, one per account (the key, see
// login/SecretKey.h), each in the URL-encoded form in which it is sent. Each call returns when
// the store has answered or its time limit is over; none falls back to keeping the password
// anywhere less safe.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual SecretResult readPassword(const std::string& key) = 0;
    virtual SecretResult writePassword(const std::string& key,
                                       const std::string& encodedPassword) = 0;
    virtual SecretResult deletePassword(const std::string& key) = 0;
};

// The platform's store for this user.
std::unique_ptr<SecretStore> makeDefaultSecretStore();
