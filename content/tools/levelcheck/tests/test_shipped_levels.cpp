// The trainer and puzzle levels 1 to 3 as the stage ships them: each level's names, items and keys
// (one table), where the push alone stops, the trainer's tutorial words in their order as a player
// goes through it, level 3's ramp, which must be both turned and moved, and every domino picked at its
// centre.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxConsole.h"
#include "TxCords.h"
#include "TxContentPack.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxLevelCheck.h"
#include "TxMachine.h"
#include "TxParrot.h"
#include "TxScriptBridge.h"
#include "TxSolutionFile.h"
#include "TxUnlockItem.h"
#include "TxVariant.h"
#include "TxWorldObjectIterator.h"
#include "zelLua.h"
#include "zelVFindPoly.h"

namespace
{

std::string StagedLevel(const std::string& name)
{
    return std::string(TX_SHIPPED_STAGE_DIR) + "/Data/" + name + ".set";
}

std::string Solution(const std::string& name)
{
    return std::string(TX_SHIPPED_LEVELS_DIR) + "/" + name + ".sol";
}

class ShippedLevels : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        environment = new CTxCheckEnvironment();
        std::string error;
        loaded = environment->LoadPhysics(TX_SHIPPED_STAGE_DIR, error) &&
                 environment->LoadStandardSet(std::string(TX_SHIPPED_STAGE_DIR) + "/Data/std.ats", error);
        loadError = error;
    }
    static void TearDownTestSuite()
    {
        delete environment;
        environment = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(loaded) << loadError; }

    // The level loaded, or null with a test failure.
    static CTxBasicDominoSet* Load(const std::string& name)
    {
        std::string error;
        CTxBasicDominoSet* level = environment->FileSource(StagedLevel(name)).load(error);
        EXPECT_NE(level, nullptr) << error;
        return level;
    }
    static void Release(CTxBasicDominoSet* level) { TumbleMgr_DestroyObject(level); }

    static TxSolution ReadSolution(const std::string& name)
    {
        TxSolution solution;
        std::string error;
        EXPECT_TRUE(TxReadSolution(Solution(name), solution, error)) << error;
        return solution;
    }

    static CTxCheckEnvironment* environment;
    static bool loaded;
    static std::string loadError;
};

CTxCheckEnvironment* ShippedLevels::environment = nullptr;
bool ShippedLevels::loaded = false;
std::string ShippedLevels::loadError;

// Calls the level script's handler of that name (with the level) and gives its text result.
std::string CallLevelHandler(CTxBasicDominoSet* level, const char* name)
{
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    if (L == nullptr)
        return "";
    const int top = lua_gettop(L);
    lua_getglobal(L, (TxGetScriptProcPrefix(level) + name).GetString());
    std::string result = "<no handler>";
    if (lua_type(L, -1) == LUA_TFUNCTION)
    {
        CTxBasicDominoSet::PushLua(L, level);
        result = TxLuaCall(L, 1, 1) == 0 && lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "<no text>";
    }
    lua_settop(L, top);
    return result;
}

struct LevelRow
{
    const char* file;
    const char* name;
    const char* toy;           // the toy-box item, or null
    unsigned toyQuantity;      // how many
    const char* music;         // what "OnBeginMusic" names
    const char* areaKeys;      // checkpoint keys beside 'A' and 255
    std::uint32_t pushed;      // dominoes the push alone topples
    long firstStanding;        // the first domino of the expected order the push alone leaves standing
    bool toyIsMachine = false; // the toy is a machine piece, not a domino
    ZELDWORD toyCount = 1;     // toys in the box, each one domino or one machine piece like the first
};

// The first part of each row up to its hole: the trainer's 8 before the gap, level 1's 22 before
// the hole in the second bend, level 2's stem and the first three and eight of its branches,
// level 3's first row (its ball drops into the gap).
const LevelRow kLevels[] = {
    {"trainer", "Trainer Set", "Spare domino", 1, "music01", "B", 8, 9},
    {"l1d", "First Push", "A spare domino", 1, "music02", "BC", 22, 23},
    {"l2d", "Two Roads", "Spare domino", 1, "music03", "BCD", 16, 9, false, 2},
    {"l3d", "Rolling Start", nullptr, 0, "music04", "BCR", 7, 8},
    // Level 4's first row, against the marble run's post; level 5's stairs down to the empty step;
    // level 6's first row, onto the seesaw with its empty cup.
    {"l4d", "Marble Run", "Track piece", 1, "music05", "BC", 6, 7, true},
    {"l5d", "Kestra's Stairs", "Spare domino", 1, "music06", "BCR", 4, 5, false, 2},
    {"l6d", "Seesaw", "Heavy ball", 1, "music07", "BCR", 6, 7, true},
};

TEST_F(ShippedLevels, EachLevelHasItsNamesItemsAndKeys)
{
    for (const LevelRow& row : kLevels)
    {
        SCOPED_TRACE(row.file);
        auto* level = dynamic_cast<CDominoSet*>(Load(row.file));
        ASSERT_NE(level, nullptr);
        EXPECT_STREQ(level->GetName(), row.name);
        EXPECT_EQ(level->IsTrainerSet(), std::strcmp(row.file, "trainer") == 0 ? 1 : 0);
        EXPECT_NE(level->GetComments()[0], '\0');
        EXPECT_NE(level->GetPreviewThumbnail(), nullptr);
        // The lose timer is set, not the default that happens to be the same.
        EXPECT_NE(level->GetProperty("LoseGameTimer"), nullptr);
        EXPECT_EQ(level->GetLoseGameTimerPeriod(), 5.0f);
        // Tokens: one for finishing at all, one more for a fast finish.
        ASSERT_EQ(level->GetTimesToBeat().GetSize(), 2u);
        EXPECT_EQ(level->GetTimesToBeat()[0], 0u);
        EXPECT_EQ(level->GetTokensAwarded()[0], 1u);
        EXPECT_GT(level->GetTimesToBeat()[1], 0u);

        if (row.toy != nullptr)
        {
            ASSERT_EQ(level->GetToyBoxItemCount(), row.toyCount);
            EXPECT_STREQ(level->GetToyBoxItem(0)->GetName(), row.toy);
            EXPECT_EQ(level->GetToyBoxItem(0)->GetQuantity(), row.toyQuantity);
            for (ZELDWORD t = 0; t < row.toyCount; ++t)
            {
                CTxToyBoxItem* toy = level->GetToyBoxItem(t);
                EXPECT_FALSE(toy->GetSummaryInfo().IsEmpty());
                ASSERT_NE(toy->GetTemplate(), nullptr);
                // The toy is one domino (the level holds no spare of its own) or one machine piece.
                CTxWorldObjectIterator parts;
                int dominoes = 0;
                int objects = 0;
                for (CTxWorldObject* o = toy->GetTemplate()->GetFirstObject(0xFFFFFFFFu, parts); o != nullptr;
                     o = toy->GetTemplate()->GetNextObject(parts), ++objects)
                    dominoes += o->IsDomino() ? 1 : 0;
                EXPECT_EQ(dominoes, row.toyIsMachine ? 0 : 1);
                EXPECT_EQ(objects, 1);
            }
        }
        else
            EXPECT_EQ(level->GetToyBoxItemCount(), 0u);

        // Checkpoints 'A', 255 and one per area; a fly-by; hints with their texts.
        std::string keys;
        CTxWorldObjectIterator points;
        for (CTxWorldObject* o = level->GetFirstObject(TX_HINT_CHECKPOINT, points); o != nullptr;
             o = level->GetNextObject(points))
            if (auto* checkpoint = dynamic_cast<CTxCheckpoint*>(o))
                keys.push_back(static_cast<char>(checkpoint->GetKey()));
        EXPECT_NE(keys.find('A'), std::string::npos) << keys;
        EXPECT_NE(keys.find('\xFF'), std::string::npos) << keys;
        for (const char* key = row.areaKeys; *key != '\0'; ++key)
            EXPECT_NE(keys.find(*key), std::string::npos) << *key;
        CTxWorldObjectIterator flyby;
        EXPECT_NE(level->GetFirstObject(TX_HINT_FLYBY_POINT, flyby), nullptr);
        int hints = 0;
        CTxWorldObjectIterator hintWalk;
        for (CTxWorldObject* o = level->GetFirstObject(TX_HINT_HINT, hintWalk); o != nullptr;
             o = level->GetNextObject(hintWalk), ++hints)
            EXPECT_FALSE(o->GetSummaryInfo().IsEmpty());
        EXPECT_GE(hints, 2);
        EXPECT_LE(hints, 3);

        for (const char* name : {"WinFirework1", "WinFirework2", "Pimento Perch"})
            EXPECT_NE(level->GetObject(name, nullptr, 0xFFFFFFFFu), nullptr) << name;
        EXPECT_NE(level->GetParrot("Pimento"), nullptr);

        level->BeginSimulation();
        // The run's start builds the intro's flight (fewer than two fly-by points in a run build none,
        // and the intro then ends at its first frame).
        EXPECT_EQ(level->GetActiveFlyByIndex(), 0);
        EXPECT_GE(level->GetFlyByPathCount(), 1u);
        EXPECT_EQ(CallLevelHandler(level, "OnBeginMusic"), row.music);
        level->EndSimulation(1);
        Release(level);
    }
}

// The game's frames are as long as the machine makes them and the rest test runs once a frame,
// so the row must stop at its hole at any frame length a player may meet, not only at 1/60 s.
TEST_F(ShippedLevels, ThePushAloneStopsAtTheFirstHole)
{
    const float frames[] = {1.0f / 144.0f, 1.0f / 60.0f, 1.0f / 30.0f, 0.045f, 1.0f / 15.0f, 0.1f, 0.25f};
    for (const LevelRow& row : kLevels)
    {
        CTxLevelChecker checker(environment->FileSource(StagedLevel(row.file)), ReadSolution(row.file));
        for (const float frame : frames)
        {
            SCOPED_TRACE(std::string(row.file) + " at " + std::to_string(frame) + " s frames");
            const TxRunResult run = checker.Run(ETxScenario::PushOnly, frame);
            ASSERT_TRUE(run.completed) << run.error;
            EXPECT_FALSE(run.won);
            EXPECT_EQ(run.firstStanding, row.firstStanding);
            if (frame == 1.0f / 60.0f)
            {
                EXPECT_EQ(run.fallen, row.pushed);
            }
        }
    }
}

// The toy box carries a toy only to where the cursor points (snapped or not): the machine is
// placed with the turn its toy-box item gives it (a toy made from a group comes turned in its
// template), since a toy cannot be turned on its way out of the box, and a placed domino topples
// when clicked instead of being picked up again. Every place in a level's solution must therefore
// keep its toy's own turn, or no player can make it.
TEST_F(ShippedLevels, EverySolutionPlacesItsToysWithTheToysOwnTurn)
{
    for (const char* file : {"trainer", "l1d", "l2d", "l3d", "l4d", "l5d", "l6d", "l7d", "l8d", "l9d"})
    {
        SCOPED_TRACE(file);
        const TxSolution solution = ReadSolution(file);
        CTxBasicDominoSet* level = Load(file);
        ASSERT_NE(level, nullptr);
        for (const TxSolutionAction& action : solution.actions)
        {
            if (action.kind != ETxSolutionAction::Place)
                continue;
            const CTxToyBoxItem* toy = nullptr;
            for (ZELDWORD i = 0; i < level->GetToyBoxItemCount() && toy == nullptr; ++i)
                if (zelCompareGUID(level->GetToyBoxItem(i)->GetGUID(), action.item) == 0)
                    toy = level->GetToyBoxItem(i);
            ASSERT_NE(toy, nullptr) << "solution line " << action.line;
            // The rotation rows of the placed matrix are those of the toy's own matrix.
            for (int k = 0; k < 12; ++k)
            {
                if (k % 4 != 3)
                {
                    EXPECT_NEAR(action.matrix[k], toy->GetMatrix()[k], 1e-4f)
                        << "solution line " << action.line << " places '" << toy->GetName() << "' turned";
                }
            }
        }
        Release(level);
    }
}

// A point or (without the move) a direction through a placement matrix (row vectors).
VTriple Through(const float m[16], const VTriple& v, float w)
{
    return VTriple{v.x * m[0] + v.y * m[4] + v.z * m[8] + w * m[12], v.x * m[1] + v.y * m[5] + v.z * m[9] + w * m[13],
                   v.x * m[2] + v.y * m[6] + v.z * m[10] + w * m[14]};
}

// The toy in hand snaps to the dominoes its smart-snappable domino looks at, forward first, then
// back, whatever the cursor's exact spot: held where the solution places it, a spare must snap to
// that place or not at all, so the yellow ghost never pulls it away from where it must go.
TEST_F(ShippedLevels, ASpareHeldAtItsPlaceSnapsThereOrNotAtAll)
{
    constexpr float kSnapTolerance = 0.2f;
    for (const char* file : {"trainer", "l1d", "l2d", "l3d", "l4d", "l5d", "l6d", "l7d", "l8d", "l9d"})
    {
        SCOPED_TRACE(file);
        const TxSolution solution = ReadSolution(file);
        CTxBasicDominoSet* level = Load(file);
        ASSERT_NE(level, nullptr);
        for (const TxSolutionAction& action : solution.actions)
        {
            if (action.kind != ETxSolutionAction::Place)
                continue;
            CTxMachineTemplate* machine = nullptr;
            for (ZELDWORD i = 0; i < level->GetToyBoxItemCount() && machine == nullptr; ++i)
                if (zelCompareGUID(level->GetToyBoxItem(i)->GetGUID(), action.item) == 0)
                    machine = level->GetToyBoxItem(i)->GetTemplate();
            ASSERT_NE(machine, nullptr) << "solution line " << action.line;
            CTxWorldObjectIterator parts;
            for (CTxWorldObject* o = machine->GetFirstObject(TX_HINT_DOMINO, parts); o != nullptr;
                 o = machine->GetNextObject(parts))
            {
                auto* spare = dynamic_cast<CTxDomino*>(o);
                if (spare == nullptr || spare->GetSmartSnappable() == 0)
                    continue;
                const VTriple at = Through(action.matrix, spare->GetCenter(), 1.0f);
                const VTriple ahead = Through(action.matrix, spare->GetForwardDirection(), 0.0f);
                SMARTSNAP_RESULT snap{};
                if (level->SmartSnap(nullptr, at, ahead, 0, 0, &snap) == 0 &&
                    level->SmartSnap(nullptr, at, VTriple{-ahead.x, -ahead.y, -ahead.z}, 0, 0, &snap) == 0)
                    continue;
                EXPECT_NEAR(snap.x, at.x, kSnapTolerance) << "solution line " << action.line;
                EXPECT_NEAR(snap.z, at.z, kSnapTolerance) << "solution line " << action.line;
            }
        }
        Release(level);
    }
}

// What the level's script sent to the screen's console, in order.
struct Words
{
    CTxBasicDominoSet* level = nullptr;
    std::vector<std::string> sent;
};

void HearWords(const TxToolsEvent* event, void* context)
{
    auto* words = static_cast<Words*>(context);
    if (event->kind == TX_TOOLS_CONSOLE_WORDS && event->set == words->level && event->words != nullptr)
        words->sent.push_back(event->words);
}

TEST_F(ShippedLevels, TheTrainerTeachesStepByStepAndWaitsForThePlayer)
{
    const TxSolution solution = ReadSolution("trainer");
    ASSERT_EQ(solution.actions.size(), 2u);
    auto* level = dynamic_cast<CDominoSet*>(Load("trainer"));
    ASSERT_NE(level, nullptr);
    Words words;
    words.level = level;
    TumbleMgr_SetToolsObserver(&HearWords, &words);
    level->BeginSimulation();
    const auto run = [&](float seconds) {
        for (int frame = 0; frame < static_cast<int>(seconds * 60.0f); ++frame)
            level->Action(1.0f / 60.0f);
    };
    // The bubbles the script asks for, as the play screen would get them: (id, duration).
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    ASSERT_NE(L, nullptr);
    ASSERT_EQ(luaL_dostring(L, "TrainerBubbles = {}\n"
                               "CTxBasicDominoSet.PopUpTextBubble = function(self, id, style, flag, duration)\n"
                               "  TrainerBubbles[#TrainerBubbles + 1] = {id, duration}\n"
                               "end\n"),
              0);
    const auto bubbles = [&] {
        std::vector<std::pair<int, double>> shown;
        lua_getglobal(L, "TrainerBubbles");
        for (int i = 1; lua_istable(L, -1) && i <= static_cast<int>(lua_objlen(L, -1)); ++i)
        {
            lua_rawgeti(L, -1, i);
            lua_rawgeti(L, -1, 1);
            lua_rawgeti(L, -2, 2);
            shown.emplace_back(static_cast<int>(lua_tonumber(L, -2)), lua_tonumber(L, -1));
            lua_pop(L, 3);
        }
        lua_pop(L, 1);
        return shown;
    };
    run(2.0f);
    EXPECT_TRUE(words.sent.empty()) << "nothing before the intro ends";
    EXPECT_EQ(CallLevelHandler(level, "OnIntroEnd"), "<no text>");
    run(40.0f);
    // Clicking, the camera, the checkpoints, the hints, then the toy box, where it waits.
    EXPECT_EQ(words.sent, (std::vector<std::string>{"showtut1", "showtut8", "showtut4", "showtut9", "showtut12"}));
    // A bubble's duration is in milliseconds (0: until dismissed): each of the first four steps'
    // bubbles stays up for its step's six seconds, the toy box's until the spare is placed.
    const std::vector<std::pair<int, double>> expected = {{1, 6000}, {2, 6000}, {3, 6000}, {4, 6000}, {5, 0}};
    EXPECT_EQ(bubbles(), expected);

    CTxToyBoxItem* toy = level->GetToyBoxItem(0);
    ASSERT_NE(toy, nullptr);
    ZELDWORD quantity = toy->GetQuantity();
    ASSERT_EQ(level->PlaceToy(toy->GetTemplate(), toy->GetGUID(), solution.actions[0].matrix, &quantity), 1);
    run(5.0f);
    ASSERT_EQ(words.sent.size(), 6u);
    EXPECT_EQ(words.sent.back(), "showtut5") << "the push, once the spare is in place";

    const TxSolutionAction* push = solution.Push();
    level->BeginDominoToppling(dynamic_cast<CTxDomino*>(level->GetDomino(push->domino)),
                               VTriple{push->direction[0], push->direction[1], push->direction[2]});
    run(5.0f);
    ASSERT_EQ(words.sent.size(), 7u);
    EXPECT_EQ(words.sent.back(), "hidetut");
    TumbleMgr_SetToolsObserver(nullptr, nullptr);
    level->EndSimulation(1);
    Release(level);
}

// A player who places the spare while the first lessons still run is never asked for it: the
// lessons end with the push.
TEST_F(ShippedLevels, TheTrainerLeadsOnToThePushWhenTheSpareWasPlacedDuringTheLessons)
{
    const TxSolution solution = ReadSolution("trainer");
    ASSERT_FALSE(solution.actions.empty());
    auto* level = dynamic_cast<CDominoSet*>(Load("trainer"));
    ASSERT_NE(level, nullptr);
    Words words;
    words.level = level;
    TumbleMgr_SetToolsObserver(&HearWords, &words);
    level->BeginSimulation();
    const auto run = [&](float seconds) {
        for (int frame = 0; frame < static_cast<int>(seconds * 60.0f); ++frame)
            level->Action(1.0f / 60.0f);
    };
    EXPECT_EQ(CallLevelHandler(level, "OnIntroEnd"), "<no text>");
    run(2.0f);
    CTxToyBoxItem* toy = level->GetToyBoxItem(0);
    ASSERT_NE(toy, nullptr);
    ZELDWORD quantity = toy->GetQuantity();
    ASSERT_EQ(level->PlaceToy(toy->GetTemplate(), toy->GetGUID(), solution.actions[0].matrix, &quantity), 1);
    run(40.0f);
    EXPECT_EQ(words.sent, (std::vector<std::string>{"showtut1", "showtut8", "showtut4", "showtut9", "showtut5"}));
    TumbleMgr_SetToolsObserver(nullptr, nullptr);
    level->EndSimulation(1);
    Release(level);
}

TEST_F(ShippedLevels, LevelThreesRampMustBeTurnedAndMoved)
{
    const TxSolution stored = ReadSolution("l3d");
    ASSERT_EQ(stored.actions.size(), 3u);
    ASSERT_EQ(stored.actions[0].kind, ETxSolutionAction::Turn);
    ASSERT_EQ(stored.actions[1].kind, ETxSolutionAction::Move);

    // The ramp as the level has it: one the player may move, which says so.
    auto* level = dynamic_cast<CDominoSet*>(Load("l3d"));
    ASSERT_NE(level, nullptr);
    CTxWorldObject* ramp = level->GetObject("Ramp", nullptr, 0xFFFFFFFFu);
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(ramp->GetViewOnly(), 0);
    const std::string summary = ramp->GetSummaryInfo().GetString();
    EXPECT_NE(summary.find("move"), std::string::npos) << summary;
    EXPECT_NE(summary.find("turn"), std::string::npos) << summary;
    EXPECT_NE(level->FindRescueCamera(), nullptr);
    CTxParrot* rufio = level->GetParrot("Rufio");
    ASSERT_NE(rufio, nullptr);
    EXPECT_NE(rufio->NeedsRescuing(), 0);
    Release(level);

    // Moved onto the spot but still facing the shelf: the stored move's place, turned round.
    float unturned[16];
    std::memcpy(unturned, stored.actions[1].matrix, sizeof unturned);
    for (int i : {0, 2, 8, 10})
        unturned[i] = -unturned[i];
    unturned[12] += 6.0f;
    unturned[14] += 10.0f;

    struct Case
    {
        const char* what;
        std::vector<int> actions; // of the stored solution, besides the push
        const float* replaceMove; // the move's matrix, or null for the stored one
        bool won;
    };
    const Case cases[] = {
        {"turned and moved", {0, 1}, nullptr, true},
        {"turned, left where it was", {0}, nullptr, false},
        {"moved without turning", {1}, unturned, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TxSolution solution = stored;
        solution.actions.clear();
        for (int index : c.actions)
        {
            solution.actions.push_back(stored.actions[std::size_t(index)]);
            if (index == 1 && c.replaceMove != nullptr)
                std::memcpy(solution.actions.back().matrix, c.replaceMove, sizeof unturned);
        }
        solution.actions.push_back(stored.actions[2]);
        CTxLevelChecker checker(environment->FileSource(StagedLevel("l3d")), solution);
        const TxRunResult run = checker.Run(ETxScenario::Solution, 1.0f / 60.0f);
        ASSERT_TRUE(run.completed) << run.error;
        EXPECT_EQ(run.won, c.won);
        EXPECT_EQ(run.rescued, c.won ? "Rufio" : "");
    }
}

// Seesaw's second row forks into two roads that cross; the straight road's dominoes either side
// of the crossing stand close enough that it carries on past it at the frame lengths where, set
// further apart, it stopped there (a loaded machine's frames are of any length).
TEST_F(ShippedLevels, SeesawsStraightRoadCarriesOnPastTheCrossing)
{
    const TxSolution solution = ReadSolution("l6d");
    for (const float frame : {0.1625f, 0.2375f, 1.0f / 60.0f})
    {
        SCOPED_TRACE("frames of " + std::to_string(frame) + " s");
        CTxLevelChecker checker(environment->FileSource(StagedLevel("l6d")), solution);
        const TxRunResult run = checker.Run(ETxScenario::Solution, frame);
        ASSERT_TRUE(run.completed) << run.error;
        EXPECT_TRUE(run.won) << "first domino left standing: " << run.firstStanding;
        EXPECT_EQ(run.fallen, run.visible);
        EXPECT_EQ(run.rescued, "Biscuit");
    }
}

// Frame lengths at which a level's solution once lost, one row each, after the level was mended
// there: Two Roads' right road stood still past the crossing until its dominoes either side of the
// straight road stood closer; Seesaw's ball missed the stem or came down on the far side of the
// pivot until the pivot stood nearer the ball, the shelf's last domino further from the lip and a
// wall kept the weight from the roads.
TEST_F(ShippedLevels, MendedLevelsWinAtFrameLengthsTheyOnceLost)
{
    struct Case
    {
        const char* file;
        float frame;
        const char* rescued; // the companion the win frees, or ""
    };
    const Case cases[] = {
        {"l2d", 0.044f, ""},         {"l6d", 0.0225f, "Biscuit"}, {"l6d", 0.0369f, "Biscuit"},
        {"l6d", 0.04f, "Biscuit"},   {"l6d", 0.0594f, "Biscuit"}, {"l6d", 0.2044f, "Biscuit"},
        {"l6d", 0.2344f, "Biscuit"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + " at frames of " + std::to_string(c.frame) + " s");
        CTxLevelChecker checker(environment->FileSource(StagedLevel(c.file)), ReadSolution(c.file));
        const TxRunResult run = checker.Run(ETxScenario::Solution, c.frame);
        ASSERT_TRUE(run.completed) << run.error;
        EXPECT_TRUE(run.won) << "first domino left standing: " << run.firstStanding;
        EXPECT_EQ(run.fallen, run.visible);
        EXPECT_EQ(run.rescued, c.rescued);
    }
}

// The unlock items levels 4 and 6 hold: read back with the checksums the menu room shows, answered
// unchanged, each a copy of its standard-pack template; the other levels hold none. And the
// companion each of levels 5 and 6 frees, reported by the stored solution's run.
TEST_F(ShippedLevels, UnlockItemsKeepTheirChecksumsAndCompanionsAreFreed)
{
    struct Case
    {
        const char* file;
        const char* unlock;     // or null
        std::uint32_t checksum; // the record's, which GetChecksum answers unchanged
        const char* pack;       // the standard-pack template it copies
        const char* rescued;    // the companion the solution frees, or ""
    };
    const Case cases[] = {
        {"l4d", "Marble Starter", 0x33C4B484u, "Marble Run Start", ""},
        {"l5d", nullptr, 0, nullptr, "Kestra"},
        {"l6d", "Seesaw", 0x9C3E23C0u, "Seesaw", "Biscuit"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        auto* level = dynamic_cast<CDominoSet*>(Load(c.file));
        ASSERT_NE(level, nullptr);
        if (c.unlock == nullptr)
            EXPECT_EQ(level->GetUnlockItemCount(), 0u);
        else
        {
            ASSERT_EQ(level->GetUnlockItemCount(), 1u);
            CTxUnlockItem* item = level->GetUnlockItem(0);
            EXPECT_STREQ(item->GetName(), c.unlock);
            EXPECT_FALSE(item->GetSummaryInfo().IsEmpty());
            // Whatever the running value, the fixed checksum is the answer.
            for (ZELDWORD running : {ZELDWORD(0), ZELDWORD(0xFFFFFFFFu), ZELDWORD(c.checksum)})
            {
                item->GetChecksum(running);
                EXPECT_EQ(running, c.checksum);
            }
            ASSERT_NE(item->GetMachineTemplate(), nullptr);
            EXPECT_STREQ(item->GetTemplateName().GetString(), c.pack);
            CTxWorldObjectIterator parts;
            EXPECT_NE(item->GetMachineTemplate()->GetFirstObject(0xFFFFFFFFu, parts), nullptr);
        }
        if (c.rescued[0] != '\0')
        {
            CTxParrot* parrot = level->GetParrot(c.rescued);
            ASSERT_NE(parrot, nullptr);
            EXPECT_NE(parrot->NeedsRescuing(), 0);
            EXPECT_NE(level->FindRescueCamera(), nullptr);
        }
        Release(level);

        CTxLevelChecker checker(environment->FileSource(StagedLevel(c.file)), ReadSolution(c.file));
        const TxRunResult run = checker.Run(ETxScenario::Solution, 1.0f / 60.0f);
        ASSERT_TRUE(run.completed) << run.error;
        EXPECT_TRUE(run.won);
        EXPECT_EQ(run.rescued, c.rescued);
    }
}

// The machine pieces of levels 4 and 6 work only where they belong: the track piece on the empty
// support and along the run, the ball on the seesaw's plank. Set anywhere else (or the track piece
// turned across the run), the marble drops and nothing is thrown.
TEST_F(ShippedLevels, MachinePiecesWorkOnlyWhereTheyBelong)
{
    struct Case
    {
        const char* file;
        const char* what;
        float dx, dy, dz; // moved from the stored place
        bool across;      // turned a quarter about the vertical
        bool won;
    };
    const Case cases[] = {
        {"l4d", "the track piece on its support", 0, 0, 0, false, true},
        {"l4d", "the track piece beside the support", 4, 0, 0, false, false},
        {"l4d", "the track piece across the run", 0, 0, 0, true, false},
        {"l6d", "the ball on the plank's far end", 0, 0, 0, false, true},
        {"l6d", "the ball on the table past the plank's far end", 7.5f, -2.8f, 0, false, false},
        {"l6d", "the ball on the table beside the seesaw", 0, -2.8f, 6, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TxSolution solution = ReadSolution(c.file);
        ASSERT_EQ(solution.actions.size(), 2u);
        ASSERT_EQ(solution.actions[0].kind, ETxSolutionAction::Place);
        float* m = solution.actions[0].matrix;
        m[12] += c.dx;
        m[13] += c.dy;
        m[14] += c.dz;
        if (c.across)
        {
            const float turned[12] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0};
            std::memcpy(m, turned, sizeof turned);
        }
        CTxLevelChecker checker(environment->FileSource(StagedLevel(c.file)), solution);
        const TxRunResult run = checker.Run(ETxScenario::Solution, 1.0f / 60.0f);
        ASSERT_TRUE(run.completed) << run.error;
        EXPECT_EQ(run.won, c.won);
    }
}

// Levels 7 to 9: their names, companions, toys and unlock item, and the parts the player works
// with, one table.
struct LateLevelRow
{
    const char* file;
    const char* name;
    const char* music;
    const char* areaKeys;
    unsigned finishTokens;            // tokens for finishing at all
    std::vector<std::string> toys;    // "name:quantity", in the toy box's order
    const char* unlock;               // the unlock item, or null
    std::uint32_t checksum;           // its checksum
    const char* companion;            // the parrot the level rescues, or null
    std::vector<std::string> movable; // objects the player must move or turn
};

TEST_F(ShippedLevels, LevelsSevenToNineHaveTheirNamesItemsAndCompanions)
{
    const LateLevelRow rows[] = {
        {"l7d", "Power Up", "music08", "BC", 1, {}, nullptr, 0, nullptr, {"Rubber Block", "Copper Block"}},
        {"l8d", "Laser Gate", "music09", "BCR", 1, {}, "Laser Kit", 0xFEA60BD7u, "Tamsin", {"Mirror"}},
        {"l9d",
         "Grand Machine",
         "music10",
         "BCDR",
         2,
         {"Gear:1", "Straight track:1", "Spare dominoes:2"},
         nullptr,
         0,
         "Juniper",
         {}},
    };
    for (const LateLevelRow& row : rows)
    {
        SCOPED_TRACE(row.file);
        auto* level = dynamic_cast<CDominoSet*>(Load(row.file));
        ASSERT_NE(level, nullptr);
        EXPECT_STREQ(level->GetName(), row.name);
        EXPECT_NE(level->GetComments()[0], '\0');
        EXPECT_NE(level->GetPreviewThumbnail(), nullptr);
        EXPECT_EQ(level->GetLoseGameTimerPeriod(), 5.0f);
        ASSERT_EQ(level->GetTimesToBeat().GetSize(), 2u);
        EXPECT_EQ(level->GetTimesToBeat()[0], 0u);
        EXPECT_EQ(level->GetTokensAwarded()[0], row.finishTokens);
        EXPECT_GT(level->GetTimesToBeat()[1], 0u);

        std::vector<std::string> toys;
        for (ZELDWORD i = 0; i < level->GetToyBoxItemCount(); ++i)
        {
            CTxToyBoxItem* toy = level->GetToyBoxItem(i);
            EXPECT_NE(toy->GetTemplate(), nullptr);
            EXPECT_FALSE(toy->GetSummaryInfo().IsEmpty());
            toys.push_back(std::string(toy->GetName()) + ":" + std::to_string(toy->GetQuantity()));
        }
        EXPECT_EQ(toys, row.toys);

        if (row.unlock != nullptr)
        {
            ASSERT_EQ(level->GetUnlockItemCount(), 1u);
            CTxUnlockItem* item = level->GetUnlockItem(0);
            EXPECT_STREQ(item->GetName(), row.unlock);
            ZELDWORD checksum = 0;
            item->GetChecksum(checksum);
            EXPECT_EQ(checksum, row.checksum);
        }
        else
            EXPECT_EQ(level->GetUnlockItemCount(), 0u);

        if (row.companion != nullptr)
        {
            CTxParrot* parrot = level->GetParrot(row.companion);
            ASSERT_NE(parrot, nullptr);
            EXPECT_NE(parrot->NeedsRescuing(), 0);
            EXPECT_NE(level->FindRescueCamera(), nullptr);
        }
        for (const std::string& name : row.movable)
        {
            CTxWorldObject* object = level->GetObject(name.c_str(), nullptr, 0xFFFFFFFFu);
            ASSERT_NE(object, nullptr) << name;
            EXPECT_EQ(object->GetViewOnly(), 0) << name;
            EXPECT_FALSE(object->GetSummaryInfo().IsEmpty()) << name;
        }

        std::string keys;
        CTxWorldObjectIterator points;
        for (CTxWorldObject* o = level->GetFirstObject(TX_HINT_CHECKPOINT, points); o != nullptr;
             o = level->GetNextObject(points))
            if (auto* checkpoint = dynamic_cast<CTxCheckpoint*>(o))
                keys.push_back(static_cast<char>(checkpoint->GetKey()));
        for (const char* key = "A\xFF"; *key != '\0'; ++key)
            EXPECT_NE(keys.find(*key), std::string::npos) << int(*key);
        for (const char* key = row.areaKeys; *key != '\0'; ++key)
            EXPECT_NE(keys.find(*key), std::string::npos) << *key;
        for (const char* name : {"WinFirework1", "WinFirework2", "Pimento Perch"})
            EXPECT_NE(level->GetObject(name, nullptr, 0xFFFFFFFFu), nullptr) << name;
        EXPECT_NE(level->GetParrot("Pimento"), nullptr);

        level->BeginSimulation();
        EXPECT_EQ(CallLevelHandler(level, "OnBeginMusic"), row.music);
        level->EndSimulation(1);
        Release(level);
    }
}

// The circuit and laser parts carry the values their rules need: the battery's and the motor's
// power, which block conducts, the laser's bounces and the mirror.
TEST_F(ShippedLevels, TheCircuitAndLaserPartsCarryTheirValues)
{
    struct Case
    {
        const char* file;
        const char* object;
        const char* property;
        double value;
    };
    const Case cases[] = {
        {"l7d", "Battery", "CircuitPower", 1.0},
        {"l7d", "Motor", "CircuitPower", -0.5},
        {"l7d", "Rubber Block", "Conductive", 0.0},
        {"l7d", "Copper Block", "Conductive", 1.0},
        {"l8d", "Laser", "Active", 1.0},
        {"l8d", "Laser", "MaxReflections", 3.0},
        {"l9d", "Laser", "Active", 1.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + " " + c.object + " " + c.property);
        CTxBasicDominoSet* level = Load(c.file);
        ASSERT_NE(level, nullptr);
        CTxWorldObject* object = level->GetObject(c.object, nullptr, 0xFFFFFFFFu);
        ASSERT_NE(object, nullptr);
        const CTxVariant* value = object->GetProperty(c.property);
        ASSERT_NE(value, nullptr);
        EXPECT_DOUBLE_EQ(value->AsNumber(), c.value);
        Release(level);
    }
}

// Each part the player must mend matters: the stored solution with one of its actions left out
// (or the mirror turned the wrong way) does not win, and the companion stays caged.
TEST_F(ShippedLevels, LevelsSevenToNineNeedEveryMend)
{
    struct Case
    {
        const char* file;
        const char* what;
        std::vector<int> dropped; // actions of the stored solution left out
        float mirrorTurn;         // degrees added to level 8's turn, 0 for none
        bool won;
        const char* rescued;
    };
    const Case cases[] = {
        {"l7d", "the stored solution", {}, 0.0f, true, ""},
        {"l7d", "rubber out, copper left aside", {1}, 0.0f, false, ""},
        {"l8d", "the stored solution", {}, 0.0f, true, "Tamsin"},
        {"l8d", "the mirror turned the other way", {}, -90.0f, false, ""},
        {"l9d", "the stored solution", {}, 0.0f, true, "Juniper"},
        {"l9d", "no track piece", {0}, 0.0f, false, ""},
        {"l9d", "no gear", {1}, 0.0f, false, ""},
        {"l9d", "one spare domino", {3}, 0.0f, false, ""},
        {"l9d", "the other spare domino", {2}, 0.0f, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + ": " + c.what);
        const TxSolution stored = ReadSolution(c.file);
        TxSolution solution = stored;
        solution.actions.clear();
        for (std::size_t i = 0; i < stored.actions.size(); ++i)
        {
            bool drop = false;
            for (int d : c.dropped)
                drop = drop || std::size_t(d) == i;
            if (drop)
                continue;
            solution.actions.push_back(stored.actions[i]);
            TxSolutionAction& action = solution.actions.back();
            if (c.mirrorTurn != 0.0f && action.kind == ETxSolutionAction::Turn)
            {
                // The same place, the face turned by the extra angle about the vertical axis.
                const float a = c.mirrorTurn * 3.14159265f / 180.0f;
                const float ca = std::cos(a), sa = std::sin(a);
                float* m = action.matrix;
                for (int row = 0; row < 3; ++row)
                {
                    const float x = m[row * 4 + 0], z = m[row * 4 + 2];
                    m[row * 4 + 0] = x * ca + z * sa;
                    m[row * 4 + 2] = -x * sa + z * ca;
                }
            }
        }
        CTxLevelChecker checker(environment->FileSource(StagedLevel(c.file)), solution);
        const TxRunResult run = checker.Run(ETxScenario::Solution, 1.0f / 60.0f);
        ASSERT_TRUE(run.completed) << run.error;
        EXPECT_EQ(run.won, c.won);
        EXPECT_EQ(run.rescued, c.rescued);
    }
}

// Every domino of every shipped level, as the editor opens it, answers a ray straight down onto its
// centre: the load gives the domino model its partitions and pick faces.
TEST_F(ShippedLevels, EveryDominoIsPickedAtItsCentre)
{
    constexpr float kAbove = 10.0f;
    const VTriple down{0, -1, 0};
    for (const char* file : {"trainer", "l1d", "l2d", "l3d", "l4d", "l5d", "l6d", "l7d", "l8d", "l9d"})
    {
        SCOPED_TRACE(file);
        CTxBasicDominoSet* level = Load(file);
        ASSERT_NE(level, nullptr);
        EXPECT_NE(level->GetAllDominoCount(), 0u);
        for (ZELDWORD i = 0; i < level->GetAllDominoCount(); ++i)
        {
            CTxWorldObject* domino = level->GetDomino(static_cast<long>(i) + 1);
            ASSERT_NE(domino, nullptr);
            const VTriple centre = domino->GetCenter();
            CTxWorldObject* out = nullptr;
            ZelFindPolyResult result;
            EXPECT_EQ(level->FindClosestObject(VTriple{centre.x, centre.y + kAbove, centre.z}, down, out, result,
                                               TX_HINT_DOMINO, 0, 0),
                      1)
                << "domino " << i + 1;
            EXPECT_EQ(out, domino) << "domino " << i + 1;
        }
        Release(level);
    }
}

// The text lines a console receives while it is attached to the core.
class RecordingConsole
{
public:
    RecordingConsole() : m_pConsole(new CTxConsole("ShippedLevelLog", &RecordingConsole::Receive, this))
    {
        TumbleMgr_AddConsole(m_pConsole);
    }
    ~RecordingConsole()
    {
        TumbleMgr_RemoveConsole(m_pConsole);
        m_pConsole->Release();
    }
    RecordingConsole(const RecordingConsole&) = delete;
    RecordingConsole& operator=(const RecordingConsole&) = delete;

    // Every line that contains what, one a line.
    std::string LinesWith(const std::string& what)
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        std::string out;
        for (const std::string& line : m_Lines)
            if (line.find(what) != std::string::npos)
                out += line + "\n";
        return out;
    }

private:
    static void Receive(CTxConsole*, const void* data, ETxConMsgFormat format, ETxConMsgType, ETxConMsgPriority,
                        void* param)
    {
        if (format != TX_MSGFMT_TEXT)
            return;
        auto* self = static_cast<RecordingConsole*>(param);
        std::string text;
        for (const zelwchar* unit = static_cast<const zelwchar*>(data); *unit != 0; ++unit)
            text.push_back(static_cast<char>(*unit));
        std::lock_guard<std::mutex> hold(self->m_Lock);
        self->m_Lines.push_back(text);
    }

    CTxConsole* m_pConsole;
    std::mutex m_Lock;
    std::vector<std::string> m_Lines;
};

// Every shipped level loads whole: no record of its file is refused, and level 7's wires keep
// both their end points (free wire points the file holds before the wires).
TEST_F(ShippedLevels, EveryLevelLoadsWithNoRefusedRecord)
{
    for (const char* file : {"trainer", "l1d", "l2d", "l3d", "l4d", "l5d", "l6d", "l7d", "l8d", "l9d"})
    {
        SCOPED_TRACE(file);
        RecordingConsole log;
        CTxBasicDominoSet* level = Load(file);
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(log.LinesWith("refused"), "");
        Release(level);
    }
    CTxBasicDominoSet* level = Load("l7d");
    ASSERT_NE(level, nullptr);
    for (const char* name : {"Feed", "Return A", "Return B"})
    {
        auto* wire = dynamic_cast<CTxCordSegment*>(level->GetObject(name, nullptr, TX_HINT_WIRE_SEGMENT));
        ASSERT_NE(wire, nullptr) << name;
        EXPECT_NE(wire->GetEndpointA(), nullptr) << name;
        EXPECT_NE(wire->GetEndpointB(), nullptr) << name;
    }
    Release(level);
}

} // namespace
