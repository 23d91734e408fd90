// The game-command payload: its flat form byte for byte, the fields and their getters, the
// rebuild against a level that drops what the level no longer holds, bounded reads of bad
// blocks, and the Lua class scripts use.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "TxGameCmdPayload.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldTypes.h"
#include "tx_test_support.h"
#include "zelLua.h"
#include "zelReallocMemMgr.h"

namespace
{

// Stands in for a real domino: the hint makes IsDomino() answer true and GetID() returns a number
// the test picks. The flat form writes a domino as kind byte 2 and a 4-byte id, so tests need ids
// they can predict.
class TestDomino : public CTxWorldObject
{
public:
    explicit TestDomino(std::int32_t id) : m_nID(id) { SetHint(TX_HINT_DOMINO); }
    std::int32_t GetID() const override { return m_nID; }

private:
    std::int32_t m_nID;
};

// Returns a copy of the flat block, so a test can still compare it after the payload has been
// formatted or loaded again and its own memory has changed.
Bytes Flat(const CTxoGameCmdPayload& payload)
{
    const auto* data = static_cast<const std::uint8_t*>(payload.GetFormattedData());
    return Bytes(data, data + payload.GetFormattedDataSize());
}

// Names and text fields end with a NUL in the flat form. It counts towards a field's size word:
// "hi" takes 4 + 3 = 7 bytes.
Bytes Text(const std::string& text)
{
    Bytes out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

Bytes FloatBytes(std::initializer_list<float> values)
{
    Bytes out;
    for (float value : values)
    {
        // memcpy takes the float's bit pattern without a cast that would break the aliasing rules.
        // 1.5f is 0x3FC00000, which PutLE32 appends low byte first as 00 00 C0 3F.
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        PutLE32(out, bits);
    }
    return out;
}

} // namespace

// A level holding objects "Lamp" and "Crate", dominoes 7 and 9 and groups "G" and "Toys".
class PayloadTest : public ::testing::Test
{
public:
    // The objects must be in the level before the groups are made, because AddGroup takes the
    // pointers that Add returned.
    void SetUp() override
    {
        lamp = Add(new CTxWorldObject(), "Lamp");
        crate = Add(new CTxWorldObject(), "Crate");
        domino7 = Add(new TestDomino(7), "");
        domino9 = Add(new TestDomino(9), "");
        g = AddGroup(1, "G", {domino7, domino9});
        toys = AddGroup(2, "Toys", {lamp});
    }
    // Hands a new object over to the level. The creator's reference is dropped at the end, so the
    // returned pointer is borrowed and is good for as long as the level keeps the object.
    CTxWorldObject* Add(CTxWorldObject* object, const char* name)
    {
        // A TestDomino has set its own hint already. Overwriting it here would turn it into a
        // plain object, which is written by name instead of by id.
        if (!object->IsDomino())
            object->SetHint(TX_HINT_WORLD_OBJECT);
        object->SetName(name);
        level.AddWorldObject(object, 0);
        object->Release();
        return object;
    }
    CTxWorldObjectGroup* AddGroup(long id, const char* name, std::initializer_list<CTxWorldObject*> members)
    {
        // The group comes from the level and is not created here, so a later load against the same
        // level can find it by the name set next.
        CTxWorldObjectGroup* group = level.GetGroup(id);
        group->SetName(name);
        for (CTxWorldObject* member : members)
            member->SetGroup(group, 1);
        return group;
    }

    CTxBasicDominoSet level;
    CZelReallocMemMgr memory;
    CTxWorldObject* lamp = nullptr;
    CTxWorldObject* crate = nullptr;
    CTxWorldObject* domino7 = nullptr;
    CTxWorldObject* domino9 = nullptr;
    CTxWorldObjectGroup* g = nullptr;
    CTxWorldObjectGroup* toys = nullptr;
};

// The sum is 3 bytes for the group record (kind 3, 'G', NUL), 5 for each of the two dominoes (kind
// 2 and the id) and 1 for the end byte: 3 + 10 + 1 = 14. The last argument of AddGroup is 1, which
// takes the place of the FormatData call that other tests make after passing 0.
TEST_F(PayloadTest, AGroupWithItsTwoDominoesFlattensToFourteenBytes)
{
    CTxoGameCmdPayload payload(&memory);
    payload.AddGroup(g, 1, 1);
    const Bytes expected = {3, 'G', 0, 2, 7, 0, 0, 0, 2, 9, 0, 0, 0, 0};
    EXPECT_EQ(payload.GetFormattedDataSize(), 14u);
    EXPECT_EQ(Flat(payload), expected);
}

TEST_F(PayloadTest, FlatFormsListGroupsFirstThenObjectsInOrderThenFields)
{
    CTxWorldObjectGroup unnamed(5, "");
    // This group belongs to no level and its name is empty, so there is nothing to write in a
    // group record. Its member still gets a record of its own when the group is added with its
    // members.
    unnamed.AddWorldObject(crate, 0);
    struct Case
    {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers. That is why the
        // fixture, the payload and the unnamed group are passed in as arguments.
        void (*fill)(PayloadTest&, CTxoGameCmdPayload&, CTxWorldObjectGroup*);
        Bytes expected;
    };
    const Case cases[] = {
        {"nothing: the end byte alone", [](PayloadTest&, CTxoGameCmdPayload&, CTxWorldObjectGroup*) {}, {0}},
        {"an unnamed group leaves only its members",
         [](PayloadTest&, CTxoGameCmdPayload& p, CTxWorldObjectGroup* unnamedGroup) { p.AddGroup(unnamedGroup, 1, 0); },
         Join({{1}, Text("Crate"), {0}})},
        {"groups come before objects added earlier",
         [](PayloadTest& t, CTxoGameCmdPayload& p, CTxWorldObjectGroup*) {
             p.AddWorldObject(t.domino9, 0);
             p.AddWorldObject(t.lamp, 0);
             // The second argument 0 adds the group without its members. Lamp belongs to Toys, yet
             // it appears once in the expected bytes, from its own AddWorldObject call.
             p.AddGroup(t.toys, 0, 0);
         },
         Join({{3}, Text("Toys"), {2, 9, 0, 0, 0, 1}, Text("Lamp"), {0}})},
        {"a null group is ignored; fields follow the end byte",
         [](PayloadTest&, CTxoGameCmdPayload& p, CTxWorldObjectGroup*) {
             // The null group leaves no record, so the block opens with the end byte. Each field
             // after it starts with a size word that counts itself: 4 + 4 = 8 for the number and 4
             // + 3 = 7 for "hi".
             p.AddGroup(nullptr, 1, 0);
             p.AddNumberField(1.5f);
             p.AddTextField("hi");
         },
         Join({{0}, LE32(8), FloatBytes({1.5f}), LE32(7), Text("hi")})},
    };
    for (const Case& c : cases)
    {
        CTxoGameCmdPayload payload(&memory);
        c.fill(*this, payload, &unnamed);
        payload.FormatData();
        EXPECT_EQ(Flat(payload), c.expected) << c.what;
    }
}

TEST_F(PayloadTest, FieldsAreFoundByIndexAndRefusedWhenTooSmall)
{
    // No allocator is given here: fields can be added and read back without the payload ever being
    // formatted.
    CTxoGameCmdPayload payload;
    const float matrix[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    int marker = 0;
    payload.AddNumberField(1.5f);              // 0
    payload.AddNumberField(2.5f);              // 1
    payload.AddTextField(CZelString("abc"));   // 2
    payload.AddVertexField({1.0f, 2.0f, 3.0f}); // 3
    payload.AddPtrField(&marker);              // 4
    payload.AddMatrixField(matrix);            // 5

    // The size words: a number 8, "abc" 8, a vertex 16, a pointer the size of this process's
    // pointers plus 4, a matrix 68.
    const std::uint8_t* data = payload.GetFieldData();
    // Walks the fields as a reader must, stepping by each size word. With 8-byte pointers the
    // fields start at 0, 8, 16, 24, 40 and 52, and the walk ends at 120, which must equal the
    // whole field length.
    std::uint32_t at = 0;
    for (std::uint32_t size : {8u, 8u, 8u, 16u, static_cast<std::uint32_t>(4 + sizeof(void*)), 68u})
    {
        std::uint32_t word = 0;
        std::memcpy(&word, data + at, 4);
        EXPECT_EQ(word, size) << "at " << at;
        at += size;
    }
    EXPECT_EQ(at, payload.GetFieldDataLength());

    const char* text = nullptr;
    ASSERT_EQ(payload.GetTextField(2, text), 1);
    EXPECT_STREQ(text, "abc");
    float number = 0.0f;
    EXPECT_EQ(payload.GetNumberField(1, number), 1);
    EXPECT_EQ(number, 2.5f);
    VTriple vertex{};
    EXPECT_EQ(payload.GetVertexField(3, vertex), 1);
    EXPECT_EQ(vertex.z, 3.0f);
    void* pointer = nullptr;
    EXPECT_EQ(payload.GetPtrField(4, pointer), 1);
    EXPECT_EQ(pointer, &marker);
    float read[16] = {};
    EXPECT_EQ(payload.GetMatrixField(5, read), 1);
    EXPECT_EQ(std::memcmp(read, matrix, sizeof(matrix)), 0);

    // A field too small for the kind asked, or past the last field, is absent and the output
    // stays as it was.
    VTriple untouched{9.0f, 9.0f, 9.0f};
    EXPECT_EQ(payload.GetVertexField(0, untouched), 0) << "a number holds 4 bytes, a vertex needs 12";
    EXPECT_EQ(untouched.x, 9.0f);
    EXPECT_EQ(payload.GetMatrixField(3, read), 0);
    // Field 0 holds a 4-byte number, so it can pass for a pointer just where pointers are 4 bytes
    // wide. With 8-byte pointers it is refused. The check is on size alone, as fields carry no
    // type.
    EXPECT_EQ(payload.GetPtrField(0, pointer), sizeof(void*) <= 4 ? 1 : 0);
    // Six fields were added, with indexes 0 to 5, so 6 is the first index past the end.
    EXPECT_EQ(payload.GetNumberField(6, number), 0);
    EXPECT_EQ(number, 2.5f);

    CTxoGameCmdPayload empty;
    EXPECT_EQ(empty.GetNumberField(0, number), 0);
    EXPECT_EQ(empty.GetTextField(0, text), 0);
}

TEST_F(PayloadTest, LoadingAgainstTheLevelKeepsWhatItHoldsInOrder)
{
    // Never added to the level, so its record (kind 2, id 11) is well formed but matches nothing
    // on loading.
    TestDomino outside(11);
    CTxoGameCmdPayload sent(&memory);
    sent.AddGroup(toys, 0, 0);
    // Adding G with its members queues dominoes 7 and 9 ahead of the objects added below. The
    // records therefore run Toys, G, 7, 9, Crate, 11, Lamp.
    sent.AddGroup(g, 1, 0);
    sent.AddWorldObject(crate, 0);
    sent.AddWorldObject(&outside, 0);
    sent.AddWorldObject(lamp, 0);
    sent.AddVertexField({4.0f, 5.0f, 6.0f});
    sent.FormatData();
    // The bytes are taken before the level changes, so they still name Crate and Toys, as a
    // command waiting in a queue would.
    const Bytes flat = Flat(sent);

    // The queue's copy is read with another allocator after "Crate" and "Toys" left; domino 11
    // never was in the level.
    level.RemoveWorldObject(crate, 1, 0);
    // Groups are looked up by name, so a rename is enough to make the "Toys" record match nothing,
    // though the group itself is still in the level.
    toys->SetName("Renamed");
    CZelReallocMemMgr received;
    CTxoGameCmdPayload payload(&received);
    payload.LoadFormatted(&level, flat.data(), static_cast<std::uint32_t>(flat.size()));
    // The formatted size stays that of the incoming block. Records that match nothing are left out
    // of the lists but are not cut from the flat bytes.
    EXPECT_EQ(payload.GetFormattedDataSize(), flat.size());
    ASSERT_EQ(payload.GetWorldObjectGroups().GetSize(), 1u);
    EXPECT_EQ(payload.GetWorldObjectGroups()[0], g);
    // Dominoes 7 and 9 come from their own records. Finding group G does not add its members a
    // second time, or the count would be 5.
    ASSERT_EQ(payload.GetWorldObjects().GetSize(), 3u);
    EXPECT_EQ(payload.GetWorldObjects()[0], domino7);
    EXPECT_EQ(payload.GetWorldObjects()[1], domino9);
    EXPECT_EQ(payload.GetWorldObjects()[2], lamp);
    VTriple vertex{};
    EXPECT_EQ(payload.GetVertexField(0, vertex), 1);
    EXPECT_EQ(vertex.y, 5.0f);

    // Without a level nothing is found, but the fields still read.
    CTxoGameCmdPayload loose(&received);
    loose.LoadFormatted(nullptr, flat.data(), static_cast<std::uint32_t>(flat.size()));
    EXPECT_EQ(loose.GetWorldObjects().GetSize(), 0u);
    EXPECT_EQ(loose.GetVertexField(0, vertex), 1);
}

TEST_F(PayloadTest, AppendingAfterALoadCopiesTheFieldsAndLeavesTheFlatBlock)
{
    CTxoGameCmdPayload sent(&memory);
    sent.AddNumberField(3.0f);
    sent.FormatData();
    const Bytes flat = Flat(sent);

    CZelReallocMemMgr received;
    CTxoGameCmdPayload payload(&received);
    payload.LoadFormatted(&level, flat.data(), static_cast<std::uint32_t>(flat.size()));
    // After the load the received allocator holds the flat block: 9 bytes here, the end byte and
    // one 8-byte number field. They are copied so that the append below can be checked against
    // them.
    const Bytes before(static_cast<const std::uint8_t*>(received.GetData()),
                       static_cast<const std::uint8_t*>(received.GetData()) + flat.size());
    payload.AddTextField("more");
    EXPECT_EQ(Bytes(static_cast<const std::uint8_t*>(received.GetData()),
                    static_cast<const std::uint8_t*>(received.GetData()) + flat.size()),
              before);
    float number = 0.0f;
    const char* text = nullptr;
    EXPECT_EQ(payload.GetNumberField(0, number), 1);
    EXPECT_EQ(number, 3.0f);
    EXPECT_EQ(payload.GetTextField(1, text), 1);
    EXPECT_STREQ(text, "more");

    // Formatting again into the same allocator keeps the fields it read from there.
    payload.AddWorldObject(lamp, 1);
    // The Lamp record takes 6 bytes, so the fields now start at offset 7 where the loaded block
    // had them at 1. Both fields must survive that move within one allocator.
    EXPECT_EQ(Flat(payload), Join({{1}, Text("Lamp"), {0}, LE32(8), FloatBytes({3.0f}), LE32(9), Text("more")}));
}

TEST_F(PayloadTest, APayloadReloadsItsOwnFlatBlock)
{
    CTxoGameCmdPayload payload(&memory);
    payload.AddGroup(g, 1, 0);
    payload.AddTextField("x");
    payload.FormatData();
    const Bytes flat = Flat(payload);
    // Source and destination are the same memory here, so the load must not overwrite bytes it has
    // yet to read. The copy in flat is what makes the comparison below meaningful.
    payload.LoadFormatted(&level, payload.GetFormattedData(), payload.GetFormattedDataSize());
    EXPECT_EQ(Flat(payload), flat);
    // Still 2, not 4: a load replaces the object list and does not add to it.
    EXPECT_EQ(payload.GetWorldObjects().GetSize(), 2u);
    const char* text = nullptr;
    EXPECT_EQ(payload.GetTextField(0, text), 1);
    EXPECT_STREQ(text, "x");
}

// Each case damages a block in one place and checks what was read before the damage and what is
// still read after it. Records and fields fail separately: a record list that never reaches its
// end byte leaves no fields at all.
TEST_F(PayloadTest, BadBlocksAreReadOnlyUpToTheirEnd)
{
    struct Case
    {
        const char* what;
        Bytes flat;
        const char* objects; // the objects found: "#id" for a domino, else the name
        int textField0;      // 1 when field 0 reads as a text
        int numberField1;
    };
    // Two cases show how far the damage spreads. The unknown kind 9 costs one byte, so the next
    // byte, 2, starts a good record for domino 9. The text "abc" without a NUL is refused as a
    // text, but its size word 7 is sound, so the walk goes on and field 1 reads as a number. A
    // size word of 9 with 4 bytes left after it ends the fields instead.
    const Case cases[] = {
        {"a name without its NUL ends the records; no fields", Join({{2, 7, 0, 0, 0, 1}, {'L', 'a', 'm', 'p'}}), "#7", 0, 0},
        {"an id cut short", {2, 7, 0, 0}, "", 0, 0},
        {"no end byte after whole records", Join({{2, 7, 0, 0, 0, 1}, Text("Lamp")}), "#7 Lamp", 0, 0},
        {"an unknown kind byte is passed over alone", Join({{9, 2, 9, 0, 0, 0, 0}, LE32(6), Text("a")}), "#9", 1, 0},
        {"a size word below 4 ends the fields", Join({{0}, LE32(6), Text("a"), LE32(2), FloatBytes({1.0f})}), "", 1, 0},
        {"a size word past the end", Join({{0}, LE32(6), Text("a"), LE32(9), FloatBytes({1.0f})}), "", 1, 0},
        {"a text field without its NUL", Join({{0}, LE32(7), {'a', 'b', 'c'}, LE32(8), FloatBytes({1.0f})}), "", 0, 1},
        {"a field cut inside its size word", Join({{0}, LE32(6), Text("a"), {8, 0}}), "", 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTxoGameCmdPayload payload(&memory);
        payload.AddNumberField(5.0f); // left from an earlier use: a load replaces it
        payload.LoadFormatted(&level, c.flat.data(), static_cast<std::uint32_t>(c.flat.size()));
        std::string objects;
        for (ZELDWORD i = 0; i < payload.GetWorldObjects().GetSize(); ++i)
        {
            CTxWorldObject* object = payload.GetWorldObjects()[i];
            objects += (objects.empty() ? "" : " ") +
                       (object->IsDomino() ? "#" + std::to_string(object->GetID()) : std::string(object->GetName()));
        }
        EXPECT_EQ(objects, c.objects);
        const char* text = nullptr;
        float number = 0.0f;
        EXPECT_EQ(payload.GetTextField(0, text), c.textField0);
        EXPECT_EQ(payload.GetNumberField(1, number), c.numberField1);
        // Whatever the size words claim, the field data must not be reported as longer than the
        // block it came from.
        EXPECT_LE(payload.GetFieldDataLength(), c.flat.size());
    }
}

// Scripts: a state with the world object, domino, group and payload classes.
class PayloadLuaTest : public PayloadTest
{
protected:
    void SetUp() override
    {
        // The base SetUp has to run first, because g and lamp are pushed into the state below.
        PayloadTest::SetUp();
        L = luaL_newstate();
        luaL_openlibs(L);
        CZelLuaBinder<CTxWorldObject>::Register(L);
        CTxDomino::EnsureLuaClass(L);
        CZelLuaBinder<CTxWorldObjectGroup>::Register(L);
        CZelLuaBinder<CTxoGameCmdPayload>::Register(L);
        // The payload is a member of the fixture, and g and lamp belong to the level, so Lua must
        // not delete them. Each push passes false for this reason.
        CZelLuaBinder<CTxoGameCmdPayload>::push(L, &payload, false);
        lua_setglobal(L, "payload");
        CZelLuaBinder<CTxWorldObjectGroup>::push(L, g, false);
        lua_setglobal(L, "g");
        CZelLuaBinder<CTxWorldObject>::push(L, lamp, false);
        lua_setglobal(L, "lamp");
    }
    void TearDown() override
    {
        // The state is closed while the payload, the group and the lamp it refers to still exist.
        lua_close(L);
        PayloadTest::TearDown();
    }
    // Runs the chunk; "" or the error message.
    std::string Run(const std::string& chunk)
    {
        if (luaL_dostring(L, chunk.c_str()) == 0)
            return "";
        // The message is copied before the pop, since Lua may collect the string once it is off
        // the stack.
        std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        return message;
    }
    std::string Result(const std::string& chunk)
    {
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void. After a failed
        // chunk the global result may still hold the value of an earlier one.
        EXPECT_EQ(Run(chunk), "") << chunk;
        lua_getglobal(L, "result");
        std::string text = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "nil";
        lua_pop(L, 1);
        return text;
    }

    lua_State* L = nullptr;
    // Uses the allocator of the base fixture. Members of a derived class are destroyed before
    // those of its base, so memory outlives the payload.
    CTxoGameCmdPayload payload{&memory};
};

TEST_F(PayloadLuaTest, ScriptsFillAPayloadThatFlattensLikeOneBuiltInCode)
{
    // Several of these calls must add nothing and raise no error: a lamp passed as a group, the
    // number 7 and nil passed as objects, and a matrix table with 3 entries. The full table is
    // accepted with 'x' read as 0, so the expected bytes hold one matrix that ends in 0.
    EXPECT_EQ(Run("payload:AddGroup(g, 1) payload:AddWorldObject(lamp) payload:AddGroup(lamp, 1)\n"
                  "payload:AddWorldObject(7) payload:AddWorldObject(nil)\n"
                  "payload:AddNumberField(2) payload:AddTextField('t') payload:AddVertexField(1, 2, 3)\n"
                  "payload:AddMatrixField({1,2,3}) payload:AddMatrixField({1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,'x'})"),
              "");
    payload.FormatData();
    EXPECT_EQ(Flat(payload), Join({{3, 'G', 0, 2, 7, 0, 0, 0, 2, 9, 0, 0, 0, 1}, Text("Lamp"), {0}, LE32(8),
                                   FloatBytes({2.0f}), LE32(6), Text("t"), LE32(16), FloatBytes({1, 2, 3}), LE32(68),
                                   FloatBytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0})}));

    // A domino pushed as its own class is a world object too.
    CTxDomino::EnsureLuaClass(L);
    auto* domino = new CTxDomino();
    CZelLuaBinder<CTxDomino>::push(L, domino, false);
    lua_setglobal(L, "d");
    CTxoGameCmdPayload other;
    CZelLuaBinder<CTxoGameCmdPayload>::push(L, &other, false);
    lua_setglobal(L, "other");
    EXPECT_EQ(Run("other:AddWorldObject(d)"), "");
    EXPECT_EQ(other.GetWorldObjects().GetSize(), 1u);
    // Clears the global before the domino is released, so no script can reach it through d
    // afterwards.
    lua_pushnil(L);
    lua_setglobal(L, "d");
    domino->Release();

    // Wrong argument kinds are Lua errors where a number or text is required.
    for (const char* bad : {"payload:AddGroup(g, 'x')", "payload:AddVertexField(1, 2)", "payload:AddNumberField({})",
                            "payload:AddTextField(nil)"})
        EXPECT_NE(Run(bad), "") << bad;
}

TEST_F(PayloadLuaTest, GettersAnswerDefaultsForAbsentFields)
{
    payload.AddNumberField(1.5f);
    payload.AddTextField("abc");
    // The cases share one payload and run in order. It starts with fields 0 and 1, then the
    // AddMatrixField case appends field 2 and the AddVertexField case field 3, so moving a case
    // changes the indexes. Vertex and matrix getters return separate values, hence table.concat
    // and select. An absent vertex answers zeros and an absent matrix the identity.
    const struct
    {
        const char* chunk;
        const char* expected;
    } cases[] = {
        {"result = payload:GetNumberField(0)", "1.5"},
        {"result = payload:GetTextField(1)", "abc"},
        {"result = payload:GetNumberField(5)", "0"},
        {"result = payload:GetTextField(0)", ""},
        {"result = payload:GetTextField(-1)", ""},
        {"result = table.concat({payload:GetVertexField(0)}, ',')", "0,0,0"},
        {"result = table.concat({payload:GetMatrixField(1)}, ',')", "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1"},
        {"payload:AddMatrixField({1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16}) "
         "result = select(16, payload:GetMatrixField(2))",
         "16"},
        {"payload:AddVertexField(-1, 0.5, 9) result = table.concat({payload:GetVertexField(3)}, ',')", "-1,0.5,9"},
        {"local fresh = TxoGameCmdPayload() fresh:AddNumberField(4) result = fresh:GetNumberField(0)", "4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Result(c.chunk), c.expected) << c.chunk;
}
