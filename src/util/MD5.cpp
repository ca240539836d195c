/*
 * Computes an MD5 digest through an OpenSSL EVP context held by a unique_ptr with a custom
 * deleter. The buffer and stream constructors feed update() and then finalize(), which fixes the
 * 32-digit lowercase hex text read by hex_digest() and hex_digest_w(). Any OpenSSL failure drops
 * the context; after that, updates do nothing and finalize() leaves the digest unfinalised with
 * empty text.
 */
#include "util/MD5.h"

#include <openssl/evp.h>

void MD5::ContextDeleter::operator()(evp_md_ctx_st* context) const
{
    EVP_MD_CTX_free(context);
}

MD5::MD5() : context_(EVP_MD_CTX_new())
{
    if (context_ && EVP_DigestInit_ex(context_.get(), EVP_md5(), nullptr) != 1) {
        context_.reset();
    }
}

MD5::MD5(const void* data, size_t length) : MD5()
{
    update(data, length);
    finalize();
}

MD5::MD5(std::FILE* stream) : MD5()
{
    // A null stream or a read error skips finalize(), so hex_digest() later reports an empty
    // result.
    if (stream && ReadStream(stream)) {
        finalize();
    }
}

MD5::~MD5() = default;

bool MD5::ReadStream(std::FILE* stream)
{
    unsigned char block[1024];
    size_t length = 0;
    while ((length = std::fread(block, 1, sizeof(block), stream)) > 0) {
        update(block, length);
    }
    const bool complete = std::ferror(stream) == 0;
    std::fclose(stream);
    return complete;
}

void MD5::update(const void* data, size_t length)
{
    if (finalized_) {
        std::fputs("MD5::update:  Can't update a finalized digest!\n", stderr);
        return;
    }
    if (context_ && length > 0 && EVP_DigestUpdate(context_.get(), data, length) != 1) {
        context_.reset();
    }
}

void MD5::finalize()
{
    if (finalized_) {
        std::fputs("MD5::finalize:  Already finalized this digest!\n", stderr);
        return;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // On this path finalized_ stays false, so hex_ remains empty and hex_digest() prints its
    // not-finalised message.
    if (!context_ || EVP_DigestFinal_ex(context_.get(), digest, &length) != 1 || length != 16) {
        return;
    }
    static const char kHex[] = "0123456789abcdef";
    for (unsigned int i = 0; i < length; ++i) {
        hex_.push_back(kHex[digest[i] >> 4]);
        hex_.push_back(kHex[digest[i] & 0x0F]);
    }
    finalized_ = true;
}

std::string MD5::hex_digest() const
{
    if (!finalized_) {
        std::fputs("MD5::hex_digest:  Can't get digest if you haven't finalized the digest!\n", stderr);
        return {};
    }
    return hex_;
}

void MD5::hex_digest_w(std::span<wchar_t> out) const
{
    if (!finalized_ || out.size() < hex_.size() + 1) {
        return;
    }
    for (size_t i = 0; i < hex_.size(); ++i) {
        out[i] = static_cast<wchar_t>(hex_[i]);
    }
    out[hex_.size()] = L'\0';
}
