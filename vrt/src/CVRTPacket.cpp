/*
 * Builds, checks and takes apart the protocol's packets. A block holds three little-endian words
 * (magic, total size, type and purpose), then the zone name in UTF-16 with its NUL, then the data;
 * the size word is the one record of the length, and m_dataOffset marks where the data begins. One
 * constructor adopts or copies received bytes and validates them, the other lays out a new block.
 * Neither throws for a bad packet: it is left invalid, and its getters give 0 or null. The static
 * Read and Write functions move a caller's cursor and remaining count together and throw before
 * passing the end.
 */
#include "CVRTPacket.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "CVRTException.h"
#include "vrtGuard.h"
#include "vrtRuntime.h"
#include "vrtText16.h"

namespace
{

// Works byte by byte, so neither the host's byte order nor the alignment of p matters: 78 56 34 12
// gives 0x12345678. Each byte is widened before its shift, since shifting a promoted int by 24
// could reach the sign bit.
uint32_t LoadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void StoreU32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Starts at the highest byte and shifts the result up as it goes, so the bytes 34 12 give 0x1234.
// At most 8 bytes fit the result.
uint64_t LoadLE(const uint8_t* p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

void StoreLE(uint8_t* p, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// With bytes at 0 this tests the pointer alone, which ReadUnicodeString uses before it searches
// for the NUL.
void Need(const uint8_t* cursor, uint32_t left, uint32_t bytes)
{
    if (!cursor)
        throw CVRTException(VRT_ERR_NULL_ARGUMENT);
    if (left < bytes)
        throw CVRTException(VRT_ERR_READ_PAST_END);
}

// The check comes before any change, so a read that throws leaves cursor and left as they were.
uint64_t ReadLE(const uint8_t*& cursor, uint32_t& left, int bytes)
{
    Need(cursor, left, static_cast<uint32_t>(bytes));
    uint64_t v = LoadLE(cursor, bytes);
    cursor += bytes;
    left -= static_cast<uint32_t>(bytes);
    return v;
}

// The counterpart of Need for writing; a lack of room is reported with the same error code as a
// read past the end.
void NeedRoom(uint8_t* cursor, uint32_t left, uint32_t bytes)
{
    if (!cursor)
        throw CVRTException(VRT_ERR_NULL_ARGUMENT);
    if (left < bytes)
        throw CVRTException(VRT_ERR_READ_PAST_END);
}

void WriteLE(uint8_t*& cursor, uint32_t& left, uint64_t v, int bytes)
{
    NeedRoom(cursor, left, static_cast<uint32_t>(bytes));
    StoreLE(cursor, v, bytes);
    cursor += bytes;
    left -= static_cast<uint32_t>(bytes);
}

// Units of the string at p up to its NUL, which must lie within left bytes and maxUnits
// units; -1 when it does not.
int64_t FindTerminator(const uint8_t* p, uint32_t left, uint32_t maxUnits)
{
    // Halving drops an odd last byte, which cannot hold a unit. One more than maxUnits is searched
    // to reach the NUL: with maxUnits 3, three units and a NUL give 3, while four units give -1.
    // The sum is done in 64 bits because 0xFFFFFFFF + 1 would wrap to 0.
    uint64_t limit = left / 2;
    if (limit > static_cast<uint64_t>(maxUnits) + 1)
        limit = static_cast<uint64_t>(maxUnits) + 1;
    for (uint64_t i = 0; i < limit; ++i)
        if (p[2 * i] == 0 && p[2 * i + 1] == 0)
            return static_cast<int64_t>(i);
    return -1;
}

// The wire form of a null text is its terminator alone, so texts are measured as written;
// every other type takes the variant's own data size.
uint32_t VariantValueSize(const VRTVARIANT& value)
{
    if (value.type == VRT_VT_STRING)
        return CVRTPacket::UnicodeStringSize(value.value.string);
    return value.GetDataSize();
}

} // namespace

// Reads a received block. Bytes after the declared size are ignored. Without a copy the packet is
// a view of the caller's buffer, which must then outlive it and is changed by SetType, SetDataSize
// and writes through GetData.
CVRTPacket::CVRTPacket(const void* raw, uint32_t available, bool copy)
{
    if (!raw || available < VRT_PACKET_MIN_SIZE)
        return;
    const uint8_t* bytes = static_cast<const uint8_t*>(raw);
    uint32_t size = LoadU32(bytes + 4);
    // Never trust the declared size beyond what was received or the protocol allows.
    if (size < VRT_PACKET_MIN_SIZE || size > available || size > VRT_PACKET_MAX_SIZE)
        return;
    // GetFQGN hands out the name as char16_t, which needs an even address, so an odd block is
    // copied even when no copy was asked for.
    bool oddlyPlaced = (reinterpret_cast<uintptr_t>(raw) & 1) != 0;
    if (copy || oddlyPlaced)
    {
        m_bytes = static_cast<uint8_t*>(vrtAllocate(size));
        if (!m_bytes)
            return;
        memcpy(m_bytes, bytes, size);
        m_owns = true;
    }
    else
        m_bytes = const_cast<uint8_t*>(bytes);
    Validate(size);
}

CVRTPacket::CVRTPacket(uint8_t type, uint32_t purpose, const CVRTString& zoneName, uint32_t dataSize, const void* data)
{
    // Sizes are summed in 64 bits so that a huge dataSize fails the limit below instead of
    // wrapping to a small total.
    uint64_t nameBytes = 2ull * (static_cast<uint64_t>(zoneName.GetLength()) + 1);
    uint64_t total = VRT_PACKET_HEADER_SIZE + nameBytes + dataSize;
    if (total > VRT_PACKET_MAX_SIZE)
    {
        vrtSetLastError(VRT_ERR_BAD_VALUE);
        return;
    }
    m_bytes = static_cast<uint8_t*>(vrtAllocate(static_cast<size_t>(total)));
    if (!m_bytes)
        return;
    m_owns = true;
    StoreU32(m_bytes, VRT_PACKET_MAGIC);
    StoreU32(m_bytes + 4, static_cast<uint32_t>(total));
    // The type takes the top byte and the purpose the low 24 bits: type 1 with purpose 0x20 gives
    // 0x01000020.
    StoreU32(m_bytes + 8, static_cast<uint32_t>(type) << 24 | (purpose & 0xFFFFFF));
    uint8_t* name = m_bytes + VRT_PACKET_HEADER_SIZE;
    for (int i = 0; i < zoneName.GetLength(); ++i)
        StoreLE(name + 2 * i, zoneName.GetChar16(i), 2);
    StoreLE(name + nameBytes - 2, 0, 2);
    uint8_t* dataArea = name + nameBytes;
    m_dataOffset = static_cast<uint32_t>(VRT_PACKET_HEADER_SIZE + nameBytes);
    // Without data the area is zeroed, so a packet filled in later never carries stale heap bytes.
    if (dataSize && data)
        memcpy(dataArea, data, dataSize);
    else if (dataSize)
        memset(dataArea, 0, dataSize);
    m_valid = true;
}

CVRTPacket::~CVRTPacket()
{
    Drop();
}

// Frees only a block this packet allocated. Clearing the pointer and the flags makes a second call
// harmless, as when the destructor follows a failed Validate.
void CVRTPacket::Drop()
{
    if (m_owns && m_bytes)
        free(m_bytes);
    m_bytes = nullptr;
    m_owns = false;
    m_valid = false;
}

// Accepts the block only if its sizes agree, the magic matches, the type is at most 4 and the name
// ends inside the packet; anything else drops it.
void CVRTPacket::Validate(uint32_t available)
{
    m_valid = false;
    uint32_t size = LoadU32(m_bytes + 4);
    bool headerOk = available >= VRT_PACKET_MIN_SIZE && size >= VRT_PACKET_MIN_SIZE && size <= available &&
                    LoadU32(m_bytes) == VRT_PACKET_MAGIC && (LoadU32(m_bytes + 8) >> 24) <= 4;
    int64_t units =
        headerOk ? FindTerminator(m_bytes + VRT_PACKET_HEADER_SIZE, size - VRT_PACKET_HEADER_SIZE, 0xFFFFFFFFu) : -1;
    if (units >= 0)
    {
        // A name of 2 units takes 6 bytes with its NUL. As that NUL lies within the size, the
        // offset never exceeds it and GetDataSize cannot wrap.
        m_dataOffset = VRT_PACKET_HEADER_SIZE + 2 * static_cast<uint32_t>(units + 1);
        m_valid = true;
        return;
    }
    Drop();
}

uint32_t CVRTPacket::GetPacketSize() const
{
    return m_valid ? LoadU32(m_bytes + 4) : 0;
}

// Type 0 passes Validate too, so a 0 here does not by itself mean an invalid packet.
uint8_t CVRTPacket::GetType() const
{
    return m_valid ? static_cast<uint8_t>(LoadU32(m_bytes + 8) >> 24) : 0;
}

uint32_t CVRTPacket::GetPurpose() const
{
    return m_valid ? LoadU32(m_bytes + 8) & 0xFFFFFF : 0;
}

const char16_t* CVRTPacket::GetFQGN() const
{
    // The block starts on an even address (odd ones are copied), so the name is aligned.
    return m_valid ? reinterpret_cast<const char16_t*>(m_bytes + VRT_PACKET_HEADER_SIZE) : nullptr;
}

// Derived from the size word on each call, so a shrink by SetDataSize shows at once.
uint32_t CVRTPacket::GetDataSize() const
{
    return m_valid ? LoadU32(m_bytes + 4) - m_dataOffset : 0;
}

// For a valid packet without data this points just past its end and is not null, so a reader fails
// on length; for an invalid one the null makes it fail on the argument.
uint8_t* CVRTPacket::GetData() const
{
    if (!m_valid)
        return nullptr;
    return m_bytes + m_dataOffset;
}

void CVRTPacket::SetType(uint8_t type)
{
    if (!m_valid)
        return;
    StoreU32(m_bytes + 8, static_cast<uint32_t>(type) << 24 | (LoadU32(m_bytes + 8) & 0xFFFFFF));
}

// Can only shrink, since the block is not reallocated and its former size is not kept. Going from
// 2064 data bytes to 40 lowers the size word by 2024; the name and the remaining data stay in
// place.
bool CVRTPacket::SetDataSize(uint32_t dataSize)
{
    uint32_t current = GetDataSize();
    if (!m_valid || dataSize > current)
        return false;
    StoreU32(m_bytes + 4, LoadU32(m_bytes + 4) - (current - dataSize));
    return true;
}

uint8_t CVRTPacket::ReadByte(const uint8_t*& cursor, uint32_t& left)
{
    return static_cast<uint8_t>(ReadLE(cursor, left, 1));
}

uint16_t CVRTPacket::ReadWord(const uint8_t*& cursor, uint32_t& left)
{
    return static_cast<uint16_t>(ReadLE(cursor, left, 2));
}

uint32_t CVRTPacket::ReadDWord(const uint8_t*& cursor, uint32_t& left)
{
    return static_cast<uint32_t>(ReadLE(cursor, left, 4));
}

uint64_t CVRTPacket::ReadQWord(const uint8_t*& cursor, uint32_t& left)
{
    return ReadLE(cursor, left, 8);
}

float CVRTPacket::ReadR4(const uint8_t*& cursor, uint32_t& left)
{
    uint32_t bits = static_cast<uint32_t>(ReadLE(cursor, left, 4));
    float value;
    // Copying the bits reinterprets them as a float without breaking the aliasing rules, where a
    // cast would convert the number.
    memcpy(&value, &bits, 4);
    return value;
}

double CVRTPacket::ReadR8(const uint8_t*& cursor, uint32_t& left)
{
    uint64_t bits = ReadLE(cursor, left, 8);
    double value;
    memcpy(&value, &bits, 8);
    return value;
}

// Any byte other than 0 counts as true, though WriteBool sends just 0 or 1.
bool CVRTPacket::ReadBool(const uint8_t*& cursor, uint32_t& left)
{
    return ReadLE(cursor, left, 1) != 0;
}

int64_t CVRTPacket::ReadDateTime(const uint8_t*& cursor, uint32_t& left)
{
    return static_cast<int64_t>(ReadLE(cursor, left, 8));
}

// maxUnits does not count the NUL. A text that is too long and one that has no NUL in the
// remaining bytes raise the same error, and the cursor moves only once the text has been gathered.
CVRTString CVRTPacket::ReadUnicodeString(const uint8_t*& cursor, uint32_t& left, uint32_t maxUnits)
{
    Need(cursor, left, 0);
    int64_t units = FindTerminator(cursor, left, maxUnits);
    if (units < 0)
        throw CVRTException(VRT_ERR_READ_PAST_END);
    // The string may start on an odd offset of the packet: gather the units byte by byte.
    std::vector<char16_t> text(static_cast<size_t>(units) + 1);
    for (int64_t i = 0; i < units; ++i)
        text[static_cast<size_t>(i)] = static_cast<char16_t>(LoadLE(cursor + 2 * i, 2));
    text[static_cast<size_t>(units)] = 0;
    uint32_t consumed = 2 * static_cast<uint32_t>(units + 1);
    cursor += consumed;
    left -= consumed;
    return CVRTString(text.data(), static_cast<int>(units));
}

// A variant is a type word, a length word and then the value. Only a blob is measured by the
// length word: numbers have a fixed width and a string ends at its NUL.
VRTVARIANT CVRTPacket::ReadVariant(const uint8_t*& cursor, uint32_t& left, uint32_t maxUnits)
{
    // Work on copies so that a failure leaves the caller's cursor where it was.
    const uint8_t* p = cursor;
    uint32_t n = left;
    VRTVARIANT result;
    uint32_t type = ReadDWord(p, n);
    uint32_t length = ReadDWord(p, n);
    switch (type)
    {
    case VRT_VT_I1: result.value.i1 = static_cast<int8_t>(ReadByte(p, n)); break;
    case VRT_VT_I2: result.value.i2 = static_cast<int16_t>(ReadWord(p, n)); break;
    case VRT_VT_I4: result.value.i4 = static_cast<int32_t>(ReadDWord(p, n)); break;
    case VRT_VT_I8: result.value.i8 = static_cast<int64_t>(ReadQWord(p, n)); break;
    case VRT_VT_R4: result.value.r4 = ReadR4(p, n); break;
    case VRT_VT_R8: result.value.r8 = ReadR8(p, n); break;
    case VRT_VT_BOOL: result.value.b = ReadBool(p, n); break;
    case VRT_VT_BLOB:
        // The length comes from the peer: it must be there before anything is allocated.
        Need(p, n, length);
        result.SetBlob(p, length);
        p += length;
        n -= length;
        break;
    case VRT_VT_STRING:
    {
        CVRTString text = ReadUnicodeString(p, n, maxUnits);
        result.SetString(text.GetString());
        break;
    }
    // An unknown type takes no value bytes, so the cursor moves past the two words alone.
    default: break;
    }
    // Set after the value, so both fields end up as the packet gave them, whatever SetBlob or
    // SetString stored.
    result.type = type;
    result.length = length;
    cursor = p;
    left = n;
    return result;
}

// An address is a kind byte followed by 4 raw bytes or by a terminated text. An unknown kind
// throws, as nothing would tell where it ends, and the caller's cursor moves only on success.
CVRTAddress CVRTPacket::ReadAddress(const uint8_t*& cursor, uint32_t& left, uint32_t maxUnits)
{
    const uint8_t* p = cursor;
    uint32_t n = left;
    uint8_t kind = ReadByte(p, n);
    CVRTAddress result;
    if (kind == VRT_ADDRESS_IPV4)
    {
        Need(p, n, 4);
        uint32_t ip;
        memcpy(&ip, p, 4); // already in network order
        p += 4;
        n -= 4;
        result.Set(VRT_ADDRESS_IPV4, &ip);
    }
    else if (kind == VRT_ADDRESS_HOSTNAME || kind == VRT_ADDRESS_TEXT)
    {
        CVRTString text = ReadUnicodeString(p, n, maxUnits);
        result.Set(kind, text.GetString());
    }
    else
        throw CVRTException(VRT_ERR_BAD_VALUE);
    cursor = p;
    left = n;
    return result;
}

void CVRTPacket::WriteByte(uint8_t*& cursor, uint32_t& left, uint8_t value)
{
    WriteLE(cursor, left, value, 1);
}

void CVRTPacket::WriteWord(uint8_t*& cursor, uint32_t& left, uint16_t value)
{
    WriteLE(cursor, left, value, 2);
}

void CVRTPacket::WriteDWord(uint8_t*& cursor, uint32_t& left, uint32_t value)
{
    WriteLE(cursor, left, value, 4);
}

void CVRTPacket::WriteQWord(uint8_t*& cursor, uint32_t& left, uint64_t value)
{
    WriteLE(cursor, left, value, 8);
}

void CVRTPacket::WriteR4(uint8_t*& cursor, uint32_t& left, float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    WriteLE(cursor, left, bits, 4);
}

void CVRTPacket::WriteR8(uint8_t*& cursor, uint32_t& left, double value)
{
    uint64_t bits;
    memcpy(&bits, &value, 8);
    WriteLE(cursor, left, bits, 8);
}

void CVRTPacket::WriteBool(uint8_t*& cursor, uint32_t& left, bool value)
{
    WriteLE(cursor, left, value ? 1 : 0, 1);
}

void CVRTPacket::WriteDateTime(uint8_t*& cursor, uint32_t& left, int64_t value)
{
    WriteLE(cursor, left, static_cast<uint64_t>(value), 8);
}

// The full size is checked first, so a text that does not fit writes nothing. The text "AB" takes
// 6 bytes: 41 00 42 00 00 00.
void CVRTPacket::WriteUnicodeString(uint8_t*& cursor, uint32_t& left, const char16_t* text)
{
    uint32_t size = UnicodeStringSize(text);
    NeedRoom(cursor, left, size);
    int units = wcslen16(text);
    for (int i = 0; i < units; ++i)
        StoreLE(cursor + 2 * i, text[i], 2);
    StoreLE(cursor + 2 * units, 0, 2);
    cursor += size;
    left -= size;
}

// Room for the whole variant is checked before the first word, and a blob with a length but no
// bytes is refused even earlier, so neither failure leaves a half-written value. A string "AB"
// needs 8 + 6 = 14 bytes.
void CVRTPacket::WriteVariant(uint8_t*& cursor, uint32_t& left, const VRTVARIANT& value)
{
    if ((value.type == VRT_VT_BLOB && value.length && !value.value.blob))
        throw CVRTException(VRT_ERR_NULL_ARGUMENT);
    NeedRoom(cursor, left, VariantSize(value));
    WriteDWord(cursor, left, value.type);
    WriteDWord(cursor, left, value.length);
    switch (value.type)
    {
    case VRT_VT_I1: WriteByte(cursor, left, static_cast<uint8_t>(value.value.i1)); break;
    case VRT_VT_I2: WriteWord(cursor, left, static_cast<uint16_t>(value.value.i2)); break;
    case VRT_VT_I4: WriteDWord(cursor, left, static_cast<uint32_t>(value.value.i4)); break;
    case VRT_VT_I8: WriteQWord(cursor, left, static_cast<uint64_t>(value.value.i8)); break;
    case VRT_VT_R4: WriteR4(cursor, left, value.value.r4); break;
    case VRT_VT_R8: WriteR8(cursor, left, value.value.r8); break;
    case VRT_VT_BOOL: WriteBool(cursor, left, value.value.b); break;
    case VRT_VT_BLOB: WriteRaw(cursor, left, value.value.blob, value.length); break;
    case VRT_VT_STRING: WriteUnicodeString(cursor, left, value.value.string); break;
    default: break;
    }
}

// The kind is checked before the size, so an address ReadAddress would reject is never written.
// IPv4 bytes are copied raw to keep their network order.
void CVRTPacket::WriteAddress(uint8_t*& cursor, uint32_t& left, const CVRTAddress& address)
{
    uint8_t kind = address.GetKind();
    if (kind != VRT_ADDRESS_IPV4 && kind != VRT_ADDRESS_HOSTNAME && kind != VRT_ADDRESS_TEXT)
        throw CVRTException(VRT_ERR_BAD_VALUE);
    NeedRoom(cursor, left, AddressSize(address));
    WriteByte(cursor, left, kind);
    if (kind == VRT_ADDRESS_IPV4)
        WriteRaw(cursor, left, address.GetValue(), 4);
    else
        WriteUnicodeString(cursor, left, static_cast<const char16_t*>(address.GetValue()));
}

void CVRTPacket::WriteRaw(uint8_t*& cursor, uint32_t& left, const void* bytes, uint32_t count)
{
    NeedRoom(cursor, left, count);
    // A null source is allowed for a count of 0, where memcpy is skipped because it may not be
    // given a null pointer.
    if (count)
    {
        if (!bytes)
            throw CVRTException(VRT_ERR_NULL_ARGUMENT);
        memcpy(cursor, bytes, count);
    }
    cursor += count;
    left -= count;
}

uint32_t CVRTPacket::UnicodeStringSize(const char16_t* text)
{
    return 2u * (static_cast<uint32_t>(wcslen16(text)) + 1u);
}

uint32_t CVRTPacket::VariantSize(const VRTVARIANT& value)
{
    return 8u + VariantValueSize(value);
}

uint32_t CVRTPacket::AddressSize(const CVRTAddress& address)
{
    return 1u + address.GetValueSize();
}

extern "C" {

// The C functions turn a null packet into a last error and a zero result instead of throwing. A
// packet that is present but invalid also gives 0, with no error set here.
uint8_t vrtPacketGetType(const CVRTPacket* packet)
{
    if (!packet)
    {
        vrtSetLastError(VRT_ERR_NULL_ARGUMENT);
        return 0;
    }
    return packet->GetType();
}

uint32_t vrtPacketGetPurpose(const CVRTPacket* packet)
{
    if (!packet)
    {
        vrtSetLastError(VRT_ERR_NULL_ARGUMENT);
        return 0;
    }
    return packet->GetPurpose();
}

// The name lies inside the packet's block, so the pointer is good only while the packet keeps that
// block.
const char16_t* vrtPacketGetFQGN(const CVRTPacket* packet)
{
    if (!packet)
    {
        vrtSetLastError(VRT_ERR_NULL_ARGUMENT);
        return nullptr;
    }
    return packet->GetFQGN();
}

uint32_t vrtPacketGetDataSize(const CVRTPacket* packet)
{
    if (!packet)
    {
        vrtSetLastError(VRT_ERR_NULL_ARGUMENT);
        return 0;
    }
    return packet->GetDataSize();
}

const uint8_t* vrtPacketGetData(const CVRTPacket* packet)
{
    if (!packet)
    {
        vrtSetLastError(VRT_ERR_NULL_ARGUMENT);
        return nullptr;
    }
    return packet->GetData();
}

// Maps a purpose to the task that handles it. The ranges compare numeric values with both ends
// included, so a purpose added inside one takes its task, and renumbering the enum can change the
// result. A purpose that matches nothing gives 0.
uint32_t vrtGetTasksByPurpose(uint32_t purpose)
{
    auto within = [purpose](EVRTPurpose first, EVRTPurpose last) { return purpose >= first && purpose <= last; };
    if (within(VRT_PURPOSE_HOST_GAME, VRT_PURPOSE_LIST_ZONES))
        return VRT_TASK_ZONE;
    // 20, between the download's start and its chunks, is a content purpose without a name.
    if (within(VRT_PURPOSE_START_DOWNLOAD, VRT_PURPOSE_END_DOWNLOAD) || purpose == VRT_PURPOSE_CONTENT_CATALOGUE)
        return VRT_TASK_CONTENT;
    if (within(VRT_PURPOSE_JOIN_CHAT, VRT_PURPOSE_CHANNEL_MESSAGE))
        return VRT_TASK_CHAT;
    if (purpose == VRT_PURPOSE_PING)
        return VRT_TASK_PING;
    if (within(VRT_PURPOSE_CONSOLE_LOGIN, VRT_PURPOSE_CONSOLE_COMMAND))
        return VRT_TASK_CONSOLE;
    if (purpose == VRT_PURPOSE_SUBMIT_ERROR_REPORT ||
        within(VRT_PURPOSE_QUERY_ERROR_REPORTS, VRT_PURPOSE_REPORT_REGISTERS))
        return VRT_TASK_ERROR_REPORT;
    return 0;
}

} // extern "C"
