// The level's preview picture: a small scene's pixels at known places (floor, shapes and dominoes
// painted by height, parrots' marks, a domino too thin to cover a pixel), the framing, refused
// scenes, the same pixels wherever the scene stands, and the preview material as it is saved with
// a level and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "CxImage.h"
#include "TxBasicDominoSet.h"
#include "TxLevelFile.h"
#include "TxMaterial.h"
#include "TxPreviewRaster.h"
#include "level_file_fixture.h"
#include "zelGUID.h"
#include "zelVMaterial.h"
#include "zelVTexture.h"

namespace
{

constexpr TxPreviewColour kFloor{90, 140, 90};
constexpr TxPreviewColour kCrate{200, 40, 40};
constexpr TxPreviewColour kPillar{150, 150, 150};
constexpr TxPreviewColour kDomino{30, 60, 220};
constexpr TxPreviewColour kTopDomino{240, 240, 240};
constexpr TxPreviewColour kParrot{250, 220, 0};
constexpr TxPreviewColour kParrotRing{83, 73, 0};
constexpr TxPreviewColour kBackground{24, 26, 32};

TxPreviewBox Box(float x, float y, float z, std::array<float, 3> lower, std::array<float, 3> upper,
                 TxPreviewColour colour)
{
    TxPreviewBox box;
    box.matrix[12] = x;
    box.matrix[13] = y;
    box.matrix[14] = z;
    box.lower = lower;
    box.upper = upper;
    box.colour = colour;
    return box;
}

// A 10 x 10 floor centred on the origin, so that one unit is 24 pixels and x = 0 is pixel 128:
// a crate with a domino standing on it, a pillar taller than the domino beside it, a domino
// turned a quarter about y, and a parrot.
TxPreviewScene SmallScene()
{
    TxPreviewScene scene;
    scene.floors.push_back(TxPreviewFloor{-5, -5, 5, 5, kFloor});
    scene.shapes.push_back(Box(-3, 0, -3, {-1, 0, -1}, {1, 1, 1}, kCrate));
    scene.shapes.push_back(Box(-3, 0, 3, {-0.5f, 0, -0.5f}, {0.5f, 4, 0.5f}, kPillar));
    scene.dominoes.push_back(Box(-3, 0, 3, {-0.5f, 0, -0.1f}, {0.5f, 2, 0.1f}, kDomino));
    TxPreviewBox turned = Box(3, 0, 3, {-0.5f, 0, -0.1f}, {0.5f, 2, 0.1f}, kDomino);
    // Rows are the turned axes: local x along -z, local z along +x.
    turned.matrix[0] = 0;
    turned.matrix[2] = -1;
    turned.matrix[8] = 1;
    turned.matrix[10] = 0;
    scene.dominoes.push_back(turned);
    scene.dominoes.push_back(Box(-3, 1, -3, {-0.5f, 0, -0.1f}, {0.5f, 2, 0.1f}, kTopDomino));
    scene.parrots.push_back(TxPreviewPoint{3, 1, -3, kParrot});
    return scene;
}

TxPreviewColour PixelAt(const std::vector<std::uint8_t>& rgba, int column, int row)
{
    const std::size_t at = (std::size_t(row) * kTxPreviewSide + std::size_t(column)) * 4;
    return TxPreviewColour{rgba[at], rgba[at + 1], rgba[at + 2]};
}

std::string Text(const TxPreviewColour& c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

std::size_t CountColour(const std::vector<std::uint8_t>& rgba, const TxPreviewColour& colour)
{
    std::size_t count = 0;
    for (std::size_t at = 0; at < rgba.size(); at += 4)
        if (rgba[at] == colour.r && rgba[at + 1] == colour.g && rgba[at + 2] == colour.b)
            ++count;
    return count;
}

// FNV-1a over the picture.
std::uint64_t Digest(const std::vector<std::uint8_t>& bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (std::uint8_t byte : bytes)
        hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

TEST(PreviewRaster, ASmallScenesPixelsAreWhereItsObjectsStand)
{
    std::vector<std::uint8_t> rgba;
    ASSERT_TRUE(TxRasterisePreview(SmallScene(), rgba));
    ASSERT_EQ(kTxPreviewBytes, rgba.size());

    struct Probe
    {
        int column, row;
        TxPreviewColour colour;
        const char* what;
    };
    const Probe probes[] = {
        {0, 0, kBackground, "the margin, outside the floor"},
        {7, 128, kBackground, "the last pixel left of the floor's edge at pixel 8"},
        {8, 128, kFloor, "the floor's first pixel"},
        {247, 247, kFloor, "the floor's last pixel"},
        {248, 247, kBackground, "past the floor's far edge"},
        {40, 40, kCrate, "the crate, x and z from -4 to -2 (pixels 32 to 80)"},
        {56, 57, kTopDomino, "the domino standing on the crate, painted over it"},
        {56, 62, kCrate, "the crate beside the domino on it"},
        {56, 200, kPillar, "the pillar, taller than the domino in it"},
        {200, 200, kDomino, "the turned domino, x from 2.9 to 3.1, z from 2.5 to 3.5"},
        {200, 189, kDomino, "the turned domino's far end (z 2.5 is pixel 188)"},
        {196, 200, kFloor, "beside the turned domino: it is thin across x"},
        {200, 186, kFloor, "past the turned domino's far end"},
        {200, 56, kParrot, "the parrot at x 3, z -3"},
        {203, 56, kParrotRing, "the ring around the parrot's mark"},
        {205, 56, kFloor, "past the parrot's ring"},
    };
    for (const Probe& probe : probes)
    {
        const TxPreviewColour got = PixelAt(rgba, probe.column, probe.row);
        EXPECT_EQ(Text(probe.colour), Text(got)) << probe.what << " at " << probe.column << ", " << probe.row;
    }
    for (std::size_t at = 3; at < rgba.size(); at += 4)
        ASSERT_EQ(255, rgba[at]) << "the picture is opaque";
}

// The pixels are a function of the scene alone: drawn again they are the same, the same scene
// moved anywhere in the level gives the same picture, and the picture of this scene is the one
// every build has drawn (a change of arithmetic or order shows here).
TEST(PreviewRaster, TheSameSceneGivesTheSamePixelsWhereverItStands)
{
    std::vector<std::uint8_t> first, second, moved;
    ASSERT_TRUE(TxRasterisePreview(SmallScene(), first));
    ASSERT_TRUE(TxRasterisePreview(SmallScene(), second));
    EXPECT_TRUE(first == second);

    // Exactly representable shifts, far from the origin.
    const float dx = 70000.5f, dy = -12.25f, dz = -300000.0f;
    TxPreviewScene far = SmallScene();
    for (TxPreviewFloor& floor : far.floors)
    {
        floor.matrix[12] += dx;
        floor.matrix[13] += dy;
        floor.matrix[14] += dz;
    }
    for (auto* boxes : {&far.shapes, &far.dominoes})
        for (TxPreviewBox& box : *boxes)
        {
            box.matrix[12] += dx;
            box.matrix[13] += dy;
            box.matrix[14] += dz;
        }
    for (TxPreviewPoint& parrot : far.parrots)
    {
        parrot.x += dx;
        parrot.y += dy;
        parrot.z += dz;
    }
    ASSERT_TRUE(TxRasterisePreview(far, moved));
    EXPECT_TRUE(first == moved);

    EXPECT_EQ(0xc478619836eb395dull, Digest(first)) << std::hex << Digest(first);
}

// Framing: the larger span fills the picture less its margins, centred; a level a thousand units
// wide still shows a domino a fifth of a unit thick, a turned floor lies turned, and a lone parrot
// is not blown up.
TEST(PreviewRaster, FramingKeepsEveryObjectInViewAndVisible)
{
    TxPreviewScene wide;
    wide.floors.push_back(TxPreviewFloor{0, 0, 1000, 40, kFloor});
    wide.dominoes.push_back(Box(500.3f, 0, 20.1f, {-0.5f, 0, -0.1f}, {0.5f, 2, 0.1f}, kDomino));
    std::vector<std::uint8_t> rgba;
    ASSERT_TRUE(TxRasterisePreview(wide, rgba));
    EXPECT_EQ(1u, CountColour(rgba, kDomino));
    // 1000 units over 240 pixels; 40 deep, centred on row 128: rows 123 to 132.
    EXPECT_EQ(Text(kFloor), Text(PixelAt(rgba, 8, 123)));
    EXPECT_EQ(Text(kFloor), Text(PixelAt(rgba, 247, 132)));
    EXPECT_EQ(Text(kBackground), Text(PixelAt(rgba, 128, 122)));
    EXPECT_EQ(Text(kBackground), Text(PixelAt(rgba, 128, 133)));

    // A 4 x 2 floor turned a quarter about y lies 2 wide and 4 deep: 60 pixels a unit.
    TxPreviewScene turned;
    turned.floors.push_back(TxPreviewFloor{-2, -1, 2, 1, kFloor});
    turned.floors[0].matrix = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    ASSERT_TRUE(TxRasterisePreview(turned, rgba));
    EXPECT_EQ(Text(kFloor), Text(PixelAt(rgba, 128, 8)));
    EXPECT_EQ(Text(kFloor), Text(PixelAt(rgba, 68, 247)));
    EXPECT_EQ(Text(kBackground), Text(PixelAt(rgba, 66, 128)));
    EXPECT_EQ(Text(kBackground), Text(PixelAt(rgba, 188, 128)));

    TxPreviewScene lone;
    lone.parrots.push_back(TxPreviewPoint{-7.5f, 3, 2, kParrot});
    ASSERT_TRUE(TxRasterisePreview(lone, rgba));
    EXPECT_EQ(Text(kParrot), Text(PixelAt(rgba, 128, 128)));
    // A radius of three pixels, not a picture-wide blot.
    EXPECT_EQ(Text(kBackground), Text(PixelAt(rgba, 128, 140)));
    EXPECT_LT(CountColour(rgba, kParrot), 40u);
}

// A scene with nothing to show or a value the rasteriser cannot take in range draws the
// background alone and says so.
TEST(PreviewRaster, ScenesWithNothingToShowOrValuesOutOfRangeAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        void (*spoil)(TxPreviewScene&, float nan, float infinity);
    };
    const Case cases[] = {
        {"an empty scene", [](TxPreviewScene& s, float, float) { s = TxPreviewScene(); }},
        {"a domino's matrix with NaN", [](TxPreviewScene& s, float n, float) { s.dominoes[0].matrix[5] = n; }},
        {"a shape's corner at infinity", [](TxPreviewScene& s, float, float i) { s.shapes[1].upper[1] = i; }},
        {"a parrot past the largest coordinate", [](TxPreviewScene& s, float, float) { s.parrots[0].x = 2.0e6f; }},
        {"a floor at minus infinity", [](TxPreviewScene& s, float, float i) { s.floors[0].minZ = -i; }},
        {"a matrix axis scaled past its limit",
         [](TxPreviewScene& s, float, float) { s.shapes[0].matrix[0] = 1.0e4f; }},
        {"a position past the largest coordinate",
         [](TxPreviewScene& s, float, float) { s.dominoes[1].matrix[14] = -3.0e6f; }},
    };
    for (const Case& c : cases)
    {
        TxPreviewScene scene = SmallScene();
        c.spoil(scene, nan, infinity);
        std::vector<std::uint8_t> rgba(5, 1);
        EXPECT_FALSE(TxRasterisePreview(scene, rgba)) << c.what;
        ASSERT_EQ(kTxPreviewBytes, rgba.size()) << c.what;
        EXPECT_EQ(std::size_t(kTxPreviewSide) * kTxPreviewSide, CountColour(rgba, kBackground)) << c.what;
    }
}

// The preview material under the headless video driver, installed for the core.
class PreviewMaterial : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TumbleMgr_Init();
        TumbleMgr_AddConsole(console.Get());
        load = FindLoad();
        ASSERT_NE(nullptr, load);
    }
    void TearDown() override { TumbleMgr_Destroy(); }

    // A picture whose every pixel tells where it is.
    static std::vector<std::uint8_t> Gradient(std::uint8_t blue)
    {
        std::vector<std::uint8_t> rgba(kTxPreviewBytes);
        for (int row = 0; row < kTxPreviewSide; ++row)
            for (int column = 0; column < kTxPreviewSide; ++column)
            {
                std::uint8_t* pixel = &rgba[(std::size_t(row) * kTxPreviewSide + std::size_t(column)) * 4];
                pixel[0] = std::uint8_t(column);
                pixel[1] = std::uint8_t(row);
                pixel[2] = blue;
                pixel[3] = 255;
            }
        return rgba;
    }

    // The level saved by the core's writer with the material as its preview.
    std::vector<std::uint8_t> SavedLevel(CTxMaterial* preview)
    {
        auto* level = static_cast<CTxBasicDominoSet*>(load(nullptr, 0, nullptr, 0));
        EXPECT_NE(nullptr, level);
        if (level == nullptr)
            return {};
        level->SetPreviewThumbnail(preview);
        CTxMemoryStream stream(0);
        EXPECT_EQ(0, TxSaveDominoSet(level, &stream));
        const auto* bytes = static_cast<const std::uint8_t*>(stream.GetBasePointer());
        std::vector<std::uint8_t> out(bytes, bytes + stream.GetTotalBytesProcessed());
        TumbleMgr_DestroyObject(level);
        return out;
    }

    LevelConsole console;
    HeadlessVideo headless;
    LoadFunction load = nullptr;
};

// The material holds the picture as its one texture, the right way up, and comes back whole from
// a saved level; the same picture saves as the same bytes (its GUID follows the pixels, its date is
// fixed), another picture gets another GUID.
TEST_F(PreviewMaterial, ThePictureIsSavedWithTheLevelAndReadBackTheRightWayUp)
{
    const std::vector<std::uint8_t> picture = Gradient(77);
    CTxMaterial* material = TxMakePreviewMaterial(picture);
    ASSERT_NE(nullptr, material);
    CZelVMaterial* engineMaterial = material->GetInternalData();
    ASSERT_NE(nullptr, engineMaterial);
    ASSERT_EQ(1u, engineMaterial->GetTextureCount());
    EXPECT_EQ(256u, engineMaterial->GetTexture(0)->GetWidth());
    EXPECT_EQ(256u, engineMaterial->GetTexture(0)->GetHeight());
    const zelGUID guid = engineMaterial->GetGUID();
    EXPECT_TRUE(zelIsValidGUID(&guid));

    CTxMaterial* again = TxMakePreviewMaterial(picture);
    CTxMaterial* other = TxMakePreviewMaterial(Gradient(78));
    ASSERT_NE(nullptr, again);
    ASSERT_NE(nullptr, other);
    EXPECT_EQ(0, std::memcmp(&guid, &again->GetInternalData()->GetGUID(), sizeof guid));
    EXPECT_NE(0, std::memcmp(&guid, &other->GetInternalData()->GetGUID(), sizeof guid));

    const std::vector<std::uint8_t> saved = SavedLevel(material);
    ASSERT_FALSE(saved.empty());
    EXPECT_TRUE(saved == SavedLevel(again));
    EXPECT_FALSE(saved == SavedLevel(other));
    material->Release();
    again->Release();
    other->Release();

    CTxMemoryStream stream(saved.data(), static_cast<ZELDWORD>(saved.size()), 0);
    auto* read = static_cast<CTxBasicDominoSet*>(load(&stream, static_cast<ZELDWORD>(saved.size()), nullptr, 0));
    ASSERT_NE(nullptr, read) << console.Dump();
    ASSERT_NE(nullptr, read->GetPreviewThumbnail());
    CZelVMaterial* back = read->GetPreviewThumbnail()->GetInternalData();
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(0, std::memcmp(&guid, &back->GetGUID(), sizeof guid));
    ASSERT_NE(nullptr, back->GetTexture(0));
    const CxImage* image = back->GetTexture(0)->GetImage();
    ASSERT_NE(nullptr, image);
    int wrong = 0;
    for (int row = 0; row < kTxPreviewSide; ++row)
        for (int column = 0; column < kTxPreviewSide; ++column)
        {
            std::uint8_t r, g, b, a;
            // The image's row 0 is the picture's bottom row.
            image->GetPixelColor(std::uint32_t(column), std::uint32_t(kTxPreviewSide - 1 - row), r, g, b, a);
            if (r != column || g != row || b != 77 || a != 255)
                ++wrong;
        }
    EXPECT_EQ(0, wrong);
    TumbleMgr_DestroyObject(read);
}

TEST_F(PreviewMaterial, APictureOfTheWrongSizeOrNoEngineMakesNoMaterial)
{
    EXPECT_EQ(nullptr, TxMakePreviewMaterial({}));
    EXPECT_EQ(nullptr, TxMakePreviewMaterial(std::vector<std::uint8_t>(kTxPreviewBytes - 4, 0)));
    EXPECT_EQ(nullptr, TxMakePreviewMaterial(std::vector<std::uint8_t>(kTxPreviewBytes + 4, 0)));

    TumbleMgr_SetVideoModule(nullptr);
    EXPECT_EQ(nullptr, TxMakePreviewMaterial(Gradient(0)));
    TumbleMgr_SetVideoModule(headless.video);
}

} // namespace
