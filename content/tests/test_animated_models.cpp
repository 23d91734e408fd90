// The animated models as the game reads them: the level box (MESH 236) through the video engine's
// own 3DS reader with its lid opening over frames 0 to 0.5, and the parrot (MESH 217) through the
// FBX import plug-in with its frame range, part, embedded materials and ten motions; both
// rebuilt byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "TxAnimatedModels.h"
#include "TxResources_tumblemgr.h"
#include "model_file_test_support.h"
#include "zelFBXImport.h"
#include "zelPlugIn.h"
#include "zelPlugInMgr.h"
#include "zelVideoInit.h"
#include "zelVTestDriver.h"
#include "zelVMaterial.h"
#include "zelVVtx3List_AnimInfo.h"

using namespace zelVideoNamespace;

namespace
{

// Copies the table's bytes into a vector, so that a test can feed them to a stream or compare them
// with a rebuilt file using one ==.
std::vector<std::uint8_t> Packed(std::uint32_t id)
{
    const auto bytes = TxFindResource(g_txResources_tumblemgr, "MESH", id);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

struct Bounds
{
    // The limits start inside out, so the first point replaces both. With no points low stays
    // above high, and a height taken from them comes out negative.
    VTriple low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
    std::size_t vertices = 0;
};

// The drawn corners of a part's partitions (every part when name is null).
std::vector<VTriple> Corners(CZelVModel* m, const char* name)
{
    std::vector<VTriple> out;
    for (CZelVSubdivisionInfo* s = m->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
    {
        if (name != nullptr && std::string(s->GetName()) != name)
            continue;
        for (ZELDWORD p = 0; p < s->GetPartitionCount(); ++p)
        {
            CZelVVtx3List* list = s->GetPartition(p)->GetVtx3List();
            // The positions are read straight from the vertex buffer, so the lock must be held
            // until they are copied into out. They show the pose last set, so set the frame before
            // calling.
            CZelVVtxBufferLock lock(list->GetVertexHeap(), 1);
            const VTriple* positions = list->GetBufferVertices();
            out.insert(out.end(), positions, positions + list->GetVtxCount());
        }
    }
    return out;
}

Bounds BoundsOf(const std::vector<VTriple>& corners)
{
    Bounds b;
    for (const VTriple& p : corners)
    {
        b.low = {std::min(b.low.x, p.x), std::min(b.low.y, p.y), std::min(b.low.z, p.z)};
        b.high = {std::max(b.high.x, p.x), std::max(b.high.y, p.y), std::max(b.high.z, p.z)};
    }
    b.vertices = corners.size();
    return b;
}

// Pairs corners by index, so both lists must come from the same part or model, read in the same
// order by Corners at two frames. The result is the longest straight-line distance; extra corners
// in the longer list are ignored, and an empty list gives 0.
float LargestMove(const std::vector<VTriple>& a, const std::vector<VTriple>& b)
{
    float largest = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        largest = std::max(largest, std::hypot(a[i].x - b[i].x, a[i].y - b[i].y, a[i].z - b[i].z));
    return largest;
}

std::string PlugInFolder()
{
    // Without ZEL_STAGE_DIR the folder is taken relative to the working directory, as
    // ./Data/PlugIns.
    const char* stage = std::getenv("ZEL_STAGE_DIR");
    return (std::filesystem::path(stage != nullptr ? stage : ".") / "Data" / "PlugIns").string();
}

// The order matters: the lid test saves one list of corners per entry and picks LidTop by its
// index, 6.
const char* const kBoxParts[] = {"MainBox", "BoxInBtm", "BoxLock1", "Lock",     "InImg",
                                 "MainLid", "LidTop",   "TopImg",   "BoxLock2", "BoxFlap"};
// The parts that open with the lid.
const std::set<std::string> kLidParts = {"MainLid", "LidTop", "TopImg", "InImg", "BoxLock2", "BoxFlap"};

} // namespace

class AnimatedModelTest : public ModelFileTest
{
protected:
    // The stream is released as soon as the load returns, while the model goes into held for
    // TearDown to release, so tests must not release it themselves. The byte check is an EXPECT
    // because gtest's ASSERT macros cannot be used in a function that returns a value; callers
    // assert on the pointer instead.
    CZelVModel* LoadPacked(std::uint32_t id)
    {
        const std::vector<std::uint8_t> bytes = Packed(id);
        EXPECT_FALSE(bytes.empty());
        CZelMemoryStream* stream = Stream(bytes);
        CZelVModel* m = engine->LoadModel(stream, long(bytes.size()), nullptr, ZEL_MODEL_DETECT, 0);
        stream->Release();
        if (m != nullptr)
            held.push_back(m);
        return m;
    }

    void TearDown() override
    {
        // The models go before the base fixture is torn down, because they were loaded through the
        // engine that it supplies.
        for (CZelVModel* m : held)
            m->Release();
        held.clear();
        ModelFileTest::TearDown();
    }

    std::vector<CZelVModel*> held;
};

TEST_F(AnimatedModelTest, TheLevelBoxHasItsTenPartsAndTheLidPictureOfSixVertices)
{
    CZelVModel* box = LoadPacked(236);
    ASSERT_NE(box, nullptr);
    std::set<std::string> names;
    for (CZelVSubdivisionInfo* s = box->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
        names.insert(s->GetName());
    // Comparing sets makes the order of the parts irrelevant, but a missing or an extra name still
    // fails.
    EXPECT_EQ(names, std::set<std::string>(std::begin(kBoxParts), std::end(kBoxParts)));

    CZelVSubdivisionInfo* picture = box->GetSubdivision("TopImg");
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->GetPartitionCount(), 1u);
    CZelVVtx3List* list = picture->GetPartition(0)->GetVtx3List();
    // Two triangles could share corners and need only four vertices. Six are required because the
    // coordinates are rewritten by vertex position in the list, so a merged corner would shift the
    // ones after it.
    EXPECT_EQ(list->GetVtxCount(), 6u);
    EXPECT_EQ(list->GetIdxCount(), 6u) << "two triangles";
    // The locked lid rewrites the coordinates in vertex order: (left, top), (left, bottom),
    // (right, top), (right, bottom), (right, top), (left, bottom).
    const std::vector<VTriple> corners = HeapPositions(list);
    {
        CZelVVtxBufferLock lock(list->GetVertexHeap(), 1);
        const VDouble* uv = list->GetBufferTexCoords();
        ASSERT_NE(uv, nullptr);
        // u is 0 at the left and 1 at the right, v is 1 at the top. Entries 2 and 4 are the same
        // corner, as are 1 and 5: they are the ends of the diagonal that both triangles use.
        const float expected[6][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}, {1, 1}, {0, 0}};
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_FLOAT_EQ(uv[i].x, expected[i][0]) << i;
            EXPECT_FLOAT_EQ(uv[i].y, expected[i][1]) << i;
        }
    }
    // Left is -x, top is the far side (-z) as the camera looks down -z.
    EXPECT_LT(corners[0].x, corners[2].x);
    EXPECT_LT(corners[0].z, corners[1].z);

    // The origin is the box's base centre.
    const Bounds body = BoundsOf(Corners(box, "MainBox"));
    EXPECT_NEAR(body.low.y, 0, 1e-4);
    EXPECT_NEAR(body.high.y, txmodel::kBoxBodyHeight, 1e-4);
    // Low and high sum to zero only when the body is centred on the axis; the width itself is
    // checked separately below.
    EXPECT_NEAR(body.low.x + body.high.x, 0, 1e-4);
    EXPECT_NEAR(body.low.z + body.high.z, 0, 1e-4);
    EXPECT_NEAR(body.high.x - body.low.x, 2 * txmodel::kBoxHalfWidth, 1e-4);
}

TEST_F(AnimatedModelTest, TheLidIsClosedAtFrameZeroAndOpenAtFrameOneHalf)
{
    CZelVModel* box = LoadPacked(236);
    ASSERT_NE(box, nullptr);
    // Every part is animated over 0 .. 0.5.
    for (const char* part : kBoxParts)
    {
        CZelVSubdivisionInfo* s = box->GetSubdivision(part);
        ASSERT_NE(s, nullptr) << part;
        CZelVVtx3List_AnimInfo* info = s->GetAnimationInfo();
        ASSERT_NE(info, nullptr) << part;
        EXPECT_EQ(s->GetSupportsAnimation(), 1u) << part;
        // Even the parts that stay still need two keys on each track, since the loop covers the
        // box as well as the lid.
        EXPECT_GE(info->GetPositionKeyCount(), 2u) << part;
        EXPECT_GE(info->GetRotationKeyCount(), 2u) << part;
    }
    const float depth = 2 * txmodel::kBoxHalfDepth;
    box->SetAnimationFrame(nullptr, 0.0f, 0);
    const Bounds closedLid = BoundsOf(Corners(box, "MainLid"));
    EXPECT_NEAR(closedLid.low.y, txmodel::kBoxBodyHeight, 1e-3) << "the lid sits on the box";
    // Corners returns copies, so these lists keep the closed pose while later calls move the
    // model. They are stored in the order of kBoxParts.
    std::vector<std::vector<VTriple>> closed;
    for (const char* part : kBoxParts)
        closed.push_back(Corners(box, part));

    // The screen sets sin(angle) x 0.5: half way through the swing the lid is part open.
    box->SetAnimationFrame(nullptr, 0.25f, 0);
    const float halfWay = BoundsOf(Corners(box, "LidTop")).high.y;

    box->SetAnimationFrame(nullptr, 0.5f, 0);
    // Index 6 is LidTop in kBoxParts.
    const float closedTop = BoundsOf(closed[6]).high.y;
    const Bounds open = BoundsOf(Corners(box, "LidTop"));
    EXPECT_GE(open.high.y - closedTop, depth / 2) << "the lid's top rises by half the depth";
    EXPECT_GT(halfWay, closedTop + 0.1f);
    // The upper bound leaves 0.3 of room because a lid that turns past upright can stand higher on
    // the way than where it stops.
    EXPECT_LT(halfWay, open.high.y + 0.3f);
    // It swings back over the hinge: nothing of the open lid hangs in front of the box.
    EXPECT_LT(BoundsOf(Corners(box, "MainLid")).high.z, 0.0f);
    for (std::size_t i = 0; i < std::size(kBoxParts); ++i)
    {
        const float moved = LargestMove(closed[i], Corners(box, kBoxParts[i]));
        // Both groups carry animation keys, so having keys proves nothing about motion. Lid parts
        // must have a corner that moves more than 0.5 from the closed pose, while the rest must
        // stay put within rounding.
        if (kLidParts.count(kBoxParts[i]) != 0)
        {
            EXPECT_GT(moved, 0.5f) << kBoxParts[i];
        }
        else
        {
            EXPECT_LT(moved, 1e-4f) << kBoxParts[i];
        }
    }
    // Past the last key the lid stays open.
    box->SetAnimationFrame(nullptr, 1.0f, 0);
    EXPECT_NEAR(BoundsOf(Corners(box, "LidTop")).high.y, open.high.y, 1e-3);
}

class ParrotTest : public AnimatedModelTest
{
protected:
    // Calls the importer directly, so these tests do not depend on the plug-in folder. The cast
    // yields null if the import gives nothing or another kind of object, and the caller must check
    // for that. A good model is held for TearDown.
    CZelVModel* ImportParrot()
    {
        const std::vector<std::uint8_t> bytes = Packed(217);
        CZelMemoryStream* stream = Stream(bytes);
        auto* m = dynamic_cast<CZelVModel*>(zelFBX::ImportModel(engine, stream, 0));
        stream->Release();
        if (m != nullptr)
            held.push_back(m);
        return m;
    }

    // Leaves the model at the given frame, so the next read without a new frame sees this pose.
    static std::vector<VTriple> At(CZelVModel* m, float frame)
    {
        m->SetAnimationFrame(nullptr, frame, 0);
        return Corners(m, nullptr);
    }
};

TEST_F(ParrotTest, TheParrotHasItsPartRangeAndEmbeddedMaterials)
{
    CZelVModel* parrot = ImportParrot();
    ASSERT_NE(parrot, nullptr);
    std::vector<std::string> names;
    for (CZelVSubdivisionInfo* s = parrot->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
        names.push_back(s->GetName());
    // A vector rather than a set: exactly one part is allowed, so a second part with the same name
    // would fail too.
    EXPECT_EQ(names, std::vector<std::string>{"parrot_new"});
    // Neither start value is an expected result, so a call that leaves them untouched fails the
    // checks.
    float low = -1, high = -1;
    parrot->GetAnimationFrameRange(low, high);
    EXPECT_EQ(low, 1.0f);
    EXPECT_EQ(high, 400.0f);

    std::set<std::string> materials;
    for (CZelVStateNode* n = parrot->GetFirstStateNode(); n != nullptr; n = n->GetNextState())
    {
        ASSERT_NE(n->GetMaterial(), nullptr);
        materials.insert(n->GetMaterial()->GetName());
        // Looking the name up in the engine must return this very object, not just a material with
        // an equal name.
        EXPECT_EQ(engine->GetMaterial(n->GetMaterial()->GetName()), n->GetMaterial());
        EXPECT_TRUE(n->GetMaterial()->IsValid()) << "the picture was read from the file";
    }
    EXPECT_EQ(materials, (std::set<std::string>{"PARROT", "PARROT_WING"}));

    // Every texture coordinate lies on the pictures the parrots' own materials replace.
    for (CZelVSubdivisionInfo* s = parrot->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
        for (ZELDWORD p = 0; p < s->GetPartitionCount(); ++p)
        {
            CZelVVtx3List* list = s->GetPartition(p)->GetVtx3List();
            CZelVVtxBufferLock lock(list->GetVertexHeap(), 1);
            const VDouble* uv = list->GetBufferTexCoords();
            ASSERT_NE(uv, nullptr);
            for (ZELDWORD v = 0; v < list->GetVtxCount(); ++v)
            {
                EXPECT_TRUE(uv[v].x >= 0 && uv[v].x <= 1 && uv[v].y >= 0 && uv[v].y <= 1) << uv[v].x << " " << uv[v].y;
            }
        }
}

TEST_F(ParrotTest, EachMotionMovesTheParrotAndTheCyclesCloseOnThemselves)
{
    CZelVModel* parrot = ImportParrot();
    ASSERT_NE(parrot, nullptr);
    // Frame 1 is the standing pose. Its height scales the limits below, so they hold whatever the
    // size of the model.
    const Bounds rest = BoundsOf(At(parrot, 1));
    const float height = rest.high.y - rest.low.y;
    ASSERT_GT(height, 0.5f);
    // The spans of the ten motions, back to back over the whole range.
    const auto& motions = txmodel::ParrotMotions();
    // An ASSERT, because the loops below index the first six motions.
    ASSERT_EQ(motions.size(), 10u);
    EXPECT_EQ(motions.front().first, 1);
    EXPECT_EQ(motions.back().last, 400);
    for (std::size_t i = 0; i + 1 < motions.size(); ++i)
        EXPECT_EQ(motions[i].last + 1, motions[i + 1].first) << motions[i].name;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(motions[std::size_t(i)].last - motions[std::size_t(i)].first, 29);

    for (const txmodel::ParrotMotion& motion : motions)
    {
        SCOPED_TRACE(motion.name);
        const std::vector<VTriple> first = At(parrot, float(motion.first));
        // The middle may fall between frames: 1 and 30 give 15.5. It is compared with the first
        // frame because a cyclic motion ends where it began, and comparing only the ends would
        // show no movement.
        const std::vector<VTriple> middle = At(parrot, 0.5f * float(motion.first + motion.last));
        const std::vector<VTriple> last = At(parrot, float(motion.last));
        EXPECT_GT(LargestMove(first, middle), 0.1f * height) << "visible between the first and the middle frame";
        if (motion.cyclic)
        {
            EXPECT_LT(LargestMove(first, last), 0.01f * height) << "starts and ends in the same pose";
        }
    }
    // The flight keeps the wings beating: the highest corner moves well above the standing head.
    float highest = -1e9f;
    // Samples every third frame, 201 to 363, to catch the wings near the top of a beat, since a
    // single frame could find them low.
    for (float frame = 201; frame <= 364; frame += 3)
        highest = std::max(highest, BoundsOf(At(parrot, frame)).high.y);
    EXPECT_GT(highest, rest.high.y + 0.1f);
}

// The parrot worker gives parrots 1-5 their own pictures: a state whose material is
// "PARROT_WING" takes the wing picture, the others the body picture.
TEST_F(ParrotTest, EachParrotsPicturesReplaceTheTwoMaterials)
{
    const struct
    {
        std::uint32_t body, wing;
    } parrots[] = {{266, 267}, {270, 248}, {263, 264}, {261, 262}, {268, 269}};
    // The caller owns the reference returned and must release it. The stream is released here,
    // once the material has been loaded.
    auto loadSurface = [&](std::uint32_t id) {
        const auto bytes = TxFindResource(g_txResources_tumblemgr, "SURFACE", id);
        CZelMemoryStream* stream = new CZelMemoryStream(bytes.data(), ZELDWORD(bytes.size()), 0);
        CZelVMaterial* material =
            engine->LoadMaterial(stream, long(bytes.size()), nullptr, ZEL_MATERIAL_DETECT, 0, 4, nullptr);
        stream->Release();
        return material;
    };
    for (const auto& p : parrots)
    {
        SCOPED_TRACE(p.body);
        // Each pair needs a freshly imported parrot, because the loop below recognises the wing by
        // its material name and replaces that material.
        CZelVModel* parrot = ImportParrot();
        ASSERT_NE(parrot, nullptr);
        CZelVMaterial* body = loadSurface(p.body);
        CZelVMaterial* wing = loadSurface(p.wing);
        ASSERT_NE(body, nullptr);
        ASSERT_NE(wing, nullptr);
        int bodies = 0, wings = 0;
        for (CZelVStateNode* n = parrot->GetFirstStateNode(); n != nullptr; n = n->GetNextState())
        {
            CZelVMaterial* old = n->GetMaterial();
            const bool isWing = std::string(old->GetName()) == "PARROT_WING";
            CZelVMaterial* mine = isWing ? wing : body;
            // The state holds a reference to its material.
            mine->AddRef();
            // SetMaterial is treated as a plain pointer swap, so the counts are kept by hand: the
            // new material gains a reference first, and the old one gives up the state's reference
            // only after the state has stopped pointing at it.
            n->SetMaterial(mine);
            old->Release();
            (isWing ? wings : bodies) += 1;
        }
        EXPECT_EQ(bodies, 1);
        EXPECT_EQ(wings, 1);
        for (CZelVStateNode* n = parrot->GetFirstStateNode(); n != nullptr; n = n->GetNextState())
        {
            EXPECT_TRUE(n->GetMaterial() == body || n->GetMaterial() == wing);
            EXPECT_TRUE(n->GetMaterial()->IsValid());
        }
        // Gives back the references from loadSurface. The states keep those added during the swap,
        // so the materials outlast this line.
        body->Release();
        wing->Release();
    }
}

// The game's path: LoadModel type 0 finds the plug-in in Data/PlugIns; without it the parrot is
// nothing (the core then makes an empty model).
TEST(AnimatedModelPlugIn, TheParrotLoadsThroughThePlugInFolderAndIsNothingWithoutIt)
{
    // A plain TEST that builds its own engine, since the first load has to happen before any
    // plug-in is loaded.
    zelVideoInit();
    CZelVTestEngine* engine = new CZelVTestEngine();
    const std::vector<std::uint8_t> bytes = Packed(217);
    // Both loads go through the same call with the same bytes, so only the loading of the plug-ins
    // can explain a different result.
    auto load = [&]() {
        CZelMemoryStream* stream = new CZelMemoryStream(bytes.data(), ZELDWORD(bytes.size()), 0);
        CZelVModel* m = engine->LoadModel(stream, long(bytes.size()), nullptr, ZEL_MODEL_DETECT, 0);
        stream->Release();
        return m;
    };
    CZelVModel* without = load();
    // Accepts either no model or a model without parts; both mean that nothing read the file.
    EXPECT_TRUE(without == nullptr || without->GetFirstSubdivision() == nullptr);
    if (without != nullptr)
        without->Release();

    // The staged folder must hold at least one plug-in, otherwise the test stops here.
    ASSERT_GE(zelLoadPlugIns(PlugInFolder().c_str()), 1u);
    CZelVModel* parrot = load();
    ASSERT_NE(parrot, nullptr);
    ASSERT_NE(parrot->GetSubdivision("parrot_new"), nullptr);
    float low = -1, high = -1;
    parrot->GetAnimationFrameRange(low, high);
    EXPECT_EQ(low, 1.0f);
    EXPECT_EQ(high, 400.0f);
    parrot->SetAnimationFrame(nullptr, 105.5f, 0);
    // The model is released before the plug-in that made it is unloaded, then the engine goes, and
    // the video library is shut down last.
    parrot->Release();
    zelUnloadAllPlugIns();
    engine->Destroy();
    engine->Release();
    zelVideoDestroy();
}

TEST(AnimatedModelFiles, RebuildsGiveThePackedBytes)
{
    for (const txmodel::AnimatedModel& model : txmodel::AllAnimatedModels())
    {
        SCOPED_TRACE(model.id);
        const txmodel::Bytes made = model.make();
        // Two builds in a row must agree, which catches output that depends on uninitialised
        // memory or on the time. The next check then ties that output to the packed resource.
        EXPECT_EQ(made, model.make());
        EXPECT_EQ(made, Packed(model.id));
    }
    const std::vector<std::uint8_t> fbx = Packed(217);
    // A binary FBX header takes 27 bytes, so a longer file has something after it. The check also
    // makes the 18-character read below valid.
    ASSERT_GT(fbx.size(), 27u);
    EXPECT_EQ(std::string(fbx.begin(), fbx.begin() + 18), "Kaydara FBX Binary");
    const std::vector<std::uint8_t> box = Packed(236);
    ASSERT_GT(box.size(), 6u);
    EXPECT_EQ(box[0] | box[1] << 8, 0x4D4D);
    // In a 3DS file the main chunk's length, stored little-endian after the two-byte id, counts
    // its own six-byte header, so it must equal the size of the whole file.
    EXPECT_EQ(std::size_t(box[2] | box[3] << 8 | box[4] << 16 | std::size_t(box[5]) << 24), box.size());
}
