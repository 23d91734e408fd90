/*
 * Plays the answering side of a Diffie-Hellman style key agreement. AnswerAgreement draws a secret
 * exponent and returns the public value made from it; CompleteAnswer then raises the opener's
 * public value to that same exponent and keeps the result as the key. The calls must come in that
 * order, because the second works with the prime and exponent the first left in m_agreement. Draws
 * come from the system unless a source was set, and that source is shared by the whole process.
 */
#include "CVRTSecurity.h"

#include <sys/random.h>

#include <atomic>
#include <cerrno>

#include "CVRTException.h"

namespace
{

// Spreads each draw; any odd factor keeps the draws uniform modulo 2^32.
constexpr uint32_t kDrawFactor = 0x9E3779B1u;
constexpr uint64_t kExactLimit = 1ull << 32;

std::atomic<CVRTSecurity::RandomSource> g_randomSource{nullptr};

uint32_t SystemRandom()
{
    uint32_t value = 0;
    uint8_t* out = reinterpret_cast<uint8_t*>(&value);
    size_t got = 0;
    // getrandom may deliver fewer bytes than asked, so each round fills what is left; a call
    // interrupted by a signal is repeated.
    while (got < sizeof(value))
    {
        ssize_t n = getrandom(out + got, sizeof(value) - got, 0);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            throw CVRTException(4);
        }
        got += static_cast<size_t>(n);
    }
    return value;
}

uint32_t Draw()
{
    CVRTSecurity::RandomSource source = g_randomSource.load();
    return (source ? source() : SystemRandom()) * kDrawFactor;
}

} // namespace

void CVRTKeyAgreement::Clear()
{
    *this = CVRTKeyAgreement();
}

void CVRTKeyAgreement::Reset(int mode)
{
    // Clear resets every field, so the key is saved first; only mode 2 puts it back.
    uint64_t key = sharedKey;
    Clear();
    if (mode == 2)
        sharedKey = key;
}

CVRTSecurity::~CVRTSecurity()
{
    m_agreement.Reset(1);
    m_key = 0;
}

void CVRTSecurity::SetRandomSource(RandomSource source)
{
    g_randomSource.store(source);
}

uint64_t CVRTSecurity::AnswerAgreement(uint64_t prime, uint64_t generator)
{
    if (prime < 2 || prime >= kExactLimit || generator >= kExactLimit)
        throw CVRTException(3);
    uint32_t draws[4];
    for (uint32_t& draw : draws)
        draw = Draw();
    uint64_t exponent = draws[0] & 0x7FFFFFFFu;
    m_agreement.generator = generator;
    m_agreement.prime = prime;
    m_agreement.openerExponent = 0;
    m_agreement.answererExponent = exponent;
    m_agreement.answererPublic = vrtPowerMod(generator, exponent, prime);
    return m_agreement.answererPublic;
}

void CVRTSecurity::CompleteAnswer(uint64_t openerPublic)
{
    if (openerPublic >= kExactLimit)
        throw CVRTException(3);
    m_agreement.openerPublic = openerPublic;
    m_agreement.sharedKey = vrtPowerMod(openerPublic, m_agreement.answererExponent, m_agreement.prime);
    m_key = m_agreement.sharedKey;
}

extern "C" {

uint64_t vrtPowerMod(uint64_t base, uint64_t exponent, uint64_t modulus)
{
    if (modulus == 0)
        return 0;
    // Square and multiply over 128-bit products, so the result is exact for any modulus.
    unsigned __int128 result = 1 % modulus;
    unsigned __int128 square = base % modulus;
    // Example: 3^5 mod 7. Exponent 101 in binary: result 3, then the square goes 2, 4, and 3 * 4 %
    // 7 gives 5.
    while (exponent)
    {
        if (exponent & 1)
            result = result * square % modulus;
        square = square * square % modulus;
        exponent >>= 1;
    }
    return static_cast<uint64_t>(result);
}

} // extern "C"
