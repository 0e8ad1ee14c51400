/*
 * Answers each read, write and delete with the same Unavailable result and a text for the user,
 * without touching the key or password.
 */
#include "desktop/NullSecretStore.h"

namespace {

SecretResult unavailable() {
    return {SecretOutcome::Unavailable, {}, "No secret store is available on this system."};
}

} // namespace

SecretResult NullSecretStore::readPassword(const std::string&) {
    return unavailable();
}

SecretResult NullSecretStore::writePassword(const std::string&, const std::string&) {
    return unavailable();
}

SecretResult NullSecretStore::deletePassword(const std::string&) {
    return unavailable();
}
