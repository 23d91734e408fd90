// An endpoint: a literal IPv4 address, a host name resolved when needed, or a text.
// Errors are thrown as CVRTException (2 null value, 3 unsupported kind).
#pragma once

#include <netinet/in.h>

#include "vrtTypes.h"

enum EVRTAddressKind : uint8_t
{
    VRT_ADDRESS_IPV4 = 0,     // value: the four address bytes in network order
    VRT_ADDRESS_IPV6 = 1,     // on the wire only: no address of this kind can be made
    VRT_ADDRESS_HOSTNAME = 2, // value: UTF-16 text
    VRT_ADDRESS_TEXT = 3,     // value: UTF-16 text
};

class VRT_API CVRTAddress
{
public:
    // 0.0.0.0
    CVRTAddress();
    CVRTAddress(uint8_t kind, const void* value);
    CVRTAddress(const CVRTAddress& other);
    explicit CVRTAddress(const CVRTAddress* other);
    CVRTAddress& operator=(const CVRTAddress& other);
    ~CVRTAddress();

    // An IPv4 address given in network byte order.
    static CVRTAddress FromIPv4(uint32_t networkOrder);

    // Replaces the value; on failure the old value stays.
    void Set(uint8_t kind, const void* value);
    void SetFromSocketAddress(const sockaddr_in& address);

    uint8_t GetKind() const { return m_kind; }
    const void* GetValue() const { return m_value; }
    uint32_t GetValueSize() const;
    // The IPv4 address in network order; a host name is looked up now (0 when it fails).
    uint32_t GetIPv4() const;
    bool IsEmpty() const;

private:
    uint8_t m_kind = VRT_ADDRESS_IPV4;
    uint8_t* m_value = nullptr;
};

extern "C" {

// True when both give the same IPv4 address; false when either cannot give one.
VRT_API bool vrtAddressEquals(const CVRTAddress* a, const CVRTAddress* b);

} // extern "C"
