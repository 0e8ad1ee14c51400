/*
 * Answers each read, write and delete with the same Unavailable result; writePassword leaves its
 * parameter unnamed and drops the password.
 */
#include "NullSecretStore.h"

namespace {

SecretResult unavailable() {
    return {SecretOutcome::Unavailable, {}, "No secret store is available on this system."};
}

} // namespace

SecretResult NullSecretStore::readPassword() {
    return unavailable();
}

SecretResult NullSecretStore::writePassword(const std::string&) {
    return unavailable();
}

SecretResult NullSecretStore::deletePassword() {
    return unavailable();
}
