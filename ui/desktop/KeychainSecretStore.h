#pragma once

#include "desktop/SecretStore.h"

#include <QString>

#include <chrono>

// The program's entries in the platform's store all sit under this service name, one key per
// account.
inline const QString kSecretServiceName = QStringLiteral("Vemlo Desktop Manager");

// The platform's secret store through QtKeychain (the Secret Service on Linux). Each job is
// waited for in a local event loop, so the windows keep painting, but never longer than the time
// limit: a store that shows an unlock prompt nobody answers must not hang the program.
class KeychainSecretStore : public SecretStore {
public:
    explicit KeychainSecretStore(std::chrono::milliseconds timeLimit = std::chrono::seconds(15),
                                 QString service = kSecretServiceName);

    SecretResult readPassword(const std::string& key) override;
    SecretResult writePassword(const std::string& key, const std::string& encodedPassword) override;
    SecretResult deletePassword(const std::string& key) override;

private:
    std::chrono::milliseconds m_timeLimit;
    QString m_service;
};
