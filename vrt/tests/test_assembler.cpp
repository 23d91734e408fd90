// Cutting packets out of a byte stream.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vrt.h"

namespace
{

typedef std::vector<uint8_t> Bytes;

struct Seen
{
    uint8_t type;
    uint32_t purpose;
    std::u16string zone;
    Bytes data;
    bool operator==(const Seen& o) const
    {
        return type == o.type && purpose == o.purpose && zone == o.zone && data == o.data;
    }
};

void Collect(CVRTPacket& packet, void* user)
{
    // The packet is a view that dies with the call: copy what is kept.
    static_cast<std::vector<Seen>*>(user)->push_back(
        Seen{packet.GetType(), packet.GetPurpose(), packet.GetFQGN(),
             Bytes(packet.GetData(), packet.GetData() + packet.GetDataSize())});
}

Bytes Make(uint8_t type, uint32_t purpose, const char16_t* zone, const Bytes& data)
{
    CVRTPacket packet(type, purpose, CVRTString(zone), static_cast<uint32_t>(data.size()), data.data());
    return Bytes(packet.GetRawPacket(), packet.GetRawPacket() + packet.GetPacketSize());
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace

TEST(Assembler, GarbageTwoPacketsAndABytewiseSplitYieldThePacketsInOrder)
{
    Bytes first = Make(1, 2, u"home", {1, 2, 3});
    Bytes second = Make(2, 24, u"", {});
    Bytes third = Make(4, 19, u"'my.game'.home", {0x15, 0, 0, 0});
    // Garbage that even starts like a header: the magic followed by a size out of range,
    // then the magic with a good size and a type of 5.
    Bytes garbage = {0xFF, 0x00, 0x54, 0x52, 0x56, 0x00, 0x00, 0x00, 0x00, 0x54, 0x52, 0x56,
                     0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x54};
    std::vector<Seen> seen;
    CVRTPacketAssembler assembler;
    ASSERT_TRUE(assembler.Feed(garbage.data(), static_cast<uint32_t>(garbage.size()), &Collect, &seen));
    EXPECT_TRUE(seen.empty());

    Bytes two = Cat({first, second});
    ASSERT_TRUE(assembler.Feed(two.data(), static_cast<uint32_t>(two.size()), &Collect, &seen));
    ASSERT_EQ(seen.size(), 2u);

    for (size_t i = 0; i < third.size(); ++i)
    {
        ASSERT_TRUE(assembler.Feed(&third[i], 1, &Collect, &seen));
        EXPECT_EQ(seen.size(), i + 1 == third.size() ? 3u : 2u) << "delivered before its last byte: " << i;
    }
    std::vector<Seen> expected = {
        {1, 2, u"home", {1, 2, 3}},
        {2, 24, u"", {}},
        {4, 19, u"'my.game'.home", {0x15, 0, 0, 0}},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(assembler.HasPartialPacket());
}

TEST(Assembler, PacketsAfterAnOddNumberOfGarbageBytesReadCorrectly)
{
    Bytes packet = Make(2, 29, u"zone", {'c', 0, 0, 0});
    std::vector<Seen> seen;
    CVRTPacketAssembler assembler;
    for (int skew = 1; skew <= 3; ++skew)
    {
        Bytes stream = Cat({Bytes(skew, 0xAA), packet, Bytes(skew, 0x55), packet});
        ASSERT_TRUE(assembler.Feed(stream.data(), static_cast<uint32_t>(stream.size()), &Collect, &seen));
    }
    ASSERT_EQ(seen.size(), 6u);
    for (const Seen& s : seen)
        EXPECT_EQ(s.zone, u"zone");
}

TEST(Assembler, AnInvalidBodyIsSkippedAndTheStreamGoesOn)
{
    // A header that passes the framing but whose zone name has no NUL.
    Bytes broken = {0x00, 0x54, 0x52, 0x56, 16, 0, 0, 0, 2, 0, 0, 2, 'a', 0, 'b', 0};
    Bytes good = Make(2, 9, u"z", {7});
    Bytes stream = Cat({broken, good});
    std::vector<Seen> seen;
    CVRTPacketAssembler assembler;
    ASSERT_TRUE(assembler.Feed(stream.data(), static_cast<uint32_t>(stream.size()), &Collect, &seen));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].purpose, 9u);
}

TEST(Assembler, AHugeDeclaredLengthNeverMakesItWaitOrGrow)
{
    // Magic, then a size of 4 GB - 1: dropped at once, the real packet behind it arrives.
    Bytes lying = {0x00, 0x54, 0x52, 0x56, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 1};
    Bytes good = Make(1, 24, u"", {1});
    Bytes stream = Cat({lying, good});
    std::vector<Seen> seen;
    CVRTPacketAssembler assembler;
    ASSERT_TRUE(assembler.Feed(stream.data(), static_cast<uint32_t>(stream.size()), &Collect, &seen));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_LE(assembler.GetCapacity(), 64u);

    // A largest packet arrives whole; a flood of 1 MB of noise keeps the buffer bounded.
    Bytes biggest = Make(2, 21, u"", Bytes(65536 - 14, 0x5A));
    ASSERT_TRUE(assembler.Feed(biggest.data(), static_cast<uint32_t>(biggest.size()), &Collect, &seen));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].data.size(), 65536u - 14u);
    Bytes noise(1 << 20, 0x00);
    for (size_t i = 0; i < noise.size(); i += 4)
        memcpy(&noise[i], "\x00TRV", 4); // the magic again and again, each with a bad size
    ASSERT_TRUE(assembler.Feed(noise.data(), static_cast<uint32_t>(noise.size()), &Collect, &seen));
    EXPECT_LE(assembler.GetCapacity(), 2u * 65536u);
    EXPECT_LT(assembler.GetHeldBytes(), 65536u);
    ASSERT_TRUE(assembler.Feed(good.data(), static_cast<uint32_t>(good.size()), &Collect, &seen));
    // The noise's tail may be taken for the start of a header; the stream recovers on the
    // packet after it at the latest.
    ASSERT_TRUE(assembler.Feed(good.data(), static_cast<uint32_t>(good.size()), &Collect, &seen));
    EXPECT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.back().purpose, 24u);
}

TEST(Assembler, ResetForgetsAPartialPacket)
{
    Bytes packet = Make(2, 9, u"z", {7});
    std::vector<Seen> seen;
    CVRTPacketAssembler assembler;
    ASSERT_TRUE(assembler.Feed(packet.data(), 10, &Collect, &seen));
    EXPECT_TRUE(assembler.HasPartialPacket());
    assembler.Reset();
    EXPECT_FALSE(assembler.HasPartialPacket());
    ASSERT_TRUE(assembler.Feed(packet.data(), static_cast<uint32_t>(packet.size()), &Collect, &seen));
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_TRUE(assembler.Feed(nullptr, 5, &Collect, &seen));
}
