// The content cache's key: a SHA-256 over parts that each go in with their length, so that
// parts cannot run into each other. Shared by the generators that keep their output in the cache.
#pragma once

#include <string>

#include <openssl/evp.h>

namespace txcache
{

class Hash
{
public:
    Hash() : m_context(EVP_MD_CTX_new()) { EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr); }
    ~Hash() { EVP_MD_CTX_free(m_context); }
    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;

    Hash& Add(const std::string& part)
    {
        const std::string length = std::to_string(part.size()) + ":";
        EVP_DigestUpdate(m_context, length.data(), length.size());
        EVP_DigestUpdate(m_context, part.data(), part.size());
        return *this;
    }

    // Lower-case hex of the digest; ends the hash.
    std::string Hex()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned size = 0;
        EVP_DigestFinal_ex(m_context, digest, &size);
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        for (unsigned i = 0; i < size; ++i)
            hex += {digits[digest[i] >> 4], digits[digest[i] & 15]};
        return hex;
    }

private:
    EVP_MD_CTX* m_context;
};

} // namespace txcache
