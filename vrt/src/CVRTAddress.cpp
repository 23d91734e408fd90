/*
 * Holds one network address as a kind and a heap copy of its bytes, which the object owns: four
 * bytes for IPv4, or a zero-terminated UTF-16 string for a host name or plain text. Constructors,
 * assignment and socket addresses all go through Set, which checks the kind and replaces the copy.
 * A host name is stored unresolved and looked up in GetIPv4, so IsEmpty and vrtAddressEquals can
 * block on name resolution too.
 */
#include "CVRTAddress.h"

#include <cstring>

#include "CVRTException.h"
#include "vrtSocket.h"
#include "vrtText16.h"

namespace
{

bool IsText(uint8_t kind)
{
    return kind == VRT_ADDRESS_HOSTNAME || kind == VRT_ADDRESS_TEXT;
}

} // namespace

CVRTAddress::CVRTAddress()
{
    uint32_t any = 0;
    Set(VRT_ADDRESS_IPV4, &any);
}

CVRTAddress::CVRTAddress(uint8_t kind, const void* value)
{
    Set(kind, value);
}

CVRTAddress::CVRTAddress(const CVRTAddress& other)
{
    Set(other.m_kind, other.m_value);
}

CVRTAddress::CVRTAddress(const CVRTAddress* other)
{
    if (!other)
        throw CVRTException(VRT_ERR_NULL_ARGUMENT);
    Set(other->m_kind, other->m_value);
}

CVRTAddress& CVRTAddress::operator=(const CVRTAddress& other)
{
    if (this != &other)
        Set(other.m_kind, other.m_value);
    return *this;
}

CVRTAddress::~CVRTAddress()
{
    delete[] m_value;
}

CVRTAddress CVRTAddress::FromIPv4(uint32_t networkOrder)
{
    return CVRTAddress(VRT_ADDRESS_IPV4, &networkOrder);
}

// The size follows from the kind: the text "ab" takes 2 * (2 + 1) = 6 bytes with its terminator.
// Kinds without a size here are refused with VRT_ERR_BAD_VALUE.
void CVRTAddress::Set(uint8_t kind, const void* value)
{
    if (!value)
        throw CVRTException(VRT_ERR_NULL_ARGUMENT);
    size_t size;
    if (kind == VRT_ADDRESS_IPV4)
        size = 4;
    else if (IsText(kind))
        size = 2 * (static_cast<size_t>(wcslen16(static_cast<const char16_t*>(value))) + 1);
    else
        throw CVRTException(VRT_ERR_BAD_VALUE);
    // Copied before the old bytes are freed, so a failed allocation leaves the address unchanged
    // and the value may even point into the present one.
    uint8_t* copy = new uint8_t[size];
    memcpy(copy, value, size);
    delete[] m_value;
    m_value = copy;
    m_kind = kind;
}

void CVRTAddress::SetFromSocketAddress(const sockaddr_in& address)
{
    uint32_t ip = address.sin_addr.s_addr;
    Set(VRT_ADDRESS_IPV4, &ip);
}

uint32_t CVRTAddress::GetValueSize() const
{
    if (m_kind == VRT_ADDRESS_IPV4)
        return 4;
    if (m_kind == VRT_ADDRESS_IPV6)
        return 16;
    if (IsText(m_kind))
        return m_value ? 2u * (static_cast<uint32_t>(wcslen16(reinterpret_cast<const char16_t*>(m_value))) + 1u) : 2u;
    throw CVRTException(VRT_ERR_BAD_VALUE);
}

// The result is in network byte order, as stored. Plain text is refused rather than parsed.
uint32_t CVRTAddress::GetIPv4() const
{
    if (m_kind == VRT_ADDRESS_IPV4)
    {
        uint32_t ip = 0;
        if (m_value)
            memcpy(&ip, m_value, 4);
        return ip;
    }
    if (m_kind == VRT_ADDRESS_HOSTNAME)
        return vrtResolveHostName(reinterpret_cast<const char16_t*>(m_value));
    throw CVRTException(VRT_ERR_BAD_VALUE);
}

bool CVRTAddress::IsEmpty() const
{
    switch (m_kind)
    {
    case VRT_ADDRESS_IPV4:
    case VRT_ADDRESS_HOSTNAME: return GetIPv4() == 0;
    case VRT_ADDRESS_TEXT: return !m_value || reinterpret_cast<const char16_t*>(m_value)[0] == 0;
    default: throw CVRTException(VRT_ERR_BAD_VALUE);
    }
}

extern "C" {

bool vrtAddressEquals(const CVRTAddress* a, const CVRTAddress* b)
{
    if (!a || !b)
        return false;
    auto ipv4 = [](const CVRTAddress* address, uint32_t& out) {
        if (address->GetKind() != VRT_ADDRESS_IPV4 && address->GetKind() != VRT_ADDRESS_HOSTNAME)
            return false;
        out = address->GetIPv4();
        // A name that does not resolve gives no address to compare.
        return address->GetKind() == VRT_ADDRESS_IPV4 || out != 0;
    };
    uint32_t first, second;
    // The second address is looked up only if the first gave one. Plain text equals nothing here,
    // not even itself.
    return ipv4(a, first) && ipv4(b, second) && first == second;
}

} // extern "C"
