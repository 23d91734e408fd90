// The answering side of the key agreement a peer may open with the security handshake:
// Diffie-Hellman over a prime below 2^32 held in 64-bit values. The agreed key is kept and
// used for nothing else; packets travel in the clear, as the protocol's peers expect.
#pragma once

#include "vrtTypes.h"

struct VRT_API CVRTKeyAgreement
{
    uint64_t generator = 0;
    uint64_t prime = 0;
    uint64_t openerExponent = 0;   // x (never known to the answering side)
    uint64_t answererExponent = 0; // y
    uint64_t openerPublic = 0;     // X = g^x mod p
    uint64_t answererPublic = 0;   // Y = g^y mod p
    uint64_t sharedKey = 0;

    void Clear();
    // Values 1 to 6 become 0; the shared key too unless mode is 2.
    void Reset(int mode);
};

class VRT_API CVRTSecurity
{
public:
    CVRTSecurity() = default;
    virtual ~CVRTSecurity();
    CVRTSecurity(const CVRTSecurity&) = delete;
    CVRTSecurity& operator=(const CVRTSecurity&) = delete;

    // Draws a fresh private exponent y (31 random bits) and returns Y = g^y mod p. Throws
    // CVRTException 3 for a prime below 2 or any value of 2^32 or more, where the arithmetic
    // is not exact.
    uint64_t AnswerAgreement(uint64_t prime, uint64_t generator);
    // Stores X and computes the shared key X^y mod p. Throws 3 when X is 2^32 or more.
    void CompleteAnswer(uint64_t openerPublic);

    const CVRTKeyAgreement& GetAgreement() const { return m_agreement; }
    uint64_t GetKey() const { return m_key; }

    // Seam for tests: the source of the random 32-bit draws (null: the system's getrandom).
    typedef uint32_t (*RandomSource)();
    static void SetRandomSource(RandomSource source);

private:
    CVRTKeyAgreement m_agreement;
    uint64_t m_key = 0;
};

extern "C" {

// base^exponent mod modulus, exact for every modulus below 2^32; 0 for a modulus of 0.
VRT_API uint64_t vrtPowerMod(uint64_t base, uint64_t exponent, uint64_t modulus);

} // extern "C"
