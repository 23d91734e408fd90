// The screen base: the switch's log line, the hand-over record through the engine (and records
// that are not whole), the crash notes, the modal windows' commands, the console panel's scroll
// arithmetic and keys, and menu command words in either text width.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "TxPlayerProfile.h"
#include "TxStockAssets.h"
#include "TxZelVideoModule.h"
#include "TxoLists.h"
#include "screen_fixture.h"
#include "zelMenuModule.h"

namespace
{
// Widens byte by byte, which is enough for the ASCII texts used here. The caller must keep the
// vector alive for as long as it uses the pointer from data().
std::vector<zelwchar> Wide(const char* text)
{
    std::vector<zelwchar> out;
    for (const char* p = text; *p != 0; ++p)
        out.push_back(zelwchar(static_cast<unsigned char>(*p)));
    // The readers get a bare pointer without a length, so the text needs its terminating zero.
    out.push_back(0);
    return out;
}

// The text of field 0 of a flat payload without objects, or "<none>".
std::string TextField(const std::vector<std::uint8_t>& flat)
{
    // Byte 0 must be zero, the size sits in bytes 1 to 4 and the text starts at byte 5. The
    // smallest field, an empty text with its terminator, therefore takes 6 bytes.
    if (flat.size() < 6 || flat[0] != 0)
        return "<none>";
    std::uint32_t size = 0;
    // The size starts at an odd offset, so it is copied out instead of being read through a cast
    // pointer.
    std::memcpy(&size, flat.data() + 1, 4);
    // The size counts its own four bytes, the text and the terminator, which puts the terminator
    // at flat[size]. For "Tower" it is 4 + 5 + 1 = 10: the payload has 11 bytes, the text fills 5
    // to 9 and flat[10] is zero.
    if (size < 5 || 1 + size > flat.size() || flat[size] != 0)
        return "<none>";
    return std::string(reinterpret_cast<const char*>(flat.data() + 5));
}
} // namespace

// The brackets depend on the variant's type and not on its content: an empty 8-bit text still
// prints "[]", while a wide text with the same path prints none. CZelVariant(0) is a bool, not a
// null text.
TEST(ScreenBaseRetireLine, NamesTheLevelPathOnlyForAnEightBitText)
{
    const std::vector<zelwchar> wide = Wide("Data/l1d.set");
    struct Case
    {
        const char* name;
        CZelVariant data;
        const char* line;
    } cases[] = {
        {"Loader", CZelVariant("Data/l1d.set"), "RETIRE: Loader [Data/l1d.set]"},
        {"Loader", CZelVariant(""), "RETIRE: Loader []"},
        {"MainMenu", CZelVariant(0), "RETIRE: MainMenu"},
        {"Loader", CZelVariant(wide.data()), "RETIRE: Loader"},
        {"", CZelVariant(long(7)), "RETIRE: "},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(CTxgBase::FormatRetireLine(CZelString(c.name), c.data).GetString(), c.line) << c.line;
}

// Starts from one record that is accepted, then spoils a single property at a time, so each
// refusal has one cause.
TEST(ScreenBaseHandOver, RecordsThatAreNotWholeAreRefused)
{
    // A made-up address. The test compares it and never reads through it.
    CTxBasicDominoSet* const set = reinterpret_cast<CTxBasicDominoSet*>(std::uintptr_t(0x1000));
    CZelVariant block;
    CTxgBase::BuildHandOver(set, nullptr, CZelVariant("abc"), block);
    ASSERT_NE(CTxgBase::FindHandOver(&block), nullptr);
    EXPECT_EQ(CTxgBase::FindHandOver(&block)->pDominoSet, set);

    // Copies the block out, so that the spoiled variants can be made without touching the good
    // one.
    std::vector<std::uint8_t> bytes(static_cast<const std::uint8_t*>(block.GetPointer()),
                                    static_cast<const std::uint8_t*>(block.GetPointer()) + block.GetLength());
    // Cut short, cut inside the text, wrong marker, a text length past the block.
    CZelVariant shortBlock(bytes.data(), ZELDWORD(sizeof(TXGHANDOVERRECORD) - 1), 1);
    CZelVariant cutText(bytes.data(), ZELDWORD(bytes.size() - 2), 1);
    std::vector<std::uint8_t> wrongMagic = bytes;
    // Flipping one bit is certain to differ from the right marker, whatever its value is.
    reinterpret_cast<TXGHANDOVERRECORD*>(wrongMagic.data())->nMagic ^= 1;
    CZelVariant badMagic(wrongMagic.data(), ZELDWORD(wrongMagic.size()), 1);
    std::vector<std::uint8_t> longText = bytes;
    // Close to the top of 32 bits. Adding 16 already wraps it to 0, so a check that added the
    // header size in 32 bits before comparing would take this length for a small one.
    reinterpret_cast<TXGHANDOVERRECORD*>(longText.data())->nLength = 0xFFFFFFF0u;
    CZelVariant overrun(longText.data(), ZELDWORD(longText.size()), 1);
    // Long enough that its length alone should not be what gets it refused.
    CZelVariant text("not a record at all, just a long enough text here");
    CZelVariant empty;
    for (const CZelVariant* bad : {&shortBlock, &cutText, &badMagic, &overrun, &text, &empty})
        EXPECT_EQ(CTxgBase::FindHandOver(bad), nullptr);
    EXPECT_EQ(CTxgBase::FindHandOver(nullptr), nullptr);
}

// Adds two probe screens and two domino sets, one named level and one room, to the screen fixture.
// The fixture keeps its own reference to both sets, so tests can compare the pointers after any
// number of switches.
class ScreenBase : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        sender = Register(new ProbeScreen("Sender"));
        receiver = Register(new ProbeScreen("Receiver"));
        level = new CTxBasicDominoSet();
        level->SetName("Level One");
        room = new CTxBasicDominoSet();
    }
    void TearDown() override
    {
        // The screens go first, while the fixture's references still keep the sets alive.
        // Releasing the sets earlier could leave a screen holding a set that is already gone.
        ScreenTest::TearDown();
        level->Release();
        room->Release();
    }

    ProbeScreen* sender = nullptr;
    ProbeScreen* receiver = nullptr;
    CTxBasicDominoSet* level = nullptr;
    CTxBasicDominoSet* room = nullptr;
};

// Sends one variant of each type through a real switch. The receiver must get the same two set
// pointers, and the variant must keep its type and not arrive as text.
TEST_F(ScreenBase, TheNextScreenReceivesBothLevelsAndTheVariant)
{
    const std::vector<zelwchar> wide = Wide("wide");
    struct Case
    {
        CZelVariant data;
        ZelVarType type;
        std::string text;
    } cases[] = {
        {CZelVariant("Data/l1d.set"), ZELVAR_STRING, "Data/l1d.set"},
        {CZelVariant(0), ZELVAR_BOOL, "No"},
        {CZelVariant(wide.data()), ZELVAR_WSTRING, "wide"},
        {CZelVariant(long(-7)), ZELVAR_LONG, "-7"},
        {CZelVariant(VTriple{1, 2, 3}), ZELVAR_FLOAT, "1.000000 2.000000 3.000000"},
    };
    for (const Case& c : cases)
    {
        Start("Sender");
        sender->SetDominoSet(level);
        sender->SetMenuRoomSet(room);
        sender->Retire(CZelString("Receiver"), c.data, ZEL_RETIRE_DEACTIVATE);
        host.OnIdle();

        ASSERT_EQ(host.GetActiveModule(), receiver) << c.text;
        EXPECT_EQ(receiver->GetDominoSet(), level);
        EXPECT_EQ(receiver->GetMenuRoomSet(), room);
        // The level is handed over and not shared: once the switch is done, the sender no longer
        // holds it.
        EXPECT_EQ(sender->GetDominoSet(), nullptr);
        EXPECT_EQ(sender->IsActive(), 0);
        EXPECT_EQ(receiver->IsActive(), 1);
        ASSERT_TRUE(receiver->hadText);
        EXPECT_EQ(receiver->activateText.GetType(), c.type);
        // Format turns every type into text, so a single comparison serves all the rows.
        EXPECT_STREQ(receiver->activateText.Format().GetString(), c.text.c_str());
        // Goes back to the sender and then clears all screens, so that the next row's Start begins
        // without an active one.
        receiver->Retire(CZelString("Sender"), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
        host.OnIdle();
        host.RetireActiveModule(CZelString(""), CZelVariant(0), ZEL_RETIRE_CLEAR_ALL);
        host.OnIdle();
    }
}

// The variant carries an address with length 0, so there are no bytes to deliver. The receiver
// must see a binary variant holding the very same pointer.
TEST_F(ScreenBase, AScreenPassingItselfArrivesAsItsPointer)
{
    Start("Sender");
    sender->Retire(CZelString("Receiver"), CZelVariant(static_cast<const void*>(sender), 0, 0), ZEL_RETIRE_PARK);
    host.OnIdle();
    ASSERT_TRUE(receiver->hadText);
    EXPECT_EQ(receiver->activateText.GetType(), ZELVAR_BINARY);
    EXPECT_EQ(receiver->activateText.GetPointer(), sender);
}

// Start brings no hand-over record. A missing record must leave the levels set beforehand alone
// and must not be taken for a record with empty ones.
TEST_F(ScreenBase, TheFirstScreenWithoutARecordKeepsItsLevels)
{
    receiver->SetDominoSet(level);
    Start("Receiver");
    EXPECT_EQ(receiver->GetDominoSet(), level);
    EXPECT_FALSE(receiver->hadText);
}

TEST_F(ScreenBase, EveryActivationSendsTheCrashNotesToEveryConsole)
{
    NotingConsole* first = AddConsole("Tumblix");
    NotingConsole* second = AddConsole("Video");
    receiver->SetDominoSet(level);
    Start("Receiver");
    // The command word and the notes follow each other without a space, so "updatevrtinternaltext"
    // runs straight into "Active".
    const std::string notes =
        "updatevrtinternaltextActive Game module: Receiver\r\nLast known puzzle name: Level One\r\n";
    // One activation sends one command to each console. The later counts of 2 and 3 rest on this.
    ASSERT_EQ(first->commands.size(), 1u);
    EXPECT_EQ(first->commands[0], notes);
    ASSERT_EQ(second->commands.size(), 1u);
    EXPECT_EQ(second->commands[0], notes);

    // The level travels with the switch; a screen without one names none.
    receiver->Retire(CZelString("Sender"), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
    host.OnIdle();
    ASSERT_EQ(first->commands.size(), 2u);
    EXPECT_EQ(first->commands[1],
              "updatevrtinternaltextActive Game module: Sender\r\nLast known puzzle name: Level One\r\n");
    // Takes away the level that came with the switch. The next notes must then end in an empty
    // name and not repeat "Level One".
    sender->SetDominoSet(nullptr);
    sender->Retire(CZelString("Receiver"), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
    host.OnIdle();
    ASSERT_EQ(first->commands.size(), 3u);
    EXPECT_EQ(first->commands[2], "updatevrtinternaltextActive Game module: Receiver\r\nLast known puzzle name: \r\n");
}

// The first round answers with Enter, the second with a click on the button. Both must close the
// prompt and report its text exactly once.
TEST_F(ScreenBase, EnterAndTheOkButtonGiveOneAnswerWithTheText)
{
    Start("Sender");
    for (int viaButton = 0; viaButton < 2; ++viaButton)
    {
        sender->cmds.clear();
        sender->ShowTextPrompt(CZelString("Name your puzzle"), CZelString("Tower"));
        ASSERT_NE(sender->GetTextPromptWnd(), nullptr);
        EXPECT_EQ(sender->GetModalWindow(), sender->GetTextPromptWnd());
        if (viaButton)
            ClickIn(sender, sender->GetTextPromptWnd(), 0.3f, -0.7f);
        else
            sender->OnCharDown(ZEL_CHAR_ENTER, ZEL_KEYSTATE_NONE);
        // The answer and the closed window are checked after a frame has run, not straight after
        // the key or click.
        Frame(sender);

        std::vector<ProbeScreen::Cmd> answers;
        // A TXG_CMD_PROMPT_OK without a payload is passed over. What counts as an answer is a
        // command that carries the text.
        for (const auto& c : sender->cmds)
            if (c.cmd == TXG_CMD_PROMPT_OK && !c.data.empty())
                answers.push_back(c);
        ASSERT_EQ(answers.size(), 1u) << viaButton;
        EXPECT_EQ(TextField(answers[0].data), "Tower");
        EXPECT_EQ(sender->GetTextPromptWnd(), nullptr);
        EXPECT_EQ(sender->GetTextPromptEdit(), nullptr);
        EXPECT_EQ(sender->GetModalWindow(), nullptr);
        // The window must have left the screen's window list too, not just the prompt and modal
        // pointers.
        EXPECT_EQ(sender->GetWindows().GetSize(), 0u);
    }
}

// One modal window at a time: the message box takes the prompt's place, and the list holds one
// window afterwards, so the prompt was removed and not merely covered.
TEST_F(ScreenBase, OpeningAMessageBoxDeletesTheOpenPrompt)
{
    Start("Sender");
    sender->ShowTextPrompt(CZelString("Name"), CZelString(""));
    sender->ShowMessageBox(CZelString("Replace it?"), TXG_MSGBOX_YESNO);
    EXPECT_EQ(sender->GetTextPromptWnd(), nullptr);
    ASSERT_NE(sender->GetMessageBoxWnd(), nullptr);
    EXPECT_EQ(sender->GetModalWindow(), sender->GetMessageBoxWnd());
    EXPECT_EQ(sender->GetWindows().GetSize(), 1u);
}

// Yes lies left of the centre, No right of it and a lone OK in the middle, which is what the x
// values aim at. Every click must give exactly one command and close the box.
TEST_F(ScreenBase, MessageBoxButtonsAnswerByStyle)
{
    struct Case
    {
        int style;
        float x;
        long cmd;
    } cases[] = {{TXG_MSGBOX_YESNO, -0.4f, TXG_CMD_MESSAGE_YES},
                 {TXG_MSGBOX_YESNO, 0.4f, TXG_CMD_MESSAGE_NO},
                 {TXG_MSGBOX_OK, 0.0f, TXG_CMD_MESSAGE_OK}};
    Start("Sender");
    for (const Case& c : cases)
    {
        sender->cmds.clear();
        sender->ShowMessageBox(CZelString("Sure?"), c.style);
        ClickIn(sender, sender->GetMessageBoxWnd(), c.x, -0.7f);
        Frame(sender);
        ASSERT_EQ(sender->cmds.size(), 1u) << c.cmd;
        EXPECT_EQ(sender->cmds[0].cmd, c.cmd);
        EXPECT_EQ(sender->GetMessageBoxWnd(), nullptr);
        EXPECT_EQ(sender->GetModalWindow(), nullptr);
    }
}

// There is nothing to compare here. The box is reachable both as the message box and through the
// window list, and the test passes if shutdown gets through without freeing it twice.
TEST_F(ScreenBase, DestroyWithAnOpenMessageBoxFreesItOnce)
{
    Start("Sender");
    sender->ShowMessageBox(CZelString("Still open"), TXG_MSGBOX_OK);
    host.ShutdownInternalDependencies(); // destroys and releases every screen
}

TEST_F(ScreenTest, ABareScreenBaseRunsWithAndWithoutAVideoEngine)
{
    CTxgBase* drawn = Register(new CTxgBase(CZelString("Credits")));
    // The second screen is registered while the host has no video engine. Putting the engine back
    // afterwards must not reach it, which the two GetVideoEngine checks confirm.
    host.SetVideo(nullptr);
    CTxgBase* blind = Register(new CTxgBase(CZelString("DemoEnding")));
    host.SetVideo(video);
    EXPECT_EQ(drawn->GetVideoEngine(), video);
    EXPECT_EQ(blind->GetVideoEngine(), nullptr);
    // With the console shown, Render has the panel to deal with as well, for the screen without an
    // engine too.
    host.ShowConsole(1);
    for (CTxgBase* screen : {drawn, blind})
    {
        Start(screen->GetName());
        screen->SetShowVersion(1);
        screen->Render();
        screen->OnSize(640, 480);
        Frame(screen);
        host.RetireActiveModule(CZelString(""), CZelVariant(0), ZEL_RETIRE_CLEAR_ALL);
        host.OnIdle();
    }
    // Shows that the loop did draw something, so the run without an engine is not the only path
    // covered.
    EXPECT_FALSE(context->GetDraws().empty());
}

namespace
{
// A menu that notes the font and depth range it is drawn with.
class NotingMenu : public CZelMenuModule
{
public:
    NotingMenu(CZelGameEngine* engine, CZelVContext* context)
        : CZelMenuModule(engine, CZelString("TestMenu")), m_pContext(context)
    {
    }
    void SetScript(const CZelString&, int) override {}
    CZelString GetScript() override { return CZelString(""); }
    // Draws nothing. It notes the context's state at the moment the screen calls it, which the
    // test could not see once Render has returned.
    void Render() override
    {
        fonts.push_back(m_pContext->GetFont());
        float zNear = 0, zFar = 0;
        m_pContext->GetDepthRange(zNear, zFar);
        farDepths.push_back(zFar);
    }
    std::vector<CZelVFont*> fonts;
    std::vector<float> farDepths;

private:
    CZelVContext* m_pContext;
};
} // namespace

// Renders once without a menu and once with one pushed. The font is looked at inside the menu's
// Render and again afterwards, when the fixture's own font must be back.
TEST_F(ScreenBase, TheActiveMenuIsDrawnWithTheMenuFontWhichIsThenPutBack)
{
    auto* menu = new NotingMenu(&host, context);
    CZelGameInitParam init(&host, nullptr);
    host.AddMenuModule(menu, &init, 0);
    host.InitMenuModules();
    CZelVFont* menuFont = video->CreateFontA();
    host.SetDefaultMenuFont(menuFont);
    Start("Sender");
    sender->Render();
    EXPECT_TRUE(menu->fonts.empty()); // no menu up
    host.PushMenuModule(CZelString("TestMenu"));
    sender->Render();
    ASSERT_EQ(menu->fonts.size(), 1u);
    EXPECT_EQ(menu->fonts[0], menuFont);
    // The menu is drawn with a depth range that ends at 0.1, which keeps it in front of whatever
    // lies deeper than that.
    EXPECT_FLOAT_EQ(menu->farDepths[0], 0.1f);
    EXPECT_EQ(context->GetFont(), font);
    host.ExitMenuModule();
    // The host lets go of the font before the test releases its own reference.
    host.SetDefaultMenuFont(nullptr);
    menuFont->Release();
}

namespace
{
// Lets the test choose which player counts as the local one, by setting selfID to the ID the
// engine gave a newly created player.
class ProfileHost : public WidgetHost
{
public:
    ZELLONG GetSelfPlayerID() const override { return selfID; }
    CZelPlayer* GetSelfPlayer() const override { return GetPlayer(selfID); }
    ZELLONG selfID = 0;
};
} // namespace

// The "new" markers' material is loaded when the screen activates: loading it inside the open
// frame would wait for the render lock the frame holds.
TEST_F(ScreenTest, TheMenuNewMarkersDrawWithTheMaterialLoadedBeforeTheFrame)
{
    ProfileHost engine;
    // The global engine pointer is moved to this test's own engine. It has to go back to the
    // fixture's host at the end, because that engine is a local variable.
    TxSetGameEngine(&engine);
    engine.SetVideo(video);
    engine.SetRenderWidth(kWidth);
    engine.SetRenderHeight(kHeight);
    CZelPlayer* self = engine.CreateNewPlayer();
    auto* profile = new CTxoPlayerProfile();
    self->SetPlayerData(profile);
    // The ID is known only once the player exists. Until this line GetSelfPlayer looks up player
    // 0.
    engine.selfID = self->GetID();
    // Marks entry 1 of the menu as new. Without it there would be no marker to draw.
    profile->AddNewMenuEntry(CZelString("TestMenu"), 1);
    auto* bridge = new CTxZelVideoModule(video);
    // Set before TxStockAssetsInit and cleared after TxStockAssetsShutdown, so the video bridge is
    // in place for the whole life of the stock assets.
    TumbleMgr_SetVideoModule(bridge);
    TxStockAssetsInit();
    {
        CZelGameInitParam init(&engine, nullptr);
        auto* screen = new ProbeScreen("Sender");
        engine.AddGameModule(screen, &init, 0);
        engine.AddMenuModule(new NotingMenu(&engine, context), &init, 0);
        engine.InitMenuModules();
        engine.SetInitialModule(CZelString("Sender"), CZelVariant(0));
        engine.PercolateGameModules();
        engine.PushMenuModule(CZelString("TestMenu"));
        // Drops the draws recorded so far, so that the count below covers this one frame.
        context->Forget();
        // Opens a real frame around Render, the situation in which loading the material would wait
        // on the lock.
        screen->gfxBeginRender();
        screen->Render();
        screen->gfxEndRender();
        // Asked for after the frame. The draws are then matched by this pointer, which tells the
        // marker's draws from all the others.
        CZelVMaterial* marker = TumbleMgr_GetMenuNewMaterial();
        ASSERT_NE(nullptr, marker);
        int drawn = 0;
        for (const auto& draw : context->GetDraws())
            drawn += draw.material == marker ? 1 : 0;
        EXPECT_GT(drawn, 0) << "the entry's marker";
        engine.ExitMenuModule();
    }
    // The engine and its screens go first, then the profile, then the stock assets, so nothing is
    // taken away while a screen could still use it.
    engine.ShutdownInternalDependencies();
    ReleasePlayerProfile(self);
    TxStockAssetsShutdown();
    TumbleMgr_SetVideoModule(nullptr);
    bridge->Release();
    TxSetGameEngine(&host);
}

// ---------------------------------------------------------------------------------------------
// Console panel

class ConsolePanel : public ScreenBase
{
protected:
    void Fill(int count)
    {
        console = AddConsole("Tumblix");
        for (int i = 0; i < count; ++i)
            console->Log(CZelString(("line " + std::to_string(i)).c_str()), ZEL_MSG_INFO, ZEL_PRI_NORMAL);
        host.SetActiveConsole(console);
        Start("Sender");
        host.ShowConsole(1);
    }
    // Returns the scroll after the key. It counts messages back from the newest: 0 is the newest,
    // and with five messages 4 is the oldest.
    int Key(ZELLONG key)
    {
        sender->OnSpecialKeyDown(key);
        return sender->GetConsoleScroll();
    }
    // Takes screen coordinates from -1 to 1 with y pointing up, and turns them into the pixels
    // that the mouse handlers expect.
    void Press(float x, float y) { sender->OnMouseBtnDown(ZEL_MOUSE_LEFT, PixelX(x), PixelY(y)); }

    NotingConsole* console = nullptr;
};

TEST_F(ConsolePanel, KeysScrollWithinTheMessages)
{
    Fill(5);
    EXPECT_EQ(sender->GetNewestShownConsoleMessage(), 4);
    struct Step
    {
        ZELLONG key;
        int scroll;
    } steps[] = {{104, 4}, {104, 4}, {101, 4}, {103, 3}, {105, 0}, {103, 0}, {101, 1}, {106, 4}, {107, 0}};
    for (const Step& s : steps)
        EXPECT_EQ(Key(s.key), s.scroll) << "key " << s.key;
    Key(106);
    // The newest shown message is count - 1 - scroll, here 5 - 1 - 4 = 0.
    EXPECT_EQ(sender->GetNewestShownConsoleMessage(), 0);
    // One notch covers at least the four messages there are to scroll, and is held at either end.
    sender->OnMouseWheel(-1, 0, 0);
    EXPECT_EQ(sender->GetConsoleScroll(), 0);
    sender->OnMouseWheel(1, 0, 0);
    EXPECT_EQ(sender->GetConsoleScroll(), 4);
    // The scroll belongs to the console being shown, so making another one active starts again at
    // its newest message.
    host.SetActiveConsole(AddConsole("Other"));
    EXPECT_EQ(sender->GetConsoleScroll(), 0);
}

// With no messages, count - 1 would be -1. Both the scroll and the newest shown index must stay at
// 0 instead.
TEST_F(ConsolePanel, AnEmptyConsoleStaysAtTheNewest)
{
    Fill(0);
    for (ZELLONG key : {101, 104, 106, 103, 105})
        EXPECT_EQ(Key(key), 0) << key;
    EXPECT_EQ(sender->GetNewestShownConsoleMessage(), 0);
}

TEST_F(ConsolePanel, DraggingTheThumbToTheTopShowsTheOldest)
{
    Fill(60);
    Press(0.975f, 0.5f);
    EXPECT_EQ(sender->IsDraggingScrollThumb(), 1);
    sender->OnMouseMove(PixelX(0.975f), PixelY(0.99f)); // above the track: clamped to its top
    // The top of the track stands for the oldest message: 60 messages give a scroll of 59.
    EXPECT_EQ(sender->GetConsoleScroll(), 59);
    EXPECT_EQ(sender->GetNewestShownConsoleMessage(), 0);
    // Once begun, the drag follows the pointer's height even when it is off the bar. A point below
    // the track counts as its bottom.
    sender->OnMouseMove(PixelX(0.5f), PixelY(-0.99f));
    EXPECT_EQ(sender->GetConsoleScroll(), 0);
    sender->OnMouseBtnUp(ZEL_MOUSE_LEFT, 0, 0);
    EXPECT_EQ(sender->IsDraggingScrollThumb(), 0);
    // The same move that scrolled to the top before must do nothing now that the button is up.
    sender->OnMouseMove(PixelX(0.975f), PixelY(0.99f));
    EXPECT_EQ(sender->GetConsoleScroll(), 0);
}

TEST_F(ConsolePanel, TheArrowsStepAndAShortConsoleHasNothingToDrag)
{
    Fill(10);
    Press(0.975f, 0.99f); // the top arrow
    EXPECT_EQ(sender->GetConsoleScroll(), 1);
    Press(0.975f, 0.02f); // the bottom arrow
    EXPECT_EQ(sender->GetConsoleScroll(), 0);
    Press(0.5f, 0.5f); // beside the bar
    EXPECT_EQ(sender->IsDraggingScrollThumb(), 0);
    // Every message fits the panel: the thumb fills the track and dragging keeps the newest.
    Press(0.975f, 0.5f);
    // The drag itself does start. What must not happen is that moving the pointer changes the
    // scroll.
    ASSERT_EQ(sender->IsDraggingScrollThumb(), 1);
    sender->OnMouseMove(PixelX(0.975f), PixelY(0.95f));
    EXPECT_EQ(sender->GetConsoleScroll(), 0);
}

TEST_F(ConsolePanel, FTwoAsksTheVideoConsoleForItsFrameReport)
{
    Fill(3);
    NotingConsole* videoConsole = AddConsole("Video");
    videoConsole->commands.clear();
    // Runs once with the console shown and once hidden, because F2 must work in both states. That
    // accounts for the two commands expected below.
    for (int visible = 1; visible >= 0; --visible)
    {
        host.ShowConsole(visible);
        sender->OnSpecialKeyDown(TXG_SPECIALKEY_F2);
    }
    ASSERT_EQ(videoConsole->commands.size(), 2u);
    EXPECT_EQ(videoConsole->commands[0], "report frameinfo");
    EXPECT_EQ(videoConsole->commands[1], "report frameinfo");
}

TEST_F(ConsolePanel, ShowFpsIsReadAgainOnTheNextMessage)
{
    Fill(1);
    EXPECT_EQ(sender->GetShowFPS(), 0);
    host.SetProperty(CZelString("showfps"), CZelVariant("1"));
    // The screen works from a stored copy of the setting, so changing the property alone is not
    // yet visible.
    EXPECT_EQ(sender->GetShowFPS(), 0);
    console->Log(CZelString("anything"), ZEL_MSG_INFO, ZEL_PRI_NORMAL);
    const std::vector<zelwchar> text = Wide("set x 1");
    sender->OnConsoleRecv(nullptr, console, text.data(), ZEL_MSGFMT_TEXT, ZEL_MSG_COMMAND, ZEL_PRI_NORMAL, nullptr);
    EXPECT_EQ(sender->GetShowFPS(), 1);
    // The settings are given here as a text and as a bool, and both forms must be understood. The
    // text "0" must read as off, although it is not an empty text.
    host.SetProperty(CZelString("showposition"), CZelVariant(1));
    host.SetProperty(CZelString("showfps"), CZelVariant("0"));
    sender->OnConsoleRecv(nullptr, console, text.data(), ZEL_MSGFMT_TEXT, ZEL_MSG_COMMAND, ZEL_PRI_NORMAL, nullptr);
    EXPECT_EQ(sender->GetShowFPS(), 0);
    EXPECT_EQ(sender->GetShowPosition(), 1);
}

TEST_F(ConsolePanel, TheLeftButtonSelectsThePressedCursorOutsideTheConsole)
{
    Fill(1);
    // Hides the console, so that the press goes to the screen and not to the panel.
    host.ShowConsole(0);
    sender->OnMouseBtnDown(ZEL_MOUSE_LEFT, 10, 10);
    // The cursor is read after a frame on both the press and the release.
    Frame(sender);
    EXPECT_EQ(sender->GetCursorMaterialIndex(), 1);
    sender->OnMouseBtnUp(ZEL_MOUSE_LEFT, 10, 10);
    Frame(sender);
    EXPECT_EQ(sender->GetCursorMaterialIndex(), 0);
}

TEST_F(ConsolePanel, TheBottomLineShowsTheNewestShownMessage)
{
    struct Case
    {
        int count;
        int ups;
        int first; // message on the top line
        // The panel holds 17 lines. With 30 messages and 5 up, the last line is 30 - 1 - 5 = 24
        // and the first 24 - 16 = 8. Scrolling 29 up would leave message 0 alone on the bottom
        // line, so the view stops at 0 to 16 and the panel stays full. Five messages simply show 0
        // to 4.
        int last;  // message on the bottom line
    } cases[] = {{5, 0, 0, 4}, {30, 0, 13, 29}, {30, 5, 8, 24}, {30, 29, 0, 16}, {17, 3, 0, 16}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.count) + " messages, " + std::to_string(c.ups) + " up");
        // Fill creates the console in the first round; later rounds clear it and log into the same
        // one.
        if (console == nullptr)
            Fill(0);
        console->Clear();
        for (int i = 0; i < c.count; ++i)
            console->Log(CZelString(("line " + std::to_string(i)).c_str()), ZEL_MSG_INFO, ZEL_PRI_NORMAL);
        // Returns to the newest message, since the previous row may have left the panel scrolled
        // up.
        Key(107);
        for (int i = 0; i < c.ups; ++i)
            Key(101);
        context->Forget();
        sender->RenderConsole();
        std::vector<std::string> lines;
        // Keeps the logged messages and leaves out the panel's other texts, such as its title.
        for (const std::string& t : context->texts)
            if (t.rfind("line ", 0) == 0)
                lines.push_back(t);
        // Has to be fatal: front() and back() below are undefined on an empty vector.
        ASSERT_EQ(lines.size(), std::size_t(c.last - c.first + 1));
        EXPECT_EQ(lines.front(), "line " + std::to_string(c.first));
        EXPECT_EQ(lines.back(), "line " + std::to_string(c.last));
        EXPECT_NE(std::find(context->texts.begin(), context->texts.end(), "Tumblix"), context->texts.end());
    }
}

TEST_F(ConsolePanel, TheReadOutsPrintTheFrameRateAndVersion)
{
    Fill(0);
    host.ShowConsole(0);
    host.SetProperty(CZelString("showfps"), CZelVariant("1"));
    // Makes the screen read the changed property again. The message text may be null for this.
    sender->OnConsoleRecv(nullptr, console, nullptr, ZEL_MSGFMT_TEXT, ZEL_MSG_INFO, ZEL_PRI_NORMAL, nullptr);
    sender->SetShowVersion(1);
    context->Forget();
    sender->Render();
    const std::string version = std::string("Version ") + GetFileVersionString().GetString();
    EXPECT_NE(std::find(context->texts.begin(), context->texts.end(), "FPS: 0"), context->texts.end());
    EXPECT_NE(std::find(context->texts.begin(), context->texts.end(), version), context->texts.end());
}

// At time 0 the marker is 0.08 wide and 0.15 high. It spans x from -0.45 to -0.37, left of the
// entry, and y from 0.25, the entry's middle, up to 0.4. The second rectangle mirrors it on the
// right.
TEST(ScreenBaseMenuMarkers, ASquareLeftOfTheEntryAndItsMirrorPulse)
{
    const VTriple minimum{-0.1f, 0.2f, 0.5f};
    const VTriple maximum{0.1f, 0.3f, 0.5f};
    TXGMARKERRECT rects[2];
    CTxgBase::GetMenuNewMarkerRects(minimum, maximum, 0, rects);
    EXPECT_NEAR(rects[0].x1, -0.45f, 1e-6f);
    EXPECT_NEAR(rects[0].x2, -0.37f, 1e-6f);
    EXPECT_NEAR(rects[0].y1, 0.4f, 1e-6f);
    EXPECT_NEAR(rects[0].y2, 0.25f, 1e-6f);
    EXPECT_FLOAT_EQ(rects[0].z, 0.5f);
    for (std::int64_t ms : {0LL, 785LL, 1234567LL})
    {
        CTxgBase::GetMenuNewMarkerRects(minimum, maximum, ms, rects);
        // The mirror image across x = 0, the same heights; the pulse trades width for height.
        EXPECT_FLOAT_EQ(rects[1].x1, -rects[0].x2);
        EXPECT_FLOAT_EQ(rects[1].x2, -rects[0].x1);
        EXPECT_FLOAT_EQ(rects[1].y1, rects[0].y1);
        EXPECT_FLOAT_EQ(rects[1].y2, rects[0].y2);
        // How far each horizontal edge has moved outwards: the growth over the resting height of
        // 0.15, shared between top and bottom.
        const float pulse = ((rects[0].y1 - rects[0].y2) - 0.15f) / 2.0f;
        // What the height gains the width loses. At the largest pulse of 0.005 the marker is 0.16
        // high and 0.07 wide.
        EXPECT_NEAR((rects[0].x2 - rects[0].x1), 0.08f - 2.0f * pulse, 1e-5f) << ms;
        EXPECT_LE(std::fabs(pulse), 0.005f + 1e-6f);
    }
    // Ten milliseconds make one step of the pulse: times within a step draw the same.
    TXGMARKERRECT again[2];
    // 789 and 781 both give 78 when divided by 10 as whole numbers, so they fall into the same
    // step.
    CTxgBase::GetMenuNewMarkerRects(minimum, maximum, 789, again);
    CTxgBase::GetMenuNewMarkerRects(minimum, maximum, 781, rects);
    EXPECT_FLOAT_EQ(again[0].x1, rects[0].x1);
}

// ---------------------------------------------------------------------------------------------
// Menu command words

TEST(ScreenBaseCommandWords, MatchInEitherWidthWithoutRegardToCase)
{
    const std::vector<zelwchar> exitWide = Wide("Exit");
    const std::vector<zelwchar> exitLonger = Wide("Exits");
    struct Case
    {
        const void* text;
        // Tells how to read the untyped pointer, as zelwchar units or as 8-bit characters. It has
        // to agree with what text really points to.
        int wide;
        const char* word;
        int match;
    } cases[] = {
        {exitWide.data(), 1, "exit", 1},   {"EXIT", 0, "exit", 1},
        {exitLonger.data(), 1, "exit", 0}, {"exi", 0, "exit", 0},
        {exitWide.data(), 1, "", 0},       {nullptr, 1, "exit", 0},
        {"exit", 0, nullptr, 0},           {"", 0, "", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTxgBase::IsCommandWord(c.text, c.wide, c.word), c.match) << (c.word ? c.word : "(null)");

    // Three things have to hold together: text format, command type and a matching word. The next
    // two lines break the type and the format in turn while the word stays right.
    EXPECT_EQ(CTxgBase::IsMenuCommand(exitWide.data(), ZEL_MSGFMT_TEXT, ZEL_MSG_COMMAND, "exit"), 1);
    EXPECT_EQ(CTxgBase::IsMenuCommand(exitWide.data(), ZEL_MSGFMT_TEXT, ZEL_MSG_INFO, "exit"), 0);
    EXPECT_EQ(CTxgBase::IsMenuCommand(exitWide.data(), ZEL_MSGFMT_CHUNKS, ZEL_MSG_COMMAND, "exit"), 0);
}
