/*
 * Generates a fresh key and a self-signed certificate in memory with OpenSSL, then renders both as
 * PEM text. The constructor runs the helpers in order: MakeKey, then MakeCertificate (which uses
 * AltNames and AddExtension), then BioText on two memory BIOs. Each OpenSSL object is held by a
 * unique_ptr with its matching free function. So when a Check throws partway through, everything
 * made so far is freed.
 */
#include "support/TestCertificate.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace {

struct BioFree { void operator()(BIO* p) const { BIO_free(p); } };
struct KeyFree { void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); } };
struct CertFree { void operator()(X509* p) const { X509_free(p); } };
struct ExtFree { void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); } };

using Bio = std::unique_ptr<BIO, BioFree>;
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;
using Extension = std::unique_ptr<X509_EXTENSION, ExtFree>;

// Every failed OpenSSL step becomes a std::runtime_error carrying a short label.
void Check(bool ok, const char* what)
{
    if (!ok) {
        throw std::runtime_error(std::string("TestCertificate: ") + what);
    }
}

Key MakeKey()
{
    Key key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "key generation failed");
    return key;
}

std::string AltNames(const std::string& hostName, const std::vector<std::string>& ipAddresses)
{
    std::string names = "DNS:" + hostName;
    for (const std::string& ip : ipAddresses) {
        Check(!ip.empty() && ip.find_first_not_of("0123456789.") == std::string::npos,
              "address is not dotted IPv4");
        names += ",IP:" + ip;
    }
    return names;
}

void AddExtension(X509* cert, int nid, const std::string& value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Both issuer and subject are the certificate itself, which is what extensions on a
    // self-signed certificate refer to.
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    // The value is in OpenSSL's configuration text syntax, for example "critical,CA:TRUE".
    Extension extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str()));
    Check(extension != nullptr, "extension rejected");
    // X509_add_ext stores a copy, so the local unique_ptr frees its own extension on return.
    Check(X509_add_ext(cert, extension.get(), -1) == 1, "extension not added");
}

Cert MakeCertificate(EVP_PKEY* key, const std::string& hostName,
                     const std::vector<std::string>& ipAddresses)
{
    Cert cert(X509_new());
    Check(cert != nullptr, "certificate allocation failed");
    // Version value 2 means X.509 v3, which is needed for the extensions added below.
    Check(X509_set_version(cert.get(), 2) == 1, "version");
    Check(ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1) == 1, "serial");
    // Validity runs from one hour before now to one day after, so a small clock difference does
    // not reject it.
    Check(X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) != nullptr, "not before");
    Check(X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400) != nullptr, "not after");
    Check(X509_set_pubkey(cert.get(), key) == 1, "public key");
    X509_NAME* name = X509_get_subject_name(cert.get());
    const auto* commonName = reinterpret_cast<const unsigned char*>(hostName.c_str());
    Check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, commonName, -1, -1, 0) == 1,
          "common name");
    // Issuer name equals subject name. Signing with the certificate's own key below then makes it
    // self-signed.
    Check(X509_set_issuer_name(cert.get(), name) == 1, "issuer");
    // CA:TRUE lets a client that takes this PEM as its only CA accept it as a trust anchor.
    AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), NID_subject_alt_name, AltNames(hostName, ipAddresses));
    Check(X509_sign(cert.get(), key, EVP_sha256()) > 0, "signing failed");
    return cert;
}

std::string BioText(BIO* bio)
{
    char* data = nullptr;
    // BIO_get_mem_data only points into the BIO's buffer, so the text is copied before the BIO is
    // freed.
    const long size = BIO_get_mem_data(bio, &data);
    Check(size > 0 && data != nullptr, "empty PEM");
    return std::string(data, static_cast<size_t>(size));
}

}  // namespace

TestCertificate::TestCertificate(const std::string& hostName,
                                 const std::vector<std::string>& ipAddresses)
{
    Key key = MakeKey();
    Cert cert = MakeCertificate(key.get(), hostName, ipAddresses);

    Bio certBio(BIO_new(BIO_s_mem()));
    Check(certBio != nullptr && PEM_write_bio_X509(certBio.get(), cert.get()) == 1,
          "certificate PEM");
    certificatePem_ = BioText(certBio.get());

    Bio keyBio(BIO_new(BIO_s_mem()));
    // With no cipher and no password, the key is written as unencrypted PEM.
    Check(keyBio != nullptr &&
              PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr,
                                       nullptr) == 1,
          "key PEM");
    privateKeyPem_ = BioText(keyBio.get());
}
