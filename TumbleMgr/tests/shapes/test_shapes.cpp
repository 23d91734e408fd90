// The parametric shapes: the rebuild cycle, each kind's mesh as handed to AddPolygon, the clamps of
// their properties, placement and volumes, the factory and a record round trip.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "TxChunkSet.h"
#include "TxEditorModule.h"
#include "TxShapes.h"
#include "TxStream.h"
#include "TxSubdivision.h"
#include "TxVariant.h"
#include "TxVolume.h"
#include "editor/null_editor.h"
#include "world/world_fixture.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List_Partition.h"

namespace
{

struct Added
{
    std::vector<TXVtx3> vertices;
    std::vector<unsigned short> indices;
};

// A shape that keeps what its latest rebuild handed to AddPolygon.
template <class Shape> class Recording : public Shape
{
public:
    using Shape::AddPolygon;
    std::uint32_t AddPolygon(std::uint32_t vertexCount, TXVtx3* vertices, std::uint32_t indexCount,
                             unsigned short* indices, CTxModelSubdivisionInfo* info) override
    {
        Added added;
        added.vertices.assign(vertices, vertices + vertexCount);
        if (indices != nullptr)
            added.indices.assign(indices, indices + indexCount);
        lists.push_back(added);
        return Shape::AddPolygon(vertexCount, vertices, indexCount, indices, info);
    }
    int RemoveAllPolygons() override
    {
        lists.clear();
        ++rebuilds;
        return Shape::RemoveAllPolygons();
    }
    std::vector<Added> lists;
    int rebuilds = 0;
};

class FakeEditor : public NullEditor
{
public:
    int GetTextureMappingMode() override { return mode; }
    float GetTextureFixedScale() override { return fixed; }
    float GetTextureSizeScale() override { return size; }
    int mode = 0;
    float fixed = 3.0f;
    float size = 0.01f;
};

constexpr float kTolerance = 1e-3f;

void ExpectNear(const VTriple& actual, const VTriple& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

std::vector<unsigned short> Head(const std::vector<unsigned short>& indices, std::size_t n)
{
    return std::vector<unsigned short>(indices.begin(), indices.begin() + std::min(n, indices.size()));
}

const VTriple kX{1, 0, 0};
const VTriple kY{0, 1, 0};
const VTriple kZ{0, 0, 1};
const VTriple kDown{0, -1, 0};

} // namespace

class ShapeTest : public WorldTest
{
protected:
    void TearDown() override
    {
        // Latest first: an object read with another's model lets go before that model's owner.
        for (auto it = owned.rbegin(); it != owned.rend(); ++it)
            (*it)->Release();
        owned.clear();
        WorldTest::TearDown();
    }

public:
    template <class Shape> Recording<Shape>* Make()
    {
        auto* shape = new Recording<Shape>();
        shape->LoadEmptyModel();
        owned.push_back(shape);
        return shape;
    }

    template <class Shape> Recording<Shape>* Plane(float w, float l, const VTriple& up)
    {
        auto* shape = Make<Shape>();
        shape->SetProj1(kX);
        shape->SetProj2(kZ);
        shape->SetUp(up);
        shape->SetWidth(w);
        shape->SetLength(l);
        return shape;
    }

    std::vector<CTxWorldObject*> owned;
};

// Each kind's worked example, compared as the rebuild hands it to AddPolygon.
TEST_F(ShapeTest, EachKindBuildsItsWorkedExample)
{
    struct Case
    {
        const char* name;
        std::function<std::vector<Added>(ShapeTest&)> build;
        std::function<void(const std::vector<Added>&)> check;
    };
    const std::vector<Case> cases = {
        {"plane with Up down", [](ShapeTest& t) { return t.Plane<CTxPlane>(2, 3, kDown)->lists; },
         [](const std::vector<Added>& lists)
         {
             ASSERT_EQ(1u, lists.size());
             const Added& a = lists[0];
             EXPECT_EQ((std::vector<unsigned short>{0, 1, 2, 0, 2, 3}), a.indices);
             ASSERT_EQ(4u, a.vertices.size());
             const VTriple positions[4] = {{0, 0, 0}, {2, 0, 0}, {2, 0, 3}, {0, 0, 3}};
             const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
             for (int i = 0; i < 4; ++i)
             {
                 ExpectNear(a.vertices[i].pos, positions[i], "plane corner");
                 ExpectNear(a.vertices[i].normal, kDown, "plane normal");
                 EXPECT_EQ(uv[i][0], a.vertices[i].u);
                 EXPECT_EQ(uv[i][1], a.vertices[i].v);
                 EXPECT_EQ(0.0f, a.vertices[i].color.a);
             }
         }},
        {"box 2 x 3 x 5",
         [](ShapeTest& t)
         {
             auto* box = t.Plane<CTxBox>(2, 3, kY);
             box->SetHeight(5);
             return box->lists;
         },
         [](const std::vector<Added>& lists)
         {
             ASSERT_EQ(1u, lists.size());
             const Added& a = lists[0];
             EXPECT_TRUE(a.indices.empty());
             ASSERT_EQ(36u, a.vertices.size());
             ExpectNear(a.vertices[0].pos, {-1, -2.5f, -1.5f}, "first corner");
             ExpectNear(a.vertices[1].pos, {1, -2.5f, -1.5f}, "second corner");
             ExpectNear(a.vertices[2].pos, {1, -2.5f, 1.5f}, "third corner");
             for (int i = 0; i < 3; ++i)
                 ExpectNear(a.vertices[i].normal, kDown, "bottom normal");
             EXPECT_EQ(1.0f, a.vertices[0].u);
             EXPECT_EQ(0.0f, a.vertices[1].u);
             EXPECT_EQ(1.0f, a.vertices[2].v);
             VTriple low{9, 9, 9}, high{-9, -9, -9};
             for (const TXVtx3& v : a.vertices)
             {
                 low = VTriple{std::min(low.x, v.pos.x), std::min(low.y, v.pos.y), std::min(low.z, v.pos.z)};
                 high = VTriple{std::max(high.x, v.pos.x), std::max(high.y, v.pos.y), std::max(high.z, v.pos.z)};
                 EXPECT_EQ(0.0f, v.color.r);
             }
             ExpectNear(low, {-1, -2.5f, -1.5f}, "lowest corner");
             ExpectNear(high, {1, 2.5f, 1.5f}, "highest corner");
         }},
        {"rounded box with radius 0.5",
         [](ShapeTest& t)
         {
             auto* box = t.Plane<CTxChamferBox>(2, 3, kY);
             box->SetHeight(5);
             box->SetFilet(0.5f);
             return box->lists;
         },
         [](const std::vector<Added>& lists)
         {
             ASSERT_EQ(21u, lists.size());
             std::size_t total = 0;
             for (const Added& a : lists)
                 total += a.vertices.size();
             EXPECT_EQ(324u, total);
             // The bottom face, shrunk by the radius.
             for (int i = 0; i < 6; ++i)
             {
                 EXPECT_NEAR(-2.5f, lists[0].vertices[i].pos.y, kTolerance);
                 EXPECT_NEAR(0.5f, std::fabs(lists[0].vertices[i].pos.x), kTolerance);
                 EXPECT_NEAR(1.0f, std::fabs(lists[0].vertices[i].pos.z), kTolerance);
             }
             // The patch at c0 = (-0.5, -2, -1).
             const Added& patch = lists[1];
             ASSERT_EQ(21u, patch.vertices.size());
             ASSERT_EQ(84u, patch.indices.size());
             ExpectNear(patch.vertices[0].pos, {-0.5f, -2.5f, -1}, "pole");
             ExpectNear(patch.vertices[16].pos, {-1, -2, -1}, "end along x");
             ExpectNear(patch.vertices[20].pos, {-0.5f, -2, -1.5f}, "end along z");
             ExpectNear(patch.vertices[0].normal, kDown, "pole normal");
             EXPECT_EQ(1.0f, patch.vertices[0].color.a);
             // No negative component: every triangle turned.
             EXPECT_EQ((std::vector<unsigned short>{0, 1, 2, 0, 2, 3}), Head(patch.indices, 6));
             ASSERT_EQ(10u, lists[9].vertices.size());
             EXPECT_EQ(24u, lists[9].indices.size());
         }},
        {"incline 2 x 3 x 5",
         [](ShapeTest& t)
         {
             auto* ramp = t.Plane<CTxIncline>(2, 3, kY);
             ramp->SetHeight(5);
             return ramp->lists;
         },
         [](const std::vector<Added>& lists)
         {
             ASSERT_EQ(1u, lists.size());
             const Added& a = lists[0];
             ASSERT_EQ(24u, a.vertices.size());
             EXPECT_TRUE(a.indices.empty());
             ExpectNear(a.vertices[0].pos, {0, 0, 0}, "K0");
             ExpectNear(a.vertices[1].pos, {2, 0, 0}, "K1");
             ExpectNear(a.vertices[2].pos, {2, 0, 3}, "K2");
             ExpectNear(a.vertices[5].pos, {0, 0, 3}, "K3");
             ExpectNear(a.vertices[6].pos, {0, 5, 0}, "K4");
             ExpectNear(a.vertices[8].pos, {2, 5, 0}, "K5");
             ExpectNear(a.vertices[2].normal, {0.5774f, -0.5774f, 0.5774f}, "normal of K2");
             EXPECT_EQ(1.0f, a.vertices[2].u);
             EXPECT_EQ(1.0f, a.vertices[2].v);
         }},
        {"incline with Up reversed",
         [](ShapeTest& t)
         {
             auto* ramp = t.Plane<CTxIncline>(2, 3, kDown);
             ramp->SetHeight(5);
             return ramp->lists;
         },
         [](const std::vector<Added>& lists)
         {
             ASSERT_EQ(1u, lists.size());
             // Built with P1 = z and P2 = x and the sizes exchanged.
             ExpectNear(lists[0].vertices[1].pos, {0, 0, 3}, "K1");
             ExpectNear(lists[0].vertices[2].pos, {2, 0, 3}, "K2");
             ExpectNear(lists[0].vertices[6].pos, {0, -5, 0}, "K4");
         }},
        {"cylinder of 4 ring points",
         [](ShapeTest& t)
         {
             auto* c = t.Make<CTxCylinder>();
             c->SetUp(kY);
             c->SetRadius(2);
             c->SetLength(3);
             c->SetSides(4);
             return c->lists;
         },
         [](const std::vector<Added>& lists)
         {
             ASSERT_EQ(1u, lists.size());
             const Added& a = lists[0];
             ASSERT_EQ(24u, a.vertices.size());
             ASSERT_EQ(36u, a.indices.size());
             const VTriple ring[4] = {{0, 0, 2}, {1.732f, 0, -1}, {-1.732f, 0, -1}, {0, 0, 2}};
             for (int k = 0; k < 4; ++k)
             {
                 ExpectNear(a.vertices[k].pos, ring[k], "bottom ring");
                 ExpectNear(a.vertices[4 + k].pos, VecAdd(ring[k], {0, 3, 0}), "top ring");
                 EXPECT_EQ(1.0f, a.vertices[k].color.r);
             }
             std::set<std::array<unsigned short, 3>> caps;
             for (int t = 0; t < 4; ++t)
                 caps.insert({a.indices[3 * t], a.indices[3 * t + 1], a.indices[3 * t + 2]});
             EXPECT_EQ((std::set<std::array<unsigned short, 3>>{{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}}), caps);
             EXPECT_EQ((std::vector<unsigned short>{8, 9, 10, 9, 11, 10}),
                       std::vector<unsigned short>(a.indices.begin() + 12, a.indices.begin() + 18));
         }},
        {"elliptic plate of 8 sides",
         [](ShapeTest& t)
         {
             auto* e = t.Make<CTxEllipse>();
             e->SetProj1(kX);
             e->SetProj2(kZ);
             e->SetUp(kY);
             e->SetWidth(2);
             e->SetLength(3);
             e->SetSides(8);
             return e->lists;
         },
         [](const std::vector<Added>& lists)
         {
             ASSERT_EQ(1u, lists.size());
             ASSERT_EQ(9u, lists[0].vertices.size());
             ASSERT_EQ(21u, lists[0].indices.size());
             ExpectNear(lists[0].vertices[0].pos, {0, 0, 2}, "vertex 0");
             ExpectNear(lists[0].vertices[2].pos, {3, 0, 0}, "vertex 2");
             EXPECT_EQ((std::vector<unsigned short>{0, 1, 2, 0, 2, 3}), Head(lists[0].indices, 6));
         }},
        {"elliptic plate facing down",
         [](ShapeTest& t)
         {
             auto* e = t.Make<CTxEllipse>();
             e->SetProj1(kX);
             e->SetProj2(kZ);
             e->SetUp(kDown);
             e->SetWidth(2);
             e->SetLength(3);
             e->SetSides(8);
             return e->lists;
         },
         [](const std::vector<Added>& lists)
         {
             ASSERT_EQ(1u, lists.size());
             for (std::size_t t = 0; t + 3 <= lists[0].indices.size(); t += 3)
             {
                 EXPECT_EQ(0, lists[0].indices[t]);
                 EXPECT_EQ(t / 3 + 2, lists[0].indices[t + 1]);
                 EXPECT_EQ(t / 3 + 1, lists[0].indices[t + 2]);
             }
         }},
        {"sphere of 5 iterations",
         [](ShapeTest& t)
         {
             auto* s = t.Make<CTxSphere>();
             s->SetRadius(2);
             s->SetIterations(5);
             return s->lists;
         },
         [](const std::vector<Added>& lists)
         {
             ASSERT_EQ(1u, lists.size());
             const Added& a = lists[0];
             ASSERT_EQ(36u, a.vertices.size());
             ASSERT_EQ(150u, a.indices.size());
             EXPECT_EQ((std::vector<unsigned short>{0, 1, 6, 1, 7, 6, 1, 2, 7}), Head(a.indices, 9));
             ExpectNear(a.vertices[6].pos, {1.176f, 1.618f, 0}, "row 1");
             EXPECT_NEAR(1.0f, a.vertices[6].u, kTolerance);
             EXPECT_NEAR(0.8f, a.vertices[6].v, kTolerance);
         }},
        {"sphere turned inwards",
         [](ShapeTest& t)
         {
             auto* s = t.Make<CTxSphere>();
             s->SetProperty("FlipNormals", CTxVariant(1));
             s->SetRadius(2);
             s->SetIterations(5);
             return s->lists;
         },
         [](const std::vector<Added>& lists)
         {
             ASSERT_EQ(1u, lists.size());
             EXPECT_EQ((std::vector<unsigned short>{0, 6, 1, 1, 6, 7}), Head(lists[0].indices, 6));
             const TXVtx3& v = lists[0].vertices[6];
             EXPECT_LT(VecDot(v.pos, v.normal), 0.0f);
         }},
        {"wedge",
         [](ShapeTest& t)
         {
             auto* w = t.Make<CTxWedge>();
             w->SetProj(0, kX);
             w->SetProj(1, {0, 0, -1});
             w->SetProj(2, {-1, 0, 0});
             w->SetUp(kY);
             w->SetHeight(2);
             for (int i = 0; i < 3; ++i)
                 w->SetLength(i, 1);
             return w->lists;
         },
         [](const std::vector<Added>& lists)
         {
             ASSERT_EQ(1u, lists.size());
             ASSERT_EQ(24u, lists[0].vertices.size());
             ExpectNear(lists[0].vertices[0].normal, kDown, "bottom");
             ExpectNear(lists[0].vertices[3].normal, kY, "top");
             ExpectNear(lists[0].vertices[12].normal, {0.7071f, 0, -0.7071f}, "side A to B");
             ExpectNear(lists[0].vertices[12].pos, {0, 0, -1}, "B");
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.check(c.build(*this));
    }
}

TEST_F(ShapeTest, TheMeshAppearsOnceEveryParameterIsSetAndRebuildsAtTheCurrentMatrix)
{
    auto* plane = Make<CTxPlane>();
    plane->SetProj1(kX);
    plane->SetProj2(kZ);
    plane->SetUp(kY);
    plane->SetWidth(2);
    EXPECT_TRUE(plane->lists.empty()) << "no length yet";
    EXPECT_EQ(0, plane->rebuilds);
    plane->SetLength(3);
    ASSERT_EQ(1u, plane->lists.size());

    float moved[16];
    Translation(4, 5, 6, moved);
    plane->SetMatrix(moved, 1);
    plane->SetWidth(7);
    ASSERT_EQ(1u, plane->lists.size());
    ExpectNear(plane->lists[0].vertices[1].pos, {7, 0, 0}, "rebuilt in model space");
    EXPECT_TRUE(Near(plane->GetMatrix(), moved)) << "the new mesh lands where the old one was";

    // While loading nothing is rebuilt.
    const int rebuilds = plane->rebuilds;
    plane->SetLoadingFlag(1);
    plane->SetWidth(9);
    plane->SetLoadingFlag(0);
    EXPECT_EQ(rebuilds, plane->rebuilds);
    ExpectNear(plane->lists[0].vertices[1].pos, {7, 0, 0}, "the mesh of before");

    // Without a model nothing is built (and no model is made).
    auto* bare = new Recording<CTxSphere>();
    owned.push_back(bare);
    bare->SetRadius(1);
    bare->SetIterations(6);
    EXPECT_EQ(nullptr, bare->GetModel());
    EXPECT_EQ(0, bare->rebuilds);
}

TEST_F(ShapeTest, TheTextureStepFollowsTheEditorOrKeepsTheSavedMatrix)
{
    // In the game a plane and an elliptic plate keep their layer-0 texture matrix.
    float scaled[16];
    MatIdentity(scaled);
    scaled[0] = 5;
    auto* plane = Plane<CTxPlane>(200, 100, kY);
    plane->SetTextureMatrix(scaled, 0);
    plane->SetWidth(150);
    ASSERT_NE(nullptr, plane->GetTextureMatrix(0));
    EXPECT_EQ(5.0f, plane->GetTextureMatrix(0)[0]);

    FakeEditor editor;
    struct Case
    {
        int mode;
        float expected[4];
    };
    // Another mode sets nothing: the new part has the identity.
    const Case cases[] = {{0, {2, 1, 1, 1}}, {1, {3, 3, 1, 1}}, {7, {1, 1, 1, 1}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        editor.mode = c.mode;
        auto* edited = Make<CTxPlane>();
        edited->SetEditorModule(&editor);
        edited->SetProj1(kX);
        edited->SetProj2(kZ);
        edited->SetUp(kY);
        edited->SetWidth(200);
        edited->SetTextureMatrix(scaled, 0);
        edited->SetLength(100);
        const float* m = edited->GetTextureMatrix(0);
        ASSERT_NE(nullptr, m);
        EXPECT_NEAR(c.expected[0], m[0], 1e-5f);
        EXPECT_NEAR(c.expected[1], m[5], 1e-5f);
        EXPECT_NEAR(c.expected[2], m[10], 1e-5f);
        EXPECT_NEAR(c.expected[3], m[15], 1e-5f);
    }

    // A sphere tiles by its radius unless "AllowTiling" is present and not true.
    editor.mode = 0;
    for (const int allow : {-1, 1, 0})
    {
        SCOPED_TRACE(allow);
        auto* ball = Make<CTxSphere>();
        ball->SetEditorModule(&editor);
        if (allow >= 0)
            ball->SetProperty("AllowTiling", CTxVariant(allow));
        ball->SetRadius(2);
        ball->SetIterations(6);
        EXPECT_NEAR(allow != 0 ? 0.02f : 1.0f, ball->GetTextureMatrix(0)[0], 1e-6f);
    }
}

// What SetProperty stores: sizes and counts of any numeric type as the parameter's type, out-of-range
// or non-numeric values clamped.
TEST_F(ShapeTest, SetPropertyClampsSizesAndCounts)
{
    struct Case
    {
        const char* kind;
        const char* name;
        CTxVariant value;
        TXVarType type;
        double stored;
    };
    const Case cases[] = {
        {"CreateTxPlane", "Width", CTxVariant(0.0f), TXVAR_FLOAT, 1},
        {"CreateTxPlane", "Width", CTxVariant(-5.0f), TXVAR_FLOAT, 1},
        {"CreateTxPlane", "Width", CTxVariant(5L), TXVAR_FLOAT, 5},
        {"CreateTxPlane", "Length", CTxVariant(2.5), TXVAR_FLOAT, 2.5},
        {"CreateTxPlane", "Length", CTxVariant("7"), TXVAR_FLOAT, 1},
        {"CreateTxPlane", "Length", CTxVariant(1), TXVAR_FLOAT, 1},
        {"CreateTxBox", "Height", CTxVariant(-1.0f), TXVAR_FLOAT, 1},
        {"CreateTxIncline", "Height", CTxVariant(0.0f), TXVAR_FLOAT, 1},
        {"CreateTxChamferBox", "Height", CTxVariant(0.0f), TXVAR_FLOAT, 1},
        {"CreateTxCylinder", "Sides", CTxVariant(2UL), TXVAR_LONG, 3},
        {"CreateTxCylinder", "Sides", CTxVariant(8.0), TXVAR_LONG, 8},
        {"CreateTxCylinder", "Sides", CTxVariant(1001UL), TXVAR_LONG, 1001},
        {"CreateTxCylinder", "Sides", CTxVariant(-4.0), TXVAR_LONG, 3},
        {"CreateTxCylinder", "Sides", CTxVariant(1e20), TXVAR_LONG, 4294967295.0},
        {"CreateTxCylinder", "Radius", CTxVariant(0.0f), TXVAR_FLOAT, 1},
        {"CreateTxEllipse", "Sides", CTxVariant(3UL), TXVAR_LONG, 8},
        {"CreateTxEllipse", "Width", CTxVariant(-2.0f), TXVAR_FLOAT, 1},
        {"CreateTxSphere", "Iterations", CTxVariant(3UL), TXVAR_LONG, 5},
        {"CreateTxSphere", "Iterations", CTxVariant(12.7f), TXVAR_LONG, 12},
        {"CreateTxSphere", "Radius", CTxVariant(-1.0), TXVAR_FLOAT, 1},
        {"CreateTxWedge", "Length 1", CTxVariant(0.0f), TXVAR_FLOAT, 0},
        {"CreateTxWedge", "Height", CTxVariant(-2.0f), TXVAR_FLOAT, -2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.kind) + " " + c.name);
        CTxVariant name(c.kind);
        auto* shape = static_cast<CTxWorldObject*>(_TumbleMgr_ScriptCreate(&name));
        ASSERT_NE(nullptr, shape);
        owned.push_back(shape);
        shape->SetProperty(c.name, c.value);
        const CTxVariant* stored = shape->GetProperty(c.name);
        ASSERT_NE(nullptr, stored);
        EXPECT_EQ(c.type, stored->GetType());
        if (c.type == TXVAR_FLOAT)
            EXPECT_EQ(float(c.stored), stored->GetFloat());
        else
            EXPECT_EQ(ZELDWORD(c.stored), stored->GetDWord());
    }
}

TEST_F(ShapeTest, CountsOutOfReachBuildNothingAndKeepTheOldMesh)
{
    auto* cylinder = Make<CTxCylinder>();
    cylinder->SetUp(kY);
    cylinder->SetRadius(1);
    cylinder->SetLength(1);
    cylinder->SetSides(12);
    ASSERT_EQ(1u, cylinder->lists.size());
    cylinder->SetSides(1001);
    EXPECT_EQ(1001u, cylinder->GetSides());
    ASSERT_EQ(1u, cylinder->lists.size()) << "the old mesh stays";
    EXPECT_EQ(72u, cylinder->lists[0].vertices.size());

    // A sphere of 255 iterations still fits 16-bit indices, 256 does not.
    auto* sphere = Make<CTxSphere>();
    sphere->SetRadius(1);
    sphere->SetIterations(255);
    ASSERT_EQ(1u, sphere->lists.size());
    EXPECT_EQ(65536u, sphere->lists[0].vertices.size());
    sphere->SetIterations(256);
    EXPECT_EQ(65536u, sphere->lists[0].vertices.size());

    auto* plate = Make<CTxEllipse>();
    plate->SetProj1(kX);
    plate->SetProj2(kZ);
    plate->SetUp(kY);
    plate->SetWidth(1);
    plate->SetLength(1);
    plate->SetSides(65535);
    ASSERT_EQ(1u, plate->lists.size());
    EXPECT_EQ(65536u, plate->lists[0].vertices.size());
    plate->SetSides(65536);
    EXPECT_EQ(65536u, plate->lists[0].vertices.size());
    plate->SetSides(0xFFFFFFFFu);
    EXPECT_EQ(65536u, plate->lists[0].vertices.size());
}

TEST_F(ShapeTest, ATrueCCWFacesReversesEveryTriangle)
{
    auto* plain = Plane<CTxChamferBox>(2, 3, kY);
    plain->SetHeight(5);
    plain->SetFilet(0.5f);
    auto* turned = Make<CTxChamferBox>();
    turned->SetProperty("CCWFaces", CTxVariant(1));
    turned->SetProj1(kX);
    turned->SetProj2(kZ);
    turned->SetUp(kY);
    turned->SetWidth(2);
    turned->SetLength(3);
    turned->SetHeight(5);
    turned->SetFilet(0.5f);
    ASSERT_EQ(plain->lists.size(), turned->lists.size());
    // The plain list: second and third vertex exchanged.
    ExpectNear(turned->lists[0].vertices[1].pos, plain->lists[0].vertices[2].pos, "flat faces");
    ExpectNear(turned->lists[0].vertices[2].pos, plain->lists[0].vertices[1].pos, "flat faces");
    for (std::size_t k = 1; k < plain->lists.size(); ++k)
        for (std::size_t t = 0; t < plain->lists[k].indices.size(); t += 3)
        {
            EXPECT_EQ(plain->lists[k].indices[t + 1], turned->lists[k].indices[t + 2]);
            EXPECT_EQ(plain->lists[k].indices[t + 2], turned->lists[k].indices[t + 1]);
        }
    EXPECT_TRUE(Near(turned->GetMatrix(), plain->GetMatrix())) << "placement still runs";

    auto* ramp = Make<CTxIncline>();
    ramp->SetProperty("CCWFaces", CTxVariant(1));
    ramp->SetProj1(kX);
    ramp->SetProj2(kZ);
    ramp->SetUp(kY);
    ramp->SetWidth(2);
    ramp->SetLength(3);
    ramp->SetHeight(5);
    ASSERT_EQ(1u, ramp->lists.size());
    ExpectNear(ramp->lists[0].vertices[1].pos, {2, 0, 3}, "K2 second");
    ExpectNear(ramp->lists[0].vertices[2].pos, {2, 0, 0}, "K1 third");
}

TEST_F(ShapeTest, BoxesKeepTheirBottomAndInclinesGrowInPlace)
{
    auto* box = Plane<CTxBox>(2, 3, kY);
    box->SetHeight(5);
    float up[16];
    Translation(0, 2.5f, 0, up);
    box->SetMatrix(up, 1);
    VTriple low{}, high{};
    box->GetBounds(low, high);
    ASSERT_NEAR(0.0f, low.y, kTolerance);
    box->SetHeight(9);
    box->GetBounds(low, high);
    EXPECT_NEAR(0.0f, low.y, kTolerance);
    EXPECT_NEAR(9.0f, high.y, kTolerance);

    auto* ramp = Plane<CTxIncline>(2, 3, kY);
    ramp->SetHeight(5);
    float moved[16];
    Translation(1, 0, 0, moved);
    ramp->SetMatrix(moved, 1);
    ramp->SetHeight(8);
    EXPECT_TRUE(Near(ramp->GetMatrix(), moved));
    ramp->GetBounds(low, high);
    EXPECT_NEAR(0.0f, low.y, kTolerance);
    EXPECT_NEAR(8.0f, high.y, kTolerance);
    EXPECT_NEAR(1.0f, low.x, kTolerance);
}

TEST_F(ShapeTest, VolumesFollowTheBodyType)
{
    auto* box = Plane<CTxBox>(2, 3, kY);
    box->SetPhysicsBodyType(TX_BODY_IMMOBILE, 0);
    box->SetHeight(5);
    ASSERT_EQ(2, box->GetPhysicsVolumeCount());
    EXPECT_NE(nullptr, dynamic_cast<CTxPolyVolume*>(box->GetPhysicsVolume(0)));
    EXPECT_NE(nullptr, dynamic_cast<CTxBoxVolume*>(box->GetPhysicsVolume(1)));

    auto* ball = Make<CTxSphere>();
    ball->SetPhysicsBodyType(TX_BODY_INTERACTIVE, 0);
    ball->SetRadius(1);
    ball->SetIterations(6);
    ASSERT_EQ(1, ball->GetPhysicsVolumeCount());
    auto* sphere = dynamic_cast<CTxSphereVolume*>(ball->GetPhysicsVolume(0));
    ASSERT_NE(nullptr, sphere);
    EXPECT_EQ(12u, sphere->GetDetail());

    auto* roller = Make<CTxCylinder>();
    roller->SetPhysicsBodyType(TX_BODY_IMMOBILE, 0);
    roller->SetUp(kY);
    roller->SetRadius(1);
    roller->SetLength(2);
    roller->SetSides(8);
    ASSERT_EQ(2, roller->GetPhysicsVolumeCount());
    EXPECT_NE(nullptr, dynamic_cast<CTxCylinderVolume*>(roller->GetPhysicsVolume(1)));
}

// Shapes whose mesh is their part of the level's model, made as a level is built (named, given
// the level's model, placed, sized, then put in the level): each one's bounds, centre and fitted
// volume are those of its own mesh. One whose mesh could not be built (a parameter missing) has no
// part there and so no bounds: neither the whole level's extent nor a volume spanning it.
TEST_F(ShapeTest, ShapesInTheLevelsModelAreBoundedByTheirOwnPart)
{
    // The level's model holds a wide floor, so the whole model reaches from -40 to 40.
    CZelVModel* levelModel = ModelWithParts({"Floor"});
    float floor[16] = {80, 0, 0, 0, 0, 4, 0, 0, 0, 0, 80, 0, -40, -4, -40, 1};
    levelModel->SetMatrix("Floor", floor, 1);
    set->SetModel(levelModel, 1);

    const auto sphere = [](float radius, std::uint32_t iterations)
    {
        return [=]() -> CTxWorldObject*
        {
            auto* s = new CTxSphere();
            s->SetProperty("Radius", CTxVariant(radius));
            if (iterations != 0)
                s->SetProperty("Iterations", CTxVariant(static_cast<unsigned long>(iterations)));
            return s;
        };
    };
    const auto cylinder = [](bool axis)
    {
        return [=]() -> CTxWorldObject*
        {
            auto* c = new CTxCylinder();
            if (axis)
                c->SetProperty("Up", CTxVariant(&kY.x, 12, 1));
            c->SetProperty("Radius", CTxVariant(0.6f));
            c->SetProperty("Length", CTxVariant(3.0f));
            c->SetProperty("Sides", CTxVariant(12ul));
            return c;
        };
    };
    const auto box = []() -> CTxWorldObject*
    {
        auto* b = new CTxBox();
        b->SetProj1(kX);
        b->SetProj2(kZ);
        b->SetUp(kY);
        b->SetWidth(4);
        b->SetHeight(3);
        b->SetLength(6);
        return b;
    };
    struct Case
    {
        const char* name;
        std::function<CTxWorldObject*()> make; // sets the parameters on a shape with no model yet
        VTriple at;
        VTriple minimum, maximum; // world bounds; both zero without a mesh
        VTriple extent;           // the fitted volume's scale (a ball's and a post's their true round size;
                                  // at least 1 on each axis otherwise)
        VTriple offset;           // and its centre in the shape's frame
    };
    // The post's ring has 11 sides: a corner on +z, a side nearest on -z. Its volume is the round
    // cylinder all the same, centred on its axis.
    const float near = 0.6f * std::cos(3.14159265f / 11.0f);
    const float across = 0.6f * std::sin(6.0f * 3.14159265f / 11.0f);
    const Case cases[] = {
        {"Ball", sphere(2, 12), {5, 4, 23.5f}, {3, 2, 21.5f}, {7, 6, 25.5f}, {4, 4, 4}, {0, 0, 0}},
        {"Small ball",
         sphere(0.25f, 8),
         {0, 1, 0},
         {-0.25f, 0.75f, -0.25f},
         {0.25f, 1.25f, 0.25f},
         {0.5f, 0.5f, 0.5f},
         {}},
        {"Ball without iterations", sphere(1, 0), {0, 4, 23.5f}, {}, {}, {1, 1, 1}, {}},
        {"Post",
         cylinder(true),
         {-8, 0, 34},
         {-8 - across, 0, 34 - near},
         {-8 + across, 3, 34.6f},
         {1.2f, 3, 1.2f},
         {0, 1.5f, 0}},
        {"Post without an axis", cylinder(false), {-14, 0, 34}, {}, {}, {1, 1, 1}, {}},
        {"Crate", box, {0, 1.5f, 23}, {-2, 0, 20}, {2, 3, 26}, {4, 3, 6}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTxWorldObject* shape = c.make();
        owned.push_back(shape);
        shape->SetName(c.name);
        shape->SetModel(levelModel, 0);
        float m[16];
        Translation(c.at.x, c.at.y, c.at.z, m);
        shape->SetMatrix(m, 0);
        // Sized once it has the model, as the level builder does: the last parameter builds it.
        for (const char* parameter : {"Radius", "Width"})
            if (const CTxVariant* value = shape->GetProperty(parameter))
                shape->SetProperty(parameter, CTxVariant(*value));
        shape->SetWorld(set);
        shape->SetPhysicsBodyType(TX_BODY_IMMOBILE, 0);
        shape->CalculateBounds();
        VTriple minimum{}, maximum{};
        shape->GetBounds(minimum, maximum);
        ExpectNear(minimum, c.minimum, "minimum");
        ExpectNear(maximum, c.maximum, "maximum");
        ExpectNear(
            shape->GetCenter(),
            VTriple{(c.minimum.x + c.maximum.x) / 2, (c.minimum.y + c.maximum.y) / 2, (c.minimum.z + c.maximum.z) / 2},
            "centre");

        shape->GeneratePhysicsVolumes(1);
        ASSERT_EQ(2, shape->GetPhysicsVolumeCount());
        const float* v = shape->GetPhysicsVolume(1)->GetMatrix();
        ExpectNear(VTriple{v[0], v[5], v[10]}, c.extent, "volume extent");
        ExpectNear(VTriple{v[12], v[13], v[14]}, c.offset, "volume centre");
    }
}

// Each kind is made by its create name (binary or text), and a record round trip keeps its stored
// mesh, properties and matrix without a rebuild.
TEST_F(ShapeTest, TheFactoryMakesEachKindAndRecordsReadBackWithoutARebuild)
{
    struct Kind
    {
        const char* name;
        std::function<bool(CTxWorldObject*)> is;
    };
    const Kind kinds[] = {
        {"Plane", [](CTxWorldObject* o) { return dynamic_cast<CTxPlane*>(o) != nullptr; }},
        {"Box", [](CTxWorldObject* o) { return dynamic_cast<CTxBox*>(o) != nullptr; }},
        {"ChamferBox", [](CTxWorldObject* o) { return dynamic_cast<CTxChamferBox*>(o) != nullptr; }},
        {"Incline", [](CTxWorldObject* o) { return dynamic_cast<CTxIncline*>(o) != nullptr; }},
        {"Cylinder", [](CTxWorldObject* o) { return dynamic_cast<CTxCylinder*>(o) != nullptr; }},
        {"Ellipse", [](CTxWorldObject* o) { return dynamic_cast<CTxEllipse*>(o) != nullptr; }},
        {"Sphere", [](CTxWorldObject* o) { return dynamic_cast<CTxSphere*>(o) != nullptr; }},
        {"Wedge", [](CTxWorldObject* o) { return dynamic_cast<CTxWedge*>(o) != nullptr; }},
    };
    for (const Kind& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        const std::string create = std::string("CreateTx") + kind.name;
        CTxVariant binary(create.data(), static_cast<ZELDWORD>(create.size()), 1);
        auto* made = static_cast<CTxWorldObject*>(_TumbleMgr_ScriptCreate(&binary));
        ASSERT_NE(nullptr, made);
        owned.push_back(made);
        EXPECT_TRUE(kind.is(made));
        EXPECT_EQ(TX_SCRIPT_MODULE, made->GetScriptType());
        const CTxVariant* param = made->GetProperty("ScriptConstructorParam");
        ASSERT_NE(nullptr, param);
        EXPECT_EQ(TXVAR_BINARY, param->GetType());
        EXPECT_EQ(create.size(), param->GetLength());
        const CTxVariant* destroy = made->GetScriptDestructorParam();
        ASSERT_NE(nullptr, destroy);
        EXPECT_EQ("DestroyTx" + std::string(kind.name),
                  std::string(static_cast<const char*>(destroy->GetRecord().value.pVal), destroy->GetLength()));
    }
    CTxVariant unknown("CreateTxNothing");
    EXPECT_EQ(nullptr, _TumbleMgr_ScriptCreate(&unknown));

    // A box saved and read back with its model keeps mesh, properties and matrix.
    CTxVariant text("CreateTxBox");
    auto* box = static_cast<CTxBox*>(_TumbleMgr_ScriptCreate(&text));
    owned.push_back(box);
    box->SetName("Block");
    box->LoadEmptyModel();
    box->SetProj1(kX);
    box->SetProj2(kZ);
    box->SetUp(kY);
    box->SetWidth(2);
    box->SetLength(3);
    box->SetHeight(5);
    float placed[16];
    Translation(1, 2.5f, 3, placed);
    box->SetMatrix(placed, 1);
    CZelVSubdivisionInfo* part = box->GetOwnSubdivision();
    ASSERT_NE(nullptr, part);
    ASSERT_EQ(1u, part->GetPartitionCount());
    const CZelVVtx3List_Partition* stored = part->GetPartition(0);

    CTxChunkSet sequence;
    box->Save(&sequence);
    CTxMemoryStream stream(sequence.GetRawChunk(), sequence.GetTotalSize(), 0);
    ASSERT_NE(0u, stream.ReadChunkHeader());
    const ZELDWORD end = stream.GetTotalBytesProcessed() + stream.GetInputChunkDataSize();
    CTxWorldObject* read = ReadWorldObjectChunk(nullptr, box->GetModel(), &stream, end, 0);
    ASSERT_NE(nullptr, read);
    owned.push_back(read);
    auto* copy = dynamic_cast<CTxBox*>(read);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(2.0f, copy->GetWidth());
    EXPECT_EQ(5.0f, copy->GetHeight());
    ASSERT_NE(nullptr, copy->GetUp());
    EXPECT_EQ(1.0f, copy->GetUp()[1]);
    EXPECT_TRUE(Near(copy->GetMatrix(), placed));
    EXPECT_EQ(0, copy->IsLoading());
    ASSERT_EQ(1u, part->GetPartitionCount());
    EXPECT_EQ(stored, part->GetPartition(0)) << "the stored mesh is not rebuilt";
}

// Every kind read back from its record keeps its stored part (no rebuild) and its properties.
TEST_F(ShapeTest, EveryKindReadsBackWithItsStoredMesh)
{
    std::vector<std::pair<CTxWorldObject*, const std::type_info*>> shapes;
    shapes.push_back({Plane<CTxPlane>(2, 3, kY), &typeid(CTxPlane)});
    auto* box = Plane<CTxBox>(2, 3, kY);
    box->SetHeight(5);
    shapes.push_back({box, &typeid(CTxBox)});
    auto* rounded = Plane<CTxChamferBox>(2, 3, kY);
    rounded->SetHeight(5);
    rounded->SetFilet(0.5f);
    shapes.push_back({rounded, &typeid(CTxChamferBox)});
    auto* ramp = Plane<CTxIncline>(2, 3, kY);
    ramp->SetHeight(5);
    shapes.push_back({ramp, &typeid(CTxIncline)});
    auto* roller = Make<CTxCylinder>();
    roller->SetUp(kY);
    roller->SetRadius(1);
    roller->SetLength(2);
    roller->SetSides(9);
    shapes.push_back({roller, &typeid(CTxCylinder)});
    auto* plate = Make<CTxEllipse>();
    plate->SetProj1(kX);
    plate->SetProj2(kZ);
    plate->SetUp(kY);
    plate->SetWidth(2);
    plate->SetLength(3);
    plate->SetSides(10);
    shapes.push_back({plate, &typeid(CTxEllipse)});
    auto* ball = Make<CTxSphere>();
    ball->SetRadius(2);
    ball->SetIterations(7);
    shapes.push_back({ball, &typeid(CTxSphere)});
    auto* wedge = Make<CTxWedge>();
    wedge->SetProj(0, kX);
    wedge->SetProj(1, {0, 0, -1});
    wedge->SetProj(2, {-1, 0, 0});
    wedge->SetUp(kY);
    wedge->SetHeight(2);
    for (int i = 0; i < 3; ++i)
        wedge->SetLength(i, 1);
    shapes.push_back({wedge, &typeid(CTxWedge)});
    int n = 0;
    for (const auto& [shape, kind] : shapes)
    {
        const std::string name = "Shape" + std::to_string(n++);
        SCOPED_TRACE(name);
        shape->SetName(name.c_str());
        float placed[16];
        Translation(1, 2, 3, placed);
        shape->SetMatrix(placed, 1);
        CZelVSubdivisionInfo* part = shape->GetOwnSubdivision();
        ASSERT_NE(nullptr, part);
        const ZELDWORD partitions = part->GetPartitionCount();
        ASSERT_NE(0u, partitions);
        const CZelVVtx3List_Partition* first = part->GetPartition(0);

        CTxChunkSet sequence;
        shape->Save(&sequence);
        CTxMemoryStream stream(sequence.GetRawChunk(), sequence.GetTotalSize(), 0);
        ASSERT_NE(0u, stream.ReadChunkHeader());
        const ZELDWORD end = stream.GetTotalBytesProcessed() + stream.GetInputChunkDataSize();
        CTxWorldObject* read = ReadWorldObjectChunk(nullptr, shape->GetModel(), &stream, end, 0);
        ASSERT_NE(nullptr, read);
        owned.push_back(read);
        EXPECT_TRUE(typeid(*read) == *kind) << "made by the record's create name";
        EXPECT_TRUE(Near(read->GetMatrix(), placed));
        EXPECT_EQ(partitions, part->GetPartitionCount());
        EXPECT_EQ(first, part->GetPartition(0)) << "the stored mesh is not rebuilt";
        for (const char* property : {"Width", "Height", "Radius", "Sides", "Iterations", "Filet", "Length 2"})
        {
            const CTxVariant* before = shape->GetProperty(property);
            const CTxVariant* after = read->GetProperty(property);
            ASSERT_EQ(before == nullptr, after == nullptr) << property;
            if (before != nullptr)
            {
                EXPECT_TRUE(*before == *after) << property;
            }
        }
    }
}
