#pragma once

#include "SecretStore.h"

#include <QString>

#include <chrono>

// Where the password is kept in the platform's store: one entry under this service and key.
inline const QString kSecretServiceName = QStringLiteral("Vemlo Desktop Manager");
inline const QString kSecretKey = QStringLiteral("password");

// The platform's secret store through QtKeychain (the Secret Service on Linux). Each job is
// waited for in a local event loop, so the windows keep painting, but never longer than the time
// limit: a store that shows an unlock prompt nobody answers must not hang the program.
class KeychainSecretStore : public SecretStore {
public:
    explicit KeychainSecretStore(std::chrono::milliseconds timeLimit = std::chrono::seconds(15),
                                 QString service = kSecretServiceName);

    SecretResult readPassword() override;
    SecretResult writePassword(const std::string& encodedPassword) override;
    SecretResult deletePassword() override;

private:
    std::chrono::milliseconds m_timeLimit;
    QString m_service;
};
