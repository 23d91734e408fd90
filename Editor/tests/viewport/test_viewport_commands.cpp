// The view's document commands over a small level (three dominoes, a crate and a beam grouped as
// a ramp, a checkpoint): each command id's effect on the focus object, its group, the selection
// and the level, and what the context menu is built from.
#include <algorithm>
#include <set>

#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxContentPack.h"
#include "TxDomino.h"
#include "TxMachine.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "ViewportCommands.h"
#include "document_fixture.h"
#include "edit/EditHosts.h"
#include "EditorShared.h"

using namespace editor;
using namespace editortest;

namespace
{
// The kind AddBox gives its boxes. The toy box test checks that GetHint returns it for the crate
// before it builds on that.
constexpr std::uint32_t kPlainObjectKind = 2;
// Elements 12, 13 and 14 hold the position, so a copy with element 12 changed stands that far
// along x and is not turned or scaled.
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Stands in for the view around the commands. The machine and the menu point are answers a test
// sets beforehand. The scripts, previews and refreshes record what the commands asked for. The
// default null machine means that no template is selected.
class FakeCommandHost : public IViewCommandHost
{
public:
    // Keeps a copy of each list in call order, so a test can check both how often the script
    // editor was asked for and for which objects. The pointers are borrowed.
    void EditObjectsScript(const std::vector<CTxWorldObject*>& objects) override { scripts.push_back(objects); }
    CTxMachineTemplate* GetSelectedTemplate() override { return machine; }
    void ShowCameraPreview() override { ++previews; }
    VTriple GetContextMenuPoint() override { return menuPoint; }
    void RefreshPanes() override { ++refreshes; }

    CTxMachineTemplate* machine = nullptr;
    VTriple menuPoint{};
    std::vector<std::vector<CTxWorldObject*>> scripts;
    int previews = 0;
    int refreshes = 0;
};

class ViewCommandTest : public DocumentTest
{
protected:
    // The order matters: the level must exist before the context points at it, and the context
    // must be filled before AddCheckpoint, which works through it. A failed ASSERT here is a fatal
    // failure in SetUp, so the test body does not run with null pointers.
    void SetUp() override
    {
        DocumentTest::SetUp();
        NewLevelWithDominoes(3);
        context.doc = doc.get();
        context.set = Level();
        context.state = &state;
        context.view = &view;
        context.dialogs = &dialogs;
        crate = AddBox("Crate", 10.0f);
        beam = AddBox("Beam", 20.0f);
        ramp = Level()->GetGroup(7);
        ASSERT_NE(nullptr, ramp);
        ramp->SetName("Ramp");
        // Both boxes join the same group, so a command aimed at the crate's group has the ramp as
        // its target. The dominoes and the checkpoint are not put in it.
        crate->SetGroup(ramp, 1);
        beam->SetGroup(ramp, 1);
        // The checkpoint goes to x = -30, on the other side of the origin from the crate at 10 and
        // the beam at 20.
        float at[16];
        std::copy(kIdentity, kIdentity + 16, at);
        at[12] = -30.0f;
        checkpoint = AddCheckpoint(context, at);
        ASSERT_NE(nullptr, checkpoint);
    }
    void TearDown() override
    {
        // The stored focus points at an object of the level, so it is cleared while the document
        // still stands. Otherwise it could outlast the object and be seen by the next test.
        StoreFocusObject(nullptr);
        DocumentTest::TearDown();
    }
    CTxBasicDominoSet* Level() { return doc->GetLevel(); }
    // The cast is unchecked, so the id must be that of a domino. The fixture makes three, and the
    // tests use ids 1 and 2 here.
    CTxDomino* Domino(long id) { return static_cast<CTxDomino*>(Level()->GetDomino(id)); }
    // Puts a named box without a model at (x, 0, 0). The level takes a reference of its own, so
    // the one from new is given up at the end, and the returned pointer is borrowed and good only
    // as long as the level keeps the box.
    CTxWorldObject* AddBox(const char* name, float x)
    {
        auto* box = new CTxWorldObject();
        box->SetName(name);
        float matrix[16];
        std::copy(kIdentity, kIdentity + 16, matrix);
        matrix[12] = x;
        box->SetMatrix(matrix, 1);
        Level()->AddWorldObject(box, kPlainObjectKind);
        box->Release();
        return box;
    }
    // Clears the old selection first, so exactly the listed objects end up selected. The focus is
    // stored separately: it is not added to the selection, and null leaves no focus.
    void Select(std::initializer_list<CTxWorldObject*> objects, CTxWorldObject* focus)
    {
        Level()->UnselectAll();
        for (CTxWorldObject* object : objects)
            object->Select(1);
        StoreFocusObject(focus);
    }
    // The result says whether the id is one of the view's commands, not whether anything changed:
    // 208 without a selected template returns true and does nothing.
    bool Run(std::uint32_t command) { return RunViewCommand(context, command, host); }
    // The object's model: one part named after it, a cube of side 2 about (x, 0, 0), where the
    // object then stands (its matrix the identity, as a level's parts have).
    void GiveCubeModel(CTxWorldObject* object, float x)
    {
        object->SetMatrix(kIdentity, 1);
        CTxVideoModule* video = headless->video;
        void* model = video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr);
        ASSERT_NE(nullptr, model);
        // The bits of i choose the corner: bit 0 the side in x, bit 1 in y, bit 2 in z. With x =
        // 10, i = 5 has bits 0 and 2 set and gives (11, -1, 1).
        std::vector<TXVtx3> corners;
        for (int i = 0; i < 8; ++i)
            corners.push_back({VTriple{x + ((i & 1) ? 1.0f : -1.0f), (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f},
                               {0, 1, 0},
                               0,
                               0,
                               {1, 1, 1, 1}});
        // Corners 0 to 3 lie at z = -1 and 4 to 7 at z = 1, so the four triangles cover those two
        // faces. Together they use all eight corners and so span the whole cube.
        std::vector<unsigned short> indices = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6};
        video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, 8, corners.data(),
                                       static_cast<std::uint32_t>(indices.size()), indices.data(), object->GetName(),
                                       nullptr);
        object->SetModel(static_cast<CZelVModel*>(model), 1);
        // Must follow SetModel, since the bounds are to be those of the new model. The toy box
        // test compares the centre of such bounds.
        object->CalculateBounds();
    }

    // The context holds plain pointers to the state, the view and the dialogs. As members of the
    // fixture they last as long as the context that points at them.
    CEditorEditState state;
    CMissingEditView view;
    CScriptedDialogOpener dialogs;
    EditContext context;
    FakeCommandHost host;
    CTxWorldObject* crate = nullptr;
    CTxWorldObject* beam = nullptr;
    CTxWorldObjectGroup* ramp = nullptr;
    CTxWorldObject* checkpoint = nullptr;
};

// Building a std::string from a null pointer is undefined, so a text that was not set reads as
// empty.
std::string Text(const CZelString& text)
{
    return text.GetString() != nullptr ? text.GetString() : "";
}
} // namespace

// The texts of the focus object and its group: each command asks for its own text of its own
// target, and the other target keeps what it had.
TEST_F(ViewCommandTest, TextCommandsChangeTheFocusObjectOrItsGroupAlone)
{
    using Read = std::string (*)(CTxWorldObject*, CTxWorldObjectGroup*);
    // Each row pairs a command with the prompt it must show, a reader for the text it must change
    // and a reader for the same kind of text on the other side. The rows come in pairs, first the
    // object and then the group. The lambdas capture nothing, which lets them convert to the plain
    // function pointer type Read.
    const struct
    {
        std::uint32_t command;
        const char* prompt;
        Read target;
        Read other;
    } cases[] = {
        {224, "Choose a new name for the object",
         [](CTxWorldObject* o, CTxWorldObjectGroup*) { return std::string(o->GetName()); },
         [](CTxWorldObject*, CTxWorldObjectGroup* g) { return std::string(g->GetName()); }},
        {230, "Choose a new name for the group",
         [](CTxWorldObject*, CTxWorldObjectGroup* g) { return std::string(g->GetName()); },
         [](CTxWorldObject* o, CTxWorldObjectGroup*) { return std::string(o->GetName()); }},
        {231, "Please enter new summary information",
         [](CTxWorldObject* o, CTxWorldObjectGroup*) { return Text(o->GetSummaryInfo()); },
         [](CTxWorldObject*, CTxWorldObjectGroup* g) { return Text(g->GetSummaryInfo()); }},
        {232, "Please enter new summary information",
         [](CTxWorldObject*, CTxWorldObjectGroup* g) { return Text(g->GetSummaryInfo()); },
         [](CTxWorldObject* o, CTxWorldObjectGroup*) { return Text(o->GetSummaryInfo()); }},
        {233, "Please enter a new display name",
         [](CTxWorldObject* o, CTxWorldObjectGroup*) { return Text(o->GetDisplayName()); },
         [](CTxWorldObject*, CTxWorldObjectGroup* g) { return Text(g->GetDisplayName()); }},
        {234, "Please enter a new display name",
         [](CTxWorldObject*, CTxWorldObjectGroup* g) { return Text(g->GetDisplayName()); },
         [](CTxWorldObject* o, CTxWorldObjectGroup*) { return Text(o->GetDisplayName()); }},
        {280, "Please enter a one line description for the object's primary function",
         [](CTxWorldObject* o, CTxWorldObjectGroup*) { return Text(o->GetPrimaryBtnInfo()); },
         [](CTxWorldObject*, CTxWorldObjectGroup* g) { return Text(g->GetPrimaryBtnInfo()); }},
        {281, "Please enter a one line description for the object's primary function",
         [](CTxWorldObject*, CTxWorldObjectGroup* g) { return Text(g->GetPrimaryBtnInfo()); },
         [](CTxWorldObject* o, CTxWorldObjectGroup*) { return Text(o->GetPrimaryBtnInfo()); }},
        {282, "Please enter a one line description for the object's secondary function",
         [](CTxWorldObject* o, CTxWorldObjectGroup*) { return Text(o->GetSecondaryBtnInfo()); },
         [](CTxWorldObject*, CTxWorldObjectGroup* g) { return Text(g->GetSecondaryBtnInfo()); }},
        {283, "Please enter a one line description for the object's secondary function",
         [](CTxWorldObject*, CTxWorldObjectGroup* g) { return Text(g->GetSecondaryBtnInfo()); },
         [](CTxWorldObject* o, CTxWorldObjectGroup*) { return Text(o->GetSecondaryBtnInfo()); }},
    };
    // The ramp is never handed to a command: the group commands have to find it through the crate,
    // which is the focus.
    Select({crate, beam}, crate);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.command);
        // The text carries the command id, so one left by an earlier row cannot pass for this one.
        // After 231 the crate's summary is "Entry 231", and 232 must then give the ramp "Entry
        // 232".
        const std::string entered = "Entry " + std::to_string(c.command);
        // Read anew for each row, because earlier rows have changed these texts: when 232 runs,
        // the crate's summary is already "Entry 231", and that is what must survive.
        const std::string otherBefore = c.other(crate, ramp);
        m_ui->QueuePromptAnswer(entered);
        // The count before the run shows that the command asked exactly once, and so that the last
        // message is its own prompt.
        const std::size_t calls = Messages().size();
        ASSERT_TRUE(Run(c.command));
        ASSERT_EQ(calls + 1, Messages().size());
        EXPECT_EQ(c.prompt, Messages().back().text);
        EXPECT_EQ(entered, c.target(crate, ramp));
        EXPECT_EQ(otherBefore, c.other(crate, ramp));
    }
    // A cancelled prompt changes nothing.
    m_ui->QueueCancel(ScriptedAnswer::Kind::Prompt);
    // The loop gave the crate "Entry 233", and 234 wrote only to the group, so the old text must
    // still be there. A cancelled command still counts as handled and returns true.
    ASSERT_TRUE(Run(233));
    EXPECT_EQ("Entry 233", Text(crate->GetDisplayName()));
}

// The other commands: the machine template's script, the camera preview and centre of a
// camera-like focus only, the topple neighbours of the selected dominoes, the paste at the
// context-menu point; ids that are not the view's are refused, and without a document nothing
// happens.
TEST_F(ViewCommandTest, EachCommandActsOnItsOwnTargetAndOnlyWhereItApplies)
{
    CTxMachineTemplate machine(nullptr, "Lift", nullptr, nullptr, nullptr, nullptr, nullptr);
    Select({crate}, crate);
    EXPECT_TRUE(Run(208));
    EXPECT_TRUE(host.scripts.empty()) << "no template is selected";
    host.machine = &machine;
    EXPECT_TRUE(Run(208));
    ASSERT_EQ(1u, host.scripts.size());
    // The list holds the template and nothing else, although the crate is both selected and the
    // focus at this point.
    EXPECT_EQ(std::vector<CTxWorldObject*>{&machine}, host.scripts[0]);
    host.machine = nullptr;

    EXPECT_TRUE(Run(221));
    EXPECT_EQ(0, host.previews) << "a crate has no camera";
    const float* before = crate->GetMatrix();
    // The number is copied out because GetMatrix returns a pointer, which may show the moved
    // matrix after the command has run.
    const float crateX = before[12];
    EXPECT_TRUE(Run(284));
    EXPECT_FLOAT_EQ(crateX, crate->GetMatrix()[12]);
    Select({checkpoint}, checkpoint);
    EXPECT_TRUE(Run(221));
    EXPECT_EQ(1, host.previews);
    auto* camera = dynamic_cast<CTxCheckpoint*>(checkpoint);
    ASSERT_NE(nullptr, camera);
    ASSERT_NE(nullptr, camera->GetCheckpointCenter());
    // The level is asked for the ideal centre before the command runs, so the expected point
    // cannot depend on what the command moves. The centre is an object of its own, and its
    // position is read from elements 12 to 14.
    const VTriple ideal = Level()->FindIdealCheckpointCenter(camera);
    EXPECT_TRUE(Run(284));
    const float* centre = camera->GetCheckpointCenter()->GetMatrix();
    EXPECT_NEAR(ideal.x, centre[12], 1e-3f);
    EXPECT_NEAR(ideal.y, centre[13], 1e-3f);
    EXPECT_NEAR(ideal.z, centre[14], 1e-3f);

    // The chain runs from 1 to 2 and from 2 to 3. With only domino 1 selected, its count drops to
    // 0 while domino 2 keeps its 1.
    Domino(1)->AddToppleNeighbor(2);
    Domino(2)->AddToppleNeighbor(3);
    Select({Domino(1)}, Domino(1));
    const int refreshes = host.refreshes;
    EXPECT_TRUE(Run(276));
    EXPECT_EQ(0, Domino(1)->GetToppleNeighborCount());
    EXPECT_EQ(1, Domino(2)->GetToppleNeighborCount()) << "an unselected domino keeps its neighbours";
    EXPECT_EQ(refreshes + 1, host.refreshes);

    Select({crate}, crate);
    doc->CopySelection();
    // Two pastes at two menu points lie as far apart as the points.
    float pastedX[2] = {};
    // The menu points are x = 50 and x = 80, so the copies must lie 30 apart. Comparing the
    // difference leaves open how a copy is set relative to its point. Each paste must also leave
    // just one object selected, and not the crate itself.
    for (int i = 0; i < 2; ++i)
    {
        host.menuPoint = VTriple{50.0f + 30.0f * static_cast<float>(i), 0, 0};
        EXPECT_TRUE(Run(300));
        const std::vector<CTxWorldObject*> pasted = doc->GetSelectedObjects();
        ASSERT_EQ(1u, pasted.size());
        EXPECT_NE(crate, pasted[0]);
        pastedX[i] = pasted[0]->GetMatrix()[12];
    }
    EXPECT_NEAR(30.0f, pastedX[1] - pastedX[0], 1e-3f);

    EXPECT_FALSE(Run(205)) << "the frame's own command";
    // A template is set again, so only the missing document can hold the command back. The id is
    // still recognised, and the script count stays at the 1 from the earlier call.
    context.doc = nullptr;
    host.machine = &machine;
    EXPECT_TRUE(Run(208));
    EXPECT_EQ(1u, host.scripts.size()) << "nothing without a document";
}

// "Add Selected Objects to Toy Box": one item of the selection with the domino resting on it,
// placed about the centre of their bounds; nothing with nothing selected.
TEST_F(ViewCommandTest, TheToyBoxItemHoldsTheSelectionWithItsRestingDominoesAboutTheirCentre)
{
    Level()->UnselectAll();
    StoreFocusObject(nullptr);
    ASSERT_TRUE(Run(263));
    EXPECT_EQ(0u, Level()->GetToyBoxItemCount());

    ASSERT_EQ(kPlainObjectKind, crate->GetHint());
    // The models give the boxes known extents: x from 9 to 11 for the crate and from 19 to 21 for
    // the beam.
    GiveCubeModel(crate, 10.0f);
    GiveCubeModel(beam, 20.0f);
    // The domino is left out of the selection below, so it can reach the item only through its
    // link to the crate.
    Domino(1)->SetRestingObject(crate);
    Select({crate, beam}, crate);
    ASSERT_TRUE(Run(263));
    ASSERT_EQ(1u, Level()->GetToyBoxItemCount());
    CTxMachineTemplate* made = Level()->GetToyBoxItem(0)->GetTemplate();
    ASSERT_NE(nullptr, made);
    std::set<std::string> names;
    int dominoes = 0;
    // The limits start inside out, so the first object's bounds replace them on each axis.
    VTriple low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
    CTxWorldObjectIterator iterator;
    // The iterator carries the place in the walk from one call to the next. The walk has to yield
    // both the boxes and the domino. The domino is only counted, so the set of names compares the
    // boxes alone.
    for (CTxWorldObject* object = made->GetFirstObject(0xFFFFFFFFu, iterator); object != nullptr;
         object = made->GetNextObject(iterator))
    {
        if (object->IsDomino() != 0)
            ++dominoes;
        else if (object->GetName() != nullptr)
            names.insert(object->GetName());
        VTriple minimum{}, maximum{};
        object->GetBounds(minimum, maximum);
        low = VTriple{std::min(low.x, minimum.x), std::min(low.y, minimum.y), std::min(low.z, minimum.z)};
        high = VTriple{std::max(high.x, maximum.x), std::max(high.y, maximum.y), std::max(high.z, maximum.z)};
    }
    EXPECT_EQ((std::set<std::string>{"Crate", "Beam"}), names);
    EXPECT_EQ(1, dominoes);
    // Zero halfway between the lowest and highest point on each axis means that the item was moved
    // to stand about the centre of its joint bounds, the domino's included.
    EXPECT_NEAR(0.0f, (low.x + high.x) / 2.0f, 1e-3f);
    EXPECT_NEAR(0.0f, (low.y + high.y) / 2.0f, 1e-3f);
    EXPECT_NEAR(0.0f, (low.z + high.z) / 2.0f, 1e-3f);
    // The two cubes alone reach from 9 to 21, a width of 12, so the domino's bounds have to add to
    // the span to pass 19.
    EXPECT_GT(high.x - low.x, 19.0f) << "the crate and the beam keep their places about the centre";
    Domino(1)->SetRestingObject(nullptr);
}

// The menu's inputs from the level: labels cut at 20 characters, display names and summaries,
// the group taken whole, and the single-object rule.
TEST_F(ViewCommandTest, TheContextMenuIsBuiltFromTheFocusObjectItsGroupAndTheSelection)
{
    // The name and the display name differ, so the two labels cannot be mixed up unnoticed. Both
    // are longer than 20 characters: the first 20 of the name are "A ramp of many piece", and
    // three dots follow.
    ramp->SetName("A ramp of many pieces indeed");
    ramp->SetDisplayName("The great ramp of the east");
    crate->SetSummaryInfo("Holds things");
    Select({crate, beam}, crate);
    ContextMenuInputs in = ContextMenuInputsFor(context, "");
    EXPECT_TRUE(in.hasFocus);
    EXPECT_FALSE(in.focusIsDomino);
    EXPECT_EQ("Crate", in.objectLabel);
    EXPECT_EQ("Crate", in.objectDisplayLabel) << "an object without a display name shows its name";
    EXPECT_TRUE(in.objectHasSummary);
    EXPECT_TRUE(in.hasGroup);
    EXPECT_EQ("A ramp of many piece...", in.groupLabel);
    EXPECT_EQ("The great ramp of th...", in.groupDisplayLabel);
    EXPECT_FALSE(in.groupHasSummary);
    EXPECT_FALSE(in.singleObjectSelected);
    EXPECT_TRUE(in.anySelected);
    // Nothing has been copied in this test so far. The same field turns true below, after
    // CopySelection.
    EXPECT_FALSE(in.clipboardHasObjects);

    // A grouped object alone stands for its group: still not a single object.
    Select({crate}, crate);
    EXPECT_FALSE(ContextMenuInputsFor(context, "").singleObjectSelected);
    // This domino belongs to no group, so alone it does count as a single object, unlike the crate
    // just before.
    Select({Domino(2)}, Domino(2));
    doc->CopySelection();
    in = ContextMenuInputsFor(context, "Lift");
    EXPECT_TRUE(in.singleObjectSelected);
    EXPECT_TRUE(in.focusIsDomino);
    EXPECT_EQ("Domino 2", in.objectLabel);
    EXPECT_FALSE(in.hasGroup);
    EXPECT_TRUE(in.clipboardHasObjects);
    EXPECT_EQ("Lift", in.templateName);

    // The selection and the focus are kept apart, so both have to be cleared for both fields to
    // turn false.
    Level()->UnselectAll();
    StoreFocusObject(nullptr);
    in = ContextMenuInputsFor(context, "");
    EXPECT_FALSE(in.hasFocus);
    EXPECT_FALSE(in.anySelected);
}
