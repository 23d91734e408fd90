// The triangle-mesh volume: which polygons its tree gets, and a body resting on it.
#include <algorithm>
#include <vector>

#include "CZelPNewtonPolyVolume.h"
#include "PhysicsFixture.h"
#include "zelMemory.h"
#include "zelVFace.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"
#include "zelVideoInit.h"

using namespace physics_test;

namespace
{

typedef std::vector<std::vector<float>> Polygons;

void Collect(void* context, int count, const float* corners)
{
    static_cast<Polygons*>(context)->emplace_back(corners, corners + 3 * count);
}

// A face over a copy of the given vertices; null indices make it unindexed.
CZelVFace* MakeFace(std::vector<VTriple> vertices, std::vector<ZELWORD> indices, const Plane4* plane = nullptr)
{
    return new CZelVFace(static_cast<ZELDWORD>(vertices.size()), vertices.data(), static_cast<ZELDWORD>(indices.size()),
                         indices.empty() ? nullptr : indices.data(), 1, 0, plane);
}

Polygons PolygonsOf(CZelPNewtonEngine* engine, std::vector<CZelVFace*> faces, const float* matrix = nullptr)
{
    T_ZELArray<CZelVFace*> list;
    for (CZelVFace* face : faces)
        list.Add(face);
    auto* volume = static_cast<CZelPNewtonPolyVolume*>(engine->CreatePolyVolume(list, matrix));
    for (CZelVFace* face : faces)
        if (face)
            face->Release(); // the volume keeps its own references
    Polygons polygons;
    volume->ForEachPolygon(&Collect, &polygons);
    volume->Release();
    return polygons;
}

const Plane4 kNoPlane{0, 0, 0, 0};

const std::vector<VTriple> kSquare = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};

} // namespace

using PolyVolume = PhysicsFixture;

TEST_F(PolyVolume, CoplanarFacesGetTheDeepPolygon)
{
    const Plane4 ground{0, 1, 0, 0};
    const Plane4 nearly{0, 1, 0, 0.01f};
    const Plane4 raised{0, 1, 0, 0.02f};
    struct Case
    {
        const char* name;
        std::vector<Plane4> planes;
        size_t polygons;
    } cases[] = {
        {"one triangle", {ground}, 2},
        {"within 0.01 in every value", {ground, nearly, ground}, 4},
        {"distances 0.02 apart", {ground, raised}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<CZelVFace*> faces;
        for (const Plane4& plane : c.planes)
            faces.push_back(MakeFace({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {}, &plane));
        Polygons polygons = PolygonsOf(engine, faces);
        ASSERT_EQ(polygons.size(), c.polygons);
        if (c.polygons > c.planes.size())
        {
            const std::vector<float> deep = {10, -9999, -10, -10, -9999, -10, -5, -4999, 10, 5, -4999, 10};
            EXPECT_EQ(polygons.back(), deep);
        }
    }
}

TEST_F(PolyVolume, CornersFollowTheIndicesAndThePlacement)
{
    // Six indices over four vertices make one polygon of six corners.
    Polygons polygons = PolygonsOf(engine, {MakeFace(kSquare, {0, 1, 2, 2, 3, 0})});
    ASSERT_EQ(polygons.size(), 2u);
    ASSERT_EQ(polygons[0].size(), 18u);
    EXPECT_EQ(polygons[0][6], 1.0f); // corner 2 = vertex 2 = (1, 0, 1)
    EXPECT_EQ(polygons[0][8], 1.0f);
    EXPECT_EQ(polygons[0][15], 0.0f); // corner 5 = vertex 0

    // Placed as row vectors and divided by w: here w = 2 everywhere.
    const float placement[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 8, 0, 2};
    polygons = PolygonsOf(engine, {MakeFace(kSquare, {})}, placement);
    ASSERT_EQ(polygons[0].size(), 12u);
    const std::vector<float> expected = {0, 4, 0, 0, 4, 1, 1, 4, 1, 1, 4, 0};
    EXPECT_EQ(polygons[0], expected);

    // A corner naming a vertex the face does not have leaves the face out; the others stay.
    // (The broken face's plane is zero, so the two are not coplanar: no deep polygon.)
    polygons = PolygonsOf(engine, {MakeFace(kSquare, {0, 1, 9}), MakeFace(kSquare, {0, 1, 2})});
    ASSERT_EQ(polygons.size(), 1u);
    const std::vector<float> triangle = {0, 0, 0, 0, 0, 1, 1, 0, 1};
    EXPECT_EQ(polygons[0], triangle);
}

TEST_F(PolyVolume, HoldsItsFacesWhileItLives)
{
    CZelVFace* face = MakeFace(kSquare, {});
    T_ZELArray<CZelVFace*> list;
    list.Add(face);
    list.Add(nullptr);
    CZelPVolume* volume = engine->CreatePolyVolume(list, nullptr);
    EXPECT_EQ(face->GetRefCount(), 2);
    volume->Release();
    EXPECT_EQ(face->GetRefCount(), 1);
    face->Release();

    T_ZELArray<CZelVFace*> none;
    volume = engine->CreatePolyVolume(none, nullptr);
    EXPECT_EQ(engine->CreateBody(volume), nullptr); // no faces, no shape
    volume->Release();
}

TEST_F(PolyVolume, BoxRestsOnAPlacedMesh)
{
    // A 40 x 40 floor of two triangles, lifted to y = 2 by the placement.
    const std::vector<VTriple> corners = {{-20, 0, -20}, {-20, 0, 20}, {20, 0, 20}, {20, 0, -20}};
    T_ZELArray<CZelVFace*> faces;
    faces.Add(MakeFace(corners, {0, 1, 2}));
    faces.Add(MakeFace(corners, {0, 2, 3}));
    float lift[16];
    Translation(lift, 0, 2, 0);
    CZelPVolume* volume = engine->CreatePolyVolume(faces, lift);
    for (ZELDWORD i = 0; i < faces.GetSize(); ++i)
        faces[i]->Release();
    CZelPBody* floor = engine->CreateBody(volume);
    volume->Release();
    ASSERT_NE(floor, nullptr);
    bodies.Add(floor);

    Owner owner;
    CZelPBody* box = MakeBox(2, 2, 2, 0, 6, 0, 1.0f, &owner);
    Run(2.0f);
    EXPECT_NEAR(Position(box).y, 3.0f, 0.05f);
}

namespace
{

// Faces over partitions of lists with their own corners: two lists on one heap (after a few
// vertices of another list), one on a heap of its own, and one of plain arrays without heap.
class HeapPolyVolume : public PhysicsFixture
{
protected:
    enum
    {
        kLow,
        kHigh,
        kFar,
        kPlain
    };

    struct Source
    {
        std::vector<VTriple> corners;
        CZelVVtx3List* list = nullptr;
        CZelVVtx3List_Partition* partition = nullptr;
    };

    void SetUp() override
    {
        PhysicsFixture::SetUp();
        zelVideoInit();
        shared = new CZelVVertexBuffer();
        own = new CZelVVertexBuffer();
        void* handle = nullptr;
        shared->LoadVertices(nullptr, nullptr, nullptr, 5, &handle);
        sources[kLow].corners = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
        sources[kHigh].corners = {{0, 3, 0}, {0, 3, 2}, {2, 3, 2}};
        sources[kFar].corners = {{9, 1, 9}, {9, 1, 8}, {8, 1, 8}};
        sources[kPlain].corners = {{0, 0, 0}, {0, 0, 5}, {5, 0, 5}};
        CZelVVertexBuffer* heaps[] = {shared, shared, own, nullptr};
        for (int i = 0; i < 4; ++i)
        {
            Source& source = sources[i];
            source.list = new CZelVVtx3List(heaps[i]);
            const ZELDWORD count = ZELDWORD(source.corners.size());
            if (heaps[i])
            {
                ASSERT_EQ(source.list->LoadVertices(source.corners.data(), nullptr, nullptr, count), 1);
            }
            else
            {
                auto* plain = static_cast<VTriple*>(zelAllocateBuffer(count * sizeof(VTriple), __FILE__, __LINE__));
                std::copy(source.corners.begin(), source.corners.end(), plain);
                source.list->SetVtxAry(plain);
                source.list->SetVtxCount(count);
            }
            source.partition = new CZelVVtx3List_Partition(nullptr, source.list, 0, 0, 0, nullptr, nullptr);
        }
    }

    void TearDown() override
    {
        for (Source& source : sources)
        {
            if (source.partition)
                source.partition->Release();
            if (source.list)
                source.list->Release();
        }
        shared->Release();
        own->Release();
        zelVideoDestroy();
        PhysicsFixture::TearDown();
    }

    // The polygons of a volume made from faces over the sources, or from records of the same.
    Polygons MeshOf(const std::vector<std::pair<int, std::vector<ZELWORD>>>& faces, bool records,
                    const float* matrix = nullptr)
    {
        CZelPVolume* volume = nullptr;
        if (records)
        {
            std::vector<ZelPMeshFace> list;
            for (const auto& face : faces)
                list.push_back({sources[face.first].partition, ZELDWORD(face.second.size()), face.second.data()});
            volume = engine->CreateMeshVolume(list.data(), ZELDWORD(list.size()), matrix);
        }
        else
        {
            T_ZELArray<CZelVFace*> list;
            for (const auto& face : faces)
                list.Add(new CZelVFace(sources[face.first].partition, ZELDWORD(face.second.size()), face.second.data(),
                                       0, nullptr));
            volume = engine->CreatePolyVolume(list, matrix);
            for (ZELDWORD i = 0; i < list.GetSize(); ++i)
                list[i]->Release();
        }
        Polygons polygons;
        static_cast<CZelPNewtonPolyVolume*>(volume)->ForEachPolygon(&Collect, &polygons);
        volume->Release();
        return polygons;
    }

    CZelVVertexBuffer* shared = nullptr;
    CZelVVertexBuffer* own = nullptr;
    Source sources[4];
};

} // namespace

TEST_F(HeapPolyVolume, FacesReadTheirOwnListsVertices)
{
    // Faces taking turns between the lists read the right ones; an index past its list and a
    // list without heap leave the face out. The others are lifted by 1 in y.
    const std::vector<std::pair<int, std::vector<ZELWORD>>> faces = {
        {kLow, {0, 1, 2}}, {kHigh, {2, 1, 0}},  {kLow, {0, 2, 3}}, {kLow, {0, 1, 7}},
        {kFar, {0, 1, 2}}, {kPlain, {0, 1, 2}}, {kHigh, {0, 1, 2}}};
    Polygons expected;
    for (const auto& face : faces)
    {
        const Source& source = sources[face.first];
        if (face.first == kPlain || face.second.back() >= source.corners.size())
            continue;
        std::vector<float> polygon;
        for (ZELWORD index : face.second)
            polygon.insert(polygon.end(),
                           {source.corners[index].x, source.corners[index].y + 1, source.corners[index].z});
        expected.push_back(polygon);
    }
    float lift[16];
    Translation(lift, 0, 1, 0);
    for (bool records : {false, true})
    {
        SCOPED_TRACE(records ? "records" : "faces");
        EXPECT_EQ(MeshOf(faces, records, lift), expected);
        // The walk leaves no lock behind: each heap can be locked for writing at once.
        for (CZelVVertexBuffer* heap : {shared, own})
        {
            EXPECT_EQ(heap->LockVertexBuffer(CZelVVertexBuffer::kLockWrite), 1);
            heap->UnlockVertexBuffer();
        }
    }
}

TEST_F(HeapPolyVolume, RecordsMakeTheMeshTheirFacesMake)
{
    // Faces in one plane get the deep polygon, whether their planes are read from faces, left
    // stale on them, or computed for records; a face left out of the corners for want of a heap
    // still has its plane.
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, std::vector<ZELWORD>>> faces;
        size_t polygons;
    } cases[] = {
        {"one plane", {{kLow, {0, 1, 2}}, {kLow, {0, 2, 3}}}, 3},
        {"two planes", {{kLow, {0, 1, 2}}, {kHigh, {0, 1, 2}}}, 2},
        {"one plane, a face without heap", {{kLow, {0, 1, 2}}, {kPlain, {0, 1, 2}}}, 2},
        {"two planes, the first without heap", {{kPlain, {0, 1, 2}}, {kHigh, {0, 1, 2}}}, 1},
        // A corner past the list leaves the face without a plane too, so it lies in none.
        {"an index past the list", {{kLow, {0, 1, 2}}, {kLow, {0, 1, 9}}}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Polygons fromFaces = MeshOf(c.faces, false);
        EXPECT_EQ(fromFaces.size(), c.polygons);
        EXPECT_EQ(MeshOf(c.faces, true), fromFaces);

        T_ZELArray<CZelVFace*> stale;
        for (const auto& face : c.faces)
            stale.Add(new CZelVFace(sources[face.first].partition, ZELDWORD(face.second.size()), face.second.data(), 0,
                                    &kNoPlane));
        CZelVFace::MarkPlanesStale(stale);
        CZelPVolume* volume = engine->CreatePolyVolume(stale, nullptr);
        for (ZELDWORD i = 0; i < stale.GetSize(); ++i)
            stale[i]->Release();
        Polygons fromStale;
        static_cast<CZelPNewtonPolyVolume*>(volume)->ForEachPolygon(&Collect, &fromStale);
        volume->Release();
        EXPECT_EQ(fromStale, fromFaces);
    }
}

TEST_F(HeapPolyVolume, RecordsLeaveOutWhatNoFaceCouldBe)
{
    // Records without partition, without indices or of fewer than three corners are left out;
    // with nothing left there is no shape.
    const ZELWORD indices[3] = {0, 1, 2};
    const ZelPMeshFace broken[] = {
        {nullptr, 3, indices}, {sources[kLow].partition, 3, nullptr}, {sources[kLow].partition, 2, indices}};
    CZelPVolume* volume = engine->CreateMeshVolume(broken, 3, nullptr);
    EXPECT_EQ(engine->CreateBody(volume), nullptr);
    volume->Release();

    const ZelPMeshFace mixed[] = {broken[0], {sources[kLow].partition, 3, indices}, broken[2]};
    volume = engine->CreateMeshVolume(mixed, 3, nullptr);
    Polygons polygons;
    static_cast<CZelPNewtonPolyVolume*>(volume)->ForEachPolygon(&Collect, &polygons);
    volume->Release();
    EXPECT_EQ(polygons, MeshOf({{kLow, {0, 1, 2}}}, false));
}
