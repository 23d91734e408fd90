/*
 * Checks an Ed25519 signature with OpenSSL after turning the hexadecimal key and signature into
 * raw bytes. Both public checks go through DecodeHex first, so badly formed text never reaches
 * OpenSSL. Nothing is kept between calls, and every kind of failure comes back as a plain false.
 */
#include "CatalogSignature.h"

#include <memory>
#include <openssl/evp.h>

namespace
{

std::string TrimBlanks(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool CatalogSignature::DecodeHex(const std::string& text, size_t byteCount, std::string& bytes)
{
    const std::string digits = TrimBlanks(text);
    // The exact length keeps both digit indexes below in range. Blanks inside the text are not
    // trimmed and fail as digits.
    if (digits.size() != byteCount * 2)
        return false;
    bytes.assign(byteCount, '\0');
    for (size_t i = 0; i < byteCount; ++i)
    {
        const int high = HexValue(digits[2 * i]);
        const int low = HexValue(digits[2 * i + 1]);
        // On this way out the output is already partly overwritten, so callers must not use it
        // after a false.
        if (high < 0 || low < 0)
            return false;
        // "a3" gives 10 * 16 + 3 = 163.
        bytes[i] = static_cast<char>(high * 16 + low);
    }
    return true;
}

bool CatalogSignature::IsValidPublicKey(const std::string& keyHex)
{
    std::string key;
    if (!DecodeHex(keyHex, 32, key))
        return false;
    EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                 reinterpret_cast<const unsigned char*>(key.data()), key.size());
    EVP_PKEY_free(pkey);
    return pkey != nullptr;
}

bool CatalogSignature::Verify(const std::string& keyHex, const std::string& message, const std::string& signatureHex)
{
    std::string key, signature;
    if (!DecodeHex(keyHex, 32, key) || !DecodeHex(signatureHex, 64, signature))
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                                    key.size()),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The digest argument stays null because Ed25519 does its own hashing and OpenSSL refuses a
    // separate digest for it.
    if (!pkey || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    // Ed25519 works only through this one-shot call, not through update and final steps. Only 1
    // means verified; errors may be negative, which a plain truth test would accept.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}
