// The parrot's sounds (squawks, talk, wing flaps) and the user's "AllowParrotSquawking" setting,
// and the thought cloud's particles.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <unistd.h>

#include "parrot_fixture.h"
#include "zelConfig.h"

// Drives parrots through their sound and thinking calls and reads the results from the fixture's
// sound and video recorders. The sound fixture first runs the ParrotTest set-up, then points the
// user configuration at a temporary folder, so a setting written by a test lands there and goes
// with the folder in TearDown. The two thought tests use plain ParrotTest, because they write no
// settings. Random choices are checked by repeated draws against their ranges, not by fixed
// values.
class ParrotSoundTest : public ParrotTest
{
protected:
    void SetUp() override
    {
        ParrotTest::SetUp();
        // The process id in the name keeps test processes that run at the same time out of each
        // other's folders.
        folder = std::filesystem::temp_directory_path() / ("parrot_sounds_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        // The last argument makes setenv replace a value that is already set; with 0 an existing
        // XDG_CONFIG_HOME would stay in force.
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        zelSetDefaultUserPath("ParrotSoundTest", "user.ini");
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder);
        ParrotTest::TearDown();
    }
    std::filesystem::path folder;
};

TEST_F(ParrotSoundTest, SquawksAndTalkPlayAtHalfGainWithPitchesInRange)
{
    CTxParrot* parrot = MakeParrot("Pimento");
    // Pitch and talk clip vary from call to call, so fifty rounds sample the ranges. Clearing
    // before each call lets the counts of one speak for that call alone.
    for (int i = 0; i < 50; ++i)
    {
        sounds.Clear();
        parrot->PlaySquawk();
        ASSERT_EQ(1u, sounds.plays.size());
        EXPECT_EQ("SQUAWK_2", sounds.plays[0].clip);
        EXPECT_EQ(0, sounds.plays[0].loop);
        ASSERT_EQ(1u, sounds.gains.size());
        EXPECT_EQ(0.5f, sounds.gains[0]);
        const float pitch = sounds.sources[0]->pitches.back();
        EXPECT_GE(pitch, 0.9f);
        EXPECT_LE(pitch, 1.0995f);

        sounds.Clear();
        parrot->PlayTalk();
        ASSERT_EQ(1u, sounds.plays.size());
        const std::string& clip = sounds.plays[0].clip;
        ASSERT_EQ(0u, clip.find("par"));
        // The number starts after the three letters, so "par12" gives 12. Without digits atoi
        // returns 0, which fails the lower bound of 1.
        const int number = std::atoi(clip.c_str() + 3);
        EXPECT_GE(number, 1);
        EXPECT_LE(number, 17);
        EXPECT_EQ(0.5f, sounds.gains[0]);
    }
    EXPECT_EQ(1u, sounds.sources.size()) << "one source for the parrot's life";
}

TEST_F(ParrotSoundTest, TheSettingSilencesSquawksAndTalkButNotWingFlaps)
{
    // Written before the parrot exists, so the parrot finds the setting already off from its
    // construction on.
    zelWriteUserConfigDWord("Audio", "AllowParrotSquawking", 0);
    CTxParrot* parrot = MakeParrot("Rufio");
    parrot->PlaySquawk();
    parrot->PlayTalk();
    parrot->Talk(2.0f, 1.0f);
    EXPECT_TRUE(sounds.plays.empty());
    // The list was empty just before, so the single play recorded must come from taking off.
    parrot->FlyToPoint(VTriple{40, 0, 0}, VTriple{0, 0, 1}, 0, TX_PARROT_REPLACE, 1.0f);
    ASSERT_EQ(1u, sounds.plays.size());
    EXPECT_EQ("WINGFLAP", sounds.plays[0].clip);
    // A new behaviour stops the source (the flapping ends).
    const int stops = sounds.stops;
    // Earlier calls may have stopped the source too, so only the rise over the saved count
    // matters.
    parrot->ResetToIdle();
    EXPECT_GT(sounds.stops, stops);
}

TEST_F(ParrotSoundTest, TheSourceIsHandedBackWithTheParrot)
{
    // Made directly instead of through MakeParrot, so that the test itself gives up the reference
    // and can check the source right after Release.
    auto* parrot = new CTxParrot(level, "Tamsin");
    parrot->PlaySquawk();
    ASSERT_EQ(1u, sounds.sources.size());
    parrot->Release();
    EXPECT_EQ(1, sounds.destroyed);
}

TEST_F(ParrotTest, TheThoughtCloudGrowsWithProgressAndShowsTheRightBalloon)
{
    CTxParrot* parrot = MakeParrot("Juniper");
    // Trail bubbles, fifty puffs, the balloon particle.
    EXPECT_EQ(0.5f, parrot->GetThoughtParticle(0).size);
    EXPECT_EQ(1.0f, parrot->GetThoughtParticle(1).size);
    EXPECT_EQ(1.5f, parrot->GetThoughtParticle(2).size);
    EXPECT_EQ(10.0f, parrot->GetThoughtParticle(CTxParrot::kThoughtParticles - 1).size);
    // Indices 0 to 2 are the bubbles and the last index is the balloon, which leaves the puffs in
    // between.
    for (int i = 3; i < CTxParrot::kThoughtParticles - 1; ++i)
    {
        const ParrotParticle& puff = parrot->GetThoughtParticle(i);
        EXPECT_GE(puff.size, 3.5f) << i;
        EXPECT_LE(puff.size, 6.5f) << i;
        const Color4 c = puff.particle->GetColor();
        EXPECT_EQ(c.r, c.g);
        EXPECT_GE(c.r, 0.5f);
        EXPECT_LT(c.r, 2.5f);
    }
    // Thinking grows the cloud over 2 s: the first bubble first, the puffs last.
    parrot->Think(2);
    // 0.1 s is a twentieth of the 2 s growth: the first bubble has started, while the third bubble
    // and puff 10 are still exactly zero.
    Run(parrot, 0.1f);
    EXPECT_GT(parrot->GetThoughtParticle(0).particle->GetSize(), 0.0f);
    EXPECT_EQ(0.0f, parrot->GetThoughtParticle(2).particle->GetSize());
    EXPECT_EQ(0.0f, parrot->GetThoughtParticle(10).particle->GetSize());
    // Now 1.6 s in total, or 80 percent: the first bubble has stopped at its full 0.5 and puff 10
    // has begun.
    Run(parrot, 1.5f);
    EXPECT_EQ(0.5f, parrot->GetThoughtParticle(0).particle->GetSize());
    EXPECT_GT(parrot->GetThoughtParticle(10).particle->GetSize(), 0.0f);
    // The cloud rides above and in front of the head.
    const float* bubble = parrot->GetThoughtParticle(0).particle->GetMatrix();
    // Elements 13 and 14 are the y and z of the matrix's translation.
    EXPECT_NEAR(10.0f, bubble[13], 1e-4f);
    EXPECT_NEAR(4.5f, bubble[14], 1e-4f);
    video->calls.clear();
    // A parrot without a model draws nothing, its cloud included, so it needs one before Render
    // can show anything.
    parrot->SetModel(ModelWithParts({"Juniper"}), 1);
    parrot->Render();
    EXPECT_FALSE(video->calls.empty());
}

TEST_F(ParrotTest, IdleThoughtsAndScriptThoughtsDrawFromTheirRanges)
{
    CTxParrot* parrot = MakeParrot("Biscuit");
    std::set<std::int32_t> fromScript;
    Script(parrot, "function Think(p) p:ThinkRandom() end");
    lua_State* L = State();
    for (int i = 0; i < 200; ++i)
    {
        // A script's functions are reached as globals named by the object's prefix plus the
        // function name.
        lua_getglobal(L, (std::string(TxGetScriptProcPrefix(parrot).GetString()) + "Think").c_str());
        parrot->PushLuaSelf(L);
        ASSERT_EQ(0, TxLuaCall(L, 1, 0));
        fromScript.insert(parrot->GetBehavior().thought);
    }
    // The set is sorted, so its two ends are the smallest and largest thought. Both must be
    // reached, which 200 draws from seven values make practically certain if the draws are even.
    EXPECT_EQ(1, *fromScript.begin());
    EXPECT_EQ(7, *fromScript.rbegin());
    // Idle thoughts: let the idle choices run, noting every thought taken.
    std::set<std::int32_t> idle;
    parrot->ResetToIdle();
    // The loop below resets the parrot only when it is thinking, so it could not end a sleep by
    // itself.
    parrot->EnableSleeping(0);
    // At most 72,000 steps of 1/15 s, or 80 simulated minutes; it ends early once seven different
    // thoughts have been seen.
    for (int i = 0; i < 60 * 60 * 20 && idle.size() < 7; ++i)
    {
        parrot->Action(1.0f / 15.0f);
        if (parrot->GetBehavior().type == TX_PARROT_THINKING)
        {
            idle.insert(parrot->GetBehavior().thought);
            parrot->ResetToIdle();
        }
    }
    ASSERT_FALSE(idle.empty());
    // Idle thoughts run from 2 to 8, not 1 to 7 as in scripts. Only the limits are checked, since
    // chance decides which thoughts turn up.
    EXPECT_GE(*idle.begin(), 2);
    EXPECT_LE(*idle.rbegin(), 8);
}
