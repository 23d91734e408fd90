// The options screen over its pages: tabs, the description line, Cancel, the OK sequence with and
// without a restart (from the main menu and from elsewhere), and reopening.
#include "TxgOptions.h"
#include "TxoOptionsPage.h"
#include "screen_fixture.h"
#include "zelGraphicsSettings.h"

namespace
{
// A page that answers validation and restart as told and notes what the screen asks of it into
// a log the pages share.
class StubPage : public CTxoOptionsPage
{
public:
    // The log is borrowed: four stubs write to one vector, so the order of entries across pages
    // can be compared as a single list.
    StubPage(CZelGameModule* screen, int index, std::vector<std::string>* log)
        : CTxoOptionsPage(screen, nullptr), m_nIndex(index), m_pLog(log)
    {
    }
    void OnGameCmd(ZELLONG, ZELLONG command, void*, ZELDWORD) override { Note("cmd" + std::to_string(command)); }
    void Load() override { Note("load"); }
    int Validate() override
    {
        Note("validate");
        return valid;
    }
    void Save() override { Note("save"); }
    // Unlike the other overrides this leaves no log entry, so expected logs for OK list only
    // validate and save.
    int NeedsRestart() override { return restart; }
    void Revert() override { Note("revert"); }

    // The defaults let OK pass straight through; a test changes one stub to make a page refuse or
    // ask for a restart.
    int valid = 1;
    int restart = 0;

private:
    // The page index goes last with no separator: command 73 on page 0 becomes "cmd730", and Save
    // on page 3 becomes "save3".
    void Note(const std::string& what) { m_pLog->push_back(what + std::to_string(m_nIndex)); }
    int m_nIndex;
    std::vector<std::string>* m_pLog;
};
} // namespace

class OptionsScreen : public ScreenTest
{
protected:
    void SetUp() override
    {
        // The base must run first, since the lines below fill in its host and register screens.
        ScreenTest::SetUp();
        host.modes = {"800x600:32@60", "1024x768:32@60"};
        host.currentMode = "1024x768:32@60\t fsaa2x";
        // Nothing stored for full screen: the game runs in its first-start window.
        host.fullScreen = ZEL_DEFAULT_FULL_SCREEN;
        // Both openers are of one class, so apart from registration order only the names tell them
        // apart. The restart tests depend on that difference.
        mainMenu = Register(new ProbeScreen("MainMenu"));
        mainPlay = Register(new ProbeScreen("MainPlay"));
        options = Register(new CTxgOptions());
    }

    // Opens the options screen over the named screen, as the menus do.
    void OpenFrom(ProbeScreen* from)
    {
        // Only the first opening needs a start. On a reopening the opener is already active again,
        // so retiring it is enough.
        if (host.GetActiveModule() == nullptr)
            Start(from->GetName());
        from->Retire(CZelString("Options"), CZelVariant(0), ZEL_RETIRE_PARK);
        host.OnIdle();
        // A fatal assertion in a helper leaves only the helper; the calling test carries on with
        // its next line.
        ASSERT_EQ(host.GetActiveModule(), options);
    }

    // Call this after OpenFrom when the real pages should handle the first opening. The stubs stay
    // in their slots afterwards, so a later OpenFrom in the same test loads them.
    void UseStubPages()
    {
        for (int i = 0; i < 4; ++i)
        {
            stubs[i] = new StubPage(options, i, &log);
            options->SetPage(i, stubs[i]);
        }
    }

    void Command(ZELLONG cmd) { options->OnGameCmd(1, cmd, nullptr, 0); }

    ProbeScreen* mainMenu = nullptr;
    ProbeScreen* mainPlay = nullptr;
    CTxgOptions* options = nullptr;
    // Null until UseStubPages runs, so a test must call that before setting valid or restart on an
    // entry.
    StubPage* stubs[4] = {};
    std::vector<std::string> log;
};

TEST_F(OptionsScreen, TabsShowOnePageAtATime)
{
    OpenFrom(mainPlay);
    ASSERT_EQ(options->GetPageCount(), 4);
    EXPECT_EQ(options->GetCurrentPage(), 0);
    EXPECT_EQ(options->GetPreviousScreen(), mainPlay);
    struct Case
    {
        ZELLONG cmd;
        int page;
    } cases[] = {{TXG_OPTIONS_CMD_CONTROLS, 1},
                 {TXG_OPTIONS_CMD_VIDEO, 2},
                 {TXG_OPTIONS_CMD_AUDIO, 3},
                 {TXG_OPTIONS_CMD_GAME, 0}};
    // Page 0 is already showing at the start, so its command comes last, where it has to switch
    // back from page 3. All four windows are checked each time: for page 2 the expected visibility
    // is 0, 0, 1, 0.
    for (const Case& c : cases)
    {
        Command(c.cmd);
        EXPECT_EQ(options->GetCurrentPage(), c.page);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(options->GetWindowVisible(options->GetPage(i)->GetWindow()), i == c.page ? 1 : 0)
                << "command " << c.cmd << " page " << i;
    }
}

TEST_F(OptionsScreen, TheDescriptionLineFollowsTheHoveredWidget)
{
    OpenFrom(mainPlay);
    auto* game = static_cast<CTxoGameOptions*>(options->GetPage(0));
    CTxoCheckboxWnd* box = game->GetAutoSaveBox();
    // Without this check, the comparison below could pass with two empty strings.
    ASSERT_FALSE(box->GetHelpText().IsEmpty());
    // The widget's own origin is converted in place to screen coordinates, then to pixels for the
    // host's cursor.
    VDouble p{0.0, 0.0};
    box->ClientToScreen(p);
    host.cursorX = PixelX(float(p.x));
    host.cursorY = PixelY(float(p.y));
    options->OnMouseMove(host.cursorX, host.cursorY);
    Frame(options);
    EXPECT_STREQ(options->GetDescriptionLine()->GetText().GetString(), box->GetHelpText().GetString());

    // Off every window the line keeps its text.
    host.cursorX = PixelX(0.99f);
    host.cursorY = PixelY(0.99f);
    options->OnMouseMove(host.cursorX, host.cursorY);
    Frame(options);
    EXPECT_STREQ(options->GetDescriptionLine()->GetText().GetString(), box->GetHelpText().GetString());
}

TEST_F(OptionsScreen, CancelRevertsEveryPageAndGoesBack)
{
    OpenFrom(mainPlay);
    UseStubPages();
    log.clear();
    Command(TXG_OPTIONS_CMD_CANCEL);
    // Checked before OnIdle, so the reverts must happen within the command itself.
    EXPECT_EQ(log, (std::vector<std::string>{"revert0", "revert1", "revert2", "revert3"}));
    host.OnIdle();
    EXPECT_EQ(host.GetActiveModule(), mainPlay);
}

TEST_F(OptionsScreen, EscapeCancelsUnlessAMessageIsUp)
{
    OpenFrom(mainPlay);
    UseStubPages();
    stubs[2]->restart = 1;
    // With the restart message up, Escape leaves the player on the message.
    Command(TXG_OPTIONS_CMD_OK);
    ASSERT_NE(options->GetMessageBoxWnd(), nullptr);
    log.clear();
    options->OnCharDown(ZEL_CHAR_ESCAPE, ZEL_KEYSTATE_NONE);
    host.OnIdle();
    EXPECT_EQ(host.GetActiveModule(), options);
    ClickIn(options, options->GetMessageBoxWnd(), 0.0f, -0.7f);
    Frame(options);
    host.OnIdle();
    ASSERT_EQ(host.GetActiveModule(), mainPlay);

    // Over the pages, Escape is Cancel: every page reverts and the parked screen comes back.
    OpenFrom(mainPlay);
    // Reopening has just logged a load for each stub; clearing leaves only what the keys cause.
    log.clear();
    options->OnCharDown('x', ZEL_KEYSTATE_NONE);
    EXPECT_TRUE(log.empty());
    options->OnCharDown(ZEL_CHAR_ESCAPE, ZEL_KEYSTATE_NONE);
    EXPECT_EQ(log, (std::vector<std::string>{"revert0", "revert1", "revert2", "revert3"}));
    host.OnIdle();
    EXPECT_EQ(host.GetActiveModule(), mainPlay);
}

TEST_F(OptionsScreen, OtherCommandsReachEveryPageInOrder)
{
    OpenFrom(mainPlay);
    UseStubPages();
    log.clear();
    Command(TXO_CMD_AUDIO_VOLUME);
    EXPECT_EQ(log, (std::vector<std::string>{"cmd730", "cmd731", "cmd732", "cmd733"}));
}

TEST_F(OptionsScreen, OkStopsAtThePageThatRefuses)
{
    OpenFrom(mainPlay);
    UseStubPages();
    stubs[1]->valid = 0;
    log.clear();
    Command(TXG_OPTIONS_CMD_OK);
    // The refusal ends the pass: pages 2 and 3 are not asked, and not even page 0, which accepted,
    // is saved.
    EXPECT_EQ(log, (std::vector<std::string>{"validate0", "validate1"}));
    host.OnIdle();
    EXPECT_EQ(host.GetActiveModule(), options);
}

TEST_F(OptionsScreen, OkWithoutARestartSavesAndGoesBack)
{
    OpenFrom(mainPlay);
    UseStubPages();
    log.clear();
    Command(TXG_OPTIONS_CMD_OK);
    // Validation finishes on all pages before the first save, so a late refusal cannot leave the
    // settings half saved.
    EXPECT_EQ(log, (std::vector<std::string>{"validate0", "validate1", "validate2", "validate3", "save0", "save1",
                                             "save2", "save3"}));
    EXPECT_EQ(options->GetMessageBoxWnd(), nullptr);
    host.OnIdle();
    EXPECT_EQ(host.GetActiveModule(), mainPlay);
    EXPECT_EQ(host.GetResetOnMainLoopEnd(), 0);
}

TEST_F(OptionsScreen, ARestartFromPlayAsksThePlayerThenGoesBack)
{
    OpenFrom(mainPlay);
    UseStubPages();
    // One page out of four asking for a restart is enough.
    stubs[2]->restart = 1;
    Command(TXG_OPTIONS_CMD_OK);
    EXPECT_EQ(options->IsRestartNeeded(), 1);
    ASSERT_NE(options->GetMessageBoxWnd(), nullptr);
    // An idle pass with the message up must not change screens; going back waits for the click.
    host.OnIdle();
    EXPECT_EQ(host.GetActiveModule(), options);
    EXPECT_EQ(host.GetResetOnMainLoopEnd(), 0);

    ClickIn(options, options->GetMessageBoxWnd(), 0.0f, -0.7f);
    Frame(options);
    host.OnIdle();
    EXPECT_EQ(host.GetActiveModule(), mainPlay);
    EXPECT_EQ(mainPlay->activations, 1); // resumed, not activated again
}

TEST_F(OptionsScreen, ARestartFromTheMainMenuEndsTheLoopWithAReset)
{
    OpenFrom(mainMenu);
    UseStubPages();
    stubs[2]->restart = 1;
    Command(TXG_OPTIONS_CMD_OK);
    EXPECT_EQ(options->GetMessageBoxWnd(), nullptr);
    EXPECT_EQ(host.GetResetOnMainLoopEnd(), 1);
    // No screen follows this time: after the idle pass there is no active module.
    host.OnIdle();
    EXPECT_EQ(host.GetActiveModule(), nullptr);
}

TEST_F(OptionsScreen, ReopeningKeepsThePageAndReloadsEveryPage)
{
    OpenFrom(mainPlay);
    // The tab is chosen before the stubs replace the pages, so index 2 must outlast both the swap
    // and the reopening.
    Command(TXG_OPTIONS_CMD_VIDEO);
    UseStubPages();
    stubs[2]->restart = 1;
    Command(TXG_OPTIONS_CMD_OK); // restart message shown
    Command(TXG_CMD_MESSAGE_OK);
    host.OnIdle();
    ASSERT_EQ(host.GetActiveModule(), mainPlay);

    log.clear();
    OpenFrom(mainPlay);
    EXPECT_EQ(options->GetCurrentPage(), 2);
    // The stub still answers 1 here, so the screen's flag has to be cleared on reopening rather
    // than carried over from the last OK.
    EXPECT_EQ(options->IsRestartNeeded(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"load0", "load1", "load2", "load3"}));
}

TEST_F(OptionsScreen, RealPagesRoundTripTheConfiguration)
{
    OpenFrom(mainPlay);
    auto* game = static_cast<CTxoGameOptions*>(options->GetPage(0));
    // The test works from either starting value. If the box starts at 1, OK stores 0; it is then
    // set back to 1 and cancelled, and the last opening must show 0 again.
    const int before = game->GetFollowBox()->GetCheck();
    game->GetFollowBox()->SetCheck(!before);
    Command(TXG_OPTIONS_CMD_OK);
    host.OnIdle();
    ASSERT_EQ(host.GetActiveModule(), mainPlay);

    OpenFrom(mainPlay);
    EXPECT_EQ(game->GetFollowBox()->GetCheck(), !before);
    // Cancel after a change keeps the saved value.
    game->GetFollowBox()->SetCheck(before);
    Command(TXG_OPTIONS_CMD_CANCEL);
    host.OnIdle();
    OpenFrom(mainPlay);
    EXPECT_EQ(game->GetFollowBox()->GetCheck(), !before);
}
