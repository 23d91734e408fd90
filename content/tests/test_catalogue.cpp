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
    // A number alone does not identify a resource: 105 is both a MESH and a font, 151 both a
    // SURFACE and a TEXT. The checks therefore pair each id with the type and kinds of its group.
    std::vector<std::uint32_t> ids;
};

// Returns the same static object on each call, so iterators taken from separate calls to begin()
// and end() belong to one vector and can be compared.
const std::vector<Group>& CoreGroups()
{
    // The groups hold 32 + 49 + 3 + 3 + 25 + 17 = 129 ids. Adding or removing one means changing
    // the three literal 129s in the first test as well.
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
    // Covers 16 of the 49 picture ids. For the others no exact format is fixed, and any of the
    // four kinds their group allows is accepted.
    static const std::map<std::uint32_t, std::string> kinds = {{103, "BMP"}, {114, "BMP"}, {131, "JPEG"}, {132, "JPEG"},
                                                               {147, "PNG"}, {224, "PNG"}, {227, "PNG"},  {235, "PNG"},
                                                               {246, "PNG"}, {247, "PNG"}, {259, "JPEG"}, {275, "PNG"},
                                                               {278, "PNG"}, {280, "PNG"}, {281, "PNG"},  {299, "PNG"}};
    return kinds;
}

// Compares whole words, not substrings: "PNG" is found in "BMP JPEG PNG GIF", while "MP" is not,
// although it occurs inside "BMP".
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
    // GoogleTest constructs a new fixture for each test, so each one reads the catalogue itself
    // and no test sees another's rows.
    std::vector<CatalogueEntry> rows = ReadCatalogueRows();

    // Returns copies in catalogue order. A module without rows gives an empty vector, so a loop
    // over the result simply does not run.
    std::vector<CatalogueEntry> Of(const std::string& module) const
    {
        std::vector<CatalogueEntry> out;
        std::copy_if(rows.begin(), rows.end(), std::back_inserter(out),
                     [&](const CatalogueEntry& e) { return e.module == module; });
        return out;
    }
};

// Compares in both directions. The loop rejects rows that no group accounts for, the set
// comparison finds listed ids that have no row, and the row count finds rows that occur twice.
TEST_F(CatalogueTest, CoreHoldsExactlyTheLoadedResourcesWithTheirKinds)
{
    const std::vector<CatalogueEntry> core = Of("tumblemgr");
    std::set<Key> expected, listed;
    std::size_t total = 0;
    for (const Group& g : CoreGroups())
    {
        // Counts ids as written, repeats included, while the set below merges equal keys. An id
        // entered twice in a group would give a total of 129 with only 128 keys.
        total += g.ids.size();
        for (std::uint32_t id : g.ids)
            expected.emplace(g.type, g.kinds, id);
    }
    EXPECT_EQ(total, 129u);
    EXPECT_EQ(expected.size(), 129u) << "the list itself holds a duplicate";
    for (const CatalogueEntry& e : core)
    {
        // Type, kind and id must all match within one group. SURFACE occurs in two groups, so a
        // font with id 105 passes over the picture group and is found in the font group.
        const auto group = std::find_if(CoreGroups().begin(), CoreGroups().end(), [&](const Group& g) {
            return e.type == g.type && KindIn(e.kind, g.kinds) &&
                   std::find(g.ids.begin(), g.ids.end(), e.id) != g.ids.end();
        });
        // Has to be an ASSERT: the next statement dereferences the iterator, which must not be
        // end().
        ASSERT_NE(group, CoreGroups().end()) << e.Name() << " (" << e.kind << ") is not loaded as such";
        // The key takes the group's whole kind list instead of the row's own kind. JPEG row 131
        // becomes (SURFACE, "BMP JPEG PNG GIF", 131), which is exactly the key built for the
        // expected set.
        listed.emplace(group->type, group->kinds, e.id);
    }
    // A repeated row disappears in the set, so only this count of the raw rows shows it.
    EXPECT_EQ(core.size(), 129u);
    EXPECT_EQ(listed, expected);
}

TEST_F(CatalogueTest, SurfaceImagesHaveTheFormatTheirCallSitePasses)
{
    for (const CatalogueEntry& e : Of("tumblemgr"))
    {
        // Fonts share the SURFACE type with the pictures but are neither in the kind table nor
        // held to the texture rule here.
        if (e.type != "SURFACE" || e.kind == "font")
            continue;
        // An id missing from the table skips the exact kind check and still has to pass the pow2
        // rule below.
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

// Checks the stockbars bitmaps as a complete set. For the other modules it only looks up
// particular rows, so further rows there do not fail this test.
TEST_F(CatalogueTest, OtherModulesHoldTheirNumbers)
{
    // Written in no numerical order, which does not matter: both sides of the later comparison are
    // sets.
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
            // 40 header bytes plus 32 x 32 x 3 = 3072 pixel bytes make 3112. The rule is held as
            // text, hence the quoted number.
            EXPECT_EQ(e.Rule("bytes"), "3112") << e.Name();
        }
        // Once the mesh is found the flag stays true, whatever rows follow.
        bulb = bulb || (e.type == "MESH" && e.id == 218 && e.kind == "model");
    }
    EXPECT_EQ(bitmaps, buttons);
    EXPECT_TRUE(bulb) << "stockbars MESH 218";

    // Types are strings even when they look like numbers. In these tables "2" goes with DIB, "12"
    // with CUR, "14" with ICO and "23" with HTML.
    const std::vector<std::tuple<std::string, std::string, std::uint32_t, std::string>> singles = {
        {"zelogl", "SET", 103, "font"}, {"editor", "MATERIAL", 235, "font"}, {"editor", "MESH", 355, "model"},
        {"editor", "2", 321, "DIB"},    {"editor", "14", 353, "ICO"},        {"editor", "23", 417, "HTML"},
        {"txchronobar", "2", 1, "DIB"}, {"txchronobar", "12", 201, "CUR"}};
    for (const auto& [module, type, id, kind] : singles)
    {
        // Kind is left out of the search, so a row with the wrong kind is reported as a kind
        // mismatch and not as a missing row.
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

// The editor's numbers and its plug-ins', by the form their loaders take: each a row of its module
// with its kind, packed at the size its user needs (read from the packed bytes' own headers: the
// info header of a bitmap, the directory entry and image header of a cursor or icon).
TEST_F(CatalogueTest, EditorNumbersArePackedInTheirFormsAndSizes)
{
    // Each line of the table gives one expectation for a list of ids. Ids that differ in size or
    // byte count need a line of their own, and a zero switches the matching check off.
    const struct
    {
        const char* module;
        const char* type;
        std::vector<std::uint32_t> ids;
        const char* kind;
        int width, height; // 0: any
        std::size_t bytes; // 0: any
    } groups[] = {
        // SetCursor 2 to 14, in that order (233 is also the preview windows' cursor); the handle
        // zones, joint steps, links, pick modes and the time bar's warp cursor.
        {"editor", "12", {210, 233, 162, 221, 176, 161, 160, 171, 175, 104, 177, 326, 475}, "CUR", 32, 32, 0},
        {"editor",
         "12",
         {250, 251, 260, 261, 262, 263, 333, 334, 335, 479, 480, 481, 524, 525, 526, 527},
         "CUR",
         32,
         32,
         0},
        {"editor", "12", {428, 429, 440, 466, 478}, "CUR", 32, 32, 0},
        {"txchronobar", "12", {201}, "CUR", 32, 32, 0},
        // The frame, the viewport button, the property grid, the start-up links, the validation
        // marks and help button, the sound list's buttons, the physics dialog's mode buttons.
        {"editor", "14", {128, 353, 484, 268, 439, 494, 495, 522, 523, 238, 239, 498, 499, 500, 501}, "ICO", 32, 32, 0},
        // Toolbar pictures: 40-byte header and 32 x 32 x 3 pixel bytes.
        {"stockbars",
         "2",
         {108, 116, 121, 123, 124, 125, 126, 133, 135, 146, 154, 156, 162, 170, 197, 200, 203, 204, 205, 206, 207,
          208, 209, 213, 215, 216, 217, 219, 220, 221, 222, 223, 224, 225, 226, 227, 229, 230, 232, 238, 239},
         "DIB",
         32,
         32,
         3112},
        {"editor", "2", {197, 278, 477, 279, 281, 280, 463, 134}, "DIB", 32, 32, 3112},
        {"editor", "2", {321}, "DIB", 160, 15, 0},     // ten 16 x 15 images
        {"editor", "2", {164, 343}, "DIB", 28, 14, 0}, // two 14 x 14 images each, magenta keyed
        {"editor", "2", {400}, "DIB", 13, 13, 0},
        {"editor", "2", {405}, "DIB", 64, 16, 0},
        {"editor", "2", {401}, "DIB", 430, 172, 0},
        {"editor", "2", {438}, "DIB", 640, 137, 0},
        {"editor",
         "2",
         {311, 313, 315, 427, 389, 391, 481, 519, 490, 491, 492, 435, 511, 512, 513, 514, 515},
         "DIB",
         64,
         64,
         0},
        {"editor", "2", {407, 413, 468, 485}, "DIB", 0, 0, 0},
        {"txchronobar", "2", {1}, "DIB", 16, 16, 0},
        {"editor", "23", {417}, "HTML", 0, 0, 0},
        {"editor", "MATERIAL", {235}, "font", 0, 0, 0},
        {"editor", "MESH", {355}, "model", 0, 0, 0},
        {"stockbars", "MESH", {218}, "model", 0, 0, 0},
    };
    for (const auto& g : groups)
        for (std::uint32_t id : g.ids)
        {
            // Names the row in every failure below, since most of the checks carry no name
            // themselves.
            SCOPED_TRACE(std::string(g.module) + " " + g.type + " " + std::to_string(id));
            const auto found = std::find_if(rows.begin(), rows.end(), [&](const CatalogueEntry& e) {
                return e.module == g.module && e.type == g.type && e.id == id;
            });
            // A failed ASSERT leaves the whole test, not just this id, so the ids after it go
            // unchecked in that run.
            ASSERT_NE(found, rows.end());
            EXPECT_EQ(found->kind, g.kind);
            EXPECT_EQ(found->status, "final");
            const auto b = Packed(*found);
            ASSERT_FALSE(b.empty());
            if (g.bytes != 0)
            {
                EXPECT_EQ(b.size(), g.bytes);
            }
            // Only the bitmap and the cursor or icon branches fill these in. HTML, font and model
            // lines have width 0 in the table, so the zeros are never compared.
            int width = 0, height = 0;
            if (std::string(g.kind) == "DIB")
            {
                // The reads below reach byte 15 of the header, so the length has to be established
                // first.
                ASSERT_GE(b.size(), 40u);
                // The first field of an info header is its own size, 40. A bitmap file would begin
                // with its 14-byte file header instead.
                EXPECT_EQ(LE32(b, 0), 40u) << "a bare info header";
                EXPECT_EQ(LE16(b, 14), 24) << "24 bits a pixel";
                width = int(LE32(b, 4));
                height = int(LE32(b, 8));
            }
            else if (std::string(g.kind) == "CUR" || std::string(g.kind) == "ICO")
            {
                // 22 is the 6-byte directory header plus one 16-byte entry, and 40 is the info
                // header of the image itself.
                ASSERT_GE(b.size(), 22u + 40u);
                // The type word of the directory is 2 for cursors and 1 for icons.
                EXPECT_EQ(LE16(b, 2), std::string(g.kind) == "CUR" ? 2 : 1);
                EXPECT_EQ(LE16(b, 4), 1) << "one image";
                // The image offset lies 12 bytes into the entry, and the entry starts at byte 6: 6
                // + 12 = 18.
                const std::uint32_t at = LE32(b, 18);
                // The offset comes from the data itself, so it is checked before anything is read
                // through it.
                ASSERT_LE(at + 40, b.size());
                EXPECT_EQ(LE16(b, at + 14), 32) << "32 bits a pixel, with alpha";
                width = int(LE32(b, at + 4));
                // The height stored in a cursor or icon image counts the colour rows and the mask
                // rows together: a 32-pixel image stores 64, halved here to 32.
                height = int(LE32(b, at + 8)) / 2;
            }
            else if (std::string(g.kind) == "HTML")
            {
                // Copied into a string so that the markers can be searched for as text.
                const std::string text(b.begin(), b.end());
                for (const char* marker : {"<!-- Editor_Name -->", "<!-- Editor_ShapeList_Begin -->",
                                           "<!-- Editor_Shape_Triangles -->", "<!-- Editor_ShadowList_End -->"})
                    EXPECT_NE(text.find(marker), std::string::npos) << marker;
                EXPECT_LT(text.find("<!-- Editor_ShapeList_Begin -->"), text.find("<!-- Editor_ShadowList_Begin -->"))
                    << "the shape list comes first";
            }
            if (g.width != 0)
            {
                EXPECT_EQ(width, g.width);
                EXPECT_EQ(height, g.height);
            }
        }
}

// Works from both sides: each row must have packed bytes, and each module's table must hold as
// many entries as the module has rows, so an additional packed entry shows as a count difference.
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
        // The pointer is dereferenced on the next line, so a missing table has to stop the test
        // here.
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
        // The only condition that can fail this test is a status other than these two words; the
        // number of placeholders never does.
        ASSERT_TRUE(e.status == "placeholder" || e.status == "final") << e.Name();
        if (e.status != "placeholder")
            continue;
        ++placeholders;
        std::cout << "placeholder: " << e.Name() << " (" << e.kind << ")\n";
    }
    std::cout << placeholders << " of " << rows.size() << " resources are placeholders\n";
}

} // namespace
