/*
 * Chooses the QtKeychain store, with its default time limit and service name.
 */
#include "desktop/SecretStore.h"

#include "desktop/KeychainSecretStore.h"

std::unique_ptr<SecretStore> makeDefaultSecretStore() {
    return std::make_unique<KeychainSecretStore>();
}
