// One packet of the protocol: the 12-byte header, the UTF-16 zone name with its NUL, then
// the data. The typed readers check every field against the bytes left; they throw
// CVRTException (27 past the end, 2 for a null cursor) and never move the cursor on failure.
#pragma once

#include "CVRTAddress.h"
#include "CVRTString.h"
#include "VRTVARIANT.h"
#include "vrtProtocol.h"
#include "vrtTypes.h"

class VRT_API CVRTPacket
{
public:
    // Wraps received bytes: at most `available` of them belong to the packet. With copy the
    // packet copies the size its header declares; without, it borrows them (an oddly placed
    // block is copied all the same, so the zone name can be read as 16-bit units). A header
    // that declares more than is available, or more than VRT_PACKET_MAX_SIZE, is invalid.
    // An invalid packet keeps no bytes.
    CVRTPacket(const void* raw, uint32_t available, bool copy);
    // Builds an owned packet with room for dataSize bytes, copied from data when given.
    // A packet that would exceed VRT_PACKET_MAX_SIZE, or memory that runs out, leaves it
    // invalid with last error 3 or 4.
    CVRTPacket(uint8_t type, uint32_t purpose, const CVRTString& zoneName, uint32_t dataSize, const void* data);
    virtual ~CVRTPacket();
    CVRTPacket(const CVRTPacket&) = delete;
    CVRTPacket& operator=(const CVRTPacket&) = delete;

    // Each gives 0 or null for an invalid packet.
    bool IsValid() const { return m_valid; }
    const uint8_t* GetRawPacket() const { return m_valid ? m_bytes : nullptr; }
    uint32_t GetPacketSize() const;
    uint8_t GetType() const;
    uint32_t GetPurpose() const;
    const char16_t* GetFQGN() const;
    uint32_t GetDataSize() const;
    uint8_t* GetData() const;

    void SetType(uint8_t type);
    // Shrinks the data after filling less than was allocated; a larger size is refused.
    bool SetDataSize(uint32_t dataSize);

    // Readers: advance the cursor and decrease left by what they read.
    static uint8_t ReadByte(const uint8_t*& cursor, uint32_t& left);
    static uint16_t ReadWord(const uint8_t*& cursor, uint32_t& left);
    static uint32_t ReadDWord(const uint8_t*& cursor, uint32_t& left);
    static uint64_t ReadQWord(const uint8_t*& cursor, uint32_t& left);
    static float ReadR4(const uint8_t*& cursor, uint32_t& left);
    static double ReadR8(const uint8_t*& cursor, uint32_t& left);
    static bool ReadBool(const uint8_t*& cursor, uint32_t& left);
    static int64_t ReadDateTime(const uint8_t*& cursor, uint32_t& left);
    // The NUL must lie within the bytes left and within maxUnits code units.
    static CVRTString ReadUnicodeString(const uint8_t*& cursor, uint32_t& left, uint32_t maxUnits);
    // Owns copies of a blob or string value.
    static VRTVARIANT ReadVariant(const uint8_t*& cursor, uint32_t& left, uint32_t maxUnits);
    // Kinds 1 (IPv6) and above 3 throw 3.
    static CVRTAddress ReadAddress(const uint8_t*& cursor, uint32_t& left, uint32_t maxUnits);

    // Writers: the same encodings; they check the room left too (27 when it is short).
    static void WriteByte(uint8_t*& cursor, uint32_t& left, uint8_t value);
    static void WriteWord(uint8_t*& cursor, uint32_t& left, uint16_t value);
    static void WriteDWord(uint8_t*& cursor, uint32_t& left, uint32_t value);
    static void WriteQWord(uint8_t*& cursor, uint32_t& left, uint64_t value);
    static void WriteR4(uint8_t*& cursor, uint32_t& left, float value);
    static void WriteR8(uint8_t*& cursor, uint32_t& left, double value);
    static void WriteBool(uint8_t*& cursor, uint32_t& left, bool value);
    static void WriteDateTime(uint8_t*& cursor, uint32_t& left, int64_t value);
    // Null is written as the empty string (only the NUL).
    static void WriteUnicodeString(uint8_t*& cursor, uint32_t& left, const char16_t* text);
    static void WriteVariant(uint8_t*& cursor, uint32_t& left, const VRTVARIANT& value);
    static void WriteAddress(uint8_t*& cursor, uint32_t& left, const CVRTAddress& address);
    static void WriteRaw(uint8_t*& cursor, uint32_t& left, const void* bytes, uint32_t count);

    // Encoded sizes, for sizing a packet before writing it.
    static uint32_t UnicodeStringSize(const char16_t* text);
    static uint32_t VariantSize(const VRTVARIANT& value);
    static uint32_t AddressSize(const CVRTAddress& address);

private:
    void Validate(uint32_t available);
    void Drop();

    uint8_t* m_bytes = nullptr;
    // Where the data starts: behind the header and the zone name's NUL.
    uint32_t m_dataOffset = 0;
    bool m_owns = false;
    bool m_valid = false;
};

extern "C" {

// For hosts that receive packets in an event callback; a null packet sets last error 2
// and gives 0 or null.
VRT_API uint8_t vrtPacketGetType(const CVRTPacket* packet);
VRT_API uint32_t vrtPacketGetPurpose(const CVRTPacket* packet);
VRT_API const char16_t* vrtPacketGetFQGN(const CVRTPacket* packet);
VRT_API uint32_t vrtPacketGetDataSize(const CVRTPacket* packet);
VRT_API const uint8_t* vrtPacketGetData(const CVRTPacket* packet);

} // extern "C"
