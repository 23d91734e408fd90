// Game modules: input maps turning keys into game commands, the keys that drive the active menu,
// pixel and viewport coordinates, and the stored input-map file rule.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "game_test_support.h"
#include "test_support.h"
#include "zelConfig.h"
#include "zelConsole.h"
#include "zelMenuModule.h"

namespace
{
struct Cmd
{
    ZELLONG id;
    ZELDWORD size;
    float value;
    bool operator==(const Cmd&) const = default;
};

// Everything queued so far, oldest first; the queue is left empty.
std::vector<Cmd> Drain(CZelGameModule* m)
{
    std::vector<Cmd> out;
    ZELLONG id = 0;
    void* data = nullptr;
    ZELDWORD size = 0;
    float value = 0.0f;
    while (m->GetGameCmd(id, data, size, value))
    {
        out.push_back({id, size, value});
        std::free(data);
    }
    return out;
}

void Bindings(RecordingModule& m)
{
    m.SetInputChar('a', 5);
    m.SetInputChar('b', 0); // bound to nothing: posts nothing
    m.SetInputSpecialKey(ZEL_SPECIALKEY_UP, 12);
    m.SetInputSpecialKey(ZEL_SPECIALKEY_F11, 13); // F11 belongs to the video console
    m.SetInputMouse(ZEL_MOUSE_LEFT, 18);
    m.SetInputMouse(ZEL_MOUSE_MIDDLE, 20);
}

class TestMenu : public CZelMenuModule
{
public:
    TestMenu(CZelGameEngine* engine, const char* name) : CZelMenuModule(engine, CZelString(name)) {}
    void SetScript(const CZelString&, int) override {}
    CZelString GetScript() override { return CZelString(""); }
    void ExecuteActiveSelection() override { executed.push_back(_GetActiveSelection()->_GetID()); }
    std::vector<ZELDWORD> executed;
};

// A menu with three entries stacked down from the top of the viewport; entry ids 1 to 3.
TestMenu* AddThreeEntryMenu(CZelGameEngine& engine, const char* name)
{
    TestMenu* menu = new TestMenu(&engine, name);
    menu->_SetMenuSelectionPivot({0.0f, 0.5f, 0.0f});
    menu->_SetMenuSelectionDelta({0.0f, -0.2f, 0.0f});
    menu->_SetMenuSelectionDims({1.0f, 0.15f, 0.0f});
    for (ZELDWORD id = 1; id <= 3; ++id)
        menu->_AddMenuSelection(new CZelMenuSelection(id, CZelString("entry")), -1);
    engine.AddMenuModule(menu, nullptr, 0);
    return menu;
}

class GameModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.OnSize(800, 600);
        module = AddRecordingModule(host, "Play", log, Bindings);
        host.SetInitialModule(CZelString("Play"), CZelVariant(""));
        host.PercolateGameModules();
    }

    EventLog log; // outlives the host, whose shutdown still reports to it
    ScriptedHost host;
    RecordingModule* module = nullptr;
};

TEST_F(GameModuleTest, MappedInputPostsItsIdAndTheReleaseTheNegatedId)
{
    host.OnCharDown('a', ZEL_KEYSTATE_NONE);
    host.OnCharUp('a', ZEL_KEYSTATE_NONE);
    host.OnCharDown('b', ZEL_KEYSTATE_NONE);
    host.OnCharUp('z', ZEL_KEYSTATE_NONE);
    host.OnSpecialKeyDown(ZEL_SPECIALKEY_UP);
    host.OnSpecialKeyUp(ZEL_SPECIALKEY_UP);
    host.OnSpecialKeyDown(ZEL_SPECIALKEY_DOWN);
    host.OnMouseBtnDown(ZEL_MOUSE_LEFT, 10, 10);
    host.OnMouseBtnUp(ZEL_MOUSE_LEFT, 10, 10);
    host.OnMouseBtnDown(ZEL_MOUSE_RIGHT, 10, 10);
    host.OnMouseBtnDown(ZEL_MOUSE_MIDDLE, 10, 10);
    host.OnMouseMove(20, 20); // moves post nothing
    EXPECT_EQ(Drain(module), (std::vector<Cmd>{{5, 0, -1.0f},
                                               {-5, 0, -1.0f},
                                               {12, 0, -1.0f},
                                               {-12, 0, -1.0f},
                                               {18, 0, -1.0f},
                                               {-18, 0, -1.0f},
                                               {20, 0, -1.0f}}));
    EXPECT_EQ(host.GetCursorX(), 20);
    EXPECT_EQ(host.GetCursorY(), 20);
}

TEST_F(GameModuleTest, ActionDeliversInOrderWithTheSelfPlayer)
{
    host.OnIdle(); // the step after the activation runs no Action
    module->PostGameCmd(3, nullptr, 0, 0.5f);
    host.OnCharDown('a', ZEL_KEYSTATE_NONE);
    // A command posted while another is delivered is delivered in the same drain.
    module->onGameCmd = [this](ZELLONG cmd, void*, ZELDWORD) {
        if (cmd == 3)
            module->PostGameCmd(4, nullptr, 0, 0.0f);
    };
    host.OnIdle();
    EXPECT_EQ(module->commands, (std::vector<ZELLONG>{3, 5, 4}));
    EXPECT_EQ(module->lastPlayer, host.GetSelfPlayerID());
}

TEST_F(GameModuleTest, F11AsksTheVideoConsoleForAFrameReport)
{
    std::vector<std::string> received;
    auto callback = [](CZelConsole* console, const void* data, EZelConMsgFormat format, EZelConMsgType type,
                       EZelConMsgPriority, void* param) -> int {
        if (type == ZEL_MSG_COMMAND && format == ZEL_MSGFMT_TEXT)
            static_cast<std::vector<std::string>*>(param)->push_back(
                CZelString(static_cast<const zelwchar*>(data)).GetString());
        return 1;
    };
    host.OnSpecialKeyDown(ZEL_SPECIALKEY_F11); // no such console yet: nothing happens
    CZelConsole* video = new CZelConsole("video", callback, &received);
    host.AddConsole(video);
    video->Release();
    host.OnSpecialKeyDown(ZEL_SPECIALKEY_F11);
    EXPECT_EQ(received, (std::vector<std::string>{"report frameinfo"}));
    host.OnSpecialKeyUp(ZEL_SPECIALKEY_F11);
    EXPECT_EQ(Drain(module), (std::vector<Cmd>{{-13, 0, -1.0f}})) << "only the release of a bound F11 posts";
}

TEST_F(GameModuleTest, MenuTakesTheKeysWhileActive)
{
    TestMenu* menu = AddThreeEntryMenu(host, "Pause");
    module->SetDefaultMenuModuleName(CZelString("pause"));

    // Escape with no menu and no focused window opens the default menu.
    host.OnCharDown(ZEL_CHAR_ESCAPE, ZEL_KEYSTATE_NONE);
    ASSERT_EQ(host.GetActiveMenu(), menu);
    menu->_SetActiveSelection(0u);

    host.OnSpecialKeyDown(ZEL_SPECIALKEY_DOWN);
    EXPECT_EQ(menu->_GetActiveSelection()->_GetID(), 2u);
    host.OnSpecialKeyDown(ZEL_SPECIALKEY_UP);
    host.OnSpecialKeyDown(ZEL_SPECIALKEY_UP);
    EXPECT_EQ(menu->_GetActiveSelection()->_GetID(), 3u) << "up from the first entry wraps to the last";
    host.OnCharDown('a', ZEL_KEYSTATE_NONE); // swallowed
    host.OnMouseBtnUp(ZEL_MOUSE_LEFT, 1, 1); // swallowed
    host.OnCharUp('a', ZEL_KEYSTATE_NONE);   // releases still post
    host.OnSpecialKeyUp(ZEL_SPECIALKEY_UP);
    EXPECT_EQ(Drain(module), (std::vector<Cmd>{{-5, 0, -1.0f}, {-12, 0, -1.0f}}));

    host.OnCharDown(ZEL_CHAR_ENTER, ZEL_KEYSTATE_NONE);
    EXPECT_EQ(menu->executed, (std::vector<ZELDWORD>{3}));

    // The mouse: a move selects the entry under it (none: null), a press executes the entry hit.
    // Entry 1 spans y 0.425 to 0.575, that is pixels 127.5 to 172.5 of 600.
    host.OnMouseMove(400, 150);
    EXPECT_EQ(menu->_GetActiveSelection()->_GetID(), 1u);
    host.OnMouseMove(400, 590);
    EXPECT_EQ(menu->_GetActiveSelection(), nullptr);
    host.OnMouseBtnDown(ZEL_MOUSE_LEFT, 400, 590);
    EXPECT_EQ(menu->executed.size(), 1u);
    host.OnMouseBtnDown(ZEL_MOUSE_LEFT, 400, 150);
    EXPECT_EQ(menu->executed, (std::vector<ZELDWORD>{3, 1}));
    EXPECT_TRUE(Drain(module).empty());

    // While the console is shown the menu lets go of keys and buttons again.
    host.ShowConsole(1);
    host.OnSpecialKeyDown(ZEL_SPECIALKEY_UP);
    EXPECT_EQ(Drain(module), (std::vector<Cmd>{{12, 0, -1.0f}}));
    host.ShowConsole(0);

    host.OnCharDown(ZEL_CHAR_ESCAPE, ZEL_KEYSTATE_NONE);
    EXPECT_EQ(host.GetActiveMenu(), nullptr);
}

TEST_F(GameModuleTest, ScreenAndViewportCoordinates)
{
    host.OnSize(801, 601);
    EXPECT_FLOAT_EQ(module->ScreenToViewportX(0), -1.0f);
    EXPECT_FLOAT_EQ(module->ScreenToViewportX(801), 1.0f);
    EXPECT_FLOAT_EQ(module->ScreenToViewportY(0), 1.0f);
    EXPECT_FLOAT_EQ(module->ScreenToViewportY(601), -1.0f);
    EXPECT_EQ(module->ViewportToScreenX(0.0f), 400) << "half of 801, truncated";
    EXPECT_EQ(module->ViewportToScreenY(0.0f), 300);
    EXPECT_EQ(module->ViewportToScreenX(-1.0f), 0);
    EXPECT_EQ(module->ViewportToScreenY(-1.0f), 601);
}

// ---------------------------------------------------------------------------------------------
// The stored input-map file

class InputMapFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_bHadOld = old != nullptr;
        if (m_bHadOld)
            m_Old = old;
        setenv("XDG_CONFIG_HOME", m_Dir.c_str(), 1);
        zelSetDefaultUserPath("InputMapTest", "inputmaptest.ini");
    }
    void TearDown() override
    {
        if (m_bHadOld)
            setenv("XDG_CONFIG_HOME", m_Old.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

    const ScopedTempFolder m_Temp{"zel-inputmap"};
    const std::string m_Dir = m_Temp.Path().string();
    std::string m_Old;
    bool m_bHadOld = false;
};

TEST_F(InputMapFileTest, AStoredFileSuppressesTheDefaultBindings)
{
    const std::string user = zelGetUserPath().GetString();
    ASSERT_EQ(user, m_Dir + "/Ostrane/InputMapTest/");

    EventLog log; // outlives the host, whose shutdown still reports to it
    ScriptedHost host;
    RecordingModule* plain = AddRecordingModule(host, "Plain", log, Bindings);
    EXPECT_TRUE(plain->defaultsLoaded);
    EXPECT_EQ(plain->GetInputChar('a'), 5);

    ASSERT_TRUE(WriteFile(user + "Stored.inputs.ini", "[Keys]\n"));
    RecordingModule* stored = AddRecordingModule(host, "Stored", log, Bindings);
    EXPECT_FALSE(stored->defaultsLoaded);
    EXPECT_EQ(stored->GetInputChar('a'), 0);
    EXPECT_EQ(stored->GetInputMouse(ZEL_MOUSE_LEFT), 0);
    EXPECT_EQ(stored->GetInputSpecialKey(ZEL_SPECIALKEY_UP), 0);
}
} // namespace
