// The main viewport's selection and handle drags over a small level: the click rules with a
// group, rectangles in a parallel and a perspective pane, a handle drag carrying pulley points
// and joints as one "Transform", pick-up and drop, and the drag's status texts.
#include <algorithm>
#include <set>

#include "TxBasicDominoSet.h"
#include "TxCords.h"
#include "TxDomino.h"
#include "TxPJoint.h"
#include "TxWorldObjectGroup.h"
#include "ViewportDrag.h"
#include "ViewportSelection.h"
#include "document_fixture.h"
#include "edit/EditHosts.h"
#include "EditorShared.h"
#include "EditorUtil.h"

using namespace editor;
using namespace editortest;

namespace
{
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class ViewportTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        NewLevelWithDominoes(4);
        context.doc = doc.get();
        context.set = doc->GetLevel();
        context.state = &state;
        context.view = &view;
        context.dialogs = &dialogs;
    }
    void TearDown() override
    {
        StoreFocusObject(nullptr);
        DocumentTest::TearDown();
    }
    CTxBasicDominoSet* Level() { return doc->GetLevel(); }
    CTxWorldObject* Domino(long id) { return Level()->GetDomino(id); }
    CTxWorldObject* AddBox(const char* name, float x)
    {
        auto* box = new CTxWorldObject();
        box->SetName(name);
        float matrix[16];
        std::copy(kIdentity, kIdentity + 16, matrix);
        matrix[12] = x;
        box->SetMatrix(matrix, 1);
        Level()->AddWorldObject(box, 0);
        box->Release();
        return box;
    }
    // Selects exactly these objects (and no group) with the focus given.
    void Select(std::initializer_list<CTxWorldObject*> objects, CTxWorldObject* focus)
    {
        Level()->UnselectAll();
        for (CTxWorldObject* object : objects)
            object->Select(1);
        StoreFocusObject(focus);
    }
    std::set<CTxWorldObject*> Selected()
    {
        const std::vector<CTxWorldObject*> list = doc->GetSelectedObjects();
        return {list.begin(), list.end()};
    }
    EClickOutcome Click(CTxWorldObject* hover, SelectionModifiers keys = {}, VTriple point = {})
    {
        ClickInput input;
        input.hover = hover;
        input.keys = keys;
        input.point = point;
        input.pickUpMode = pickUp;
        return ClickSelect(context, input);
    }
    static float X(CTxWorldObject* object) { return object->GetMatrix()[12]; }

    CEditorEditState state;
    CMissingEditView view;
    CScriptedDialogOpener dialogs;
    EditContext context;
    bool pickUp = false;
};

constexpr SelectionModifiers kPlain{};
constexpr SelectionModifiers kCtrl{true, false};
constexpr SelectionModifiers kAlt{false, true};
} // namespace

// The click rules over dominoes 1 and 2 alone and 3 and 4 grouped: what ends selected, which
// object has the focus, and whether a "Selection" step was recorded at all.
TEST_F(ViewportTest, ClickRulesTakeGroupsWholeAndMoveOnlyTheFocusWithinTheSelection)
{
    CTxWorldObjectGroup* group = Level()->GetGroup(7);
    ASSERT_NE(nullptr, group);
    Domino(3)->SetGroup(group, 1);
    Domino(4)->SetGroup(group, 1);
    CTxWorldObject* d1 = Domino(1);
    CTxWorldObject* d2 = Domino(2);
    CTxWorldObject* d3 = Domino(3);
    CTxWorldObject* d4 = Domino(4);
    const struct
    {
        const char* name;
        std::initializer_list<CTxWorldObject*> before;
        CTxWorldObject* focus;
        CTxWorldObject* hover;
        SelectionModifiers keys;
        std::set<CTxWorldObject*> after;
        CTxWorldObject* focusAfter;
        bool recorded;
    } cases[] = {
        {"plain on a selected non-focus object", {d1, d2}, d1, d2, kPlain, {d1, d2}, d2, true},
        {"plain on the focus among others", {d1, d2}, d2, d2, kPlain, {d1, d2}, d2, false},
        {"plain on an unselected object", {d2}, d2, d1, kPlain, {d1}, d1, true},
        {"plain on a group member", {d1}, d1, d3, kPlain, {d3, d4}, d3, true},
        {"plain on a group that is the selection", {d3, d4}, d3, d3, kPlain, {d3, d4}, d3, false},
        {"ctrl adds the whole group", {d1}, d1, d4, kCtrl, {d1, d3, d4}, d4, true},
        {"ctrl adds one object", {d1}, d1, d2, kCtrl, {d1, d2}, d2, true},
        {"alt removes the whole group", {d1, d3, d4}, d3, d4, kAlt, {d1}, d1, true},
        {"alt removes one and keeps the focus", {d1, d2}, d1, d2, kAlt, {d1}, d1, true},
        {"alt on an unselected object", {d1}, d1, d2, kAlt, {d1}, d1, false},
    };
    for (const auto& c : cases)
    {
        Select(c.before, c.focus);
        group->SelectFlat(std::find(c.before.begin(), c.before.end(), d3) != c.before.end() ? 1 : 0);
        doc->ClearUndoRedo();
        const EClickOutcome outcome = Click(c.hover, c.keys);
        EXPECT_EQ(c.after, Selected()) << c.name;
        EXPECT_EQ(c.focusAfter, GetFocusObject()) << c.name;
        EXPECT_EQ(c.recorded, outcome == EClickOutcome::Selection) << c.name;
        EXPECT_EQ(c.recorded ? 1 : 0, doc->GetUndoCount()) << c.name;
    }
    // With grouping ignored a member is taken alone.
    Select({}, nullptr);
    state = CEditorEditState{};
    editor::SetIgnoreGrouping(context, true);
    Click(d3);
    EXPECT_EQ((std::set<CTxWorldObject*>{d3}), Selected());
}

// A group holding an object of a kind the views hide is never selected as a group, and its
// hidden member is unselected; the shown members are selected.
TEST_F(ViewportTest, AGroupWithAHiddenKindIsNeverSelectedAndItsHiddenMembersAreUnselected)
{
    CTxWorldObject* box = AddBox("Box", 20.0f);
    ASSERT_EQ(0u, box->GetHint() & TX_HINT_DOMINO);
    CTxWorldObjectGroup* group = Level()->GetGroup(8);
    Domino(1)->SetGroup(group, 1);
    box->SetGroup(group, 1);
    context.displayFlags = TX_HINT_DOMINO;
    Select({box}, box);

    const SelectionBuild build =
        BuildClickSelection(SelectionRules{Level(), 1, TX_HINT_DOMINO, false, GetFocusObject()}, Domino(1), kCtrl);
    EXPECT_EQ(0u, build.request.groups.count(group));
    Click(Domino(1), kCtrl);
    EXPECT_EQ((std::set<CTxWorldObject*>{Domino(1)}), Selected());
    EXPECT_EQ(0, group->IsSelected());
}

TEST_F(ViewportTest, AClickOnNothingEmptiesTheSelectionAndABlockedClickDoesNothing)
{
    Select({Domino(1), Domino(2)}, Domino(1));
    ClickInput blocked;
    blocked.hover = Domino(3);
    blocked.blocked = true;
    EXPECT_EQ(EClickOutcome::Ignored, ClickSelect(context, blocked));
    EXPECT_EQ(EClickOutcome::Ignored, ClickEmpty(context, blocked));
    EXPECT_EQ(2u, Selected().size());

    EXPECT_EQ(EClickOutcome::Selection, Click(nullptr));
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(nullptr, GetFocusObject());
    EXPECT_EQ(EClickOutcome::Unchanged, Click(nullptr));
    EXPECT_EQ(EClickOutcome::Unchanged, ClickEmpty(context, ClickInput{}));
}

// Dominoes stand 3 apart on x at the origin; a pane looking down -z from 10 away sees x = 10 * u
// at viewport u in both kinds of pane.
TEST_F(ViewportTest, RectanglesSelectTheObjectsInsideInParallelAndPerspectivePanes)
{
    const VTriple eye{0, 0, 10};
    const ViewportRect rect{0.4f, 0.2f, -0.1f, -0.2f}; // x -1..4, y -2..2 at the dominoes
    const RectPlanes parallel = ParallelRectPlanes(eye, VTriple{0, 0, 0}, VTriple{0, 1, 0}, rect);
    const RectPlanes perspective = PerspectiveRectPlanes(
        eye,
        [](float x, float y) {
            return VTriple{x, y, -1.0f};
        },
        rect);
    const std::vector<CTxWorldObject*> expected{Domino(1), Domino(2)};
    EXPECT_EQ(expected, ObjectsInPlanes(Level(), ~0u, parallel));
    EXPECT_EQ(expected, ObjectsInPlanes(Level(), ~0u, perspective));
    // The same panes described by their unprojection, as the view's cameras give it.
    const auto parallelRay = [&](float x, float y) { return ViewportRay{{10 * x, 10 * y, 10}, {0, 0, -1}}; };
    const auto perspectiveRay = [&](float x, float y) { return ViewportRay{eye, {x, y, -1}}; };
    EXPECT_EQ(expected, ObjectsInPlanes(Level(), ~0u, RayRectPlanes(parallelRay, rect)));
    EXPECT_EQ(expected, ObjectsInPlanes(Level(), ~0u, RayRectPlanes(perspectiveRay, rect)));
    EXPECT_TRUE(
        ObjectsInPlanes(Level(), ~0u, ParallelRectPlanes(eye, {}, {0, 1, 0}, {0.7f, 0.5f, 0.8f, 0.6f})).empty());

    // Replacing, adding and removing by rectangle.
    Select({Domino(4)}, Domino(4));
    const auto apply = [&](SelectionModifiers keys) {
        const SelectionBuild build =
            BuildRectSelection(SelectionRules{Level(), 1, ~0u, false, GetFocusObject()}, expected, keys);
        if (build.changed)
            ApplySelection(context, build.request);
    };
    apply(kCtrl);
    EXPECT_EQ((std::set<CTxWorldObject*>{Domino(1), Domino(2), Domino(4)}), Selected());
    EXPECT_EQ(Domino(1), GetFocusObject());
    apply(kAlt);
    EXPECT_EQ((std::set<CTxWorldObject*>{Domino(4)}), Selected());
    EXPECT_EQ(Domino(4), GetFocusObject());
    apply(kPlain);
    EXPECT_EQ((std::set<CTxWorldObject*>{Domino(1), Domino(2)}), Selected());
    EXPECT_EQ(Domino(1), GetFocusObject());

    EXPECT_TRUE(IsPointRect({0.3f, -0.2f, 0.3f, -0.2f}));
    EXPECT_FALSE(IsPointRect({0.3f, -0.2f, 0.3f, -0.1f}));
    EXPECT_EQ(1.0f, ClampViewportCoordinate(1.5f));
    EXPECT_EQ(-1.0f, ClampViewportCoordinate(-3.0f));
}

// A platform with a pulley point, joined to a box: dragged with the box, the joint between
// them, the pulley point and an isolated joint come along; many previews, one "Transform", and
// undo puts everything back.
TEST_F(ViewportTest, AHandleDragCarriesPulleyPointsAndJointsAndRecordsOneTransform)
{
    CTxWorldObject* platform = AddBox("Platform", 0.0f);
    CTxWorldObject* box = AddBox("Box", 2.0f);
    CTxWorldObject* loose = AddBox("Loose", 5.0f);
    CTxCordCtrlPoint* pulley = Level()->AddPulleyCtrlPoint();
    ASSERT_NE(nullptr, pulley);
    pulley->SetParentObject(platform);
    CTxPJoint* joined = Level()->AddBallAndSocketJoint(platform, box, VTriple{1, 0, 0}, "Joined");
    CTxPJoint* half = Level()->AddBallAndSocketJoint(platform, loose, VTriple{3, 0, 0}, "Half");
    auto* isolated = new CTxPJoint(nullptr, nullptr);
    Level()->AddJoint(isolated);
    isolated->Release();
    ASSERT_NE(nullptr, joined);
    ASSERT_NE(nullptr, half);
    Select({platform, box}, platform);
    const float pulleyX = X(pulley);
    doc->ClearUndoRedo();

    CHandleDrag drag;
    ASSERT_TRUE(drag.Begin(context));
    const std::vector<CTxWorldObject*>& objects = drag.Objects();
    const auto carried = [&](CTxWorldObject* object) {
        return std::find(objects.begin(), objects.end(), object) != objects.end();
    };
    EXPECT_TRUE(carried(platform));
    EXPECT_TRUE(carried(box));
    EXPECT_TRUE(carried(pulley));
    EXPECT_TRUE(carried(joined));
    EXPECT_TRUE(carried(isolated));
    EXPECT_FALSE(carried(half));
    EXPECT_FALSE(carried(loose));

    constexpr int kMoveZone = 1;
    for (int step = 1; step <= 5; ++step)
        drag.Update(TranslationMatrix({static_cast<float>(step), 0, 0}).data(), kMoveZone);
    EXPECT_EQ(0, doc->GetUndoCount()) << "previews record nothing";
    drag.End(context, TranslationMatrix({6, 0, 0}).data(), kMoveZone);
    EXPECT_FALSE(drag.IsActive());
    EXPECT_EQ(1, doc->GetUndoCount());
    EXPECT_EQ("Transform", doc->GetUndoName());
    EXPECT_FLOAT_EQ(6.0f, X(platform));
    EXPECT_FLOAT_EQ(8.0f, X(box));
    EXPECT_FLOAT_EQ(pulleyX + 6.0f, X(pulley));
    EXPECT_FLOAT_EQ(5.0f, X(loose));

    doc->Undo();
    EXPECT_FLOAT_EQ(0.0f, X(platform));
    EXPECT_FLOAT_EQ(2.0f, X(box));
    EXPECT_FLOAT_EQ(pulleyX, X(pulley));

    Select({}, nullptr);
    EXPECT_FALSE(drag.Begin(context)) << "nothing selected, no drag";
}

// A domino resting on a dragged platform comes along as the frame's switch says.
TEST_F(ViewportTest, ADominoRestingOnADraggedPlatformComesAlongAsSwitched)
{
    CTxWorldObject* platform = AddBox("Platform", 0.0f);
    static_cast<CTxDomino*>(Domino(1))->SetRestingObject(platform);
    Select({platform}, platform);
    for (const bool move : {true, false})
    {
        context.moveDominoesWithPlatforms = move;
        CHandleDrag drag;
        ASSERT_TRUE(drag.Begin(context));
        const auto& objects = drag.Objects();
        EXPECT_EQ(move, std::find(objects.begin(), objects.end(), Domino(1)) != objects.end()) << move;
        EXPECT_EQ(objects.end(), std::find(objects.begin(), objects.end(), Domino(2))) << move;
        drag.End(context, kIdentity, 1);
    }
    static_cast<CTxDomino*>(Domino(1))->SetRestingObject(nullptr);
}

// Pick-up mode: a click on the focus object carries the selection, the next click drops it by
// the offset from the anchor as one "Transform"; a click on empty space ends carrying unmoved.
TEST_F(ViewportTest, PickUpCarriesTheSelectionAndTheNextClickDropsItAsOneTransform)
{
    pickUp = true;
    Select({Domino(2)}, Domino(2));
    doc->ClearUndoRedo();
    EXPECT_EQ(EClickOutcome::PickedUp, Click(Domino(2), kPlain, VTriple{3, 0, 0}));
    EXPECT_TRUE(state.IsDragging());
    EXPECT_EQ(EClickOutcome::Dropped, Click(nullptr, kPlain, VTriple{8, 0, 1}));
    EXPECT_FALSE(state.IsDragging());
    EXPECT_EQ(1, doc->GetUndoCount());
    EXPECT_EQ("Transform", doc->GetUndoName());
    EXPECT_FLOAT_EQ(8.0f, X(Domino(2)));
    EXPECT_FLOAT_EQ(1.0f, Domino(2)->GetMatrix()[14]);
    EXPECT_TRUE(Domino(2)->GetVisible());
    doc->Undo();
    EXPECT_FLOAT_EQ(3.0f, X(Domino(2)));

    doc->ClearUndoRedo();
    EXPECT_EQ(EClickOutcome::PickedUp, Click(Domino(2), kPlain, VTriple{3, 0, 0}));
    ClickInput empty;
    empty.point = VTriple{9, 0, 0};
    ClickEmpty(context, empty);
    EXPECT_FALSE(state.IsDragging());
    EXPECT_FLOAT_EQ(3.0f, X(Domino(2)));
    EXPECT_EQ(0, doc->GetUndoCount());
    EXPECT_TRUE(Domino(2)->GetVisible());
}

TEST(ViewportDragText, TheStatusTextNamesTheHandleKind)
{
    const VTriple move{1.5f, -2, 0.25f};
    const VTriple scale{1, 0.5f, 2};
    const struct
    {
        int zone;
        std::string text;
    } cases[] = {
        {1, "Move 1.50 -2.00 0.25"},
        {6, "Move 1.50 -2.00 0.25"},
        {7, ""},
        {8, "Rotate " + FormatAngleDegrees(0.5f) + " degrees"},
        {10, "Rotate " + FormatAngleDegrees(0.5f) + " degrees"},
        {11, ""},
        {12, "Scale 100.00% 50.00% 200.00%"},
        {18, "Scale 100.00% 50.00% 200.00%"},
        {0, ""},
        {19, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, DragStatusText(c.zone, move, 0.5f, scale)) << c.zone;
}

// The end of a rectangle: corners that coincide act as a click on the object under the cursor;
// a real rectangle replaces the selection with what lies inside; nothing while blocked.
TEST_F(ViewportTest, ARectangleDraggedToAPointActsAsAClick)
{
    const VTriple eye{0, 0, 10};
    Select({Domino(4)}, Domino(4));
    ClickInput input;
    input.hover = Domino(3);
    const ViewportRect point{0.6f, 0.0f, 0.6f, 0.0f};
    EXPECT_EQ(EClickOutcome::Selection,
              EndRectSelect(context, point, ParallelRectPlanes(eye, {}, {0, 1, 0}, point), ~0u, input));
    EXPECT_EQ((std::set<CTxWorldObject*>{Domino(3)}), Selected());

    const ViewportRect rect{-0.1f, -0.2f, 0.4f, 0.2f};
    input.blocked = true;
    EXPECT_EQ(EClickOutcome::Ignored,
              EndRectSelect(context, rect, ParallelRectPlanes(eye, {}, {0, 1, 0}, rect), ~0u, input));
    input.blocked = false;
    EXPECT_EQ(EClickOutcome::Selection,
              EndRectSelect(context, rect, ParallelRectPlanes(eye, {}, {0, 1, 0}, rect), ~0u, input));
    EXPECT_EQ((std::set<CTxWorldObject*>{Domino(1), Domino(2)}), Selected());
    EXPECT_EQ(Domino(1), GetFocusObject());
}

// Outside domino-set editing the template group is the one taken whole, and its selected flag
// counts in the selection as it was: a second Ctrl click on it records nothing.
TEST_F(ViewportTest, OutsideDominoSetEditingTheTemplateGroupIsTakenWhole)
{
    CTxWorldObjectGroup* templateGroup = Level()->GetTemplateGroup(5);
    ASSERT_NE(nullptr, templateGroup);
    Domino(1)->SetTemplateGroup(templateGroup, 1);
    Domino(2)->SetTemplateGroup(templateGroup, 1);
    context.editorMode = 2;
    Select({}, nullptr);
    EXPECT_EQ(EClickOutcome::Selection, Click(Domino(2), kCtrl));
    EXPECT_EQ((std::set<CTxWorldObject*>{Domino(1), Domino(2)}), Selected());
    EXPECT_EQ(1, templateGroup->IsSelected());
    doc->ClearUndoRedo();
    EXPECT_EQ(EClickOutcome::Unchanged, Click(Domino(2), kCtrl));
    EXPECT_EQ(0, doc->GetUndoCount());
}
