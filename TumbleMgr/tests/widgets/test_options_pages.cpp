// The four options pages over a temporary "tumblix.ini": what each shows for stored values, what
// it writes, its previews and Cancel, and the OK sequence across pages.
#include <algorithm>

#include "TumbleMgr.h"
#include "TxgToppleView.h"
#include "TxoOptionsPage.h"
#include "widget_fixture.h"
#include "zelGraphicsSettings.h"

namespace
{
// Records each speed handed to SetFallSpeed, in call order, and does not pass it on to the base
// class. A test can therefore check both how many times a page reached the view and the factor it
// sent.
class NotingToppleView : public CTxgToppleView
{
public:
    NotingToppleView() : CTxgToppleView(CZelString("ToppleView")) {}
    void SetFallSpeed(float speed) override { fallSpeeds.push_back(speed); }
    std::vector<float> fallSpeeds;
};

std::string Read(const char* section, const char* key)
{
    return zelReadUserConfigString(section, key, "<none>").GetString();
}

// A page that refuses or accepts validation and notes its saves.
class StubPage : public CTxoOptionsPage
{
public:
    StubPage(CZelGameModule* screen, int valid, int restart)
        : CTxoOptionsPage(screen, nullptr), m_bValid(valid), m_bRestart(restart)
    {
    }
    void Load() override {}
    int Validate() override { return m_bValid; }
    // Counts the calls, so a test can show that a page was saved exactly once or not at all.
    void Save() override { ++saves; }
    int NeedsRestart() override { return m_bRestart; }
    int saves = 0;

private:
    int m_bValid;
    int m_bRestart;
};
} // namespace

// Makes the fixture's host the global game engine for the length of each test. Pages are built
// inside the test bodies, so the engine is already set when their constructors run.
class OptionsPageTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        TxSetGameEngine(&host);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the global engine pointer is cleared before the
        // base fixture is taken down.
        TxSetGameEngine(nullptr);
        WidgetTest::TearDown();
    }
    // Hands a new view to the host as a game module, which is how the game page finds it. Nothing
    // here deletes the view; the returned pointer is for reading what it noted.
    NotingToppleView* AddToppleView()
    {
        auto* view = new NotingToppleView();
        CZelGameInitParam init(&host, nullptr);
        host.AddGameModule(view, &init, 0);
        return view;
    }
};

TEST_F(OptionsPageTest, FallSpeedIsLimitedToTheSlidersRange)
{
    CTxoGameOptions page(screen, nullptr);
    // Above the range gives the upper limit (250 becomes 100) and below it the lower one (3
    // becomes 10). Text that is no number also ends at 10, not at the default of 100 that a
    // missing key gives. 55 lies inside and stays.
    const std::pair<const char*, float> cases[] = {{"250", 100.0f}, {"3", 10.0f}, {"abc", 10.0f}, {"55", 55.0f}};
    for (const auto& [stored, shown] : cases)
    {
        zelWriteUserConfigString("Game", "DominoFallSpeed", stored);
        page.Load();
        EXPECT_FLOAT_EQ(shown, page.GetFallSpeedSlider()->GetValue()) << stored;
    }
}

TEST_F(OptionsPageTest, GamePageDefaultsSaveAndToppleViewPreview)
{
    CTxoGameOptions page(screen, nullptr);
    page.Load();
    EXPECT_EQ(1, page.GetAutoSaveBox()->GetCheck());
    EXPECT_EQ(1, page.GetUpdatesBox()->GetCheck());
    EXPECT_EQ(1, page.GetFollowBox()->GetCheck());
    EXPECT_FLOAT_EQ(100.0f, page.GetFallSpeedSlider()->GetValue());
    page.OnGameCmd(0, TXO_CMD_FALL_SPEED, nullptr, 0); // no topple view: nothing to reach

    NotingToppleView* view = AddToppleView();
    page.GetFallSpeedSlider()->SetValue(40.0f);
    page.OnGameCmd(0, TXO_CMD_FALL_SPEED, nullptr, 0);
    // The slider holds percent and the view takes a factor, so the command sends 40 as 0.4. Revert
    // then sends 1.0, because nothing is stored and the default is 100. The count of two also
    // shows that moving the slider sends nothing by itself, and the view was added too late to see
    // anything from Load.
    page.Revert();
    ASSERT_EQ(2u, view->fallSpeeds.size());
    EXPECT_FLOAT_EQ(0.4f, view->fallSpeeds[0]);
    EXPECT_FLOAT_EQ(1.0f, view->fallSpeeds[1]);

    page.GetFollowBox()->SetCheck(0);
    page.GetFallSpeedSlider()->SetValue(35.0f);
    page.Save();
    EXPECT_EQ("0", Read("Game", "FollowFallingDominoes"));
    EXPECT_EQ("1", Read("Game", "AllowAutoSaves"));
    EXPECT_EQ("35", Read("Game", "DominoFallSpeed"));
    // Save applies the speed to the running view as well as storing it: 35 becomes 0.35.
    EXPECT_FLOAT_EQ(0.35f, view->fallSpeeds.back());
}

TEST_F(OptionsPageTest, ControlsDefaultsAndSave)
{
    CTxoControlOptions page(screen, nullptr);
    page.Load();
    // The two axes have different defaults: X starts inverted and Y does not.
    EXPECT_EQ(1, page.GetInvertXBox()->GetCheck());
    EXPECT_EQ(0, page.GetInvertYBox()->GetCheck());
    EXPECT_FLOAT_EQ(1.0f, page.GetRotationSlider()->GetValue());
    EXPECT_FLOAT_EQ(1.0f, page.GetPanningSlider()->GetValue());
    page.GetRotationSlider()->SetValue(2.25f);
    page.GetInvertYBox()->SetCheck(1);
    page.Save();
    // Speeds are written without padding zeros: 2.25 as "2.25" and 1.0 as "1". Values the test
    // left alone are written too.
    EXPECT_EQ("2.25", Read("Controls", "CameraRotationSpeed"));
    EXPECT_EQ("1", Read("Controls", "PanningSpeed"));
    EXPECT_EQ("1", Read("Controls", "InvertCameraYAxis"));
    EXPECT_EQ("1", Read("Controls", "InvertCameraXAxis"));
}

TEST_F(OptionsPageTest, AudioPreviewSaveAndCancel)
{
    // Effects and taps get different volumes so that a mix-up shows: on Cancel the effects must
    // return to 0.6, where the taps' value would give 1.5. The music volume is not stored and
    // loads as 100.
    zelWriteUserConfigString("Audio", "SoundEffectsVolume", "60");
    zelWriteUserConfigString("Audio", "DominoTapVolume", "150");
    zelWriteUserConfigString("Audio", "MusicEnabled", "0");
    CTxoAudioOptions page(screen, nullptr);
    page.Load();
    EXPECT_FLOAT_EQ(100.0f, page.GetMusicSlider()->GetValue());
    EXPECT_FLOAT_EQ(60.0f, page.GetEffectsSlider()->GetValue());
    EXPECT_FLOAT_EQ(150.0f, page.GetTapsSlider()->GetValue());
    EXPECT_EQ(0, page.GetMusicBox()->GetCheck());
    EXPECT_EQ(1, page.GetParrotBox()->GetCheck());

    page.GetEffectsSlider()->SetValue(120.0f);
    page.GetTapsSlider()->SetValue(10.0f);
    // One volume command sends both effects and music, each as percent divided by 100: 120 becomes
    // 1.2 and the untouched 100 becomes 1.0.
    page.OnGameCmd(0, TXO_CMD_AUDIO_VOLUME, nullptr, 0);
    EXPECT_FLOAT_EQ(1.2f, sounds.effectsVolume);
    EXPECT_FLOAT_EQ(1.0f, sounds.musicVolume);
    EXPECT_FLOAT_EQ(-1.0f, sounds.tapVolume); // taps are heard only on save
    page.GetMusicBox()->SetCheck(1);
    page.OnGameCmd(0, TXO_CMD_AUDIO_SWITCH, nullptr, 0);
    EXPECT_EQ(1, sounds.musicOn);
    // Still -1, so the music switch's preview did not touch the taps' switch.
    EXPECT_EQ(-1, sounds.tapsOn);

    // Cancel: the effects volume goes back to its own stored value, not the taps'; the
    // previewed music switch stays for the running game.
    page.Revert();
    EXPECT_FLOAT_EQ(0.6f, sounds.effectsVolume);
    EXPECT_FLOAT_EQ(1.0f, sounds.musicVolume);
    EXPECT_EQ(1, sounds.musicOn);
    EXPECT_EQ("0", Read("Audio", "MusicEnabled"));

    // Revert restored the sound manager's volumes but left the widgets alone, so this Save still
    // writes the 120, the 10 and the checked music box set before it.
    page.Save();
    EXPECT_EQ("120", Read("Audio", "SoundEffectsVolume"));
    EXPECT_EQ("10", Read("Audio", "DominoTapVolume"));
    EXPECT_EQ("1", Read("Audio", "MusicEnabled"));
    EXPECT_EQ("1", Read("Audio", "AllowParrotSquawking"));
    EXPECT_FLOAT_EQ(0.1f, sounds.tapVolume);
    page.Revert(); // after a save Cancel keeps the saved volumes
    EXPECT_FLOAT_EQ(1.2f, sounds.effectsVolume);
}

// With no sound manager set, previews and Cancel have nothing to act on, but the page must still
// load and write its values. The stored "100" is the default music volume.
TEST_F(OptionsPageTest, AudioPageWithoutASoundManagerStillSaves)
{
    SetSoundClipManager(nullptr);
    CTxoAudioOptions page(screen, nullptr);
    page.Load();
    page.OnGameCmd(0, TXO_CMD_AUDIO_VOLUME, nullptr, 0);
    page.OnGameCmd(0, TXO_CMD_AUDIO_SWITCH, nullptr, 0);
    page.Revert();
    page.Save();
    EXPECT_EQ("100", Read("Audio", "MusicVolume"));
}

// Adds a list of engine modes and a running setup: full screen, level 2, 1024x768. Of the three
// keys the page writes, DisplayMode alone is stored beforehand; tests that need FullScreen or
// AntiAliasingLevel write them themselves.
class VideoPageTest : public OptionsPageTest
{
protected:
    void SetUp() override
    {
        OptionsPageTest::SetUp();
        // The texts read as resolution, colon, depth, at sign, frequency. The list is irregular on
        // purpose of the tests below: 800x600 returns after 1024x768, one frequency has text after
        // it, and the last entry has no separators.
        host.modes = {"800x600:16@60",  "800x600:32@60", "800x600:32@75", "1024x768:32@60 extra",
                      "1024x768:32@85", "800x600:32@85", "nomode"};
        host.currentMode = "1024x768:32@60";
        host.fullScreen = 1;
        host.antiAliasing = 2;
        // The running setup as the game program stores it.
        zelWriteUserConfigString("Graphics", "DisplayMode", "1024x768:32@60");
    }
};

TEST_F(VideoPageTest, ListsFollowTheEnginesModes)
{
    CTxoVideoOptions page(screen, nullptr);
    CTxoComboWnd* resolutions = page.GetResolutionList();
    // Only consecutive repeats are dropped.
    ASSERT_EQ(3, resolutions->GetCount());
    EXPECT_STREQ("800x600", resolutions->GetItemText(0).GetString());
    EXPECT_STREQ("1024x768", resolutions->GetItemText(1).GetString());
    EXPECT_STREQ("800x600", resolutions->GetItemText(2).GetString());
    page.Load();
    EXPECT_EQ(1, resolutions->GetCurSel());
    // Both 1024x768 modes have depth 32, which is listed once, while their frequencies 60 and 85
    // give two items.
    ASSERT_EQ(1, page.GetDepthList()->GetCount());
    ASSERT_EQ(2, page.GetFrequencyList()->GetCount());
    EXPECT_STREQ("60", page.GetFrequencyList()->GetItemText(0).GetString()); // cut at the blank
    EXPECT_EQ(0, page.GetFrequencyList()->GetCurSel());
    EXPECT_STREQ("2x", page.GetAntiAliasingList()->GetItemText(page.GetAntiAliasingList()->GetCurSel()).GetString());
}

TEST_F(VideoPageTest, SavingTheRunningSetupWritesNothing)
{
    CTxoVideoOptions page(screen, nullptr);
    // Save adds this ending to the mode for level 2, as the next test shows, so the running mode
    // must carry it too for the two to compare equal.
    host.currentMode = "1024x768:32@60\t fsaa2x";
    // Nothing stored for the choice: the game runs in its first-start window.
    host.fullScreen = ZEL_DEFAULT_FULL_SCREEN;
    page.Load();
    // The running mode's frequency carries the ending and matches no item: the first is chosen.
    EXPECT_EQ(0, page.GetFrequencyList()->GetCurSel());
    // The first frequency is 60, the running one, so the mode put together from the lists equals
    // the running mode and there is no difference to store.
    page.Save();
    EXPECT_EQ(0, page.NeedsRestart());
    EXPECT_EQ("<none>", Read("Graphics", "FullScreen"));
}

TEST_F(VideoPageTest, AnyDifferenceWritesAllThreeKeysAndAsksForARestart)
{
    host.currentMode = "1024x768:32@60\t fsaa2x";
    struct Case
    {
        const char* name;
        int fullScreen;
        const char* level;
        const char* mode;
        const char* storedLevel;
    };
    // The host runs full screen at level 2, and each case departs from that in one setting. The
    // level is part of the mode text as well: 8 ends it with "fsaa8x", while Off leaves no ending
    // and stores "0".
    const Case cases[] = {
        {"windowed", 0, "2x", "1024x768:32@60\t fsaa2x", "2"},
        {"level off", 1, "Off", "1024x768:32@60", "0"},
        {"level 8", 1, "8x", "1024x768:32@60\t fsaa8x", "8"},
    };
    for (const Case& c : cases)
    {
        zelWriteUserConfigString("Graphics", "DisplayMode", "1024x768:32@60");
        zelWriteUserConfigString("Graphics", "FullScreen", "<none>");
        zelWriteUserConfigString("Graphics", "AntiAliasingLevel", "2");
        // A new page for each case, so a restart request left from an earlier one cannot hide a
        // missing one.
        CTxoVideoOptions page(screen, nullptr);
        page.Load();
        page.GetFullScreenBox()->SetCheck(c.fullScreen);
        page.GetAntiAliasingList()->SelectString(CZelString(c.level));
        page.Save();
        EXPECT_EQ(1, page.NeedsRestart()) << c.name;
        EXPECT_EQ(c.mode, Read("Graphics", "DisplayMode")) << c.name;
        EXPECT_EQ(std::to_string(c.fullScreen), Read("Graphics", "FullScreen")) << c.name;
        EXPECT_EQ(c.storedLevel, Read("Graphics", "AntiAliasingLevel")) << c.name;
    }
}

// The box shows the stored choice, and a window while none is stored (as the game starts then).
TEST_F(VideoPageTest, TheFullScreenBoxShowsTheStoredChoiceOrAWindow)
{
    // The case with nothing stored must come first, since the later ones write the key and nothing
    // removes it.
    const std::pair<const char*, int> cases[] = {{nullptr, 0}, {"1", 1}, {"0", 0}};
    for (const auto& [stored, checked] : cases)
    {
        if (stored != nullptr)
            zelWriteUserConfigString("Graphics", "FullScreen", stored);
        // Checks the starting point, above all that the key really is absent in the first case.
        ASSERT_EQ(stored != nullptr ? stored : "<none>", Read("Graphics", "FullScreen"));
        CTxoVideoOptions page(screen, nullptr);
        page.Load();
        EXPECT_EQ(checked, page.GetFullScreenBox()->GetCheck()) << (stored != nullptr ? stored : "nothing stored");
    }
}

TEST_F(VideoPageTest, StoredLevelsShowTheirItems)
{
    // Levels 1 and 0 share the item "Off". Level 3 is not offered, so no item's text is shown for
    // it.
    const std::pair<const char*, const char*> cases[] = {{"1", "Off"}, {"0", "Off"}, {"16", "16x"}, {"3", ""}};
    for (const auto& [stored, shown] : cases)
    {
        zelWriteUserConfigString("Graphics", "AntiAliasingLevel", stored);
        CTxoVideoOptions page(screen, nullptr);
        page.Load();
        CTxoComboWnd* levels = page.GetAntiAliasingList();
        EXPECT_STREQ(shown, levels->GetItemText(levels->GetCurSel()).GetString()) << stored;
    }
}

TEST_F(VideoPageTest, UnofferedResolutionLeavesTheListsEmptyAndOkDoesNothing)
{
    // No engine mode has this resolution. Depths and frequencies are listed for the resolution
    // found while loading, so those lists stay empty too.
    zelWriteUserConfigString("Graphics", "DisplayMode", "640x480:32@60");
    CTxoVideoOptions page(screen, nullptr);
    page.Load();
    EXPECT_EQ(-1, page.GetResolutionList()->GetCurSel());
    EXPECT_EQ(0, page.GetDepthList()->GetCount());
    EXPECT_EQ(0, page.GetFrequencyList()->GetCount());
    page.GetResolutionList()->SetCurSel(0); // picking one later does not rebuild the lists
    EXPECT_EQ(0, page.Validate());
    // Called although Validate refused, which TxoApplyOptionsPages would not do: Save by itself
    // must leave the stored mode alone and ask for no restart.
    page.Save();
    EXPECT_EQ(0, page.NeedsRestart());
    EXPECT_EQ("640x480:32@60", Read("Graphics", "DisplayMode"));
}

TEST_F(OptionsPageTest, ValidationFailingOnOnePageSavesNoPage)
{
    StubPage first(screen, 1, 0);
    StubPage refusing(screen, 0, 0);
    StubPage last(screen, 1, 1);
    // The refusing page stands in the middle, after one that accepts. That first page must still
    // have no save, so validation of the pages has to finish before any saving starts.
    CTxoOptionsPage* pages[] = {&first, &refusing, &last};
    int restart = -1;
    EXPECT_EQ(0, TxoApplyOptionsPages(pages, 3, restart));
    EXPECT_EQ(0, first.saves + refusing.saves + last.saves);
    CTxoOptionsPage* accepting[] = {&first, &last};
    // The same stubs are used again, so the counts of 1 below cover both calls. The first page
    // answers 0 to NeedsRestart and the last 1, and the result is 1.
    EXPECT_EQ(1, TxoApplyOptionsPages(accepting, 2, restart));
    EXPECT_EQ(1, restart);
    EXPECT_EQ(1, first.saves);
    EXPECT_EQ(1, last.saves);
}

TEST_F(OptionsPageTest, PageWindowIsAHiddenBorderedWindowAndTheTabFollowsIt)
{
    auto* tab = new CTxoButtonWnd(CZelString("Game"), 74, VRectangle{-0.9f, 0.8f, -0.6f, 0.9f}, nullptr, screen);
    screen->AddWindow(tab);
    CTxoGameOptions page(screen, tab);
    EXPECT_EQ(0, page.GetWindow()->GetVisible());
    EXPECT_EQ(1, page.GetWindow()->GetBorder());
    page.SetVisible(1);
    EXPECT_EQ(1, page.GetWindow()->GetVisible());
    // The page recolours the tab it was given: the red part is 0.5 while the page is shown and 0.2
    // while it is hidden.
    EXPECT_FLOAT_EQ(0.5f, tab->GetFaceColor().r);
    page.SetVisible(0);
    EXPECT_FLOAT_EQ(0.2f, tab->GetFaceColor().r);
    // Every widget is drawn through the page window's tree.
    page.SetVisible(1);
    // Rendering starts at the screen, not at the page window, so the label is found only if the
    // window hangs in the screen's tree and its widgets in the window's.
    screen->Render();
    Flush();
    EXPECT_NE(context->texts.end(), std::find(context->texts.begin(), context->texts.end(), "Domino Falling Speed"));
}

TEST_F(VideoPageTest, CraftedStoredModesAndLevelsLeaveThePageConsistent)
{
    // Stored texts are the user's file: anything may be there.
    const char* const modes[] = {":",        "@", ":@", "800x600:", "800x600:@", "%s%n:%d@%x", "800x600:32@60@75",
                                 "\t fsaa4x"};
    const char* const levels[] = {"-1", "99999999999", "x", ""};
    // With this 5006-character text there are nine modes, each tried with four levels, which makes
    // 36 pages.
    std::string longMode(5000, 'x');
    longMode += ":32@60";
    std::vector<std::string> stored(std::begin(modes), std::end(modes));
    stored.push_back(longMode);
    for (const std::string& mode : stored)
        for (const char* level : levels)
        {
            // Written again for every pair, because the Save of a valid page replaces both keys.
            zelWriteUserConfigString("Graphics", "DisplayMode", mode.c_str());
            zelWriteUserConfigString("Graphics", "AntiAliasingLevel", level);
            CTxoVideoOptions page(screen, nullptr);
            page.Load();
            const int valid = page.Validate();
            // The comparison is between an int and a bool, so Validate must return exactly 0 or 1,
            // not just something nonzero.
            EXPECT_EQ(valid, page.GetResolutionList()->GetCurSel() >= 0) << mode << "/" << level;
            page.Save();
            // The full-screen box stays off here while the host runs full screen, so a valid page
            // always differs from the running setup and asks for a restart. A refused page must
            // answer 0.
            EXPECT_EQ(valid, page.NeedsRestart()) << mode << "/" << level; // differs from the running setup
        }
}
