// The triangle-mesh volume: which polygons its tree gets, and a body resting on it.
#include <vector>

#include "CZelPNewtonPolyVolume.h"
#include "PhysicsFixture.h"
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

TEST_F(PolyVolume, FacesOverHeapListsReadTheirOwnListsVertices)
{
    zelVideoInit();
    // Two lists on one heap (after a few vertices of another list) and one on a heap of its
    // own, each with its own corners: faces taking turns between them read the right ones.
    CZelVVertexBuffer* shared = new CZelVVertexBuffer();
    CZelVVertexBuffer* own = new CZelVVertexBuffer();
    void* handle = nullptr;
    shared->LoadVertices(nullptr, nullptr, nullptr, 5, &handle);
    const std::vector<VTriple> low = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    const std::vector<VTriple> high = {{0, 3, 0}, {0, 3, 2}, {2, 3, 2}};
    const std::vector<VTriple> far = {{9, 1, 9}, {9, 1, 8}, {8, 1, 8}};
    struct Source
    {
        CZelVVertexBuffer* heap;
        const std::vector<VTriple>& corners;
        CZelVVtx3List* list = nullptr;
        CZelVVtx3List_Partition* partition = nullptr;
    } sources[] = {{shared, low}, {shared, high}, {own, far}};
    for (Source& source : sources)
    {
        source.list = new CZelVVtx3List(source.heap);
        ASSERT_EQ(source.list->LoadVertices(source.corners.data(), nullptr, nullptr, ZELDWORD(source.corners.size())),
                  1);
        source.partition = new CZelVVtx3List_Partition(nullptr, source.list, 0, 0, 0, nullptr, nullptr);
    }
    // Planes left stale are read where they decide the deep polygon: two faces of the low list
    // lie in one plane, a face of each list do not.
    struct PlaneCase
    {
        const char* name;
        int second;
        size_t polygons;
    } planeCases[] = {{"one plane", 0, 3}, {"two planes", 1, 2}};
    for (const PlaneCase& c : planeCases)
    {
        SCOPED_TRACE(c.name);
        const ZELWORD indices[3] = {0, 1, 2};
        T_ZELArray<CZelVFace*> stale;
        stale.Add(new CZelVFace(sources[0].partition, 3, indices, 0, &kNoPlane));
        stale.Add(new CZelVFace(sources[c.second].partition, 3, indices, 0, &kNoPlane));
        CZelVFace::MarkPlanesStale(stale);
        CZelPVolume* volume = engine->CreatePolyVolume(stale, nullptr);
        for (ZELDWORD i = 0; i < stale.GetSize(); ++i)
            stale[i]->Release();
        Polygons polygons;
        static_cast<CZelPNewtonPolyVolume*>(volume)->ForEachPolygon(&Collect, &polygons);
        EXPECT_EQ(polygons.size(), c.polygons);
        volume->Release();
    }

    struct FaceCase
    {
        int source;
        std::vector<ZELWORD> indices;
    } cases[] = {{0, {0, 1, 2}}, {1, {2, 1, 0}}, {0, {0, 2, 3}}, {0, {0, 1, 7}}, {2, {0, 1, 2}}, {1, {0, 1, 2}}};
    T_ZELArray<CZelVFace*> faces;
    Polygons expected;
    for (const FaceCase& c : cases)
    {
        const Source& source = sources[c.source];
        faces.Add(new CZelVFace(source.partition, ZELDWORD(c.indices.size()), c.indices.data(), 0, nullptr));
        // An index past its list leaves the face out; the others are lifted by 1 in y.
        if (c.indices.back() >= source.corners.size())
            continue;
        std::vector<float> polygon;
        for (ZELWORD index : c.indices)
            polygon.insert(polygon.end(),
                           {source.corners[index].x, source.corners[index].y + 1, source.corners[index].z});
        expected.push_back(polygon);
    }
    float lift[16];
    Translation(lift, 0, 1, 0);
    auto* volume = static_cast<CZelPNewtonPolyVolume*>(engine->CreatePolyVolume(faces, lift));
    for (ZELDWORD i = 0; i < faces.GetSize(); ++i)
        faces[i]->Release();
    Polygons polygons;
    volume->ForEachPolygon(&Collect, &polygons);
    EXPECT_EQ(polygons, expected);
    // The walk leaves no lock behind: each heap can be locked for writing at once.
    for (CZelVVertexBuffer* heap : {shared, own})
    {
        EXPECT_EQ(heap->LockVertexBuffer(CZelVVertexBuffer::kLockWrite), 1);
        heap->UnlockVertexBuffer();
    }
    volume->Release();

    for (Source& source : sources)
    {
        source.partition->Release();
        source.list->Release();
    }
    shared->Release();
    own->Release();
    zelVideoDestroy();
}
