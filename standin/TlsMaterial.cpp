/*
 * Makes a fresh CA and a server certificate signed by it, and leaves them as PEM files in a
 * temporary folder that the returned object owns. The file-local helpers each do one step (key,
 * unsigned certificate, extension, file) and report failure by a null or false result, which
 * generate() turns into an Error. OpenSSL objects and open files sit in smart pointers, so an
 * early return frees them. The folder path doubles as the ownership mark: moving hands it over,
 * and an empty path means there is nothing to delete.
 */
#include "TlsMaterial.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
    void operator()(X509* cert) const { X509_free(cert); }
};
// unique_ptr skips its deleter for a null pointer, so a failed fopen does not reach fclose.
struct FileClose {
    void operator()(FILE* file) const { std::fclose(file); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;
using FilePtr = std::unique_ptr<FILE, FileClose>;

KeyPtr newKey() {
    return KeyPtr(EVP_EC_gen("P-256"));
}

// The issuer supplies the authority key identifier; the CA passes itself as its own issuer. The
// subject's public key must already be set, because "hash" is computed from it.
bool addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr)
        return false;
    const bool added = X509_add_ext(cert, extension, -1) == 1;
    // X509_add_ext stores a copy, so the extension is freed here whether or not it was added.
    X509_EXTENSION_free(extension);
    return added;
}

bool randomSerial(X509* cert) {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return false;
    // With the top bit clear the DER form needs no leading zero byte and fits in 16 bytes: a first
    // byte of 0x9C becomes 0x1C.
    bytes[0] &= 0x7F; // positive
    BIGNUM* number = BN_bin2bn(bytes, sizeof bytes, nullptr);
    if (number == nullptr)
        return false;
    const bool set = BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert)) != nullptr;
    BN_free(number);
    return set;
}

// Both certificates are valid from a day ago (clocks differ) for thirty days.
CertPtr newCertificate(EVP_PKEY* key, const char* commonName) {
    CertPtr cert(X509_new());
    // Version numbers count from zero, so 2 means X.509 v3, which extensions require.
    if (!cert || X509_set_version(cert.get(), 2) != 1 || !randomSerial(cert.get()) ||
        X509_gmtime_adj(X509_getm_notBefore(cert.get()), -86400) == nullptr ||
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 86400) == nullptr ||
        X509_set_pubkey(cert.get(), key) != 1)
        return nullptr;
    X509_NAME* name = X509_get_subject_name(cert.get());
    if (X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("Vemlo stand-in"), -1, -1,
                                   0) != 1 ||
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                                   0) != 1)
        return nullptr;
    return cert;
}

// Mode "x" makes fopen fail if the path already exists. The permissions are set before any content
// is written, so the private key's bytes do not land in a file with wider access.
bool writePem(const std::string& path, mode_t mode, bool (*write)(FILE*, void*), void* object) {
    FilePtr file(std::fopen(path.c_str(), "wx"));
    if (!file)
        return false;
    if (chmod(path.c_str(), mode) != 0)
        return false;
    return write(file.get(), object);
}

bool writeCert(FILE* file, void* cert) {
    return PEM_write_X509(file, static_cast<X509*>(cert)) == 1;
}
bool writeKey(FILE* file, void* key) {
    return PEM_write_PrivateKey(file, static_cast<EVP_PKEY*>(key), nullptr, nullptr, 0, nullptr,
                                nullptr) == 1;
}

} // namespace

Result<TlsMaterial> TlsMaterial::generate() {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error)
        base = "/tmp";
    std::string pattern = (base / "vemlo-standin-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkdtemp overwrites the six X characters in place, so it needs a writable, null-terminated
    // buffer.
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) // mkdtemp creates the folder with mode 0700
        return Error{"Could not create a folder for the certificates under " + base.string()};
    // From here on the folder has an owner, so each error return below also removes it.
    TlsMaterial material(buffer.data());

    KeyPtr caKey = newKey();
    KeyPtr serverKey = newKey();
    if (!caKey || !serverKey)
        return Error{"Could not generate the certificate keys"};

    CertPtr ca = newCertificate(caKey.get(), "Vemlo stand-in throwaway CA");
    // Issuer and subject are the same name, which makes this the self-signed root. The subject key
    // identifier has to come before the authority one, which copies it, and signing comes last
    // because the signature covers the extensions.
    if (!ca || X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get())) != 1 ||
        !addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0") ||
        !addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign") ||
        !addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash") ||
        !addExtension(ca.get(), ca.get(), NID_authority_key_identifier, "keyid:always") ||
        X509_sign(ca.get(), caKey.get(), EVP_sha256()) == 0)
        return Error{"Could not make the throwaway CA certificate"};

    CertPtr server = newCertificate(serverKey.get(), "localhost");
    // The issuer name must equal the CA's subject for a client to build the chain. Clients match
    // the address they connect to against the alternative names, so both the IP and localhost are
    // listed.
    if (!server || X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get())) != 1 ||
        !addExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE") ||
        !addExtension(server.get(), ca.get(), NID_key_usage,
                      "critical,digitalSignature,keyEncipherment") ||
        !addExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth") ||
        !addExtension(server.get(), ca.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") ||
        !addExtension(server.get(), ca.get(), NID_subject_key_identifier, "hash") ||
        !addExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always") ||
        X509_sign(server.get(), caKey.get(), EVP_sha256()) == 0)
        return Error{"Could not make the server certificate"};

    // The CA's private key is not written out; it is freed on return, so nothing more can be
    // signed with this CA.
    if (!writePem(material.caFile(), 0644, writeCert, ca.get()) ||
        !writePem(material.certFile(), 0644, writeCert, server.get()) ||
        !writePem(material.keyFile(), 0600, writeKey, serverKey.get()))
        return Error{"Could not write the certificates into " + material.folder()};
    return material;
}

TlsMaterial::TlsMaterial(TlsMaterial&& other) noexcept : m_folder(std::move(other.m_folder)) {
    // A moved-from string has an unspecified value; clearing it keeps the other object's
    // destructor from deleting the folder now owned here.
    other.m_folder.clear();
}

TlsMaterial& TlsMaterial::operator=(TlsMaterial&& other) noexcept {
    // Without this check, assigning an object to itself would delete its own folder.
    if (this != &other) {
        removeFolder();
        m_folder = std::move(other.m_folder);
        other.m_folder.clear();
    }
    return *this;
}

TlsMaterial::~TlsMaterial() {
    removeFolder();
}

void TlsMaterial::removeFolder() {
    if (m_folder.empty())
        return;
    // This runs from the destructor and a noexcept assignment, so the overload that reports errors
    // by code is used and a failed removal is ignored.
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
    m_folder.clear();
}
