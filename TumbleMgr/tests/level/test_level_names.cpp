// A level's names and ids: unique object names (case ignored, digits dropped), exact group
// names, lookups that never find dominoes, domino ids, and the level texts.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "TxBasicDominoSet.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldTypes.h"

namespace
{

// The level sees a domino through its hint and its virtual GetID, so this light object can stand
// in for a real one with any id a test needs.
class TestDomino : public CTxWorldObject
{
public:
    explicit TestDomino(std::int32_t id) : m_nID(id) { SetHint(TX_HINT_DOMINO); }
    std::int32_t GetID() const override { return m_nID; }

private:
    std::int32_t m_nID;
};

} // namespace

class LevelNames : public ::testing::Test
{
protected:
    // A plain object filed into the level, which holds the only reference.
    CTxWorldObject* Add(const char* name)
    {
        auto* object = new CTxWorldObject();
        object->SetHint(TX_HINT_WORLD_OBJECT);
        object->SetName(name);
        level.AddWorldObject(object, 0);
        // AddWorldObject took the level's own reference, so the one from new is given back here.
        // The returned pointer stays valid only while the level keeps the object.
        object->Release();
        return object;
    }
    CTxWorldObject* AddDomino(std::int32_t id, const char* name = "")
    {
        auto* domino = new TestDomino(id);
        domino->SetName(name);
        level.AddWorldObject(domino, 0);
        domino->Release();
        return domino;
    }
    CTxBasicDominoSet level;
};

TEST_F(LevelNames, ObjectNamesBecomeUniqueIgnoringCase)
{
    struct Case
    {
        std::vector<const char*> existing;
        const char* name;
        const char* expected;
    };
    // Traced for the fifth row: Lamp7 is taken, so its digits are dropped and numbers are tried
    // from 2; Lamp2 is taken as well, which leaves Lamp3. In the sixth row the whole name is
    // digits, so the 7 is kept as the base and 2 is appended, giving 72.
    const Case cases[] = {
        {{}, "Box", "Box"},       // the only Box keeps its name
        {{"Box"}, "box", "box2"}, // letters of the base, case ignored
        {{"Box", "box2"}, "BOX", "BOX3"},
        {{"Lamp7"}, "Lamp7", "Lamp2"}, // trailing digits dropped
        {{"Lamp7", "Lamp2"}, "Lamp7", "Lamp3"},
        {{"7"}, "7", "72"}, // the first character stays
        {{"Tree"}, "", ""}, // empty stays empty without a clash
    };
    for (const Case& c : cases)
    {
        // Each row gets a level of its own, or names left from earlier rows would clash with this
        // one.
        CTxBasicDominoSet fresh;
        for (const char* name : c.existing)
        {
            auto* object = new CTxWorldObject();
            object->SetHint(TX_HINT_WORLD_OBJECT);
            object->SetName(name);
            fresh.AddWorldObject(object, 0);
            object->Release();
        }
        auto* object = new CTxWorldObject();
        object->SetHint(TX_HINT_WORLD_OBJECT);
        object->SetName(c.name);
        fresh.AddWorldObject(object, 0);
        // The object has to be in the level already, because its name is compared with those of
        // the level's other objects. The test keeps its own reference until the name has been
        // read.
        object->EnsureUniqueName();
        EXPECT_STREQ(object->GetName(), c.expected) << c.name;
        object->Release();
    }
}

TEST_F(LevelNames, LookupsSkipDominoesAndTheGivenObject)
{
    CTxWorldObject* lamp = Add("Lamp");
    AddDomino(4, "Domino");
    // The second argument is an object to pass over: the same lookup finds the lamp without it and
    // nothing with it.
    EXPECT_EQ(level.GetObject("LAMP", nullptr, TX_HINT_NAMED_PART_KINDS), lamp);
    EXPECT_EQ(level.GetObject("lamp", lamp, TX_HINT_NAMED_PART_KINDS), nullptr);
    // A mask with every bit set still doesn't find the domino, although the name matches exactly.
    EXPECT_EQ(level.GetObject("Domino", nullptr, 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(level.GetObject(nullptr, nullptr, 0xFFFFFFFFu), nullptr);
    // A domino never blocks an object's name.
    CTxWorldObject* other = Add("domino");
    // The name equals the domino's when case is ignored, so this would become domino2 if dominoes
    // took part in the comparison.
    other->EnsureUniqueName();
    EXPECT_STREQ(other->GetName(), "domino");
}

TEST_F(LevelNames, DominoIds)
{
    EXPECT_EQ(level.GetNewDominoID(), 1);
    CTxWorldObject* five = AddDomino(5);
    AddDomino(1);
    AddDomino(3);
    // A new id is one above the highest in use, not the first gap: 5, 1 and 3 leave 2 and 4 free,
    // yet the answer is 6.
    EXPECT_EQ(level.GetNewDominoID(), 6);
    EXPECT_EQ(level.GetDomino(5), five);
    // The long argument picks the overload that looks up by id instead of by name.
    EXPECT_EQ(level.GetObject(5L), five);
    EXPECT_EQ(level.GetDomino(2), nullptr);
    EXPECT_EQ(level.GetDominoCount(), 3u);
}

TEST_F(LevelNames, GroupNamesAreExact)
{
    // The level has no groups yet, so asking for an id here also creates the group. The long
    // suffix picks the overload by id.
    CTxWorldObjectGroup* first = level.GetGroup(1L);
    CTxWorldObjectGroup* second = level.GetGroup(2L);
    CTxWorldObjectGroup* third = level.GetGroup(3L);
    first->SetName("Stack");
    second->SetName("Stack");
    third->SetName("stack");
    // Only an exact match is a clash for groups. Stack is held by the first group, so the second
    // becomes Stack_2 with an underscore that object names don't get; stack differs in case and is
    // left alone.
    level.EnsureUniqueName(second, nullptr);
    level.EnsureUniqueName(third, nullptr);
    EXPECT_STREQ(second->GetName(), "Stack_2");
    EXPECT_STREQ(third->GetName(), "stack");
    EXPECT_EQ(level.GetGroup("Stack_2", nullptr), second);
    EXPECT_EQ(level.GetGroup("stack_2", nullptr), nullptr);
    // The only group with this exact name is the one passed over, so nothing is found.
    EXPECT_EQ(level.GetGroup("Stack", first), nullptr);
}

TEST_F(LevelNames, AllNamesOfTheLevelBecomeUnique)
{
    level.SetName("Level");
    CTxWorldObject* a = Add("Crate");
    CTxWorldObject* b = Add("crate");
    CTxWorldObject* c = Add("Crate1");
    level.EnsureAllUniqueNames();
    EXPECT_STREQ(level.GetName(), "Level");
    // Chain order: the first Crate clashes with the second and is renamed; then nothing clashes.
    EXPECT_STREQ(a->GetName(), "Crate2");
    // Crate1 does not clash with Crate, since whole names are compared and digits are dropped only
    // to build a replacement. The new name of the first object is Crate2, which is free.
    EXPECT_STREQ(b->GetName(), "crate");
    EXPECT_STREQ(c->GetName(), "Crate1");
}

TEST_F(LevelNames, TextsAreCutToTheirBuffers)
{
    EXPECT_STREQ(level.GetAuthor(), "");
    EXPECT_STREQ(level.GetComments(), "");
    level.SetAuthor(std::string(400, 'a').c_str());
    level.SetComments(std::string(2000, 'c').c_str());
    // The author's buffer keeps 255 characters and the comments' 1023, each with its terminator on
    // top, so longer texts lose their tail instead of being refused.
    EXPECT_EQ(std::string(level.GetAuthor()), std::string(255, 'a'));
    EXPECT_EQ(std::string(level.GetComments()), std::string(1023, 'c'));
    // Null is accepted and clears the text.
    level.SetAuthor(nullptr);
    EXPECT_STREQ(level.GetAuthor(), "");
}

TEST_F(LevelNames, DominoMaterialWithoutStockAssetsIsNone)
{
    // This fixture sets up no stock assets, so the fallback itself is null, both without an
    // override and with a name nobody knows.
    EXPECT_EQ(level.GetDominoModelMaterial(), nullptr);
    level.SetProperty("DominoMaterialOverride", CTxVariant("NoSuchMaterial"));
    EXPECT_EQ(level.GetDominoModelMaterial(), nullptr);
}
