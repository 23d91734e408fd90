// Deleting and pasting through the document: the shared domino mesh closing the gap of a deleted
// domino and undo bringing the dominoes back, the selection restored by undo, unrecorded kinds
// emptying the history, cords cut with the objects they run through, a paste placed by its bottom
// centre, selected, and undone exactly, and joints copied only between copied objects.
#include <algorithm>

#include "EditorHistory.h"
#include "TxCheckpoint.h"
#include "TxCords.h"
#include "TxDomino.h"
#include "TxPJoint.h"
#include "TxWorldObjectIterator.h"
#include "document_fixture.h"
#include "zelVVtx3List.h"

using namespace editor;
using namespace editortest;

namespace
{
constexpr ZELDWORD kVerticesPerDomino = 16;
constexpr ZELDWORD kIndicesPerDomino = 36;

class DeletePasteTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        NewLevelWithDominoes(5);
    }
    void TearDown() override
    {
        StoreFocusObject(nullptr);
        DocumentTest::TearDown();
    }

    CTxBasicDominoSet* Level() { return doc->GetLevel(); }
    CTxWorldObject* Domino(long id) { return Level()->GetDomino(id); }
    // The x of the centre of a domino's own vertex block.
    float BlockX(long id)
    {
        auto* domino = dynamic_cast<CTxDomino*>(Domino(id));
        if (domino == nullptr)
            return -1000.0f;
        const VTriple* v = domino->GetVertices();
        return (v[0].x + v[2].x) / 2;
    }
    void Select(std::initializer_list<CTxWorldObject*> objects)
    {
        Level()->UnselectAll();
        for (CTxWorldObject* object : objects)
            object->Select(1);
    }
    std::vector<CTxWorldObject*> Selected() { return doc->GetSelectedObjects(); }
    // A named object of the kind filed into the level (which holds the only reference).
    template <class T>
    T* Filed(T* object, const char* name, std::uint32_t hint)
    {
        object->SetName(name);
        object->SetHint(hint);
        Level()->AddWorldObject(object, 0);
        object->Release();
        return object;
    }
    // A recorded step whose entries name domino 5 by id.
    void RecordASelectionStep()
    {
        Select({Domino(5)});
        doc->BeginTransaction("Selection");
        auto* selection = static_cast<CUndoRedo_Selection*>(
            doc->Record(std::make_unique<CUndoRedo_Selection>(doc->GetHistoryContext()), false));
        Select({Domino(4)});
        selection->CaptureSelection(doc->GetHistoryContext());
        doc->EndTransaction();
    }
};
} // namespace

TEST_F(DeletePasteTest, DeletingDominoThreeOfFiveMovesTheLaterBlocksDownAndUndoBringsItBack)
{
    CZelVVtx3List* list = Level()->GetDominoVertexList();
    ASSERT_EQ(5 * kVerticesPerDomino, list->GetVtxCount());
    ASSERT_EQ(5 * kIndicesPerDomino, list->GetIdxCount());
    Select({Domino(3)});
    doc->DeleteSelection();

    ASSERT_EQ(4u, Level()->GetAllDominoCount());
    list = Level()->GetDominoVertexList();
    EXPECT_EQ(4 * kVerticesPerDomino, list->GetVtxCount());
    EXPECT_EQ(4 * kIndicesPerDomino, list->GetIdxCount());
    // Dominoes 4 and 5 (at x 9 and 12) are now 3 and 4, their blocks the third and fourth.
    EXPECT_FLOAT_EQ(9.0f, BlockX(3));
    EXPECT_FLOAT_EQ(12.0f, BlockX(4));
    EXPECT_EQ(list->GetVtxAry() + 2 * kVerticesPerDomino, dynamic_cast<CTxDomino*>(Domino(3))->GetVertices());
    EXPECT_EQ(nullptr, Domino(5));
    ASSERT_EQ(1, doc->GetUndoCount());
    EXPECT_EQ("Delete", doc->GetUndoName());
    ASSERT_FALSE(host.changes.empty());
    EXPECT_EQ(kChangedRemoved, host.changes.back().flags);

    doc->Undo();
    EXPECT_EQ(5u, Level()->GetAllDominoCount());
    EXPECT_EQ(5 * kVerticesPerDomino, Level()->GetDominoVertexList()->GetVtxCount());
    EXPECT_FLOAT_EQ(6.0f, BlockX(5)) << "the domino comes back where it stood, in a new slot";
    ASSERT_EQ(1u, Selected().size());
    EXPECT_EQ(Domino(5), Selected()[0]) << "and selected again";
    doc->Redo();
    EXPECT_EQ(4u, Level()->GetAllDominoCount());
}

TEST_F(DeletePasteTest, DeletingTheLastDominoMovesNothing)
{
    const float before = BlockX(4);
    Select({Domino(5)});
    doc->DeleteSelection();
    EXPECT_EQ(4u, Level()->GetAllDominoCount());
    EXPECT_FLOAT_EQ(before, BlockX(4));
    EXPECT_EQ(4 * kVerticesPerDomino, Level()->GetDominoVertexList()->GetVtxCount());
}

TEST_F(DeletePasteTest, ADeletedShapeComesBackSelectedWithItsFocus)
{
    auto* box = new CTxWorldObject();
    box->SetName("Box");
    Level()->AddWorldObject(box, 0);
    box->Release();
    Select({box});
    StoreFocusObject(box);
    doc->DeleteSelection();
    EXPECT_EQ(nullptr, Level()->GetObject("Box", nullptr, kEditorNamedKinds));
    EXPECT_EQ(nullptr, GetFocusObject());

    doc->Undo();
    CTxWorldObject* back = Level()->GetObject("Box", nullptr, kEditorNamedKinds);
    ASSERT_NE(nullptr, back);
    EXPECT_TRUE(back->IsSelected());
    EXPECT_EQ(back, GetFocusObject());
}

TEST_F(DeletePasteTest, AnUnrecordedDeletionEmptiesTheHistory)
{
    RecordASelectionStep();
    ASSERT_EQ(1, doc->GetUndoCount());

    auto* light = new CTxWorldObject();
    light->SetName("Sun");
    light->SetHint(0x20);
    Level()->AddWorldObject(light, 0);
    light->Release();
    Select({light, Domino(1)});
    doc->DeleteSelection();
    EXPECT_EQ(4u, Level()->GetAllDominoCount());
    EXPECT_EQ(0, doc->GetUndoCount());
    EXPECT_EQ(0, doc->GetRedoCount());
}

TEST_F(DeletePasteTest, APasteSitsOnThePointIsSelectedAndUndoesExactly)
{
    EXPECT_TRUE(doc->IsClipboardEmpty());
    host.changes.clear();
    EXPECT_TRUE(doc->PasteAt(VTriple{1, 2, 3}).empty()) << "an empty clipboard pastes nothing";
    EXPECT_TRUE(host.changes.empty());

    // Dominoes 1 and 2 (x from -0.5 to 3.5, y from -1 to 1): the bottom centre is (1.5, -1, 0).
    Select({Domino(1), Domino(2)});
    doc->CopySelection();
    ASSERT_FALSE(doc->IsClipboardEmpty());
    const std::vector<CTxWorldObject*> made = doc->PasteAt(VTriple{10, 5, 0});
    ASSERT_EQ(2u, made.size());
    EXPECT_EQ(7u, Level()->GetAllDominoCount());
    VTriple low;
    VTriple high;
    made[0]->GetBounds(low, high);
    EXPECT_NEAR(8.0f, low.x, 1e-4f);
    EXPECT_NEAR(5.0f, low.y, 1e-4f);
    made[1]->GetBounds(low, high);
    EXPECT_NEAR(12.0f, high.x, 1e-4f) << "the two keep their distance";
    EXPECT_EQ(made, Selected());
    EXPECT_EQ(made.back(), GetFocusObject());
    EXPECT_EQ("Paste", doc->GetUndoName());
    EXPECT_EQ(kChangedAdded, host.changes.back().flags);
    EXPECT_EQ(made, host.changes.back().objects);

    doc->Undo();
    EXPECT_EQ(5u, Level()->GetAllDominoCount());
    EXPECT_EQ((std::vector<CTxWorldObject*>{Domino(1), Domino(2)}), Selected());
    doc->Redo();
    EXPECT_EQ(7u, Level()->GetAllDominoCount());
    EXPECT_EQ(2u, Selected().size());
    Domino(7)->GetBounds(low, high);
    EXPECT_NEAR(12.0f, high.x, 1e-4f) << "redone at the same place";
}

// The selection taken before a deletion names dominoes by their ids then; undo selects the same
// dominoes although the survivors moved down and the deleted one came back in a new slot.
TEST_F(DeletePasteTest, UndoOfADeletionSelectsTheSameDominoesAgain)
{
    CTxWorldObject* survivor = Domino(4);
    Select({Domino(3), survivor});
    StoreFocusObject(survivor);
    doc->DeleteGroup({Domino(3)});
    EXPECT_EQ(survivor, Domino(3));
    doc->Undo();
    const std::vector<CTxWorldObject*> selected = Selected();
    ASSERT_EQ(2u, selected.size());
    EXPECT_NE(selected.end(), std::find(selected.begin(), selected.end(), survivor));
    EXPECT_NE(selected.end(), std::find(selected.begin(), selected.end(), Domino(5)));
    EXPECT_FLOAT_EQ(6.0f, BlockX(5));
    EXPECT_EQ(survivor, GetFocusObject());
}

// A checkpoint's centre goes only with its checkpoint: alone it is left where it is.
TEST_F(DeletePasteTest, ACentreAloneIsNotDeleted)
{
    auto* checkpoint = new CTxCheckpoint('A');
    auto* centre = new CTxCheckpointCenter(checkpoint);
    ASSERT_EQ(0x10000u, centre->GetHint());
    host.changes.clear();
    doc->DeleteGroup({centre});
    EXPECT_TRUE(host.changes.empty());
    EXPECT_EQ(0, doc->GetUndoCount());
    EXPECT_EQ(1, centre->GetRefCount()) << "not released";
    centre->Release();
    checkpoint->Release();
}

// A platform carries a pulley point and a wire terminal; a rope runs from the pulley point to a
// free hook, a wire from the terminal to a free lamp point. Whatever is deleted, the cords through
// it go with it, what is left names nothing deleted, the level still saves, and the deletion (of
// cord kinds) records nothing and empties the history.
TEST_F(DeletePasteTest, CordsAreCutWithTheObjectsTheyRunThrough)
{
    struct Case
    {
        const char* deleted;
        std::vector<std::string> gone;
        // Points left with no segment.
        std::vector<std::string> bare;
        bool platformKeepsTerminal;
    };
    const Case cases[] = {
        {"Platform", {"Platform", "Pulley", "Terminal", "Rope", "Wire"}, {"Hook", "Lamp"}, false},
        {"Rope", {"Rope"}, {"Pulley", "Hook"}, true},
        {"Hook", {"Hook", "Rope"}, {"Pulley"}, true},
        {"Terminal", {"Terminal", "Wire"}, {"Lamp"}, false},
    };
    const std::vector<std::string> names = {"Platform", "Pulley", "Hook", "Terminal", "Lamp", "Rope", "Wire"};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.deleted);
        NewLevelWithDominoes(5);
        CTxWorldObject* platform = Filed(new CTxWorldObject(), "Platform", TX_HINT_WORLD_OBJECT);
        auto* pulley = Filed(new CTxCordCtrlPoint(), "Pulley", TX_HINT_PULLEY_CTRL_POINT);
        auto* hook = Filed(new CTxCordCtrlPoint(), "Hook", TX_HINT_PULLEY_CTRL_POINT);
        auto* terminal = Filed(new CTxCordCtrlPoint(), "Terminal", TX_HINT_WIRE_CTRL_POINT);
        auto* lamp = Filed(new CTxCordCtrlPoint(), "Lamp", TX_HINT_WIRE_CTRL_POINT);
        Filed(new CTxCordSegment(pulley, hook), "Rope", TX_HINT_PULLEY_ROPE_SEGMENT);
        Filed(new CTxCordSegment(terminal, lamp), "Wire", TX_HINT_WIRE_SEGMENT);
        pulley->SetParentObject(platform);
        terminal->SetParentObject(platform);
        platform->AddRelatedWirePoint(terminal);
        RecordASelectionStep();
        ASSERT_EQ(1, doc->GetUndoCount());

        auto find = [this](const std::string& name) -> CTxWorldObject* {
            for (std::uint32_t hint : {TX_HINT_PULLEY_CTRL_POINT, TX_HINT_WIRE_CTRL_POINT, TX_HINT_PULLEY_ROPE_SEGMENT,
                                       TX_HINT_WIRE_SEGMENT})
                if (CTxWorldObject* cord = Level()->GetCordObject(hint, name.c_str()))
                    return cord;
            return Level()->GetObject(name.c_str(), nullptr, kEditorNamedKinds);
        };
        doc->DeleteGroup({find(c.deleted)});

        for (const std::string& name : names)
        {
            const bool gone = std::find(c.gone.begin(), c.gone.end(), name) != c.gone.end();
            EXPECT_EQ(gone, find(name) == nullptr) << name;
        }
        for (const std::string& name : c.bare)
        {
            auto* point = dynamic_cast<CTxCordCtrlPoint*>(find(name));
            ASSERT_NE(nullptr, point) << name;
            EXPECT_EQ(0u, point->GetRelatedSegmentCount()) << name;
        }
        if (CTxWorldObject* left = find("Platform"))
        {
            EXPECT_EQ(c.platformKeepsTerminal, left->HasRelatedWirePoints() != 0);
        }
        EXPECT_EQ(0, doc->GetUndoCount());
        EXPECT_EQ(5u, Level()->GetAllDominoCount());
        // The writer walks every cord left: none may name what went.
        EXPECT_FALSE(doc->SaveToBytes().empty());
    }
}

// Two shapes joined by a hinge, the second joined to a third by another: copying the first two
// copies the hinge between the copies and leaves the other joint out; undoing the paste takes the
// copied hinge away with the copies.
TEST_F(DeletePasteTest, APasteKeepsTheJointsBetweenTheCopiedObjectsOnly)
{
    CTxWorldObject* a = Filed(new CTxWorldObject(), "A", TX_HINT_WORLD_OBJECT);
    CTxWorldObject* b = Filed(new CTxWorldObject(), "B", TX_HINT_WORLD_OBJECT);
    CTxWorldObject* outside = Filed(new CTxWorldObject(), "C", TX_HINT_WORLD_OBJECT);
    ASSERT_NE(nullptr, Level()->AddHingeJoint(a, b, VTriple{0, 0, 0}, VTriple{0, 1, 0}, "Hinge"));
    ASSERT_NE(nullptr, Level()->AddHingeJoint(b, outside, VTriple{1, 0, 0}, VTriple{0, 1, 0}, "Outer"));
    ASSERT_EQ(2u, Level()->GetJointCount());

    Select({a, b});
    doc->CopySelection();
    const std::vector<CTxWorldObject*> made = doc->PasteAt(VTriple{20, 0, 0});

    ASSERT_EQ(3u, Level()->GetJointCount());
    CTxPJoint* copy = Level()->GetJoint(2);
    ASSERT_NE(nullptr, copy);
    std::vector<CTxWorldObject*> shapes;
    for (CTxWorldObject* object : made)
        if (dynamic_cast<CTxPJoint*>(object) == nullptr)
            shapes.push_back(object);
    ASSERT_EQ(2u, shapes.size());
    EXPECT_EQ(shapes[0], copy->GetParentObject());
    EXPECT_EQ(shapes[1], copy->GetChildObject());
    for (CTxWorldObject* shape : shapes)
    {
        ASSERT_EQ(1, shape->GetRelatedJointCount()) << "the outer joint is not copied";
        EXPECT_EQ(copy, shape->GetRelatedJoint(0));
    }
    EXPECT_EQ(2, b->GetRelatedJointCount()) << "the originals keep theirs";

    doc->Undo();
    EXPECT_EQ(2u, Level()->GetJointCount());
    for (ZELDWORD i = 0; i < Level()->GetJointCount(); ++i)
    {
        EXPECT_NE(nullptr, Level()->GetJoint(i)->GetParentObject());
        EXPECT_NE(nullptr, Level()->GetJoint(i)->GetChildObject());
    }
}
