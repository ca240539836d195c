#pragma once
// MD5: the RFC 1321 digest with which the installer checks a downloaded
// package and signs its statistics uploads, computed by OpenSSL.
//
// Contract
// - A digest is open until finalize(); then it is fixed.
//   * MD5() starts an empty open digest.
//   * MD5(data, length) digests the bytes and finalises at once.
//   * MD5(stream) reads the stream in blocks of 1024 bytes until a read
//     returns nothing, closes the stream (the object takes it over; the
//     caller opened it in binary read mode) and finalises. A null stream,
//     or a read error before the end, leaves the digest unfinalised, so
//     hex_digest() is empty and never matches an expected digest.
// - update() after finalisation writes "MD5::update:  Can't update a
//   finalized digest!" to standard error and changes nothing; a second
//   finalize() writes "MD5::finalize:  Already finalized this digest!".
// - hex_digest(): the 16 bytes as 32 lowercase hexadecimal digits; before
//   finalisation it writes "MD5::hex_digest:  Can't get digest if you
//   haven't finalized the digest!" to standard error and returns "".
// - hex_digest_w(out): after finalisation writes the 32 digits and a
//   terminating zero into out when it holds at least 33 characters;
//   otherwise writes nothing.
// - When OpenSSL refuses MD5 (a FIPS-only configuration) the digest never
//   finalises: hex_digest() stays empty.
// - One thread per object. Not copyable.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

struct evp_md_ctx_st;

class MD5 {
public:
    MD5();
    MD5(const void* data, size_t length);
    explicit MD5(std::FILE* stream);
    ~MD5();
    MD5(const MD5&) = delete;
    MD5& operator=(const MD5&) = delete;

    void update(const void* data, size_t length);
    void finalize();
    std::string hex_digest() const;
    void hex_digest_w(std::span<wchar_t> out) const;

private:
    struct ContextDeleter {
        void operator()(evp_md_ctx_st* context) const;
    };

    // Digests the stream to its end and closes it; false on a read error.
    bool ReadStream(std::FILE* stream);

    std::unique_ptr<evp_md_ctx_st, ContextDeleter> context_;
    bool finalized_ = false;
    std::string hex_;
};
