// The publisher's Ed25519 signature over the catalogue's exact bytes.
//
// The public key is 64 hexadecimal digits (32 bytes), the signature 128 (64 bytes); either case
// is accepted and blanks and line ends around them are ignored.
#pragma once

#include <string>

class CatalogSignature
{
public:
    // True when the key text is a well-formed public key.
    static bool IsValidPublicKey(const std::string& keyHex);
    // True when the signature is well formed and verifies the message under the key.
    static bool Verify(const std::string& keyHex, const std::string& message, const std::string& signatureHex);
    // Hex text to bytes; false on any other character or a wrong length.
    static bool DecodeHex(const std::string& text, size_t byteCount, std::string& bytes);
};
