// Collision volumes over the headless video driver: names, fitting to the owner, the world matrix
// under the owner, bounds, ray hits, drawing, the unit display meshes, records, copies, the
// polygon volume's faces, and handing a volume to a physics body of its kind.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include "TxChunkSet.h"
#include "TxSubdivision.h"
#include "TxVolume.h"
#include "tx_test_support.h"
#include "world/world_fixture.h"
#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List_Partition.h"

namespace
{

// Notes which AddVolume overload a volume reaches.
class RoutingBody : public FakeBody
{
public:
    void AddVolume(CTxPolyVolume*) override { kinds.push_back("polygon"); }
    void AddVolume(CTxCylinderVolume*) override { kinds.push_back("cylinder"); }
    void AddVolume(CTxSphereVolume*) override { kinds.push_back("sphere"); }
    void AddVolume(CTxBoxVolume*) override { kinds.push_back("box"); }
    std::vector<std::string> kinds;
};

bool NearPoint(const VTriple& a, const VTriple& b, float tolerance = 1e-4f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

Bytes SetBytes(const CTxChunkSet& set)
{
    const auto* raw = static_cast<const std::uint8_t*>(set.GetRawChunk());
    return Bytes(raw, raw + set.GetTotalSize());
}

Bytes FloatBytes(const float* values, int count)
{
    Bytes out(static_cast<std::size_t>(count) * 4);
    std::memcpy(out.data(), values, out.size());
    return out;
}

} // namespace

class VolumeTest : public WorldTest
{
protected:
    void TearDown() override
    {
        // Volumes go before their owners (they borrow the owners' models), as in an owner's list.
        for (auto it = owned.rbegin(); it != owned.rend(); ++it)
            if (*it != nullptr)
                (*it)->Release();
        WorldTest::TearDown();
    }

    template <class T> T* Keep(T* object)
    {
        owned.push_back(object);
        return object;
    }

    // An object whose part is flat in y: x from 0 to 4, z from 0 to 2, split in two triangles.
    CTxWorldObject* FlatOwner(const char* name)
    {
        auto* object = Keep(new CTxWorldObject());
        object->SetName(name);
        void* model = video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr);
        std::vector<TXVtx3> v = {{{0, 0, 0}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}},
                                 {{0, 0, 2}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}},
                                 {{4, 0, 0}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}},
                                 {{4, 0, 2}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}}};
        unsigned short indices[6] = {0, 1, 2, 2, 1, 3};
        video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, 4, v.data(), 6, indices, name, nullptr);
        object->SetModel(static_cast<CZelVModel*>(model), 1);
        return object;
    }

    // An object whose part has three faces of their own planes: the flat part of FlatOwner, a wall
    // standing on its far edge and a slanted triangle leaning on the wall.
    CTxWorldObject* FoldedOwner(const char* name)
    {
        auto* object = Keep(new CTxWorldObject());
        object->SetName(name);
        void* model = video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr);
        std::vector<TXVtx3> v = {
            {{0, 0, 0}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}},  {{0, 0, 2}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}},
            {{4, 0, 0}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}},  {{4, 0, 2}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}},
            {{4, 0, 0}, {-1, 0, 0}, 0, 0, {1, 1, 1, 1}}, {{4, 0, 2}, {-1, 0, 0}, 0, 0, {1, 1, 1, 1}},
            {{4, 3, 0}, {-1, 0, 0}, 0, 0, {1, 1, 1, 1}}, {{4, 3, 2}, {-1, 0, 0}, 0, 0, {1, 1, 1, 1}},
            {{4, 3, 0}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}},  {{2, 0, 1}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}},
            {{4, 0, 1}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}}};
        unsigned short indices[15] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7, 8, 9, 10};
        video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, 11, v.data(), 15, indices, name, nullptr);
        object->SetModel(static_cast<CZelVModel*>(model), 1);
        return object;
    }

    std::vector<CTxObject*> owned;
};

TEST_F(VolumeTest, EveryKindIsNamedAndFittedToItsOwner)
{
    CTxWorldObject* owner = FlatOwner("Plate");
    std::vector<CTxVolume*> volumes = {Keep(new CTxBoxVolume(owner)), Keep(new CTxSphereVolume(owner, 12)),
                                       Keep(new CTxCylinderVolume(owner)), Keep(new CTxPolyVolume(owner))};
    const char* names[4] = {"Box", "Sphere", "Cylinder", "Polygonal"};
    // The flat axis gets 1.0, centred on the plane.
    const float fitted[16] = {4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 2, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_STREQ(names[i], volumes[i]->GetName());
        EXPECT_EQ(owner, volumes[i]->GetWorldObject());
        if (i < 3)
        {
            EXPECT_TRUE(Near(fitted, volumes[i]->GetMatrix())) << names[i];
        }
    }
    // Without an owner, the identity; two corners fit like an owner's bounds, in any order.
    EXPECT_TRUE(Near(kIdentity, Keep(new CTxBoxVolume(static_cast<CTxWorldObject*>(nullptr)))->GetMatrix()));
    CTxBoxVolume* spanned = Keep(new CTxBoxVolume(VTriple{4, 3, 2}, VTriple{0, 0.5f, 2}));
    const float spannedMatrix[16] = {4, 0, 0, 0, 0, 2.5f, 0, 0, 0, 0, 1, 0, 2, 1.75f, 2, 1};
    EXPECT_TRUE(Near(spannedMatrix, spanned->GetMatrix()));
}

TEST_F(VolumeTest, WorldMatrixAndBoundsFollowTheOwner)
{
    CTxWorldObject* owner = FlatOwner("Plate");
    float moved[16];
    Translation(10, 0, 0, moved);
    owner->SetMatrix(moved, 0);
    CTxBoxVolume* box = Keep(new CTxBoxVolume(owner));
    float world[16];
    box->CalculateWorldMatrix(world);
    EXPECT_FLOAT_EQ(12.0f, world[12]);
    EXPECT_FLOAT_EQ(1.0f, world[14]);
    // Turned half a turn about y: the bounds stay ordered.
    float turned[16];
    MatBuildAxisRotation(VTriple{0, 1, 0}, 3.1415927f, turned);
    owner->SetMatrix(turned, 0);
    box->CalculateBounds();
    VTriple low, high;
    box->GetBounds(low, high);
    EXPECT_TRUE(low.x <= high.x && low.y <= high.y && low.z <= high.z);
    EXPECT_TRUE(NearPoint(VTriple{-4, -0.5f, -2}, low));
    EXPECT_TRUE(NearPoint(VTriple{0, 0.5f, 0}, high));
}

TEST_F(VolumeTest, RaysHitTheUnitSolidsInTheirWorldFrame)
{
    CTxVolume* box = Keep(new CTxBoxVolume());
    CTxVolume* sphere = Keep(new CTxSphereVolume(12u));
    CTxVolume* cylinder = Keep(new CTxCylinderVolume(static_cast<const float*>(nullptr)));
    float placed[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 10, 0, 0, 1};
    CTxVolume* scaled = Keep(new CTxBoxVolume());
    scaled->SetMatrix(placed, 1);
    struct Case
    {
        CTxVolume* volume;
        VTriple origin, direction;
        bool hits;
        VTriple at;
    };
    const Case cases[] = {
        {box, {-5, 0, 0}, {1, 0, 0}, true, {-0.5f, 0, 0}},
        {box, {0, 0, 0}, {0, 0, 3}, true, {0, 0, 0.5f}}, // from inside: the far side
        {box, {-5, 0, 0}, {-1, 0, 0}, false, {}},        // pointing away
        {sphere, {-5, 0, 0}, {2, 0, 0}, true, {-0.5f, 0, 0}},
        {sphere, {0, 0, 0}, {1, 0, 0}, true, {0.5f, 0, 0}},
        {sphere, {0, 5, 0}, {0, 1, 0}, false, {}},
        {cylinder, {-5, 0, 0}, {1, 0, 0}, true, {-0.5f, 0, 0}},
        {cylinder, {0.1f, -5, 0}, {0, 1, 0}, true, {0.1f, -0.5f, 0}}, // along the axis: the cap
        {cylinder, {0, 0, 0}, {0, -1, 0}, true, {0, -0.5f, 0}},
        {cylinder, {0, 5, 0}, {0, 1, 0}, false, {}},
        {scaled, {0, 0, 0}, {3, 0, 0}, true, {9, 0, 0}},
    };
    for (const Case& c : cases)
    {
        VTriple hit{7, 7, 7};
        EXPECT_EQ(c.hits ? 1 : 0, c.volume->FindIntersectionPoint(c.origin, c.direction, hit)) << c.volume->GetName();
        EXPECT_TRUE(NearPoint(c.hits ? c.at : VTriple{7, 7, 7}, hit))
            << c.volume->GetName() << " " << hit.x << "," << hit.y << "," << hit.z;
    }
    // A matrix that cannot be inverted is never hit.
    float flat[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    box->SetMatrix(flat, 1);
    VTriple hit{7, 7, 7};
    EXPECT_EQ(0, box->FindIntersectionPoint(VTriple{-5, 0, 0}, VTriple{1, 0, 0}, hit));
    EXPECT_TRUE(NearPoint(VTriple{7, 7, 7}, hit));
}

TEST_F(VolumeTest, BoxIsDrawnAsEightCornersAndTwelveTriangles)
{
    CTxBoxVolume* box = Keep(new CTxBoxVolume());
    video->polygons.clear();
    box->Render();
    ASSERT_EQ(1u, video->polygons.size());
    const auto& drawn = video->polygons[0];
    EXPECT_EQ(TXPOLY_TRIANGLES, drawn.type);
    ASSERT_EQ(8u, drawn.vertices.size());
    EXPECT_TRUE(NearPoint(VTriple{0.5f, 0.5f, -0.5f}, drawn.vertices[5].pos)); // bit 0 x, bit 1 z, bit 2 y
    EXPECT_TRUE(NearPoint(drawn.vertices[5].pos, drawn.vertices[5].normal));
    const std::vector<unsigned short> expected = {0, 1, 2, 1, 3, 2, 4, 6, 5, 5, 6, 7, 6, 2, 7, 7, 2, 3,
                                                  4, 0, 6, 6, 0, 2, 5, 7, 1, 1, 7, 3, 0, 4, 5, 5, 1, 0};
    EXPECT_EQ(expected, drawn.indices);
}

TEST_F(VolumeTest, SphereAndCylinderCarryTheirUnitMeshes)
{
    CTxSphereVolume* sphere = Keep(new CTxSphereVolume(12u));
    CTxCylinderVolume* cylinder = Keep(new CTxCylinderVolume(static_cast<const float*>(nullptr)));
    CTxModelSubdivisionInfo sphereMesh(sphere->GetModel(), "Sphere", 1);
    EXPECT_EQ(169u, sphereMesh.GetVertexCount());
    EXPECT_EQ(864u, sphereMesh.GetIndexCount());
    CTxModelSubdivisionInfo cylinderMesh(cylinder->GetModel(), "Cylinder", 1);
    ASSERT_EQ(72u, cylinderMesh.GetVertexCount());
    ASSERT_EQ(132u, cylinderMesh.GetIndexCount());
    ASSERT_NE(0, cylinderMesh.LockIndexBuffer(1));
    const ZELWORD* indices = cylinderMesh.GetIndicesDirect();
    ASSERT_NE(nullptr, indices);
    EXPECT_EQ((std::vector<ZELWORD>{0, 2, 1, 12, 13, 14}), std::vector<ZELWORD>(indices, indices + 6));
    cylinderMesh.UnlockIndexBuffer();
    // The sphere's bounds: the unit mesh through the matrix; its model goes with it.
    float scaled[16] = {4, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 0, 0, 1};
    sphere->SetMatrix(scaled, 1);
    sphere->CalculateBounds();
    VTriple low, high;
    sphere->GetBounds(low, high);
    EXPECT_TRUE(NearPoint(VTriple{-1, -1, -1}, low, 1e-3f));
    EXPECT_TRUE(NearPoint(VTriple{3, 1, 1}, high, 1e-3f));
    void* model = sphere->GetModel();
    sphere->DeleteUnitSphere();
    EXPECT_EQ(nullptr, sphere->GetModel());
    EXPECT_NE(video->freed.end(), std::find(video->freed.begin(), video->freed.end(), model));
}

TEST_F(VolumeTest, RecordsHoldTheMatrixOrTheFaces)
{
    float m[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1};
    const Bytes matrix = Record(0x80000108u, "", 4, FloatBytes(m, 16));
    std::vector<std::pair<CTxVolume*, std::uint32_t>> kinds = {{Keep(new CTxBoxVolume()), 0x80000163u},
                                                               {Keep(new CTxSphereVolume(4u)), 0x80000164u},
                                                               {Keep(new CTxCylinderVolume()), 0x80000165u}};
    for (auto& [volume, tag] : kinds)
    {
        volume->SetMatrix(m, 1);
        CTxChunkSet set;
        volume->SaveDetails(&set);
        const Bytes expected = Record(tag, "", 7, matrix);
        const Bytes saved = SetBytes(set);
        ASSERT_GE(saved.size(), expected.size());
        EXPECT_EQ(expected, Bytes(saved.end() - expected.size(), saved.end())) << volume->GetName();
    }
    // A base volume writes nothing.
    CTxChunkSet none;
    Keep(new CTxVolume())->SaveDetails(&none);
    EXPECT_EQ(0u, none.GetDataSize());
}

TEST_F(VolumeTest, PolygonFacesAreAddedOnceSavedAndDrawn)
{
    CTxWorldObject* owner = FlatOwner("Plate");
    CTxPolyVolume* volume = Keep(new CTxPolyVolume(owner));
    volume->FillAllCollisionFaces();
    const std::uint32_t faces = volume->GetFaceCount();
    ASSERT_GT(faces, 0u);
    EXPECT_EQ(faces, volume->GetCollisionFaceCount());
    volume->AddCollisionFace(volume->GetFaceFromIndex(0));
    EXPECT_EQ(faces, volume->GetCollisionFaceCount());
    const unsigned short missing[3] = {3, 2, 1};
    volume->RemoveCollisionFace(3, missing, volume->GetCollisionFace(0).partition);
    EXPECT_EQ(faces, volume->GetCollisionFaceCount());
    EXPECT_EQ(0u, volume->GetIndexFromFace(volume->GetFaceFromIndex(0)));
    EXPECT_EQ(nullptr, volume->GetFaceFromIndex(faces));

    // A face past its partition's vertices is refused; one without a partition is kept but not
    // written.
    const unsigned short beyond[3] = {0, 1, 40};
    volume->AddCollisionFace(3, beyond, volume->GetCollisionFace(0).partition);
    EXPECT_EQ(faces, volume->GetCollisionFaceCount());
    volume->AddCollisionFace(3, missing, nullptr);
    EXPECT_EQ(faces + 1, volume->GetCollisionFaceCount());

    // One partition ID and index list pair per face with a partition.
    CTxChunkSet set;
    volume->SaveDetails(&set);
    Bytes body;
    for (std::uint32_t i = 0; i < volume->GetCollisionFaceCount(); ++i)
    {
        const TxPolyCollisionFace face = volume->GetCollisionFace(i);
        if (face.partition == nullptr)
            continue;
        Bytes indices(face.indexCount * 2);
        std::memcpy(indices.data(), face.indices, indices.size());
        body = Join(
            {body, Record(0x80000169u, "", 3, LE32(face.partition->GetID())), Record(0x80000168u, "", 4, indices)});
    }
    const Bytes expected = Record(0x80000166u, "", 7, body);
    const Bytes saved = SetBytes(set);
    ASSERT_GE(saved.size(), expected.size());
    EXPECT_EQ(expected, Bytes(saved.end() - expected.size(), saved.end()));

    // Drawn as fans over the part's own vertices, nothing pushed.
    video->polygons.clear();
    volume->Render();
    ASSERT_FALSE(video->polygons.empty());
    for (const auto& triangle : video->polygons)
    {
        ASSERT_EQ(3u, triangle.vertices.size());
        for (const TXVtx3& v : triangle.vertices)
            EXPECT_FLOAT_EQ(0.0f, v.pos.y);
    }

    // A ray from above meets the plate.
    VTriple hit{};
    EXPECT_EQ(1, volume->FindIntersectionPoint(VTriple{1, 5, 1}, VTriple{0, -1, 0}, hit));
    EXPECT_TRUE(NearPoint(VTriple{1, 0, 1}, hit));

    // Removing every face leaves none; without a binding nothing is added.
    for (std::uint32_t i = 0; i < faces; ++i)
        volume->RemoveCollisionFace(volume->GetFaceFromIndex(i));
    volume->RemoveCollisionFace(3, missing, nullptr);
    EXPECT_EQ(0u, volume->GetCollisionFaceCount());
    CTxPolyVolume* unbound = Keep(new CTxPolyVolume());
    unbound->AddCollisionFace(3, missing, nullptr);
    EXPECT_EQ(0u, unbound->GetCollisionFaceCount());
    EXPECT_EQ(0xFFFFFFFFu, unbound->GetIndexFromFace(nullptr));
}

// The equal-face check looks faces up by their contents: it must still find every face after
// faces were removed (the later ones move up) and added again, and tell apart faces that differ
// only in their partition, their count or the order of their indices.
TEST_F(VolumeTest, EqualFacesAreFoundAfterRemovalsAndOthersAreKept)
{
    CTxPolyVolume* volume = Keep(new CTxPolyVolume(FoldedOwner("Fold")));
    volume->FillAllCollisionFaces();
    const std::uint32_t faces = volume->GetCollisionFaceCount();
    ASSERT_GE(faces, 3u);
    const TxPolyCollisionFace first = volume->GetCollisionFace(0);
    ASSERT_GE(first.indexCount, 3u);
    const std::vector<unsigned short> corners(first.indices, first.indices + first.indexCount);

    // The first face goes; each face of the binding added again brings back only that one, last.
    volume->RemoveCollisionFace(volume->GetFaceFromIndex(0));
    ASSERT_EQ(faces - 1, volume->GetCollisionFaceCount());
    for (std::uint32_t i = 0; i < volume->GetFaceCount(); ++i)
        volume->AddCollisionFace(volume->GetFaceFromIndex(i));
    ASSERT_EQ(faces, volume->GetCollisionFaceCount());
    const TxPolyCollisionFace last = volume->GetCollisionFace(faces - 1);
    EXPECT_EQ(std::vector<unsigned short>(last.indices, last.indices + last.indexCount), corners);

    std::vector<unsigned short> reversed(corners.rbegin(), corners.rend());
    const struct
    {
        const char* what;
        std::vector<unsigned short> indices;
        CZelVVtx3List_Partition* partition;
        bool added;
    } cases[] = {
        {"the same face", corners, first.partition, false},
        {"its indices without a partition", corners, nullptr, true},
        {"the same without a partition again", corners, nullptr, false},
        {"its indices turned the other way", reversed, first.partition, true},
        {"its first two indices", {corners[0], corners[1]}, first.partition, true},
        {"the turned face again", reversed, first.partition, false},
    };
    std::uint32_t count = volume->GetCollisionFaceCount();
    for (const auto& c : cases)
    {
        volume->AddCollisionFace(static_cast<std::uint32_t>(c.indices.size()), c.indices.data(), c.partition);
        count += c.added ? 1 : 0;
        EXPECT_EQ(count, volume->GetCollisionFaceCount()) << c.what;
    }
    // A face from the middle goes: the faces after it are still found where they now are.
    volume->RemoveCollisionFace(volume->GetFaceFromIndex(faces / 2));
    --count;
    for (std::uint32_t i = 0; i < volume->GetFaceCount(); ++i)
        if (i != faces / 2)
            volume->AddCollisionFace(volume->GetFaceFromIndex(i));
    EXPECT_EQ(count, volume->GetCollisionFaceCount());
    volume->RemoveCollisionFace(static_cast<std::uint32_t>(reversed.size()), reversed.data(), first.partition);
    EXPECT_EQ(count - 1, volume->GetCollisionFaceCount());
}

TEST_F(VolumeTest, CopiesKeepKindMatrixAndMatchingFaces)
{
    CTxWorldObject* owner = FlatOwner("Plate");
    CTxWorldObject* twin = FlatOwner("Twin");
    float m[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1};
    CTxVolume* sources[3] = {Keep(new CTxBoxVolume(owner)), Keep(new CTxSphereVolume(owner, 4)),
                             Keep(new CTxCylinderVolume(owner))};
    for (CTxVolume* source : sources)
    {
        source->SetMatrix(m, 1);
        CTxObject* copy = nullptr;
        source->Copy(&copy, twin);
        ASSERT_NE(nullptr, copy);
        owned.push_back(copy);
        auto* volume = dynamic_cast<CTxVolume*>(copy);
        ASSERT_NE(nullptr, volume);
        EXPECT_STREQ(source->GetName(), volume->GetName());
        EXPECT_EQ(twin, volume->GetWorldObject());
        EXPECT_TRUE(Near(m, volume->GetMatrix()));
        EXPECT_EQ(std::string(typeid(*source).name()), typeid(*volume).name());
    }
    auto* sphereCopy = dynamic_cast<CTxSphereVolume*>(owned.back() == nullptr ? nullptr : owned[owned.size() - 2]);
    ASSERT_NE(nullptr, sphereCopy);
    EXPECT_EQ(12u, sphereCopy->GetDetail());
    sources[0]->Copy(nullptr, twin); // a null target does nothing

    CTxPolyVolume* faces = Keep(new CTxPolyVolume(owner));
    faces->FillAllCollisionFaces();
    CTxObject* same = nullptr;
    faces->Copy(&same, twin);
    owned.push_back(same);
    EXPECT_EQ(faces->GetCollisionFaceCount(), static_cast<CTxPolyVolume*>(same)->GetCollisionFaceCount());
    const TxPolyCollisionFace a = faces->GetCollisionFace(0);
    const TxPolyCollisionFace b = static_cast<CTxPolyVolume*>(same)->GetCollisionFace(0);
    EXPECT_EQ(0, std::memcmp(a.indices, b.indices, a.indexCount * 2));
    EXPECT_NE(a.partition, b.partition);
    // An owner whose part has another number of faces (three triangles in three planes) gets none.
    auto* corner = Keep(new CTxWorldObject());
    corner->SetName("Corner");
    void* model = video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr);
    std::vector<TXVtx3> v = {{{0, 0, 0}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}},
                             {{1, 0, 0}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}},
                             {{0, 0, 1}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}},
                             {{0, 1, 0}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}}};
    unsigned short indices[9] = {0, 2, 1, 0, 1, 3, 0, 3, 2};
    video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, 4, v.data(), 9, indices, "Corner", nullptr);
    corner->SetModel(static_cast<CZelVModel*>(model), 1);
    CTxModelSubdivisionInfo cornerPart(corner->GetModel(), "Corner", 1);
    cornerPart.CalculateFaceList();
    ASSERT_NE(cornerPart.GetFaceCount(), faces->GetFaceCount());
    CTxObject* none = nullptr;
    faces->Copy(&none, corner);
    owned.push_back(none);
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(0u, static_cast<CTxPolyVolume*>(none)->GetCollisionFaceCount());

    // The same mesh cut into faces another way (its two triangles kept apart rather than merged
    // into one flat face): a volume with every face of its mesh keeps every face; one with only
    // some of them gets none, since they cannot be matched.
    CTxWorldObject* apart = FlatOwner("Apart");
    apart->GetModel()->GetSubdivision("Apart")->SetOptimizeFaces(0);
    CTxModelSubdivisionInfo apartPart(apart->GetModel(), "Apart", 1);
    apartPart.CalculateFaceList();
    ASSERT_NE(apartPart.GetFaceCount(), faces->GetFaceCount());
    CTxObject* all = nullptr;
    faces->Copy(&all, apart);
    owned.push_back(all);
    ASSERT_NE(nullptr, all);
    EXPECT_EQ(apartPart.GetFaceCount(), static_cast<CTxPolyVolume*>(all)->GetCollisionFaceCount());
    CTxPolyVolume* some = Keep(new CTxPolyVolume(apart));
    some->FillAllCollisionFaces();
    some->RemoveCollisionFace(some->GetFaceFromIndex(0));
    ASSERT_EQ(1u, some->GetCollisionFaceCount());
    CTxObject* partial = nullptr;
    some->Copy(&partial, owner);
    owned.push_back(partial);
    ASSERT_NE(nullptr, partial);
    EXPECT_EQ(0u, static_cast<CTxPolyVolume*>(partial)->GetCollisionFaceCount());
}

TEST_F(VolumeTest, EachKindReachesItsOwnBodyOverload)
{
    RoutingBody* body = new RoutingBody();
    CTxWorldObject* owner = FlatOwner("Plate");
    CTxVolume* volumes[5] = {Keep(new CTxVolume()), Keep(new CTxBoxVolume()), Keep(new CTxSphereVolume(4u)),
                             Keep(new CTxCylinderVolume()), Keep(new CTxPolyVolume(owner))};
    for (CTxVolume* volume : volumes)
        volume->AddToBody(body);
    EXPECT_EQ((std::vector<std::string>{"box", "sphere", "cylinder", "polygon"}), body->kinds);
    body->Release();
}
