#pragma once

#include "base/Result.h"

#include <string>

// A throwaway certificate authority and a server certificate it signed for 127.0.0.1 and
// localhost, written as PEM files into a fresh private folder (0700) that is removed again
// when the object goes.
class TlsMaterial {
public:
    static Result<TlsMaterial> generate();

    TlsMaterial(TlsMaterial&& other) noexcept;
    TlsMaterial& operator=(TlsMaterial&& other) noexcept;
    TlsMaterial(const TlsMaterial&) = delete;
    TlsMaterial& operator=(const TlsMaterial&) = delete;
    ~TlsMaterial();

    const std::string& folder() const { return m_folder; }
    std::string caFile() const { return m_folder + "/ca.pem"; }
    std::string certFile() const { return m_folder + "/server.pem"; }
    std::string keyFile() const { return m_folder + "/server.key"; }

private:
    explicit TlsMaterial(std::string folder) : m_folder(std::move(folder)) {}
    void removeFolder();

    std::string m_folder;
};
