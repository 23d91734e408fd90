// The physics configuration dialog's state over a small level of three objects (a flat floor, a
// post and a ball): the body-type switches and their colliders, the joint steps and their
// messages, OK applying exactly what the dialog shows and Cancel leaving the level as it was,
// the object list's clicks, and picking.
#include "PhysicsCommand.h"
#include "edit/EditHosts.h"
#include "TxPJoint.h"
#include "TxVolume.h"
#include "physics_fixture.h"

using namespace editor;
using namespace editortest;

namespace
{
class PhysicsDialogTest : public PhysicsFixture
{};

// Reads the name column of the object's direct child rows, in row order. A missing row gives an
// empty list, just as a row without children does, so an empty result alone does not prove that
// the object is listed.
std::vector<std::string> ChildTexts(CTxTreeModel& rows, const char* object)
{
    std::vector<std::string> texts;
    CTxTreeItem* row = rows.FindItemInTree(object);
    if (row != nullptr)
        for (const auto& child : row->GetChildren())
            texts.push_back(child->GetText(CPhysicsDialogModel::kNameColumn));
    return texts;
}
} // namespace

TEST_F(PhysicsDialogTest, BodyTypeSwitchesGiveTakeOrKeepColliders)
{
    auto dialog = Open("Floor");
    // The same record pointer is read after each switch below, so the test also relies on the
    // dialog changing the record's volume list in place and not replacing the record.
    PhysicsRecord* record = dialog->FindSubdivision("Floor");
    ASSERT_NE(nullptr, record);
    // An immobile object without colliders gets its face volume, drawn in the immobile colour.
    ASSERT_EQ(1u, record->volumes.size());
    EXPECT_NE(nullptr, dynamic_cast<CTxPolyVolume*>(record->volumes[0]));
    EXPECT_TRUE(dialog->IsImmobileFaceVolume(record->volumes[0]));
    EXPECT_EQ(1, dialog->GetBodyTypeRadio());
    CTxTreeItem* faceRow = dialog->GetRows().FindItemInTree("Floor")->GetChildren().front().get();
    EXPECT_EQ(0x0000C0u, faceRow->GetColors().text);

    // With the box the floor has two volumes, 1 + 1 = 2. Only then can the steps tell a switch
    // that keeps the colliders from one that drops them for a new face volume.
    ASSERT_NE(nullptr, dialog->AddCollider(CPhysicsDialogModel::ECollider::Box));
    const struct
    {
        int radio;
        std::size_t volumes;
        bool faceFirst;
    } steps[] = {
        {0, 2, true},  // scenic keeps both
        {1, 1, true},  // immobile again: one fresh face volume
        {2, 0, false}, // interactive: none
        {0, 0, false}, {1, 1, true},
    };
    // The steps build on each other: each starts from what the one before left, so their order
    // matters. The counts run 2, 1, 0, 0, 1, and the second scenic step stays at 0 because scenic
    // keeps what is there and adds nothing.
    for (const auto& step : steps)
    {
        dialog->ChooseBodyType(step.radio);
        // A fatal check, because volumes[0] is read below and must not be reached on an empty
        // list.
        ASSERT_EQ(step.volumes, record->volumes.size()) << step.radio;
        EXPECT_EQ(step.volumes, ChildTexts(dialog->GetRows(), "Floor").size()) << "rows follow at once";
        if (step.faceFirst)
        {
            EXPECT_NE(nullptr, dynamic_cast<CTxPolyVolume*>(record->volumes[0])) << step.radio;
        }
    }
    // The sphere makes two volumes again. Clearing leaves one and not none, because the object is
    // immobile at this point, and the row text shows that the one left is the face volume.
    dialog->AddCollider(CPhysicsDialogModel::ECollider::Sphere);
    dialog->ClearAllColliders();
    EXPECT_EQ(1u, record->volumes.size());
    EXPECT_EQ(std::vector<std::string>{"Polygonal (Collider)"}, ChildTexts(dialog->GetRows(), "Floor"));

    // Scenic colliders are not picked (the ray from above meets the ground) but OK hands them over.
    ASSERT_EQ(record->volumes[0], dialog->PickVolume(VTriple{12, 10, 1}, VTriple{0, -1, 0}).collider);
    dialog->ChooseBodyType(0);
    // The same ray as before, through the middle of the floor (x 10 to 14, z 0 to 2). The floor
    // lies at ground height, so a hit is reported either way and only the null collider shows that
    // the volume was passed over.
    const PhysicsPick pick = dialog->PickVolume(VTriple{12, 10, 1}, VTriple{0, -1, 0});
    EXPECT_TRUE(pick.hit);
    EXPECT_EQ(nullptr, pick.collider);
    dialog->ApplyChanges();
    EXPECT_EQ(TX_BODY_SCENIC, floor->GetPhysicsBodyType());
    ASSERT_EQ(1, floor->GetPhysicsVolumeCount());
    EXPECT_NE(nullptr, dynamic_cast<CTxPolyVolume*>(floor->GetPhysicsVolume(0)));
}

TEST_F(PhysicsDialogTest, JointStepsNeedAColliderAndAnInteractiveObjectAndMakeAHinge)
{
    auto dialog = Open("Floor");
    // The floor has a face volume here, but none is selected, and that is enough to refuse.
    // BeginJoint reports a refusal as its returned message and success as an empty one.
    EXPECT_EQ(CPhysicsDialogModel::kNoColliderForJoint, dialog->BeginJoint(true));
    EXPECT_EQ(0, dialog->GetJointCreationStep());

    PhysicsRecord* floorRecord = dialog->FindSubdivision("Floor");
    dialog->SelectCollider(floorRecord->volumes[0]);
    for (const char* name : {"Post", "Ball"})
    {
        // ChooseBodyType acts on the selected object, so the name has to be set first. Once both
        // are scenic, no interactive object is left to join.
        dialog->SetSelectedObjectName(name);
        dialog->ChooseBodyType(0);
    }
    dialog->SetSelectedObjectName("Floor");
    EXPECT_EQ(CPhysicsDialogModel::kNoInteractive, dialog->BeginJoint(false));
    EXPECT_EQ(0, dialog->GetJointCreationStep());

    dialog->SetSelectedObjectName("Ball");
    dialog->ChooseBodyType(2);
    CTxVolume* ballBox = dialog->AddCollider(CPhysicsDialogModel::ECollider::Box);
    dialog->SetSelectedObjectName("Floor");
    // The joint starts from the selected collider, so the floor's face volume is selected again
    // after the work on the ball.
    dialog->SelectCollider(floorRecord->volumes[0]);
    EXPECT_EQ("", dialog->BeginJoint(true));
    EXPECT_EQ(3, dialog->GetJointCreationStep());
    EXPECT_EQ(CPhysicsDialogModel::kPromptPivot, dialog->GetPromptText());

    // A default pick stands for a click that met nothing. It is refused in both click steps, and
    // the step number does not move.
    PhysicsPick nothing;
    EXPECT_FALSE(dialog->OnJointClick(nothing));
    PhysicsPick pivot;
    pivot.hit = true;
    // A world position. The floor is moved to x = 10, so the hinge must hold 11 - 10 = 1 as its
    // local x.
    pivot.point = VTriple{11, 0, 1};
    pivot.collider = floorRecord->volumes[0];
    ASSERT_TRUE(dialog->OnJointClick(pivot));
    EXPECT_EQ(4, dialog->GetJointCreationStep());
    EXPECT_EQ(CPhysicsDialogModel::kPromptChild, dialog->GetPromptText());
    EXPECT_FALSE(dialog->OnJointClick(nothing)) << "a second click on no collider leaves the step";
    EXPECT_EQ(4, dialog->GetJointCreationStep());

    // No point is set for the second click: the collider alone decides, and the object that owns
    // it becomes the child.
    PhysicsPick child;
    child.hit = true;
    child.collider = ballBox;
    ASSERT_TRUE(dialog->OnJointClick(child));
    EXPECT_EQ(0, dialog->GetJointCreationStep());
    ASSERT_EQ(1, dialog->GetNewJointCount());
    auto* hinge = dynamic_cast<CTxPHingeJoint*>(dialog->GetNewJoint(0));
    ASSERT_NE(nullptr, hinge);
    // Both ends are the level's own objects, although nothing has been applied to the level yet.
    EXPECT_EQ(floor, hinge->GetParentObject());
    EXPECT_EQ(ball, hinge->GetChildObject());
    EXPECT_FLOAT_EQ(1.0f, hinge->GetLocalPivot().x) << "the pivot in the floor's own space";
    EXPECT_FLOAT_EQ(1.0f, hinge->GetLocalDir().y);
    // The joint is listed under its child object, after that object's colliders.
    EXPECT_EQ(std::vector<std::string>({"Box (Collider)", "Hinge (Joint)"}), ChildTexts(dialog->GetRows(), "Ball"));
    // The step was already 0, so this holds whether 7 is ignored or turned into 0; either way it
    // does not become the current step.
    dialog->SetJointCreationStep(7);
    EXPECT_EQ(0, dialog->GetJointCreationStep());
}

// The same three edits are made twice, first dropped and then applied, so the first half shows
// that the second half's changes come from ApplyChanges alone.
TEST_F(PhysicsDialogTest, CancelLeavesTheLevelAsItWasAndOkAppliesWhatIsShown)
{
    ASSERT_NE(nullptr, doc->GetLevel()->AddHingeJoint(post, ball, VTriple{0, 1, 0}, VTriple{0, 1, 0}, "Axle"));
    // Taken after the hinge is added and before the dialog opens, so the hinge is part of the
    // comparison. It needs saving an unchanged level twice to give the same bytes.
    const std::string before = SavedBytes();
    {
        auto dialog = Open("Post");
        ASSERT_EQ(1, dialog->GetNewJointCount());
        dialog->DeleteJoint(dialog->GetNewJoint(0));
        dialog->ChooseBodyType(1);
        dialog->AddCollider(CPhysicsDialogModel::ECollider::Cylinder);
    } // Cancel
    EXPECT_EQ(before, SavedBytes());
    EXPECT_EQ(1, post->GetRelatedJointCount());

    auto dialog = Open("Post");
    // The dialog lists joints already in the level among its own, so Axle is joint 0 again after
    // the cancelled run.
    dialog->DeleteJoint(dialog->GetNewJoint(0));
    dialog->ChooseBodyType(1);
    dialog->AddCollider(CPhysicsDialogModel::ECollider::Cylinder);
    dialog->ApplyChanges();
    // The dialog is destroyed before the checks, so the level's volumes must outlive it.
    dialog.reset();
    EXPECT_EQ(0, post->GetRelatedJointCount());
    EXPECT_EQ(0, ball->GetRelatedJointCount());
    EXPECT_EQ(TX_BODY_IMMOBILE, post->GetPhysicsBodyType());
    // The post began without volumes: becoming immobile gave it the face volume and the cylinder
    // came after it, 0 + 1 + 1 = 2, in that order.
    ASSERT_EQ(2, post->GetPhysicsVolumeCount());
    EXPECT_NE(nullptr, dynamic_cast<CTxPolyVolume*>(post->GetPhysicsVolume(0)));
    EXPECT_NE(nullptr, dynamic_cast<CTxCylinderVolume*>(post->GetPhysicsVolume(1)));
    EXPECT_EQ(1, floor->GetPhysicsVolumeCount()) << "the floor's face volume was shown, so it is applied";
}

TEST_F(PhysicsDialogTest, ListClicksSelectObjectsByRowAndCollidersOnlyByTheirBox)
{
    // Opened on the post so that selecting the floor's row is a real change of object.
    auto dialog = Open("Post");
    CTxVolume* face = dialog->FindSubdivision("Floor")->volumes[0];
    // This raw row pointer is used through all the clicks below, so the clicks must update the row
    // in place and not rebuild the list.
    CTxTreeItem* faceRow = dialog->GetRows().FindItemInTree("Floor")->GetChildren().front().get();

    // Selecting a collider's row selects the object above it but leaves the collider unselected.
    // Only a click in the image column toggles the collider, and the row's image follows it
    // between 0 and 1.
    dialog->OnRowSelected(faceRow);
    EXPECT_EQ("Floor", dialog->GetSelectedObjectName());
    EXPECT_EQ(nullptr, dialog->GetSelectedCollider());
    EXPECT_EQ(1, dialog->GetBodyTypeRadio());
    dialog->OnRowClick(CPhysicsDialogModel::kNameColumn, faceRow);
    EXPECT_EQ(nullptr, dialog->GetSelectedCollider());
    dialog->OnRowClick(CPhysicsDialogModel::kImageColumn, faceRow);
    EXPECT_EQ(face, dialog->GetSelectedCollider());
    EXPECT_EQ(1, faceRow->GetImage(CPhysicsDialogModel::kImageColumn));
    EXPECT_FALSE(dialog->ShowsColliderFields()) << "the face volume has no transform fields";
    dialog->OnRowClick(CPhysicsDialogModel::kImageColumn, faceRow);
    EXPECT_EQ(nullptr, dialog->GetSelectedCollider());
    EXPECT_EQ(0, faceRow->GetImage(CPhysicsDialogModel::kImageColumn));
}

TEST_F(PhysicsDialogTest, PickingTakesTheNearestPickableVolumeElseTheGround)
{
    auto dialog = Open("Ball");
    CTxVolume* box = dialog->AddCollider(CPhysicsDialogModel::ECollider::Box);
    ASSERT_NE(nullptr, box);

    // From above the floor's face volume (x 10..14) the floor is hit on its surface.
    PhysicsPick pick = dialog->PickVolume(VTriple{12, 10, 1}, VTriple{0, -1, 0});
    EXPECT_TRUE(pick.hit);
    EXPECT_EQ(dialog->FindSubdivision("Floor")->volumes[0], pick.collider);
    // Nothing there: the ground plane in front of the eye; parallel or behind: no hit.
    pick = dialog->PickVolume(VTriple{-50, 10, -50}, VTriple{0, -2, 0});
    EXPECT_TRUE(pick.hit);
    EXPECT_EQ(nullptr, pick.collider);
    EXPECT_FLOAT_EQ(0.0f, pick.point.y);
    EXPECT_FALSE(dialog->PickVolume(VTriple{-50, 10, -50}, VTriple{1, 0, 0}).hit);
    EXPECT_FALSE(dialog->PickVolume(VTriple{-50, 10, -50}, VTriple{0, 1, 0}).hit);
    // In a joint's pivot step only the selected collider is pickable.
    dialog->SelectCollider(box);
    // The ray that met the floor above is cast again with the ball's box selected. The check only
    // rules out the floor's volume; it accepts the box or no collider.
    dialog->SetJointCreationStep(1);
    pick = dialog->PickVolume(VTriple{12, 10, 1}, VTriple{0, -1, 0});
    EXPECT_NE(dialog->FindSubdivision("Floor")->volumes[0], pick.collider);

    VTriple centre{};
    VTriple direction{};
    CPhysicsDialogModel::FrameBounds(VTriple{0, 0, 0}, VTriple{3, 4, 0}, centre, direction);
    EXPECT_FLOAT_EQ(1.5f, centre.x);
    EXPECT_FLOAT_EQ(2.0f, centre.y);
    // The corners are 3 and 4 apart, so the diagonal is 5 and d = 0.8 * 1.3 * 5 = 5.2. The
    // direction is then -5.2 in z and a quarter of that, -1.3, in y.
    const float d = 0.8f * 1.3f * 5.0f;
    EXPECT_NEAR(-d, direction.z, 1e-4);
    EXPECT_NEAR(-0.25f * d, direction.y, 1e-4);
}

TEST_F(PhysicsDialogTest, AnObjectWithoutFacesGetsNoFaceVolumeAndIsNamed)
{
    auto* bare = new CTxWorldObject();
    bare->SetName("Bare");
    bare->SetPhysicsBodyType(TX_BODY_IMMOBILE, 0);
    doc->GetLevel()->AddWorldObject(bare, 0);
    // The test gives up its own reference here; the pointer stays usable because the level holds
    // the object.
    bare->Release();
    // Built by hand because Open expects Initialize to return no names, and here the returned name
    // is the point of the test.
    CPhysicsDialogModel dialog;
    dialog.SetObjects(doc->GetLevel(), {bare});
    EXPECT_EQ(std::vector<std::string>{"Bare"}, dialog.Initialize());
    EXPECT_TRUE(dialog.FindSubdivision("Bare")->volumes.empty());
}

TEST_F(PhysicsDialogTest, TheCommandTakesSelectedShapesOnlyAndRefusesWithoutOne)
{
    CScriptedDialogOpener dialogs;
    EditContext context;
    context.doc = doc.get();
    context.set = doc->GetLevel();
    context.dialogs = &dialogs;
    CTxDomino* domino = AddBoxDomino(*doc->GetLevel(), 30.0f);
    ASSERT_NE(nullptr, domino);

    const struct
    {
        std::vector<CTxWorldObject*> selected;
        bool opens;
    } cases[] = {
        {{}, false},
        {{domino}, false}, // dominoes are not edited here
        {{domino, floor}, true},
    };
    for (const auto& c : cases)
    {
        // Selection is stored on the objects and lasts from case to case, so all are cleared
        // first. The domino is cast because the braced list needs a single pointer type.
        for (CTxWorldObject* object : {static_cast<CTxWorldObject*>(domino), floor, post, ball})
            object->Select(0);
        for (CTxWorldObject* object : c.selected)
            object->Select(1);
        // Messages pile up over the cases, so the count before the call is kept to prove that a
        // refusal adds exactly one.
        const std::size_t messages = Messages().size();
        if (!c.opens)
            m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
        // Calls are cleared for each case, so the comparison sees only this one. In the last case
        // the domino comes first in the list, yet the dialog must open on the floor.
        dialogs.calls.clear();
        EXPECT_EQ(c.opens, EditPhysicsOfSelection(context)) << c.selected.size();
        EXPECT_EQ(c.opens ? std::vector<std::string>{"physics configuration Floor"} : std::vector<std::string>{},
                  dialogs.calls)
            << c.selected.size();
        if (!c.opens)
        {
            ASSERT_EQ(messages + 1, Messages().size());
            EXPECT_EQ(kNoPhysicsShape, Messages().back().text);
        }
    }
}
