// The pane camera: handle hit tests against a small fixture model with the handle model's part
// names (over the headless video driver), the viewport's mapping of raw zones by transform mode,
// the handle drag, the handle drawing's pieces, the overlay text and the reference planes.
#include <set>
#include <string>
#include <vector>

#include "CEditorViewport.h"
#include "EditorShared.h"
#include "camera/camera_fixture.h"
#include "zelVModel.h"
#include "zelVStateNode.h"

using namespace editor;

namespace
{
class Host : public IViewportHost
{
public:
    int GetTransformMode() override { return mode; }
    bool IsPickUpMode() override { return pickUp; }
    bool IsPickMaterialMode() override { return pickMaterial; }
    int mode = kTransformNone;
    bool pickUp = false;
    bool pickMaterial = false;
};

// A box of the handle model between two corners, in handle units, as its named part.
void AddBox(CZelVModel* model, const char* part, VTriple lo, VTriple hi)
{
    std::vector<float> positions;
    for (int i = 0; i < 8; ++i)
        positions.insert(positions.end(),
                         {(i & 1) ? hi.x : lo.x, ((i >> 1) & 1) ? hi.y : lo.y, ((i >> 2) & 1) ? hi.z : lo.z});
    const ZELWORD faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<ZELWORD> indices;
    for (const auto& f : faces)
        indices.insert(indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
    CZelVStateNode state;
    ASSERT_NE(nullptr, model->AddPolygonToModel(ZEL_MESH_TRIANGLES, 8, positions.data(), nullptr, nullptr, nullptr,
                                                indices.data(), ZELDWORD(indices.size()), part, 0, &state));
}

constexpr float kThin = 0.06f;

class PaneCamera : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        SetViewportHost(&host);
        model = engine->CreateModel();
        // Arms from the pivot along each axis (near half rotates, far half moves), corner markers.
        AddBox(model, "XNear", {0.1f, -kThin, -kThin}, {0.5f, kThin, kThin});
        AddBox(model, "XFar", {0.5f, -kThin, -kThin}, {1.0f, kThin, kThin});
        AddBox(model, "YNear", {-kThin, 0.1f, -kThin}, {kThin, 0.5f, kThin});
        AddBox(model, "YFar", {-kThin, 0.5f, -kThin}, {kThin, 1.0f, kThin});
        AddBox(model, "ZNear", {-kThin, -kThin, 0.1f}, {kThin, kThin, 0.5f});
        AddBox(model, "ZFar", {-kThin, -kThin, 0.5f}, {kThin, kThin, 1.0f});
        AddBox(model, "XY", {0.7f, 0.7f, -0.01f}, {0.9f, 0.9f, 0.01f});
        AddBox(model, "YZ", {-0.01f, 0.7f, 0.7f}, {0.01f, 0.9f, 0.9f});
        AddBox(model, "XZ", {0.7f, -0.01f, 0.7f}, {0.9f, 0.01f, 0.9f});
        AddBox(model, "Shaft", {-0.05f, -0.05f, -0.05f}, {0.05f, 0.05f, 0.05f});
    }
    void TearDown() override
    {
        SetViewportHost(nullptr);
        engine->FreeModel(model);
        CameraTest::TearDown();
    }

    // A perspective pane camera looking at the pivot from above the three positive axes.
    void Aim(CCamera& camera)
    {
        camera.SetHandleModel(model);
        camera.SetCenter(VTriple{0, 0, 0}, 0);
        camera.SetDirection(VTriple{-60, -50, -80}, 1);
        camera.SetWindowRect(0, 0, 400, 300, 300);
        camera.Look();
        camera.SetPivot(VTriple{0, 0, 0});
        camera.SetPivotEnabled(1);
    }

    // Every zone found over the window, hit-tested by the given test.
    template <class HitTest>
    std::set<int> Scan(HitTest hit)
    {
        std::set<int> zones;
        for (int y = 0; y < 300; y += 3)
            for (int x = 0; x < 400; x += 3)
                zones.insert(hit(x, y));
        return zones;
    }

    Host host;
    CZelVModel* model = nullptr;
};
} // namespace

TEST(HandleTables, PartNamesAndCursorsByZone)
{
    const std::pair<const char*, int> parts[] = {
        {"XNear", 8}, {"XFar", 1}, {"YNear", 9}, {"YFar", 2}, {"ZNear", 10}, {"ZFar", 3}, {"XY", 4},
        {"YZ", 5},    {"XZ", 6},   {"xnear", 0}, {"X", 0},    {"XYZ", 0},    {"", 0},     {nullptr, 0},
    };
    for (const auto& [name, zone] : parts)
        EXPECT_EQ(zone, HandleZoneOfPart(name)) << (name != nullptr ? name : "null");
    const std::pair<int, int> cursors[] = {{1, 250},  {2, 262},  {3, 263},  {4, 479},  {5, 480},  {6, 481},
                                           {8, 251},  {9, 260},  {10, 261}, {12, 333}, {13, 334}, {14, 335},
                                           {15, 524}, {16, 525}, {17, 526}, {18, 527}, {0, 0},    {7, 0}};
    for (const auto& [zone, cursor] : cursors)
        EXPECT_EQ(cursor, ZoneCursorResource(zone)) << zone;
}

TEST_F(PaneCamera, HandlesAreHitOnlyWithAPivotAndOutsideThePickModes)
{
    CCamera camera("Projection");
    Aim(camera);
    const std::set<int> all{0, 1, 2, 3, 4, 5, 6, 8, 9, 10};
    EXPECT_EQ(all, Scan([&](int x, int y) { return camera.HitTestHandles(x, y); }));

    struct Case
    {
        const char* what;
        int pivot, full;
        bool pickUp, pickMaterial;
    };
    const Case blocked[] = {
        {"pivot off", 0, 1, false, false},
        {"reduced handles", 1, 0, false, false},
        {"pick-up mode", 1, 1, true, false},
        {"pick-material mode", 1, 1, false, true},
    };
    for (const Case& c : blocked)
    {
        camera.SetPivotEnabled(c.pivot);
        camera.SetHandlesShown(c.full);
        host.pickUp = c.pickUp;
        host.pickMaterial = c.pickMaterial;
        EXPECT_EQ(std::set<int>{0}, Scan([&](int x, int y) { return camera.HitTestHandles(x, y); })) << c.what;
    }
}

TEST_F(PaneCamera, TheViewportMapsRawZonesByTransformMode)
{
    struct Case
    {
        int mode;
        std::set<int> zones;
    };
    const Case cases[] = {
        {kTransformNone, {0, 1, 2, 3, 4, 5, 6, 8, 9, 10}},
        {kTransformMove, {0, 1, 2, 3, 4, 5, 6}},
        {kTransformRotate, {0, 8, 9, 10}},
        {kTransformScale, {0, 12, 13, 14, 15, 16, 17}},
    };
    CEditorViewport viewport("Main");
    Aim(*viewport.GetActiveCamera());
    for (const Case& c : cases)
    {
        host.mode = c.mode;
        EXPECT_EQ(c.zones, Scan([&](int x, int y) { return viewport.HitTestHandles(x, y); })) << c.mode;
    }
    // Without a hit, scale mode drags the focus object itself when the cursor is over it.
    host.mode = kTransformScale;
    CTxWorldObject* object = reinterpret_cast<CTxWorldObject*>(&viewport); // only compared, never used
    StoreFocusObject(object);
    viewport.SetHoverObject(object);
    viewport.SetHoverHit(1);
    EXPECT_EQ(kZoneScaleUniform, viewport.HitTestHandles(399, 299));
    viewport.SetHoverHit(0);
    EXPECT_EQ(kZoneNone, viewport.HitTestHandles(399, 299));
    StoreFocusObject(nullptr);
    viewport.SetHoverObject(nullptr);
}

TEST_F(PaneCamera, AHandleDragOfNoLengthIsTheIdentityAndInvertMouseYFlipsIt)
{
    CCamera camera("Projection");
    Aim(camera);
    for (int zone = 0; zone <= kZoneScaleUniform; ++zone)
    {
        camera.BeginHandleDrag(zone, 200, 150);
        camera.UpdateDragMatrix(200, 150);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(i % 5 == 0 ? 1.0f : 0.0f, camera.GetDragMatrix()[i], 1e-6f) << zone << " " << i;
        camera.EndHandleDrag();
    }
    // Dragging the X move handle downward: one way without "InvertMouseY", the other with it.
    camera.BeginHandleDrag(kZoneMoveX, 200, 150);
    camera.UpdateDragMatrix(200, 210);
    const float plain = camera.GetDragTranslation().x;
    SetInputSettings(InputSettings{16, 1});
    const float inverted = camera.GetDragTranslation().x;
    SetInputSettings(InputSettings{});
    EXPECT_LT(plain, 0.0f);
    EXPECT_FLOAT_EQ(-plain, inverted);
    EXPECT_FLOAT_EQ(plain, camera.GetDragMatrix()[12]);
}

TEST(HandleDrawing, PiecesFollowModeAndHighlight)
{
    const Color4 white{1, 1, 1, 1};
    auto isWhite = [&](const HandlePiece& p) {
        for (const PolyVert& v : p.vertices)
            if (v.color.r != white.r || v.color.g != white.g || v.color.b != white.b)
                return false;
        return true;
    };
    // Full handles: three arms of three vertices and, unless rotating, one list of twelve.
    const HandleGeometry move = BuildHandleGeometry(true, kTransformMove, kZoneRotateY);
    ASSERT_EQ(4u, move.pieces.size());
    EXPECT_EQ(12u, move.pieces[3].vertices.size());
    EXPECT_FALSE(isWhite(move.pieces[0]));
    EXPECT_TRUE(isWhite(move.pieces[1])); // the Y arm lights for zone 9 as for zone 2
    EXPECT_EQ(3u, move.labels.size());
    EXPECT_EQ(3u, BuildHandleGeometry(true, kTransformRotate, 0).pieces.size());
    // The XZ marker's four vertices light for zone 6, the rest of the list does not.
    const HandleGeometry plane = BuildHandleGeometry(true, kTransformNone, kZoneMoveXZ);
    const auto& markers = plane.pieces[3].vertices;
    for (std::size_t i = 0; i < markers.size(); ++i)
        EXPECT_EQ(i >= 8, markers[i].color.g == 1.0f && markers[i].color.b == 1.0f) << i;
    // Reduced: three grey two-vertex lines to 0.5.
    const HandleGeometry reduced = BuildHandleGeometry(false, kTransformMove, kZoneMoveX);
    ASSERT_EQ(3u, reduced.pieces.size());
    EXPECT_EQ(2u, reduced.pieces[0].vertices.size());
    EXPECT_FLOAT_EQ(0.5f, reduced.pieces[0].vertices[1].pos.x);
    EXPECT_FLOAT_EQ(0.75f, reduced.pieces[0].vertices[1].color.r);
}

TEST(OverlayText, PlayAddsTheToppledLine)
{
    struct Case
    {
        OverlayPlayState play;
        std::string text;
        int offset;
    };
    const Case cases[] = {
        {{}, "Main", 32},
        {{true, false, true, 3, 10, 1.5f}, "Projection\nDominoes Toppled: 3/10\nT=1.50", 129},
        {{true, true, true, 3, 10, 1.5f}, "Main", 97},   // fly-by or chase test
        {{true, false, false, 3, 10, 1.5f}, "Main", 97}, // no active set
    };
    for (const Case& c : cases)
    {
        const OverlayText out = ComposeOverlayText("Main", "Projection", c.play);
        EXPECT_EQ(c.text, out.text);
        EXPECT_EQ(c.offset, out.offset);
    }
}

TEST_F(PaneCamera, ReferencePlanesFaceTheEyeOfAnOrthographicPane)
{
    CEditorViewport viewport("Main");
    CCamera* top = viewport.GetCamera(2);
    top->UpdateReferencePlanes();
    const float* plane = top->GetReferencePlane().GetPlane();
    EXPECT_NEAR(0.0f, plane[0], 1e-6f);
    EXPECT_NEAR(1.0f, plane[1], 1e-6f);
    EXPECT_NEAR(0.0f, plane[3], 1e-6f);
    EXPECT_FALSE(top->GetReferencePlane().IsVisible());
    EXPECT_TRUE(top->GetGridPlane().IsVisible());
    EXPECT_FLOAT_EQ(50.0f, top->GetGridPlane().GetLineSpacing());
    CCamera* front = viewport.GetCamera(0);
    front->UpdateReferencePlanes();
    EXPECT_NEAR(1.0f, front->GetReferencePlane().GetPlane()[2], 1e-6f);

    // The grid: 51 lines each way, the middle ones in the axis colour; invisible draws nothing.
    CViewReferencePlane grid;
    const std::vector<PolyVert> lines = grid.BuildGridLines();
    ASSERT_EQ(51u * 4u, lines.size());
    int axis = 0;
    for (const PolyVert& v : lines)
        axis += v.color.b == 0.5f ? 1 : 0;
    EXPECT_EQ(4, axis);
    EXPECT_FLOAT_EQ(-25.0f, lines[0].pos.x);
    EXPECT_FLOAT_EQ(0.0f, lines[0].pos.y);
    grid.SetVisible(false);
    EXPECT_TRUE(grid.BuildGridLines().empty());
    grid.SetVisible(true);
    grid.SetDrawMode(7);
    EXPECT_TRUE(grid.BuildGridLines().empty());
}
