// The catalogue against the resource numbers the code loads, and every row packed.
#include <algorithm>
#include <iostream>
#include <set>
#include <tuple>

#include "content_test_support.h"

namespace
{

using Key = std::tuple<std::string, std::string, std::uint32_t>; // type, kind group, id

// The game core's resources, by type and content, as its loaders use them.
struct Group
{
    const char* type;
    const char* kinds; // kinds allowed for the group, space-separated
    std::vector<std::uint32_t> ids;
};

const std::vector<Group>& CoreGroups()
{
    static const std::vector<Group> groups = {
        {"MESH", "model FBX 3DS", {105, 107, 168, 188, 191, 192, 193, 304, 305, 194, 202, 208, 209, 211, 212, 213,
                                   214, 217, 225, 236, 248, 249, 250, 251, 252, 254, 255, 256, 257, 258, 260, 272}},
        {"SURFACE", "BMP JPEG PNG GIF", {103, 114, 131, 132, 147, 151, 224, 227, 228, 230, 235, 237, 238,
                                         239, 240, 241, 242, 243, 245, 246, 247, 248, 259, 261, 262, 263,
                                         264, 266, 267, 268, 269, 270, 275, 278, 280, 281, 282, 283, 284,
                                         285, 286, 287, 288, 289, 290, 291, 292, 294, 299}},
        {"SURFACE", "font", {105, 148, 186}},
        {"PNG", "PNG", {301, 302, 303}},
        {"2", "DIB", {133, 164, 141, 154, 155, 156, 157, 158, 159, 160, 161, 172, 174,
                      216, 185, 276, 189, 190, 203, 204, 205, 220, 222, 273, 274}},
        {"TEXT", "TEXT", {165, 166, 167, 142, 151, 168, 184, 196, 199, 223, 229, 231, 232, 293, 295, 296, 297}},
    };
    return groups;
}

// Kinds fixed by the call sites: the type each material load passes. The interface skin (224)
// keeps its GIF material name but is a PNG: the image library recognises GIF and does not decode it.
const std::map<std::uint32_t, std::string>& SurfaceKinds()
{
    static const std::map<std::uint32_t, std::string> kinds = {{103, "BMP"}, {114, "BMP"}, {131, "JPEG"}, {132, "JPEG"},
                                                               {147, "PNG"}, {224, "PNG"}, {227, "PNG"},  {235, "PNG"},
                                                               {246, "PNG"}, {247, "PNG"}, {259, "JPEG"}, {275, "PNG"},
                                                               {278, "PNG"}, {280, "PNG"}, {281, "PNG"},  {299, "PNG"}};
    return kinds;
}

bool KindIn(const std::string& kind, const std::string& kinds)
{
    std::istringstream in(kinds);
    for (std::string k; in >> k;)
        if (k == kind)
            return true;
    return false;
}

class CatalogueTest : public ::testing::Test
{
protected:
    std::vector<CatalogueEntry> rows = ReadCatalogueRows();

    std::vector<CatalogueEntry> Of(const std::string& module) const
    {
        std::vector<CatalogueEntry> out;
        std::copy_if(rows.begin(), rows.end(), std::back_inserter(out),
                     [&](const CatalogueEntry& e) { return e.module == module; });
        return out;
    }
};

TEST_F(CatalogueTest, CoreHoldsExactlyTheLoadedResourcesWithTheirKinds)
{
    const std::vector<CatalogueEntry> core = Of("tumblemgr");
    std::set<Key> expected, listed;
    std::size_t total = 0;
    for (const Group& g : CoreGroups())
    {
        total += g.ids.size();
        for (std::uint32_t id : g.ids)
            expected.emplace(g.type, g.kinds, id);
    }
    EXPECT_EQ(total, 129u);
    EXPECT_EQ(expected.size(), 129u) << "the list itself holds a duplicate";
    for (const CatalogueEntry& e : core)
    {
        const auto group = std::find_if(CoreGroups().begin(), CoreGroups().end(), [&](const Group& g) {
            return e.type == g.type && KindIn(e.kind, g.kinds) &&
                   std::find(g.ids.begin(), g.ids.end(), e.id) != g.ids.end();
        });
        ASSERT_NE(group, CoreGroups().end()) << e.Name() << " (" << e.kind << ") is not loaded as such";
        listed.emplace(group->type, group->kinds, e.id);
    }
    EXPECT_EQ(core.size(), 129u);
    EXPECT_EQ(listed, expected);
}

TEST_F(CatalogueTest, SurfaceImagesHaveTheFormatTheirCallSitePasses)
{
    for (const CatalogueEntry& e : Of("tumblemgr"))
    {
        if (e.type != "SURFACE" || e.kind == "font")
            continue;
        const auto fixed = SurfaceKinds().find(e.id);
        if (fixed != SurfaceKinds().end())
        {
            EXPECT_EQ(e.kind, fixed->second) << e.Name();
        }
        EXPECT_EQ(e.Rule("pow2"), "1") << e.Name() << " is a texture";
    }
    for (const CatalogueEntry& e : Of("tumblemgr"))
        if (e.type == "2" || e.type == "PNG")
        {
            EXPECT_EQ(e.Rule("pow2"), "1") << e.Name();
        }
}

TEST_F(CatalogueTest, OtherModulesHoldTheirNumbers)
{
    const std::set<std::uint32_t> buttons = {162, 205, 123, 124, 126, 108, 229, 116, 156, 146, 154, 170, 121, 213,
                                             203, 221, 220, 222, 223, 219, 216, 230, 209, 206, 207, 208, 125, 197,
                                             215, 204, 224, 225, 226, 227, 238, 239, 232, 135, 133, 200, 217};
    std::set<std::uint32_t> bitmaps;
    bool bulb = false;
    for (const CatalogueEntry& e : Of("stockbars"))
    {
        if (e.type == "2")
        {
            bitmaps.insert(e.id);
            EXPECT_EQ(e.Rule("bytes"), "3112") << e.Name();
        }
        bulb = bulb || (e.type == "MESH" && e.id == 218 && e.kind == "model");
    }
    EXPECT_EQ(bitmaps, buttons);
    EXPECT_TRUE(bulb) << "stockbars MESH 218";

    const std::vector<std::tuple<std::string, std::string, std::uint32_t, std::string>> singles = {
        {"zelogl", "SET", 103, "font"}, {"editor", "MATERIAL", 235, "font"}, {"editor", "MESH", 355, "model"},
        {"editor", "2", 321, "DIB"},    {"editor", "14", 353, "ICO"},        {"editor", "23", 417, "HTML"},
        {"txchronobar", "2", 1, "DIB"}, {"txchronobar", "12", 201, "CUR"}};
    for (const auto& [module, type, id, kind] : singles)
    {
        const auto found = std::find_if(rows.begin(), rows.end(), [&](const CatalogueEntry& e) {
            return e.module == module && e.type == type && e.id == id;
        });
        ASSERT_NE(found, rows.end()) << module << " " << type << " " << id;
        EXPECT_EQ(found->kind, kind) << found->Name();
    }
    for (std::uint32_t cursor : {250, 251, 260, 261, 262, 263, 333, 334, 335, 479, 480, 481, 524, 525, 526, 527})
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                                [&](const CatalogueEntry& e) {
                                    return e.module == "editor" && e.type == "12" && e.id == cursor && e.kind == "CUR";
                                }))
            << "editor cursor " << cursor;
}

TEST_F(CatalogueTest, EveryRowIsPackedAndNothingElse)
{
    std::map<std::string, std::size_t> perModule;
    for (const CatalogueEntry& e : rows)
    {
        EXPECT_FALSE(Packed(e).empty()) << e.Name() << " is not packed";
        ++perModule[e.module];
    }
    for (const auto& [module, count] : perModule)
    {
        ASSERT_NE(TableOf(module), nullptr) << module;
        EXPECT_EQ(TableOf(module)->count, count) << module;
    }
}

// Not a check: the list of resources still standing in for their real content, printed so that
// each test run shows what is left.
TEST_F(CatalogueTest, ListsThePlaceholders)
{
    std::size_t placeholders = 0;
    for (const CatalogueEntry& e : rows)
    {
        ASSERT_TRUE(e.status == "placeholder" || e.status == "final") << e.Name();
        if (e.status != "placeholder")
            continue;
        ++placeholders;
        std::cout << "placeholder: " << e.Name() << " (" << e.kind << ")\n";
    }
    std::cout << placeholders << " of " << rows.size() << " resources are placeholders\n";
}

} // namespace
