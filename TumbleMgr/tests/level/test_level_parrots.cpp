// The level's parrots: added and found by name, placed on their perches beside the lead, and
// agreed with the player's rescue record when a run begins (the trainer level, test mode, a level
// without the lead), and the level's Lua "GetParrot".
#include <cmath>
#include <memory>

#include "TumbleMgr.h"
#include "TxDominoSet.h"
#include "TxParrot.h"
#include "TxRescueRecord.h"
#include "TxVariant.h"
#include "TxWorldObjectIterator.h"
#include "game_test_support.h"
#include "world/world_fixture.h"
#include "zelLua.h"

namespace
{

// The player data of the test's player: a rescue record with fixed flags.
class FixedRescues : public CZelObject, public ITxRescueRecord
{
public:
    // The indices are written without a check, so a test must keep them within 0 to 5. Repeating
    // one does no harm.
    explicit FixedRescues(std::initializer_list<int> rescued)
    {
        for (int index : rescued)
            flags[index] = 1;
    }
    // Indices outside the six flags answer 0, as if that parrot were not rescued.
    int IsParrotRescued(int index) const override { return index >= 0 && index < 6 ? flags[index] : 0; }
    int flags[6] = {};
};

// A game engine whose own player is the one the test made.
class PlayerHost : public ScriptedHost
{
public:
    // The id stays 0 until the fixture has created the player and stored its id here.
    ZELLONG GetSelfPlayerID() const override { return selfID; }
    CZelPlayer* GetSelfPlayer() const override { return GetPlayer(selfID); }
    ZELLONG selfID = 0;
};

// The fixture owns one reference to a CDominoSet and, once Player was called, the host that serves
// as game engine. A test without that call runs with no game engine, as the editor does.
class LevelParrotsTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        level = new CDominoSet();
    }

    void TearDown() override
    {
        level->Release();
        // The engine pointer is cleared before the host is destroyed, so nothing can reach a dead
        // host through it. Test mode is shared by the whole process and has to go back to 0 for
        // the next test.
        TxSetGameEngine(nullptr);
        TxSetTestMode(0);
        host.reset();
        WorldTest::TearDown();
    }

    // Builds a host whose own player carries the rescue record. It has to run before
    // EnsureParrotPlacements, which reads the record through the registered engine.
    void Player(std::initializer_list<int> rescued)
    {
        host = std::make_unique<PlayerHost>();
        CZelPlayer* player = host->CreateNewPlayer();
        player->SetPlayerData(new FixedRescues(rescued));
        host->selfID = player->GetID();
        // The host is registered last, when its player, the player's data and the own id are all
        // in place.
        TxSetGameEngine(host.get());
    }

    // Matrices are for row vectors, so the translation sits in elements 12 to 14.
    static void At(float x, float y, float z, float out[16])
    {
        MatIdentity(out);
        out[12] = x;
        out[13] = y;
        out[14] = z;
    }

    // The default of -1 leaves the NeedsRescuing property as AddParrot left it; 0 or 1 sets it. A
    // name the level already holds gives back the same parrot, moved to the new x.
    CTxParrot* Add(const char* name, float x, int needsRescuing = -1)
    {
        float m[16];
        At(x, 0, 0, m);
        CTxParrot* parrot = level->AddParrot(name, m);
        if (needsRescuing >= 0)
            parrot->SetProperty("NeedsRescuing", CTxVariant(needsRescuing));
        return parrot;
    }

    static void ExpectSameMatrix(const float* a, const float* b)
    {
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(a[i], b[i], 1e-4f) << i;
    }

    CDominoSet* level = nullptr;
    std::unique_ptr<PlayerHost> host;
};

} // namespace

TEST_F(LevelParrotsTest, RescuedCompanionsJoinTheLeadOnTheirPerches)
{
    Player({1, 4}); // "Rufio" and "Tamsin"
    // The lead turned a quarter about y, so the perch offset is turned with it.
    float lead[16];
    MatIdentity(lead);
    // The first row becomes (0, 0, -1) and the third (1, 0, 0). A perch offset of (1, 0, 0)
    // therefore ends at z = -41, and one of (0, 0, 2) at x = 102.
    lead[0] = 0;
    lead[2] = -1;
    lead[8] = 1;
    lead[10] = 0;
    lead[12] = 100;
    lead[14] = -40;
    CTxParrot* pimento = level->AddParrot("Pimento", lead);
    ASSERT_NE(pimento, nullptr);

    // Only the lead is in the level so far; this call has to add both rescued companions and place
    // them.
    level->EnsureParrotPlacements();
    for (const char* name : {"Rufio", "Tamsin"})
    {
        SCOPED_TRACE(name);
        CTxParrot* parrot = level->GetParrot(name);
        ASSERT_NE(parrot, nullptr);
        // The property itself must exist on an added parrot, because NeedsRescuing alone could
        // also answer 0 from a default.
        ASSERT_NE(parrot->GetProperty("NeedsRescuing"), nullptr);
        EXPECT_EQ(parrot->NeedsRescuing(), 0);
        // The offset is taken between perch positions, not between the parrots' current matrices,
        // so it does not depend on where the lead stands.
        const VTriple offset = VecSubtract(parrot->GetPerchPos(), pimento->GetPerchPos());
        // Row vectors: the offset's x runs along the lead's first row, z along its third.
        const float* m = parrot->GetMatrix();
        EXPECT_NEAR(m[12], 100 + offset.z, 1e-3f);
        EXPECT_NEAR(m[13], offset.y, 1e-3f);
        EXPECT_NEAR(m[14], -40 - offset.x, 1e-3f);
        float perch[16];
        // The placement must equal the perch matrix in all sixteen elements, which covers the
        // rotation taken over from the lead as well as the position checked above.
        level->ComputeParrotPerchMatrix(parrot, perch);
        ExpectSameMatrix(m, perch);
    }
    // The other companions were not marked as rescued, so no parrot is added for them.
    for (const char* name : {"Kestra", "Biscuit", "Juniper"})
        EXPECT_EQ(level->GetParrot(name), nullptr) << name;
    float own[16];
    // The lead's offset from itself is zero, so its perch matrix is simply its own matrix.
    level->ComputeParrotPerchMatrix(pimento, own);
    ExpectSameMatrix(own, lead);
}

TEST_F(LevelParrotsTest, CompanionsLeaveOrStayByLevelTestModeAndRescue)
{
    struct Case
    {
        const char* name;
        const char* levelName;
        bool lead;
        int testMode;
        // "Kestra" is held and still needs rescuing; "Biscuit" is held, rescued by the player.
        bool kestraStays, biscuitStays, rufioAdded;
    };
    // The player has rescued Rufio and Biscuit in every row, while Kestra still needs rescuing. A
    // rescued companion already in the level stays in all rows; Kestra stays where the level can
    // be her rescue or test mode is on; Rufio is added only to an ordinary level with a lead to
    // join.
    const Case cases[] = {
        {"a level that rescues Kestra", "Level", true, 0, true, true, true},
        {"the trainer level keeps only the lead", "Trainer Set", true, 0, false, true, false},
        {"test mode removes none", "Trainer Set", true, 1, true, true, false},
        {"no lead: only rescued companions stay", "Level", false, 0, false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row starts from an empty level. The fixture's pointer is replaced with it, so
        // TearDown releases the last one.
        level->Release();
        level = new CDominoSet();
        level->SetName(c.levelName);
        Player({1, 3}); // "Rufio" and "Biscuit"
        TxSetTestMode(c.testMode);
        if (c.lead)
            Add("Pimento", 0);
        Add("Kestra", 50, 1);
        // Biscuit is added as still needing rescue on purpose: the 0 expected below can then only
        // come from the player's record.
        Add("Biscuit", 80, 1);
        level->EnsureParrotPlacements();
        EXPECT_EQ(level->GetParrot("Kestra") != nullptr, c.kestraStays);
        EXPECT_EQ(level->GetParrot("Rufio") != nullptr, c.rufioAdded);
        CTxParrot* biscuit = level->GetParrot("Biscuit");
        ASSERT_EQ(biscuit != nullptr, c.biscuitStays);
        EXPECT_EQ(biscuit->NeedsRescuing(), 0);
        // Without a lead there is no perch to compute, so the rescued parrot gets the identity
        // matrix and loses the x = 80 it was added with.
        if (!c.lead)
        {
            float identity[16];
            MatIdentity(identity);
            ExpectSameMatrix(biscuit->GetMatrix(), identity);
        }
        if (c.kestraStays)
        {
            EXPECT_EQ(level->GetParrot("Kestra")->GetMatrix()[12], 50.0f) << "left where the level put it";
        }
    }
}

TEST_F(LevelParrotsTest, WithoutAGameEngineNothingChangesAndAddingANameTwiceOnlyMovesIt)
{
    // Player is not called here, so no game engine is registered and the placements have no record
    // to go by.
    Add("Pimento", 0);
    CTxParrot* kestra = Add("Kestra", 10, 0);
    level->EnsureParrotPlacements();
    EXPECT_EQ(level->GetParrot("Kestra"), kestra) << "the editor keeps every parrot";

    CTxParrot* again = Add("Kestra", 30);
    EXPECT_EQ(again, kestra);
    EXPECT_EQ(kestra->GetMatrix()[12], 30.0f);
    int count = 0;
    CTxWorldObjectIterator iterator;
    // The mask also asks for plain objects, so the hint is compared again before counting. Two is
    // the lead and one Kestra; a second Kestra would make it three.
    for (CTxWorldObject* object = level->GetFirstObject(TX_HINT_PARROT | TX_HINT_WORLD_OBJECT, iterator);
         object != nullptr; object = level->GetNextObject(iterator))
        count += object->GetHint() == TX_HINT_PARROT ? 1 : 0;
    EXPECT_EQ(count, 2);
    // The cast is needed to choose between the overload for a name and the one for a Lua state.
    EXPECT_EQ(level->GetParrot(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(level->GetParrot("kestra"), nullptr) << "names match exactly";

    level->RemoveParrot("Kestra");
    EXPECT_EQ(level->GetParrot("Kestra"), nullptr);
    // Only the lead is left, and it does not count as a rescued companion.
    EXPECT_EQ(level->GetFirstRescuedParrot(), nullptr);
}

TEST_F(LevelParrotsTest, LuaGetParrotGivesTheParrotOrTheNumberZero)
{
    CTxParrot* pimento = Add("Pimento", 0);
    lua_State* L = luaL_newstate();
    struct Case
    {
        int push; // 0 a missing name, 1 the lead's name, 2 no string at all
        bool found;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, false}})
    {
        // Emptying the stack removes the previous case's result, so the pushed value is the only
        // argument.
        lua_settop(L, 0);
        if (c.push == 0)
            lua_pushstring(L, "Nobody");
        else if (c.push == 1)
            lua_pushstring(L, "Pimento");
        else
            lua_pushnumber(L, 7);
        // The return value is the number of Lua results. It is 1 even when no parrot is found,
        // because the number 0 is pushed in place of the parrot.
        ASSERT_EQ(level->GetParrot(L), 1);
        if (c.found)
            EXPECT_TRUE(lua_isuserdata(L, -1)) << c.push;
        else
        {
            ASSERT_TRUE(lua_isnumber(L, -1)) << c.push;
            EXPECT_EQ(lua_tonumber(L, -1), 0.0) << c.push;
        }
    }
    (void)pimento;
    lua_close(L);
}
