// How dominoes topple over the recording body: the contact rules, the push away from the hitter,
// the rest test, the script events, the player's click and a script's push through the play
// screen's command target, the topple link's id, and the domino record.
#include <cmath>
#include <cstring>

#include "TxChunkSet.h"
#include "TxScriptBridge.h"
#include "TxWorldObjectGroup.h"
#include "TxZelScriptingModule.h"
#include "dominoes/domino_fixture.h"
#include "zelLua.h"
#include "zelScriptingEngine.h"

namespace
{

// The play screen as the tests see it.
class RecordingScreen : public CTxDominoCommandTarget
{
public:
    int IsMainPlayPresent() override { return present; }
    int IsMainPlayActive() override { return active; }
    void PostGameCmd(const TxDominoGameCmd& command) override
    {
        posted.push_back(command);
        long count = 0;
        while (command.group != nullptr && command.group->GetElement(static_cast<ZELDWORD>(count)) != nullptr)
            ++count;
        groupSizes.push_back(count);
    }
    int present = 1;
    int active = 0;
    std::vector<TxDominoGameCmd> posted;
    std::vector<long> groupSizes;
};

class ToppleTest : public DominoTest
{
protected:
    void SetUp() override
    {
        DominoTest::SetUp();
        engine = new CZelScriptingEngine();
        bridge = new CTxZelScriptingModule(engine);
        TumbleMgr_SetScriptingModule(bridge);
        row = Dominoes({Triple(0, 0, 0), Triple(0, 0, -3), Triple(0, 0, 3), Triple(0, 0, 6)});
        ASSERT_EQ(4u, row.size());
    }
    void TearDown() override
    {
        TxSetDominoCommandTarget(nullptr);
        TxLuaFreeState(TX_DOMINO_SET_STATE);
        TumbleMgr_SetScriptingModule(nullptr);
        bridge->Release();
        engine->Release();
        DominoTest::TearDown();
    }
    void Script(CTxDomino* domino, const std::string& text)
    {
        const CZelString massaged = TxMassageScriptContent(CZelString(text.c_str()), TxGetScriptProcPrefix(domino));
        ASSERT_EQ(1, TxLuaParse(TX_DOMINO_SET_STATE, massaged.GetString()));
        domino->PrepareLuaEvents();
    }
    double Global(const char* name)
    {
        lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
        lua_getglobal(L, name);
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }
    CZelScriptingEngine* engine = nullptr;
    CTxZelScriptingModule* bridge = nullptr;
    std::vector<CTxDomino*> row; // at z 0, -3, 3, 6; all face +z
};

TEST_F(ToppleTest, AHitFromBehindPushesForwardAndTheLevelHears)
{
    CTxDomino* hit = row[0];
    CTxDomino* hitter = row[1]; // behind (z -3)
    EXPECT_EQ(1, hit->OnSimulationCollide(hitter));
    ToppleBody* body = BodyOf(hit);
    ASSERT_EQ(1u, body->impulses.size());
    EXPECT_NEAR(70.0f, body->impulses[0].z, 1e-4);
    EXPECT_NEAR(0.0f, body->impulses[0].x, 1e-4);
    const VTriple centre = hit->GetCenter();
    EXPECT_NEAR(centre.y + 1.67f, body->points[0].y, 1e-4);
    EXPECT_EQ(CTxWorldObject::TOPPLE_TOPPLING, hit->GetToppleState());
    ASSERT_EQ(1u, level->heard.size());
    EXPECT_EQ(hit, level->heard[0].object);
    EXPECT_EQ(hitter, level->heard[0].cause);
    EXPECT_EQ(CTxWorldObject::TOPPLE_STANDING, level->heard[0].before);
    // A hit from the front (z 3) pushes backward; a toppling domino is not pushed again.
    EXPECT_EQ(1, row[3]->OnSimulationCollide(row[2]));
    EXPECT_EQ(1, row[2]->OnSimulationCollide(row[3]));
    EXPECT_NEAR(-70.0f, BodyOf(row[2])->impulses.at(0).z, 1e-4);
    EXPECT_EQ(1, hit->OnSimulationCollide(row[2]));
    EXPECT_EQ(1u, body->impulses.size());
}

TEST_F(ToppleTest, NoPushFromANonDominoOrTheRestingObject)
{
    CTxWorldObject* ball = PlacedObject("Ball");
    EXPECT_EQ(1, row[0]->OnSimulationCollide(ball));
    EXPECT_EQ(1, row[0]->OnSimulationCollide(nullptr));
    row[0]->SetRestingObject(row[1]);
    EXPECT_EQ(1, row[0]->OnSimulationCollide(row[1]));
    EXPECT_TRUE(BodyOf(row[0])->impulses.empty());
    EXPECT_EQ(CTxWorldObject::TOPPLE_STANDING, row[0]->GetToppleState());
    ball->Release();
}

TEST_F(ToppleTest, TwoNeighboursOrMoreRefuseOtherDominoes)
{
    struct Case
    {
        std::vector<int> neighbours; // indices into the row
        int accepted;
    };
    const Case cases[] = {{{}, 1}, {{2}, 1}, {{2, 3}, 0}, {{1, 2}, 1}};
    for (const Case& c : cases)
    {
        CTxDomino* domino = row[0];
        domino->ClearToppleNeighbors();
        for (int n : c.neighbours)
            domino->AddToppleNeighbor(row[n]->GetID());
        SCOPED_TRACE(c.neighbours.size());
        EXPECT_EQ(c.accepted, domino->OnSimulationCollide(row[1]));
        domino->OnSimulationEnd();
    }
    // Clearing also takes this domino out of its neighbours' lists.
    row[0]->ClearToppleNeighbors();
    row[2]->AddToppleNeighbor(row[0]->GetID());
    row[0]->AddToppleNeighbor(row[2]->GetID());
    row[0]->AddToppleNeighbor(row[2]->GetID());
    EXPECT_EQ(1, row[0]->GetToppleNeighborCount());
    row[0]->ClearToppleNeighbors();
    EXPECT_EQ(0, row[2]->IsToppleNeighbor(row[0]->GetID()));
}

TEST_F(ToppleTest, OnCollideResultsFollowTheRefusalRule)
{
    struct Case
    {
        const char* result;
        int accepted;
    };
    const Case cases[] = {{"1", 0}, {"1.5", 0}, {"0", 1}, {"2", 1}, {"nil", 1}, {"'yes'", 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.result);
        Script(row[0], std::string("function OnCollide(o, other) return ") + c.result + " end");
        EXPECT_EQ(c.accepted, row[0]->OnSimulationCollide(row[1]));
        EXPECT_EQ(c.accepted != 0 ? 1u : 0u, BodyOf(row[0])->impulses.size());
        BodyOf(row[0])->impulses.clear();
        row[0]->OnSimulationEnd();
    }
}

TEST_F(ToppleTest, InitialCollisionStaysArmedUntilItAccepts)
{
    Script(row[0],
           "asked = 0\nfunction OnInitialCollision(o, other) asked = asked + 1 if asked < 3 then return 1 end end");
    row[0]->OnSimulationBegin();
    EXPECT_EQ(0, row[0]->OnSimulationCollide(row[1]));
    EXPECT_EQ(0, row[0]->OnSimulationCollide(row[1]));
    EXPECT_EQ(1, row[0]->OnSimulationCollide(row[1]));
    EXPECT_EQ(1, row[0]->OnSimulationCollide(row[2]));
    EXPECT_EQ(3.0, Global("asked"));
}

TEST_F(ToppleTest, TheToppleEventRunsWithTheDominoStateAndCause)
{
    Script(row[0], "seen = -1 cause = 0\n"
                   "function OnDominoToppleStateChange(d, state, other) seen = state "
                   "if other ~= nil then cause = other:GetID() end end");
    row[0]->OnSimulationCollide(row[1]);
    EXPECT_EQ(1.0, Global("seen"));
    EXPECT_EQ(double(row[1]->GetID()), Global("cause"));
    EXPECT_STREQ("function OnDominoToppleStateChange(domino, state, colliding_object)",
                 row[0]->GetLuaEventPrototype("ondominotopplestatechange").GetString());
}

TEST_F(ToppleTest, RestComesAfterTheMinimumTimeBelowTheSpeedOrBelowTheLevel)
{
    struct Case
    {
        const char* restTime; // null: absent (0.2)
        VTriple velocity;
        int stepsToRest; // 0: never within 10 steps
        float levelBottom = -1000.0f;
    };
    const Case cases[] = {{nullptr, Triple(1, 0, 0), 3},
                          {"0.5", Triple(1, 0, 0), 6},
                          {"0", Triple(0, 0, 0), 0},
                          {"-1", Triple(0, 0, 0), 0},
                          {nullptr, Triple(5, 0, 0), 0},
                          // Fast, but its centre is below the level's bounds.
                          {nullptr, Triple(30, 0, 0), 3, 10.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.restTime != nullptr ? c.restTime : "absent");
        auto fresh = Dominoes({Triple(20, 0, 0)});
        CTxDomino* domino = fresh.at(0);
        level->SetBounds(VTriple{-100, c.levelBottom, -100}, VTriple{100, 100, 100});
        if (c.restTime != nullptr)
            domino->SetProperty("MinimumRestTime", CTxVariant(float(std::atof(c.restTime))));
        domino->OnSimulationCollide(row[0]);
        ASSERT_EQ(CTxWorldObject::TOPPLE_TOPPLING, domino->GetToppleState());
        BodyOf(domino)->velocity = c.velocity;
        int rested = 0;
        for (int step = 1; step <= 10 && rested == 0; ++step)
        {
            domino->Action(0.1f);
            if (domino->GetToppleState() == CTxWorldObject::TOPPLE_AT_REST)
                rested = step;
        }
        EXPECT_EQ(c.stepsToRest, rested);
        EXPECT_EQ(c.stepsToRest != 0 ? 1 : 0, BodyOf(domino)->disables);
    }
}

TEST_F(ToppleTest, AClickPostsTheDominoAsAGroupWithTheHitPoint)
{
    RecordingScreen screen;
    TxSetDominoCommandTarget(&screen);
    const VTriple hit{0.5f, 3.0f, 0.5f};
    row[0]->OnCmdBtnDown(0, 0, VDouble{10, 20}, &hit);
    ASSERT_EQ(1u, screen.posted.size());
    EXPECT_EQ(23, screen.posted[0].command);
    EXPECT_EQ(1, screen.groupSizes[0]);
    EXPECT_EQ(3.0f, screen.posted[0].vertex.y);
    EXPECT_EQ(nullptr, row[0]->GetGroup());
    // No hit point, another command, or a script that takes the click: nothing posted.
    row[0]->OnCmdBtnDown(0, 0, VDouble{10, 20}, nullptr);
    row[0]->OnCmdBtnDown(0, 1, VDouble{10, 20}, &hit);
    Script(row[0], "took = 0\nfunction OnCmdBtnDown(d, c, vx, vy, x, y, z) took = y end");
    row[0]->OnCmdBtnDown(0, 0, VDouble{10, 20}, &hit);
    EXPECT_EQ(1u, screen.posted.size());
    EXPECT_EQ(3.0, Global("took"));
}

TEST_F(ToppleTest, AScriptPushPostsWhilePlayIsActiveElseGoesToTheLevel)
{
    RecordingScreen screen;
    screen.active = 1;
    TxSetDominoCommandTarget(&screen);
    row[0]->FallForward(Triple(3, 0, 4));
    ASSERT_EQ(1u, screen.posted.size());
    EXPECT_EQ(24, screen.posted[0].command);
    EXPECT_EQ(row[0], screen.posted[0].object);
    EXPECT_NEAR(0.6f, screen.posted[0].vertex.x, 1e-6);
    EXPECT_NEAR(0.8f, screen.posted[0].vertex.z, 1e-6);
    screen.active = 0;
    // Toward a domino: level, ids of 0 or less and unknown ones ignored.
    row[0]->FallForwardTowardDomino(0);
    row[0]->FallForwardTowardDomino(-2);
    row[0]->FallForwardTowardDomino(99);
    EXPECT_TRUE(topple->toppled.empty());
    float raised[16];
    Translation(0.0f, 9.0f, 6.0f, raised);
    row[3]->SetMatrix(raised, 0); // its centre goes up to y 9 (the others stand at 2.5)
    row[0]->FallForwardTowardDomino(row[3]->GetID());
    ASSERT_EQ(1u, topple->toppled.size());
    EXPECT_EQ(row[0], topple->toppled[0]);
    EXPECT_NEAR(0.0f, topple->directions[0].y, 1e-6);
    EXPECT_NEAR(1.0f, std::fabs(topple->directions[0].z), 1e-5);
    // The script function does the same.
    CTxDomino::EnsureLuaClass(TxGetLuaState(TX_DOMINO_SET_STATE));
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    CZelLuaBinder<CTxDomino>::push(L, row[1], false);
    lua_setglobal(L, "d");
    ASSERT_EQ(1, TxLuaParse(TX_DOMINO_SET_STATE, "d:FallForward(0, 0, -2)"));
    ASSERT_EQ(2u, topple->toppled.size());
    EXPECT_NEAR(-1.0f, topple->directions[1].z, 1e-6);
}

TEST_F(ToppleTest, ToppleLinkIdsAndStateAroundASimulation)
{
    auto* a = new CTxToppleLink();
    auto* b = new CTxToppleLink();
    a->SetID(5);
    b->SetID(9);
    EXPECT_EQ(-5, a->GetID());
    CTxVariant* answerA = a->GetProperty("id");
    CTxVariant* answerB = b->GetProperty("ID");
    // Each link answers with its own value.
    EXPECT_EQ(5, static_cast<std::int32_t>(answerA->GetDWord()));
    EXPECT_EQ(9, static_cast<std::int32_t>(answerB->GetDWord()));
    a->SetProperty("ID", CTxVariant(static_cast<long>(-7)));
    EXPECT_EQ(-7, a->GetID());
    a->Release();
    b->Release();

    // A domino's id follows its slot and ignores SetID until it has an explicit one.
    row[0]->SetID(42);
    EXPECT_EQ(1, row[0]->GetID());
    row[0]->SetExplicitID(8);
    row[0]->SetID(9);
    EXPECT_EQ(9, row[0]->GetID());
    row[0]->SetExplicitID(-1);

    row[0]->OnSimulationCollide(row[1]);
    const std::size_t heard = level->heard.size();
    row[0]->OnSimulationEnd();
    EXPECT_EQ(CTxWorldObject::TOPPLE_STANDING, row[0]->GetToppleState());
    EXPECT_EQ(heard, level->heard.size());
}

TEST_F(ToppleTest, TheRecordCarriesIdFirstThenRestingObjectAndNeighbours)
{
    row[2]->AddToppleNeighbor(4);
    row[2]->AddToppleNeighbor(2);
    row[2]->SetRestingObject(row[1]);
    row[1]->SetName("Base");
    CTxChunkSet sequence;
    row[2]->Save(&sequence);
    row[0]->Save(&sequence);
    const auto* raw = static_cast<const std::uint8_t*>(sequence.GetRawChunk());
    std::vector<std::uint8_t> bytes(raw, raw + sequence.GetTotalSize());
    auto le32 = [&](std::size_t at)
    {
        std::uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    const std::uint32_t recordSize = le32(0);
    ASSERT_EQ(TX_CHUNK_DOMINO, le32(4));
    EXPECT_EQ(0, bytes[8]); // empty name
    std::vector<std::uint32_t> tags;
    std::vector<std::vector<std::uint8_t>> data;
    for (std::size_t at = 10; at + 10 <= recordSize;)
    {
        const std::uint32_t size = le32(at);
        tags.push_back(le32(at + 4));
        const std::size_t name = std::strlen(reinterpret_cast<const char*>(bytes.data() + at + 8));
        data.emplace_back(bytes.begin() + long(at + 8 + name + 2), bytes.begin() + long(at + size));
        at += size;
    }
    ASSERT_GE(tags.size(), 4u);
    EXPECT_EQ(TX_CHUNK_DOMINO_ID, tags[0]);
    EXPECT_EQ(3u, le32(std::size_t(data[0].data() - bytes.data())));
    const std::size_t n = tags.size();
    EXPECT_EQ(TX_CHUNK_DOMINO_RESTING_OBJECT, tags[n - 3]);
    EXPECT_EQ(std::string("Base", 5), std::string(data[n - 3].begin(), data[n - 3].end()));
    EXPECT_EQ(TX_CHUNK_DOMINO_TOPPLE_NEIGHBOR, tags[n - 2]);
    EXPECT_EQ(TX_CHUNK_DOMINO_TOPPLE_NEIGHBOR, tags[n - 1]);
    EXPECT_EQ(2u, le32(std::size_t(data[n - 1].data() - bytes.data())));
    // Without a resting object or neighbours the record ends with what every object writes.
    std::size_t second = recordSize;
    bool hasResting = false;
    for (std::size_t at = second + 10; at + 10 <= second + le32(second);)
    {
        hasResting = hasResting || le32(at + 4) == TX_CHUNK_DOMINO_RESTING_OBJECT;
        at += le32(at);
    }
    EXPECT_FALSE(hasResting);
}

} // namespace
