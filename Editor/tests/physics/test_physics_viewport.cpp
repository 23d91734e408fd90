// The physics dialog's four-pane view without a display: a test view whose pixel (x, y) looks
// straight down on the world point (x / 10, z = y / 10), over the three-object level. Face
// painting, the joint clicks, the collider drag in the object's own space, the cancelled handle
// drags, the context menu and the colliders' colours.
#include <cmath>

#include "CEditorPhysicsViewport.h"
#include "EditorSettings.h"
#include "TxMatrix.h"
#include "TxPJoint.h"
#include "TxVolume.h"
#include "physics_fixture.h"

using namespace editor;
using namespace editortest;

namespace
{
// Each test feeds mouse events or direct calls to the real viewport code and then reads what
// changed in the dialog model, the volumes, the camera or the recording host. The fixture adds the
// steps to the level, opens the dialog on "Post" and only then binds the view to the dialog and
// host, so each test starts from that state. The ray and PixelAt use the same scale, so a test can
// aim at a collider by its world centre. The last test needs no mouse and checks the colour
// function directly.
constexpr float kPixelsPerUnit = 10.0f;
constexpr float kEyeHeight = 50.0f;

class TestView : public CEditorPhysicsViewport
{
public:
    // Rays start at height 50 and point down, so a pixel hits the topmost thing below that height.
    // Pixel (205, 5) starts at (20.5, 50, 0.5). Negative pixels are valid too and give negative
    // world positions.
    bool GetPickRay(int x, int y, VTriple& origin, VTriple& direction) override
    {
        origin = VTriple{x / kPixelsPerUnit, kEyeHeight, y / kPixelsPerUnit};
        direction = VTriple{0, -1, 0};
        return true;
    }
    using CEditorPhysicsViewport::EndHandleDrag;
};

class RecordingHost : public IPhysicsViewportHost
{
public:
    void SetHoverText(const std::string& text) override { hover = text; }
    // Answers at once with the preset choice, so a test has to set choice before the right click.
    // The items are stored first, which lets a test read the menu even after its command has run.
    int TrackContextMenu(const std::vector<PhysicsMenuItem>& items, int, int) override
    {
        menus.push_back(items);
        return choice;
    }
    std::string hover;
    std::vector<std::vector<PhysicsMenuItem>> menus;
    int choice = 0;
};

struct Pixel
{
    int x, y;
};

// Rounding keeps the pixel within 0.05 units of the point, where a plain cast would cut towards
// zero. The height is dropped because the view looks straight down.
Pixel PixelAt(const VTriple& world)
{
    return Pixel{static_cast<int>(std::lround(world.x * kPixelsPerUnit)),
                 static_cast<int>(std::lround(world.z * kPixelsPerUnit))};
}

class PhysicsViewportTest : public PhysicsFixture
{
protected:
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        steps = AddPart("Steps", TX_BODY_IMMOBILE, 0.5f);
        // The translation sits in elements 12 to 14, so this moves the steps to x = 20 without
        // turning or scaling them.
        float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 20, 0, 0, 1};
        steps->SetMatrix(at, 0);
        extra.push_back(steps);
        dialog = Open("Post");
        view.SetDialog(dialog.get(), &host);
        // The cast gives null if the first volume is not a polygon volume. A failed ASSERT in
        // SetUp keeps the test body from running, so the tests use faces without checking it.
        faces = dynamic_cast<CTxPolyVolume*>(dialog->FindSubdivision("Steps")->volumes.at(0));
        ASSERT_NE(nullptr, faces);
        ASSERT_EQ(2u, faces->GetFaceCount());
    }
    void TearDown() override
    {
        dialog.reset(); // before the level and the video module go
        PhysicsFixture::TearDown();
    }

    void Move(Pixel at, std::uint32_t buttons = 0) { view.OnMouseMove(buttons, at.x, at.y); }
    // The move comes first so that the view has seen the cursor at this pixel before the press.
    // The release no longer carries the button bit, but still carries keys such as Shift.
    void LeftClick(Pixel at, std::uint32_t keys = 0)
    {
        Move(at);
        view.OnPrimaryButtonDown(kKeyLeftButton | keys, at.x, at.y);
        view.OnPrimaryButtonUp(keys, at.x, at.y);
    }
    void RightClick(Pixel at)
    {
        Move(at);
        view.OnSecondaryButtonDown(kKeyRightButton, at.x, at.y);
        view.OnSecondaryButtonUp(0, at.x, at.y);
    }
    // A drag with one button from the lower face of the steps (x 20..22) to the upper (x 22..24).
    void DragAcrossSteps(bool left)
    {
        const std::uint32_t button = left ? kKeyLeftButton : kKeyRightButton;
        Move(kFirstFace);
        if (left)
            view.OnPrimaryButtonDown(button, kFirstFace.x, kFirstFace.y);
        else
            view.OnSecondaryButtonDown(button, kFirstFace.x, kFirstFace.y);
        // Pixel 221 is world x 22.1, just past the edge at 22. Both moves with the button held
        // therefore land on the upper face, and the lower one is reached by the press at pixel
        // 205.
        Move(Pixel{221, 10}, button);
        Move(kSecondFace, button);
        if (left)
            view.OnPrimaryButtonUp(0, kSecondFace.x, kSecondFace.y);
        else
            view.OnSecondaryButtonUp(0, kSecondFace.x, kSecondFace.y);
    }

    // In world units these are (20.5, 0.5), (23.5, 1.5) and (10.3, 0.3), well inside their faces
    // so that rounding cannot move them to a neighbour.
    static constexpr Pixel kFirstFace{205, 5};
    static constexpr Pixel kSecondFace{235, 15};
    static constexpr Pixel kOnFloor{103, 3};
    RecordingHost host;
    TestView view;
    std::unique_ptr<CPhysicsDialogModel> dialog;
    CTxPolyVolume* faces = nullptr;
    CTxWorldObject* steps = nullptr;
};

TEST_F(PhysicsViewportTest, DraggingOverTheSelectedFaceVolumePaintsFacesAndLeavesTheCamera)
{
    // A click on the steps selects them and their face volume; the faces start cleared.
    LeftClick(kFirstFace);
    EXPECT_EQ("Steps", dialog->GetSelectedObjectName());
    EXPECT_EQ(faces, dialog->GetSelectedCollider());
    EXPECT_EQ("Polygonal (Collider)", host.hover);
    // Cleared after the selecting click, so whatever that click marked cannot count towards the
    // two faces expected from the drag.
    faces->ClearAllCollisionFaces();
    // Copies taken before the drags. They are later compared exactly, since a camera that nobody
    // moves keeps the very same floats.
    const VTriple centre = view.GetActiveCamera()->GetCenter();
    const VTriple direction = view.GetActiveCamera()->GetDirection();

    DragAcrossSteps(true);
    EXPECT_EQ(2u, faces->GetCollisionFaceCount()) << "every face crossed is added";
    EXPECT_EQ(kDragNone, view.GetDragState());
    DragAcrossSteps(false);
    EXPECT_EQ(0u, faces->GetCollisionFaceCount()) << "the right button removes them";
    EXPECT_EQ(kDragNone, view.GetDragState());
    EXPECT_TRUE(host.menus.empty()) << "a right drag over the face volume opens no menu";
    const VTriple after = view.GetActiveCamera()->GetCenter();
    const VTriple afterDirection = view.GetActiveCamera()->GetDirection();
    EXPECT_EQ(centre.x, after.x);
    EXPECT_EQ(centre.z, after.z);
    EXPECT_EQ(direction.x, afterDirection.x);
    EXPECT_EQ(direction.y, afterDirection.y);

    // Shift with the press marks every face.
    LeftClick(kFirstFace, kKeyShift);
    // The right drag left no face marked, so both marks come from this one click on a single face.
    EXPECT_EQ(2u, faces->GetCollisionFaceCount());

    // Painting stops where the floor is not the selected collider.
    faces->ClearAllCollisionFaces();
    // World (-30, -30) lies off every collider, so the click clears the selection.
    LeftClick(Pixel{-300, -300});
    EXPECT_EQ(nullptr, dialog->GetSelectedCollider());
    DragAcrossSteps(true);
    EXPECT_EQ(0u, faces->GetCollisionFaceCount()) << "a drag that does not start on the selected face volume";
    // A click at the same starting pixel selected the steps earlier. A press that turns into a
    // drag must not select them.
    EXPECT_EQ(nullptr, dialog->GetSelectedCollider());
}

TEST_F(PhysicsViewportTest, TwoClicksMakeAHingeAtTheFirstClickWithTheUpAxis)
{
    dialog->SetSelectedObjectName("Ball");
    CTxVolume* box = dialog->AddCollider(CPhysicsDialogModel::ECollider::Box);
    ASSERT_NE(nullptr, box);
    // The bounds are brought up to date before the centre is read, as the centre decides which
    // pixel the test clicks.
    box->CalculateBounds();
    const Pixel onBox = PixelAt(box->GetCenter());

    // The floor's collider is selected before the joint is begun, which makes the floor the
    // parent. The creation then starts at step 3, waiting for the pivot, followed by step 4 for
    // the child and 0 when it is done.
    LeftClick(kOnFloor);
    CTxVolume* floorFaces = dialog->FindSubdivision("Floor")->volumes.at(0);
    ASSERT_EQ(floorFaces, dialog->GetSelectedCollider());
    ASSERT_EQ("", dialog->BeginJoint(true));
    ASSERT_EQ(3, dialog->GetJointCreationStep());
    // The cursor is read after a move of one pixel, so the view has handled a mouse event in the
    // new step.
    Move(Pixel{kOnFloor.x + 1, kOnFloor.y});
    EXPECT_EQ(kCursorJointPivot, view.GetCursor());

    LeftClick(kOnFloor);
    EXPECT_EQ(4, dialog->GetJointCreationStep());
    Move(Pixel{kOnFloor.x + 1, kOnFloor.y});
    EXPECT_EQ(kCursorJointChild, view.GetCursor());
    LeftClick(Pixel{-300, -300});
    EXPECT_EQ(4, dialog->GetJointCreationStep()) << "a click on no collider keeps the step";
    LeftClick(onBox);
    EXPECT_EQ(0, dialog->GetJointCreationStep());
    ASSERT_EQ(1, dialog->GetNewJointCount());
    auto* hinge = dynamic_cast<CTxPHingeJoint*>(dialog->GetNewJoint(0));
    ASSERT_NE(nullptr, hinge);
    EXPECT_EQ(floor, hinge->GetParentObject());
    EXPECT_EQ(ball, hinge->GetChildObject());
    // The first click was at world (10.3, 0, 0.3): the floor sits at x = 10.
    EXPECT_NEAR(0.3f, hinge->GetLocalPivot().x, 1e-4);
    // The floor is not shifted along z, so pixel 3 gives 0.3 both in the world and in the parent's
    // space.
    EXPECT_NEAR(0.3f, hinge->GetLocalPivot().z, 1e-4);
    EXPECT_FLOAT_EQ(1.0f, hinge->GetLocalDir().y);

    // A right click during a creation cancels it without a menu.
    ASSERT_EQ("", dialog->BeginJoint(false));
    RightClick(kOnFloor);
    EXPECT_EQ(0, dialog->GetJointCreationStep());
    EXPECT_TRUE(host.menus.empty());
}

TEST_F(PhysicsViewportTest, AColliderDragIsTheWorldDragInTheObjectsOwnSpace)
{
    // The ball turned a quarter about y, scaled by 2 and moved: a drag applied in the collider's
    // own space would move it rotated and doubled.
    float turn[16];
    MatBuildAxisRotation(VTriple{0, 1, 0}, 1.5707964f, turn);
    float scale[16];
    MatIdentity(scale);
    scale[0] = scale[5] = scale[10] = 2.0f;
    float placed[16];
    // Scale and turn are combined first and the position is written afterwards, so the ball stands
    // at exactly (5, 1, 0), with the position neither turned nor doubled.
    MatMultiply(scale, turn, placed);
    placed[12] = 5.0f;
    placed[13] = 1.0f;
    ball->SetMatrix(placed, 0);

    dialog->SetSelectedObjectName("Ball");
    CTxVolume* box = dialog->AddCollider(CPhysicsDialogModel::ECollider::Box);
    view.SelectCollider(box);
    float before[16];
    box->CalculateWorldMatrix(before);

    float drag[16];
    MatIdentity(drag);
    // The two distances differ so that a mix-up of axes shows. Applied unconverted in the ball's
    // space, (1, 0, 3) would move the box by 6 along x and 2 along z. Converted properly, the
    // offset there measures 1.5 and 0.5.
    drag[12] = 1.0f;
    drag[14] = 3.0f;
    // Setting the drag matrix stands in for the mouse moves on a handle, and EndHandleDrag then
    // applies it to the selected collider.
    view.GetActiveCamera()->SetDragMatrix(drag);
    view.EndHandleDrag();

    float after[16];
    box->CalculateWorldMatrix(after);
    EXPECT_NEAR(before[12] + 1.0f, after[12], 1e-4);
    EXPECT_NEAR(before[13], after[13], 1e-4);
    EXPECT_NEAR(before[14] + 3.0f, after[14], 1e-4);
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(before[i], after[i], 1e-4) << "a move keeps the collider's axes, element " << i;
    // One on the diagonal and zero in the translation mean identity, so the next drag does not
    // start with this one's offset.
    EXPECT_FLOAT_EQ(1.0f, view.GetActiveCamera()->GetDragMatrix()[0]);
    EXPECT_FLOAT_EQ(0.0f, view.GetActiveCamera()->GetDragMatrix()[12]) << "the drag matrix is reset";
    EXPECT_EQ(1, view.GetActiveCamera()->IsPivotEnabled());
    // Only the box's bounds are refreshed here. The camera's pivot was already moved when the drag
    // ended.
    box->CalculateBounds();
    EXPECT_NEAR(box->GetCenter().z, view.GetActiveCamera()->GetPivot().z, 1e-4) << "the pivot follows";
}

TEST_F(PhysicsViewportTest, AScaleDragWithoutASelectedColliderIsCancelled)
{
    dialog->SetSelectedObjectName("Ball");
    CTxVolume* box = dialog->AddCollider(CPhysicsDialogModel::ECollider::Box);
    box->CalculateBounds();
    // Drops any selection left by adding the box, so the press lands on a collider that is not
    // selected.
    dialog->SelectCollider(nullptr);
    view.SetTransformMode(kTransformScale);
    const Pixel onBox = PixelAt(box->GetCenter());
    Move(onBox);
    view.OnPrimaryButtonDown(kKeyLeftButton, onBox.x, onBox.y);
    Move(Pixel{onBox.x + 20, onBox.y}, kKeyLeftButton);
    // Checked while the button is still down, so the drag has to be cancelled by the press or the
    // move and not by the release.
    EXPECT_EQ(kDragNone, view.GetDragState());
    EXPECT_EQ(kZoneNone, view.GetDragZone());
    view.OnPrimaryButtonUp(0, onBox.x + 20, onBox.y);
}

TEST_F(PhysicsViewportTest, TheContextMenuClonesAndDeletesCollidersAndDeletesJoints)
{
    dialog->SetSelectedObjectName("Ball");
    CTxVolume* box = dialog->AddCollider(CPhysicsDialogModel::ECollider::Box);
    box->CalculateBounds();
    const Pixel onBox = PixelAt(box->GetCenter());
    const std::string name = box->GetName();
    PhysicsRecord* record = dialog->FindSubdivision("Ball");

    host.choice = kCmdCloneCollider;
    RightClick(onBox);
    ASSERT_EQ(1u, host.menus.size());
    ASSERT_EQ(3u, host.menus[0].size());
    EXPECT_EQ("Clone '" + name + "'", host.menus[0][0].text);
    EXPECT_EQ(kCmdSeparator, host.menus[0][1].command);
    EXPECT_EQ("Delete '" + name + "'", host.menus[0][2].text);
    // The ball had one volume, and the clone makes two.
    EXPECT_EQ(2u, record->volumes.size());

    host.choice = kCmdDeleteCollider;
    RightClick(onBox);
    // Only the count is checked, so it does not matter whether the click picked the original or
    // its copy.
    EXPECT_EQ(1u, record->volumes.size());

    // The face volume has no menu.
    RightClick(kOnFloor);
    EXPECT_EQ(2u, host.menus.size());

    // A joint clear of the colliders (its marker halfway from the pivot to the ball's centre):
    // selected by the right click, then deleted.
    auto* joint = new CTxPBallAndSocketJoint(post, ball, VTriple{2, 3, 8}, 0.0f, 0.0f);
    joint->EnsureWorldObjectRelationships();
    dialog->AddNewJoint(joint);
    host.choice = kCmdDeleteJoint;
    const VTriple centre = ball->GetCenter();
    // The marker's pixel is the midpoint of pivot and centre. With a centre at x = 0 it would be
    // world x 1, pixel 10. The height can be 0 because PixelAt ignores it.
    RightClick(PixelAt(VTriple{(2 + centre.x) / 2, 0, (8 + centre.z) / 2}));
    // The click on the floor added no menu, so the joint's menu is the third, at index 2.
    ASSERT_EQ(3u, host.menus.size());
    ASSERT_EQ(1u, host.menus[2].size());
    EXPECT_EQ("Delete Joint", host.menus[2][0].text);
    EXPECT_EQ(0, dialog->GetNewJointCount());
    EXPECT_EQ(nullptr, dialog->GetSelectedJoint());
}

TEST_F(PhysicsViewportTest, CollidersTakeTheSettingsColoursDimmedForOtherObjectsAndNoneWhenScenic)
{
    SetImmobileVolumeColor(0x336699);
    dialog->SetSelectedObjectName("Floor");
    // The new box follows the floor's face volume in the record, which gives it index 1 in the
    // cases below.
    dialog->AddCollider(CPhysicsDialogModel::ECollider::Box);
    const PhysicsRecord& floorRecord = *dialog->FindSubdivision("Floor");
    PhysicsRecord post{nullptr, {}, kBodyInteractive};
    // The local record hides the fixture's member of the same name, hence this->. Its volume list
    // stays empty, and index 0 must still yield the colour of a face volume.
    post.object = this->post;
    PhysicsRecord scenic{ball, {}, kBodyScenic};

    const struct
    {
        const PhysicsRecord* record;
        std::size_t index;
        std::uint32_t ref;
        float brightness;
    } cases[] = {
        {&floorRecord, 0, 0x336699, 1.0f},                // the face volume, from the settings
        {&floorRecord, 1, GetImmobileSolidColor(), 1.0f}, // solids of an immobile object
        {&post, 0, GetInteractiveVolumeColor(), 0.6f},    // another object's: dimmed
    };
    for (const auto& c : cases)
    {
        PhysicsColor colour{};
        ASSERT_TRUE(ColliderColor(*dialog, *c.record, c.index, colour));
        // Red is the lowest byte and blue the third. For 0x336699 this gives 153 / 255 = 0.6 red,
        // 0.4 green and 0.2 blue at full brightness.
        EXPECT_NEAR((c.ref & 0xFF) / 255.0f * c.brightness, colour.r, 1e-5) << c.ref;
        EXPECT_NEAR(((c.ref >> 8) & 0xFF) / 255.0f * c.brightness, colour.g, 1e-5) << c.ref;
        EXPECT_NEAR(((c.ref >> 16) & 0xFF) / 255.0f * c.brightness, colour.b, 1e-5) << c.ref;
        // Dimming applies to the three colour channels alone, so alpha stays 1 for the other
        // object's collider as well.
        EXPECT_FLOAT_EQ(1.0f, colour.a);
    }
    PhysicsColor colour{};
    EXPECT_FALSE(ColliderColor(*dialog, scenic, 0, colour)) << "scenic objects show no colliders";
}
} // namespace
