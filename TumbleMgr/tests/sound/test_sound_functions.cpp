// The core's sound functions: nothing without a sound clip manager, each forwarded with one.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../physics/physics_fixture.h"

TEST(SoundFunctions, WithoutAManagerNothingPlays)
{
    // The manager is a global that other tests in the same program also set, so it is cleared here
    // instead of being taken for null.
    SetSoundClipManager(nullptr);
    const VTriple somewhere{1, 2, 3};
    auto* object = new CTxWorldObject();
    EXPECT_EQ(PlayGlobalSoundClip("SLIDE", 0), nullptr);
    EXPECT_EQ(PlayGlobalSoundClipAt(somewhere, "CLICK1", 0), nullptr);
    EXPECT_EQ(PlaySoundClipForObject(object, "pickup", 0), nullptr);
    EXPECT_EQ(PlaySoundClipAtGroup(nullptr, "pickup", 0), nullptr);
    // The address of a plain int stands in for a source. That works only because no call looks
    // behind the pointer while there is no manager.
    int token = 0;
    PlayObjectSoundClip(&token, "WINGFLAP", 1);
    SetSoundClipGain(&token, 0.5f);
    PlayMusicClip("theme");
    PlayDefaultPlaylist();
    StopMusicClip();
    StopAllSoundClips();
    StopSoundClipSource(&token);
    SetAudioListenerPosition(somewhere);
    SetAudioListenerOrientation(somewhere, somewhere);
    const VTriple listener = GetAudioListenerPosition();
    // The position set two calls earlier was (1, 2, 3). Zeros show that it is held by a manager
    // and not by these functions.
    EXPECT_EQ(listener.x, 0.0f);
    EXPECT_EQ(listener.y, 0.0f);
    EXPECT_EQ(listener.z, 0.0f);
    object->Release();
}

class SoundFunctionsWithManager : public ::testing::Test
{
protected:
    void SetUp() override { SetSoundClipManager(&manager); }
    // The global must be cleared before the fixture's manager is destroyed, or it would point at a
    // dead object in the next test.
    void TearDown() override { SetSoundClipManager(nullptr); }
    RecordingSoundClipMgr manager;
};

TEST_F(SoundFunctionsWithManager, EachCallIsForwarded)
{
    auto* object = new CTxWorldObject();
    CZelASource* source = manager.Source();
    EXPECT_EQ(PlayGlobalSoundClipAt(VTriple{4, 5, 6}, "pickup", 1), source);
    EXPECT_EQ(PlaySoundClipForObject(object, "laser_hum", 1), source);
    // A null object, like the null source two calls further down, is dropped before it reaches the
    // manager, so neither leaves an entry in the list of calls.
    EXPECT_EQ(PlaySoundClipForObject(nullptr, "laser_hum", 1), nullptr);
    PlayObjectSoundClip(source, "SQUAWK_2", 0);
    PlayObjectSoundClip(nullptr, "SQUAWK_2", 0);
    PlayMusicClip("theme");
    StopMusicClip();
    StopSoundClipSource(source);
    StopAllSoundClips();
    SetAudioListenerPosition(VTriple{7, 8, 9});
    SetAudioListenerOrientation(VTriple{0, 0, -1}, VTriple{0, 1, 0});
    // The order matters as well as the names. The final 0 of "source SQUAWK_2 0" is the loop
    // argument, and the listener calls are checked separately below.
    const std::vector<std::string> expected = {"at pickup",  "object laser_hum", "source SQUAWK_2 0", "music theme",
                                               "stop music", "stop source",      "stop all"};
    EXPECT_EQ(manager.calls, expected);
    ASSERT_EQ(manager.played.size(), 1u);
    EXPECT_EQ(manager.played[0].flags, 1);
    EXPECT_EQ(manager.played[0].position.y, 5.0f);
    EXPECT_EQ(GetAudioListenerPosition().z, 9.0f);
    EXPECT_EQ(manager.facing.z, -1.0f);
    object->Release();
}

TEST_F(SoundFunctionsWithManager, OnlyTheSlideGetsItsGainSet)
{
    EXPECT_EQ(PlayGlobalSoundClip("SLIDE", 0), manager.Source());
    ASSERT_EQ(manager.gains.size(), 1u);
    EXPECT_EQ(manager.gains[0], 1.0f);
    ASSERT_EQ(manager.played.size(), 1u);
    EXPECT_EQ(manager.played[0].position.x, 0.0f);
    // Other clips, and the name in another case, keep the gain the manager gave them.
    PlayGlobalSoundClip("CLICK1", 0);
    // The name is compared with case, so "slide" is played like any other clip and the count of
    // gains stays at 1.
    PlayGlobalSoundClip("slide", 0);
    EXPECT_EQ(manager.gains.size(), 1u);
    SetSoundClipGain(manager.Source(), 0.3f);
    SetSoundClipGain(nullptr, 0.3f);
    // One gain came from "SLIDE" and one from the call with a source. The call with a null source
    // adds none.
    EXPECT_EQ(manager.gains.size(), 2u);
}

TEST_F(SoundFunctionsWithManager, TheDefaultPlaylistIsTenNamesInAFixedOrder)
{
    PlayDefaultPlaylist();
    ASSERT_EQ(manager.track.size(), 10u);
    for (int i = 0; i < TX_DEFAULT_PLAYLIST_SIZE; ++i)
        EXPECT_EQ(manager.track[i], GetDefaultPlaylistName(i));
    // The names are the tracks the sound data holds: "music01" to "music10".
    for (int i = 0; i < TX_DEFAULT_PLAYLIST_SIZE; ++i)
    {
        char expected[32];
        // The index counts from 0 and the names from 1, with two digits: 0 gives "music01" and 9
        // gives "music10".
        std::snprintf(expected, sizeof expected, "music%02d", i + 1);
        EXPECT_EQ(manager.track[i], expected);
    }
    // Valid indices run from 0 to 9. The first one past either end gives null, so a caller can
    // walk the list until null.
    EXPECT_EQ(GetDefaultPlaylistName(10), nullptr);
    EXPECT_EQ(GetDefaultPlaylistName(-1), nullptr);
}
