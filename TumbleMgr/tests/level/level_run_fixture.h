// What the level run tests share: the world tests' video and physics stand-ins, a real scripting
// engine behind the level state, a console that keeps every line, a game engine whose active
// screen is the recording "MainPlay" (or none), a level that notes its hooks and steps into one
// log, and dominoes and objects filed into it.
#pragma once

#include <string>
#include <vector>

#include "TxDomino.h"
#include "TxScriptBridge.h"
#include "game_test_support.h"
#include "physics/physics_fixture.h"
#include "registry/main_play_host.h"
#include "world/world_fixture.h"
#include "zelLua.h"
#include "zelScriptingEngine.h"

// The physics stand-in that notes each advance in the shared log.
class LoggingPhysics : public FakePhysics
{
public:
    explicit LoggingPhysics(std::vector<std::string>& log) : m_Log(log) {}
    void Advance(float seconds) override
    {
        m_Log.push_back("advance " + std::to_string(seconds));
        FakePhysics::Advance(seconds);
    }

private:
    std::vector<std::string>& m_Log;
};

// An object that notes its steps and rollbacks; shows is what its RollbackTo answers.
class LoggingObject : public CTxWorldObject
{
public:
    LoggingObject(const char* name, std::vector<std::string>& log, std::uint32_t hint = TX_HINT_WORLD_OBJECT)
        : m_Log(log)
    {
        SetName(name);
        SetHint(hint);
    }
    int Action(float dt) override
    {
        m_Log.push_back(std::string(GetName()) + " " + std::to_string(dt));
        return CTxWorldObject::Action(dt);
    }
    float RollbackTo(float time) override
    {
        m_Log.push_back(std::string(GetName()) + " rollback");
        return shows;
    }
    void UndoRollback() override { m_Log.push_back(std::string(GetName()) + " undo"); }
    float shows = -1.0f;

private:
    std::vector<std::string>& m_Log;
};

// A level whose parrots are the test's and whose recalculations and pulley update are noted.
class RunLevel : public CTxBasicDominoSet
{
public:
    explicit RunLevel(std::vector<std::string>& log) : m_Log(log) {}
    CTxWorldObject* GetFirstObject(std::uint32_t hintMask, CTxWorldObjectIterator& iterator) override
    {
        if ((hintMask & 0x400100u) == 0)
            return CTxBasicDominoSet::GetFirstObject(hintMask, iterator);
        CTxWorldObject* first = CTxBasicDominoSet::GetFirstObject(hintMask & ~0x400100u, iterator);
        if ((hintMask & 0x100u) != 0)
            iterator.AddArray(&checkpoints);
        if ((hintMask & 0x400000u) != 0)
            iterator.AddArray(&parrots);
        return first != nullptr ? first : iterator.GetNextWorldObject();
    }
    void RecalculateLaserPaths() override { m_Log.push_back("lasers"); }
    void RecalculateCircuitPaths() override { m_Log.push_back("circuits"); }
    void UpdatePulleySounds() override { m_Log.push_back("pulleys"); }
    T_ZELArray<CTxWorldObject*> parrots;
    T_ZELArray<CTxWorldObject*> checkpoints; // the level's checkpoints (kind 0x100), one reference each

private:
    std::vector<std::string>& m_Log;
};

class LevelRunTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // The level takes the installed physics module when it is made.
        TumbleMgr_SetPhysicsModule(nullptr);
        physics->Release();
        physics = new LoggingPhysics(log);
        TumbleMgr_SetPhysicsModule(physics);
        scripting = new CZelScriptingEngine();
        bridge = new CTxZelScriptingModule(scripting);
        TumbleMgr_SetScriptingModule(bridge);
        console = new CTxConsole(CZelString("Run"), &CollectLine, &log);
        TumbleMgr_AddConsole(console);
        level = new RunLevel(log);
        level->SetName("Level");
    }

    void TearDown() override
    {
        for (ZELDWORD i = 0; i < level->parrots.GetSize(); ++i)
            level->parrots[i]->Release();
        level->parrots.Clear();
        for (ZELDWORD i = 0; i < level->checkpoints.GetSize(); ++i)
            level->checkpoints[i]->Release();
        level->checkpoints.Clear();
        level->Release();
        TumbleMgr_RemoveConsole(console);
        console->Release();
        TxLuaFreeState(TX_DOMINO_SET_STATE);
        TumbleMgr_SetScriptingModule(nullptr);
        bridge->Release();
        scripting->Release();
        TxSetGameEngine(nullptr);
        host.reset();
        WorldTest::TearDown();
    }

    static void CollectLine(CTxConsole*, const void* data, ETxConMsgFormat format, ETxConMsgType, ETxConMsgPriority,
                            void* param)
    {
        if (format != TX_MSGFMT_TEXT)
            return;
        std::string line;
        for (const zelwchar* unit = static_cast<const zelwchar*>(data); *unit != 0; ++unit)
            line.push_back(static_cast<char>(*unit));
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        static_cast<std::vector<std::string>*>(param)->push_back(line);
    }

    // The level's script: its functions take the level's prefix, as the level state's build gives them.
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

    // A game engine with the recording play screen registered; active when asked.
    RecordingMainPlay* PlayScreen(bool active)
    {
        host = std::make_unique<ScriptedHost>();
        auto* screen = new RecordingMainPlay();
        CZelGameInitParam init(host.get(), nullptr);
        host->AddGameModule(screen, &init, 0);
        if (active)
        {
            host->SetInitialModule(CZelString("MainPlay"), CZelVariant(""));
            host->PercolateGameModules();
        }
        TxSetGameEngine(host.get());
        return screen;
    }

    CTxDomino* AddDomino(int visible = 1)
    {
        auto* domino = new CTxDomino(level, level);
        level->AddWorldObject(domino, 0);
        domino->Release();
        if (!visible)
            domino->SetVisible(0, 0);
        domino->SetToppleState(CTxWorldObject::TOPPLE_STANDING, nullptr);
        return domino;
    }

    LoggingObject* AddObject(const char* name)
    {
        auto* object = new LoggingObject(name, log);
        level->AddWorldObject(object, 0);
        object->Release();
        return object;
    }

    void Begin()
    {
        physics->Begin(level);
        level->RememberPreSimulationState();
        level->OnSimulationBegin();
    }

    void End()
    {
        level->OnSimulationEnd();
        physics->End();
    }

    int Count(const std::vector<std::string>& calls, const std::string& call)
    {
        int n = 0;
        for (const std::string& c : calls)
            n += c == call ? 1 : 0;
        return n;
    }

    std::vector<std::string> log;
    CZelScriptingEngine* scripting = nullptr;
    CTxZelScriptingModule* bridge = nullptr;
    CTxConsole* console = nullptr;
    RunLevel* level = nullptr;
    std::unique_ptr<ScriptedHost> host;
};
