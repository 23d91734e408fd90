// Copying groups into a level: domino slots and numbers, refused kinds, re-pointed cords and
// joints, plain objects' parts, copies during a run, and the group's removal, merge and split.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "TxConsole.h"
#include "TxCords.h"
#include "TxDomino.h"
#include "TxPJoint.h"
#include "TxScript.h"
#include "TxWorldObjectIterator.h"
#include "level/level_run_fixture.h"
#include "world/world_fixture.h"
#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List.h"

namespace
{

void CollectLine(CTxConsole*, const void* data, ETxConMsgFormat format, ETxConMsgType, ETxConMsgPriority, void* param)
{
    if (format != TX_MSGFMT_TEXT)
        return;
    std::string line;
    for (const zelwchar* unit = static_cast<const zelwchar*>(data); *unit != 0; ++unit)
        line.push_back(static_cast<char>(*unit));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    static_cast<std::vector<std::string>*>(param)->push_back(line);
}

const ZELWORD kLayout[36] = {0,  2,  3,  1,  0,  3,  5,  4,  7,  6,  7,  4,  8,  10, 11, 9,  8,  11,
                             10, 12, 13, 11, 10, 13, 12, 14, 15, 13, 12, 15, 14, 8,  9,  15, 14, 9};

class GroupCopy : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        console = new CTxConsole(CZelString("Copy"), &CollectLine, &lines);
        TumbleMgr_AddConsole(console);
        source = new CTxBasicDominoSet();
        target = new CTxBasicDominoSet();
        group = new CTxWorldObjectGroup();
    }

    void TearDown() override
    {
        group->Clear(0);
        group->Release();
        target->Release();
        source->Release();
        TumbleMgr_RemoveConsole(console);
        console->Release();
        WorldTest::TearDown();
    }

    // count dominoes in the level at x = 0, 2, 4, ... (y = 10 x the level's tag so the levels'
    // dominoes differ).
    std::vector<CTxDomino*> Dominoes(CTxBasicDominoSet* level, ZELDWORD count, float y)
    {
        std::vector<float> matrices(std::size_t(count) * 16);
        for (ZELDWORD i = 0; i < count; ++i)
            Translation(2.0f * float(i), y, 0.0f, &matrices[std::size_t(i) * 16]);
        T_ZELArray<CTxDomino*> made;
        level->AddDominoes(count, matrices.data(), &made, 0);
        return std::vector<CTxDomino*>(made.GetData(), made.GetData() + made.GetSize());
    }

    int Count(const std::string& line) const
    {
        int n = 0;
        for (const std::string& l : lines)
            n += l == line ? 1 : 0;
        return n;
    }

    CTxConsole* console = nullptr;
    std::vector<std::string> lines;
    CTxBasicDominoSet* source = nullptr;
    CTxBasicDominoSet* target = nullptr;
    CTxWorldObjectGroup* group = nullptr;
    T_ZELArray<CTxWorldObject*> out;
};

TEST_F(GroupCopy, DominoesTakeTheNextSlotsAndNumbersAboveTheHighest)
{
    Dominoes(target, 5, 0.0f);
    std::vector<CTxDomino*> from = Dominoes(source, 7, 10.0f);
    group->CTxGroup::AddElement(from[2]); // number 3
    group->CTxGroup::AddElement(from[6]); // number 7
    target->SetCanRepartitionDominoModel(1);

    target->CopyGroupToDominoSet(group, nullptr, 1, &out);

    ASSERT_EQ(2u, out.GetSize());
    EXPECT_EQ(7u, target->GetDominoCount());
    EXPECT_EQ(7u, target->GetDominoesInModel());
    CZelVVtx3List* list = target->GetDominoVertexList();
    ASSERT_EQ(112u, list->GetVtxCount());
    ASSERT_EQ(7u * 36u, list->GetIdxCount());
    const ZELDWORD firstVertex[2] = {80, 96};
    CTxDomino* sources[2] = {from[2], from[6]};
    for (int k = 0; k < 2; ++k)
    {
        auto* copy = dynamic_cast<CTxDomino*>(out[ZELDWORD(k)]);
        ASSERT_NE(nullptr, copy);
        EXPECT_EQ(6 + k, copy->GetID());
        EXPECT_EQ(list->GetVtxAry() + firstVertex[k], copy->GetVertices());
        EXPECT_EQ(nullptr, copy->GetPrivateVertices());
        EXPECT_EQ(target, copy->GetWorld());
        EXPECT_EQ(0, std::memcmp(sources[k]->GetVertices(), copy->GetVertices(), 16 * sizeof(VTriple)));
        for (ZELDWORD i = 0; i < 36; ++i)
            EXPECT_EQ(kLayout[i] + firstVertex[k], list->GetIndices()[(5 + k) * 36 + i]) << k << " " << i;
        EXPECT_NE(nullptr, copy->GetDominoModelPartition());
    }
    // The source keeps its dominoes untouched.
    EXPECT_EQ(7u, source->GetDominoCount());
    EXPECT_EQ(3, from[2]->GetID());
}

TEST_F(GroupCopy, NumbersWithGapsNeverWritePastTheModel)
{
    // Three dominoes numbered 1, 2 and 9: the copy goes to slot 3 and is numbered 10.
    std::vector<CTxDomino*> present = Dominoes(target, 3, 0.0f);
    present[2]->SetExplicitID(9);
    std::vector<CTxDomino*> from = Dominoes(source, 1, 10.0f);
    group->CTxGroup::AddElement(from[0]);

    target->CopyGroupToDominoSet(group, nullptr, 1, &out);

    ASSERT_EQ(1u, out.GetSize());
    auto* copy = dynamic_cast<CTxDomino*>(out[0]);
    CZelVVtx3List* list = target->GetDominoVertexList();
    EXPECT_EQ(10, copy->GetID());
    EXPECT_EQ(3, copy->GetVtxIndexGroup());
    EXPECT_EQ(64u, list->GetVtxCount());
    EXPECT_EQ(4u * 36u, list->GetIdxCount());
    EXPECT_LE(list->GetVtxCount(), target->GetDominoModelCapacity() * 16);
    for (ZELDWORD i = 0; i < 36; ++i)
        EXPECT_EQ(kLayout[i] + 48u, list->GetIndices()[3 * 36 + i]);
    EXPECT_EQ(0, std::memcmp(from[0]->GetVertices(), list->GetVtxAry() + 48, 16 * sizeof(VTriple)));
}

TEST_F(GroupCopy, AnExplicitlyNumberedDominoCopiesItsOwnSlot)
{
    // Slot 0 numbered 2 and slot 1 numbered 1: each copy carries its own box and number.
    std::vector<CTxDomino*> from = Dominoes(source, 2, 10.0f);
    from[0]->SetExplicitID(2);
    from[1]->SetExplicitID(1);
    for (CTxDomino* domino : from)
    {
        CTxObject* made = nullptr;
        domino->Copy(&made);
        auto* copy = dynamic_cast<CTxDomino*>(made);
        ASSERT_NE(nullptr, copy);
        EXPECT_EQ(domino->GetID(), copy->GetID());
        ASSERT_NE(nullptr, copy->GetPrivateVertices());
        EXPECT_EQ(0, std::memcmp(domino->GetVertices(), copy->GetPrivateVertices(), 16 * sizeof(VTriple)));
        copy->Release();
    }
}

TEST_F(GroupCopy, DominoesWithoutRoomAreLeftOutAndTheModelIsStillPartitioned)
{
    auto* hooks = new RecordingSet();
    hooks->LoadEmptyDominoSet();
    std::vector<CTxDomino*> from = Dominoes(source, 2, 10.0f);
    // A group of more dominoes than a level can hold gets no room at all.
    for (ZELDWORD i = 0; i <= CTxBasicDominoSet::kMaxDominoes; ++i)
        group->CTxGroup::AddElement(from[i % 2]);
    hooks->hooks.clear();

    hooks->CopyGroupToDominoSet(group, nullptr, 1, &out);

    EXPECT_EQ(0u, out.GetSize());
    EXPECT_EQ(0u, hooks->GetDominoCount());
    EXPECT_EQ(1, int(std::count(hooks->hooks.begin(), hooks->hooks.end(), "repartition")));
    hooks->Release();
}

TEST_F(GroupCopy, RefusedKindsAreLoggedAndTheRestIsCopied)
{
    struct Case
    {
        std::uint32_t hint;
        const char* line;
    };
    const Case cases[] = {
        {0x100u, "The Tumblix Editor currently does not support copying camera objects."},
        {0x4000000u, "The Tumblix Editor currently does not support copying camera objects."},
        {0x20u, "The Tumblix Editor currently does not support copying lights."},
        {0x10u, "A copy of the object 'Refused' could not be allocated"},
    };
    CZelVModel* model = ModelWithParts({"Box"});
    source->SetModel(model, 1);
    auto* box = new CTxWorldObject();
    box->SetName("Box");
    source->AddWorldObject(box, 0);
    box->SetModel(model, 0);
    box->Release();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        lines.clear();
        out.Clear();
        auto* refused = new CTxWorldObject();
        refused->SetName("Refused");
        refused->SetHint(c.hint);
        group->Clear(0);
        group->CTxGroup::AddElement(refused);
        group->CTxGroup::AddElement(box);

        target->CopyGroupToDominoSet(group, nullptr, 1, &out);

        EXPECT_EQ(1, Count(c.line));
        ASSERT_EQ(1u, out.GetSize());
        EXPECT_EQ(TX_HINT_WORLD_OBJECT, out[0]->GetHint());
        refused->Release();
    }
    // Each copy of the box has its own name and its own part of the level's model.
    CTxWorldObjectIterator iterator;
    std::vector<std::string> names;
    for (CTxWorldObject* o = target->GetFirstObject(TX_HINT_WORLD_OBJECT, iterator); o != nullptr;
         o = target->GetNextObject(iterator))
    {
        names.push_back(o->GetName());
        EXPECT_EQ(target->GetModel(), o->GetModel());
        EXPECT_EQ(0, o->IsModelOwned());
        EXPECT_NE(nullptr, target->GetModel()->GetSubdivision(o->GetName()));
    }
    EXPECT_EQ((std::vector<std::string>{"Box", "Box2", "Box3", "Box4"}), names);
    // The source keeps its model.
    EXPECT_EQ(model, box->GetModel());
    EXPECT_NE(nullptr, model->GetSubdivision("Box"));
}

// Files a named object of the kind into the level (the level holds the only reference).
template <class T> T* Filed(CTxBasicDominoSet* level, T* object, const char* name, std::uint32_t hint)
{
    object->SetName(name);
    object->SetHint(hint);
    level->AddWorldObject(object, 0);
    object->Release();
    return object;
}

TEST_F(GroupCopy, CordsKeepTheirLinksOnlyWhenTheirEndsAreCopied)
{
    auto* battery = Filed(source, new CTxWorldObject(), "Battery", TX_HINT_WORLD_OBJECT);
    auto* terminal = Filed(source, new CTxCordCtrlPoint(), "Terminal", TX_HINT_WIRE_CTRL_POINT);
    terminal->SetParentObject(battery);
    battery->AddRelatedWirePoint(terminal);
    auto* top = Filed(source, new CTxCordCtrlPoint(), "Top", TX_HINT_PULLEY_CTRL_POINT);
    auto* bottom = Filed(source, new CTxCordCtrlPoint(), "Bottom", TX_HINT_PULLEY_CTRL_POINT);
    auto* rope = Filed(source, new CTxCordSegment(top, bottom), "Rope", TX_HINT_PULLEY_ROPE_SEGMENT);

    struct Case
    {
        const char* what;
        std::vector<CTxWorldObject*> elements;
        std::vector<std::string> copied; // by hint order of the out list
    };
    const Case cases[] = {
        {"rope with both points", {top, bottom, rope}, {"Top", "Bottom", "Rope"}},
        {"rope without its lower point", {top, rope}, {"Top"}},
        {"terminal with its battery", {battery, terminal}, {"Battery", "Terminal"}},
        {"terminal alone", {terminal}, {"Terminal"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* level = new CTxBasicDominoSet();
        group->Clear(0);
        out.Clear();
        for (CTxWorldObject* e : c.elements)
            group->CTxGroup::AddElement(e);

        level->CopyGroupToDominoSet(group, nullptr, 1, &out);

        std::vector<std::string> names;
        for (ZELDWORD i = 0; i < out.GetSize(); ++i)
            names.push_back(out[i]->GetName());
        EXPECT_EQ(c.copied, names);
        auto* ropeCopy = dynamic_cast<CTxCordSegment*>(level->GetCordObject(TX_HINT_PULLEY_ROPE_SEGMENT, "Rope"));
        auto* topCopy = dynamic_cast<CTxCordCtrlPoint*>(level->GetCordObject(TX_HINT_PULLEY_CTRL_POINT, "Top"));
        auto* bottomCopy = dynamic_cast<CTxCordCtrlPoint*>(level->GetCordObject(TX_HINT_PULLEY_CTRL_POINT, "Bottom"));
        if (ropeCopy != nullptr)
        {
            EXPECT_EQ(topCopy, ropeCopy->GetEndpointA());
            EXPECT_EQ(bottomCopy, ropeCopy->GetEndpointB());
        }
        else if (topCopy != nullptr)
        {
            // The discarded rope left no trace on the copied point.
            EXPECT_EQ(0u, topCopy->GetRelatedSegmentCount());
        }
        if (auto* terminalCopy =
                dynamic_cast<CTxCordCtrlPoint*>(level->GetCordObject(TX_HINT_WIRE_CTRL_POINT, "Terminal")))
        {
            CTxWorldObject* parent = terminalCopy->GetParentObject();
            if (c.elements.size() == 2)
            {
                ASSERT_NE(nullptr, parent);
                EXPECT_EQ(level, parent->GetWorld());
                EXPECT_STREQ("Battery", parent->GetName());
            }
            else
                EXPECT_EQ(nullptr, parent);
        }
        level->Release();
        // The source's links stay as they were.
        EXPECT_EQ(top, rope->GetEndpointA());
        EXPECT_EQ(bottom, rope->GetEndpointB());
        EXPECT_EQ(battery, terminal->GetParentObject());
    }
}

TEST_F(GroupCopy, JointsJoinTheCopiesAndLetGoOfObjectsLeftBehind)
{
    auto* a = Filed(source, new CTxWorldObject(), "A", TX_HINT_WORLD_OBJECT);
    auto* b = Filed(source, new CTxWorldObject(), "B", TX_HINT_WORLD_OBJECT);
    CTxPJoint* hinge = source->AddHingeJoint(a, b, VTriple{0, 0, 0}, VTriple{0, 1, 0}, "Hinge");
    ASSERT_NE(nullptr, hinge);

    group->CTxGroup::AddElement(a);
    group->CTxGroup::AddElement(hinge);
    group->CTxGroup::AddElement(b);
    target->CopyGroupToDominoSet(group, nullptr, 1, &out);

    // The joint comes first, then the objects in group order.
    ASSERT_EQ(3u, out.GetSize());
    auto* joint = dynamic_cast<CTxPJoint*>(out[0]);
    ASSERT_NE(nullptr, joint);
    EXPECT_EQ(1u, target->GetJointCount());
    EXPECT_EQ(out[1], joint->GetParentObject());
    EXPECT_EQ(out[2], joint->GetChildObject());
    EXPECT_EQ(1, out[1]->GetRelatedJointCount());
    EXPECT_EQ(joint, out[1]->GetRelatedJoint(0));
    EXPECT_EQ(1, a->GetRelatedJointCount());
    EXPECT_EQ(hinge, a->GetRelatedJoint(0));

    // Without its child the copy holds its parent only: nothing of the source level.
    auto* other = new CTxBasicDominoSet();
    group->Clear(0);
    out.Clear();
    group->CTxGroup::AddElement(hinge);
    group->CTxGroup::AddElement(a);
    other->CopyGroupToDominoSet(group, nullptr, 1, &out);
    ASSERT_EQ(2u, out.GetSize());
    joint = dynamic_cast<CTxPJoint*>(out[0]);
    EXPECT_EQ(out[1], joint->GetParentObject());
    EXPECT_EQ(nullptr, joint->GetChildObject());
    EXPECT_EQ(1, b->GetRelatedJointCount());
    other->Release();
    EXPECT_EQ(1, a->GetRelatedJointCount());
}

TEST_F(GroupCopy, GroupsAreMatchedByNewGroupsWithTheirScriptsAndProperties)
{
    auto* first = Filed(source, new CTxWorldObject(), "First", TX_HINT_WORLD_OBJECT);
    auto* second = Filed(source, new CTxWorldObject(), "Second", TX_HINT_WORLD_OBJECT);
    auto* loose = Filed(source, new CTxWorldObject(), "Loose", TX_HINT_WORLD_OBJECT);
    CTxWorldObjectGroup* from = source->GetGroup(40);
    from->SetProperty("Colour", CTxVariant("red"));
    from->AddLuaScript("Spin")->SetContent(CZelString("function OnAction(g) end"));
    first->SetGroup(from, 1);
    second->SetGroup(from, 1);
    // The target's next group id is 3.
    target->GetGroup(2);
    for (CTxWorldObject* e : {first, second, loose})
        group->CTxGroup::AddElement(e);
    float move[16];
    Translation(5.0f, 0.0f, 0.0f, move);

    target->CopyGroupToDominoSet(group, move, 1, &out);

    ASSERT_EQ(3u, out.GetSize());
    CTxWorldObjectGroup* made = out[0]->GetGroup();
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(3, made->GetID());
    EXPECT_EQ(made, target->GetGroupByID(3));
    EXPECT_EQ(made, out[1]->GetGroup());
    EXPECT_EQ(2u, made->GetSize());
    EXPECT_EQ(nullptr, out[2]->GetGroup()); // no run: an ungrouped object stays ungrouped
    EXPECT_EQ(4, target->GetNewGroupID(0));
    ASSERT_EQ(1, made->GetLuaScriptCount());
    EXPECT_NE(from->GetLuaScript(0), made->GetLuaScript(0));
    EXPECT_EQ(std::string("function OnAction(g) end"), made->GetLuaScript(0)->GetContent().GetString());
    ASSERT_NE(nullptr, made->GetProperty("Colour"));
    EXPECT_EQ(std::string("red"), made->GetProperty("Colour")->GetString().GetString());
    EXPECT_FLOAT_EQ(5.0f, out[0]->GetMatrix()[12]);
    EXPECT_FLOAT_EQ(0.0f, first->GetMatrix()[12]);
    // The source's group keeps its members.
    EXPECT_EQ(2u, from->GetSize());
}

TEST_F(GroupCopy, PastingIntoTheSameLevelCopiesBesideTheOriginals)
{
    CZelVModel* model = ModelWithParts({"Crate"});
    target->SetModel(model, 1);
    auto* crate = Filed(target, new CTxWorldObject(), "Crate", TX_HINT_WORLD_OBJECT);
    crate->SetModel(model, 0);
    std::vector<CTxDomino*> row = Dominoes(target, 20, 0.0f); // the copies make the model grow
    CTxWorldObjectGroup* pile = target->GetGroup(1);
    crate->SetGroup(pile, 1);
    for (CTxDomino* domino : row)
        domino->SetGroup(pile, 1);
    std::vector<VTriple> before(row[19]->GetVertices(), row[19]->GetVertices() + 16);
    float move[16];
    Translation(0.0f, 0.0f, 30.0f, move);

    target->CopyGroupToDominoSet(pile, move, 1, &out);

    ASSERT_EQ(21u, out.GetSize());
    EXPECT_EQ(40u, target->GetDominoCount());
    EXPECT_STREQ("Crate2", out[0]->GetName());
    EXPECT_NE(nullptr, model->GetSubdivision("Crate2"));
    CTxWorldObjectGroup* copied = out[0]->GetGroup();
    ASSERT_NE(nullptr, copied);
    EXPECT_NE(pile, copied);
    EXPECT_EQ(21u, copied->GetSize());
    EXPECT_EQ(21u, pile->GetSize());
    auto* last = dynamic_cast<CTxDomino*>(out[20]);
    EXPECT_EQ(40, last->GetID());
    for (int k = 0; k < 16; ++k)
    {
        // The original stays, even though the shared arrays moved; the copy lies 30 further on.
        EXPECT_FLOAT_EQ(before[k].z, row[19]->GetVertices()[k].z);
        EXPECT_NEAR(before[k].z + 30.0f, last->GetVertices()[k].z, 1e-3f);
    }
}

TEST_F(GroupCopy, DeletingAGroupRemovesEachMemberFromItsOwnLevel)
{
    std::vector<CTxDomino*> there = Dominoes(target, 3, 0.0f);
    auto* here = Filed(source, new CTxWorldObject(), "Here", TX_HINT_WORLD_OBJECT);
    auto* kept = Filed(source, new CTxWorldObject(), "Kept", TX_HINT_WORLD_OBJECT);
    // A group of the target whose members live in both levels; each removal also takes the
    // member out of the group being walked.
    CTxWorldObjectGroup* mixed = target->GetGroup(3);
    here->SetGroup(mixed, 1);
    there[0]->SetGroup(mixed, 1);
    there[2]->SetGroup(mixed, 1);
    const ZELDWORD vertices = target->GetDominoVertexList()->GetVtxCount();

    source->DeleteGroupFromDominoSet(mixed);

    EXPECT_EQ(nullptr, source->GetObject("Here", nullptr, TX_HINT_WORLD_OBJECT));
    EXPECT_EQ(kept, source->GetObject("Kept", nullptr, TX_HINT_WORLD_OBJECT));
    EXPECT_EQ(1u, target->GetDominoCount());
    EXPECT_EQ(1u, target->GetDominoesInModel());
    EXPECT_EQ(vertices - 32, target->GetDominoVertexList()->GetVtxCount());
    EXPECT_EQ(there[1], target->GetFirstDomino());
    EXPECT_EQ(1, there[1]->GetID());
}

TEST_F(GroupCopy, ImportCopiesEveryObjectOfTheOtherLevel)
{
    CZelVModel* model = ModelWithParts({"Floor", "Wall"});
    source->SetModel(model, 1);
    for (const char* name : {"Floor", "Wall"})
        Filed(source, new CTxWorldObject(), name, TX_HINT_WORLD_OBJECT)->SetModel(model, 0);
    Dominoes(source, 2, 0.0f);
    Dominoes(target, 1, 0.0f);
    Filed(target, new CTxWorldObject(), "Floor", TX_HINT_WORLD_OBJECT);

    target->Import(source);

    EXPECT_EQ(3u, target->GetDominoCount());
    EXPECT_NE(nullptr, target->GetObject("Floor2", nullptr, TX_HINT_WORLD_OBJECT));
    EXPECT_NE(nullptr, target->GetObject("Wall", nullptr, TX_HINT_WORLD_OBJECT));
    ASSERT_NE(nullptr, target->GetModel());
    EXPECT_NE(nullptr, target->GetModel()->GetSubdivision("Floor2"));
    EXPECT_NE(nullptr, target->GetModel()->GetSubdivision("Wall"));
    EXPECT_EQ(2u, source->GetDominoCount());
}

TEST_F(GroupCopy, MergeMovesPartsIntoTheTargetAndSeparateSplitsThemOff)
{
    CZelVModel* model = ModelWithParts({"Base", "Top", "Side"});
    set->SetModel(model, 1);
    CTxWorldObject* parts[3];
    const char* names[3] = {"Base", "Top", "Side"};
    for (int i = 0; i < 3; ++i)
    {
        parts[i] = Filed(set, new CTxWorldObject(), names[i], TX_HINT_WORLD_OBJECT);
        parts[i]->SetModel(model, 0);
        parts[i]->SetPhysicsBodyType(static_cast<ETXPhysicsBodyType>(2), 0);
    }
    T_ZELArray<CTxWorldObject*> merged;
    merged.Add(parts[0]);
    merged.Add(parts[1]);
    merged.Add(parts[2]);

    set->MergeWorldObjects(parts[0], merged);

    EXPECT_EQ(nullptr, model->GetSubdivision("Top"));
    EXPECT_EQ(nullptr, model->GetSubdivision("Side"));
    ASSERT_NE(nullptr, model->GetSubdivision("Base"));
    EXPECT_EQ(3u, model->GetSubdivision("Base")->GetPartitionCount());
    EXPECT_EQ(parts[0], set->GetObject("Base", nullptr, TX_HINT_WORLD_OBJECT));
    EXPECT_EQ(nullptr, set->GetObject("Top", nullptr, TX_HINT_WORLD_OBJECT));

    // Every face of the parts lies on the plane through the origin with normal (0, -1, 1): the
    // faces go into a part of their own, which gets an object of the same body type.
    const float r = std::sqrt(0.5f);
    set->SeparateWorldObjectsInPlane(parts[0], Plane4{0.0f, -r, r, 0.0f});
    ASSERT_NE(nullptr, model->GetSubdivision("Base_copy"));
    CTxWorldObject* split = set->GetObject("Base_copy", nullptr, TX_HINT_WORLD_OBJECT);
    ASSERT_NE(nullptr, split);
    EXPECT_EQ(2, int(split->GetPhysicsBodyType()));
    EXPECT_EQ(model, split->GetModel());
}

// Copies during a run.
class RunBody : public FakeBody
{
public:
    explicit RunBody(std::vector<std::string>& log) : m_Log(log) {}
    void Freeze() override { m_Log.push_back(std::string("freeze ") + (owner != nullptr ? owner->GetName() : "?")); }

private:
    std::vector<std::string>& m_Log;
};

class RunPhysics : public LoggingPhysics
{
public:
    explicit RunPhysics(std::vector<std::string>& log) : LoggingPhysics(log), m_Log(log) {}
    CTxPBody* CreateSimulatorBody() override { return new RunBody(m_Log); }
    void InitializeSimulatorBody(CTxPBody* body) override
    {
        auto* fake = static_cast<FakeBody*>(body);
        m_Log.push_back(std::string("body ") + (fake->owner != nullptr ? fake->owner->GetName() : "?"));
    }
    void InitializeJoint(CTxPJoint* joint) override { m_Log.push_back(std::string("joint ") + joint->GetName()); }

private:
    std::vector<std::string>& m_Log;
};

class GroupCopyRun : public LevelRunTest
{
protected:
    void SetUp() override
    {
        LevelRunTest::SetUp();
        // The level is made again over the recording physics.
        level->Release();
        TumbleMgr_SetPhysicsModule(nullptr);
        physics->Release();
        physics = new RunPhysics(log);
        TumbleMgr_SetPhysicsModule(physics);
        level = new RunLevel(log);
        level->SetName("Level");
        source = new CTxBasicDominoSet();
    }
    void TearDown() override
    {
        source->Release();
        LevelRunTest::TearDown();
    }
    CTxBasicDominoSet* source = nullptr;
};

TEST_F(GroupCopyRun, CopiesJoinTheRunningLevelAtOnce)
{
    level->AddLuaScript("Level")->SetContent(CZelString("added = ''\n"
                                                        "function OnWorldObjectAdded(level, object)\n"
                                                        "  added = added .. object:GetName() .. ';'\n"
                                                        "end\n"));
    T_ZELArray<CTxWorldObject*> owners;
    owners.Add(level);
    T_ZELArray<CTxWorldObjectGroup*> none;
    bridge->LuaParse(TX_DOMINO_SET_STATE, owners, none);
    AddObject("Existing");
    Begin();
    log.clear();

    auto* a = Filed(source, new CTxWorldObject(), "A", TX_HINT_WORLD_OBJECT);
    auto* b = Filed(source, new CTxWorldObject(), "B", TX_HINT_WORLD_OBJECT);
    a->AddLuaScript("Own")->SetContent(CZelString("copiedScript = 1\n"));
    CTxPJoint* hinge = source->AddHingeJoint(a, b, VTriple{0, 0, 0}, VTriple{0, 1, 0}, "Hinge");
    auto* elements = new CTxWorldObjectGroup();
    elements->CTxGroup::AddElement(a);
    elements->CTxGroup::AddElement(b);
    elements->CTxGroup::AddElement(hinge);
    const ZELDWORD groupsBefore = level->GetGroupList()->GetSize();
    T_ZELArray<CTxWorldObject*> out;

    level->CopyGroupToDominoSet(elements, nullptr, 1, &out);
    elements->Clear(0);
    elements->Release();

    ASSERT_EQ(3u, out.GetSize());
    // The ungrouped copies share one new group.
    ASSERT_EQ(groupsBefore + 1, level->GetGroupList()->GetSize());
    CTxWorldObjectGroup* loose = out[1]->GetGroup();
    ASSERT_NE(nullptr, loose);
    EXPECT_EQ(loose, out[2]->GetGroup());
    EXPECT_EQ(nullptr, out[0]->GetGroup()); // the joint
    EXPECT_EQ(level, loose->GetWorld());
    // Bodies are initialised as the copies are made, then every copy is frozen, the joint is
    // initialised and each copy is announced once, in the order of the group.
    EXPECT_EQ(1, Count(log, "body A"));
    EXPECT_EQ(1, Count(log, "body B"));
    EXPECT_EQ(1, Count(log, "freeze A"));
    EXPECT_EQ(1, Count(log, "freeze B"));
    EXPECT_EQ(1, Count(log, "joint Hinge"));
    EXPECT_EQ(1.0, Global("copiedScript"));
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    lua_getglobal(L, "added");
    EXPECT_STREQ("A;B;Hinge;", lua_tostring(L, -1));
    lua_pop(L, 1);
    End();
}

} // namespace
