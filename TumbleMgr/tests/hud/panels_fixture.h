// What the in-game interface tests share: the widget tests' windowless engine, headless video
// driver and noting sound clip manager, plus a play screen (a bare screen base registered with
// the engine), a real scripting engine behind the level state, a level, and a console that keeps
// every logged line.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxConsole.h"
#include "TxScriptBridge.h"
#include "TxZelScriptingModule.h"
#include "TxZelVideoModule.h"
#include "TxgBase.h"
#include "widgets/widget_fixture.h"
#include "zelGameParams.h"
#include "zelLua.h"
#include "zelScriptingEngine.h"

class HudTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The core's resources load through the video bridge.
        bridgeVideo = new CTxZelVideoModule(video);
        TumbleMgr_SetVideoModule(bridgeVideo);
        play = new CTxgBase(CZelString("MainPlay"));
        CZelGameInitParam init(&host, nullptr);
        host.AddGameModule(play, &init, 0);
        scripting = new CZelScriptingEngine();
        bridge = new CTxZelScriptingModule(scripting);
        TumbleMgr_SetScriptingModule(bridge);
        console = new CTxConsole(CZelString("Hud"), &CollectLine, &log);
        TumbleMgr_AddConsole(console);
        level = new CTxBasicDominoSet();
        level->SetName("Level");
    }

    void TearDown() override
    {
        level->Release();
        TumbleMgr_RemoveConsole(console);
        console->Release();
        TxLuaFreeState(TX_DOMINO_SET_STATE);
        TumbleMgr_SetScriptingModule(nullptr);
        bridge->Release();
        scripting->Release();
        play->Destroy();
        TumbleMgr_SetVideoModule(nullptr);
        bridgeVideo->Release();
        WidgetTest::TearDown();
    }

    static void CollectLine(CTxConsole*, const void* data, ETxConMsgFormat format, ETxConMsgType, ETxConMsgPriority,
                            void* param)
    {
        if (format != TX_MSGFMT_TEXT)
            return;
        std::string line;
        for (const zelwchar* unit = static_cast<const zelwchar*>(data); *unit != 0; ++unit)
            line.push_back(static_cast<char>(*unit));
        static_cast<std::vector<std::string>*>(param)->push_back(line);
    }

    // The level's script, its functions given the level's prefix as the level state's build does.
    void LevelScript(const std::string& text)
    {
        const CZelString massaged = TxMassageScriptContent(CZelString(text.c_str()), TxGetScriptProcPrefix(level));
        ASSERT_EQ(1, TxLuaParse(TX_DOMINO_SET_STATE, massaged.GetString()));
    }

    double Global(const char* name)
    {
        lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
        lua_getglobal(L, name);
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }

    CTxZelVideoModule* bridgeVideo = nullptr;
    CTxgBase* play = nullptr;
    CZelScriptingEngine* scripting = nullptr;
    CTxZelScriptingModule* bridge = nullptr;
    CTxConsole* console = nullptr;
    CTxBasicDominoSet* level = nullptr;
    std::vector<std::string> log;
};
