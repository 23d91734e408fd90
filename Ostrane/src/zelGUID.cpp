/*
 * Creates, clears, tests, prints and compares 16-byte identifiers filled from the kernel's random
 * source. The all-zero value counts as invalid, and a failed generation leaves exactly that
 * behind.
 */
#include "zelGUID.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

int zelGenerateGUID(zelGUID* guid)
{
    if (!guid)
        return 0;
    unsigned char bytes[16];
    size_t filled = 0;
    while (filled < sizeof(bytes))
    {
        // getrandom may deliver fewer bytes or be interrupted by a signal, so the loop asks for
        // what is still missing.
        ssize_t n = getrandom(bytes + filled, sizeof(bytes) - filled, 0);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            zelZeroGUID(guid);
            return 0;
        }
        filled += static_cast<size_t>(n);
    }
    std::memcpy(guid, bytes, sizeof(bytes));
    // Version 4 (random) in the high nibble of the third group, RFC 4122 variant in byte 8.
    guid->Data3 = static_cast<std::uint16_t>((guid->Data3 & 0x0FFF) | 0x4000);
    // Keeps six random bits and sets the top two to 10: 0xFF becomes 0xBF.
    guid->Data4[0] = static_cast<std::uint8_t>((guid->Data4[0] & 0x3F) | 0x80);
    return 1;
}

void zelZeroGUID(zelGUID* guid)
{
    if (guid)
        std::memset(guid, 0, sizeof(*guid));
}

int zelIsValidGUID(const zelGUID* guid)
{
    if (!guid)
        return 0;
    static const zelGUID kZero{};
    return std::memcmp(guid, &kZero, sizeof(kZero)) != 0 ? 1 : 0;
}

CZelString zelFormatGUID(const zelGUID* guid)
{
    CZelString text;
    if (!guid)
        return text;
    text.Format("{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", static_cast<unsigned>(guid->Data1),
                static_cast<unsigned>(guid->Data2), static_cast<unsigned>(guid->Data3), guid->Data4[0], guid->Data4[1],
                guid->Data4[2], guid->Data4[3], guid->Data4[4], guid->Data4[5], guid->Data4[6], guid->Data4[7]);
    return text;
}

// Orders by raw bytes, not by field value: on a little-endian machine a Data1 of 1 sorts after
// 256.
int zelCompareGUID(const zelGUID& a, const zelGUID& b)
{
    return std::memcmp(&a, &b, sizeof(zelGUID));
}
