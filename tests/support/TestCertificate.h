#pragma once
// TestCertificate: a self-signed TLS certificate and its private key, made
// at run time for the test servers, so no key is ever committed or reused.
//
// Contract
// - The constructor makes a fresh P-256 key and a certificate signed with
//   it, valid from one hour ago for one day, whose subject common name is
//   `hostName` and whose subjectAltName lists `hostName` (DNS) and every
//   entry of `ipAddresses` (IP). It throws std::runtime_error when OpenSSL
//   fails or an address is not a dotted IPv4 text.
// - CertificatePem() and PrivateKeyPem() are the PEM texts; a client trusts
//   the certificate by taking CertificatePem() as its only CA.
// - Immutable after construction: any thread may read it.

#include <string>
#include <vector>

class TestCertificate {
public:
    TestCertificate(const std::string& hostName, const std::vector<std::string>& ipAddresses);

    const std::string& CertificatePem() const { return certificatePem_; }
    const std::string& PrivateKeyPem() const { return privateKeyPem_; }

private:
    std::string certificatePem_;
    std::string privateKeyPem_;
};
