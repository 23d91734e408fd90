// The model import preview's parts over a level: what the preview draws and frames, what OK makes
// of the ticked parts and the model's cameras, and that the window changes nothing before OK.
#include "ModelImportPreview.h"
#include "ModelPreviewScene.h"
#include "EditorUtil.h"
#include "TxCheckpoint.h"
#include "TxWorldObjectIterator.h"
#include "document_fixture.h"
#include "edit/EditOperations.h"
#include "summary_fixture.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVideoEngine.h"

using namespace editor;
using namespace editortest;

namespace
{
// Stands in for the window's drawing side: it counts the calls and keeps the bounds of the latest
// framing, so a test can check what the model asks of its view without rendering anything.
class FakePreviewView : public IModelPreviewView
{
public:
    void RefreshPreview() override { ++refreshes; }
    void FrameBounds(const VTriple& low, const VTriple& high) override
    {
        ++framings;
        minimum = low;
        maximum = high;
    }
    int refreshes = 0;
    int framings = 0;
    VTriple minimum{};
    VTriple maximum{};
};

// A 400 x 300 window that counts its repaints.
class CountingWindow : public IViewportWindow
{
public:
    ViewRect GetClientRect() override { return {0, 0, 400, 300}; }
    void CaptureMouse() override {}
    void ReleaseMouse() override {}
    ViewPoint GetPointerScreenPos() override { return {}; }
    ViewPoint GetScreenSize() override { return {1280, 1024}; }
    void WarpPointerTo(int, int) override {}
    void Invalidate() override { ++invalidations; }
    int invalidations = 0;
};

// Keeps a level (`set`) and an imported model (`loaded`) side by side. The model belongs to the
// fixture throughout, so a test can compare the level before and after the window has worked on
// it.
class ModelImportPreviewTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        ASSERT_TRUE(doc->NewLevel());
        set = doc->GetLevel();
        context.doc = doc.get();
        context.set = set;
        loaded = headless->engine->CreateModel();
        ASSERT_NE(nullptr, loaded);
        // The three faces cover x from 0 to 1, 5 to 6 and -3 to -2, so the bounds over all parts
        // run from -3 to 6.
        AddBox("Crate", 0.0f);
        AddBox("Ramp", 5.0f);
        AddBox("Wall", -3.0f);
        // Both cameras carry the same name on purpose: the import has to tell them apart when it
        // names the checkpoints.
        loaded->AddCamera("Cam", {0, 2, 10}, {0, 0, 0}, {0, 1, 0});
        loaded->AddCamera("Cam", {10, 2, 0}, {0, 0, 0}, {0, 1, 0});
    }
    // The model goes back to the engine that made it before the base class tears down.
    void TearDown() override
    {
        headless->engine->FreeModel(loaded);
        DocumentTest::TearDown();
    }

    // A unit box's top face at x.
    void AddBox(const char* name, float x)
    {
        CZelVStateNode state;
        const float positions[] = {x, 1, 0, x, 1, 1, x + 1, 1, 1, x + 1, 1, 0};
        const float normals[] = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0};
        // Two triangles over four shared vertices, meeting along the edge from vertex 0 to vertex
        // 2.
        const ZELWORD indices[] = {0, 1, 2, 0, 2, 3};
        loaded->AddPolygonToModel(ZEL_MESH_TRIANGLES, 4, positions, normals, nullptr, nullptr, indices, 6, name, 0,
                                  &state);
    }

    // Names come in the level's own order, so comparing two results also notices a reordering. A
    // level that has no model yet gives an empty list.
    std::vector<std::string> LevelParts()
    {
        std::vector<std::string> names;
        for (CZelVSubdivisionInfo* part = set->GetModel() != nullptr ? set->GetModel()->GetFirstSubdivision() : nullptr;
             part != nullptr; part = part->GetNext())
            names.push_back(part->GetName());
        return names;
    }

    // Sorted, so that the expectations do not depend on the order in which the level hands out its
    // objects.
    std::vector<std::string> Objects(std::uint32_t kinds)
    {
        std::vector<std::string> names;
        CTxWorldObjectIterator it;
        for (CTxWorldObject* object = set->GetFirstObject(kinds, it); object != nullptr;
             object = set->GetNextObject(it))
            names.push_back(object->GetName());
        std::sort(names.begin(), names.end());
        return names;
    }

    CTxBasicDominoSet* set = nullptr;
    EditContext context;
    CZelVModel* loaded = nullptr;
    FakePreviewView view;
};

TEST_F(ModelImportPreviewTest, TickedPartsBecomeUniquelyNamedImmobileObjectsAndCamerasBecomeCheckpoints)
{
    // Takes the name "Crate" in the level first, so the part of that name cannot keep it when
    // imported.
    CTxWorldObject* existing = AddMeshShape(*set, "Crate", -1, 2);
    // Taken after the existing object is made, so the baseline already holds whatever that object
    // added to the level.
    const std::vector<std::string> partsBefore = LevelParts();

    CModelImportPreviewModel window(set);
    window.SetView(&view);
    // Tick changes are ignored from here until the flag is cleared: "Crate" is unticked inside
    // this stretch, yet it is still drawn and imported below.
    window.SetInitialising(true);
    window.AddAllParts(loaded);
    window.SetModel(loaded);
    window.FrameCamera();
    window.SetPartTicked("Crate", false); // the list's own notices while it fills: not the user's
    window.SetInitialising(false);
    // Only FrameCamera frames the view; adding the parts and setting the model do not. The low x
    // is Wall's -3 and the high x is Ramp's far edge, 5 + 1 = 6.
    EXPECT_EQ(1, view.framings);
    EXPECT_EQ(-3.0f, view.minimum.x);
    EXPECT_EQ(6.0f, view.maximum.x);

    // With the flag cleared the same call counts, and Ramp drops out of both the drawing and the
    // import.
    window.SetPartTicked("Ramp", false);
    std::vector<std::string> drawn = window.GetPartsToDraw();
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ((std::vector<std::string>{"Crate", "Wall"}), drawn);
    EXPECT_GE(view.refreshes, 2);
    // Nothing reaches the level before OK.
    EXPECT_EQ(partsBefore, LevelParts());
    EXPECT_EQ(std::vector<std::string>{"Crate"}, Objects(2));

    // The result holds the objects made from the two ticked parts. The checkpoints made from the
    // cameras are not in it and are looked up in the level further down.
    const std::vector<CTxWorldObject*> made = window.CreateWorldObjects(context);
    ASSERT_EQ(2u, made.size());
    std::vector<std::string> names = {made[0]->GetName(), made[1]->GetName()};
    std::sort(names.begin(), names.end());
    // After sorting, "Crate2" comes before "Wall", so the renamed object is the first entry.
    const std::string crate = names[0];
    EXPECT_EQ("Crate2", crate);
    EXPECT_EQ("Wall", names[1]);
    // The older object must keep its name and still be the one found under it; the newcomer is the
    // one that gives way.
    EXPECT_EQ(existing, set->GetObject("Crate", nullptr, 0x7BA22AEu));
    EXPECT_STREQ("Crate", existing->GetName());
    const std::vector<std::string> parts = LevelParts();
    // The mesh part in the level bears the same unique name as its object, not the name it had in
    // the model.
    EXPECT_NE(parts.end(), std::find(parts.begin(), parts.end(), crate));
    EXPECT_NE(parts.end(), std::find(parts.begin(), parts.end(), "Wall"));
    EXPECT_EQ(parts.end(), std::find(parts.begin(), parts.end(), "Ramp"));
    for (CTxWorldObject* object : made)
    {
        EXPECT_EQ(TX_BODY_IMMOBILE, object->GetPhysicsBodyType());
        ASSERT_NE(nullptr, object->GetGroup());
        // The imported objects share one group, so they are all compared with the first one's.
        EXPECT_EQ(made[0]->GetGroup(), object->GetGroup());
    }
    const std::vector<std::string> checkpoints = Objects(TX_HINT_CHECKPOINT);
    ASSERT_EQ(2u, checkpoints.size());
    // The first camera keeps "Cam" and the second becomes "Cam2". Unticking a part has no bearing
    // on the cameras.
    EXPECT_EQ((std::vector<std::string>{"Cam", "Cam2"}), checkpoints);
}

TEST_F(ModelImportPreviewTest, CancelLeavesTheLevelWithoutAnyMeshOrObject)
{
    // The window is destroyed at the end of the inner block without CreateWorldObjects being
    // called, which is what Cancel amounts to. The checks after it therefore also cover anything
    // its destructor does.
    const std::vector<std::string> partsBefore = LevelParts();
    {
        CModelImportPreviewModel window(set);
        window.AddAllParts(loaded);
        window.SetModel(loaded);
        window.SetPartTicked("Wall", false);
    }
    EXPECT_EQ(partsBefore, LevelParts());
    EXPECT_TRUE(Objects(2).empty());
    EXPECT_TRUE(Objects(TX_HINT_CHECKPOINT).empty());
}

// The program's pane: the preview viewport draws through the scene, its active camera is framed
// on every part (D = 0.8 x the framing distance, looking along (0, -0.25 D, -D) at the centre)
// and a changed tick repaints the window.
TEST_F(ModelImportPreviewTest, ThePreviewSceneFramesTheViewportsCameraAndRepaintsOnATick)
{
    CEditorPreviewViewport viewport;
    CountingWindow window;
    viewport.SetWindow(&window);
    CModelImportPreviewModel preview(set);
    {
        // The scene registers itself as the viewport's dialog when built and takes itself off when
        // destroyed. The inner block ends its life early so that both halves can be checked while
        // the viewport still exists.
        CModelPreviewScene scene(preview, viewport);
        EXPECT_EQ(&scene, viewport.GetDialog());
        preview.SetView(&scene);
        preview.AddAllParts(loaded);
        preview.SetModel(loaded);
        preview.FrameCamera();

        CCamera* camera = viewport.GetActiveCamera();
        ASSERT_NE(nullptr, camera);
        // The corners of the three faces taken together. All lie at y = 1, so the centre is ((-3 +
        // 6) / 2, 1, (0 + 1) / 2) = (1.5, 1, 0.5).
        const float low[3] = {-3, 1, 0}, high[3] = {6, 1, 1};
        const float d = 0.8f * GetFramingDistance(low, high);
        EXPECT_FLOAT_EQ(1.5f, camera->GetCenter().x);
        EXPECT_FLOAT_EQ(1.0f, camera->GetCenter().y);
        EXPECT_FLOAT_EQ(0.5f, camera->GetCenter().z);
        EXPECT_NEAR(0.0f, camera->GetDirection().x, 1e-4f);
        EXPECT_NEAR(-0.25f * d, camera->GetDirection().y, 1e-4f);
        EXPECT_NEAR(-d, camera->GetDirection().z, 1e-4f);

        // Read after the framing, so only repaints caused by the tick can raise the count past it.
        const int before = window.invalidations;
        preview.SetPartTicked("Wall", false);
        EXPECT_GT(window.invalidations, before);
        // `preview` outlives the scene, so it must let go of its view before the scene is
        // destroyed.
        preview.SetView(nullptr);
    }
    EXPECT_EQ(nullptr, viewport.GetDialog()) << "the viewport draws nothing once the scene has gone";
    // `window` is declared after `viewport` and so is destroyed first; the viewport must not keep
    // a pointer to it.
    viewport.SetWindow(nullptr);
}

TEST(CheckpointFromCamera, TheViewsInverseWithItsFirstAndThirdAxesTurned)
{
    float matrix[16];
    CheckpointMatrixFromCamera({0, 0, 10}, {0, 0, 0}, {0, 1, 0}, matrix);
    // The eye at (0, 0, 10) looks down -z with y up, so the view's inverse is the identity with
    // the eye's position in elements 12 to 14. Turning the first and third axes puts -1 in
    // elements 0 and 10 and leaves the position alone.
    const float expected[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 10, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], matrix[i], 1e-5f) << i;
}

} // namespace
