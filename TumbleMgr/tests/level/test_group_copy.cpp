// Copying groups into a level: domino slots and numbers, refused kinds, re-pointed cords and
// joints, plain objects' parts, copies during a run, and the group's removal, merge and split.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "TxConsole.h"
#include "TxCords.h"
#include "TxDomino.h"
#include "TxPJoint.h"
#include "TxWorldObjectIterator.h"
#include "world/world_fixture.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List.h"

namespace
{

// Receives console output for the fixture, with param pointing at its vector of lines. Messages
// that aren't text are dropped. Each wide unit is cut to one char, which is enough for the plain
// ASCII messages compared here. Trailing line ends are stripped so that Count can match whole
// lines.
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

// The 36 indices of one domino, relative to its own first vertex. They run from 0 to 15, so a
// domino whose vertices start at 96 must hold indices from 96 to 111 in the shared list.
const ZELWORD kLayout[36] = {0,  2,  3,  1,  0,  3,  5,  4,  7,  6,  7,  4,  8,  10, 11, 9,  8,  11,
                             10, 12, 13, 11, 10, 13, 12, 14, 15, 13, 12, 15, 14, 8,  9,  15, 14, 9};

// Gives each test two separate levels, a group to fill from the source and copy into the target,
// and a console that records what the copy logs.
class GroupCopy : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // The console keeps the address of lines and writes through it, so the vector has to
        // outlive the console.
        console = new CTxConsole(CZelString("Copy"), &CollectLine, &lines);
        TumbleMgr_AddConsole(console);
        source = new CTxBasicDominoSet();
        target = new CTxBasicDominoSet();
        group = new CTxWorldObjectGroup();
    }

    void TearDown() override
    {
        // The group lets go of its elements while both levels still exist. The console is taken
        // off the manager before its reference is released, and the base fixture goes down last.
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
        // One block of 16 floats per domino, back to back, as AddDominoes takes them.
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

// The target's five dominoes fill slots 0 to 4 and numbers 1 to 5, so the copies get slots 5 and 6
// and numbers 6 and 7, whatever their sources were numbered.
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
    // Sixteen vertices per domino: slot 5 starts at 5 x 16 = 80 and slot 6 at 96.
    const ZELDWORD firstVertex[2] = {80, 96};
    CTxDomino* sources[2] = {from[2], from[6]};
    for (int k = 0; k < 2; ++k)
    {
        auto* copy = dynamic_cast<CTxDomino*>(out[ZELDWORD(k)]);
        ASSERT_NE(nullptr, copy);
        EXPECT_EQ(6 + k, copy->GetID());
        // The copy draws straight from the level's shared vertex list and holds no vertices of its
        // own.
        EXPECT_EQ(list->GetVtxAry() + firstVertex[k], copy->GetVertices());
        EXPECT_EQ(nullptr, copy->GetPrivateVertices());
        EXPECT_EQ(target, copy->GetWorld());
        // Equal bytes show that a copy made with a null second argument stays exactly where its
        // source stands.
        EXPECT_EQ(0, std::memcmp(sources[k]->GetVertices(), copy->GetVertices(), 16 * sizeof(VTriple)));
        // The index block starts at slot x 36, so the first copy's begins at 180, and each entry
        // is shifted by that copy's first vertex.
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
    // This breaks the link between number and slot. A position worked out from number 10 would
    // start at vertex 144, far past the 64 that four dominoes use.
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
    // The capacity counts dominoes, hence the factor of 16 vertices.
    EXPECT_LE(list->GetVtxCount(), target->GetDominoModelCapacity() * 16);
    for (ZELDWORD i = 0; i < 36; ++i)
        EXPECT_EQ(kLayout[i] + 48u, list->GetIndices()[3 * 36 + i]);
    EXPECT_EQ(0, std::memcmp(from[0]->GetVertices(), list->GetVtxAry() + 48, 16 * sizeof(VTriple)));
}

TEST_F(GroupCopy, DominoesWithoutRoomAreLeftOutAndTheModelIsStillPartitioned)
{
    auto* hooks = new RecordingSet();
    hooks->LoadEmptyDominoSet();
    std::vector<CTxDomino*> from = Dominoes(source, 2, 10.0f);
    // A group of more dominoes than a level can hold gets no room at all.
    for (ZELDWORD i = 0; i <= CTxBasicDominoSet::kMaxDominoes; ++i)
        group->CTxGroup::AddElement(from[i % 2]);
    // Drops whatever loading the empty set recorded, so the count below covers the copy alone.
    hooks->hooks.clear();

    hooks->CopyGroupToDominoSet(group, nullptr, 1, &out);

    EXPECT_EQ(0u, out.GetSize());
    EXPECT_EQ(0u, hooks->GetDominoCount());
    // Exactly one repartition is expected even though no domino was added.
    EXPECT_EQ(1, int(std::count(hooks->hooks.begin(), hooks->hooks.end(), "repartition")));
    hooks->Release();
}

// The refused object goes into the group ahead of the box, so each case also proves that the copy
// carries on after a refusal.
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
        // Two cases expect the same camera line, so without this the second would count it twice.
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
        // The copies use the target's model without owning it.
        EXPECT_EQ(0, o->IsModelOwned());
        EXPECT_NE(nullptr, target->GetModel()->GetSubdivision(o->GetName()));
    }
    // Each of the four cases adds one box to the same target. The first finds the name free and
    // keeps it, and the later ones get a number from 2 upwards.
    EXPECT_EQ((std::vector<std::string>{"Box", "Box2", "Box3", "Box4"}), names);
    // The source keeps its model.
    EXPECT_EQ(model, box->GetModel());
    EXPECT_NE(nullptr, model->GetSubdivision("Box"));
}

} // namespace
