// Packet layout, validity, typed fields and request builders, checked byte by byte.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vrt.h"

namespace
{

// Expected and actual sequences share this type, so a single EXPECT_EQ compares both length and
// content and lists the bytes when they differ.
typedef std::vector<uint8_t> Bytes;

// Copies the whole packet, header included. An invalid packet hands out a null raw pointer, which
// becomes an empty vector here, so a comparison fails cleanly instead of reading through null.
Bytes Raw(const CVRTPacket& packet)
{
    const uint8_t* p = packet.GetRawPacket();
    return p ? Bytes(p, p + packet.GetPacketSize()) : Bytes();
}

Bytes Data(const CVRTPacket& packet)
{
    // Needs no null check: the invalid packets below report a null data pointer with size 0, and
    // that makes an empty range.
    return Bytes(packet.GetData(), packet.GetData() + packet.GetDataSize());
}

// UTF-16LE bytes of an ASCII text with its NUL.
Bytes U16(const char* text)
{
    Bytes out;
    for (; *text; ++text)
    {
        // The high byte is fixed at 0, which is right for ASCII only. "ab" becomes 61 00 62 00 00
        // 00, six bytes with the NUL.
        out.push_back(static_cast<uint8_t>(*text));
        out.push_back(0);
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes LE32(uint32_t v)
{
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

Bytes LE64(uint64_t v)
{
    // The low half goes first, so the whole value stays little-endian: 0x0102030405060708 starts
    // with 08 and ends with 01.
    Bytes out = LE32(static_cast<uint32_t>(v));
    Bytes high = LE32(static_cast<uint32_t>(v >> 32));
    out.insert(out.end(), high.begin(), high.end());
    return out;
}

// The header of a packet, as the wire carries it.
Bytes Header(uint32_t size, uint8_t type, uint32_t purpose)
{
    // Twelve bytes: a fixed mark, the size of the whole packet including this header, and one word
    // that holds the type in its top 8 bits and the purpose in the lower 24. Type 1 with purpose 2
    // is 0x01000002, sent as 02 00 00 01, so the type ends up at byte index 11.
    return Cat({{0x00, 0x54, 0x52, 0x56}, LE32(size), LE32(static_cast<uint32_t>(type) << 24 | purpose)});
}

// Runs the action and returns the code of the CVRTException it throws, or 0 if it throws nothing.
// The parameter is a plain function pointer, so only lambdas that capture nothing can be passed
// and they must declare their own variables. Exceptions of other types pass through and fail the
// test.
int ErrorOf(void (*action)())
{
    try
    {
        action();
    }
    catch (const CVRTException& e)
    {
        return e.GetErrorCode();
    }
    return 0;
}

} // namespace

TEST(Packet, BuildsTheHeaderZoneNameAndData)
{
    const uint8_t data[3] = {0xAA, 0xBB, 0xCC};
    // The expected size of 21 is 12 header bytes, 6 for "ab" with its NUL, and 3 data bytes.
    CVRTPacket packet(VRT_PACKET_REQUEST, VRT_PURPOSE_LOGIN, CVRTString(u"ab"), 3, data);
    ASSERT_TRUE(packet.IsValid());
    EXPECT_EQ(Raw(packet), Cat({Header(21, 1, 2), U16("ab"), {0xAA, 0xBB, 0xCC}}));
    EXPECT_EQ(packet.GetType(), 1);
    EXPECT_EQ(packet.GetPurpose(), 2u);
    EXPECT_EQ(std::u16string(packet.GetFQGN()), u"ab");
    EXPECT_EQ(packet.GetDataSize(), 3u);

    // An empty zone name is the NUL alone: 14 bytes and the data.
    CVRTPacket empty(VRT_PACKET_REPLY, VRT_PURPOSE_PING, CVRTString(), 0, nullptr);
    EXPECT_EQ(Raw(empty), Cat({Header(14, 2, 24), {0, 0}}));
    EXPECT_EQ(std::u16string(empty.GetFQGN()), u"");

    // The purpose keeps its low 24 bits; the type is rewritten alone.
    CVRTPacket wide(VRT_PACKET_REQUEST, 0x7ABCDEF, CVRTString(), 0, nullptr);
    // The constant has seven hex digits. Its leading 7 would land in the type byte if it were not
    // masked off, so 0x7ABCDEF must come back as 0xABCDEF.
    EXPECT_EQ(wide.GetPurpose(), 0xABCDEFu);
    wide.SetType(VRT_PACKET_ERROR);
    EXPECT_EQ(wide.GetType(), 4);
    EXPECT_EQ(wide.GetPurpose(), 0xABCDEFu);

    // Shrinking after filling less than was allocated; growing is refused.
    CVRTPacket room(VRT_PACKET_REPLY, VRT_PURPOSE_CONTENT_CHUNK, CVRTString(u"z"), 100, nullptr);
    // The new limit is the current data size and not the original allocation: after shrinking from
    // 100 to 40, asking for 41 is refused although 100 bytes were once there. The zone name lies
    // before the data and must survive the change.
    EXPECT_TRUE(room.SetDataSize(40));
    EXPECT_EQ(room.GetPacketSize(), 12u + 4u + 40u);
    EXPECT_EQ(std::u16string(room.GetFQGN()), u"z");
    EXPECT_FALSE(room.SetDataSize(41));

    // A packet the framing could never carry is not built.
    vrtResetLastError();
    // This constructor reports failure through IsValid and the last-error value, not by throwing.
    // The error is reset just before, so a code left by an earlier call cannot satisfy the check.
    CVRTPacket huge(VRT_PACKET_REPLY, VRT_PURPOSE_CONTENT_CHUNK, CVRTString(), 70000, nullptr);
    EXPECT_FALSE(huge.IsValid());
    EXPECT_EQ(vrtGetLastError(), VRT_ERR_BAD_VALUE);
}

TEST(Packet, ValidityRules)
{
    // The base case is 12 header bytes, 4 for "a" with its NUL and 2 of data, 18 in all. Several
    // of the bad packets are copies of it with a single byte changed, so each can only fail for
    // that one reason.
    Bytes good = Cat({Header(18, 2, 9), U16("a"), {1, 2}});
    struct Case
    {
        const char* what;
        Bytes bytes;
        uint32_t available;
        bool valid;
    };
    Bytes badMagic = good;
    badMagic[0] = 1;
    Bytes type3 = good;
    // Index 11 is the top byte of the third little-endian header word, where the type sits.
    // Changing it leaves the purpose as it was.
    type3[11] = 3;
    Bytes type5 = good;
    type5[11] = 5;
    // The smallest packet is 14 bytes, a header and a lone two-byte NUL. This one declares 13, so
    // not even an empty zone name fits.
    Bytes size13 = Cat({Header(13, 2, 9), {0}});
    // Size and byte count agree at 16, but the two units after the header are both letters. The
    // search for the NUL has to stop at the declared end.
    Bytes unterminated = Cat({Header(16, 2, 9), {'a', 0, 'b', 0}});
    Bytes oddTail = Cat({Header(15, 2, 9), {'a', 0, 0}}); // NUL would straddle the end
    // Declares about 2 GB while 14 bytes are at hand. The declared size has to be compared with
    // the available count before it is used to copy or scan.
    Bytes bigSize = Cat({Header(0x7FFFFFFF, 2, 9), U16("")});
    // The available count is kept apart from the vector's length, so the good packet can also be
    // offered with 17 of its 18 bytes.
    const Case cases[] = {
        {"good", good, 18, true},
        {"wrong magic", badMagic, 18, false},
        {"type 3 passes", type3, 18, true},
        {"type 5", type5, 18, false},
        {"size 13", size13, 13, false},
        {"zone name without NUL", unterminated, 16, false},
        {"NUL past the size", oddTail, 15, false},
        {"declared size beyond the bytes", good, 17, false},
        {"declared size of gigabytes", bigSize, 14, false},
    };
    for (const Case& c : cases)
    {
        // The last argument selects borrowing (false) or copying (true). Both ways must reach the
        // same verdict on the same bytes.
        CVRTPacket borrowed(c.bytes.data(), c.available, false);
        CVRTPacket copied(c.bytes.data(), c.available, true);
        EXPECT_EQ(borrowed.IsValid(), c.valid) << c.what;
        EXPECT_EQ(copied.IsValid(), c.valid) << c.what;
        if (!c.valid)
        {
            // A rejected packet exposes none of its input: the pointers are null and the data size
            // is 0, so a caller that skips IsValid does not get a half-checked block.
            EXPECT_EQ(copied.GetRawPacket(), nullptr);
            EXPECT_EQ(copied.GetData(), nullptr);
            EXPECT_EQ(copied.GetDataSize(), 0u);
            EXPECT_EQ(copied.GetFQGN(), nullptr);
        }
    }
    // The count of 100 is a false claim here; the null pointer has to be noticed before any byte
    // is read.
    CVRTPacket none(nullptr, 100, true);
    EXPECT_FALSE(none.IsValid());

    // A borrowed packet is a view; a copied one keeps its bytes.
    CVRTPacket borrowed(good.data(), static_cast<uint32_t>(good.size()), false);
    CVRTPacket copied(good.data(), static_cast<uint32_t>(good.size()), true);
    // Comparing pointers shows who holds the bytes. The borrowed packet points into the vector, so
    // the vector must outlive it, while the copy has storage of its own.
    EXPECT_EQ(borrowed.GetRawPacket(), good.data());
    EXPECT_NE(copied.GetRawPacket(), good.data());
    EXPECT_EQ(Data(copied), (Bytes{1, 2}));

    // An oddly placed block is copied so its zone name reads as aligned units.
    Bytes shifted = Cat({{0xEE}, good});
    // The vector's storage starts on an even address, so one byte further is odd, and char16_t
    // units must not be read directly from there. Borrowing is requested, yet the packet still has
    // to come out valid with a readable name.
    CVRTPacket odd(shifted.data() + 1, static_cast<uint32_t>(good.size()), false);
    ASSERT_TRUE(odd.IsValid());
    EXPECT_EQ(std::u16string(odd.GetFQGN()), u"a");
}

TEST(Packet, TypedFieldsRoundTripWithTheirEncodings)
{
    uint8_t buffer[256];
    // Each writer moves the cursor forward and lowers the room by the same number of bytes.
    // Because the two change together, the calls can be chained, and the sum after them checks
    // that they stayed in step.
    uint8_t* w = buffer;
    uint32_t room = sizeof(buffer);
    CVRTPacket::WriteByte(w, room, 0x81);
    CVRTPacket::WriteWord(w, room, 0x1234);
    CVRTPacket::WriteDWord(w, room, 0xDEADBEEF);
    CVRTPacket::WriteQWord(w, room, 0x0102030405060708ull);
    CVRTPacket::WriteR4(w, room, 1.5f);
    CVRTPacket::WriteR8(w, room, -2.25);
    CVRTPacket::WriteBool(w, room, true);
    CVRTPacket::WriteDateTime(w, room, 1204290300);
    CVRTPacket::WriteUnicodeString(w, room, u"hi");
    // A null string is written as a lone NUL, the same two bytes as an empty one, so the reader
    // gets length 0 and cannot tell the two apart.
    CVRTPacket::WriteUnicodeString(w, room, nullptr);
    CVRTPacket::WriteRaw(w, room, "xyz", 3);
    uint32_t used = static_cast<uint32_t>(w - buffer);
    EXPECT_EQ(room, sizeof(buffer) - used);

    // Spelling out the bytes fixes the wire format itself; a round trip alone would also pass if
    // writer and reader shared the same wrong order. The floats are IEEE 754 values, low byte
    // first: 1.5f is 0x3FC00000, sent as 00 00 C0 3F.
    Bytes expected = Cat({{0x81, 0x34, 0x12},
                          LE32(0xDEADBEEF),
                          LE64(0x0102030405060708ull),
                          {0x00, 0x00, 0xC0, 0x3F},                         // 1.5f
                          {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xC0}, // -2.25
                          {0x01},
                          LE64(1204290300),
                          U16("hi"),
                          {0, 0},
                          {'x', 'y', 'z'}});
    EXPECT_EQ(Bytes(buffer, buffer + used), expected);

    const uint8_t* r = buffer;
    uint32_t left = used;
    EXPECT_EQ(CVRTPacket::ReadByte(r, left), 0x81);
    EXPECT_EQ(CVRTPacket::ReadWord(r, left), 0x1234);
    EXPECT_EQ(CVRTPacket::ReadDWord(r, left), 0xDEADBEEFu);
    EXPECT_EQ(CVRTPacket::ReadQWord(r, left), 0x0102030405060708ull);
    EXPECT_EQ(CVRTPacket::ReadR4(r, left), 1.5f);
    EXPECT_EQ(CVRTPacket::ReadR8(r, left), -2.25);
    EXPECT_TRUE(CVRTPacket::ReadBool(r, left));
    EXPECT_EQ(CVRTPacket::ReadDateTime(r, left), 1204290300);
    // The string starts on an odd offset here: still read correctly.
    EXPECT_EQ(std::u16string(CVRTPacket::ReadUnicodeString(r, left, 100).GetString()), u"hi");
    EXPECT_EQ(CVRTPacket::ReadUnicodeString(r, left, 100).GetLength(), 0);
    // Only the three raw bytes "xyz" remain, which shows that each read took exactly as many bytes
    // as its writer put there.
    EXPECT_EQ(left, 3u);

    // A written bool is 0 or 1; any nonzero byte reads as true.
    const uint8_t seven = 7;
    const uint8_t* b = &seven;
    uint32_t one = 1;
    EXPECT_TRUE(CVRTPacket::ReadBool(b, one));
}

TEST(Packet, ReadingPastTheDataFailsWithoutMovingTheCursor)
{
    // Eight bytes hold "abc" with its NUL and eight plain bytes follow. The array is longer than
    // what most cases declare as left, so a reader must go by its count and not by what happens to
    // lie beyond.
    const uint8_t bytes[16] = {'a', 0, 'b', 0, 'c', 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    struct Case
    {
        const char* what;
        uint32_t left;
        // Each reader is wrapped to return int so that all of them fit one pointer type. The
        // returned value is not looked at; only the error code, the cursor and the count matter.
        int (*read)(const uint8_t*&, uint32_t&);
    };
    const Case cases[] = {
        {"byte", 0, [](const uint8_t*& c, uint32_t& l) { return int(CVRTPacket::ReadByte(c, l)); }},
        {"word", 1, [](const uint8_t*& c, uint32_t& l) { return int(CVRTPacket::ReadWord(c, l)); }},
        {"dword", 3, [](const uint8_t*& c, uint32_t& l) { return int(CVRTPacket::ReadDWord(c, l)); }},
        {"qword", 7, [](const uint8_t*& c, uint32_t& l) { return int(CVRTPacket::ReadQWord(c, l)); }},
        {"float", 3, [](const uint8_t*& c, uint32_t& l) { return int(CVRTPacket::ReadR4(c, l)); }},
        {"double with 4 left", 4, [](const uint8_t*& c, uint32_t& l) { return int(CVRTPacket::ReadR8(c, l)); }},
        {"double with 7 left", 7, [](const uint8_t*& c, uint32_t& l) { return int(CVRTPacket::ReadR8(c, l)); }},
        {"bool", 0, [](const uint8_t*& c, uint32_t& l) { return int(CVRTPacket::ReadBool(c, l)); }},
        {"date", 7, [](const uint8_t*& c, uint32_t& l) { return int(CVRTPacket::ReadDateTime(c, l)); }},
        {"string without NUL in the bytes left", 6,
         [](const uint8_t*& c, uint32_t& l) { return CVRTPacket::ReadUnicodeString(c, l, 100).GetLength(); }},
        {"string longer than its limit", 16,
         [](const uint8_t*& c, uint32_t& l) { return CVRTPacket::ReadUnicodeString(c, l, 2).GetLength(); }},
    };
    for (const Case& c : cases)
    {
        const uint8_t* cursor = bytes;
        uint32_t left = c.left;
        int code = 0;
        try
        {
            c.read(cursor, left);
        }
        catch (const CVRTException& e)
        {
            code = e.GetErrorCode();
        }
        // Besides the error code, the cursor and the count must be as before the call, so a caller
        // can catch the exception and still know its position.
        EXPECT_EQ(code, VRT_ERR_READ_PAST_END) << c.what;
        EXPECT_EQ(cursor, bytes) << c.what;
        EXPECT_EQ(left, c.left) << c.what;
    }
    // The string with exactly its limit of units reads.
    const uint8_t* cursor = bytes;
    uint32_t left = 16;
    // The limit counts units without the NUL, so 3 is just enough for "abc". The read takes 8
    // bytes, NUL included, and leaves 8 of the 16.
    EXPECT_EQ(CVRTPacket::ReadUnicodeString(cursor, left, 3).GetLength(), 3);
    EXPECT_EQ(left, 8u);

    // Four bytes are claimed, enough for the value, so the null cursor is the only thing wrong and
    // has an error code of its own.
    EXPECT_EQ(ErrorOf([] {
                  const uint8_t* none = nullptr;
                  uint32_t n = 4;
                  CVRTPacket::ReadDWord(none, n);
              }),
              VRT_ERR_NULL_ARGUMENT);
    EXPECT_EQ(ErrorOf([] {
                  uint8_t small[3];
                  uint8_t* w = small;
                  uint32_t n = 3;
                  CVRTPacket::WriteDWord(w, n, 1);
              }),
              VRT_ERR_READ_PAST_END)
        << "writers check their room too";
}

TEST(Packet, VariantsOfEveryTypeRoundTrip)
{
    // Ten slots, with an empty blob added at the end. Values set through the type and value fields
    // directly keep whatever length the variant already had, and the loop expects that length on
    // the wire unchanged.
    std::vector<VRTVARIANT> values(10);
    values[0].type = VRT_VT_EMPTY;
    values[1].type = VRT_VT_I1;
    values[1].value.i1 = -5;
    values[2].type = VRT_VT_I2;
    values[2].value.i2 = -300;
    values[3].SetInt32(-70000);
    values[4].type = VRT_VT_I8;
    values[4].value.i8 = -5000000000LL;
    values[5].type = VRT_VT_R4;
    values[5].value.r4 = 0.25f;
    values[6].type = VRT_VT_R8;
    values[6].value.r8 = 1e300;
    const uint8_t blob[4] = {9, 8, 7, 6};
    values[7].SetBlob(blob, 4);
    values[8].type = VRT_VT_BOOL;
    values[8].value.b = true;
    values[9].SetString(u"text");
    VRTVARIANT emptyBlob;
    emptyBlob.SetBlob(nullptr, 0);
    values.push_back(emptyBlob);

    for (const VRTVARIANT& v : values)
    {
        // Large enough for each value: the longest, "text", takes 4 bytes of type, 4 of length and
        // 10 of units with the NUL, 18 in all.
        uint8_t buffer[64];
        uint8_t* w = buffer;
        uint32_t room = sizeof(buffer);
        CVRTPacket::WriteVariant(w, room, v);
        uint32_t used = static_cast<uint32_t>(w - buffer);
        // VariantSize must predict exactly what WriteVariant emits, so a caller can use it to work
        // out a buffer size beforehand.
        EXPECT_EQ(used, CVRTPacket::VariantSize(v)) << v.type;
        EXPECT_EQ(Bytes(buffer, buffer + 4), LE32(v.type));
        EXPECT_EQ(Bytes(buffer + 4, buffer + 8), LE32(v.length));

        const uint8_t* r = buffer;
        uint32_t left = used;
        VRTVARIANT back = CVRTPacket::ReadVariant(r, left, 100);
        EXPECT_EQ(left, 0u) << v.type;
        EXPECT_EQ(back.type, v.type);
        EXPECT_EQ(back.length, v.length);
        EXPECT_EQ(back.GetDataSize(), v.GetDataSize()) << v.type;
        if (v.type == VRT_VT_BLOB)
        {
            // The variant read back must be marked as owning its bytes, and that holds for the
            // blob of length 0 too.
            EXPECT_TRUE(back.owned);
            EXPECT_EQ(memcmp(back.value.blob, v.value.blob, v.length), 0);
        }
        else if (v.type == VRT_VT_STRING)
        {
            EXPECT_TRUE(back.owned);
            EXPECT_EQ(std::u16string(back.value.string), u"text");
        }
        else
        {
            // The plain types are compared through the raw member, so one line covers them all,
            // and floating-point values have to match bit for bit.
            EXPECT_EQ(back.value.raw, v.value.raw) << v.type;
        }
    }

    // The golden form of a string variant: type, length as held, units and NUL.
    VRTVARIANT s;
    s.SetString(u"ab");
    uint8_t buffer[32];
    uint8_t* w = buffer;
    uint32_t room = sizeof(buffer);
    CVRTPacket::WriteVariant(w, room, s);
    // The type is 12 and the length 6, because the length of a string variant counts bytes and
    // includes the NUL: two letters and the NUL at 2 bytes each. The whole variant is 14 bytes.
    EXPECT_EQ(Bytes(buffer, w), Cat({LE32(12), LE32(6), U16("ab")}));
}

TEST(Packet, AVariantThatRunsPastTheDataLeavesTheCursor)
{
    // A blob that claims 4 GB, and one a byte short.
    Bytes huge = Cat({LE32(VRT_VT_BLOB), LE32(0xFFFFFFFF), {1, 2, 3}});
    Bytes short1 = Cat({LE32(VRT_VT_BLOB), LE32(4), {1, 2, 3}});
    Bytes noNul = Cat({LE32(VRT_VT_STRING), LE32(6), {'a', 0, 'b', 0}});
    // The later cases each stop at a different point: a string with no NUL in the bytes left, an
    // 8-byte value with 4 bytes present, and a type with no length after it.
    Bytes shortValue = Cat({LE32(VRT_VT_R8), LE32(8), {1, 2, 3, 4}});
    Bytes noLength = LE32(VRT_VT_I4);
    for (const Bytes* b : {&huge, &short1, &noNul, &shortValue, &noLength})
    {
        const uint8_t* cursor = b->data();
        uint32_t left = static_cast<uint32_t>(b->size());
        int code = 0;
        try
        {
            CVRTPacket::ReadVariant(cursor, left, 100);
        }
        catch (const CVRTException& e)
        {
            code = e.GetErrorCode();
        }
        EXPECT_EQ(code, VRT_ERR_READ_PAST_END);
        // By the time the value turns out too short, the type and perhaps the length have been
        // read. The cursor must still be at the start of the variant, so it may only move once the
        // whole variant has been read.
        EXPECT_EQ(cursor, b->data());
        EXPECT_EQ(left, b->size());
    }
}

TEST(Packet, Addresses)
{
    const uint8_t loopback[4] = {127, 0, 0, 1};
    CVRTAddress ip(VRT_ADDRESS_IPV4, loopback);
    CVRTAddress name(VRT_ADDRESS_HOSTNAME, u"host.example");
    uint8_t buffer[64];
    uint8_t* w = buffer;
    uint32_t room = sizeof(buffer);
    CVRTPacket::WriteAddress(w, room, ip);
    CVRTPacket::WriteAddress(w, room, name);
    // An address is one kind byte and then a value whose form depends on it: kind 0 has four raw
    // octets, kind 2 a UTF-16 string with its NUL. No length is sent, so the reader finds the end
    // from the kind.
    EXPECT_EQ(Bytes(buffer, w), Cat({{0, 127, 0, 0, 1}, {2}, U16("host.example")}));

    const uint8_t* r = buffer;
    uint32_t left = static_cast<uint32_t>(w - buffer);
    CVRTAddress backIp = CVRTPacket::ReadAddress(r, left, 260);
    CVRTAddress backName = CVRTPacket::ReadAddress(r, left, 260);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(backIp.GetKind(), VRT_ADDRESS_IPV4);
    EXPECT_EQ(memcmp(backIp.GetValue(), loopback, 4), 0);
    EXPECT_EQ(backName.GetKind(), VRT_ADDRESS_HOSTNAME);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(backName.GetValue())), u"host.example");

    for (uint8_t kind : {uint8_t(1), uint8_t(4)})
    {
        // Sixteen bytes follow the kind, so there is plenty to read and the refusal has to come
        // from the kind itself. The error is therefore VRT_ERR_BAD_VALUE and not the one for
        // running out of data.
        Bytes bad = Cat({{kind}, Bytes(16, 0)});
        const uint8_t* cursor = bad.data();
        uint32_t n = static_cast<uint32_t>(bad.size());
        int code = 0;
        try
        {
            CVRTPacket::ReadAddress(cursor, n, 260);
        }
        catch (const CVRTException& e)
        {
            code = e.GetErrorCode();
        }
        EXPECT_EQ(code, VRT_ERR_BAD_VALUE);
        EXPECT_EQ(cursor, bad.data());
    }
    // Kind 0 promises four octets and only two follow.
    Bytes cut = {0, 127, 0};
    const uint8_t* cursor = cut.data();
    uint32_t n = 3;
    EXPECT_THROW(CVRTPacket::ReadAddress(cursor, n, 260), CVRTException);
    EXPECT_EQ(cursor, cut.data());
}

TEST(Packet, TasksByPurpose)
{
    // Starts at 0, so purposes not named below are expected to map to no task: 0 to 3, 18, and 36
    // to 39. Each nonzero entry is a single bit.
    std::vector<uint32_t> expected(40, 0);
    for (uint32_t p = 4; p <= 9; ++p)
        expected[p] = 0x01;
    // Purpose 29, the content catalogue, belongs with the download group although its number lies
    // among the report purposes, which is why neither group can be written as a plain range.
    for (uint32_t p : {19u, 20u, 21u, 22u, 23u, 29u})
        expected[p] = 0x02;
    for (uint32_t p = 10; p <= 17; ++p)
        expected[p] = 0x04;
    expected[24] = 0x10;
    for (uint32_t p = 25; p <= 27; ++p)
        expected[p] = 0x20;
    for (uint32_t p : {28u, 30u, 31u, 32u, 33u, 34u, 35u})
        expected[p] = 0x40;
    for (uint32_t p = 0; p < 40; ++p)
        EXPECT_EQ(vrtGetTasksByPurpose(p), expected[p]) << p;
    // The largest purpose a 24-bit field can hold, far outside the known values, must give 0 as
    // well.
    EXPECT_EQ(vrtGetTasksByPurpose(0xFFFFFF), 0u);
}

TEST(Requests, DataHoldsExactlyTheFieldsInOrder)
{
    const CVRTString home(u"home");
    // Owns the packet returned by a builder, so the packets are freed when the list goes away,
    // even if an assertion leaves the test early.
    struct Case
    {
        const char* what;
        std::unique_ptr<CVRTPacket> packet;
        uint32_t purpose;
        Bytes data;
    };
    VRTVARIANT level;
    level.SetInt32(3);
    _VRT_AUTHORITY_RECORD record;
    record.lifetime = 600;
    record.zoneId = 77; // ignored by the server in a request, sent as given
    const uint8_t ip[4] = {10, 0, 0, 2};
    const uint8_t user[2] = {0xAB, 0xCD};

    std::vector<Case> cases;
    auto add = [&](const char* what, CVRTPacket* p, uint32_t purpose, Bytes data) {
        // Takes ownership of the packet. Case is movable but not copyable because of its
        // unique_ptr, so entries are pushed one at a time; an initializer list would need copies.
        cases.push_back(Case{what, std::unique_ptr<CVRTPacket>(p), purpose, std::move(data)});
    };
    add("login", vrtBuildLoginRequest(home, CVRTString(u"bob"), CVRTString(u"pw"), nullptr, 0), 2,
        Cat({U16("bob"), U16("pw")}));
    add("login with user data", vrtBuildLoginRequest(home, CVRTString(u"a"), CVRTString(), user, 2), 2,
        Cat({U16("a"), U16(""), {0xAB, 0xCD}}));
    // Only the lifetime and zone id are set by this test; the other record values are expected
    // without being set here. The bytes 79 4F are port 20345 (0x4F79), low byte first. After the
    // record come the address and then the user data behind a 32-bit count.
    add("host game", vrtBuildHostGameRequest(home, record, CVRTAddress(VRT_ADDRESS_IPV4, ip), user, 2), 4,
        Cat({{1, 0, 1}, LE32(600), LE32(0), LE32(1), LE32(77), {0x79, 0x4F}, {0, 10, 0, 0, 2}, LE32(2), {0xAB, 0xCD}}));
    // Here the user data has no count in front and simply runs to the end of the packet. One of
    // the two bytes is passed, so only AB may appear.
    add("host pulse", vrtBuildHostPulseRequest(home, 5, 1, user, 1), 5, Cat({LE32(5), LE32(1), {0xAB}}));
    add("stop hosting", vrtBuildStopHostingRequest(home, 9), 7, LE32(9));
    add("list zones", vrtBuildListZonesRequest(CVRTString(u"*."), 1), 9, LE32(1));
    add("join chat", vrtBuildJoinChatRequest(home, CVRTString(u"nick"), CVRTString(u"")), 10,
        Cat({U16("nick"), U16("")}));
    add("join channel", vrtBuildJoinChannelRequest(home, CVRTString(u"c")), 12, U16("c"));
    add("leave channel", vrtBuildLeaveChannelRequest(home, CVRTString(u"c")), 13, U16("c"));
    add("chat user property", vrtBuildChatUserPropertyRequest(home, CVRTString(u"lvl"), level), 14,
        Cat({U16("lvl"), LE32(4), LE32(4), LE32(3)}));
    add("list channels", vrtBuildListChannelsRequest(home), 15, LE32(1));
    add("list members", vrtBuildListChannelMembersRequest(home, CVRTString(u"c")), 16, Cat({LE32(1), U16("c")}));
    add("channel message", vrtBuildChannelMessageRequest(home, CVRTString(u"c"), CVRTString(u"hi")), 17,
        Cat({U16("c"), U16("hi")}));
    add("start download", vrtBuildStartDownloadRequest(home, 32768, 65536, 0, CVRTString(u"file:\\\\a")), 19,
        Cat({LE64(32768), LE64(65536), LE32(0), U16("file:\\\\a")}));
    add("console login", vrtBuildConsoleLoginRequest(home), 25, {});
    add("console logout", vrtBuildConsoleLogoutRequest(home, 3), 26, LE32(3));
    // The command text travels as a string variant, so type 12 and byte length 6 come before the
    // units. The other texts in this list are bare strings.
    add("console command", vrtBuildConsoleCommandRequest(home, 3, CVRTString(u"ls")), 27,
        Cat({LE32(3), LE32(12), LE32(6), U16("ls")}));
    // The report goes out as the given 4 bytes, neither widened to UTF-16 nor ended with a NUL.
    add("submit report", vrtBuildSubmitErrorReportRequest(home, "<x/>", 4), 28, {'<', 'x', '/', '>'});
    add("catalogue", vrtBuildContentCatalogueRequest(home), 29, {});
    add("query reports", vrtBuildQueryErrorReportsRequest(home, 0x1F, CVRTString(u"m")), 30,
        Cat({LE32(0x1F), U16("m")}));
    add("report modules", vrtBuildReportModulesRequest(home, 8), 33, LE32(8));
    add("report stack", vrtBuildReportCallStackRequest(home, 8), 34, LE32(8));
    add("report registers", vrtBuildReportRegistersRequest(home, 8), 35, LE32(8));

    for (const Case& c : cases)
    {
        // A fatal check, because the lines after it dereference the packet.
        ASSERT_TRUE(c.packet && c.packet->IsValid()) << c.what;
        EXPECT_EQ(c.packet->GetType(), VRT_PACKET_REQUEST) << c.what;
        EXPECT_EQ(c.packet->GetPurpose(), c.purpose) << c.what;
        EXPECT_EQ(Data(*c.packet), c.data) << c.what;
        // Ties the total to its parts: for the first login that is 12 header bytes, 10 for "home"
        // with its NUL and 14 of data, 36 in all.
        EXPECT_EQ(c.packet->GetPacketSize(), 12u + 2u * (wcslen16(c.packet->GetFQGN()) + 1u) + c.data.size()) << c.what;
    }
    // A login with no user data is 2 x (name + password length) + 4 bytes.
    EXPECT_EQ(cases[0].packet->GetDataSize(), 2u * (3 + 2) + 4);
    EXPECT_EQ(std::u16string(cases[0].packet->GetFQGN()), u"home");

    // The authority record reads back field by field.
    const uint8_t* r = cases[2].packet->GetData();
    uint32_t left = cases[2].packet->GetDataSize();
    _VRT_AUTHORITY_RECORD back = vrtReadAuthorityRecord(r, left);
    EXPECT_EQ(back.authority, 1);
    EXPECT_EQ(back.protocol, 1);
    EXPECT_EQ(back.lifetime, 600u);
    EXPECT_EQ(back.tasks, 1u);
    EXPECT_EQ(back.zoneId, 77u);
    EXPECT_EQ(back.port, 20345);
    // The record takes 21 bytes. The 11 left over are the address (5), the user data count (4) and
    // the user data (2), and the reader must not touch them.
    EXPECT_EQ(left, cases[2].packet->GetDataSize() - 21u);
}
