// GUIDs: text form, validity, order and generation.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "zelGUID.h"

// Checks the GUID helpers through their text form, zero test, generator and comparison operators,
// and that a null pointer gives an empty string or 0.
TEST(Guid, TextFormOfKnownBytes)
{
    zelGUID guid;
    unsigned char bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<unsigned char>(i);
    std::memcpy(&guid, bytes, 16);
    // The first three fields are little-endian integers, so bytes 00 01 02 03 print as 03020100,
    // while the last eight bytes keep their order.
    EXPECT_STREQ(zelFormatGUID(&guid).GetString(), "{03020100-0504-0706-0809-0a0b0c0d0e0f}");
    EXPECT_EQ(zelFormatGUID(&guid).GetLength(), 38);
    EXPECT_STREQ(zelFormatGUID(nullptr).GetString(), "");
}

TEST(Guid, ZeroIsTheOnlyInvalidValue)
{
    zelGUID guid;
    // Starts from all ones so that zeroing has something to change.
    std::memset(&guid, 0xFF, sizeof(guid));
    zelZeroGUID(&guid);
    EXPECT_EQ(zelIsValidGUID(&guid), 0);
    guid.Data4[7] = 1;
    EXPECT_EQ(zelIsValidGUID(&guid), 1);
    EXPECT_EQ(zelIsValidGUID(nullptr), 0);
    zelZeroGUID(nullptr);
}

TEST(Guid, GeneratedValuesAreValidRandomAndDistinct)
{
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i)
    {
        zelGUID guid;
        ASSERT_EQ(zelGenerateGUID(&guid), 1);
        EXPECT_EQ(zelIsValidGUID(&guid), 1);
        EXPECT_EQ(guid.Data3 >> 12, 4);        // version 4: random
        EXPECT_EQ(guid.Data4[0] & 0xC0, 0x80); // standard variant
        seen.insert(zelFormatGUID(&guid).GetString());
    }
    EXPECT_EQ(seen.size(), 200u);
    EXPECT_EQ(zelGenerateGUID(nullptr), 0);
}

TEST(Guid, OrderFollowsTheStoredBytes)
{
    zelGUID a{};
    zelGUID b{};
    // Only the last byte differs, so the comparison has to reach it.
    b.Data4[7] = 1;
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(a != b);
    b.Data4[7] = 0;
    EXPECT_TRUE(a == b);
}
