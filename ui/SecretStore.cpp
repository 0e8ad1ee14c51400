/*
 * Makes the keychain-backed store the default; the caller owns the result.
 */
#include "SecretStore.h"

#include "KeychainSecretStore.h"

std::unique_ptr<SecretStore> makeDefaultSecretStore() {
    return std::make_unique<KeychainSecretStore>();
}
