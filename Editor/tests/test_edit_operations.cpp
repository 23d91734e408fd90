// The document's edit operations and the editor module's slots over them: creations recorded,
// clearing or neither; selection steps; recorded moves, drags and topple links; property changes,
// renames and texts; snapping, the view's missing answers, the hit record and play forwarding.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "CTxMainEditorModule.h"
#include "EditorHistory.h"
#include "TxCords.h"
#include "TxContentPack.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxStream.h"
#include "TxSubdivision.h"
#include "TumbleMgr.h"
#include "TxGear.h"
#include "TxLaser.h"
#include "TxParticle.h"
#include "TxTriggerBox.h"
#include "TxMachine.h"
#include "TxMaterial.h"
#include "TxProperty.h"
#include "TxScript.h"
#include "TxShapes.h"
#include "TxVariant.h"
#include "TxVolume.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"
#include "document_fixture.h"
#include "edit/EditContent.h"
#include "edit/EditHosts.h"
#include "edit/EditMesh.h"
#include "edit/EditModuleHost.h"
#include "edit/EditOperations.h"

using namespace editor;
using namespace editortest;

namespace
{
// Sixteen floats of a 4x4 matrix with the translation in elements 12, 13 and 14. The tests that
// build a move copy this array and write one of those places, so move[12] = 5 shifts along x and
// raise[13] = 2 along y.
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// The bit that stands for dominoes in the kind masks. The same value serves as a filter to leave
// dominoes out, as ~kDominoKind in displayFlags, and as the kind to pick or delete in SelectKind
// and DeleteAllOfKind.
constexpr std::uint32_t kDominoKind = 1;

// Gives each test a fresh level with dominoes 1 to 4 and an EditContext wired to it. The context
// holds plain pointers to the fixture's own state, view and dialogs, so a test can copy it and
// null one pointer to see how an operation behaves without that part, while the copy still shares
// everything else.
class EditTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // The level has to be made before the context is filled, because context.set keeps the
        // pointer GetLevel() returns at that moment and does not follow the document afterwards.
        NewLevelWithDominoes(4);
        context.doc = doc.get();
        context.set = doc->GetLevel();
        context.state = &state;
        context.view = &view;
        context.dialogs = &dialogs;
    }
    void TearDown() override
    {
        // The focus object is kept behind free functions and not in the fixture, so it is cleared
        // before the base class takes its part down. Otherwise the next test could start with a
        // focus object left over from this one.
        StoreFocusObject(nullptr);
        DocumentTest::TearDown();
    }
    CTxBasicDominoSet* Level() { return doc->GetLevel(); }
    CTxWorldObject* Domino(long id) { return Level()->GetDomino(id); }
    // Adds straight to the level and not through the edit operations, so a test can set up objects
    // without adding steps to the history it is about to count. The returned pointer is borrowed:
    // the local reference is released and the level's own keeps the box alive.
    CTxWorldObject* AddBox(const char* name)
    {
        auto* box = new CTxWorldObject();
        box->SetName(name);
        Level()->AddWorldObject(box, 0);
        box->Release();
        return box;
    }
    // Records one throwaway step so that clearing shows.
    void RecordSomething()
    {
        // The step is a real property change on domino 4, so it raises the undo count by one and
        // shows up as "Property Change". Tests that use domino 4 themselves should expect the
        // extra "Note" property on it.
        editor::ChangeObjectProperty(context, CTxProperty("Note", CTxVariant("kept")), {Domino(4)});
    }
    std::vector<CTxWorldObject*> Selected() { return doc->GetSelectedObjects(); }

    // Where a drag keeps its objects, bounds and anchor between SetDragMode(true) and
    // SetDragMode(false), along with the ignore-grouping switch. Tests read it directly, since the
    // operations reach it through context.state.
    CEditorEditState state;
    CMissingEditView view;
    // Answers dialogs from lists the test fills beforehand, okAnswers and skyAnswers, taken in
    // order with one for each dialog asked, and writes what was opened to calls.
    CScriptedDialogOpener dialogs;
    EditContext context;
};
} // namespace

// ---- creation ----

TEST(EditCreationNames, LongNamesAreCutAfterTwentySevenCharacters)
{
    // The limit is 30 characters, not 27. A name of 30 stays whole, while one of 31 is cut to its
    // first 27 and given three dots, which brings it back to 30. The empty name is allowed and
    // leaves empty quotes.
    const struct
    {
        std::string name;
        std::string expected;
    } cases[] = {
        {"Box", "Create 'Box'"},
        {std::string(30, 'a'), "Create '" + std::string(30, 'a') + "'"},
        {std::string(31, 'b'), "Create '" + std::string(27, 'b') + "...'"},
        {"", "Create ''"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, CreationTransactionName(c.name.c_str())) << c.name;
}

// Both dominoes come from one call and so share one undo step. With the four of the fixture the
// level holds six, and a single Undo has to bring it back to 6 - 2 = 4.
TEST_F(EditTest, AddedDominoesAreOneUndoableStepAndTellTheFrame)
{
    float matrices[32];
    std::memcpy(matrices, kIdentity, sizeof(kIdentity));
    std::memcpy(matrices + 16, kIdentity, sizeof(kIdentity));
    // The matrices lie one after the other, sixteen floats each, so element 28 is 16 + 12: the x
    // translation of the second. It puts the second domino 20 away from the first so that they do
    // not stand in the same place.
    matrices[28] = 20.0f;
    host.changes.clear();
    const std::vector<CTxDomino*> made = editor::AddDominoes(context, 2, matrices, 0);
    ASSERT_EQ(2u, made.size());
    EXPECT_EQ("Create Dominoes", doc->GetUndoName());
    ASSERT_FALSE(host.changes.empty());
    EXPECT_EQ(kChangedAdded, host.changes.back().flags);
    const std::uint32_t before = Level()->GetDominoCount();
    doc->Undo();
    EXPECT_EQ(before - made.size(), Level()->GetDominoCount());
}

// After Undo and Redo the object is looked up by name and not through box. The test has released
// its own reference, and undo takes the object out of the level, so the old pointer may no longer
// be used.
TEST_F(EditTest, AWorldObjectIsRecordedByItsNameAndUndoRemovesIt)
{
    auto* box = new CTxWorldObject();
    box->SetName("Crate");
    editor::AddWorldObject(context, box, static_cast<ETXPhysicsBodyType>(2), "Crate");
    box->Release();
    EXPECT_EQ("Create 'Crate'", doc->GetUndoName());
    EXPECT_TRUE(doc->IsModified());
    ASSERT_FALSE(host.changes.empty());
    EXPECT_EQ(kChangedAdded, host.changes.back().flags);
    doc->Undo();
    EXPECT_EQ(nullptr, Level()->GetObject("Crate", nullptr, kEditorNamedKinds));
    doc->Redo();
    EXPECT_NE(nullptr, Level()->GetObject("Crate", nullptr, kEditorNamedKinds));
}

// A missing set or document makes the creation return null, or an empty list for dominoes, before
// anything is recorded. The undo count is compared with its value after one recorded step, so both
// an added step and a wrongly emptied history would show. The cord points of the module differ:
// they need only the set.
TEST_F(EditTest, WithoutASetOrDocumentNothingIsMadeOrRecorded)
{
    EditContext none = context;
    none.set = nullptr;
    RecordSomething();
    const int undo = doc->GetUndoCount();
    EXPECT_TRUE(editor::AddDominoes(none, 1, kIdentity, 0).empty());
    EXPECT_EQ(nullptr, editor::AddCheckpoint(none, kIdentity));
    EXPECT_EQ(nullptr, editor::AddLight(none, VTriple{0, 0, 0}));
    EXPECT_EQ(undo, doc->GetUndoCount());
    EditContext noDoc = context;
    noDoc.doc = nullptr;
    EXPECT_EQ(nullptr, editor::AddCheckpoint(noDoc, kIdentity));
}

// Two recorded steps and one Undo leave one entry on each stack, so the two zeros afterwards prove
// that the undo and the redo side are both emptied and not just one of them.
TEST_F(EditTest, ACheckpointEmptiesBothStacksAndTellsTheFrame)
{
    RecordSomething();
    RecordSomething();
    doc->Undo();
    ASSERT_GT(doc->GetUndoCount() + doc->GetRedoCount(), 0);
    host.changes.clear();
    CTxWorldObject* checkpoint = editor::AddCheckpoint(context, kIdentity);
    ASSERT_NE(nullptr, checkpoint);
    EXPECT_EQ(0, doc->GetUndoCount());
    EXPECT_EQ(0, doc->GetRedoCount());
    ASSERT_FALSE(host.changes.empty());
    EXPECT_EQ(kChangedAdded, host.changes.back().flags);
}

// The history goes even when nothing could be imported. A caller must not count on earlier steps
// still being there after a failed import.
TEST_F(EditTest, ALevelFileThatCannotBeReadStillEmptiesTheHistory)
{
    RecordSomething();
    editor::ImportDominoSet(context, (m_root / "missing.set").string(), nullptr);
    EXPECT_EQ(0, doc->GetUndoCount());
}

namespace
{
// An entry whose undo adds an object through the recorded creation.
class AddingEntry : public CUndoRedo
{
public:
    // The name "Marker" matches no object in the level. It is there because a step that affects no
    // object is not kept by the history, and then doc->Undo() would have nothing of this entry to
    // run.
    explicit AddingEntry(const EditContext& context) : m_Context(context) { m_Refs.objectNames.push_back("Marker"); }
    void Undo(const HistoryContext&) override
    {
        auto* box = new CTxWorldObject();
        box->SetName("During");
        editor::AddWorldObject(m_Context, box, static_cast<ETXPhysicsBodyType>(2), "During");
        box->Release();
    }
    void Redo(const HistoryContext&) override {}

private:
    EditContext m_Context;
};
} // namespace

// If the add made during the undo were recorded as well, the undo count would be 1. It stays 0 and
// "Outer" is the one entry waiting for redo, so the running undo is still a clean move from one
// stack to the other.
TEST_F(EditTest, WhileAnUndoRunsAnAddIsMadeButNotRecorded)
{
    doc->BeginTransaction("Outer");
    doc->Record(std::make_unique<AddingEntry>(context), false);
    doc->EndTransaction();
    doc->Undo();
    EXPECT_NE(nullptr, Level()->GetObject("During", nullptr, kEditorNamedKinds));
    EXPECT_EQ(0, doc->GetUndoCount());
    EXPECT_EQ(1, doc->GetRedoCount());
    EXPECT_EQ("Outer", doc->GetRedoName());
}

// ---- selection ----

TEST_F(EditTest, SelectionStepsAreUndoableAndNeverMarkTheDocumentModified)
{
    // Selecting domino 2 and then 3 makes two steps, with the focus on the object picked last. The
    // modified flag is cleared first so that a selection step which set it would be noticed.
    doc->SetModified(false);
    editor::SelectObject(context, Domino(2), true);
    EXPECT_EQ(Domino(2), GetFocusObject());
    editor::SelectObject(context, Domino(3), true);
    EXPECT_EQ("Selection", doc->GetUndoName());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(kChangedSelection, host.changes.back().flags);

    // Unselecting the focus object moves the focus to one still selected, then clears it.
    editor::SelectObject(context, Domino(3), false);
    EXPECT_EQ(Domino(2), GetFocusObject());
    editor::SelectObject(context, Domino(2), false);
    EXPECT_EQ(nullptr, GetFocusObject());

    // The last step left nothing selected and is not kept; undo takes back the one before it.
    doc->Undo();
    EXPECT_TRUE(Domino(2)->IsSelected());
    EXPECT_TRUE(Domino(3)->IsSelected());
    EXPECT_EQ(Domino(3), GetFocusObject());
}

// displayFlags is a mask of the kinds the views show. With the domino bit off, SelectAll takes the
// box and passes over the dominoes; with ~0u no kind is hidden and the same call reaches them.
TEST_F(EditTest, SelectAllLeavesOutKindsTheViewsHide)
{
    CTxWorldObject* box = AddBox("Shelf");
    context.displayFlags = ~kDominoKind;
    editor::SelectAll(context);
    EXPECT_TRUE(box->IsSelected());
    EXPECT_FALSE(Domino(1)->IsSelected());
    context.displayFlags = ~0u;
    editor::SelectAll(context);
    EXPECT_TRUE(Domino(1)->IsSelected());
}

// Inversion has to treat a group as a unit with its members. Starting with only domino 1 selected,
// the first call turns 1 off and turns on domino 2, group 7 and its member 4; the second call must
// give back exactly the starting state.
TEST_F(EditTest, InvertingTwiceRestoresObjectsAndGroups)
{
    CTxWorldObjectGroup* group = Level()->GetGroup(7);
    ASSERT_NE(nullptr, group);
    Domino(3)->SetGroup(group, 1);
    Domino(4)->SetGroup(group, 1);
    // Counted after GetGroup(7) and the two assignments, so the comparison at the end shows
    // whether inverting left an additional group in the level or dropped one.
    const ZELDWORD groups = Level()->GetGroupList()->GetSize();
    Domino(1)->Select(1);
    editor::InvertSelection(context);
    EXPECT_FALSE(Domino(1)->IsSelected());
    EXPECT_TRUE(Domino(2)->IsSelected());
    EXPECT_TRUE(group->IsSelected());
    EXPECT_TRUE(Domino(4)->IsSelected());
    editor::InvertSelection(context);
    EXPECT_TRUE(Domino(1)->IsSelected());
    EXPECT_FALSE(Domino(2)->IsSelected());
    EXPECT_FALSE(group->IsSelected());
    EXPECT_FALSE(Domino(4)->IsSelected());
    EXPECT_EQ(groups, Level()->GetGroupList()->GetSize());
}

TEST_F(EditTest, IgnoringGroupingLeavesNothingSelected)
{
    // Selecting first gives the switch something to clear. The undo count is read after that step,
    // so it tells apart a switch that records a step of its own from one that leaves the history
    // as it stands.
    editor::SelectObject(context, Domino(2), true);
    const int undo = doc->GetUndoCount();
    editor::SetIgnoreGrouping(context, true);
    EXPECT_TRUE(state.IsIgnoreGrouping());
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(nullptr, GetFocusObject());
    // A step that leaves nothing selected affects no object, and the history keeps none such.
    EXPECT_EQ(undo, doc->GetUndoCount());
    EXPECT_EQ(kChangedSelection, host.changes.back().flags);
}

// ---- transforms, drags, links ----

TEST_F(EditTest, AnUnappliedTransformStaysWhereTheDragLeftItAndUndoMovesItBack)
{
    float move[16];
    std::memcpy(move, kIdentity, sizeof(move));
    move[12] = 5.0f;
    const float x0 = Domino(2)->GetCenter().x;
    // The last argument says whether the matrix still has to be applied. With false the caller is
    // taken to have moved the object already, so the step is recorded and the object left alone.
    // Undo then takes the 5 off again and lands on x0 - 5, and Redo returns to x0.
    editor::TransformObjects(context, {Domino(2)}, move, 6, 1, false);
    EXPECT_FLOAT_EQ(x0, Domino(2)->GetCenter().x);
    EXPECT_EQ("Transform", doc->GetUndoName());
    doc->Undo();
    EXPECT_NEAR(x0 - 5.0f, Domino(2)->GetCenter().x, 1e-4f);
    doc->Redo();
    EXPECT_NEAR(x0, Domino(2)->GetCenter().x, 1e-4f);

    // With true the operation moves the object itself, so the same matrix now brings it from x0 to
    // x0 + 5 at once.
    editor::TransformObject(context, Domino(2), move, 6, 1, true);
    EXPECT_NEAR(x0 + 5.0f, Domino(2)->GetCenter().x, 1e-4f);
}

// The anchor is the middle of the bounds in x and z but their lowest value in y, the point on
// which the dragged objects stand. The dragged objects are hidden while the drag lasts, and domino
// 1, which was not selected, stays visible.
TEST_F(EditTest, ADragHidesExactlyTheDraggedObjectsAndAnchorsOnTheirBottomCentre)
{
    Domino(2)->Select(1);
    Domino(3)->Select(1);
    editor::SetDragMode(context, true, nullptr);
    ASSERT_TRUE(state.IsDragging());
    EXPECT_EQ(2u, state.GetDragged().size());
    VTriple low{};
    VTriple high{};
    state.GetDragBounds(low, high);
    const VTriple anchor = state.GetDragAnchor();
    EXPECT_FLOAT_EQ((low.x + high.x) / 2, anchor.x);
    EXPECT_FLOAT_EQ(low.y, anchor.y);
    EXPECT_FLOAT_EQ((low.z + high.z) / 2, anchor.z);
    EXPECT_FALSE(Domino(2)->GetVisible());
    EXPECT_TRUE(Domino(1)->GetVisible());

    // The selection changing meanwhile does not keep anything hidden.
    Level()->UnselectAll();
    // Ending the drag works from the list kept in the state and not from the current selection.
    // The selection is empty by now, so a version that showed only selected objects again would
    // leave dominoes 2 and 3 hidden.
    editor::SetDragMode(context, false, nullptr);
    EXPECT_FALSE(state.IsDragging());
    EXPECT_TRUE(state.GetDragged().empty());
    EXPECT_TRUE(Domino(2)->GetVisible());
    EXPECT_TRUE(Domino(3)->GetVisible());

    // Nothing selected: no drag.
    editor::SetDragMode(context, true, nullptr);
    EXPECT_FALSE(state.IsDragging());
}

// The name sorts the two ids whichever way round they are passed: 7 and 3 give "3 and 7". Each
// domino answers for its own neighbours, so a link has to be set on both and undo has to remove it
// from both; checking one side would miss half a link.
TEST_F(EditTest, ToppleLinksAreNamedSmallerIdFirstAndUndoUnlinksBothWays)
{
    EXPECT_EQ("Connect Dominoes 3 and 7", ToppleTransactionName(true, 7, 3));
    EXPECT_EQ("Disconnect Dominoes 5 and 12", ToppleTransactionName(false, 12, 5));
    auto* a = static_cast<CTxDomino*>(Domino(4));
    auto* b = static_cast<CTxDomino*>(Domino(2));
    editor::ConnectDominoes(context, a, b, true);
    EXPECT_EQ(ToppleTransactionName(true, a->GetID(), b->GetID()), doc->GetUndoName());
    EXPECT_TRUE(a->IsToppleNeighbor(b->GetID()));
    EXPECT_TRUE(b->IsToppleNeighbor(a->GetID()));
    doc->Undo();
    EXPECT_FALSE(a->IsToppleNeighbor(b->GetID()));
    EXPECT_FALSE(b->IsToppleNeighbor(a->GetID()));
}

// ---- properties, names, texts, scripts ----

TEST_F(EditTest, OnePropertyChangeOverManyObjectsUndoesEachOwnValue)
{
    // Two dominoes get different old values and the third gets none. One step must therefore
    // remember a value per object, and undo must take the property off domino 3 again instead of
    // leaving it there empty.
    Domino(1)->SetProperty("Weight", CTxVariant("heavy"));
    Domino(2)->SetProperty("Weight", CTxVariant("light"));
    editor::ChangeObjectProperty(context, CTxProperty("Weight", CTxVariant("none")), {Domino(1), Domino(2), Domino(3)});
    EXPECT_EQ("Property Change", doc->GetUndoName());
    EXPECT_EQ(1, doc->GetUndoCount());
    EXPECT_STREQ("none", Domino(3)->GetProperty("Weight")->GetString());
    doc->Undo();
    EXPECT_STREQ("heavy", Domino(1)->GetProperty("Weight")->GetString());
    EXPECT_STREQ("light", Domino(2)->GetProperty("Weight")->GetString());
    EXPECT_EQ(nullptr, Domino(3)->GetProperty("Weight"));
}

// Setting a property on the level itself adds no step, keeps the earlier one, does not mark the
// document modified and does not tell the frame. The last argument, true, comes out as flag value
// 1. A caller that needs any of those effects has to bring them about itself.
TEST_F(EditTest, TheLevelsOwnPropertyLeavesHistoryAndModifiedFlagAlone)
{
    RecordSomething();
    doc->SetModified(false);
    const std::size_t told = host.changes.size();
    editor::SetDominoSetProperty(context, "Par", CTxVariant("12"), "Goals", "Par moves", true);
    EXPECT_EQ(1u, Level()->GetProperty("Par")->GetFlags());
    EXPECT_EQ(1, doc->GetUndoCount());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(told, host.changes.size());
}

// Names are compared without regard to case, so "ramp" collides with "Ramp". The answers are
// queued in the order they are used: refused name, message, accepted name. The second prompt
// offers the object's present name "Box" again and not the refused one. An accepted rename empties
// the history.
TEST_F(EditTest, ARenameToAUsedNameIsRefusedAndAskedAgain)
{
    AddBox("Ramp");
    CTxWorldObject* box = AddBox("Box");
    RecordSomething();
    StoreFocusObject(box);
    m_ui->QueuePromptAnswer("ramp");
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    m_ui->QueuePromptAnswer("Lift");
    editor::RenameContextObject(context);
    const auto calls = Messages();
    ASSERT_EQ(3u, calls.size());
    EXPECT_EQ("Choose a new name for the object", calls[0].text);
    EXPECT_EQ("This name is in use. Please try another name.", calls[1].text);
    EXPECT_EQ("Box", calls[2].defaultText);
    EXPECT_STREQ("Lift", box->GetName());
    EXPECT_EQ(0, doc->GetUndoCount());

    // Its own name in another case changes nothing.
    m_ui->QueuePromptAnswer("LIFT");
    editor::RenameContextObject(context);
    EXPECT_STREQ("Lift", box->GetName());
}

// The history is emptied but the modified flag stays off, so the two cannot be taken for one
// another. The focus is stored once more after the recorded step, which keeps the edit aimed at
// domino 2 whatever recording does to the focus.
TEST_F(EditTest, ADisplayNameEditEmptiesTheHistoryWithoutMarkingModified)
{
    StoreFocusObject(Domino(2));
    RecordSomething();
    StoreFocusObject(Domino(2));
    doc->SetModified(false);
    m_ui->QueuePromptAnswer("Starter");
    editor::EditObjectText(context, EEditText::DisplayName);
    EXPECT_STREQ("Starter", Domino(2)->GetDisplayName().GetString());
    EXPECT_EQ("Please enter a new display name", Messages().back().text);
    EXPECT_EQ(0, doc->GetUndoCount());
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(EditTest, TheLuaEditorsPlaceholderStoresAnEmptyScript)
{
    CTxWorldObject* box = AddBox("Box");
    // The editor's placeholder text is put into capitals to show that it is recognised without
    // regard to case. It is stored as an empty script, so an untouched placeholder does not become
    // script text on the object.
    std::string placeholder = GetEmptyScriptText();
    // The cast to unsigned char is needed because std::toupper is defined only for values of that
    // range and EOF, and a plain char may be negative.
    for (char& c : placeholder)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    editor::SetObjectLuaScript(context, box, "Script1", placeholder.c_str());
    ASSERT_EQ(1, box->GetLuaScriptCount());
    EXPECT_STREQ("", box->GetLuaScript(0)->GetContent().GetString());
    // Setting "Script1" a second time replaces its content. The count stays 1, so the name acts as
    // the key and no second script is added beside the first.
    editor::SetObjectLuaScript(context, box, "Script1", "return 1");
    ASSERT_EQ(1, box->GetLuaScriptCount());
    EXPECT_STREQ("return 1", box->GetLuaScript(0)->GetContent().GetString());
    EXPECT_TRUE(doc->IsModified());
}

// The two answers are used up in order, first cancel and then OK. The cancelled dialog leaves the
// recorded step alone, and the confirmed one empties the history. Both openings are logged, so the
// calls list has two entries whatever the answer was.
TEST_F(EditTest, PhysicsChangesApplyOnlyOnOk)
{
    RecordSomething();
    dialogs.okAnswers = {false, true};
    editor::EditPhysics(context, {Domino(1)}, Domino(1));
    EXPECT_EQ(1, doc->GetUndoCount());
    editor::EditPhysics(context, {Domino(1)}, Domino(1));
    EXPECT_EQ(0, doc->GetUndoCount());
    EXPECT_EQ(2u, dialogs.calls.size());
}

// ---- the hit record ----

TEST(EditHitRecord, CornersComeFromTheFacesIndicesOrPositionsAndBadFacesLeaveTheRecord)
{
    // With an index list, first is a place in that list. Starting at 1, the list {3, 2, 1, 0}
    // gives corners 2, 1 and 0, which are (0, 1, 0), (1, 0, 0) and the origin. These nine floats
    // and the distance 4.5 fill the ten of the record.
    PickFace face;
    face.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    face.indices = {3, 2, 1, 0};
    face.first = 1;
    float record[kHitRecordFloats] = {};
    ASSERT_TRUE(FillHitRecord(face, 4.5f, record));
    const float expected[kHitRecordFloats] = {0, 1, 0, 1, 0, 0, 0, 0, 0, 4.5f};
    for (std::size_t k = 0; k < kHitRecordFloats; ++k)
        EXPECT_FLOAT_EQ(expected[k], record[k]) << k;

    // Seeded with a value that no corner has, so that any write shows. Callers rely on a refused
    // face leaving their record whole, which means the face must be checked completely before the
    // first float is written.
    float untouched[kHitRecordFloats];
    for (float& value : untouched)
        value = 7.0f;
    PickFace outside = face;
    outside.first = 2; // list[4] is past the list
    EXPECT_FALSE(FillHitRecord(outside, 1.0f, untouched));
    outside = face;
    // The first two indices are good and only the third is out of range. A fill that wrote corner
    // by corner would already have changed six floats before it met the 9.
    outside.indices = {0, 1, 9};
    outside.first = 0; // position 9 is past the positions
    EXPECT_FALSE(FillHitRecord(outside, 1.0f, untouched));
    // Without an index list, first counts whole triangles and no longer places in a list: triangle
    // 1 would be positions 3, 4 and 5, and only 0 to 3 exist.
    outside.indices.clear();
    outside.first = 1; // positions 3 to 5 are past four positions
    EXPECT_FALSE(FillHitRecord(outside, 1.0f, untouched));
    for (float value : untouched)
        EXPECT_EQ(7.0f, value);
}

// ---- snapping ----

TEST(EditSnapping, PositionsAndAnglesSnapTowardZero)
{
    // Snapping cuts the number of steps to a whole number toward zero: 1.74 / 0.5 = 3.48 becomes 3
    // and gives 1.5, and -3.48 becomes -3 and gives -1.5. A step that is zero, negative, not a
    // number or infinite leaves the value alone, and so does one whose result would not fit.
    const struct
    {
        float value;
        float step;
        float expected;
    } positions[] = {
        {1.74f, 0.5f, 1.5f},           {-1.74f, 0.5f, -1.5f},    {1.74f, 0.0f, 1.74f},   {1.74f, -1.0f, 1.74f},
        {1.74f, std::nanf(""), 1.74f}, {1.74f, INFINITY, 1.74f}, {1.74f, 1e-45f, 1.74f}, // 1 / step is not finite
        {3.0e9f, 1e-3f, 3.0e9f}, // the product is past the integer range
        {-3.0e9f, 1e-3f, -3.0e9f},
    };
    for (const auto& c : positions)
        EXPECT_FLOAT_EQ(c.expected, SnapToStep(c.value, c.step)) << c.value << " by " << c.step;

    // The angle is in radians and the step in degrees. 0.5 radians are about 28.65 degrees. With
    // step 0 the angle is still cut to whole degrees, 28; with step 15 one whole step fits, and 15
    // degrees are 0.2617994 radians.
    EXPECT_NEAR(28.0 * 3.1415927 / 180.0, SnapAngleToStep(0.5f, 0.0f), 1e-6);
    EXPECT_NEAR(0.2617994f, SnapAngleToStep(0.5f, 15.0f), 1e-6f);
    EXPECT_NEAR(-0.2617994f, SnapAngleToStep(-0.5f, 15.0f), 1e-6f);
}

// ---- the editor module ----

namespace
{
// Writes down each operation by name so that a test can compare which ones were forwarded and in
// what order. Stop and FastForward return 1 because the module answers 0 when it has no host,
// which makes a forwarded answer easy to tell apart. Running and paused are plain switches for the
// test to set.
class FakePlay : public IEditorPlayController
{
public:
    bool IsRunning() override { return running; }
    bool IsPaused() override { return paused; }
    void Play() override { calls.push_back("play"); }
    void Pause() override { calls.push_back("pause"); }
    int Stop() override
    {
        calls.push_back("stop");
        return 1;
    }
    void StepBackward() override { calls.push_back("back"); }
    void StepForward() override { calls.push_back("forward"); }
    int FastForward() override
    {
        calls.push_back("fast forward");
        return 1;
    }
    void TestPlayInGame() override { calls.push_back("in game"); }
    void StartFlyByTest() override { calls.push_back("fly-by"); }
    void StartChaseTest() override { calls.push_back("chase"); }
    bool running = false;
    bool paused = false;
    std::vector<std::string> calls;
};

// Stands for the frame as the module sees it. The context and controls are handed out by value
// from fields the test may change between two module calls, and the module is expected to pick up
// the new values. Templates announced by the module are gathered in added.
class FakeEditHost : public IEditorModuleEditHost
{
public:
    EditContext GetEditContext() override { return context; }
    FrameControls ReadControls() override { return controls; }
    IEditorPlayController& GetPlayController() override { return play; }
    CTxMachineTemplate* GetSelectedMachineTemplate() override { return nullptr; }
    CTxMachineTemplateSet* GetStandardContentPack() override { return standard; }
    void OnMachineTemplateAdded(CTxMachineTemplate* made) override { added.push_back(made); }
    std::vector<CTxMachineTemplate*> added;
    EditContext context;
    CTxMachineTemplateSet* standard = nullptr;
    FrameControls controls;
    FakePlay play;
};

// A frame that has nothing to offer: no active view, no toolbars, no current tool and no material
// to pick. It exists because a module built without any frame behaves differently, as the snapping
// test shows with its answer of -1.
class BareFrame : public IEditorFrameHost
{
public:
    IEditorViewHost* GetActiveView() override { return nullptr; }
    int AddEditorToolbar(CTxToolbar*) override { return -1; }
    CTxToolbar* RemoveEditorToolbar(int) override { return nullptr; }
    void ClearToolbarChecks() override {}
    void SelectTool(CTxButton*) override {}
    CTxButton* GetCurrentTool() override { return nullptr; }
    void SetAxisLockMode(int) override {}
    void SetFrameCursor(int) override {}
    void SetViewportArrowCursor() override {}
    void RefreshViews() override {}
    ZELHWND GetWindowHandle() override { return nullptr; }
    CZelVMaterial* PickMaterial(CZelVMaterial*) override { return nullptr; }
};

// Runs the module over the same level as EditTest. edit.context is a copy taken in SetUp, so from
// then on a change to context reaches the editor functions called directly, and a change to
// edit.context reaches the module. Both copies point to the same document, state and dialogs.
class EditModuleTest : public EditTest
{
protected:
    void SetUp() override
    {
        EditTest::SetUp();
        edit.context = context;
        module.SetEditHost(&edit);
    }
    BareFrame frame;
    FakeEditHost edit;
    // Declared last on purpose: members are built in order and destroyed in reverse, so the frame
    // and edit host that the module points to exist before it and outlive it.
    CTxMainEditorModule module{&frame, nullptr};
};
} // namespace

TEST_F(EditModuleTest, SnappingFollowsTheToggleAndStopsWhilePlayRunsOrIsPaused)
{
    // The step is read from the text of the control each time, and the same text serves both
    // calls: as a length for positions, where 0.5 takes 1.74 to 1.5, and in degrees for angles,
    // where 15 takes 0.5 radians to 0.2617994.
    edit.controls.snapping = true;
    edit.controls.snapText = "0.5";
    float x = 1.74f;
    module.SnapPosition(&x);
    EXPECT_FLOAT_EQ(1.5f, x);
    float angle = 0.5f;
    edit.controls.snapText = "15";
    module.SnapAngle(&angle);
    EXPECT_NEAR(0.2617994f, angle, 1e-6f);

    // While play is paused the snap value reads as 0 although the toggle is still on. A step of 0
    // leaves a position as it is, so 1.74 comes back unchanged without SnapPosition having to
    // fail.
    edit.play.paused = true;
    EXPECT_EQ(0.0f, module.GetSnapValue());
    x = 1.74f;
    module.SnapPosition(&x);
    EXPECT_FLOAT_EQ(1.74f, x);
    edit.play.paused = false;

    // Snapping off still cuts angles to whole degrees.
    edit.controls.snapping = false;
    angle = 0.5f;
    module.SnapAngle(&angle);
    EXPECT_NEAR(28.0 * 3.1415927 / 180.0, angle, 1e-6);

    // A module without a frame answers -1 here, while one that has a frame but no edit host
    // answers 0 to the same questions. Callers that tell the two apart depend on this difference.
    CTxMainEditorModule noFrame(nullptr, nullptr);
    EXPECT_EQ(-1.0f, noFrame.GetSnapValue());
    EXPECT_EQ(-1, noFrame.GetEditorMode());
}

// There is one text field for two scales, and the toggle decides which of them it belongs to. The
// getter of the mode in use reads the text, 2.5, and the other gives the value kept for it, so
// switching back and forth does not lose a scale.
TEST_F(EditModuleTest, TheTextureGettersFollowTheToggle)
{
    edit.controls.textureScaleText = "2.5";
    edit.controls.keptFixedScale = 4.0f;
    edit.controls.keptSizeScale = 8.0f;
    edit.controls.textureSizeRelative = false;
    EXPECT_EQ(1, module.GetTextureMappingMode());
    EXPECT_FLOAT_EQ(2.5f, module.GetTextureFixedScale());
    EXPECT_FLOAT_EQ(8.0f, module.GetTextureSizeScale());
    edit.controls.textureSizeRelative = true;
    EXPECT_EQ(0, module.GetTextureMappingMode());
    EXPECT_FLOAT_EQ(4.0f, module.GetTextureFixedScale());
    EXPECT_FLOAT_EQ(2.5f, module.GetTextureSizeScale());
}

// Each question has a fixed answer when the view has no camera: -1 for the plane calls, 0 or null
// for the others. Values passed by address must stay as they were, which is why they start at 3
// and 9 and are read again afterwards.
TEST_F(EditModuleTest, TheViewWithoutACameraAnswersItsMissingValues)
{
    float a = 3.0f;
    float b = 3.0f;
    float c = 3.0f;
    float d = 3.0f;
    EXPECT_EQ(-1, module.GetHelperPlane(&a, &b, &c, &d));
    EXPECT_EQ(3.0f, a);
    EXPECT_EQ(-1, module.SetHelperPlane(0, 1, 0, 0));
    EXPECT_EQ(0, module.IsCursorInView());
    EXPECT_EQ(nullptr, module.GetModelViewMatrix());
    EXPECT_EQ(nullptr, module.GetProjectionViewMatrix());
    EXPECT_EQ(0.0f, module.GetNearPlane());
    EXPECT_EQ(0, module.SetCursorViewportPos(VDouble{1, 1}));
    const VTriple up = module.GetCameraUp();
    EXPECT_EQ(0.0f, up.x + up.y + up.z);
    float record[kHitRecordFloats] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(nullptr, module.FindClosestObject(0.5f, 0.5f, record, ~0u));
    EXPECT_EQ(9.0f, record[0]);
}

// The calls are compared as a list, so order counts as well as presence. The two answers of 1 come
// from the controller, which shows that the module passes them on instead of making up its own.
TEST_F(EditModuleTest, PlayOperationsForwardAndCameraTestsNeedTwoPoints)
{
    module.PlaySimulation();
    module.PauseSimulation();
    module.StepForward();
    module.StepBackward();
    EXPECT_EQ(1, module.FastForward());
    EXPECT_EQ(1, module.StopSimulation());
    module.TestPlayInGame();
    EXPECT_EQ((std::vector<std::string>{"play", "pause", "forward", "back", "fast forward", "stop", "in game"}),
              edit.play.calls);

    edit.play.calls.clear();
    // Each of the two camera tests shows its message before giving up, so an answer has to be
    // queued for each. The controller must not be reached at all when there are too few points,
    // which the empty list at the end confirms.
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    module.TestFlyBy();
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ("You must have at least two fly-by points to perform this test.", Messages().back().text);
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    module.TestChase();
    EXPECT_EQ("You must have at least two chase points to perform this test.", Messages().back().text);
    EXPECT_TRUE(edit.play.calls.empty());
}

// A dragged platform takes the cord points hanging on it: wire points as the frame's switch says,
// pulley points always; a point hanging elsewhere stays.
TEST_F(EditModuleTest, ADraggedPlatformTakesItsWirePointsAsSwitchedAndItsPulleyPointsAlways)
{
    CTxWorldObject* platform = AddBox("Platform");
    CTxWorldObject* other = AddBox("Other");
    // The second argument is the object the wire point hangs on. The pulley point is made without
    // one, so it is attached to the platform by hand further down.
    CTxCordCtrlPoint* wire = module.AddWireCtrlPoint(0, platform, kIdentity);
    CTxCordCtrlPoint* elsewhere = module.AddWireCtrlPoint(0, other, kIdentity);
    CTxCordCtrlPoint* pulley = module.AddPulleyCtrlPoint();
    ASSERT_NE(nullptr, wire);
    ASSERT_NE(nullptr, elsewhere);
    ASSERT_NE(nullptr, pulley);
    pulley->SetParentObject(platform);
    Level()->UnselectAll();
    // Only the platform is selected. A point found among the dragged objects can therefore have
    // come there only through its parent and not through the selection.
    platform->Select(1);

    const struct
    {
        bool moveWirePoints;
        bool wireDragged;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases)
    {
        // SetDragMode is called directly with the fixture's context here, so the switch is set on
        // that one; the module's copy in edit.context plays no part.
        context.moveWirePointsWithPlatforms = c.moveWirePoints;
        editor::SetDragMode(context, true, nullptr);
        ASSERT_TRUE(state.IsDragging());
        const std::vector<CTxWorldObject*>& dragged = state.GetDragged();
        const auto holds = [&](CTxWorldObject* object) {
            return std::find(dragged.begin(), dragged.end(), object) != dragged.end();
        };
        EXPECT_TRUE(holds(platform));
        EXPECT_TRUE(holds(pulley)) << c.moveWirePoints;
        EXPECT_EQ(c.wireDragged, holds(wire)) << c.moveWirePoints;
        EXPECT_FALSE(holds(elsewhere)) << c.moveWirePoints;
        EXPECT_EQ(!c.wireDragged, wire->GetVisible()) << "only the dragged are hidden";
        // Ending the drag within the loop gives the second case an empty state to start from and
        // shows that points taken along are made visible again together with the platform.
        editor::SetDragMode(context, false, nullptr);
        EXPECT_TRUE(wire->GetVisible());
        EXPECT_TRUE(pulley->GetVisible());
    }
}

TEST_F(EditModuleTest, ThePulleyAlignmentIsTwoTransformSteps)
{
    CTxCordCtrlPoint* point = module.AddPulleyCtrlPoint();
    ASSERT_NE(nullptr, point);
    CTxWorldObject* box = AddBox("Wheel");
    const int undo = doc->GetUndoCount();
    module.AlignPulleyCtrlPoint(point, box);
    EXPECT_EQ("Transform", doc->GetUndoName());
    // Turning and placing the point account for up to two steps, and the count expected depends on
    // whether the point has a parent once the call is over: two with one, a single step without.
    EXPECT_EQ(undo + (point->GetParentObject() != nullptr ? 2 : 1), doc->GetUndoCount());
}

// ---- the domino picture, the sky and the content tools ----

namespace
{
// Lines joined the way the stored scripts join them: CR LF between lines, each line of the
// picture handler ending in one blank.
std::string JoinLines(const std::vector<std::string>& lines, const std::string& ending)
{
    std::string text;
    // Every line gets the ending, the last one included, but the line break goes only between
    // lines. {"a", "b"} with a blank as ending gives "a \r\nb ", with no break at the end.
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += lines[i] + ending + (i + 1 < lines.size() ? "\r\n" : "");
    return text;
}

std::string ScriptOf(CTxWorldObject& object)
{
    for (std::int32_t i = 0; i < object.GetLuaScriptCount(); ++i)
        if (std::string(object.GetLuaScript(i)->GetName()) == "Script1")
            return object.GetLuaScript(i)->GetContent().GetString();
    return "<none>";
}

// Returns -1 when the property is missing. The values the tests expect are positive, so an absent
// property fails the comparison instead of passing as 0 or stopping the test on a null pointer.
float FloatProperty(CTxWorldObject& object, const char* name)
{
    CTxVariant* value = object.GetProperty(name);
    return value != nullptr ? value->GetFloat() : -1.0f;
}
} // namespace

// Each row becomes one object, whatever its width, so three rows of two give three objects and not
// six. They are created in one transaction, and the undo count rises by one only.
TEST_F(EditTest, APictureOfThreeRowsOfTwoIsThreeObjectsUndoneAsOne)
{
    RecordSomething();
    const int undo = doc->GetUndoCount();
    const std::vector<CTxWorldObject*> made = AddDominoPicture(context, 3, 2, nullptr, kIdentity);
    ASSERT_EQ(3u, made.size());
    EXPECT_EQ("Create Domino Picture", doc->GetUndoName());
    EXPECT_EQ(undo + 1, doc->GetUndoCount());

    // The stored script is compared as a whole, with its tabs, the blank at the end of each line
    // and the CR LF breaks. A change to the handler text, even in spacing, has to be made here as
    // well.
    const std::string handler =
        JoinLines({"function OnCollide(world_object, other_object)",
                   "\tif (other_object:IsDomino() ~= 0 or other_object:GetProperty(\"IsPicture\") ~= 0) then",
                   "\t\tlocal IsFalling = world_object:GetProperty(\"IsFalling\", 0);",
                   "\t\tif (IsFalling == 0) then",
                   "\t\t\tlocal x,y,z = world_object:GetCenter();",
                   "\t\t\tlocal vx,vy,vz = world_object:GetForwardDirection();",
                   "\t\t\tlocal m = 70.0;",
                   "\t\t\tworld_object:SetProperty(\"IsFalling\", 1);",
                   "\t\t\t-- Set the impulse to 70 but it doesn't really matter what the direction is because",
                   "\t\t\t-- the Tumblix engine will see it's a picture and force it to always fall forward",
                   "\t\t\tworld_object:ApplyImpulse(x,y + (5.01 / 3.0), z, vx * m, vy * m, vz * m);",
                   "\t\telse",
                   "\t\t\tlocal v = world_object:GetVelocityMagnitude() + world_object:GetOmegaMagnitude();",
                   "\t\t\tif (v < 4.5) then",
                   "\t\t\t\tworld_object:PhysicsDisable();",
                   "\t\t\tend",
                   "\t\tend",
                   "\t\treturn TX_DO_NOTHING;",
                   "\telse",
                   "\t\treturn TX_DEFAULT;",
                   "\tend",
                   "end"},
                  " ");
    for (CTxWorldObject* object : made)
    {
        // Only the first 13 characters are compared, the length of "DominoPicture", which leaves
        // room for whatever ending tells the three objects apart.
        EXPECT_EQ(0, std::strncmp("DominoPicture", object->GetName(), 13)) << object->GetName();
        EXPECT_EQ(handler, ScriptOf(*object));
        EXPECT_EQ(1, object->GetLuaScriptCount());
        EXPECT_FLOAT_EQ(0.008f, FloatProperty(*object, "Mass"));
        EXPECT_FLOAT_EQ(5.01f, FloatProperty(*object, "Iyy"));
        EXPECT_FLOAT_EQ(2.51f, FloatProperty(*object, "Izz"));
        EXPECT_EQ(1, object->GetPhysicsVolumeCount());
    }
    // Rows stand 4.2585 apart along x.
    EXPECT_NEAR(4.2585f, made[1]->GetCenter().x - made[0]->GetCenter().x, 1e-3f);

    // Back at the count from before the picture, which is the one throwaway step. The picture
    // leaves as a whole, and the earlier history is not touched.
    doc->Undo();
    EXPECT_EQ(undo, doc->GetUndoCount());
    EXPECT_EQ(nullptr, Level()->GetObject("DominoPicture", nullptr, kEditorNamedKinds));
}

// No choice at all, 0 and 6 each make nothing, and the loop uses up one of these answers per call.
// The last undo name is still that of the throwaway step, so a refused choice neither records nor
// empties.
TEST_F(EditTest, TheSkyPickersChoiceNamesTheSkyAndAnythingElseMakesNothing)
{
    RecordSomething();
    dialogs.skyAnswers = {std::nullopt, 0, 6};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(nullptr, AddSky(context, nullptr));
    EXPECT_EQ(1, doc->GetUndoCount());
    EXPECT_EQ("Property Change", doc->GetUndoName());

    // Choices count from 1 while the table counts from 0, so 2 stands for kSkyMaterials[1],
    // "MOON.JPG". No pack is given here, and the sky is made all the same.
    dialogs.skyAnswers = {2};
    CTxWorldObject* sky = AddSky(context, nullptr);
    ASSERT_NE(nullptr, sky);
    EXPECT_STREQ("Sky", sky->GetName());
    EXPECT_EQ("Create 'Sky'", doc->GetUndoName());
    auto* sphere = dynamic_cast<CTxSphere*>(sky);
    ASSERT_NE(nullptr, sphere);
    EXPECT_FLOAT_EQ(1000.0f, sphere->GetRadius());
    EXPECT_EQ(20u, sphere->GetIterations());
    // The two handlers are stored differently: the lines of the first end in a blank, those of the
    // second do not. JoinLines puts no break at the end, so the "\r\n\r\n" between them makes
    // exactly one empty line.
    const std::string turning =
        JoinLines({"function OnSimulationBegin(world_object)", "\tworld_object:SetExecuteActionLoopFlag(1);", "end"},
                  " ") +
        "\r\n\r\n" +
        JoinLines({"function OnAction(world_object, dt)", "\tlocal m = { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1 };",
                   "\tMatBuildByRotation(0,1,0, dt * 0.01, m);", "\tworld_object:Transform(m,0);", "end"},
                  "");
    EXPECT_EQ(turning, ScriptOf(*sky));
    EXPECT_STREQ("MOON.JPG", kSkyMaterials[1]);
}

TEST(EditPartitionSplit, SplitsAtTheWholeTriangleNearestTheMiddle)
{
    // Half the triangles, rounded down, times three, counted from the start index: nine give 4 * 3
    // = 12, and ten from index 30 give 30 + 5 * 3 = 45. The result is a place in the whole index
    // list, not one relative to start, and 0 means that the partition is not split.
    const struct
    {
        std::uint32_t start, end, faces, expected;
    } cases[] = {
        {0, 27, 9, 12},   // nine triangles: after four
        {0, 6, 2, 0},     // two triangles stay whole
        {30, 60, 10, 45}, // ten from index 30: after five
        {0, 9, 2, 0},     // two faces are never split
        {0, 12, 4, 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, PartitionSplitIndex(c.start, c.end, c.faces)) << c.start << ".." << c.end;
}

namespace
{
// A record: size (whole record), tag, name, type, data.
std::vector<std::uint8_t> Record(std::uint32_t tag, std::uint8_t type, const std::vector<std::uint8_t>& data)
{
    // The size counts the header too: 4 for itself, 4 for the tag, 1 for the zero that ends an
    // empty name and 1 for the type, so 10 plus the data. The data of a record thus begins at byte
    // 10, which the damage test relies on.
    const std::uint32_t size = static_cast<std::uint32_t>(4 + 4 + 1 + 1 + data.size());
    std::vector<std::uint8_t> bytes(8);
    std::memcpy(bytes.data(), &size, 4);
    std::memcpy(bytes.data() + 4, &tag, 4);
    bytes.push_back(0);
    bytes.push_back(type);
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

// Sixteen equal bytes of data behind the ten of the header, 26 in all. The fill byte is what the
// tests use to tell one material from another.
std::vector<std::uint8_t> GuidRecord(std::uint8_t fill)
{
    constexpr std::uint8_t kBinary = 11;
    return Record(0x8000012Au, kBinary, std::vector<std::uint8_t>(16, fill));
}

// Filling every byte with the same value makes the result independent of the byte order of the
// GUID's fields, so it equals the raw bytes written by GuidRecord.
zelGUID Guid(std::uint8_t fill)
{
    zelGUID guid{};
    std::memset(&guid, fill, sizeof(guid));
    return guid;
}
} // namespace

// Four files stand for four cases: a sound one with a material at the top and one two records
// deep, a cut one, one with a false size, and one with another ending. The walk is expected to
// keep what it has found, go on to the next file and pass over the .txt.
TEST_F(EditTest, MaterialsUsedInNestedRecordsOfAnyLevelFileAreFoundAndDamageEndsTheWalk)
{
    constexpr std::uint8_t kNested = 7;
    std::vector<std::uint8_t> inner = GuidRecord(0x22);
    std::vector<std::uint8_t> deep = Record(0x80000100u, kNested, Record(0x80000101u, kNested, inner));
    std::vector<std::uint8_t> file = GuidRecord(0x11);
    file.insert(file.end(), deep.begin(), deep.end());
    WriteFile(m_root / "a.set", std::string(file.begin(), file.end()));

    // A cut file keeps what came before the cut; a record claiming more than its parent holds ends
    // the walk there.
    std::vector<std::uint8_t> cut = GuidRecord(0x33);
    std::vector<std::uint8_t> tail = GuidRecord(0x44);
    // The second record claims 26 bytes, but only 12 of them are written: its header and two bytes
    // of the GUID. 0x33 before it must be found, and 0x44 must not be pieced together from what is
    // left.
    cut.insert(cut.end(), tail.begin(), tail.begin() + 12);
    WriteFile(m_root / "b.set", std::string(cut.begin(), cut.end()));
    std::vector<std::uint8_t> lying = Record(0x80000100u, kNested, GuidRecord(0x55));
    const std::uint32_t tooBig = 4096;
    // Byte 10 is where the data of the outer record begins, which is the size field of the record
    // inside it. That one now claims 4096 bytes although its parent holds 26.
    std::memcpy(lying.data() + 10, &tooBig, 4);
    WriteFile(m_root / "c.set", std::string(lying.begin(), lying.end()));
    const std::vector<std::uint8_t> other = GuidRecord(0x66);
    WriteFile(m_root / "d.txt", std::string(other.begin(), other.end()));

    std::set<zelGUID> used;
    CollectFolderMaterials(m_root.string(), used);
    EXPECT_EQ(1u, used.count(Guid(0x11)));
    EXPECT_EQ(1u, used.count(Guid(0x22)));
    EXPECT_EQ(1u, used.count(Guid(0x33)));
    EXPECT_EQ(0u, used.count(Guid(0x44)));
    EXPECT_EQ(0u, used.count(Guid(0x66)));
}

// Emptying the history and marking the document happen even when no partition changes. A modified
// document is therefore no proof that a material was really replaced.
TEST_F(EditTest, AssigningAMaterialEveryPartitionHasChangesNothingAndEmptiesTheHistory)
{
    RecordSomething();
    CTxWorldObject* box = AddBox("Plain");
    SetObjectMaterial(context, box, nullptr);
    EXPECT_EQ(0, doc->GetUndoCount());
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(EditTest, UnusedMaterialsGoWhileOnesNamedInNestedLevelRecordsStay)
{
    CTxContentPack pack;
    pack.AddMaterialCategory("Stone");
    const struct
    {
        const char* name;
        std::uint8_t fill;
        const char* category;
    } materials[] = {{"Loose", 0x71, ""}, {"Used", 0x72, "Stone"}, {"Spare", 0x73, "Stone"}};
    // The three cover the cases that matter: unused without a category, used by a level, and
    // unused in a category. Removal has to look at the uncategorised materials as well as through
    // the categories.
    for (const auto& m : materials)
    {
        CTxMaterial material;
        const unsigned char bits[16] = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
        CTxTexture* texture = material.CreateTexture(2, 2, 32, bits);
        material.SetTexture(0, texture);
        texture->Release();
        CZelVMaterial* data = material.GetInternalData();
        data->SetName(m.name);
        data->SetGUID(Guid(m.fill));
        data->SetCategory(CZelString(m.category));
        // The CTxMaterial is a local that ends with this pass of the loop, so the data needs a
        // reference of its own to live on in the pack.
        data->AddRef();
        pack.AddMaterial(data);
    }
    const fs::path folder = m_root / "levels";
    fs::create_directories(folder);
    const std::vector<std::uint8_t> level = Record(0x80000100u, 7, Record(0x80000101u, 7, GuidRecord(0x72)));
    WriteFile(folder / "one.set", std::string(level.begin(), level.end()));

    // Mode 1 is level editing and mode 2 machine-template editing. The first call must leave the
    // pack as it is, so that the second finds all three materials there to judge.
    context.editorMode = 1;
    RemoveUnusedMaterials(context, &pack, folder.string());
    EXPECT_TRUE(pack.HasMaterial(Guid(0x71))) << "only in machine-template editing";

    context.editorMode = 2;
    RecordSomething();
    RemoveUnusedMaterials(context, &pack, folder.string());
    EXPECT_FALSE(pack.HasMaterial(Guid(0x71)));
    EXPECT_TRUE(pack.HasMaterial(Guid(0x72)));
    EXPECT_FALSE(pack.HasMaterial(Guid(0x73)));
    // Removing materials neither records a step nor empties the history. Undo therefore does not
    // bring them back; it takes back the step from before.
    EXPECT_EQ(1, doc->GetUndoCount());
}

// Cords go by the set alone. Without a document they are still made, while a checkpoint in the
// same position is refused; there is no step, no emptied history and no word to the frame. Only a
// missing set stops them.
TEST_F(EditModuleTest, CordsAreAddedWithoutADocumentAndRecordNothing)
{
    RecordSomething();
    edit.context.doc = nullptr;
    host.changes.clear();
    // The first argument, 1, is what gives the point its "Terminal" property; the second point is
    // made with 0 and goes without. Both ask for the same name, and the second one has to come out
    // with a different one.
    CTxCordCtrlPoint* a = module.AddWireCtrlPoint(1, Domino(1), kIdentity);
    CTxCordCtrlPoint* b = module.AddWireCtrlPoint(0, nullptr, kIdentity);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_STREQ("WireCtrlPt", a->GetName());
    EXPECT_STRNE(a->GetName(), b->GetName());
    EXPECT_EQ(Domino(1), a->GetParentObject());
    EXPECT_NE(nullptr, a->GetProperty("Terminal"));
    EXPECT_EQ(nullptr, b->GetProperty("Terminal"));
    CTxCordSegment* wire = module.AddWireSegment(a, b);
    ASSERT_NE(nullptr, wire);
    EXPECT_STREQ("WireSegment", wire->GetName());
    // The points are passed the other way round on purpose: a wire has no direction, so b to a
    // counts as the same pair as a to b.
    EXPECT_EQ(nullptr, module.AddWireSegment(b, a)) << "the pair is joined already";
    // A pulley rope may still join the same points: the kinds are apart.
    EXPECT_NE(nullptr, module.AddPulleyRopeSegment(a, b));
    EXPECT_EQ(1, doc->GetUndoCount());
    EXPECT_TRUE(host.changes.empty());

    edit.context.set = nullptr;
    EXPECT_EQ(nullptr, module.AddWireCtrlPoint(0, nullptr, kIdentity));
    EXPECT_EQ(nullptr, module.AddPulleyCtrlPoint());
}

namespace
{
// A view whose pick hits the given object with the given face.
class HittingView : public CMissingEditView
{
public:
    CTxWorldObject* PickClosest(CTxBasicDominoSet*, float, float, std::uint32_t, PickFace& out,
                                float& distance) override
    {
        // The face and distance are written even when hit is null. The module must go by the
        // returned object and not by what it finds in the out values, or a miss would put 12 into
        // the record.
        out = face;
        distance = 12.0f;
        return hit;
    }
    CTxWorldObject* hit = nullptr;
    PickFace face;
};

// The module asks only whether it has a main view before it lets a pick through, so harmless
// answers are enough here.
class FakeMainView : public IEditorViewHost
{
public:
    std::uint32_t StartTimer(std::uint32_t id, std::uint32_t) override { return id; }
    int StopTimer(std::uint32_t) override { return 1; }
    void RedrawNow() override {}
};
} // namespace

TEST_F(EditModuleTest, APickFillsTheHitRecordOnlyOnAHitWithAFaceInsideItsVertices)
{
    HittingView hitting;
    FakeMainView mainView;
    edit.context.view = &hitting;
    float record[kHitRecordFloats] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    hitting.hit = Domino(1);
    // Three positions and no index list make one triangle. The second corner is (1, 0, 0), so
    // record[3], its x, becomes 1, and the last float takes the view's distance of 12.
    hitting.face.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    EXPECT_EQ(nullptr, module.FindClosestObject(0, 0, record, ~0u)) << "no main view yet";
    module.SetMainView(&mainView);
    EXPECT_EQ(Domino(1), module.FindClosestObject(0, 0, record, ~0u));
    EXPECT_EQ(1.0f, record[3]);
    EXPECT_EQ(12.0f, record[9]);

    for (float& value : record)
        value = 9.0f;
    // Index 5 lies past the three positions. The object is still returned, since it was hit, but
    // the record keeps its nines: a returned object alone does not tell a caller that the record
    // was filled.
    hitting.face.indices = {0, 1, 5};
    EXPECT_EQ(Domino(1), module.FindClosestObject(0, 0, record, ~0u));
    EXPECT_EQ(9.0f, record[0]);
    hitting.hit = nullptr;
    hitting.face.indices.clear();
    EXPECT_EQ(nullptr, module.FindClosestObject(0, 0, record, ~0u));
    EXPECT_EQ(9.0f, record[9]);
    // mainView is a local of this test, while the module belongs to the fixture and lives longer,
    // so its pointer has to be taken back before the test ends.
    module.SetMainView(nullptr);
}

TEST_F(EditTest, AnsweringNoToTheMergeQuestionChangesNothing)
{
    CTxWorldObject* a = AddBox("Left");
    CTxWorldObject* b = AddBox("Right");
    a->Select(1);
    b->Select(1);
    StoreFocusObject(a);
    RecordSomething();
    // Stored again after the throwaway step so that the merge surely starts from the first box,
    // whatever recording did to the focus.
    StoreFocusObject(a);
    const int undo = doc->GetUndoCount();
    m_ui->QueueMessageAnswer(EMsgAnswer::No);
    MergeSelectedObjects(context);
    ASSERT_FALSE(Messages().empty());
    // find returning 0 means that the message begins with this sentence; what follows it is left
    // open. The blank line after it is part of what is compared.
    EXPECT_EQ(0u, Messages().back().text.find("You have chosen to merge selected world objects.\n\n"));
    EXPECT_EQ(EMsgButtons::YesNo, Messages().back().style.buttons);
    EXPECT_EQ(EMsgIcon::Question, Messages().back().style.icon);
    EXPECT_EQ(undo, doc->GetUndoCount());
    EXPECT_NE(nullptr, Level()->GetObject("Right", nullptr, kEditorNamedKinds));
    EXPECT_TRUE(b->IsSelected());
}

// A step is recorded and the modified flag cleared before every tool, so each of the five has to
// empty the history and set the flag by its own doing and cannot pass on the effect of the one
// before.
TEST_F(EditTest, MeshToolsEmptyTheHistoryAndMarkTheDocumentModified)
{
    CTxWorldObject* box = AddBox("Slab");
    box->Select(1);
    const EMeshTool tools[] = {EMeshTool::ExpandVertexLists, EMeshTool::CollapseVertexLists,
                               EMeshTool::SmoothNormalsAverage, EMeshTool::FlattenNormals, EMeshTool::OptimizeFacesOn};
    for (EMeshTool tool : tools)
    {
        RecordSomething();
        doc->SetModified(false);
        ApplyMeshTool(context, tool);
        EXPECT_EQ(0, doc->GetUndoCount());
        EXPECT_TRUE(doc->IsModified());
    }
    // Left behind by OptimizeFacesOn, the last of the tools: unlike the others it is judged here
    // by a property on the selected object.
    ASSERT_NE(nullptr, box->GetProperty("OptimizeFaces"));
    EXPECT_NE(0, box->GetProperty("OptimizeFaces")->GetBool());
    RecordSomething();
    SplitMeshPartitions(context);
    EXPECT_EQ(0, doc->GetUndoCount());
}

// A material dropped on one half of a split mesh lands on that half alone.
TEST_F(EditTest, AMaterialOnOneHalfOfASplitMeshLeavesTheOtherHalfAsItWas)
{
    CTxVideoModule* video = headless->video;
    void* model = video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr);
    ASSERT_NE(nullptr, model);
    // A zigzag strip of four quads along x, each two triangles and no two in one plane: one
    // partition of eight triangles.
    std::vector<TXVtx3> corners;
    // The ten corners are five pairs, one at y = 0 and one at y = 1 for each whole x. z is (i / 2)
    // % 2, so it runs 0, 1, 0, 1, 0 from pair to pair: corner 2 is (1, 0, 1) and corner 4 is (2,
    // 0, 0).
    for (int i = 0; i < 10; ++i)
        corners.push_back({VTriple{static_cast<float>(i / 2), static_cast<float>(i % 2), static_cast<float>(i / 2 % 2)},
                           {0, 0, 1},
                           0,
                           0,
                           {1, 1, 1, 1}});
    std::vector<unsigned short> indices;
    for (unsigned short q = 0; q < 4; ++q)
    {
        // Quad q uses corners 2q to 2q + 3 and shares two of them with the next. For q = 1 the
        // triangles are 2, 4, 3 and 3, 4, 5. Four quads give 24 indices. The casts are needed
        // because the sums are int and a braced list allows no narrowing.
        const unsigned short a = static_cast<unsigned short>(2 * q);
        indices.insert(indices.end(), {a, static_cast<unsigned short>(a + 2), static_cast<unsigned short>(a + 1),
                                       static_cast<unsigned short>(a + 1), static_cast<unsigned short>(a + 2),
                                       static_cast<unsigned short>(a + 3)});
    }
    video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, static_cast<std::uint32_t>(corners.size()), corners.data(),
                                   static_cast<std::uint32_t>(indices.size()), indices.data(), "Strip", nullptr);
    auto* strip = new CTxWorldObject();
    strip->SetName("Strip");
    strip->SetModel(static_cast<CZelVModel*>(model), 1);
    Level()->AddWorldObject(strip, 0);
    strip->Release();
    strip->Select(1);
    SplitMeshPartitions(context);
    // The part is found by the name given when the polygon was attached. The count of two is
    // asserted before the halves are fetched, as there would be no partition 1 to ask for
    // otherwise.
    CZelVSubdivisionInfo* part = static_cast<CZelVModel*>(model)->GetSubdivision("Strip");
    ASSERT_NE(nullptr, part);
    ASSERT_EQ(2u, part->GetPartitionCount());
    CZelVVtx3List_Partition* dropped = part->GetPartition(0);
    CZelVVtx3List_Partition* other = part->GetPartition(1);

    CZelVMaterial* granite =
        headless->engine->CreateMaterial("Granite", zelVideoNamespace::ZEL_MATERIAL_NONE, nullptr, 0, 0, nullptr);
    ASSERT_NE(nullptr, granite);
    SetPartitionMaterial(context, strip, 0, granite);

    ASSERT_EQ(2u, part->GetPartitionCount());
    // A partition has its material by way of its vertex list and that list's state node, and
    // either may be missing. Both cases count as no material and give null.
    const auto materialOf = [](CZelVVtx3List_Partition* partition) {
        CZelVVtx3List* list = partition->GetVtx3List();
        return list != nullptr && list->GetStateNode() != nullptr ? list->GetStateNode()->GetMaterial() : nullptr;
    };
    EXPECT_EQ(granite, materialOf(dropped));
    EXPECT_EQ(nullptr, materialOf(other)) << "the other half keeps its material";
    // Since the material hangs on the vertex list, two halves sharing one list would both turn to
    // granite. Assigning to one half therefore has to end with a list for each.
    EXPECT_NE(dropped->GetVtx3List(), other->GetVtx3List());
    granite->Release();
}

// In level editing the pack is the standard one from the host, and no template can be added, so
// the host is told of none. Taking the document away turns the pack into null and the mode from 1
// into 0, though the host still has its standard pack.
TEST_F(EditModuleTest, TheActiveContentPackIsTheStandardOneInLevelEditingAndNoneWithoutADocument)
{
    CTxMachineTemplateSet standard("Standard");
    edit.standard = &standard;
    EXPECT_EQ(&standard, module.GetActiveContentPack());
    EXPECT_EQ(nullptr, module.GetMachineTemplate("Ramp"));
    EXPECT_EQ(1, module.GetEditorMode());
    EXPECT_EQ(nullptr, module.AddMachineTemplate("Ramp", nullptr)) << "a level holds no templates";
    EXPECT_TRUE(edit.added.empty());
    edit.context.doc = nullptr;
    EXPECT_EQ(nullptr, module.GetActiveContentPack());
    EXPECT_EQ(nullptr, module.GetMachineTemplate("Ramp"));
    EXPECT_EQ(0, module.GetEditorMode());
}

TEST_F(EditTest, AColladaExportNoWriterTakesSaysSoAndLeavesNoFile)
{
    // Gives the level something with a model to export. The step is recorded afterwards, and the
    // count read then shows that neither the failed nor the successful export touches the history.
    ASSERT_EQ(3u, AddDominoPicture(context, 3, 1, nullptr, kIdentity).size());
    RecordSomething();
    const int undo = doc->GetUndoCount();
    const fs::path collada = m_root / "level.dae";
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    // A failure has three signs that belong together: the answer is false, no file stays behind,
    // and the message names the file. The VRML export of the same level then succeeds, so the
    // failure is a matter of the format and not of the content.
    EXPECT_FALSE(ExportLevelModelCollada(context, headless->engine, collada.string()));
    EXPECT_FALSE(fs::exists(collada));
    ASSERT_FALSE(Messages().empty());
    EXPECT_NE(std::string::npos, Messages().back().text.find("level.dae"));

    const fs::path vrml = m_root / "level.wrl";
    EXPECT_TRUE(ExportLevelModelVrml(context, headless->engine, vrml.string()));
    EXPECT_TRUE(fs::exists(vrml));
    EXPECT_EQ(undo, doc->GetUndoCount());
}

TEST_F(EditTest, AGroupsPlaceholderScriptIsStoredEmptyAndCheckpointsCentreWithoutHistory)
{
    CTxWorldObjectGroup* group = Level()->GetGroup(9);
    ASSERT_NE(nullptr, group);
    // Groups follow the same rule as objects: the placeholder of the script editor counts as no
    // text and is stored as an empty script. The script itself does exist until the scripts are
    // cleared.
    SetGroupLuaScript(context, group, "Script1", GetEmptyScriptText());
    ASSERT_EQ(1, group->GetLuaScriptCount());
    EXPECT_STREQ("", group->GetLuaScript(0)->GetContent().GetString());
    ClearGroupLuaScripts(context, group);
    EXPECT_EQ(0, group->GetLuaScriptCount());

    CTxWorldObject* checkpoint = editor::AddCheckpoint(context, kIdentity);
    ASSERT_NE(nullptr, checkpoint);
    // Recorded only after the checkpoint is made, because adding one empties the history itself.
    // In the other order the 0 below would say nothing about CenterCheckpoint.
    RecordSomething();
    CenterCheckpoint(context, checkpoint);
    EXPECT_EQ(0, doc->GetUndoCount());
}

TEST_F(EditTest, ImportingALevelFileMergesItsDominoesAndEmptiesTheHistory)
{
    const fs::path path = m_root / "other.set";
    {
        // The second document gets a host of its own, so its changes do not mix with those checked
        // in host.changes. The block destroys it before the import, which leaves the file as the
        // only source of the three dominoes.
        FakeDocumentHost otherHost;
        CEditorDoc other(&otherHost);
        ASSERT_TRUE(other.NewLevel());
        for (int i = 0; i < 3; ++i)
            ASSERT_NE(nullptr, AddBoxDomino(*other.GetLevel(), 40.0f + 3.0f * static_cast<float>(i)));
        const std::vector<std::uint8_t> bytes = other.SaveToBytes();
        ASSERT_FALSE(bytes.empty());
        WriteFile(path, std::string(bytes.begin(), bytes.end()));
    }
    RecordSomething();
    const ZELDWORD before = Level()->GetDominoCount();
    host.changes.clear();
    editor::ImportDominoSet(context, path.string(), nullptr);
    EXPECT_EQ(before + 3, Level()->GetDominoCount());
    EXPECT_EQ(0, doc->GetUndoCount());
    ASSERT_FALSE(host.changes.empty());
    EXPECT_EQ(kChangedAdded, host.changes.back().flags);
}

// Groups 12 and 13 both have a name, but only 12 has a member. "Full" is refused and asked again,
// while "Empty" is accepted, since a group without members does not hold on to its name.
TEST_F(EditTest, GroupRenamesRefuseOnlyNamesOfGroupsWithMembers)
{
    CTxWorldObjectGroup* mine = Level()->GetGroup(11);
    CTxWorldObjectGroup* full = Level()->GetGroup(12);
    CTxWorldObjectGroup* empty = Level()->GetGroup(13);
    mine->SetName("Mine");
    full->SetName("Full");
    empty->SetName("Empty");
    Domino(1)->SetGroup(mine, 1);
    Domino(2)->SetGroup(full, 1);
    StoreFocusObject(Domino(1));
    m_ui->QueuePromptAnswer("Full");
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    m_ui->QueuePromptAnswer("Empty");
    editor::RenameContextGroup(context);
    const auto calls = Messages();
    ASSERT_EQ(3u, calls.size());
    EXPECT_EQ("Choose a new name for the group", calls[0].text);
    EXPECT_EQ("This name is in use. Please try another name.", calls[1].text);
    // The set's unique-name rule decides the final name.
    EXPECT_STRNE("Mine", mine->GetName());
    EXPECT_EQ(0, std::strncmp("Empty", mine->GetName(), 5)) << mine->GetName();
}

// Passing a group puts the selected dominoes into it and passing null takes them out again. Domino
// 2 is not selected and keeps no group, and the step recorded before is gone after the first call.
TEST_F(EditTest, GroupingTheSelectionEmptiesTheHistory)
{
    CTxWorldObjectGroup* group = Level()->GetGroup(21);
    Domino(1)->Select(1);
    Domino(3)->Select(1);
    RecordSomething();
    editor::AssignSelectionToGroup(context, group);
    EXPECT_EQ(group, Domino(1)->GetGroup());
    EXPECT_EQ(group, Domino(3)->GetGroup());
    EXPECT_EQ(nullptr, Domino(2)->GetGroup());
    EXPECT_EQ(0, doc->GetUndoCount());
    editor::AssignSelectionToGroup(context, nullptr);
    EXPECT_EQ(nullptr, Domino(1)->GetGroup());
}

TEST_F(EditTest, SelectingAKindOrARequestReplacesTheSelection)
{
    CTxWorldObject* box = AddBox("Ramp");
    box->Select(1);
    StoreFocusObject(box);
    // The box is selected and has the focus before. Choosing a kind replaces the selection, so the
    // box drops out and the focus is cleared with it instead of staying on an unselected object.
    editor::SelectKind(context, kDominoKind);
    EXPECT_FALSE(box->IsSelected());
    EXPECT_EQ(4u, Selected().size());
    EXPECT_EQ(nullptr, GetFocusObject());

    SelectionRequest request;
    request.clearFirst = true;
    request.objects[box] = 1;
    request.objects[Domino(2)] = 1;
    request.focus = box;
    editor::ApplySelection(context, request);
    EXPECT_EQ(2u, Selected().size());
    EXPECT_EQ(box, GetFocusObject());
    // The count covers the whole test, so the one camera move belongs to the request that named a
    // focus. SelectKind, which left no focus, moved nothing.
    EXPECT_EQ(1, view.cameraFocusMoves);

    // Without a set nothing happens at all.
    EditContext none = context;
    none.set = nullptr;
    host.changes.clear();
    editor::ApplySelection(none, SelectionRequest{});
    EXPECT_TRUE(host.changes.empty());
    EXPECT_EQ(2u, Selected().size());
}

// Without an edit host the module can reach neither document nor controls, and each slot has to
// answer with null or 0. No message may appear either: with a host the fly-by test would explain
// itself, but here it stays silent.
TEST_F(EditModuleTest, WithoutTheFramesEditHostTheDocumentSlotsAnswerMissing)
{
    module.SetEditHost(nullptr);
    RecordSomething();
    T_ZELArray<CTxDomino*> out;
    // The null entry is put in so that emptying shows. Callers read the list after the call and
    // must not take old entries for new dominoes.
    out.Add(nullptr);
    module.AddDominoes(1, kIdentity, &out, 0);
    EXPECT_EQ(0u, out.GetSize()) << "the out list is always emptied";
    EXPECT_EQ(nullptr, module.AddCheckpoint(kIdentity));
    EXPECT_EQ(nullptr, module.AddHint("Look", kIdentity));
    EXPECT_EQ(nullptr, module.AddFlyByPoint(kIdentity));
    EXPECT_EQ(nullptr, module.AddLight(VTriple{0, 0, 0}));
    EXPECT_EQ(nullptr, module.AddPulleyCtrlPoint());
    EXPECT_EQ(nullptr, module.GetActiveDominoSet());
    EXPECT_EQ(nullptr, module.GetActiveContentPack());
    EXPECT_EQ(0, module.GetEditorMode());
    EXPECT_EQ(0.0f, module.GetSnapValue());
    EXPECT_EQ(0, module.HasThumbnailCamera());
    EXPECT_EQ(0, module.StopSimulation());
    EXPECT_EQ(0, module.FastForward());
    CTxWorldObjectIterator iterator;
    EXPECT_EQ(nullptr, module.GetFirstSelectedObject(iterator, ~0u));
    module.TestFlyBy();
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(1, doc->GetUndoCount());
}

TEST_F(EditModuleTest, ReadyMadeObjectsAreRecordedExceptTheLaserWhichEmptiesTheHistory)
{
    RecordSomething();
    CTxTriggerBox* trigger = module.AddTrigger();
    ASSERT_NE(nullptr, trigger);
    EXPECT_STREQ("Trigger", trigger->GetName());
    EXPECT_EQ("Create 'Trigger'", doc->GetUndoName());
    CTxTriggerBox* hop = module.AddParrotHop();
    ASSERT_NE(nullptr, hop);
    EXPECT_STREQ("Hop", hop->GetName());
    EXPECT_NE(nullptr, hop->GetProperty("RelatedCamera"));
    CTxGearSocket* socket = module.AddGearSocket(kIdentity);
    ASSERT_NE(nullptr, socket);
    EXPECT_EQ("Create 'GearSocket'", doc->GetUndoName());
    CTxParticleEmitter* emitter = module.AddParticleEmitter(kIdentity, 2.5f);
    ASSERT_NE(nullptr, emitter);
    EXPECT_FLOAT_EQ(2.5f, emitter->GetProperty("DefaultSize")->GetFloat());
    // The throwaway step plus trigger, hop, socket and emitter make five. The trigger count is 2,
    // because a hop is a trigger box as well and is told apart by its "RelatedCamera" property.
    EXPECT_EQ(5, doc->GetUndoCount());
    EXPECT_EQ(1u, Level()->GetTriggerCount() - 1);

    // Undoing the emitter, the newest step, also leaves an entry to redo. The laser that follows
    // must then empty both stacks and not only the undo side.
    doc->Undo();
    EXPECT_EQ(0u, Level()->GetParticleEmitterCount());

    host.changes.clear();
    CTxLaser* laser = module.AddLaser(kIdentity);
    ASSERT_NE(nullptr, laser);
    EXPECT_STREQ("Laser", laser->GetName());
    EXPECT_EQ(0, doc->GetUndoCount());
    EXPECT_EQ(0, doc->GetRedoCount());
    ASSERT_FALSE(host.changes.empty());
    EXPECT_EQ(kChangedAdded, host.changes.back().flags);
    EXPECT_EQ(1u, Level()->GetLaserCount());
}

// Any value other than 0 counts as set, and the getter answers 1 and not the number stored: 7
// comes back as 1.
TEST_F(EditModuleTest, TheThumbnailCameraFlagFollowsTheModule)
{
    EXPECT_EQ(0, module.HasThumbnailCamera());
    module.SetThumbnailCamera(kIdentity);
    EXPECT_EQ(1, module.HasThumbnailCamera());
    module.SetHasThumbnailCamera(0);
    EXPECT_EQ(0, module.HasThumbnailCamera());
    module.SetHasThumbnailCamera(7);
    EXPECT_EQ(1, module.HasThumbnailCamera());
}

// The import goes through the dialogs, which log a kind number with the path: 1 for a model and 2
// for a material. Nothing is created, yet the history is emptied, so a failed import costs the
// earlier steps just as a successful one would.
TEST_F(EditModuleTest, AFailedImportCreatesNothingAndAnswersZero)
{
    RecordSomething();
    const std::size_t objects = Level()->GetDominoCount();
    EXPECT_EQ(0, module.ImportModel("/nowhere/model.3ds", 0, nullptr));
    EXPECT_EQ(nullptr, module.ImportMaterial("/nowhere/stone.png"));
    EXPECT_EQ((std::vector<std::string>{"import 1 /nowhere/model.3ds", "import 2 /nowhere/stone.png"}), dialogs.calls);
    EXPECT_EQ(objects, Level()->GetDominoCount());
    EXPECT_EQ(0, doc->GetUndoCount());
}

// Refused settings end the command before the bake and leave the history as it was. With OK the
// bake follows and the history goes. The log shows the order: settings, settings again, then one
// bake.
TEST_F(EditTest, TheLightMapIsBakedOnlyAfterItsSettingsAreConfirmed)
{
    RecordSomething();
    dialogs.okAnswers = {false};
    BuildLightMap(context);
    EXPECT_EQ(1, doc->GetUndoCount());
    dialogs.okAnswers = {true};
    BuildLightMap(context);
    EXPECT_EQ(0, doc->GetUndoCount());
    EXPECT_EQ((std::vector<std::string>{"bake settings", "bake settings", "bake light map"}), dialogs.calls);
}

// ---- the remaining mesh and content tools ----

namespace
{
// A view with a helper plane whose camera can be switched off. The plane is (0, 1, 0, 0), the
// ground at y = 0, and its answer follows the camera switch, so one object serves the refused
// cases and the accepted one.
class PlaneView : public CMissingEditView
{
public:
    bool HasActiveCamera() override { return camera; }
    bool GetHelperPlane(float plane[4]) override
    {
        const float ground[4] = {0, 1, 0, 0};
        std::copy(ground, ground + 4, plane);
        return camera;
    }
    bool camera = true;
};

void AddVolumes(CTxWorldObject& object, int count)
{
    for (int i = 0; i < count; ++i)
        object.AddPhysicsVolume(new CTxPolyVolume());
}
} // namespace

// Only immobile plain objects are trimmed to their first volume; the others keep theirs.
TEST_F(EditTest, ImmobileFacesGoAndOnlyTheFirstVolumeOfImmobileObjectsStays)
{
    // Body type 2 stands for immobile objects here. Three volumes shrink to one, one stays, and
    // none must not become one. The ball has type 1 and keeps its three, which shows that the type
    // decides and not the number.
    const struct
    {
        const char* name;
        int bodyType;
        int volumes;
        int expected;
    } cases[] = {
        {"Rock", 2, 3, 1},
        {"Ledge", 2, 1, 1},
        {"Bare", 2, 0, 0},
        {"Ball", 1, 3, 3},
    };
    for (const auto& c : cases)
    {
        CTxWorldObject* object = AddBox(c.name);
        object->SetPhysicsBodyType(static_cast<ETXPhysicsBodyType>(c.bodyType), 0);
        AddVolumes(*object, c.volumes);
    }
    RecordSomething();
    doc->SetModified(false);
    DeleteImmobileFaces(context);
    // The objects are fetched again by name, so the check rests on what the level holds after the
    // command and not on pointers from before it.
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Level()->GetObject(c.name, nullptr, ~0u)->GetPhysicsVolumeCount()) << c.name;
    EXPECT_EQ(0, doc->GetUndoCount());
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(EditTest, TheHelperPlaneSplitsTheFocusObjectOnlyWithACameraInLevelEditing)
{
    PlaneView planeView;
    context.view = &planeView;
    CTxWorldObject* box = AddBox("Slab");
    AddVolumes(*box, 2);
    box->Select(1);
    StoreFocusObject(box);
    const struct
    {
        const char* what;
        bool camera;
        int mode;
        bool split;
    } cases[] = {
        {"no camera", false, 1, false},
        {"machine-template editing", true, 2, false},
        {"level editing with a camera", true, 1, true},
    };
    for (const auto& c : cases)
    {
        planeView.camera = c.camera;
        context.editorMode = c.mode;
        // A step recorded in each pass makes the two outcomes differ: a refused split leaves it in
        // the history, and a real one empties the history.
        RecordSomething();
        host.changes.clear();
        SplitObjectByHelperPlane(context);
        EXPECT_EQ(c.split, doc->GetUndoCount() == 0) << c.what;
        EXPECT_EQ(c.split, box->GetPhysicsVolumeCount() == 0) << c.what << ": the split rebuilds the volumes";
        EXPECT_EQ(c.split, box->IsSelected() == 0) << c.what;
        if (c.split)
        {
            ASSERT_FALSE(host.changes.empty());
            EXPECT_EQ(kChangedStructure, host.changes.back().flags);
        }
    }
}

TEST_F(EditTest, AnExportedDominoSetReadsBackAndAFailedOneSaysSo)
{
    RecordSomething();
    const int undo = doc->GetUndoCount();
    const fs::path path = m_root / "export.set";
    auto* level = dynamic_cast<CDominoSet*>(Level());
    ASSERT_NE(nullptr, level);
    ASSERT_TRUE(ExportDominoSet(path.string(), level, nullptr));
    EXPECT_EQ(undo, doc->GetUndoCount()) << "the history is untouched";
    {
        CTxFileStream stream(CZelString(path.string().c_str()), TX_FILESTREAM_READ);
        ASSERT_NE(0, stream.IsValid());
        CTxObject* loaded = TumbleMgr_Load(&stream, stream.GetTotalStreamSize(), nullptr, 0);
        auto* read = dynamic_cast<CTxBasicDominoSet*>(loaded);
        ASSERT_NE(nullptr, read);
        EXPECT_EQ(Level()->GetAllDominoCount(), read->GetAllDominoCount());
        TumbleMgr_DestroyObject(loaded);
    }

    const std::size_t before = Messages().size();
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    // The folder in the path does not exist, so the file cannot be opened for writing. Exactly one
    // message must come of it; a null level is refused in the same way with an answer of false.
    EXPECT_FALSE(ExportDominoSet((m_root / "missing" / "export.set").string(), level, nullptr));
    ASSERT_EQ(before + 1, Messages().size());
    EXPECT_NE(std::string::npos, Messages().back().text.find("could not be exported"));
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    EXPECT_FALSE(ExportDominoSet(path.string(), nullptr, nullptr));
}

// The dialogs return no clip, and still the history is emptied and the document marked modified.
// Both follow from the attempt, so callers must look at the returned pointer to know whether there
// is a clip.
TEST_F(EditTest, AnImportedSoundClipEmptiesTheHistoryAndMarksTheDocumentModified)
{
    RecordSomething();
    doc->SetModified(false);
    EXPECT_EQ(nullptr, ImportSoundClipFile(context, "bell.wav", 3));
    ASSERT_FALSE(dialogs.calls.empty());
    EXPECT_EQ("import 4 bell.wav", dialogs.calls.back());
    EXPECT_EQ(0, doc->GetUndoCount());
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(EditTest, RemovingAllMachinesEmptiesEveryCategoryOnlyInMachineTemplateEditing)
{
    CTxContentPack pack;
    pack.AddMachineCategory("Gears");
    const struct
    {
        const char* name;
        const char* category;
    } machines[] = {{"Ramp", ""}, {"Cog", "Gears"}, {"Wheel", "Gears"}};
    // One template without a category and two in "Gears", so that emptying the categories alone
    // would leave "Ramp" behind.
    for (const auto& m : machines)
    {
        CTxMachineTemplate* machine =
            pack.AddMachineTemplate(m.name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, machine);
        machine->SetCategory(CZelString(m.category));
    }
    RecordSomething();
    doc->SetModified(false);
    context.editorMode = 1;
    RemoveAllMachines(context, &pack);
    EXPECT_NE(nullptr, pack.GetMachineTemplate("Ramp")) << "only in machine-template editing";
    context.editorMode = 2;
    RemoveAllMachines(context, &pack);
    for (const auto& m : machines)
        EXPECT_EQ(nullptr, pack.GetMachineTemplate(m.name)) << m.name;
    // Machines belong to the pack and not to the document: the removal records no step, leaves the
    // earlier one in place and does not mark the document modified. Undo does not bring them back.
    EXPECT_EQ(1, doc->GetUndoCount());
    EXPECT_FALSE(doc->IsModified());
}

// ---- deleting whole kinds and grouping the selection ----

TEST_F(EditTest, DeletingAllOfAKindIsOneUndoableDelete)
{
    // All four dominoes go in a single step, so one Undo returns all of them.
    editor::DeleteAllOfKind(context, kDominoKind);
    EXPECT_EQ(0u, Level()->GetAllDominoCount());
    EXPECT_EQ("Delete", doc->GetUndoName());
    doc->Undo();
    EXPECT_EQ(4u, Level()->GetAllDominoCount());
}

// Triggers and parrot hops are both trigger boxes: the camera property tells them apart.
TEST_F(EditTest, DeletingAllTriggersSparesTheParrotHopsAndTheOtherWayRound)
{
    CTxWorldObject* trigger = editor::AddTrigger(context);
    CTxWorldObject* hop = editor::AddParrotHop(context);
    ASSERT_NE(nullptr, trigger);
    ASSERT_NE(nullptr, hop);
    // The names are copied out before anything is deleted. The pointers must not be used once the
    // objects have left the level, and the later checks ask by name.
    const std::string triggerName = trigger->GetName();
    const std::string hopName = hop->GetName();
    const auto present = [&](const std::string& name) {
        return Level()->GetObject(name.c_str(), nullptr, TX_HINT_TRIGGER_BOX) != nullptr;
    };
    editor::DeleteAllTriggers(context);
    EXPECT_FALSE(present(triggerName));
    EXPECT_TRUE(present(hopName));
    doc->Undo();
    EXPECT_TRUE(present(triggerName));
    editor::DeleteAllParrotHops(context);
    EXPECT_TRUE(present(triggerName));
    EXPECT_FALSE(present(hopName));
}

// The command makes the group, puts the selected objects in it and selects the group too. Domino 3
// joins the selection only for the second call, which has to return another group instead of
// extending the first.
TEST_F(EditTest, GroupingTheSelectionMakesANewSelectedGroupOfIt)
{
    Domino(1)->Select(1);
    Domino(2)->Select(1);
    CTxWorldObjectGroup* first = editor::GroupSelectedObjects(context);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, Domino(1)->GetGroup());
    EXPECT_EQ(first, Domino(2)->GetGroup());
    EXPECT_EQ(nullptr, Domino(3)->GetGroup());
    EXPECT_NE(0, first->IsSelected());
    Domino(3)->Select(1);
    CTxWorldObjectGroup* second = editor::GroupSelectedObjects(context);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first, second) << "each command makes a new group";
    EditContext none = context;
    none.set = nullptr;
    EXPECT_EQ(nullptr, editor::GroupSelectedObjects(none));
}

// The sky takes the chosen material from the pack it is given: a small pack holding two of the
// sky materials stands in for the standard one.
TEST_F(EditTest, TheSkyDrawsWithThePacksMaterialOfTheChosenName)
{
    CTxContentPack pack;
    const struct
    {
        const char* name;
        std::uint8_t fill;
    } materials[] = {{kSkyMaterials[0], 0x61}, {kSkyMaterials[1], 0x62}};
    for (const auto& m : materials)
    {
        CTxMaterial material;
        const unsigned char bits[16] = {9, 8, 7, 255, 6, 5, 4, 255, 3, 2, 1, 255, 0, 1, 2, 255};
        CTxTexture* texture = material.CreateTexture(2, 2, 32, bits);
        material.SetTexture(0, texture);
        texture->Release();
        CZelVMaterial* data = material.GetInternalData();
        data->SetName(m.name);
        data->SetGUID(Guid(m.fill));
        data->AddRef();
        pack.AddMaterial(data);
    }
    // The material expected for choice 2, as choices count from 1 and 0x62 was given to the second
    // name. Holding the other one in the pack as well shows that it is picked by name and not
    // taken as the first one found.
    CZelVMaterial* moon = pack.GetMaterial(Guid(0x62));
    ASSERT_NE(nullptr, moon);

    dialogs.skyAnswers = {2};
    CTxWorldObject* sky = AddSky(context, &pack);
    ASSERT_NE(nullptr, sky);
    int partitions = 0;
    CTxModelSubdivisionInfo part(sky);
    // Goes through every partition of the sphere, since a sky with only its first partition
    // covered would pass a single check. The walk ends when no further partition loads.
    while (part.IsValid() != 0)
    {
        EXPECT_EQ(moon, part.GetMaterial()) << "partition " << partitions;
        ++partitions;
        if (part.LoadNextPartition(0) != kTxMeshOk)
            break;
    }
    // Guards the loop above: a sky without partitions would skip it and pass without a single
    // material being compared.
    EXPECT_GT(partitions, 0);
    EXPECT_EQ("Create 'Sky'", doc->GetUndoName()) << "giving the material records nothing of its own";

    // A choice the pack does not hold still makes the sky, without a material from the pack.
    dialogs.skyAnswers = {3};
    CTxWorldObject* bare = AddSky(context, &pack);
    ASSERT_NE(nullptr, bare);
    CTxModelSubdivisionInfo barePart(bare);
    if (barePart.IsValid() != 0)
    {
        EXPECT_NE(moon, barePart.GetMaterial());
    }
}

// The exported selection is centred on the origin; the level keeps its own objects where they were.
TEST_F(EditTest, AnExportedSelectionIsCentredOnTheOriginAndAnEmptyOneWritesNothing)
{
    const fs::path empty = m_root / "empty.set";
    EXPECT_FALSE(ExportSelectionAsDominoSet(context, empty.string(), nullptr));
    EXPECT_FALSE(fs::exists(empty));

    // Raised and moved back, the third domino gives the selection a middle off every axis:
    // bounds (2.5, -1, -0.2) to (6.5, 3, 3.2), so the copies move by (-4.5, -1, -1.5).
    float raise[16];
    std::memcpy(raise, kIdentity, sizeof(raise));
    raise[13] = 2.0f;
    raise[14] = 3.0f;
    editor::TransformObject(context, Domino(3), raise, 6, 1, true);
    Domino(2)->Select(1); // at (3, 0, 0)
    Domino(3)->Select(1); // at (6, 2, 3)
    RecordSomething();
    const int undo = doc->GetUndoCount();
    const fs::path path = m_root / "selection.set";
    ASSERT_TRUE(ExportSelectionAsDominoSet(context, path.string(), nullptr));
    EXPECT_EQ(undo, doc->GetUndoCount());
    // The copies are centred for the file, while the original must still stand at x = 3.
    EXPECT_NEAR(3.0f, Domino(2)->GetCenter().x, 1e-4f);

    CTxFileStream stream(CZelString(path.string().c_str()), TX_FILESTREAM_READ);
    ASSERT_NE(0, stream.IsValid());
    CTxObject* loaded = TumbleMgr_Load(&stream, stream.GetTotalStreamSize(), nullptr, 0);
    auto* read = dynamic_cast<CTxBasicDominoSet*>(loaded);
    ASSERT_NE(nullptr, read);
    ASSERT_EQ(2u, read->GetAllDominoCount());
    std::vector<VTriple> centres{read->GetDomino(1)->GetCenter(), read->GetDomino(2)->GetCenter()};
    // Sorted by x because the file need not hold the two in the order of their old ids. After
    // sorting, the copy of domino 2 is at -1.5 and that of domino 3 at 1.5.
    std::sort(centres.begin(), centres.end(), [](const VTriple& a, const VTriple& b) { return a.x < b.x; });
    const VTriple expected[2] = {{-1.5f, -1.0f, -1.5f}, {1.5f, 1.0f, 1.5f}};
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_NEAR(expected[i].x, centres[i].x, 1e-4f) << i;
        EXPECT_NEAR(expected[i].y, centres[i].y, 1e-4f) << i;
        EXPECT_NEAR(expected[i].z, centres[i].z, 1e-4f) << i;
    }
    TumbleMgr_DestroyObject(loaded);
}

// Only a true boolean is switched off; other types and false values are left as they are.
TEST_F(EditTest, SmartSnappingIsSwitchedOffOnlyWhereItIsATrueBoolean)
{
    // A CTxVariant built from an int comes out as a boolean, which the type checks below confirm,
    // so 1 and 0 are true and false here. The string "yes" is of another type and must not be read
    // as true.
    const struct
    {
        long id;
        CTxVariant value;
        bool changed;
    } cases[] = {
        {1, CTxVariant(1), true},
        {2, CTxVariant(0), false},
        {3, CTxVariant("yes"), false},
    };
    for (const auto& c : cases)
        Domino(c.id)->SetProperty("SmartSnappable", c.value);
    editor::DeleteAllSmartSnappingPoints(context);
    EXPECT_EQ("Property Change", doc->GetUndoName());
    EXPECT_EQ(0, Domino(1)->GetProperty("SmartSnappable")->GetBool());
    EXPECT_EQ(TXVAR_BOOL, Domino(1)->GetProperty("SmartSnappable")->GetType());
    EXPECT_EQ(TXVAR_BOOL, Domino(2)->GetProperty("SmartSnappable")->GetType());
    EXPECT_EQ(TXVAR_STRING, Domino(3)->GetProperty("SmartSnappable")->GetType());
    // Domino 4 never had the property and must not get it. Switching off changes existing values
    // and does not write false to every object.
    EXPECT_EQ(nullptr, Domino(4)->GetProperty("SmartSnappable"));
    doc->Undo();
    EXPECT_NE(0, Domino(1)->GetProperty("SmartSnappable")->GetBool());
}
