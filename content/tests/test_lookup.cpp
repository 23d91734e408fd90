// Lookups in the packed tables: type names without regard to case, ids by their low 16 bits,
// types kept apart, and nothing for what a table does not hold.
#include <cstring>

#include "content_test_support.h"

namespace
{

// Checks lookups in resource tables linked into the program, mostly by comparing data pointers: an
// equal pointer shows that two spellings reach the same entry, not merely equal bytes. A missing
// resource shows as an empty result. Core supplies the table for the tests that use fixed names
// and ids; the last test instead walks six tables and checks their order and that each entry is
// found at its own bytes.
const TxResourceTable& Core()
{
    return g_txResources_tumblemgr;
}

TEST(ResourceLookup, TypeNamesMatchWithoutRegardToCase)
{
    const auto upper = TxFindResource(Core(), "SURFACE", 103);
    ASSERT_FALSE(upper.empty());
    for (const char* type : {"Surface", "surface", "SURFACE", "sUrFaCe"})
    {
        const auto found = TxFindResource(Core(), type, 103);
        EXPECT_EQ(found.data(), upper.data()) << type;
        EXPECT_EQ(found.size(), upper.size()) << type;
    }
}

TEST(ResourceLookup, OnlyTheLowSixteenBitsOfTheIdCount)
{
    const auto plain = TxFindResource(Core(), "MESH", 105);
    ASSERT_FALSE(plain.empty());
    // 0x69 is 105, so 0x10069 and 0xFFFF0069 both reduce to 105, while 0x10000 reduces to 0, an id
    // with no MESH entry.
    EXPECT_EQ(TxFindResource(Core(), "MESH", 0x10069).data(), plain.data());
    EXPECT_EQ(TxFindResource(Core(), "MESH", 0xFFFF0069u).data(), plain.data());
    EXPECT_TRUE(TxFindResource(Core(), "MESH", 0x10000).empty());
}

TEST(ResourceLookup, SameNumberOfDifferentTypesStayApart)
{
    const struct
    {
        const char* a;
        const char* b;
        std::uint32_t id;
    } pairs[] = {{"TEXT", "SURFACE", 151}, {"MESH", "TEXT", 168}, {"SURFACE", "MESH", 105}, {"PNG", "SURFACE", 302}};
    for (const auto& p : pairs)
    {
        const auto a = TxFindResource(Core(), p.a, p.id);
        const auto b = TxFindResource(Core(), p.b, p.id);
        ASSERT_FALSE(a.empty()) << p.a << " " << p.id;
        // 302 is in the list to show an absence: its PNG must exist and its SURFACE must not, so
        // the pointer comparison is skipped.
        if (std::strcmp(p.b, "SURFACE") == 0 && p.id == 302)
        {
            EXPECT_TRUE(b.empty()) << "302 is a PNG resource only";
            continue;
        }
        ASSERT_FALSE(b.empty()) << p.b << " " << p.id;
        EXPECT_NE(a.data(), b.data()) << p.id;
    }
    // The text is Lua, the picture a PNG: the two really are different resources.
    const auto text = TxFindResource(Core(), "TEXT", 151);
    const auto picture = TxFindResource(Core(), "SURFACE", 151);
    EXPECT_EQ(std::string(text.begin(), text.begin() + 2), "--");
    EXPECT_EQ(picture[1], 'P');
}

TEST(ResourceLookup, BitmapsAnswerToTheNumericType)
{
    const auto numeric = TxFindResource(Core(), TX_RESOURCE_BITMAP, 204);
    ASSERT_FALSE(numeric.empty());
    // A hash sign before digits spells a numeric type as text, as in the Windows resource
    // functions, so TX_RESOURCE_BITMAP and #2 must meet at one entry.
    EXPECT_EQ(TxFindResource(Core(), "#2", 204).data(), numeric.data());
    EXPECT_TRUE(TxFindResource(Core(), "2", 204).empty()) << "a name is not a number";
    EXPECT_TRUE(TxFindResource(Core(), "BITMAP", 204).empty());
}

TEST(ResourceLookup, UnknownPairsAnswerNothing)
{
    // MES and MESHES would match MESH if only a prefix were compared, and a null type must give an
    // empty result like the others.
    const struct
    {
        const char* type;
        std::uint32_t id;
    } missing[] = {{"MESH", 106}, {"SURFACE", 0}, {"TEXT", 105}, {"PNG", 147},  {"MESHES", 105},
                   {"MES", 105},  {"", 105},      {"#3", 204},   {nullptr, 105}};
    for (const auto& m : missing)
        EXPECT_TRUE(TxFindResource(Core(), m.type, m.id).empty()) << (m.type ? m.type : "(null)") << " " << m.id;
    const std::string longName(1000, 'M');
    EXPECT_TRUE(TxFindResource(Core(), longName.c_str(), 105).empty());
    const TxResourceTable empty{nullptr, 0};
    EXPECT_TRUE(TxFindResource(empty, "MESH", 105).empty());
}

TEST(ResourceLookup, EveryTableIsSortedAsTheSearchExpects)
{
    for (const char* module : {"editor", "stdpack", "stockbars", "tumblemgr", "txchronobar", "zelogl"})
    {
        const TxResourceTable& table = *TableOf(module);
        for (std::size_t i = 1; i < table.count; ++i)
        {
            // An equal type needs a strictly larger id, so a duplicate pair fails: MESH 105, MESH
            // 168, SURFACE 103 is in order.
            const int order = std::strcmp(table.entries[i - 1].type, table.entries[i].type);
            EXPECT_TRUE(order < 0 || (order == 0 && table.entries[i - 1].id < table.entries[i].id))
                << module << " entry " << i;
        }
        // Each entry is found through the lookup at its own bytes.
        for (std::size_t i = 0; i < table.count; ++i)
            EXPECT_EQ(TxFindResource(table, table.entries[i].type, table.entries[i].id).data(), table.entries[i].bytes);
    }
}

} // namespace
