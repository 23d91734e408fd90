// The parrot's behaviour machine, seeded: the record rules, the motions' frames, talking,
// flights, sleeping, thinking, clicks and rages, the idle choices and the Lua class.
#include <cmath>
#include <set>
#include <string>

#include "parrot_fixture.h"

namespace
{

// Steps seeded parrots through their behaviours and checks the current record, the keyframe, the
// matrix, the sounds and the notices given to the level. Calls such as Talk, FlyToPoint and Rage
// ask for a change of record, and time passes only when a test calls Action, directly or through
// Run. The fixture's fixed seed makes the random choices repeat from run to run. The last two
// tests reach the parrot through the level's Lua state instead, so they depend on the class being
// registered there.
ParrotBehaviorDetails Record(std::int32_t type, EParrotTransitionStyle style)
{
    ParrotBehaviorDetails record{};
    record.type = type;
    record.style = style;
    return record;
}

float Distance(const VTriple& a, const VTriple& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Takes the position from elements 12 to 14 of the matrix, where the translation lies.
VTriple Where(CTxParrot* parrot)
{
    const float* m = parrot->GetMatrix();
    return VTriple{m[12], m[13], m[14]};
}

} // namespace

// The lookup is static, so no parrot or fixture is needed. The ranges include both ends and join
// without gaps from frame 1 to 400: motion 0 ends at 30 and motion 1 starts at 31. Their lengths
// differ, from 16 frames for motion 8 to 164 for motion 7.
TEST(ParrotMotions, FrameRangesOfTheOneAnimation)
{
    const float expected[10][2] = {{1, 30},    {31, 60},   {61, 90},   {91, 120},  {121, 150},
                                   {151, 180}, {181, 200}, {201, 364}, {365, 380}, {381, 400}};
    for (int motion = 0; motion < 10; ++motion)
    {
        float start = -1, end = -1;
        ASSERT_EQ(1, CTxParrot::GetAnimationRange(motion, start, end));
        EXPECT_EQ(expected[motion][0], start);
        EXPECT_EQ(expected[motion][1], end);
    }
    // The values -1 and 10 lie just outside the two ends. A refused motion must leave the outputs
    // alone, which the preset -7 shows.
    for (int motion : {-1, 10, 99})
    {
        float start = -7, end = -7;
        EXPECT_EQ(0, CTxParrot::GetAnimationRange(motion, start, end));
        EXPECT_EQ(-7.0f, start);
        EXPECT_EQ(-7.0f, end);
    }
}

TEST_F(ParrotTest, RecordsFollowTheirTypeAndStyle)
{
    CTxParrot* parrot = MakeParrot("Biscuit");
    struct Case
    {
        std::int32_t current;
        std::int32_t type;
        EParrotTransitionStyle style;
        std::int32_t after;
    };
    // The types 0 and 9 are refused even when replacing. TX_PARROT_IF_IDLE takes effect over an
    // idle parrot but not over a holding one, and a style of 3 is refused although the parrot is
    // idle.
    const Case cases[] = {
        {TX_PARROT_IDLE, 0, TX_PARROT_REPLACE, TX_PARROT_IDLE},
        {TX_PARROT_IDLE, 9, TX_PARROT_REPLACE, TX_PARROT_IDLE},
        {TX_PARROT_IDLE, TX_PARROT_HOLDING, TX_PARROT_IF_IDLE, TX_PARROT_HOLDING},
        {TX_PARROT_HOLDING, TX_PARROT_SLEEPING, TX_PARROT_IF_IDLE, TX_PARROT_HOLDING},
        {TX_PARROT_HOLDING, TX_PARROT_SLEEPING, TX_PARROT_REPLACE, TX_PARROT_SLEEPING},
        {TX_PARROT_IDLE, TX_PARROT_RAGE, static_cast<EParrotTransitionStyle>(3), TX_PARROT_IDLE},
    };
    for (const Case& c : cases)
    {
        // Puts the row's starting behaviour in place, over whatever the row before left behind.
        parrot->SetBehavior(Record(c.current, TX_PARROT_REPLACE));
        parrot->SetBehavior(Record(c.type, c.style));
        EXPECT_EQ(c.after, parrot->GetBehavior().type) << c.type << " over " << c.current;
    }
}

TEST_F(ParrotTest, TalkingLastsAtLeastASecondAndReachesNeitherFlightNorRage)
{
    CTxParrot* parrot = MakeParrot("Tamsin");
    parrot->Talk(0.2f, 1.0f);
    ASSERT_EQ(TX_PARROT_TALKING, parrot->GetBehavior().type);
    // The 0.2 seconds asked for are raised to 1, so the run of 0.9 below is past the request and
    // still short of the end.
    EXPECT_EQ(1.0f, parrot->GetBehavior().duration);
    Run(parrot, 0.9f);
    EXPECT_EQ(TX_PARROT_TALKING, parrot->GetBehavior().type);
    // Talking ends at the first beak target after the duration: at most a beak span later.
    Run(parrot, 2.0f);
    EXPECT_EQ(TX_PARROT_IDLE, parrot->GetBehavior().type);

    // A record of duration 0 talks until told to stop.
    ParrotBehaviorDetails endless = Record(TX_PARROT_TALKING, TX_PARROT_REPLACE);
    // Record clears the other fields, so the duration is already 0 and only the speed has to be
    // filled in.
    endless.speed = 1.0f;
    parrot->SetBehavior(endless);
    Run(parrot, 5.0f);
    EXPECT_EQ(TX_PARROT_TALKING, parrot->GetBehavior().type);

    // Sleeping and thinking give way; a flight and a rage do not.
    parrot->FallAsleep();
    parrot->Talk(2.0f, 1.0f);
    EXPECT_EQ(TX_PARROT_TALKING, parrot->GetBehavior().type);
    // At speed 1 the flight takes two seconds and no step is run here, so the parrot is surely
    // still in the air when Talk is called.
    parrot->FlyToPoint(VTriple{100, 0, 0}, VTriple{0, 0, 1}, 0, TX_PARROT_REPLACE, 1.0f);
    parrot->Talk(2.0f, 1.0f);
    EXPECT_EQ(TX_PARROT_FLYING, parrot->GetBehavior().type);
    parrot->Rage();
    parrot->Talk(2.0f, 1.0f);
    EXPECT_EQ(TX_PARROT_RAGE, parrot->GetBehavior().type);
}

// The time does not depend on the distance: speed 2 gives 2 / 2 = 1 second. The runs of 0.95 and
// 0.1 seconds stop just before and just after that moment.
TEST_F(ParrotTest, FlightsTakeTwoOverTheSpeedAndLandFacingTheDirection)
{
    CTxParrot* parrot = MakeParrot("Juniper");
    const VTriple target{80, 10, -40};
    parrot->FlyToPoint(target, VTriple{1, 0, 0}, 0, TX_PARROT_REPLACE, 2.0f);
    ASSERT_EQ(TX_PARROT_FLYING, parrot->GetBehavior().type);
    ASSERT_FALSE(sounds.sources.empty());
    ASSERT_FALSE(sounds.plays.empty());
    EXPECT_EQ("WINGFLAP", sounds.plays.back().clip);
    EXPECT_EQ(1, sounds.plays.back().loop);
    EXPECT_EQ(2.0f, sounds.gains.back());
    // The pitch is drawn at random, with the lower bound included and the upper one left out, so a
    // range is checked and not a value.
    EXPECT_GE(sounds.sources[0]->pitches.back(), 0.85f);
    EXPECT_LT(sounds.sources[0]->pitches.back(), 1.05f);
    Run(parrot, 0.95f, 0.05f);
    EXPECT_EQ(TX_PARROT_FLYING, parrot->GetBehavior().type);
    EXPECT_GT(Distance(Where(parrot), target), 0.01f);
    EXPECT_TRUE(level->flights.empty());
    Run(parrot, 0.1f, 0.05f);
    EXPECT_EQ(TX_PARROT_IDLE, parrot->GetBehavior().type);
    EXPECT_LT(Distance(Where(parrot), target), 1e-3f);
    // Exactly one notice for the landing; the same count after the flight at speed 0 shows that
    // none was added.
    ASSERT_EQ(1u, level->flights.size());
    // The source followed the parrot.
    EXPECT_LT(Distance(sounds.sources[0]->GetPosition(), target), 1e-3f);
    // Facing: forward is the given direction.
    const VTriple forward = parrot->GetDirectionVector();
    EXPECT_NEAR(1.0f, forward.x, 1e-3f);
    EXPECT_NEAR(0.0f, forward.z, 1e-3f);

    // Speed 0: placed at once, facing the direction, the level not told.
    const VTriple there{-30, 0, 12};
    parrot->FlyToPoint(there, VTriple{0, 0, -1}, 0, TX_PARROT_REPLACE, 0.0f);
    EXPECT_EQ(TX_PARROT_IDLE, parrot->GetBehavior().type);
    EXPECT_LT(Distance(Where(parrot), there), 1e-3f);
    EXPECT_NEAR(-1.0f, parrot->GetDirectionVector().z, 1e-3f);
    EXPECT_EQ(1u, level->flights.size());

    // A hop: the target is raised and moved back along the direction.
    parrot->FlyToPoint(VTriple{0, 0, 0}, VTriple{0, 0, 1}, 1, TX_PARROT_REPLACE, 0.0f);
    // With the direction along +z, a target at the origin becomes y 3.15 and z -1.5. Speed 0
    // places the parrot at once, so no steps are needed before reading it.
    EXPECT_NEAR(3.15f, Where(parrot).y, 1e-5f);
    EXPECT_NEAR(-1.5f, Where(parrot).z, 1e-5f);
}

// A direction parallel to the up axis makes a cross product with that axis vanish, and normalizing
// such a vector would fill the matrix with NaN.
TEST_F(ParrotTest, AFlightStraightUpStaysFinite)
{
    CTxParrot* parrot = MakeParrot("Rufio");
    parrot->FlyToPoint(VTriple{0, 50, 0}, VTriple{0, 1, 0}, 0, TX_PARROT_REPLACE, 1.0f);
    // Runs 2.2 seconds, past the two that speed 1 takes, so the landing is covered as well as the
    // flight.
    Run(parrot, 2.2f, 0.1f);
    const float* m = parrot->GetMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(m[i])) << i;
    EXPECT_NEAR(50.0f, m[13], 1e-3f);
}

TEST_F(ParrotTest, SleepAndThoughtLastTheirTimesAndAClickWakesInHalfASecond)
{
    CTxParrot* parrot = MakeParrot("Kestra");
    std::set<float> sleeps, thoughts;
    // With the seed fixed, 200 draws reach both ends of each range, so the shortest and longest
    // times can be compared exactly.
    for (int i = 0; i < 200; ++i)
    {
        parrot->FallAsleep();
        sleeps.insert(parrot->GetBehavior().duration);
        parrot->Think(4);
        thoughts.insert(parrot->GetBehavior().duration);
    }
    EXPECT_EQ(12.0f, *sleeps.begin());
    EXPECT_EQ(26.0f, *sleeps.rbegin());
    EXPECT_EQ(6.0f, *thoughts.begin());
    EXPECT_EQ(10.0f, *thoughts.rbegin());

    // Asleep: the balloon 9 appears after 4 s.
    parrot->FallAsleep();
    // Five seconds is past the balloon's delay and well short of 12, the shortest sleep, so the
    // parrot cannot have woken by itself.
    Run(parrot, 5.0f);
    EXPECT_EQ(1.0f, parrot->GetCloudShown());
    EXPECT_EQ(TumbleMgr_GetThoughtBalloonMaterial(9), parrot->GetBalloonMaterial());
    const VDouble at{};
    parrot->OnCmdBtnDown(0, 0, at, nullptr);
    EXPECT_EQ(TX_PARROT_WAKING, parrot->GetBehavior().type);
    EXPECT_EQ(1, parrot->GetClickCount());
    // The two runs stop at 0.45 and 0.55 seconds, on either side of the half second that waking
    // takes.
    Run(parrot, 0.45f);
    EXPECT_EQ(TX_PARROT_WAKING, parrot->GetBehavior().type);
    Run(parrot, 0.1f);
    EXPECT_EQ(TX_PARROT_IDLE, parrot->GetBehavior().type);
    EXPECT_EQ(0.0f, parrot->GetCloudShown());

    // Thinking shows the thought's balloon, and ends by itself.
    parrot->Think(6);
    Run(parrot, 1.0f);
    EXPECT_EQ(TumbleMgr_GetThoughtBalloonMaterial(6), parrot->GetBalloonMaterial());
    // The duration is random, so the rest is worked out from the record while the parrot is still
    // thinking. A thought of 8 seconds leaves 7 after the first run, and 0.05 is added to get past
    // the end.
    Run(parrot, parrot->GetBehavior().duration - 1.0f + 0.05f);
    EXPECT_EQ(TX_PARROT_IDLE, parrot->GetBehavior().type);
}

TEST_F(ParrotTest, TheFourthCountedClickRagesAndARageCirclesThenFliesBack)
{
    CTxParrot* parrot = MakeParrot("Pimento");
    const VDouble at{};
    // Only the primary button of the pointer counts.
    parrot->OnCmdBtnDown(1, 0, at, nullptr);
    parrot->OnCmdBtnDown(0, 1, at, nullptr);
    EXPECT_EQ(0, parrot->GetClickCount());
    int clicks = 0;
    // The limit of 50 clicks ends the loop should the rage not come, and the count below then
    // fails.
    while (parrot->GetBehavior().type != TX_PARROT_RAGE && clicks < 50)
    {
        // Wait for any click motion to end so that the click counts.
        for (int i = 0; i < 200 && parrot->GetCurrentKeyframe() != 0.0f; ++i)
            parrot->Action(0.01f);
        ASSERT_EQ(TX_PARROT_IDLE, parrot->GetBehavior().type);
        parrot->OnCmdBtnDown(0, 0, at, nullptr);
        ++clicks;
    }
    EXPECT_EQ(4, clicks);
    EXPECT_EQ(0, parrot->GetClickCount());
    EXPECT_EQ(TumbleMgr_GetThoughtBalloonMaterial(1), parrot->GetBalloonMaterial());
    // Without a play screen the parrot circles at radius 20, turning at 8.726646 rad/s.
    Run(parrot, 0.3f, 0.01f);
    const VTriple centre = parrot->GetCircleCentre();
    const float before = parrot->GetCircleAngle();
    Run(parrot, 1.0f, 0.01f);
    // In one second the parrot turns by more than a full circle of about 6.283 radians, so this
    // difference holds only while the angle is left unwrapped.
    EXPECT_NEAR(8.726646f, parrot->GetCircleAngle() - before, 1e-3f);
    const VTriple p = Where(parrot);
    EXPECT_NEAR(20.0f, std::hypot(p.x - centre.x, p.z - centre.z), 1e-3f);
    EXPECT_EQ(TX_PARROT_RAGE, parrot->GetBehavior().type);
    // Together with the 0.3 and 1.0 seconds already run this makes 6.1, just past the end of the
    // rage.
    Run(parrot, 4.8f, 0.01f);
    EXPECT_EQ(TX_PARROT_FLYING, parrot->GetBehavior().type) << "after 6 s the parrot flies back";
    Run(parrot, 2.1f, 0.01f);
    // The origin is where the fixture placed the parrot, so this is the way back to its starting
    // point.
    EXPECT_LT(Distance(Where(parrot), VTriple{0, 0, 0}), 0.5f);
}

// Three is one short of the count that brings on a rage. With the rage refused, the count stays
// there through the remaining clicks and is cleared by time alone.
TEST_F(ParrotTest, RageRefusedLeavesClicksUntilTheTimerResets)
{
    CTxParrot* parrot = MakeParrot("Rufio");
    parrot->EnableRage(0);
    const VDouble at{};
    for (int i = 0; i < 20; ++i)
    {
        for (int j = 0; j < 200 && parrot->GetCurrentKeyframe() != 0.0f; ++j)
            parrot->Action(0.01f);
        parrot->OnCmdBtnDown(0, 0, at, nullptr);
    }
    EXPECT_NE(TX_PARROT_RAGE, parrot->GetBehavior().type);
    EXPECT_EQ(3, parrot->GetClickCount());
    Run(parrot, 8.1f, 0.05f);
    EXPECT_EQ(0, parrot->GetClickCount());
}

TEST_F(ParrotTest, AnInactiveParrotChoosesNothingAndAnActiveOneDoes)
{
    CTxParrot* quiet = MakeParrot("Biscuit");
    quiet->SetProperty("Active", CTxVariant(0));
    CTxParrot* lively = MakeParrot("Tamsin");
    int quietMoves = 0;
    int livelyChanges = 0;
    // Two minutes in steps of a sixtieth of a second, 7200 in all, to give the lively parrot ample
    // time to choose something.
    for (int i = 0; i < 60 * 120; ++i)
    {
        quiet->Action(1.0f / 60.0f);
        lively->Action(1.0f / 60.0f);
        // Adds 1 for each step in which the parrot is in motion or not idle; for the inactive one
        // the sum must stay 0.
        quietMoves += quiet->GetCurrentKeyframe() != 0.0f || quiet->GetBehavior().type != TX_PARROT_IDLE;
        livelyChanges += lively->GetCurrentKeyframe() != 0.0f || lively->GetBehavior().type != TX_PARROT_IDLE;
    }
    EXPECT_EQ(0, quietMoves);
    EXPECT_GT(livelyChanges, 0);
    // Without a play screen no hop is chosen: an idle parrot never flies by itself.
    EXPECT_TRUE(level->flights.empty());
}

TEST_F(ParrotTest, TheLuaClassHoldsExactlyTheTwentyMethodsInOrder)
{
    const char* const expected[] = {"Talk",
                                    "FlyToPoint",
                                    "FlyToPerch",
                                    "GetNeedsRescuing",
                                    "SetRescued",
                                    "GetFacingDirection",
                                    "GetParrotCenter",
                                    "Squawk",
                                    "SetKeyframe",
                                    "Transform",
                                    "GetName",
                                    "FallAsleep",
                                    "ThinkRandom",
                                    "FlyToHopRandom",
                                    "Rage",
                                    "EnableThinking",
                                    "EnableSleeping",
                                    "EnableFlyingToHops",
                                    "EnableRage",
                                    "StopTalking"};
    int count = 0;
    // A row with a null name ends the table. The check inside the loop stops a longer table from
    // reading past the expected names, and the count after it catches a shorter one.
    for (const auto* row = CTxParrot::luamethods; row->name != nullptr; ++row, ++count)
    {
        ASSERT_LT(count, 20);
        EXPECT_STREQ(expected[count], row->name);
    }
    EXPECT_EQ(20, count);

    CTxParrot* parrot = MakeParrot("Rufio");
    parrot->SetProperty("NeedsRescuing", CTxVariant(1));
    // The probe leaves its results in globals for the checks below. In Lua 0 counts as true, so
    // "and 0 or 1" does give 0 when GetCenter is absent.
    Script(parrot, "function OnAction(p, dt) end\n"
                   "function Probe(p)\n"
                   "  seen = 0 for k, v in pairs(CTxParrot) do if k ~= 'new' then seen = seen + 1 end end\n"
                   "  hasCenter = CTxParrot.GetCenter == nil and 0 or 1\n"
                   "  needs = p:GetNeedsRescuing() p:SetRescued() p:Talk(0.5)\n"
                   "  name = p:GetName()\n"
                   "  x, y, z = p:GetParrotCenter()\n"
                   "end");
    lua_State* L = State();
    // Script put the owner's prefix on the function's name, so the same prefix is needed to find
    // it.
    lua_getglobal(L, (std::string(TxGetScriptProcPrefix(parrot).GetString()) + "Probe").c_str());
    parrot->PushLuaSelf(L);
    ASSERT_EQ(0, TxLuaCall(L, 1, 0));
    EXPECT_EQ(20.0, Global("seen"));
    EXPECT_EQ(0.0, Global("hasCenter"));
    EXPECT_EQ(1.0, Global("needs"));
    EXPECT_EQ(1, parrot->GetRescued());
    EXPECT_EQ(TX_PARROT_TALKING, parrot->GetBehavior().type);
    lua_getglobal(L, "name");
    // The text belongs to Lua and is sure to last only while the value is on the stack, so it is
    // compared before the pop.
    EXPECT_STREQ("Rufio", lua_tostring(L, -1));
    lua_pop(L, 1);
}

TEST_F(ParrotTest, AScriptCallOnADestroyedParrotRaisesAnError)
{
    // Made by hand and not with MakeParrot, because the fixture releases the parrots it made and
    // this one has to be released inside the test.
    auto* parrot = new CTxParrot(level, "Kestra");
    parrot->Init();
    lua_State* L = State();
    CTxParrot::EnsureLuaClass(L);
    parrot->PushLuaSelf(L);
    // The global keeps the Lua value alive after the parrot itself is gone.
    lua_setglobal(L, "held");
    parrot->Release();
    // Loading only compiles the text and must succeed; the error has to come from running it
    // below.
    ASSERT_EQ(0, luaL_loadstring(L, "held:Squawk()"));
    EXPECT_NE(0, lua_pcall(L, 0, 0, 0));
    // Takes the error message off the stack, so that the state is left balanced.
    lua_pop(L, 1);
}
