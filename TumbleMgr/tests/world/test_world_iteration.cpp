// Walking world objects across linked lists, single objects, arrays and maps, and the object that
// stands in for another.
#include "TxWorldObjectIterator.h"
#include "world_fixture.h"

namespace
{

std::string Walk(CTxWorldObjectIterator& walk)
{
    std::string names;
    for (CTxWorldObject* o = walk.GetFirstWorldObject(); o != nullptr; o = walk.GetNextWorldObject())
        names += (names.empty() ? "" : ",") + std::string(o->GetName());
    return names;
}

} // namespace

class WorldIteration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {"A1", "A2", "B1", "S", "C1", "C2", "M1", "M2"})
        {
            auto* object = new CTxWorldObject();
            object->SetName(name);
            objects.push_back(object);
        }
        objects[0]->SetNext(objects[1]);
    }
    void TearDown() override
    {
        for (CTxWorldObject* object : objects)
            object->Release();
    }
    std::vector<CTxWorldObject*> objects;
};

TEST_F(WorldIteration, LinkedListsThenSinglesThenArraysThenMaps)
{
    T_ZELArray<CTxWorldObject*> array;
    array.Add(objects[4]);
    array.Add(objects[5]);
    T_ZELArray<CTxWorldObject*> empty;
    T_ZELMap<CZelString, CTxWorldObject*> map;
    map.SetAt(CZelString("m2"), objects[7]);
    map.SetAt(CZelString("m1"), objects[6]);

    CTxWorldObjectIterator walk;
    walk.AddMap(&map);
    walk.AddArray(&empty);
    walk.AddArray(&array);
    walk.AddLinkedList(objects[0]);
    walk.AddObject(objects[3]);
    walk.AddLinkedList(objects[2]);
    walk.AddLinkedList(nullptr);
    walk.AddObject(nullptr);
    walk.AddArray(nullptr);
    walk.AddMap(nullptr);
    EXPECT_EQ("A1,A2,B1,S,C1,C2,M1,M2", Walk(walk));
    // Each source is walked once.
    EXPECT_EQ(nullptr, walk.GetFirstWorldObject());
    walk.Clear();
    walk.AddArray(&array);
    EXPECT_EQ("C1,C2", Walk(walk));
}

// Sources added while an array is being walked keep their places: a linked list or a single object
// comes next, the array then goes on where it stopped; an array waits for the one being walked.
TEST_F(WorldIteration, SourcesAddedInsideAnArrayKeepTheirPlaces)
{
    T_ZELArray<CTxWorldObject*> array;
    array.Add(objects[4]);
    array.Add(objects[5]);
    array.Add(objects[6]);
    T_ZELArray<CTxWorldObject*> later;
    later.Add(objects[7]);
    struct Case
    {
        char added; // l a linked list, s a single object, a an array
        const char* expected;
    };
    const Case cases[] = {
        {'l', "C1,A1,A2,C2,M1"},
        {'s', "C1,S,C2,M1"},
        {'a', "C1,C2,M1,M2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.added);
        CTxWorldObjectIterator walk;
        walk.AddArray(&array);
        std::string names = walk.GetFirstWorldObject()->GetName();
        if (c.added == 'l')
            walk.AddLinkedList(objects[0]);
        else if (c.added == 's')
            walk.AddObject(objects[3]);
        else
            walk.AddArray(&later);
        for (CTxWorldObject* o = walk.GetNextWorldObject(); o != nullptr; o = walk.GetNextWorldObject())
            names += "," + std::string(o->GetName());
        EXPECT_EQ(c.expected, names);
    }
    // An array that grows during its walk is followed to its new end.
    CTxWorldObjectIterator walk;
    walk.AddArray(&later);
    EXPECT_EQ(objects[7], walk.GetFirstWorldObject());
    later.Add(objects[3]);
    EXPECT_EQ(objects[3], walk.GetNextWorldObject());
    EXPECT_EQ(nullptr, walk.GetNextWorldObject());
}

// A walk keeps its first few sources of each kind inside itself and the rest in growable lists:
// a walk over many of every kind still yields them all, in the order of the rule above, and so
// does the same walk cleared and filled again.
TEST_F(WorldIteration, ManySourcesOfEveryKindAreWalkedInOrder)
{
    constexpr int kSources = 13;
    std::vector<CTxWorldObject*> made;
    auto make = [&made](const std::string& name)
    {
        auto* object = new CTxWorldObject();
        object->SetName(name.c_str());
        made.push_back(object);
        return object;
    };
    std::vector<T_ZELArray<CTxWorldObject*>> arrays(kSources);
    std::vector<T_ZELMap<CZelString, CTxWorldObject*>> maps(kSources);
    std::vector<CTxWorldObject*> lists;
    std::vector<CTxWorldObject*> singles;
    std::string expected;
    auto expect = [&expected](const std::string& name) { expected += (expected.empty() ? "" : ",") + name; };
    for (int i = 0; i < kSources; ++i)
    {
        CTxWorldObject* head = make("L" + std::to_string(i));
        head->SetNext(make("L" + std::to_string(i) + "b"));
        lists.push_back(head);
        singles.push_back(make("S" + std::to_string(i)));
        arrays[i].Add(make("A" + std::to_string(i)));
        maps[i].SetAt(CZelString("k"), make("M" + std::to_string(i)));
    }
    for (int i = 0; i < kSources; ++i)
    {
        expect("L" + std::to_string(i));
        expect("L" + std::to_string(i) + "b");
    }
    for (const char kind : {'S', 'A', 'M'})
        for (int i = 0; i < kSources; ++i)
            expect(kind + std::to_string(i));

    CTxWorldObjectIterator walk;
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        walk.Clear();
        for (int i = 0; i < kSources; ++i)
        {
            walk.AddMap(&maps[i]);
            walk.AddArray(&arrays[i]);
            walk.AddObject(singles[i]);
            walk.AddLinkedList(lists[i]);
        }
        EXPECT_EQ(expected, Walk(walk));
    }
    for (CTxWorldObject* object : made)
        object->Release();
}

TEST_F(WorldIteration, NothingAddedWalksNothing)
{
    CTxWorldObjectIterator walk;
    EXPECT_EQ(nullptr, walk.GetFirstWorldObject());
    EXPECT_EQ(nullptr, walk.GetNextWorldObject());
}

TEST_F(WorldIteration, ListObjectStandsInForItsTarget)
{
    auto* stand = new CTxWorldObjectList(objects[3]);
    EXPECT_STREQ("S", stand->GetName());
    stand->Select(1);
    EXPECT_EQ(1, objects[3]->IsSelected());
    EXPECT_EQ(1, stand->IsSelected());
    stand->Release();

    auto* none = new CTxWorldObjectList(nullptr);
    EXPECT_STREQ("", none->GetName());
    none->Select(1);
    EXPECT_EQ(0, none->IsSelected());
    none->Release();
}
