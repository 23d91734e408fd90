// Shared pieces of the game-framework tests: a host whose idle loop the test drives, and a game
// module that records what the engine does to it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "zelGameEngine.h"
#include "zelGameModule.h"
#include "zelVariant.h"

// A host without a window: the test calls OnIdle and the input operations itself.
class ScriptedHost : public CZelGameEngine
{
public:
    ~ScriptedHost() override { ShutdownInternalDependencies(); }

    void Run() override {}
    EZelKeyboardState GetActiveKeyboardModifiers() override { return modifiers; }

    using CZelGameEngine::ShutdownInternalDependencies;

    EZelKeyboardState modifiers = ZEL_KEYSTATE_NONE;
};

// One log shared by every module of a test, so the order across modules shows.
using EventLog = std::vector<std::string>;

class RecordingModule : public CZelGameModule
{
public:
    RecordingModule(const char* name, EventLog& log) : CZelGameModule(CZelString(name)), m_Log(log) {}

    void Activate(CZelGameActivateParam* param) override
    {
        std::string text = std::string(GetName()) + ".Activate(";
        text += param->GetPreviousModule() != nullptr ? param->GetPreviousModule()->GetName() : "null";
        if (param->GetData() != nullptr)
            text += std::string(",") + CZelString(*param->GetData()).GetString();
        text += ")";
        m_Log.push_back(text);
        if (onActivate)
            onActivate(param);
    }
    void Deactivate() override { m_Log.push_back(std::string(GetName()) + ".Deactivate"); }
    void OnSize(int width, int height) override
    {
        m_Log.push_back(std::string(GetName()) + ".OnSize(" + std::to_string(width) + "," + std::to_string(height) +
                        ")");
    }
    void Action(CZelGameFrameParam* frame) override
    {
        m_Log.push_back(std::string(GetName()) + ".Action");
        lastFrameTime = frame->GetFrameTime();
        lastTotalTime = frame->GetTotalTime();
        CZelGameModule::Action(frame);
    }
    void OnGameCmd(ZELLONG player, ZELLONG cmd, void* data, ZELDWORD size) override
    {
        commands.push_back(cmd);
        lastPlayer = player;
        if (onGameCmd)
            onGameCmd(cmd, data, size);
    }
    void LoadDefaultInputMap() override
    {
        CZelGameModule::LoadDefaultInputMap();
        if (bindings)
            bindings(*this);
        defaultsLoaded = true;
    }

    // Exposed for the tests; protected in the base.
    using CZelGameModule::GetInputChar;
    using CZelGameModule::GetInputMouse;
    using CZelGameModule::GetInputSpecialKey;
    using CZelGameModule::SetInputChar;
    using CZelGameModule::SetInputMouse;
    using CZelGameModule::SetInputSpecialKey;

    std::function<void(CZelGameActivateParam*)> onActivate;
    std::function<void(ZELLONG, void*, ZELDWORD)> onGameCmd;
    // Filled into the maps by LoadDefaultInputMap, which Init runs through LoadInputMap.
    std::function<void(RecordingModule&)> bindings;
    std::vector<ZELLONG> commands;
    ZELLONG lastPlayer = -1;
    std::int64_t lastFrameTime = -1;
    std::int64_t lastTotalTime = -1;
    bool defaultsLoaded = false;

private:
    EventLog& m_Log;
};

// Registers a new recording module with the engine, which takes over its reference.
inline RecordingModule* AddRecordingModule(CZelGameEngine& engine, const char* name, EventLog& log,
                                           std::function<void(RecordingModule&)> bindings = nullptr)
{
    RecordingModule* module = new RecordingModule(name, log);
    module->bindings = std::move(bindings);
    CZelGameInitParam init(&engine, nullptr);
    engine.AddGameModule(module, &init, 0);
    return module;
}

inline void Retire(CZelGameModule* module, const char* name, ERetireMode mode, const char* data = "")
{
    module->Retire(CZelString(name), CZelVariant(data), mode);
}
