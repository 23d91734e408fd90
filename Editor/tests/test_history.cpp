// The edit history through the document: transactions nested, dropped when empty, the busy flag,
// the redo stack emptied by recording, the undone and redone lines, the stack's bound, the order
// entries run in, and the entry kinds with references resolved anew on each run.
#include <cstring>

#include "EditorHistory.h"
#include "TxDomino.h"
#include "TxMatrix.h"
#include "TxProperty.h"
#include "TxVariant.h"
#include "TxWorldObjectGroup.h"
#include "document_fixture.h"

using namespace editor;
using namespace editortest;

namespace
{
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Fills m with the identity and puts x in element 12, the element the tests read back as the x
// position. Translation(5, m) leaves the other fifteen values as in kIdentity.
void Translation(float x, float m[16])
{
    std::memcpy(m, kIdentity, sizeof(kIdentity));
    m[12] = x;
}

// An entry that notes when it runs, affecting one object.
class NotingEntry : public CUndoRedo
{
public:
    // The log is held by reference and must outlive every call to Undo or Redo.
    NotingEntry(std::vector<std::string>& log, std::string name, bool selection)
        : m_Log(log), m_Name(std::move(name)), m_bSelection(selection)
    {
        // Uses m_Name because the name parameter has already been moved from. The one name makes
        // the entry count as affecting an object, so its transaction is not dropped as empty.
        m_Refs.objectNames.push_back(m_Name);
    }
    void Undo(const HistoryContext&) override { m_Log.push_back("undo " + m_Name); }
    void Redo(const HistoryContext&) override { m_Log.push_back("redo " + m_Name); }
    bool IsSelection() const override { return m_bSelection; }

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
    // Returned by IsSelection, which puts the entry after the others in both directions.
    bool m_bSelection;
};

// An object that refuses every transform type.
class FixedObject : public CTxWorldObject
{
public:
    // A zero answer for each type makes CUndoRedo_Transform pass this object over even when it is
    // in the entry's list.
    int SupportsTransformType(int) override { return 0; }
};

// Every test starts with a level of two dominoes, numbered 1 and 2, and with a console that
// collects the log lines.
class HistoryTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, since the level below is made in the document it sets up.
        DocumentTest::SetUp();
        TumbleMgr_AddConsole(console.Get());
        NewLevelWithDominoes(2);
    }
    void TearDown() override
    {
        // The focus may still point at an object of the test's level, so it is cleared before the
        // base class takes the document down.
        StoreFocusObject(nullptr);
        // The console is a member of the fixture and must leave the manager's list while it still
        // exists.
        TumbleMgr_RemoveConsole(console.Get());
        DocumentTest::TearDown();
    }

    // Adds the given object, or a plain one when none is given, and returns what the level finds
    // under that name. The caller borrows the result and must not release it.
    CTxWorldObject* AddObject(const char* name, CTxWorldObject* object = nullptr)
    {
        if (object == nullptr)
            object = new CTxWorldObject();
        // The name is set before the object is added, because the lookup at the end and the
        // history entries both go by name.
        object->SetName(name);
        doc->GetLevel()->AddWorldObject(object, 0);
        // Gives up the reference from creation, which leaves the object to the level.
        object->Release();
        return doc->GetLevel()->GetObject(name, nullptr, kEditorNamedKinds);
    }

    void RecordNoting(const char* name, bool selection = false)
    {
        // The false means the entry is not run while being recorded, so runs holds nothing until
        // an undo or redo. Entries recorded with true are carried out at once.
        doc->Record(std::make_unique<NotingEntry>(runs, name, selection), false);
    }

    // One log shared by all noting entries of a test, in the order they ran.
    std::vector<std::string> runs;
    LevelConsole console;
};
} // namespace

TEST_F(HistoryTest, NestedTransactionsMakeOneAndRecordingEmptiesTheRedoStack)
{
    ASSERT_NE(nullptr, doc->BeginTransaction("Outer"));
    RecordNoting("a");
    // A nested begin hands back the transaction already open, and the name "Inner" is lost. Each
    // begin still needs its own end.
    ASSERT_EQ(doc->GetOpenTransaction(), doc->BeginTransaction("Inner"));
    RecordNoting("b");
    doc->EndTransaction();
    // The first end closed just the inner level, so "c" still joins "Outer" and the stack finishes
    // with one transaction, not two or three.
    RecordNoting("c");
    doc->EndTransaction();
    EXPECT_EQ(nullptr, doc->GetOpenTransaction());
    ASSERT_EQ(1, doc->GetUndoCount());
    EXPECT_EQ("Outer", doc->GetUndoName());

    doc->Undo();
    EXPECT_EQ(0, doc->GetUndoCount());
    EXPECT_EQ(1, doc->GetRedoCount());
    EXPECT_EQ("Outer", doc->GetRedoName());
    EXPECT_EQ("", doc->GetUndoName());

    // An empty transaction is dropped and leaves the redo stack alone; a recorded one empties it.
    doc->BeginTransaction("Nothing");
    doc->EndTransaction();
    EXPECT_EQ(0, doc->GetUndoCount());
    EXPECT_EQ(1, doc->GetRedoCount());
    doc->BeginTransaction("Next");
    RecordNoting("d");
    doc->EndTransaction();
    EXPECT_EQ(1, doc->GetUndoCount());
    EXPECT_EQ(0, doc->GetRedoCount());
}

TEST_F(HistoryTest, NothingIsRecordedWhileAnUndoRuns)
{
    // An entry that tries to open a transaction from inside its own undo and redo, and keeps what
    // BeginTransaction answered.
    class Reentering : public CUndoRedo
    {
    public:
        Reentering(CEditorDoc& doc, std::vector<CUndoRedoTransaction*>& seen) : m_Doc(doc), m_Seen(seen)
        {
            // Without an object name the outer transaction would be dropped as empty and there
            // would be nothing to undo.
            m_Refs.objectNames.push_back("x");
        }
        void Undo(const HistoryContext&) override { Try(); }
        void Redo(const HistoryContext&) override { Try(); }

    private:
        void Try()
        {
            // While the history is busy the answer is null. EndTransaction is called all the same,
            // so it has to cope with no transaction being open.
            m_Seen.push_back(m_Doc.BeginTransaction("Replayed"));
            m_Doc.EndTransaction();
        }
        CEditorDoc& m_Doc;
        std::vector<CUndoRedoTransaction*>& m_Seen;
    };
    std::vector<CUndoRedoTransaction*> seen;
    doc->BeginTransaction("Outer");
    // Recorded without running. Run at once, it would add a third answer to seen, and one that is
    // not null, because "Outer" is open at that moment.
    doc->Record(std::make_unique<Reentering>(*doc, seen), false);
    doc->EndTransaction();
    doc->Undo();
    // The busy flag must be down again once Undo returns, or later edits would go unrecorded.
    EXPECT_FALSE(doc->IsHistoryBusy());
    doc->Redo();
    ASSERT_EQ(2u, seen.size());
    // The first answer comes from the undo, the second from the redo.
    EXPECT_EQ(nullptr, seen[0]);
    EXPECT_EQ(nullptr, seen[1]);
    // "Outer" is back on the undo stack, and "Replayed" has left nothing on either stack.
    EXPECT_EQ(1, doc->GetUndoCount());
    EXPECT_EQ(0, doc->GetRedoCount());
}

TEST_F(HistoryTest, UndoAndRedoLogTheActionAndNotifyTheFrame)
{
    doc->BeginTransaction("Paste");
    // Each entry names one object, which gives the 3 in the log lines below.
    for (const char* name : {"a", "b", "c"})
        RecordNoting(name);
    doc->EndTransaction();
    // Recording has notified the frame and modified the document too. Both are reset so that what
    // follows is caused by the undo and redo.
    host.changes.clear();
    doc->SetModified(false);
    doc->Undo();
    doc->Redo();
    EXPECT_EQ(1, console.Count(static_cast<ETxConMsgType>(5), "The action \"Paste\" was undone. 3 object(s) affected."))
        << console.Dump();
    EXPECT_EQ(1, console.Count(static_cast<ETxConMsgType>(5), "The action \"Paste\" was redone. 3 object(s) affected."))
        << console.Dump();
    // One notice for the undo and one for the redo.
    ASSERT_EQ(2u, host.changes.size());
    EXPECT_EQ(kChangedStructure, host.changes[0].flags);
    EXPECT_TRUE(doc->IsModified());

    // An empty stack does nothing and tells nobody.
    doc->Redo();
    doc->Undo();
    doc->Undo();
    // The redo finds an empty stack, the first undo takes "Paste" and sends the third notice, and
    // the second undo finds nothing: 2 + 1 = 3.
    EXPECT_EQ(3u, host.changes.size());
}

// Undo runs the newest entry first, redo the oldest; selection entries run last either way.
TEST_F(HistoryTest, EntriesUndoNewestFirstAndSelectionsLast)
{
    doc->BeginTransaction("Mixed");
    RecordNoting("create");
    RecordNoting("select", true);
    RecordNoting("move");
    doc->EndTransaction();
    doc->Undo();
    // Plain newest-first order would be move, select, create. The selection entry is held back
    // until the other two have run.
    EXPECT_EQ((std::vector<std::string>{"undo move", "undo create", "undo select"}), runs);
    runs.clear();
    doc->Redo();
    EXPECT_EQ((std::vector<std::string>{"redo create", "redo move", "redo select"}), runs);
}

// Two matrix changes of one object in one transaction undo to where it started, not to the middle.
TEST_F(HistoryTest, TwoChangesOfOneObjectUndoToTheStart)
{
    CTxWorldObject* box = AddObject("Box");
    float first[16];
    float second[16];
    Translation(5, first);
    Translation(9, second);
    doc->BeginTransaction("Transform");
    // Applied at once, so that the box already stands at 5 when the second entry is made and takes
    // that as its old position.
    doc->Record(std::make_unique<CUndoRedo_SetMatrix>(box, first, 0), true);
    doc->Record(std::make_unique<CUndoRedo_SetMatrix>(box, second, 0), true);
    doc->EndTransaction();
    EXPECT_FLOAT_EQ(9.0f, box->GetMatrix()[12]);
    // The second entry runs first and takes x from 9 to 5, then the first takes it from 5 to 0. In
    // the opposite order the box would stop at 5.
    doc->Undo();
    EXPECT_FLOAT_EQ(0.0f, box->GetMatrix()[12]);
    doc->Redo();
    EXPECT_FLOAT_EQ(9.0f, box->GetMatrix()[12]);
}

TEST_F(HistoryTest, TheStackKeepsItsBound)
{
    struct Case
    {
        const char* setting; // null: not set
        std::uint32_t bound;
    };
    // The row without a setting has to come first, because a value written by one row is still
    // there for the next. The bound is held between 1 and 500: "1000" and "-1" both give 500, and
    // "0" gives 1.
    for (const Case& c :
         {Case{nullptr, 50}, Case{"3", 3}, Case{"1000", 500}, Case{"4294967295", 500}, Case{"-1", 500}, Case{"0", 1}})
    {
        SCOPED_TRACE(c.setting != nullptr ? c.setting : "default");
        if (c.setting != nullptr)
            WriteEditorSysString("MaxUndoRedoStackSize", c.setting);
        // Made after the setting is written, since the test expects a new stack to have the bound
        // already.
        CUndoRedoStack stack;
        ASSERT_EQ(c.bound, stack.GetBound());
        // Pushes one more than fits. With a bound of 3 the names are 0, 1, 2 and 3, and pushing 3
        // drops 0.
        for (std::uint32_t i = 0; i <= c.bound; ++i)
            stack.Push(std::make_unique<CUndoRedoTransaction>(std::to_string(i)));
        EXPECT_EQ(static_cast<int>(c.bound), stack.GetCount());
        std::unique_ptr<CUndoRedoTransaction> oldest;
        // Pop gives the newest first and null when empty, so the last one kept is the bottom of
        // the stack. A bound of at least 1 means oldest is set.
        while (auto top = stack.Pop())
            oldest = std::move(top);
        EXPECT_EQ("1", oldest->GetName()) << "the first pushed fell off";
    }
}

TEST_F(HistoryTest, PropertiesComeBackAndReferencesResolveAnew)
{
    CTxWorldObject* box = AddObject("Box");
    // Set outside any transaction, so that undo has an earlier value, 7, to bring back. The lamp
    // gets no property at all.
    box->SetProperty("Colour", CTxVariant(7.0f));
    CTxWorldObject* lamp = AddObject("Lamp");
    CTxWorldObjectGroup* group = doc->GetLevel()->GetGroup(4);
    ASSERT_NE(nullptr, group);

    // A property the objects lacked is removed by undo; one the change removed comes back.
    doc->BeginTransaction("Property Change");
    doc->Record(std::make_unique<CUndoRedo_Property>(std::vector<CTxWorldObject*>{box, lamp},
                                                     CTxProperty("Mass", CTxVariant(2.0f))),
                true);
    // A property without a value stands for removal: after this entry has run, the box has no
    // "Colour".
    doc->Record(std::make_unique<CUndoRedo_Property>(std::vector<CTxWorldObject*>{box}, CTxProperty("Colour")), true);
    // Groups go through a constructor of their own but are undone in the same way as objects.
    doc->Record(std::make_unique<CUndoRedo_Property>(std::vector<CTxWorldObjectGroup*>{group},
                                                     CTxProperty("Mass", CTxVariant(3.0f))),
                true);
    doc->EndTransaction();
    ASSERT_NE(nullptr, lamp->GetPropertyObject("Mass"));
    EXPECT_EQ(nullptr, box->GetPropertyObject("Colour"));
    ASSERT_NE(nullptr, group->GetPropertyObject("Mass"));
    doc->Undo();
    EXPECT_EQ(nullptr, box->GetPropertyObject("Mass"));
    EXPECT_EQ(nullptr, lamp->GetPropertyObject("Mass"));
    EXPECT_EQ(nullptr, group->GetPropertyObject("Mass"));
    ASSERT_NE(nullptr, box->GetPropertyObject("Colour"));
    EXPECT_FLOAT_EQ(7.0f, box->GetPropertyObject("Colour")->GetValue().GetFloat());

    // The lamp is replaced by a new object of its name: redo reaches the new one; the box is gone
    // and is skipped.
    doc->GetLevel()->RemoveWorldObject(lamp, 1, 0);
    // From here on neither old pointer may be used. The entries are unaffected, as they look their
    // objects up by name.
    doc->GetLevel()->RemoveWorldObject(box, 1, 0);
    CTxWorldObject* newLamp = AddObject("Lamp");
    // The lookup of "Lamp" finds newLamp, which gets the mass of 2. The lookup of "Box" finds
    // nothing, and that must not stop the rest of the redo.
    doc->Redo();
    ASSERT_NE(nullptr, newLamp->GetPropertyObject("Mass"));
    EXPECT_FLOAT_EQ(2.0f, newLamp->GetPropertyObject("Mass")->GetValue().GetFloat());
}

TEST_F(HistoryTest, AToppleLinkIsUndoneAndRedoneOnBothDominoes)
{
    auto* first = dynamic_cast<CTxDomino*>(doc->GetLevel()->GetDomino(1));
    auto* second = dynamic_cast<CTxDomino*>(doc->GetLevel()->GetDomino(2));
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    doc->BeginTransaction("Connect Dominoes 1 and 2");
    // The entry holds domino numbers rather than pointers. With false as the last argument,
    // running it makes the link.
    doc->Record(std::make_unique<CUndoRedo_ToppleConnect>(1, 2, false), true);
    doc->EndTransaction();
    ASSERT_EQ(1, first->GetToppleNeighborCount());
    // The link is kept on both sides, domino 1 listing 2 and domino 2 listing 1, so undo has to
    // clear both lists.
    EXPECT_EQ(2, first->GetToppleNeighborByIndex(0));
    EXPECT_EQ(1, second->GetToppleNeighborByIndex(0));
    doc->Undo();
    EXPECT_EQ(0, first->GetToppleNeighborCount());
    EXPECT_EQ(0, second->GetToppleNeighborCount());
    doc->Redo();
    EXPECT_EQ(1, first->GetToppleNeighborCount());
    EXPECT_EQ(1, second->GetToppleNeighborCount());
}

TEST_F(HistoryTest, ATransformMovesOnlyTheObjectsThatTakeIt)
{
    CTxWorldObject* box = AddObject("Box");
    CTxWorldObject* fixed = AddObject("Fixed", new FixedObject());
    CTxWorldObject* domino = doc->GetLevel()->GetDomino(1);
    // A domino need not stand at 0, so its position is read beforehand for comparison.
    const float dominoX = domino->GetMatrix()[12];
    float delta[16];
    Translation(4, delta);
    doc->BeginTransaction("Transform");
    // The list holds box and fixed but not the domino. The box goes from 0 to 4, fixed stays at 0
    // because it refuses the type, and the domino is not touched.
    doc->Record(std::make_unique<CUndoRedo_Transform>(std::vector<CTxWorldObject*>{box, fixed}, delta, 1, 0), true);
    doc->EndTransaction();
    EXPECT_FLOAT_EQ(4.0f, box->GetMatrix()[12]);
    EXPECT_FLOAT_EQ(0.0f, fixed->GetMatrix()[12]);
    EXPECT_FLOAT_EQ(dominoX, domino->GetMatrix()[12]);
    doc->Undo();
    EXPECT_FLOAT_EQ(0.0f, box->GetMatrix()[12]);
}

TEST_F(HistoryTest, ASelectionComesBackWithItsFocusAndAnEmptyOneIsNotKept)
{
    CTxWorldObject* box = AddObject("Box");
    CTxWorldObject* domino = doc->GetLevel()->GetDomino(2);
    box->Select(1);
    // Selection and focus are stored separately, and the entry has to bring back both.
    StoreFocusObject(box);

    doc->BeginTransaction("Selection");
    // Constructing the entry takes the selection as it is now, so this must come before any
    // change. The transaction owns the entry; the returned pointer is borrowed and used while the
    // transaction is open.
    CUndoRedo* entry = doc->Record(std::make_unique<CUndoRedo_Selection>(doc->GetHistoryContext()), false);
    ASSERT_NE(nullptr, entry);
    doc->GetLevel()->UnselectAll();
    domino->Select(1);
    StoreFocusObject(domino);
    // Takes the state after the change, which redo will restore. It must run before
    // EndTransaction, which decides whether the entry is worth keeping.
    static_cast<CUndoRedo_Selection*>(entry)->CaptureSelection(doc->GetHistoryContext());
    doc->EndTransaction();
    ASSERT_EQ(1, doc->GetUndoCount());

    doc->Undo();
    EXPECT_TRUE(box->IsSelected());
    EXPECT_FALSE(domino->IsSelected());
    EXPECT_EQ(box, GetFocusObject());
    doc->Redo();
    EXPECT_FALSE(box->IsSelected());
    EXPECT_TRUE(domino->IsSelected());
    EXPECT_EQ(domino, GetFocusObject());

    // Nothing selected and no focus afterwards: no object affected, nothing to undo.
    doc->BeginTransaction("Selection");
    // The starting state still has domino 2 selected and focused, yet the transaction is dropped,
    // because the state captured afterwards is empty.
    entry = doc->Record(std::make_unique<CUndoRedo_Selection>(doc->GetHistoryContext()), false);
    doc->GetLevel()->UnselectAll();
    StoreFocusObject(nullptr);
    static_cast<CUndoRedo_Selection*>(entry)->CaptureSelection(doc->GetHistoryContext());
    doc->EndTransaction();
    // The one left is the first selection change.
    EXPECT_EQ(1, doc->GetUndoCount());
}
