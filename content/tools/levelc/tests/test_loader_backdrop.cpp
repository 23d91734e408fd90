// The loader's backdrop Data/loader.set as the loading screen reads it: with no template set and no
// flags, before any content pack is loaded. It must carry its own materials, hold dominoes and a
// checkpoint (a set without either is refused as a level), be lit, and its first checkpoint,
// turned into the loader's view, must show the whole spiral.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CxImage.h"
#include "TxCheckpoint.h"
#include "TxDominoSet.h"
#include "TxLight.h"
#include "TxMatrix.h"
#include "TxVariant.h"
#include "TxWorldObjectIterator.h"
#include "level_file_fixture.h"
#include "zelVEnvNode.h"
#include "zelVLight.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVTexture.h"

namespace
{

constexpr std::uint32_t kLevelRoot = 0x80000100;
constexpr std::uint32_t kLinkedFile = 0x800000FF;
constexpr std::uint32_t kMaterialByGuid = 0x8000012A;
constexpr std::uint32_t kMaterialByName = 0x80000129;
constexpr std::uint32_t kMaterial = 0xC0000120;
constexpr std::uint32_t kHintDomino = 1;
constexpr std::uint32_t kHintLight = 0x20;

// The loader's projection: 45 degrees of height, near 1, far 10000; 4:3 is the narrowest window
// the game opens.
constexpr float kFieldOfView = 45.0f;
constexpr float kNear = 1.0f;
constexpr float kFar = 10000.0f;
constexpr float kAspect = 4.0f / 3.0f;
// How far from the spiral's middle a light still hangs over the table.
constexpr float kTableReach = 60.0f;

std::vector<std::uint8_t> ReadBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint32_t Word(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// The tags of the root record's children: each record is its total size, its tag, its name
// with a NUL, a type byte, then its data.
std::vector<std::uint32_t> RootChildTags(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint32_t> tags;
    const auto header = [&](std::size_t at) -> std::size_t {
        std::size_t name = at + 8;
        while (name < bytes.size() && bytes[name] != 0)
            ++name;
        return name + 2 - at;
    };
    if (bytes.size() < 10 || Word(bytes, 4) != kLevelRoot || Word(bytes, 0) != bytes.size())
        return tags;
    for (std::size_t at = header(0); at + 10 <= bytes.size();)
    {
        const std::uint32_t size = Word(bytes, at);
        if (size < 10 || at + size > bytes.size())
            return {};
        tags.push_back(Word(bytes, at + 4));
        at += size;
    }
    return tags;
}

// A point through a row-vector matrix.
VTriple Apply(const float m[16], const VTriple& p)
{
    return VTriple{p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                   p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}

class LoaderBackdrop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TumbleMgr_Init();
        TumbleMgr_AddConsole(console.Get());
        bytes = ReadBytes(LOADER_SET);
        ASSERT_FALSE(bytes.empty()) << LOADER_SET;
        LoadFunction load = FindLoad();
        ASSERT_NE(nullptr, load);
        CTxMemoryStream stream(bytes.data(), static_cast<ZELDWORD>(bytes.size()), 0);
        level = dynamic_cast<CDominoSet*>(load(&stream, static_cast<ZELDWORD>(bytes.size()), nullptr, 0));
        ASSERT_NE(nullptr, level) << console.Dump();
    }
    void TearDown() override
    {
        if (level != nullptr)
            TumbleMgr_DestroyObject(level);
        TumbleMgr_Destroy();
    }

    LevelConsole console;
    HeadlessVideo headless;
    std::vector<std::uint8_t> bytes;
    CDominoSet* level = nullptr;
};

// Without a pack a reference to one would find nothing: the file links no other file, names no
// material by GUID or name, and holds the materials themselves, each with its picture.
TEST_F(LoaderBackdrop, LoadsWithoutThePackFromTheMaterialsItCarries)
{
    const std::vector<std::uint32_t> tags = RootChildTags(bytes);
    ASSERT_FALSE(tags.empty());
    int embedded = 0;
    for (std::uint32_t tag : tags)
    {
        EXPECT_NE(kLinkedFile, tag);
        EXPECT_NE(kMaterialByGuid, tag);
        EXPECT_NE(kMaterialByName, tag);
        embedded += tag == kMaterial ? 1 : 0;
    }
    EXPECT_GE(embedded, 2) << "the table and the floor at least";
    EXPECT_EQ(0, console.Count(TX_MSG_ERROR, "")) << console.Dump();

    ASSERT_EQ(std::size_t(embedded), level->GetMaterialMap().size());
    for (const auto& [guid, material] : level->GetMaterialMap())
    {
        ASSERT_NE(nullptr, material);
        const CZelVTexture* texture = material->GetTexture(0);
        ASSERT_NE(nullptr, texture) << material->GetName();
        EXPECT_GT(texture->GetWidth(), 0u) << material->GetName();
        EXPECT_NE(nullptr, texture->GetImage()) << material->GetName();
    }
}

// About sixty dominoes and one checkpoint; the loader's view built from that checkpoint as the
// loader builds it (its orientation with the first and third rows' axes negated, inverted) has
// every corner of every domino in front of the camera and inside the 45-degree frustum at 4:3,
// the spiral spans a good part of the picture, the camera looks down on it from above, and light
// falls on every domino's top.
TEST_F(LoaderBackdrop, ItsCheckpointSeesTheWholeLitSpiral)
{
    EXPECT_EQ(1u, level->GetCheckpointCount());
    const ZELDWORD dominoes = level->GetAllDominoCount();
    EXPECT_GE(dominoes, 50u);
    EXPECT_LE(dominoes, 70u);

    CTxWorldObjectIterator walk;
    CTxWorldObject* checkpoint = level->GetFirstObject(TX_HINT_CHECKPOINT, walk);
    ASSERT_NE(nullptr, checkpoint);
    const CTxVariant* stored = checkpoint->GetProperty("Checkpoint Orientation");
    ASSERT_NE(nullptr, stored);
    ASSERT_EQ(64u, stored->GetLength());
    float orientation[16];
    std::memcpy(orientation, stored->GetRecord().value.pVal, sizeof orientation);
    for (int i : {0, 1, 2, 8, 9, 10})
        orientation[i] = -orientation[i];
    float view[16];
    MatInvert(orientation, view);
    const VTriple eye{orientation[12], orientation[13], orientation[14]};

    const float slope = std::tan(kFieldOfView * 0.5f * 3.14159265f / 180.0f);
    float leftmost = 1, rightmost = -1, lowest = 1, highest = -1;
    float highestTop = -kFar;
    int seen = 0;
    CTxWorldObjectIterator dominoWalk;
    for (CTxWorldObject* domino = level->GetFirstObject(kHintDomino, dominoWalk); domino != nullptr;
         domino = level->GetNextObject(dominoWalk))
    {
        if (domino->GetHint() != kHintDomino)
            continue;
        ++seen;
        const auto* piece = dynamic_cast<CTxDomino*>(domino);
        ASSERT_NE(nullptr, piece);
        const std::string name = "domino " + std::to_string(piece->GetID());
        VTriple minimum{}, maximum{};
        domino->GetBounds(minimum, maximum);
        ASSERT_LT(minimum.x, maximum.x) << name;
        EXPECT_GT(eye.y, maximum.y) << name << ": the camera looks down on it";
        highestTop = std::fmax(highestTop, maximum.y);
        for (int corner = 0; corner < 8; ++corner)
        {
            const VTriple p{corner & 1 ? maximum.x : minimum.x, corner & 2 ? maximum.y : minimum.y,
                            corner & 4 ? maximum.z : minimum.z};
            const VTriple v = Apply(view, p);
            const float depth = -v.z;
            ASSERT_GT(depth, kNear) << name << ": in front of the camera";
            ASSERT_LT(depth, kFar) << name;
            const float x = v.x / (depth * slope * kAspect), y = v.y / (depth * slope);
            EXPECT_LT(std::fabs(x), 1.0f) << name << " leaves the picture sideways";
            EXPECT_LT(std::fabs(y), 1.0f) << name << " leaves the picture above or below";
            leftmost = std::fmin(leftmost, x);
            rightmost = std::fmax(rightmost, x);
            lowest = std::fmin(lowest, y);
            highest = std::fmax(highest, y);
        }

        // Light on the domino's top face.
        Color4 ambient{}, diffuse{}, specular{};
        const VTriple centre = domino->GetCenter();
        level->GetVertexIntensity(&ambient, &diffuse, &specular, VTriple{centre.x, maximum.y, centre.z},
                                  VTriple{0, 1, 0});
        EXPECT_GT(diffuse.r + diffuse.g + diffuse.b, 0.5f) << name << " stands in the dark";
    }
    EXPECT_EQ(int(dominoes), seen);
    EXPECT_GT(rightmost - leftmost, 0.6f) << "the spiral is a speck in the picture";
    EXPECT_GT(highest - lowest, 0.4f) << "the spiral is a speck in the picture";

    // The light is the level's own, carried in its file and hung over the table, not the far-off
    // light a level without one is given; the level shows it as a light object.
    ASSERT_NE(nullptr, level->GetModel());
    const CZelVEnvNode* environment = level->GetModel()->GetEnvNode();
    ASSERT_NE(nullptr, environment);
    int overTable = 0;
    for (ZELDWORD i = 0; i < environment->GetLightCount(); ++i)
    {
        const VTriple at = environment->GetLightByIndex(i)->GetPosition();
        overTable += at.y > highestTop && std::fabs(at.x) < kTableReach && std::fabs(at.z) < kTableReach ? 1 : 0;
    }
    EXPECT_GE(overTable, 1);
    int lights = 0;
    CTxWorldObjectIterator lightWalk;
    for (CTxWorldObject* object = level->GetFirstObject(kHintLight, lightWalk); object != nullptr;
         object = level->GetNextObject(lightWalk))
        lights += dynamic_cast<CTxLight*>(object) != nullptr ? 1 : 0;
    EXPECT_EQ(int(environment->GetLightCount()), lights);
}

} // namespace
