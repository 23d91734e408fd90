// Faces of moved partitions: planes read after moves are those a computation at each move would
// have given, through every reader and whatever came between; a stale plane read under another
// holder's write lock stops the run; ray queries pass over a turned dome beyond the nearest hit
// with the same answers, and never over a partition that may hold a nearer face. Normals and
// tangents of moved partitions likewise read as a transform at each move would have written them.
#include <cstring>
#include <functional>

#include "octree_test_support.h"
#include "zelCheck.h"
#include "zelVMath.h"
#include "zelVVtx3List_PartitionVertices.h"
#include "zelVVtxBufferLock.h"

namespace
{

constexpr float kCornerSigns[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                      {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
// The box's twelve triangles, wound outward.
const std::vector<ZELWORD> kBoxSides = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                        3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};

// A closed box about (x, y, z) with half sides h: 8 corners, 12 outward triangles.
std::vector<float> BoxCorners(float x, float y, float z, float h)
{
    std::vector<float> out;
    for (const float(&c)[3] : kCornerSigns)
        out.insert(out.end(), {x + c[0] * h, y + c[1] * h, z + c[2] * h});
    return out;
}

// A UV sphere of n bands about the origin, faces wound outward (or inward, as a sky seen from
// inside is); the rows at the poles repeat the pole (exactly at the top, rounded at the bottom),
// as the game's sky dome does.
void Sphere(int n, float radius, std::vector<float>& positions, std::vector<ZELWORD>& indices, bool inward = false)
{
    const float step = 6.2831853f / float(n);
    for (int row = 0; row <= n; ++row)
        for (int column = 0; column <= n; ++column)
        {
            const float latitude = float(row) * step / 2.0f;
            const float longitude = float(column) * step;
            positions.insert(positions.end(),
                             {std::cos(longitude) * std::sin(latitude) * radius, std::cos(latitude) * radius,
                              std::sin(longitude) * std::sin(latitude) * radius});
        }
    for (int row = 0; row < n; ++row)
        for (int column = 0; column < n; ++column)
        {
            const auto a = ZELWORD(row * (n + 1) + column);
            const auto b = ZELWORD(a + n + 1);
            if (inward)
                indices.insert(indices.end(), {a, b, ZELWORD(a + 1), ZELWORD(a + 1), b, ZELWORD(b + 1)});
            else
                indices.insert(indices.end(), {a, ZELWORD(a + 1), b, ZELWORD(a + 1), ZELWORD(b + 1), b});
        }
}

std::vector<float> Rotation(VTriple axis, float angle, VTriple shift = {0, 0, 0})
{
    std::vector<float> m(16);
    MatrixRotationAxis(axis, angle, m.data());
    m[12] = shift.x;
    m[13] = shift.y;
    m[14] = shift.z;
    return m;
}

std::vector<CZelVFace*> Faces(const CZelVVtx3List_Partition* p)
{
    std::vector<CZelVFace*> out;
    for (ZELDWORD f = 0; f < p->GetFaceCount(); ++f)
        out.push_back(p->GetFace(f));
    return out;
}

ZELDWORD StaleCount(const CZelVVtx3List_Partition* p)
{
    ZELDWORD stale = 0;
    for (const CZelVFace* face : Faces(p))
        stale += face->IsPlaneStale() ? 1 : 0;
    return stale;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

void AddPlane(std::vector<float>& out, const Plane4& p)
{
    out.insert(out.end(), {p.a, p.b, p.c, p.d});
}

} // namespace

class MovedFacesTest : public OctreeTest
{
protected:
    void TearDown() override
    {
        CZelVVtx3List_Partition::SetEagerFaceWork(0);
        OctreeTest::TearDown();
    }

    CZelVStateNode open;

    void SetUp() override
    {
        OctreeTest::SetUp();
        open.SetCull(ZEL_CULL_NONE);
    }

    CZelVVtx3List_Partition* Box(const char* name, float x, float y, float z, float h)
    {
        CZelVVtx3List_Partition* p = AddTriangles(name, BoxCorners(x, y, z, h), kBoxSides, &open);
        if (p != nullptr)
            p->EnsureFaceList(1);
        return p;
    }

    CZelVVtx3List_Partition* Dome(const char* name, int n, float radius, bool inward = false)
    {
        std::vector<float> positions;
        std::vector<ZELWORD> indices;
        Sphere(n, radius, positions, indices, inward);
        CZelVVtx3List_Partition* p = AddTriangles(name, positions, indices, &open);
        if (p != nullptr)
            p->EnsureFaceList(1);
        return p;
    }

    // A move as the engine made it before planes waited for their readers: every plane computed
    // at once, every face searched.
    static void MoveEagerly(CZelVVtx3List_Partition* p, const std::vector<float>& m, int recompute)
    {
        CZelVVtx3List_Partition::SetEagerFaceWork(1);
        p->SetMatrix(m.data(), m.data(), recompute);
        CZelVVtx3List_Partition::SetEagerFaceWork(0);
    }
};

// What happens to a partition between its moves and the read, given how to move it.
using Steps = std::function<void(CZelVVtx3List_Partition*, std::function<void(const std::vector<float>&, int)>)>;
// How the planes are read: every value the reader gives, in order.
using Reader = std::function<std::vector<float>(CZelVVtx3List_Partition*)>;

TEST_F(MovedFacesTest, PlanesReadAfterMovesAreThoseOfTheMoveThroughEveryReader)
{
    // Small shifts keep the ray's origin below inside the box.
    const std::vector<float> first = Rotation({1, 2, 3}, 0.3f, {0.5f, -0.3f, 0.2f});
    const std::vector<float> second = Rotation({0, 1, 0}, 1.1f, {-0.4f, 0.6f, 0.1f});
    struct Timing
    {
        const char* what;
        Steps steps;
    };
    const Timing timings[] = {
        {"right after a move", [&](CZelVVtx3List_Partition*, auto move) { move(first, 1); }},
        {"after two moves",
         [&](CZelVVtx3List_Partition*, auto move) {
             move(first, 1);
             move(second, 1);
         }},
        {"after a move and a move that keeps the planes",
         [&](CZelVVtx3List_Partition*, auto move) {
             move(first, 1);
             move(second, 0);
         }},
        {"after a move and a write through the list's lock",
         [&](CZelVVtx3List_Partition* p, auto move) {
             move(first, 1);
             CZelVVtx3List* list = p->GetVtx3List();
             ASSERT_EQ(list->LockVertexBuffer(CZelVVertexBuffer::kLockRead | CZelVVertexBuffer::kLockWrite), 1);
             list->GetBufferVertices()[0].x += 0.5f;
             list->UnlockVertexBuffer();
         }},
        {"after a move made while another holder write-locks the heap",
         [&](CZelVVtx3List_Partition* p, auto move) {
             CZelVVertexBuffer* heap = p->GetVtx3List()->GetVertexHeap();
             ASSERT_EQ(heap->LockVertexBuffer(CZelVVertexBuffer::kLockWrite), 1);
             move(first, 1);
             heap->UnlockVertexBuffer();
         }},
        {"after edge planes were built between two moves",
         [&](CZelVVtx3List_Partition* p, auto move) {
             move(first, 1);
             p->EnsureEdgeList();
             move(second, 1);
         }},
    };
    const ZelFindPolyIn inward = Ray({0.1f, 0.2f, 0.3f}, {0.6f, 0.64f, -0.48f});
    struct Read
    {
        const char* what;
        Reader read;
    };
    const Read readers[] = {
        {"the plane",
         [](CZelVVtx3List_Partition* p) {
             std::vector<float> out;
             for (const CZelVFace* face : Faces(p))
                 AddPlane(out, face->GetPlane());
             return out;
         }},
        {"a face's edge planes, plane after",
         [](CZelVVtx3List_Partition* p) {
             std::vector<float> out;
             for (CZelVFace* face : Faces(p))
             {
                 face->EnsureEdges();
                 for (ZELDWORD e = 0; e < face->GetEdgeCount(); ++e)
                     AddPlane(out, *face->GetEdgePlane(e));
                 AddPlane(out, face->GetPlane());
             }
             return out;
         }},
        {"the partition's edge list",
         [](CZelVVtx3List_Partition* p) {
             p->EnsureEdgeList();
             std::vector<float> out;
             for (const CZelVFace* face : Faces(p))
             {
                 AddPlane(out, face->GetPlane());
                 out.push_back(float(face->GetEdgeCount()));
             }
             return out;
         }},
        {"the partition's stale planes resolved",
         [](CZelVVtx3List_Partition* p) {
             p->ResolveStaleFacePlanes();
             std::vector<float> out;
             for (const CZelVFace* face : Faces(p))
             {
                 EXPECT_EQ(face->IsPlaneStale(), 0);
                 AddPlane(out, face->GetPlane());
             }
             return out;
         }},
        {"a ray's hit",
         [&](CZelVVtx3List_Partition* p) {
             ZelFindPolyResult r;
             // Planes kept from an earlier place may miss the walls where they stand now.
             std::vector<float> out = {float(p->FindClosestPolygon(inward, r))};
             if (r.plane == nullptr)
                 return out;
             AddPlane(out, *r.plane);
             out.insert(out.end(),
                        {r.distance, r.hitPoint[0], r.hitPoint[1], r.hitPoint[2], float(p->GetFaceIndex(r.face))});
             return out;
         }},
        {"the saved face chunk",
         [](CZelVVtx3List_Partition* p) {
             T_ZELArray<unsigned char> data;
             p->SaveFaces(data);
             std::vector<float> out;
             for (ZELDWORD i = 0; i < data.GetSize(); ++i)
                 out.push_back(float(data[i]));
             return out;
         }},
    };
    int n = 0;
    for (const Timing& timing : timings)
        for (const Read& reader : readers)
        {
            SCOPED_TRACE(std::string(timing.what) + ", read through " + reader.what);
            const std::string name = "case" + std::to_string(n++);
            CZelVVtx3List_Partition* waiting = Box((name + "lazy").c_str(), 0, 0, 0, 3);
            CZelVVtx3List_Partition* eager = Box((name + "eager").c_str(), 0, 0, 0, 3);
            ASSERT_NE(waiting, nullptr);
            ASSERT_NE(eager, nullptr);
            ASSERT_GT(waiting->GetFaceCount(), 0u);
            timing.steps(waiting, [&](const std::vector<float>& m, int recompute) {
                waiting->SetMatrix(m.data(), m.data(), recompute);
            });
            timing.steps(eager, [&](const std::vector<float>& m, int recompute) { MoveEagerly(eager, m, recompute); });
            const std::vector<float> got = reader.read(waiting);
            const std::vector<float> want = reader.read(eager);
            ASSERT_FALSE(want.empty());
            EXPECT_TRUE(SameBits(got, want));
        }
}

TEST_F(MovedFacesTest, AMoveLeavesPlanesForTheirFirstReader)
{
    CZelVVtx3List_Partition* box = Box("box", 0, 0, 0, 3);
    ASSERT_NE(box, nullptr);
    box->EnsureEdgeList();
    const std::vector<float> m = Rotation({0, 0, 1}, 0.5f);
    box->SetMatrix(m.data(), m.data(), 1);
    EXPECT_EQ(StaleCount(box), box->GetFaceCount());
    EXPECT_EQ(box->GetFace(0)->GetEdgeCount(), 0u) << "the edge planes of the old place are dropped";
    box->GetFace(0)->GetPlane();
    EXPECT_EQ(StaleCount(box), box->GetFaceCount() - 1);
    // A face read or given edge planes since the last move is marked again by the next one.
    box->GetFace(1)->EnsureEdges();
    box->SetMatrix(m.data(), m.data(), 1);
    EXPECT_EQ(StaleCount(box), box->GetFaceCount());
    EXPECT_EQ(box->GetFace(1)->GetEdgeCount(), 0u);
    box->GetFace(2)->AddEdge(Plane4{1, 0, 0, 0});
    box->SetMatrix(m.data(), m.data(), 1);
    EXPECT_EQ(box->GetFace(2)->GetEdgeCount(), 0u);
    box->GetFace(0)->GetPlane();
    // A move that keeps the planes leaves none waiting: they are those of the first move.
    box->SetMatrix(m.data(), m.data(), 0);
    EXPECT_EQ(StaleCount(box), 0u);
    // A move while another holder write-locks the heap, whose lock would refuse the planes' read
    // locks, computes them at once: they are read under that lock without a check failing.
    CZelVVertexBuffer* heap = box->GetVtx3List()->GetVertexHeap();
    ASSERT_EQ(heap->LockVertexBuffer(CZelVVertexBuffer::kLockWrite), 1);
    box->SetMatrix(m.data(), m.data(), 1);
    EXPECT_EQ(StaleCount(box), 0u);
    EXPECT_NE(box->GetFace(0)->GetPlane().d, 0.0f);
    heap->UnlockVertexBuffer();
}

#if ZEL_CHECKS
using MovedFacesDeathTest = MovedFacesTest;

TEST_F(MovedFacesDeathTest, AStalePlaneReadUnderAnotherHoldersWriteLockStopsTheRun)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CZelVVtx3List_Partition* box = Box("box", 0, 0, 0, 3);
    ASSERT_NE(box, nullptr);
    const std::vector<float> m = Rotation({0, 0, 1}, 0.5f);
    box->SetMatrix(m.data(), m.data(), 1);
    CZelVVertexBuffer* heap = box->GetVtx3List()->GetVertexHeap();
    ASSERT_EQ(heap->LockVertexBuffer(CZelVVertexBuffer::kLockWrite), 1);
    EXPECT_DEATH(box->GetFace(0)->GetPlane(), "check failed: CZelVFace: a moved face's plane is read while");
    heap->UnlockVertexBuffer();
}
#endif

// A dome of radius 50 round the origin turned as a sky is, a box whose near wall lies 16 away
// from the ray's origin, and what a ray answers: the nearest face, and for a query collecting
// hits every part it meets.
TEST_F(MovedFacesTest, RayQueriesPassOverPartitionsOnlyWhenNoFaceCanBeNearer)
{
    struct Case
    {
        const char* what;
        std::vector<float> domePlace; // the dome's matrix (with planes recomputed)
        VTriple origin;
        VTriple direction;
        float boxX;     // the box's centre on the x axis
        bool inward;    // the dome's faces wound inward, as a sky's are
        bool slab;      // a long slab from x = 5 to 300 round the ray, added last
        int passedOver; // whether the dome's bounded faces stay stale
    };
    std::vector<float> scaled = Rotation({0, 1, 0}, 0.2f);
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
        scaled[i] *= 0.9f;
    const VTriple inside{0.5f, 0.25f, -0.25f};
    const Case cases[] = {
        {"turned dome, near hit", Rotation({0, 1, 0}, 0.3f), inside, {1, 0, 0}, 19, false, false, 1},
        {"turned dome wound inward, near hit", Rotation({0, 1, 0}, 0.3f), inside, {1, 0, 0}, 19, true, false, 1},
        {"turned and moved dome, near hit",
         Rotation({0, 1, 0}, 2.0f, {3, -1, 2}),
         inside,
         {1, 0, 0},
         19,
         false,
         false,
         1},
        {"turned dome, nothing near: the dome answers",
         Rotation({0, 1, 0}, 0.3f),
         inside,
         {-1, 0.2f, 0},
         19,
         false,
         false,
         0},
        {"turned dome wound inward, nothing near: the dome answers",
         Rotation({0, 1, 0}, 0.3f),
         inside,
         {-1, 0.2f, 0},
         19,
         true,
         false,
         0},
        {"a slab whose centre lies beyond the near hit but whose end lies nearer",
         Rotation({0, 1, 0}, 0.3f),
         inside,
         {1, 0, 0},
         19,
         false,
         true,
         1},
        {"scaled dome: never passed over", scaled, inside, {1, 0, 0}, 19, false, false, 0},
        {"ray from outside the dome, away from it, near hit",
         Rotation({0, 1, 0}, 0.3f),
         {80.5f, 0.25f, -0.25f},
         {1, 0, 0},
         99.5f,
         false,
         false,
         1},
        {"ray from outside the dome, into it: the dome answers before the box",
         Rotation({0, 1, 0}, 0.3f),
         {80.5f, 0.25f, -0.25f},
         {-1, 0, 0},
         19,
         true,
         false,
         0},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string prefix = "c" + std::to_string(n++);
        for (CZelVSubdivisionInfo* s = model->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
            s->SetAllowRayDetection(0);
        CZelVVtx3List_Partition* box = Box((prefix + "box").c_str(), c.boxX, 0, 0, 3);
        CZelVVtx3List_Partition* dome = Dome((prefix + "dome").c_str(), 12, 50, c.inward);
        CZelVVtx3List_Partition* slab = c.slab ? Box((prefix + "slab").c_str(), 152.5f, 0, 0, 1) : nullptr;
        ASSERT_NE(box, nullptr);
        ASSERT_NE(dome, nullptr);
        // A face's first ray test builds its edges, which computes its plane from its corners
        // again: every query below then meets the box's planes as they stay.
        box->EnsureEdgeList();
        if (slab != nullptr)
        {
            // Stretched along x to [5, 300] and placed rigidly: its centre lies far beyond the
            // box's wall, its near end before it.
            std::vector<float> along(16);
            MatrixIdentity(along.data());
            slab->SetMatrix(along.data(), along.data(), 1);
            VTriple* originals = slab->GetOriginalVertices();
            ASSERT_NE(originals, nullptr);
            for (ZELDWORD v = 0; v < slab->GetOriginalVtxCount(); ++v)
                originals[v].x = originals[v].x < 152.5f ? 5.0f : 300.0f;
            slab->SetMatrix(along.data(), along.data(), 1);
        }
        const ZelFindPolyIn ray = Ray(c.origin, c.direction);
        const ZelFindPolyIn collecting = Ray(c.origin, c.direction, ZEL_FINDPOLY_COLLECT);

        MoveEagerly(dome, c.domePlace, 1);
        CZelVVtx3List_Partition::SetEagerFaceWork(1);
        ZelFindPolyResult want;
        const int wantHit = model->FindClosestPolygon(ray, want);
        ZelFindPolyResult wantAll;
        model->FindClosestPolygon(collecting, wantAll);
        CZelVVtx3List_Partition::SetEagerFaceWork(0);

        // Each query here comes after a move, as the game's laser does after the sky turns.
        for (int query = 0; query < 2; ++query)
        {
            dome->SetMatrix(c.domePlace.data(), c.domePlace.data(), 1);
            const ZELDWORD faces = dome->GetFaceCount();
            ZelFindPolyResult got;
            ASSERT_EQ(model->FindClosestPolygon(ray, got), wantHit);
            ASSERT_EQ(wantHit, 1);
            EXPECT_EQ(got.face, want.face);
            EXPECT_EQ(got.partition, want.partition);
            EXPECT_TRUE(SameBits({got.distance, got.hitPoint[0], got.hitPoint[1], got.hitPoint[2]},
                                 {want.distance, want.hitPoint[0], want.hitPoint[1], want.hitPoint[2]}));
            ASSERT_NE(got.plane, nullptr);
            EXPECT_TRUE(SameBits({got.plane->a, got.plane->b, got.plane->c, got.plane->d},
                                 {want.plane->a, want.plane->b, want.plane->c, want.plane->d}));
            if (c.passedOver)
                // Only the slivers at the rounded bottom pole are tested one by one (the top
                // pole's triangles repeat one vertex and make no faces).
                EXPECT_GE(StaleCount(dome), faces - 12) << "query " << query;
            else
                EXPECT_LT(StaleCount(dome), faces / 2) << "query " << query;

            // A query collecting hits sees every part the ray meets, at the same distances.
            dome->SetMatrix(c.domePlace.data(), c.domePlace.data(), 1);
            ZelFindPolyResult all;
            model->FindClosestPolygon(collecting, all);
            ASSERT_EQ(all.hitSubdivisions.GetSize(), wantAll.hitSubdivisions.GetSize());
            for (ZELDWORD h = 0; h < all.hitSubdivisions.GetSize(); ++h)
            {
                EXPECT_EQ(all.hitSubdivisions[h], wantAll.hitSubdivisions[h]);
                EXPECT_TRUE(SameBits({all.hitDistances[h]}, {wantAll.hitDistances[h]}));
            }
            const bool domeMet = c.origin.x < 50 || c.direction.x < 0;
            const bool boxMet = c.direction.x > 0 || c.boxX < c.origin.x;
            EXPECT_EQ(wantAll.hitSubdivisions.DoesExist(dome->GetSubInfo()) != 0, domeMet);
            EXPECT_EQ(wantAll.hitSubdivisions.DoesExist(box->GetSubInfo()) != 0, boxMet);
        }
        if (slab != nullptr)
            EXPECT_EQ(want.partition, slab) << "the slab's end at x = 5 is the nearest hit";
        else if (c.direction.x > 0)
            EXPECT_EQ(want.partition, box);
        else
            EXPECT_EQ(want.partition, dome);
    }
}

// A partition keeps what queries need of its last placement: each move to another place must
// be followed, or a query would pass over faces by where the dome used to be. Here the dome's
// wall lies nearer than the box in one place and farther in the other.
TEST_F(MovedFacesTest, RayQueriesFollowADomeToEachNewPlace)
{
    CZelVVtx3List_Partition* box = Box("box", -19, 0, 0, 3);
    CZelVVtx3List_Partition* dome = Dome("dome", 12, 50, true);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(dome, nullptr);
    const ZelFindPolyIn ray = Ray(VTriple{0.5f, 0.25f, -0.25f}, VTriple{-1, 0, 0});
    const std::vector<float> centred = Rotation({0, 1, 0}, 0.3f);
    const std::vector<float> shifted = Rotation({0, 1, 0}, 0.3f, {35, 0, 0});
    for (const std::vector<float>* place : {&centred, &shifted, &centred, &shifted, &shifted})
    {
        const bool domeNearer = place == &shifted;
        MoveEagerly(dome, *place, 1);
        CZelVVtx3List_Partition::SetEagerFaceWork(1);
        ZelFindPolyResult want;
        ASSERT_TRUE(model->FindClosestPolygon(ray, want));
        CZelVVtx3List_Partition::SetEagerFaceWork(0);
        ASSERT_EQ(want.partition, domeNearer ? dome : box);

        dome->SetMatrix(place->data(), place->data(), 1);
        ZelFindPolyResult got;
        ASSERT_TRUE(model->FindClosestPolygon(ray, got));
        EXPECT_EQ(got.partition, want.partition) << (domeNearer ? "shifted" : "centred");
        EXPECT_EQ(got.face, want.face);
        EXPECT_TRUE(SameBits({got.distance, got.hitPoint[0], got.hitPoint[1], got.hitPoint[2]},
                             {want.distance, want.hitPoint[0], want.hitPoint[1], want.hitPoint[2]}));
    }
}

// Normals and tangents of moved partitions: what every reader gets after moves is what a
// transform at each move would have written, bit for bit, whatever came between.
class MovedDirectionsTest : public MovedFacesTest
{
protected:
    // A box whose corners carry normals pointing out through them, and tangents built; in the
    // fixture's model unless another is given.
    CZelVVtx3List_Partition* NormalBox(const char* name, CZelVModel* into = nullptr)
    {
        const std::vector<float> positions = BoxCorners(0, 0, 0, 3);
        std::vector<float> normals;
        for (const float(&c)[3] : kCornerSigns)
            normals.insert(normals.end(), {c[0] * 0.57735f, c[1] * 0.57735f, c[2] * 0.57735f});
        CZelVVtx3List_Partition* p =
            (into != nullptr ? into : model)
                ->AddPolygonToModel(ZEL_MESH_TRIANGLES, ZELDWORD(positions.size() / 3), positions.data(),
                                    normals.data(), nullptr, nullptr, kBoxSides.data(), ZELDWORD(kBoxSides.size()),
                                    name, 0, &open);
        if (p != nullptr)
        {
            p->EnsureFaceList(1);
            p->EnsureTangentVectors();
        }
        return p;
    }
};

namespace
{
void AddDirections(std::vector<float>& out, const VTriple* a, ZELDWORD count)
{
    for (ZELDWORD i = 0; a != nullptr && i < count; ++i)
        out.insert(out.end(), {a[i].x, a[i].y, a[i].z});
}
} // namespace

TEST_F(MovedDirectionsTest, NormalsAndTangentsReadAfterMovesAreThoseOfTheMoveThroughEveryReader)
{
    const std::vector<float> first = Rotation({1, 2, 3}, 0.3f, {0.5f, -0.3f, 0.2f});
    const std::vector<float> second = Rotation({0, 1, 0}, 1.1f, {-0.4f, 0.6f, 0.1f});
    struct Timing
    {
        const char* what;
        Steps steps;
    };
    const Timing timings[] = {
        {"right after a move", [&](CZelVVtx3List_Partition*, auto move) { move(first, 1); }},
        {"after two moves",
         [&](CZelVVtx3List_Partition*, auto move) {
             move(first, 1);
             move(second, 1);
         }},
        {"after a move and a move that keeps the planes",
         [&](CZelVVtx3List_Partition*, auto move) {
             move(first, 1);
             move(second, 0);
         }},
        {"after a move and a move of the positions only",
         [&](CZelVVtx3List_Partition* p, auto move) {
             move(first, 1);
             p->SetMatrix(second.data(), nullptr, 1);
         }},
        {"after a move made while another holder read-locks the heap",
         [&](CZelVVtx3List_Partition* p, auto move) {
             CZelVVertexBuffer* heap = p->GetVtx3List()->GetVertexHeap();
             ASSERT_EQ(heap->LockVertexBuffer(CZelVVertexBuffer::kLockRead), 1);
             move(first, 1);
             heap->UnlockVertexBuffer();
         }},
        {"after a move and a normal written through the list's lock",
         [&](CZelVVtx3List_Partition* p, auto move) {
             move(first, 1);
             CZelVVtx3List* list = p->GetVtx3List();
             ASSERT_EQ(list->LockVertexBuffer(CZelVVertexBuffer::kLockRead | CZelVVertexBuffer::kLockWrite), 1);
             list->GetBufferNormals()[0].x += 0.5f;
             list->UnlockVertexBuffer();
         }},
        {"after a move and new originals",
         [&](CZelVVtx3List_Partition* p, auto move) {
             move(first, 1);
             std::vector<VTriple> normals(p->GetOriginalVtxCount(), VTriple{0, 0, 1});
             ASSERT_EQ(p->SetOriginalLists(p->GetOriginalVtxCount(), p->GetOriginalVertices(), normals.data()), 1);
         }},
        {"after a move and the list's block reloaded",
         [&](CZelVVtx3List_Partition* p, auto move) {
             move(first, 1);
             CZelVVtx3List* list = p->GetVtx3List();
             std::vector<VTriple> positions(list->GetVtxCount(), VTriple{1, 2, 3});
             std::vector<VTriple> normals(list->GetVtxCount(), VTriple{0, 1, 0});
             ASSERT_EQ(list->LoadVertices(positions.data(), normals.data(), nullptr, list->GetVtxCount()), 1);
         }},
        {"after a move and a shorter range",
         [&](CZelVVtx3List_Partition* p, auto move) {
             move(first, 1);
             p->SetEnd(p->GetEnd() - 3);
         }},
    };
    struct Read
    {
        const char* what;
        Reader read;
    };
    const Read readers[] = {
        {"the list under a read lock",
         [](CZelVVtx3List_Partition* p) {
             CZelVVtx3List* list = p->GetVtx3List();
             CZelVVtxBufferLock lock(list->GetVertexHeap(), CZelVVertexBuffer::kLockRead);
             std::vector<float> out;
             AddDirections(out, list->GetBufferNormals(), list->GetVtxCount());
             AddDirections(out, list->GetBufferTangents(), list->GetVtxCount());
             return out;
         }},
        {"the heap from its base, as the renderer binds it",
         [](CZelVVtx3List_Partition* p) {
             CZelVVtx3List* list = p->GetVtx3List();
             CZelVVertexBuffer* heap = list->GetVertexHeap();
             CZelVVtxBufferLock lock(heap, CZelVVertexBuffer::kLockRead);
             void* base = heap->GetBaseHandle(list->GetVertexHandle());
             const ZELDWORD first = heap->GetIndexValueBase(list->GetVertexHandle());
             std::vector<float> out;
             AddDirections(out, heap->GetNormals(base) + first, list->GetVtxCount());
             AddDirections(out, heap->GetTangents(base) + first, list->GetVtxCount());
             return out;
         }},
        {"a read view of the partition",
         [](CZelVVtx3List_Partition* p) {
             CZelVVtx3List_PartitionVertices view(p, CZelVVertexBuffer::kLockRead);
             // A view that no longer fits the list (after a reload) hands out nothing.
             std::vector<float> out = {float(view.GetCount())};
             AddDirections(out, view.GetNormals(), view.GetCount());
             AddDirections(out, view.GetTangents(), view.GetCount());
             return out;
         }},
        {"the faces' corners",
         [](CZelVVtx3List_Partition* p) {
             std::vector<float> out;
             for (const CZelVFace* face : Faces(p))
                 for (ZELDWORD i = 0; i < face->GetIndexCount(); ++i)
                 {
                     const VTriple n = face->GetNormal(i);
                     out.insert(out.end(), {n.x, n.y, n.z});
                 }
             return out;
         }},
        {"the list after the partition is split in two",
         [](CZelVVtx3List_Partition* p) {
             std::vector<float> out = {float(p->Split(p->GetStart() + 18, 1) != nullptr)};
             CZelVVtx3List* list = p->GetVtx3List();
             CZelVVtxBufferLock lock(list->GetVertexHeap(), CZelVVertexBuffer::kLockRead);
             AddDirections(out, list->GetBufferNormals(), list->GetVtxCount());
             return out;
         }},
    };
    int n = 0;
    for (const Timing& timing : timings)
        for (const Read& reader : readers)
        {
            SCOPED_TRACE(std::string(timing.what) + ", read through " + reader.what);
            const std::string name = "directions" + std::to_string(n++);
            CZelVVtx3List_Partition* waiting = NormalBox((name + "lazy").c_str());
            CZelVVtx3List_Partition* eager = NormalBox((name + "eager").c_str());
            ASSERT_NE(waiting, nullptr);
            ASSERT_NE(eager, nullptr);
            ASSERT_NE(waiting->GetOriginalTangents(), nullptr);
            timing.steps(waiting, [&](const std::vector<float>& m, int recompute) {
                waiting->SetMatrix(m.data(), m.data(), recompute);
            });
            timing.steps(eager, [&](const std::vector<float>& m, int recompute) { MoveEagerly(eager, m, recompute); });
            const std::vector<float> got = reader.read(waiting);
            const std::vector<float> want = reader.read(eager);
            ASSERT_FALSE(want.empty());
            EXPECT_TRUE(SameBits(got, want));
        }
}

TEST_F(MovedDirectionsTest, AMoveLeavesNormalsForTheirFirstReaderOnly)
{
    CZelVVtx3List_Partition* box = NormalBox("box");
    CZelVVtx3List_Partition* other = NormalBox("other");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(other, nullptr);
    CZelVVertexBuffer* heap = box->GetVtx3List()->GetVertexHeap();
    ASSERT_EQ(heap, other->GetVtx3List()->GetVertexHeap());
    const std::vector<float> m = Rotation({0, 0, 1}, 0.5f);
    box->SetMatrix(m.data(), m.data(), 1);
    EXPECT_EQ(box->HasPendingDirections(), 1);
    // Another partition's move and its planes leave them owed.
    other->SetMatrix(m.data(), m.data(), 1);
    box->GetFace(0)->GetPlane();
    EXPECT_EQ(box->HasPendingDirections(), 1);
    EXPECT_EQ(other->HasPendingDirections(), 1);
    // Any normal asked of the heap has every owed partition of it write them.
    other->GetVtx3List()->GetBufferNormals();
    EXPECT_EQ(box->HasPendingDirections(), 0);
    EXPECT_EQ(other->HasPendingDirections(), 0);
    // A move made while another holder locks the heap writes them at once.
    ASSERT_EQ(heap->LockVertexBuffer(CZelVVertexBuffer::kLockRead), 1);
    box->SetMatrix(m.data(), m.data(), 1);
    EXPECT_EQ(box->HasPendingDirections(), 0);
    heap->UnlockVertexBuffer();
    // As does every move of the baseline.
    MoveEagerly(box, Rotation({0, 1, 0}, 0.2f), 1);
    EXPECT_EQ(box->HasPendingDirections(), 0);
}

TEST_F(MovedDirectionsTest, APartitionThatGoesWritesWhatItOwesToTheListThatStays)
{
    const std::vector<float> m = Rotation({1, 0, 0}, 0.7f);
    CZelVVtx3List_Partition* eager = NormalBox("eager");
    CZelVVtx3List_Partition* waiting = NormalBox("waiting");
    ASSERT_NE(eager, nullptr);
    ASSERT_NE(waiting, nullptr);
    MoveEagerly(eager, m, 1);
    waiting->SetMatrix(m.data(), m.data(), 1);
    ASSERT_EQ(waiting->HasPendingDirections(), 1);
    CZelVVtx3List* list = waiting->GetVtx3List();
    list->AddRef();
    // The partition leaves its list as the subdivision lets go of it.
    waiting->SetVtx3List(nullptr);
    EXPECT_EQ(waiting->HasPendingDirections(), 0);
    std::vector<float> got, want;
    {
        CZelVVtxBufferLock lock(list->GetVertexHeap(), CZelVVertexBuffer::kLockRead);
        AddDirections(got, list->GetBufferNormals(), list->GetVtxCount());
        AddDirections(want, eager->GetVtx3List()->GetBufferNormals(), eager->GetVtx3List()->GetVtxCount());
    }
    EXPECT_TRUE(SameBits(got, want));
    waiting->SetVtx3List(list);
    list->Release();
}

TEST_F(MovedDirectionsTest, AModelThatGoesWritesWhatItsPartitionsOweOnlyToAHeapStillHeldElsewhere)
{
    const std::vector<float> m = Rotation({0, 1, 1}, 0.9f);
    CZelVVtx3List_Partition* eager = NormalBox("eager");
    ASSERT_NE(eager, nullptr);
    MoveEagerly(eager, m, 1);
    std::vector<float> want;
    {
        CZelVVtxBufferLock lock(eager->GetVtx3List()->GetVertexHeap(), CZelVVertexBuffer::kLockRead);
        AddDirections(want, eager->GetVtx3List()->GetBufferNormals(), eager->GetVtx3List()->GetVtxCount());
    }
    for (const bool heldElsewhere : {true, false})
    {
        SCOPED_TRACE(heldElsewhere ? "a reader locks the heap as the model goes" : "the heap goes with the model");
        CZelVModel* doomed = engine->CreateModel();
        ASSERT_NE(doomed, nullptr);
        CZelVVtx3List_Partition* waiting = NormalBox("waiting", doomed);
        ASSERT_NE(waiting, nullptr);
        waiting->SetMatrix(m.data(), m.data(), 1);
        ASSERT_EQ(waiting->HasPendingDirections(), 1);
        CZelVVtx3List* list = waiting->GetVtx3List();
        CZelVVertexBuffer* heap = list->GetVertexHeap();
        void* block = list->GetVertexHandle();
        const ZELDWORD count = list->GetVtxCount();
        CZelVVtxBufferLock reader;
        if (heldElsewhere)
            reader.Lock(heap, CZelVVertexBuffer::kLockRead);
        // Without a reader the heap's arrays go with the model (the sanitized build checks that
        // nothing writes them afterwards); with one, its locked arrays stay readable.
        engine->FreeModel(doomed);
        if (heldElsewhere)
        {
            std::vector<float> got;
            AddDirections(got, heap->GetStoredNormals(block), count);
            EXPECT_TRUE(SameBits(got, want));
        }
    }
}
