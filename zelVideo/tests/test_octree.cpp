// The model's octree: build limits and budget, faces kept across cells, neighbour lists (also
// against every pair compared), queries that agree with the plain subdivision search from inside
// and outside the tree (the picking benchmark's rays among them), displacement, the query flags,
// the stored node table (round trips of both layouts, large trees, refused data) and the debug
// drawing.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "../bench/picking_scene.h"
#include "octree_test_support.h"
#include "zelMap.h"
#include "zelVMath.h"
#include "zelVTestContext.h"

namespace
{

// The node table of a saved octree without displaced subdivisions.
std::vector<std::uint8_t> NodeTable(const CZelChunkSet* set)
{
    const ZELDWORD header = CZelChunkSet::GetChunkSize(nullptr, 0);
    const auto* bytes = static_cast<const std::uint8_t*>(set->GetData());
    return std::vector<std::uint8_t>(bytes + header, bytes + set->GetDataSize());
}

// A little-endian writer of node tables, for data the writer would never produce.
struct TableWriter
{
    std::vector<std::uint8_t> bytes;
    void U32(ZELDWORD v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(std::uint8_t(v >> (8 * i)));
    }
    void F32(float f)
    {
        ZELDWORD v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Node(ZELDWORD id, const VBox& b, bool inner)
    {
        U32(id);
        for (float f : {b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z})
            F32(f);
        U32(0);
        bytes.push_back(inner ? 1 : 0);
        for (int i = 0; inner && i < 8; ++i)
            U32(0);
    }
    void NoNeighbours()
    {
        for (int s = 0; s < 6; ++s)
            U32(0);
    }
};

// The old layout (no neighbour lists) from a parsed new-layout table.
std::vector<std::uint8_t> WithoutNeighbours(const std::vector<std::uint8_t>& table)
{
    std::vector<std::uint8_t> out(table.begin(), table.begin() + 4);
    size_t at = 4;
    auto u32 = [&](size_t p) {
        return ZELDWORD(table[p]) | ZELDWORD(table[p + 1]) << 8 | ZELDWORD(table[p + 2]) << 16 |
               ZELDWORD(table[p + 3]) << 24;
    };
    const ZELDWORD count = u32(0);
    for (ZELDWORD n = 0; n < count; ++n)
    {
        const ZELDWORD faces = u32(at + 28);
        const size_t fixed = 32 + 12 * faces + 1;
        const bool inner = table[at + fixed - 1] == 1;
        const size_t keep = fixed + (inner ? 32 : 0);
        out.insert(out.end(), table.begin() + at, table.begin() + at + keep);
        at += keep;
        if (!inner)
            for (int s = 0; s < 6; ++s)
                at += 4 + 4 * size_t(u32(at));
    }
    return out;
}

using Shape = std::map<ZELDWORD, std::pair<std::vector<CZelVFace*>, std::vector<std::vector<ZELDWORD>>>>;

// Every leaf by ID: its faces in order and its neighbour IDs per side.
Shape ShapeOf(const CZelVOctreeNode* root)
{
    Shape shape;
    T_ZELArray<const CZelVOctreeNode*> leaves;
    root->GetConstNodeArrayRecursive(leaves, 1, 1, -1);
    for (ZELDWORD i = 0; i < leaves.GetSize(); ++i)
    {
        auto& entry = shape[leaves[i]->GetID()];
        for (ZELDWORD f = 0; f < leaves[i]->GetFaces().GetSize(); ++f)
            entry.first.push_back(leaves[i]->GetFaces()[f].face);
        for (int s = 0; s < 6; ++s)
        {
            entry.second.emplace_back();
            for (ZELDWORD k = 0; k < leaves[i]->GetNeighbors(s).GetSize(); ++k)
                entry.second.back().push_back(leaves[i]->GetNeighbors(s)[k]->GetID());
        }
    }
    return shape;
}

} // namespace

class OctreeScatter : public OctreeTest
{
protected:
    // Three subdivisions, 1,500 triangles in a 200-unit cube: a tree several levels deep.
    void BuildScatter()
    {
        ASSERT_NE(AddScatter("a", 500, 200, 4, 1), nullptr);
        ASSERT_NE(AddScatter("b", 500, 200, 4, 2), nullptr);
        ASSERT_NE(AddScatter("c", 500, 200, 8, 3), nullptr);
        model->BuildOctree();
        ASSERT_TRUE(model->HasOctree());
        tree = model->GetOctree();
    }

    std::unique_ptr<CZelChunkSet> Saved() { return std::unique_ptr<CZelChunkSet>(tree->Save()); }

    void SubdivisionMap(ZelOctreeSubdivisionMap& map)
    {
        for (CZelVSubdivisionInfo* s = model->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
            map.SetAt(s->GetID(), s);
    }

    // Rays from inside and from outside the tree, in every direction.
    void ExpectQueriesAgree(int rays, unsigned seed)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> inside(0, 200), outside(-150, 350), dir(-1, 1);
        int hits = 0;
        for (int i = 0; i < rays; ++i)
        {
            const bool fromOutside = i % 2 == 1;
            VTriple o{(fromOutside ? outside : inside)(rng), (fromOutside ? outside : inside)(rng),
                      (fromOutside ? outside : inside)(rng)};
            VTriple target{inside(rng), inside(rng), inside(rng)};
            VTriple d{target.x - o.x, target.y - o.y, target.z - o.z};
            if (i % 5 == 0)
                d = VTriple{dir(rng), 0, 0}; // along an axis: zero direction components
            const ZelFindPolyIn q = Ray(o, d);
            ZelFindPolyResult viaTree, plain;
            const int a = tree->FindClosestPolygon(q, viaTree);
            const int b = SearchSubdivisions(q, plain);
            ASSERT_EQ(a, b) << "ray " << i;
            if (!a)
                continue;
            ++hits;
            EXPECT_NEAR(viaTree.distance, plain.distance, 1e-4f * (1 + plain.distance)) << "ray " << i;
            if (viaTree.face != plain.face)
            {
                EXPECT_NEAR(viaTree.distance, plain.distance, 1e-5f) << "different faces only on a tie, ray " << i;
            }
        }
        EXPECT_GT(hits, rays / 8); // enough hits for the comparison to mean something
    }

    CZelVOctree* tree = nullptr;
};

TEST_F(OctreeTest, ThirtyTwoFacesOrFewerMakeOneLeafThatAnswersEveryFace)
{
    ASSERT_NE(AddScatter("few", 32, 100, 4, 7), nullptr);
    model->BuildOctree();
    CZelVOctree* tree = model->GetOctree();
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->IsLeaf());
    EXPECT_EQ(tree->GetFaces().GetSize(), 32u);
    EXPECT_TRUE(model->GetSubdivision("few")->IsInOctree());
    // Any ray that hits one of the faces finds it through the single leaf.
    CZelVVtx3List_Partition* p = model->GetSubdivision("few")->GetPartition(0);
    for (ZELDWORD f = 0; f < p->GetFaceCount(); f += 7)
    {
        const CZelVFace* face = p->GetFace(f);
        VTriple c{0, 0, 0};
        for (int k = 0; k < 3; ++k)
        {
            const VTriple v = face->GetVertex(k);
            c = VTriple{c.x + v.x / 3, c.y + v.y / 3, c.z + v.z / 3};
        }
        const Plane4& n = face->GetPlane();
        const VTriple o{c.x + 500 * n.a, c.y + 500 * n.b, c.z + 500 * n.c};
        ZelFindPolyResult viaTree, plain;
        ASSERT_EQ(tree->FindClosestPolygon(Ray(o, VTriple{-n.a, -n.b, -n.c}), viaTree),
                  SearchSubdivisions(Ray(o, VTriple{-n.a, -n.b, -n.c}), plain));
        EXPECT_EQ(viaTree.face, plain.face);
    }
}

TEST_F(OctreeScatter, SplitsWithinItsLimitsAndKeepsEveryFaceInTheLeavesItCrosses)
{
    BuildScatter();
    ASSERT_FALSE(tree->IsLeaf());
    // Root faces are those no single child took whole; inner nodes below keep none.
    T_ZELArray<CZelVOctreeNode*> nodes;
    tree->GetNodeArrayRecursive(nodes, 0);
    std::set<ZELDWORD> ids;
    for (ZELDWORD i = 0; i < nodes.GetSize(); ++i)
    {
        CZelVOctreeNode* n = nodes[i];
        EXPECT_TRUE(ids.insert(n->GetID()).second) << "IDs are unique";
        if (n != tree && !n->IsLeaf())
        {
            EXPECT_EQ(n->GetFaces().GetSize(), 0u);
        }
        if (n->IsLeaf() && n != tree)
        {
            const VBox& b = n->GetBounds();
            const bool small = b.max.x - b.min.x <= 20 || b.max.y - b.min.y <= 20 || b.max.z - b.min.z <= 20;
            EXPECT_TRUE(n->GetFaces().GetSize() < 64 || small) << "leaf " << n->GetID() << " should have split";
        }
    }
    EXPECT_GT(tree->GetFaces().GetSize(), 0u);
    // Every face lies in every leaf its bounds overlap.
    for (const CZelVOctreeNode* leaf : Leaves(tree))
        for (CZelVSubdivisionInfo* s = model->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
            for (ZELDWORD f = 0; f < s->GetPartition(0)->GetFaceCount(); f += 13)
            {
                CZelVFace* face = s->GetPartition(0)->GetFace(f);
                VBox fb{face->GetVertex(0), face->GetVertex(0)};
                for (int k = 1; k < 3; ++k)
                {
                    const VTriple v = face->GetVertex(k);
                    fb.min = VTriple{std::fmin(fb.min.x, v.x), std::fmin(fb.min.y, v.y), std::fmin(fb.min.z, v.z)};
                    fb.max = VTriple{std::fmax(fb.max.x, v.x), std::fmax(fb.max.y, v.y), std::fmax(fb.max.z, v.z)};
                }
                if (CZelVOctreeNode::BoxTest(leaf->GetBounds(), fb) == ZEL_BOXTEST_OUTSIDE)
                    continue;
                bool held = false;
                for (ZELDWORD k = 0; k < leaf->GetFaces().GetSize() && !held; ++k)
                    held = leaf->GetFaces()[k].face == face;
                EXPECT_TRUE(held) << "leaf " << leaf->GetID();
            }
}

TEST_F(OctreeScatter, NeighboursAreTouchingLeavesOnBothSidesAndCoverEverySide)
{
    BuildScatter();
    const std::vector<const CZelVOctreeNode*> leaves = Leaves(tree);
    const VBox& world = tree->GetBounds();
    for (const CZelVOctreeNode* leaf : leaves)
    {
        const VBox& b = leaf->GetBounds();
        for (int side = 0; side < 6; ++side)
        {
            const int axis = side / 2;
            const float* lo = &b.min.x;
            const float* hi = &b.max.x;
            const float plane = (side & 1) ? hi[axis] : lo[axis];
            for (ZELDWORD k = 0; k < leaf->GetNeighbors(side).GetSize(); ++k)
            {
                const CZelVOctreeNode* n = leaf->GetNeighbors(side)[k];
                EXPECT_TRUE(n->IsLeaf());
                const float* nlo = &n->GetBounds().min.x;
                const float* nhi = &n->GetBounds().max.x;
                EXPECT_NEAR((side & 1) ? nlo[axis] : nhi[axis], plane, 0.001f);
                const int opposite = side ^ 1;
                EXPECT_TRUE(n->GetNeighbors(opposite).DoesExist(const_cast<CZelVOctreeNode*>(leaf)));
            }
            // A point just past the middle of the side lies in one of the listed leaves, unless it
            // left the tree.
            VTriple p = leaf->GetCenter();
            float* pc = &p.x;
            pc[axis] = plane + ((side & 1) ? 0.01f : -0.01f);
            if (!PointIntersectsBox(p, world))
            {
                EXPECT_EQ(leaf->GetNeighbors(side).GetSize(), 0u);
                continue;
            }
            bool found = false;
            for (ZELDWORD k = 0; k < leaf->GetNeighbors(side).GetSize() && !found; ++k)
                found = PointIntersectsBox(p, leaf->GetNeighbors(side)[k]->GetBounds()) != 0;
            EXPECT_TRUE(found) << "leaf " << leaf->GetID() << " side " << side;
        }
    }
}

TEST_F(OctreeScatter, QueriesAgreeWithTheSubdivisionSearchFromInsideAndOutside)
{
    BuildScatter();
    ExpectQueriesAgree(600, 11);
}

// The parametric walk finds the same leaves as the full collection, in the order the ray meets
// them, for rays from outside and inside in every direction, with axis-parallel ones among them.
TEST_F(OctreeScatter, TheParametricWalkMeetsTheSameLeavesInRayOrder)
{
    BuildScatter();
    std::mt19937 rng(29);
    std::uniform_real_distribution<float> where(-150.0f, 350.0f);
    std::uniform_real_distribution<float> way(-1.0f, 1.0f);
    const VBox& cell = tree->GetBounds();
    int compared = 0;
    for (int ray = 0; ray < 400; ++ray)
    {
        const VTriple origin{where(rng), where(rng), where(rng)};
        VTriple direction{way(rng), way(rng), way(rng)};
        if (ray % 10 == 0)
            direction = VTriple{ray % 20 == 0 ? -1.0f : 1.0f, 0.0f, 0.0f}; // along an axis
        T_ZELArray<CZelVOctreeNode*> slow;
        tree->ProcSubtree_Slow(CProcSubtreeParam{&slow, origin, direction});
        T_ZELArray<CZelVOctreeNode*> walked;
        tree->ProcSubtree(origin, direction, walked);
        std::set<CZelVOctreeNode*> a, b;
        for (ZELDWORD i = 0; i < slow.GetSize(); ++i)
            a.insert(slow[i]);
        for (ZELDWORD i = 0; i < walked.GetSize(); ++i)
            b.insert(walked[i]);
        // Cells the ray only grazes (an edge or corner within a hair) may be counted by one
        // search and not the other: compare the cells the ray passes through well inside.
        std::vector<CZelVOctreeNode*> missing;
        for (CZelVOctreeNode* leaf : a)
            if (b.count(leaf) == 0)
                missing.push_back(leaf);
        for (CZelVOctreeNode* leaf : missing)
        {
            const VBox& box = leaf->GetBounds();
            const VBox inner{{box.min.x + 0.01f, box.min.y + 0.01f, box.min.z + 0.01f},
                             {box.max.x - 0.01f, box.max.y - 0.01f, box.max.z - 0.01f}};
            // A ray through the shrunken cell must have been walked.
            const float* lo = &inner.min.x;
            const float* hi = &inner.max.x;
            const float o[3] = {origin.x, origin.y, origin.z};
            const float d[3] = {direction.x, direction.y, direction.z};
            float enter = 0.0f, leave = FLT_MAX;
            for (int k = 0; k < 3; ++k)
            {
                if (d[k] == 0.0f)
                {
                    if (o[k] < lo[k] || o[k] > hi[k])
                        leave = -1.0f;
                    continue;
                }
                float t0 = (lo[k] - o[k]) / d[k], t1 = (hi[k] - o[k]) / d[k];
                if (t0 > t1)
                    std::swap(t0, t1);
                enter = std::max(enter, t0);
                leave = std::min(leave, t1);
            }
            EXPECT_FALSE(enter <= leave) << "ray " << ray << ": the walk missed a cell the ray crosses";
        }
        for (CZelVOctreeNode* leaf : b)
            EXPECT_EQ(1u, a.count(leaf)) << "ray " << ray << ": the walk met a cell the ray does not";
        // In ray order: the entry parameters never fall.
        float last = -FLT_MAX;
        for (ZELDWORD i = 0; i < walked.GetSize(); ++i)
        {
            const VBox& box = walked[i]->GetBounds();
            const float* lo = &box.min.x;
            const float* hi = &box.max.x;
            const float o[3] = {origin.x, origin.y, origin.z};
            const float d[3] = {direction.x, direction.y, direction.z};
            float enter = -FLT_MAX;
            for (int k = 0; k < 3; ++k)
                if (d[k] != 0.0f)
                    enter = std::max(enter, std::min((lo[k] - o[k]) / d[k], (hi[k] - o[k]) / d[k]));
            EXPECT_GE(enter, last - 1e-3f) << "ray " << ray << " leaf " << i;
            last = std::max(last, enter);
        }
        compared += walked.GetSize() > 0 ? 1 : 0;
    }
    EXPECT_GT(compared, 40) << "many rays cross the tree";
    EXPECT_GT(cell.max.x, cell.min.x);
    EXPECT_EQ(0, CZelVOctreeNode::GetNextOctant(1.0f, 0, 2.0f, 1, 3.0f, 2));
    EXPECT_EQ(2, CZelVOctreeNode::GetNextOctant(3.0f, 0, 2.0f, 1, 1.0f, 2));
}

// Rays that leave a cell through one side a hair's breadth from an edge, or from a corner, of
// the cell: the walk goes on into the cell across that side, then into the next, and finds the
// wall behind them instead of taking the crossing for the ray's way out of the tree.
TEST_F(OctreeTest, RaysLeavingACellNextToAnEdgeOrCornerWalkOn)
{
    CZelVStateNode open;
    open.SetCull(ZEL_CULL_NONE);
    // Tiny triangles at two far corners fix the model's box to [0, 40]^3; 40 more in the upper
    // z half make the root split once into eight cells of 20.
    std::vector<float> positions = {0, 0, 0, 0.5f, 0, 0, 0, 0.5f, 0, 40, 40, 40, 39.5f, 40, 40, 40, 39.5f, 40};
    for (int i = 0; i < 40; ++i)
        positions.insert(positions.end(), {25 + 0.3f * i, 25, 30, 25.2f + 0.3f * i, 25, 30, 25 + 0.3f * i, 25.2f, 30});
    std::vector<ZELWORD> indices;
    for (size_t i = 0; i < positions.size() / 3; ++i)
        indices.push_back(ZELWORD(i));
    ASSERT_NE(AddTriangles("filler", positions, indices, &open), nullptr);
    // The wall: the plane y = 30 over x from 20 on, in the cells of upper x and y.
    ASSERT_NE(AddTriangles("wall", {20, 30, 0.5f, 39.5f, 30, 0.5f, 20, 30, 39.5f}, {0, 1, 2}, &open), nullptr);
    model->BuildOctree();
    CZelVOctree* tree = model->GetOctree();
    ASSERT_EQ(Leaves(tree).size(), 8u);
    ASSERT_FLOAT_EQ(tree->GetBounds().max.x, 40);

    struct Case
    {
        const char* what;
        VTriple origin, direction;
    } cases[] = {
        // Leaves its first cell through y = 20 at x = 19.99995, crosses x = 20 a little later.
        {"next to an edge", {19.89995f, 10, 10}, {0.01f, 1, 0}},
        // Leaves through y = 20 at x = z = 19.99995, next to the corner of three cells.
        {"next to a corner", {19.89995f, 10, 19.89995f}, {0.01f, 1, 0.01f}},
    };
    for (const Case& c : cases)
    {
        ZelFindPolyResult viaTree, plain;
        ASSERT_TRUE(SearchSubdivisions(Ray(c.origin, c.direction), plain)) << c.what;
        ASSERT_STREQ(plain.subdivisionName, "wall") << c.what;
        if (!tree->FindClosestPolygon(Ray(c.origin, c.direction), viaTree))
        {
            ADD_FAILURE() << c.what << ": the walk missed the wall";
            continue;
        }
        EXPECT_EQ(viaTree.face, plain.face) << c.what;
        EXPECT_NEAR(viaTree.distance, 20, 1e-3f) << c.what;
    }
}

// The picking benchmark's own scenes and rays: long rays (directions of up to 1,700 units) that
// cross many cells, some of them close to the cells' edges and corners. Every ray must find what
// the plain search finds; a walk that takes an edge crossing for the ray leaving the tree misses.
TEST_F(OctreeTest, BenchmarkRaysAgreeWithTheSubdivisionSearch)
{
    struct Scene
    {
        int subdivisions, trianglesEach, rays;
    } scenes[] = {{1000, 20, 3000}, {1, 4000, 1500}};
    for (const Scene& scene : scenes)
    {
        CZelVModel* built = engine->CreateModel();
        std::swap(model, built);
        const std::vector<ZelFindPolyIn> rays =
            picking_scene::Build(model, scene.subdivisions, scene.trianglesEach, scene.rays);
        model->BuildOctree();
        CZelVOctree* tree = model->GetOctree();
        ASSERT_FALSE(tree->IsLeaf());
        int hits = 0, disagreements = 0;
        for (size_t i = 0; i < rays.size(); ++i)
        {
            ZelFindPolyResult viaTree, plain;
            const int a = tree->FindClosestPolygon(rays[i], viaTree);
            const int b = SearchSubdivisions(rays[i], plain);
            hits += b;
            if (a != b || (a && std::fabs(viaTree.distance - plain.distance) > 1e-5f))
            {
                ++disagreements;
                ADD_FAILURE() << scene.subdivisions << " subdivisions, ray " << i << ": octree " << a << " at "
                              << viaTree.distance << ", search " << b << " at " << plain.distance;
            }
        }
        EXPECT_EQ(disagreements, 0) << scene.subdivisions << " subdivisions, " << hits << " hits";
        EXPECT_GT(hits, 30) << "enough hits for the comparison to mean something";
        std::swap(model, built);
        engine->FreeModel(built);
    }
}

TEST_F(OctreeScatter, DisplacedSubdivisionIsHitOnlyWhereItNowIs)
{
    BuildScatter();
    ASSERT_NE(AddFloorTriangle("mover", 10, 10, 20, -5), nullptr);
    model->BuildOctree();
    tree = model->GetOctree();
    CZelVSubdivisionInfo* mover = model->GetSubdivision("mover");
    ASSERT_TRUE(mover->IsInOctree());
    const float up[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 300, 1};
    model->Transform("mover", up, 1);
    EXPECT_FALSE(mover->IsInOctree());
    EXPECT_TRUE(tree->GetDisplacedSubdivisions().DoesExist(mover));
    EXPECT_FALSE(tree->FaceExists(mover->GetPartition(0)->GetFace(0)));

    ZelFindPolyResult r;
    // Down onto its new place (above the tree) and onto the old one below everything else.
    ASSERT_TRUE(model->FindClosestPolygon(Ray(VTriple{15, 15, 400}, VTriple{0, 0, -1}), r));
    EXPECT_EQ(r.partition->GetSubInfo(), mover);
    EXPECT_NEAR(r.distance, 105, 1e-3);
    ZelFindPolyResult below;
    EXPECT_FALSE(
        model->FindClosestPolygon(Ray(VTriple{15, 15, -100}, VTriple{0, 0, 1}, ZEL_FINDPOLY_OCTREE_ONLY), below) &&
        below.partition->GetSubInfo() == mover);
    // Flag 2 leaves displaced subdivisions out.
    ZelFindPolyResult treeOnly;
    if (model->FindClosestPolygon(Ray(VTriple{15, 15, 400}, VTriple{0, 0, -1}, ZEL_FINDPOLY_OCTREE_ONLY), treeOnly))
    {
        EXPECT_NE(treeOnly.partition->GetSubInfo(), mover);
    }
    // Queries still agree with the plain search after the move.
    ExpectQueriesAgree(200, 12);

    // Deleting forgets it everywhere; geometry added later joins as displaced.
    tree->DeleteSubdivision(mover);
    EXPECT_FALSE(tree->GetDisplacedSubdivisions().DoesExist(mover));
    ASSERT_NE(AddFloorTriangle("late", 0, 0, 5, 250), nullptr);
    EXPECT_TRUE(tree->GetDisplacedSubdivisions().DoesExist(model->GetSubdivision("late")));
}

TEST_F(OctreeTest, FlagsChooseWhichFacesCount)
{
    // Three stacked floors under a ray going down: a translucent one on top, a culled one
    // facing away, an opaque one at the bottom; 40 filler triangles make the tree split.
    CZelVStateNode glass, culledDown, plain;
    glass.SetDiffuse(Color4{1, 1, 1, 0.5f});
    culledDown.SetCull(ZEL_CULL_BACK);
    ASSERT_NE(AddScatter("filler", 40, 100, 3, 5), nullptr);
    ASSERT_NE(AddFloorTriangle("glass", 40, 40, 20, 60, &glass), nullptr);
    // Wound clockwise seen from above: its front faces down.
    ASSERT_NE(AddTriangles("underside", {40, 40, 55, 40, 60, 55, 60, 40, 55}, {0, 1, 2}, &culledDown), nullptr);
    ASSERT_NE(AddFloorTriangle("ground", 40, 40, 20, 50, &plain), nullptr);
    model->GetSubdivision("ground")->SetHideFromLightMapRayCast(1);
    model->BuildOctree();
    ASSERT_FALSE(model->GetOctree()->IsLeaf());

    struct Case
    {
        ZELDWORD flags;
        const char* expected; // null: nothing
    } cases[] = {
        {0, "glass"},
        {ZEL_FINDPOLY_OPAQUE_ONLY, "ground"},                              // culled back face skipped
        {ZEL_FINDPOLY_OPAQUE_ONLY | ZEL_FINDPOLY_BACK_FACES, "underside"}, // back faces count
        {ZEL_FINDPOLY_OPAQUE_ONLY | ZEL_FINDPOLY_LIGHTMAP_CAST, nullptr},  // ground hidden from bakes
        {ZEL_FINDPOLY_ALL | ZEL_FINDPOLY_OPAQUE_ONLY, "underside"},
    };
    for (const Case& c : cases)
    {
        ZelFindPolyResult r;
        const int hit = model->FindClosestPolygon(Ray(VTriple{45, 45, 90}, VTriple{0, 0, -1}, c.flags), r);
        // The filler may lie under the ground; only the three floors are above z = 45.
        if (c.expected == nullptr)
        {
            EXPECT_TRUE(!hit || r.distance > 45) << "flags " << c.flags;
            continue;
        }
        ASSERT_TRUE(hit) << "flags " << c.flags;
        EXPECT_STREQ(r.subdivisionName, c.expected) << "flags " << c.flags;
    }
}

TEST_F(OctreeScatter, SavedTableReadsBackWithTheSameLeavesFacesAndNeighbours)
{
    BuildScatter();
    const Shape before = ShapeOf(tree);
    std::unique_ptr<CZelChunkSet> set = Saved();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetTag(), ZEL_CHUNK_OCTREE);
    const std::vector<std::uint8_t> table = NodeTable(set.get());

    ZelOctreeSubdivisionMap map;
    SubdivisionMap(map);
    CZelVOctree stored, recalculated;
    ASSERT_TRUE(stored.Build(ZELDWORD(table.size()), table.data(), map, 0));
    EXPECT_EQ(ShapeOf(&stored), before);
    // Each record's bounds are measured afresh from its face's corners, as the build did.
    const std::vector<const CZelVOctreeNode*> built = Leaves(tree), read = Leaves(&stored);
    ASSERT_EQ(built.size(), read.size());
    for (size_t l = 0; l < built.size(); ++l)
        for (ZELDWORD f = 0; f < built[l]->GetFaces().GetSize() && f < read[l]->GetFaces().GetSize(); ++f)
        {
            const ZelOctreeFace& a = built[l]->GetFaces()[f];
            const ZelOctreeFace& b = read[l]->GetFaces()[f];
            ASSERT_TRUE(Near(a.min, b.min, 0) && Near(a.max, b.max, 0)) << "leaf " << l << " record " << f;
        }
    // The node table of the read tree is the same bytes.
    std::unique_ptr<CZelChunkSet> again(stored.Save());
    EXPECT_EQ(NodeTable(again.get()), table);

    const std::vector<std::uint8_t> old = WithoutNeighbours(table);
    ASSERT_TRUE(recalculated.Build(ZELDWORD(old.size()), old.data(), map, 1));
    EXPECT_EQ(ShapeOf(&recalculated), before);
}

TEST_F(OctreeScatter, DamagedTablesLeaveNoTree)
{
    BuildScatter();
    std::unique_ptr<CZelChunkSet> set = Saved();
    const std::vector<std::uint8_t> table = NodeTable(set.get());
    ZelOctreeSubdivisionMap map;
    SubdivisionMap(map);
    auto u32At = [&](const std::vector<std::uint8_t>& t, size_t at, ZELDWORD v) {
        std::vector<std::uint8_t> out = t;
        for (int i = 0; i < 4; ++i)
            out[at + i] = std::uint8_t(v >> (8 * i));
        return out;
    };
    // Offsets in the root's record: ID at 4, face count at 32, then face references.
    ASSERT_GT(tree->GetFaces().GetSize(), 0u);
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> data;
    } cases[] = {
        {"node count above the records", u32At(table, 0, tree->GetNewNodeID() + 5)},
        {"node count of zero", u32At(table, 0, 0)},
        {"ID zero", u32At(table, 4, 0)},
        {"ID past the count", u32At(table, 4, 100000)},
        {"unknown subdivision", u32At(table, 36, 999)},
        {"unknown partition", u32At(table, 40, 999)},
        {"face index past the faces", u32At(table, 44, 100000)},
        {"face count past the data", u32At(table, 32, 0x7FFFFFFF)},
    };
    for (const Case& c : cases)
    {
        CZelVOctree read;
        EXPECT_FALSE(read.Build(ZELDWORD(c.data.size()), c.data.data(), map, 0)) << c.what;
        EXPECT_TRUE(read.IsLeaf()) << c.what;
        EXPECT_EQ(read.GetFaces().GetSize(), 0u) << c.what;
    }
    // Every cut is refused, and nothing is read past it (the sanitizer sees any overrun).
    for (size_t cut = 0; cut < table.size(); cut += (cut < 2000 ? 1 : 97))
    {
        std::vector<std::uint8_t> part(table.begin(), table.begin() + cut);
        CZelVOctree read;
        EXPECT_FALSE(read.Build(ZELDWORD(part.size()), part.data(), map, 0)) << "cut at " << cut;
    }
}

TEST_F(OctreeTest, HandMadeTablesWithBadIdsNeighboursOrDepthAreRefused)
{
    ZelOctreeSubdivisionMap map;
    const VBox box{{0, 0, 0}, {8, 8, 8}};
    VBox kids[8];
    CZelVOctreeNode::GetChildBounds(box, kids);
    // A root with eight leaves; the leaves' neighbour lists as given (IDs 2..9).
    auto twoLevels = [&](ZELDWORD secondId, ZELDWORD neighbour) {
        TableWriter w;
        w.U32(9);
        w.Node(1, box, true);
        for (int i = 0; i < 8; ++i)
        {
            w.Node(i == 1 ? secondId : ZELDWORD(i + 2), kids[i], false);
            w.U32(i == 0 ? 1 : 0);
            if (i == 0)
                w.U32(neighbour);
            for (int s = 1; s < 6; ++s)
                w.U32(0);
        }
        return w.bytes;
    };
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> data;
        int ok;
    } cases[] = {
        {"sound", twoLevels(3, 3), 1},
        {"duplicate ID", twoLevels(2, 3), 0},
        {"neighbour naming the inner root", twoLevels(3, 1), 0},
        {"neighbour naming no node", twoLevels(3, 77), 0},
        {"neighbour naming itself", twoLevels(3, 2), 0},
    };
    for (const Case& c : cases)
    {
        CZelVOctree read;
        EXPECT_EQ(read.Build(ZELDWORD(c.data.size()), c.data.data(), map, 0), c.ok) << c.what;
    }
    // A chain of inner nodes deeper than any tree the build makes.
    for (int depth : {CZelVOctree::kMaxReadDepth, CZelVOctree::kMaxReadDepth + 1})
    {
        TableWriter w;
        w.U32(ZELDWORD(1 + 8 * depth));
        ZELDWORD id = 1;
        std::function<void(int)> node = [&](int level) {
            w.Node(id++, box, level < depth);
            if (level == depth)
            {
                w.NoNeighbours();
                return;
            }
            node(level + 1);
            for (int i = 1; i < 8; ++i)
            {
                w.Node(id++, box, false);
                w.NoNeighbours();
            }
        };
        node(0);
        CZelVOctree read;
        EXPECT_EQ(read.Build(ZELDWORD(w.bytes.size()), w.bytes.data(), map, 0), depth <= CZelVOctree::kMaxReadDepth)
            << "depth " << depth;
    }
}

TEST_F(OctreeTest, TreesOfMoreThanTenThousandNodesAreWrittenWhole)
{
    // Four full levels below the root, and 800 of the deepest nodes split once more: 11,081
    // nodes, stored in the old layout so that the reader calculates the neighbours.
    TableWriter w;
    w.U32(1 + 8 + 64 + 512 + 4096 + 800 * 8);
    ZELDWORD id = 1;
    int split = 0;
    std::function<void(const VBox&, int)> node = [&](const VBox& b, int level) {
        const bool inner = level < 4 || (level == 4 && split < 800 && ++split);
        w.Node(id++, b, inner);
        if (!inner)
            return;
        VBox kids[8];
        CZelVOctreeNode::GetChildBounds(b, kids);
        for (const VBox& k : kids)
            node(k, level + 1);
    };
    node(VBox{{0, 0, 0}, {1024, 1024, 1024}}, 0);
    ZelOctreeSubdivisionMap map;
    CZelVOctree read;
    ASSERT_TRUE(read.Build(ZELDWORD(w.bytes.size()), w.bytes.data(), map, 1));

    std::unique_ptr<CZelChunkSet> set(read.Save());
    ASSERT_NE(set, nullptr);
    const std::vector<std::uint8_t> table = NodeTable(set.get());
    EXPECT_EQ(ZELDWORD(table[0] | table[1] << 8 | table[2] << 16 | table[3] << 24), 11081u);
    CZelVOctree back;
    ASSERT_TRUE(back.Build(ZELDWORD(table.size()), table.data(), map, 0));
    EXPECT_EQ(ShapeOf(&back), ShapeOf(&read));
}

// Faces whose boxes span the model: the same triangle 64 times across a model 5,000 and 400
// units wide (once, a build went past 2 GB; the other hung in the neighbour pass), and with
// 2,000 small faces scattered under it, where splitting still separates faces and only the
// tree's budget stops the spanning faces from being copied into every cell down to the
// smallest. Each build stays within the budget and answers rays as the plain search does.
TEST_F(OctreeTest, FacesSpanningTheModelKeepTheTreeWithinItsBudget)
{
    struct Case
    {
        const char* what;
        float size;
        int scattered;
    } cases[] = {{"64 faces 5,000 across", 5000, 0},
                 {"64 faces 400 across", 400, 0},
                 {"64 faces 5,000 across over 2,000 small ones", 5000, 2000}};
    for (const Case& c : cases)
    {
        CZelVModel* built = engine->CreateModel();
        std::swap(model, built);
        CZelVStateNode open;
        open.SetCull(ZEL_CULL_NONE);
        const float s = c.size;
        std::vector<float> positions;
        std::vector<ZELWORD> indices;
        for (int i = 0; i < 64; ++i)
        {
            positions.insert(positions.end(), {0, 0, 0, s, s / 2, s, s / 2, s, 0});
            indices.insert(indices.end(), {ZELWORD(3 * i), ZELWORD(3 * i + 1), ZELWORD(3 * i + 2)});
        }
        ASSERT_NE(AddTriangles("span", positions, indices, &open), nullptr) << c.what;
        if (c.scattered > 0)
        {
            ASSERT_NE(AddScatter("small", c.scattered, s, 10, 4, &open), nullptr) << c.what;
        }
        model->BuildOctree();
        CZelVOctree* tree = model->GetOctree();
        ASSERT_NE(tree, nullptr) << c.what;

        T_ZELArray<CZelVOctreeNode*> nodes;
        tree->GetNodeArrayRecursive(nodes, 0);
        std::uint64_t records = 0, faces = 0;
        for (ZELDWORD i = 0; i < nodes.GetSize(); ++i)
            records += nodes[i]->GetFaces().GetSize();
        for (CZelVSubdivisionInfo* sub = model->GetFirstSubdivision(); sub != nullptr; sub = sub->GetNext())
            faces += sub->GetPartition(0)->GetFaceCount();
        ASSERT_GE(faces, 64u) << c.what;
        EXPECT_LE(records + std::uint64_t(CZelVOctree::kNodeWeight) * nodes.GetSize(),
                  faces * CZelVOctree::kBudgetPerFace + CZelVOctree::kBudgetSlack)
            << c.what << ": " << nodes.GetSize() << " nodes, " << records << " records";
        if (c.scattered == 0)
            EXPECT_LE(nodes.GetSize(), 9u) << c.what << ": eight copies of the root separate nothing";
        else
            EXPECT_GT(nodes.GetSize(), 9u) << c.what << ": the small faces are still sorted into cells";

        std::mt19937 rng(21);
        std::uniform_real_distribution<float> where(-0.2f * s, 1.2f * s), inside(0, s);
        int hits = 0;
        for (int i = 0; i < 300; ++i)
        {
            const VTriple o{where(rng), where(rng), where(rng)};
            const VTriple d{inside(rng) - o.x, inside(rng) - o.y, inside(rng) - o.z};
            ZelFindPolyResult viaTree, plain;
            const int a = tree->FindClosestPolygon(Ray(o, d), viaTree);
            const int b = SearchSubdivisions(Ray(o, d), plain);
            ASSERT_EQ(a, b) << c.what << ", ray " << i;
            hits += a;
            if (a)
            {
                EXPECT_NEAR(viaTree.distance, plain.distance, 1e-4f * (1 + plain.distance)) << c.what << ", ray " << i;
            }
        }
        EXPECT_GT(hits, 30) << c.what;
        std::swap(model, built);
        engine->FreeModel(built);
    }
}

namespace
{
// The neighbour lists by their definition, every leaf against every later one: across a side
// lie the leaves whose opposite side is within 0.001 of it and whose cells meet this one's on
// the other two axes (touching counts). Of the sides of one group that line up, the first
// decides.
std::map<const CZelVOctreeNode*, std::vector<std::vector<const CZelVOctreeNode*>>> PairwiseNeighbours(
    const CZelVOctreeNode* root)
{
    const float tol = 0.001f;
    auto coord = [](const VTriple& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); };
    auto overlap = [&](const VBox& q, const VBox& p, int axis) {
        return coord(q.max, axis) + tol > coord(p.min, axis) && coord(q.min, axis) - tol < coord(p.max, axis);
    };
    struct Pairing
    {
        int axis, pUpper, qSide, pSide;
    };
    static const Pairing groups[2][3] = {{{0, 1, 0, 1}, {0, 0, 1, 0}, {1, 1, 2, 3}},
                                         {{1, 0, 3, 2}, {2, 1, 4, 5}, {2, 0, 5, 4}}};
    T_ZELArray<const CZelVOctreeNode*> leaves;
    root->GetConstNodeArrayRecursive(leaves, 1, 1, -1);
    std::map<const CZelVOctreeNode*, std::vector<std::vector<const CZelVOctreeNode*>>> out;
    for (ZELDWORD i = 0; i < leaves.GetSize(); ++i)
        out[leaves[i]].resize(6);
    for (ZELDWORD qi = 0; qi < leaves.GetSize(); ++qi)
        for (ZELDWORD pi = qi + 1; pi < leaves.GetSize(); ++pi)
        {
            const VBox& q = leaves[qi]->GetBounds();
            const VBox& p = leaves[pi]->GetBounds();
            for (const auto& group : groups)
                for (const Pairing& pair : group)
                {
                    const float pPlane = pair.pUpper ? coord(p.max, pair.axis) : coord(p.min, pair.axis);
                    const float qPlane = pair.pUpper ? coord(q.min, pair.axis) : coord(q.max, pair.axis);
                    if (!(std::fabs(pPlane - qPlane) < tol))
                        continue;
                    if (overlap(q, p, (pair.axis + 1) % 3) && overlap(q, p, (pair.axis + 2) % 3))
                    {
                        out[leaves[qi]][pair.qSide].push_back(leaves[pi]);
                        out[leaves[pi]][pair.pSide].push_back(leaves[qi]);
                    }
                    break;
                }
        }
    return out;
}

void ExpectPairwiseNeighbours(const CZelVOctreeNode* root, const char* what)
{
    const auto expected = PairwiseNeighbours(root);
    size_t links = 0;
    for (const auto& [leaf, sides] : expected)
        for (int s = 0; s < 6; ++s)
        {
            std::vector<const CZelVOctreeNode*> listed;
            for (ZELDWORD k = 0; k < leaf->GetNeighbors(s).GetSize(); ++k)
                listed.push_back(leaf->GetNeighbors(s)[k]);
            EXPECT_EQ(listed, sides[s]) << what << ": leaf " << leaf->GetID() << " side " << s;
            links += listed.size();
        }
    EXPECT_GT(links, 0u) << what;
}
} // namespace

// The neighbour pass only looks near each leaf, yet finds what comparing every pair of leaves
// finds, in the same order: on a built tree, on a large stored tree of the old layout, and on a
// stored tree whose cells overlap, stick out of their parents, run backwards or hold a NaN.
// Faces on a grid of the cells' own planes: many touch a middle plane or lie in one, some cross
// the whole model. Replaying the split from the root with the box test (each child in order
// takes the faces it meets, up to the first child that holds a face whole; the root keeps the
// faces no child holds whole) must give every cell of the built tree its faces, in order.
TEST_F(OctreeTest, CellsListTheFacesTheBoxTestGivesThemInOrder)
{
    CZelVStateNode open;
    open.SetCull(ZEL_CULL_NONE);
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> cell(0, 31), shape(0, 5);
    std::vector<float> positions;
    std::vector<ZELWORD> indices;
    const auto add = [&](std::initializer_list<float> corners) {
        positions.insert(positions.end(), corners);
        for (int k = 0; k < 3; ++k)
            indices.push_back(ZELWORD(indices.size()));
    };
    add({0, 0, 0, 8, 0, 0, 0, 8, 0});
    add({1024, 1024, 1024, 1016, 1024, 1024, 1024, 1016, 1024});
    for (int i = 0; i < 3000; ++i)
    {
        const float x = 32.0f * float(cell(rng)), y = 32.0f * float(cell(rng)), z = 32.0f * float(cell(rng));
        switch (shape(rng))
        {
        case 0: add({x, y, z, x + 32, y, z, x, y + 32, z + 16}); break;    // a box from grid plane to grid plane
        case 1: add({x, y, z, x, y + 32, z, x, y, z + 32}); break;         // in the plane x = const
        case 2: add({x, y, z, x + 32, y, z, x, y, z + 32}); break;         // in the plane y = const
        case 3: add({x, y, z, x + 16, y + 8, z, x, y + 8, z + 16}); break; // inside one grid cell
        case 4: add({0, y, z, 1024, y, z, 0, y, z + 8}); break;            // across the model
        default: add({x, 0, z, x + 8, 1024, z, x, 1024, z + 8}); break;    // up through the model
        }
    }
    ASSERT_NE(AddTriangles("grid", positions, indices, &open), nullptr);
    model->BuildOctree();
    CZelVOctree* tree = model->GetOctree();
    ASSERT_NE(tree, nullptr);
    ASSERT_FALSE(tree->IsLeaf());

    // Each face's bounds as its records give them (the same in every cell), in the order the
    // build takes the faces.
    struct Face
    {
        const CZelVFace* face;
        VBox box;
    };
    std::map<const CZelVFace*, VBox> bounds;
    T_ZELArray<CZelVOctreeNode*> nodes;
    tree->GetNodeArrayRecursive(nodes, 0);
    for (ZELDWORD n = 0; n < nodes.GetSize(); ++n)
        for (ZELDWORD i = 0; i < nodes[n]->GetFaces().GetSize(); ++i)
        {
            const ZelOctreeFace& record = nodes[n]->GetFaces()[i];
            const VBox box{record.min, record.max};
            const auto found = bounds.emplace(record.face, box).first;
            EXPECT_EQ(std::memcmp(&found->second, &box, sizeof(VBox)), 0) << "the same bounds in every cell";
        }
    std::vector<Face> all;
    for (CZelVSubdivisionInfo* s = model->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
        for (ZELDWORD p = 0; p < s->GetPartitionCount(); ++p)
            for (ZELDWORD f = 0; f < s->GetPartition(p)->GetFaceCount(); ++f)
            {
                const CZelVFace* face = s->GetPartition(p)->GetFace(f);
                const auto found = bounds.find(face);
                ASSERT_NE(found, bounds.end()) << "every face is in some cell";
                all.push_back(Face{face, found->second});
            }

    int leaves = 0, touching = 0;
    const auto same = [&](const CZelVOctreeNode* node, const std::vector<Face>& expected, const char* what) {
        const T_ZELArray<ZelOctreeFace>& held = node->GetFaces();
        ASSERT_EQ(held.GetSize(), expected.size()) << what << " " << node->GetID();
        for (ZELDWORD i = 0; i < held.GetSize(); ++i)
        {
            ASSERT_EQ(held[i].face, expected[i].face) << what << " " << node->GetID() << ", record " << i;
        }
    };
    std::function<void(const CZelVOctreeNode*, const std::vector<Face>&)> replay = [&](const CZelVOctreeNode* node,
                                                                                       const std::vector<Face>& faces) {
        if (node->IsLeaf())
        {
            ++leaves;
            same(node, faces, "leaf");
            return;
        }
        std::vector<Face> lists[8], kept;
        for (const Face& f : faces)
        {
            bool whole = false;
            for (int i = 0; i < 8 && !whole; ++i)
            {
                const EZelBoxTestResult r = CZelVOctreeNode::BoxTest(node->GetChild(i)->GetBounds(), f.box);
                if (r == ZEL_BOXTEST_OUTSIDE)
                    continue;
                lists[i].push_back(f);
                whole = r == ZEL_BOXTEST_INSIDE;
                if (whole && i < 7 &&
                    CZelVOctreeNode::BoxTest(node->GetChild(i + 1)->GetBounds(), f.box) != ZEL_BOXTEST_OUTSIDE)
                    ++touching;
            }
            if (!whole)
                kept.push_back(f);
        }
        same(node, node == tree ? kept : std::vector<Face>(), "inner node");
        for (int i = 0; i < 8; ++i)
            replay(node->GetChild(i), lists[i]);
    };
    replay(tree, all);
    EXPECT_GT(leaves, 64);
    EXPECT_GT(touching, 100) << "faces held whole by one child and touching the next";
}

TEST_F(OctreeScatter, NeighbourPassAgreesWithEveryPairCompared)
{
    BuildScatter();
    ExpectPairwiseNeighbours(tree, "built");

    ZelOctreeSubdivisionMap map;
    const VBox box{{0, 0, 0}, {64, 64, 64}};
    {
        TableWriter w;
        w.U32(1 + 8 + 64);
        ZELDWORD id = 1;
        std::function<void(const VBox&, int)> node = [&](const VBox& b, int level) {
            w.Node(id++, b, level < 2);
            if (level == 2)
                return;
            VBox kids[8];
            CZelVOctreeNode::GetChildBounds(b, kids);
            for (const VBox& k : kids)
                node(k, level + 1);
        };
        node(box, 0);
        CZelVOctree read;
        ASSERT_TRUE(read.Build(ZELDWORD(w.bytes.size()), w.bytes.data(), map, 1));
        ExpectPairwiseNeighbours(&read, "two full levels");
    }
    {
        const float nan = std::nanf("");
        const VBox odd[8] = {
            {{0, 0, 0}, {32, 32, 32}},         {{32, 0, 0}, {64, 32, 32}},  // regular
            {{31.9995f, 32, 0}, {70, 64, 32}},                              // sticks out of the root, overlaps the next
            {{40, 32, 0}, {64, 64, 32}},       {{64, 0, 32}, {32, 32, 64}}, // backwards in x
            {{0, 32, 32}, {32, nan, 64}},                                   // a NaN bound
            {{0, 0, 32}, {32, 32, 64}},        {{32, 32, 32}, {64, 64, 64.0005f}},
        };
        TableWriter w;
        w.U32(9);
        w.Node(1, box, true);
        for (int i = 0; i < 8; ++i)
            w.Node(ZELDWORD(i + 2), odd[i], false);
        CZelVOctree read;
        ASSERT_TRUE(read.Build(ZELDWORD(w.bytes.size()), w.bytes.data(), map, 1));
        ExpectPairwiseNeighbours(&read, "odd cells");
    }
}

// Debug drawing through the headless driver, which records every list it is handed.
class OctreeDrawing : public OctreeScatter
{
protected:
    void SetUp() override
    {
        OctreeScatter::SetUp();
        context = static_cast<CZelVTestContext*>(engine->CreateContext(nullptr));
        engine->SetContext(context);
    }

    void TearDown() override
    {
        context->ClearRenderData();
        engine->DestroyContext(context);
        OctreeScatter::TearDown();
    }

    // Every vertex position the driver was handed, list after list.
    std::vector<VTriple> DrawnPositions(const std::vector<CZelVTestContext::Draw>& draws)
    {
        std::vector<VTriple> out;
        for (const CZelVTestContext::Draw& d : draws)
            out.insert(out.end(), d.list->GetVtxAry(), d.list->GetVtxAry() + d.list->GetVtxCount());
        return out;
    }

    // What the drawing may change only between a push and its pop.
    using StateSnapshot = std::tuple<int, int, int, int, float, float>;
    StateSnapshot Snapshot() const
    {
        const CZelVStateNode& s = context->GetCurrentState();
        return {context->GetStateDepth(), int(s.GetSrcBlend()), int(s.GetDstBlend()),
                s.GetLighting(),          s.GetAmbient().r,     s.GetAmbient().a};
    }

    CZelVTestContext* context = nullptr;
};

TEST_F(OctreeDrawing, LeafCellsAreBlendedBoxesWoundOutwardsAndTheStateIsRestored)
{
    BuildScatter();
    const std::vector<const CZelVOctreeNode*> leaves = Leaves(tree);
    const StateSnapshot before = Snapshot();
    context->ClearLog();
    tree->Render(engine);
    EXPECT_EQ(Snapshot(), before);
    context->FlushToDevice("test");
    const auto& draws = context->GetDraws();
    ASSERT_FALSE(draws.empty());
    for (const CZelVTestContext::Draw& d : draws)
    {
        EXPECT_EQ(d.meshType, ZEL_MESH_TRIANGLES);
        EXPECT_EQ(d.srcBlend, ZEL_BLEND_SRC_ALPHA);
        EXPECT_EQ(d.dstBlend, ZEL_BLEND_INV_SRC_ALPHA);
        // Eight corners and twelve triangles per cell; every triangle faces away from its cell.
        ASSERT_EQ(d.list->GetVtxCount() % 8, 0u);
        ASSERT_EQ(d.list->GetIdxCount(), d.list->GetVtxCount() / 8 * 36);
        const VTriple* v = d.list->GetVtxAry();
        const ZELWORD* index = d.list->GetIndices();
        for (ZELDWORD i = 0; i < d.list->GetIdxCount(); i += 3)
        {
            const ZELDWORD cell = index[i] / 8;
            VTriple centre{0, 0, 0};
            for (int k = 0; k < 8; ++k)
                centre = VTriple{centre.x + v[cell * 8 + k].x / 8, centre.y + v[cell * 8 + k].y / 8,
                                 centre.z + v[cell * 8 + k].z / 8};
            const VTriple a = v[index[i]], b = v[index[i + 1]], c = v[index[i + 2]];
            VTriple n;
            VectorCrossProduct(n, VTriple{b.x - a.x, b.y - a.y, b.z - a.z}, VTriple{c.x - a.x, c.y - a.y, c.z - a.z});
            EXPECT_GT(n.x * (a.x - centre.x) + n.y * (a.y - centre.y) + n.z * (a.z - centre.z), 0) << "index " << i;
            EXPECT_EQ(index[i + 1] / 8, cell);
            EXPECT_EQ(index[i + 2] / 8, cell);
        }
    }
    // The cells drawn are the leaves, in order.
    const std::vector<VTriple> drawn = DrawnPositions(draws);
    ASSERT_EQ(drawn.size(), 8 * leaves.size());
    for (size_t l = 0; l < leaves.size(); ++l)
    {
        const VBox& b = leaves[l]->GetBounds();
        EXPECT_TRUE(Near(drawn[8 * l], b.min, 0) && Near(drawn[8 * l + 7], b.max, 0)) << "leaf " << l;
    }

    // The model draws its octree the same way, and nothing once it has none.
    context->ClearRenderData();
    context->ClearLog();
    model->RenderOctree();
    context->FlushToDevice("test");
    EXPECT_EQ(DrawnPositions(context->GetDraws()).size(), 8 * leaves.size());
    context->ClearRenderData();
    context->ClearLog();
    model->FreeOctree();
    model->RenderOctree();
    context->FlushToDevice("test");
    EXPECT_TRUE(context->GetDraws().empty());
}

TEST_F(OctreeDrawing, PathIsAWhiteUnlitLineThenTheCellsTheRayMeets)
{
    BuildScatter();
    const VTriple start{-50, 100, 100}, direction{1, 0.1f, 0.05f};
    T_ZELArray<CZelVOctreeNode*> crossed;
    tree->ProcSubtree_Slow(CProcSubtreeParam{&crossed, start, direction});
    ASSERT_GT(crossed.GetSize(), 1u);
    const StateSnapshot before = Snapshot();
    context->ClearLog();
    tree->RenderPath(start, direction, engine);
    EXPECT_EQ(Snapshot(), before);

    const auto& draws = context->GetDraws();
    ASSERT_GE(draws.size(), 2u);
    EXPECT_EQ(draws[0].meshType, ZEL_MESH_LINES);
    EXPECT_EQ(draws[0].vertexCount, 2u);
    EXPECT_NE(draws[0].lighting, 0); // non-zero: unlit
    EXPECT_EQ(draws[0].srcBlend, ZEL_BLEND_SRC_ALPHA);
    unsigned long cells = 0;
    for (size_t i = 1; i < draws.size(); ++i)
    {
        EXPECT_EQ(draws[i].meshType, ZEL_MESH_TRIANGLES);
        EXPECT_NE(draws[i].lighting, 0);
        EXPECT_EQ(draws[i].ambient.r, 1.0f);
        EXPECT_EQ(draws[i].ambient.a, 1.0f);
        cells += draws[i].vertexCount / 8;
    }
    EXPECT_EQ(cells, crossed.GetSize());
}

TEST_F(OctreeDrawing, TheModelDrawsItsPathBetweenTwoPointsAndNothingWithoutAnOctree)
{
    BuildScatter();
    const VTriple a{-50, 100, 100}, b{50, 110, 105};
    context->ClearLog();
    model->RenderOctreePath(a, b);
    const auto& draws = context->GetDraws();
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws[0].meshType, ZEL_MESH_LINES);
    context->ClearLog();
    model->RenderOctreePath(a, a); // no direction: nothing
    EXPECT_TRUE(context->GetDraws().empty());
    model->FreeOctree();
    context->ClearLog();
    model->RenderOctreePath(a, b);
    model->RenderOctreeFaces();
    EXPECT_TRUE(context->GetDraws().empty());
}

TEST_F(OctreeDrawing, FacesAreDrawnLeafByLeafWithTheirOwnCorners)
{
    BuildScatter();
    const StateSnapshot before = Snapshot();
    context->ClearLog();
    tree->RenderFaces(engine);
    EXPECT_EQ(Snapshot(), before);
    context->FlushToDevice("test");
    std::vector<VTriple> expected;
    for (const CZelVOctreeNode* leaf : Leaves(tree))
        for (ZELDWORD f = 0; f < leaf->GetFaces().GetSize(); ++f)
            for (int k = 0; k < 3; ++k)
                expected.push_back(leaf->GetFaces()[f].face->GetVertex(k));
    for (const CZelVTestContext::Draw& d : context->GetDraws())
    {
        EXPECT_EQ(d.meshType, ZEL_MESH_TRIANGLES);
        EXPECT_EQ(d.indexCount, 0u);
    }
    const std::vector<VTriple> drawn = DrawnPositions(context->GetDraws());
    ASSERT_EQ(drawn.size(), expected.size());
    for (size_t i = 0; i < drawn.size(); ++i)
        ASSERT_TRUE(Near(drawn[i], expected[i], 0)) << "vertex " << i;
}

namespace
{

// Opens the cell's plane tests to the clipping tests.
struct ClipProbe : CZelVOctreeNode
{
    using CZelVOctreeNode::ClipVertices;
    using CZelVOctreeNode::PointTest;
};

// A face of its own corners, indexed in order, with one reference for the caller.
CZelVFace* OwnFace(std::vector<VTriple> corners)
{
    std::vector<ZELWORD> indices(corners.size());
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = ZELWORD(i);
    return new CZelVFace(ZELDWORD(corners.size()), corners.data(), ZELDWORD(indices.size()), indices.data(), 1, 0,
                         nullptr);
}

// Checks a clipped record against the hand-clipped corners: their count, positions in order,
// indices 0 to n - 1 and the bounds of exactly those corners.
void ExpectClipped(const ZelOctreeFace& clipped, const std::vector<VTriple>& expected, const char* name)
{
    ASSERT_NE(clipped.face, nullptr) << name;
    const CZelVFace* face = clipped.face;
    ASSERT_EQ(face->GetIndexCount(), expected.size()) << name;
    ASSERT_EQ(face->GetVertexCount(), expected.size()) << name;
    VTriple lo = expected[0], hi = expected[0];
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(face->GetIndices()[i], ZELWORD(i)) << name << " corner " << i;
        EXPECT_TRUE(Near(face->GetVertex(ZELDWORD(i)), expected[i])) << name << " corner " << i;
        const VTriple& p = expected[i];
        lo = VTriple{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = VTriple{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    EXPECT_TRUE(Near(clipped.min, lo) && Near(clipped.max, hi)) << name << " bounds";
}

} // namespace

TEST(OctreeClip, PointTestKeepsThePlaneAndThePositiveSide)
{
    const Plane4 abovePlaneZ5{0, 0, 1, -5};
    const std::tuple<VTriple, int> cases[] = {
        {{0, 0, 6}, 1},
        {{100, -3, 5}, 1}, // on the plane
        {{0, 0, 4.999f}, 0},
    };
    for (const auto& [point, expected] : cases)
        EXPECT_EQ(ClipProbe::PointTest(abovePlaneZ5, point), expected) << point.z;

    // Fewer than three corners make no polygon, whatever side they are on.
    std::vector<VTriple> out{{1, 1, 1}};
    ClipProbe::ClipVertices(abovePlaneZ5, {{0, 0, 6}, {1, 0, 6}}, out);
    EXPECT_TRUE(out.empty());
}

TEST_F(OctreeTest, ClipFaceKeepsThePartOfTheFaceInTheCell)
{
    CZelVOctree cell;
    cell.Build(VTriple{0, 0, 0}, VTriple{10, 10, 10}, T_ZELArray<CZelVSubdivisionInfo*>());
    ASSERT_TRUE(cell.IsLeaf());

    struct Case
    {
        const char* name;
        std::vector<VTriple> face;
        std::vector<VTriple> expected; // empty: nothing remains
    };
    const Case cases[] = {
        {"inside", {{1, 1, 5}, {4, 1, 5}, {1, 4, 5}}, {{1, 1, 5}, {4, 1, 5}, {1, 4, 5}}},
        {"across max x",
         {{8, 2, 5}, {12, 2, 5}, {12, 6, 5}, {8, 6, 5}},
         {{8, 2, 5}, {10, 2, 5}, {10, 6, 5}, {8, 6, 5}}},
        {"across min z", {{5, 2, -2}, {5, 6, 2}, {5, 2, 2}}, {{5, 2, 0}, {5, 4, 0}, {5, 6, 2}, {5, 2, 2}}},
        // The corner of max x and max y is cut off the triangle: five corners remain.
        {"across a corner",
         {{4, 4, 5}, {14, 4, 5}, {4, 14, 5}},
         {{4, 10, 5}, {4, 4, 5}, {10, 4, 5}, {10, 8, 5}, {8, 10, 5}}},
        {"outside", {{12, 1, 5}, {15, 1, 5}, {12, 4, 5}}, {}},
        {"outside beyond a corner", {{11, 11, 5}, {15, 11, 5}, {11, 15, 5}}, {}},
        {"touching along one edge", {{10, 2, 5}, {14, 2, 5}, {10, 6, 5}}, {}},
        {"lying on max z", {{2, 2, 10}, {6, 2, 10}, {2, 6, 10}}, {{2, 2, 10}, {6, 2, 10}, {2, 6, 10}}},
        {"lying on min x, across max y",
         {{0, 6, 2}, {0, 14, 2}, {0, 6, 6}},
         {{0, 6, 2}, {0, 10, 2}, {0, 10, 4}, {0, 6, 6}}},
    };
    for (const Case& c : cases)
    {
        CZelVFace* source = OwnFace(c.face);
        const ZelOctreeFace record{source, nullptr, {0, 0, 0}, {0, 0, 0}};
        const ZelOctreeFace clipped = cell.ClipFace(record);
        if (c.expected.empty())
            EXPECT_EQ(clipped.face, nullptr) << c.name;
        else
        {
            EXPECT_NE(clipped.face, source) << c.name;
            ExpectClipped(clipped, c.expected, c.name);
            if (clipped.face != nullptr)
            {
                const Plane4& p = clipped.face->GetPlane();
                const Plane4& q = source->GetPlane();
                EXPECT_TRUE(p.a == q.a && p.b == q.b && p.c == q.c && p.d == q.d) << c.name << " plane";
                clipped.face->Release();
            }
        }
        source->Release();
    }

    EXPECT_EQ(cell.ClipFace(ZelOctreeFace{nullptr, nullptr, {0, 0, 0}, {0, 0, 0}}).face, nullptr);
}

TEST_F(OctreeTest, ClipFaceReadsAModelFaceFromItsListAndKeepsThePartition)
{
    CZelVVtx3List_Partition* floor = AddFloorTriangle("floor", 2, 2, 16, 5);
    ASSERT_NE(floor, nullptr);
    floor->EnsureFaceList(1);
    ASSERT_EQ(floor->GetFaceCount(), 1u);
    CZelVOctree cell;
    cell.Build(VTriple{0, 0, 0}, VTriple{10, 10, 10}, T_ZELArray<CZelVSubdivisionInfo*>());

    const ZelOctreeFace clipped = cell.ClipFace(ZelOctreeFace{floor->GetFace(0), floor, {2, 2, 5}, {18, 18, 5}});
    ExpectClipped(clipped, {{2, 10, 5}, {2, 2, 5}, {10, 2, 5}, {10, 10, 5}}, "floor");
    EXPECT_EQ(clipped.partition, floor);
    if (clipped.face != nullptr)
    {
        EXPECT_EQ(clipped.face->GetPartition(), nullptr); // its own corners, not the list's
        clipped.face->Release();
    }
}
