// What the start-up and menu tests share: a game engine that is never run, over the headless video
// driver and the scripting engine (and, when a test asks, the audio driver loaded by name), an
// installation folder of the test's own, and consoles whose kept messages the tests read.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "zelAudioEngine.h"
#include "zelAudioInterface.h"
#include "zelConfig.h"
#include "zelConsole.h"
#include "zelEngineContainer.h"
#include "zelGameEngine.h"
#include "zelRegistry.h"
#include "zelScript.h"
#include "zelVTestContext.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"

class StartupHost : public CZelGameEngine
{
public:
    ~StartupHost() override { ShutdownInternalDependencies(); }
    void Run() override {}
    void SetEngines(CZelVideoEngine* video, CZelScriptingEngine* scripting, CZelAudioEngine* audio)
    {
        m_pVideoEngine = video;
        m_pScriptingEngine = scripting;
        m_pAudioEngine = audio;
    }
    using CZelGameEngine::ShutdownInternalDependencies;
};

// The engine with its consoles, the video and scripting engines and an installation folder with an
// empty Data/ folder.
class StartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("tumblemgr_startup_" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "install" / "Data");
        std::filesystem::create_directories(folder / "docs");
        setenv("OSTRANE_REGISTRY", (folder / "registry.ini").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (folder / "docs").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        zelWriteRegString(ZEL_HKEY_LOCAL_MACHINE, "TumblixStartupTest", "InstallPath",
                          ((folder / "install").string() + "/").c_str());
        zelSetDefaultSysPath("TumblixStartupTest", "tumblix.ini");
        zelSetDefaultUserPath("TumblixStartupTest", "tumblix.ini");

        zelVideoInit();
        video = new CZelVTestEngine();
        context = new CZelVTestContext(video, nullptr);
        video->SetContext(context);
        host.SetEngines(video, &scripting, nullptr);
    }

    void TearDown() override
    {
        host.ShutdownInternalDependencies();
        host.SetEngines(nullptr, nullptr, nullptr);
        video->DestroyContext(context);
        video->Destroy();
        video->Release();
        zelVideoDestroy();
        if (audio != nullptr)
            audio->Destroy();
        audioContainer.reset();
        std::filesystem::remove_all(folder);
    }

    // Adds a console of that name to the engine; the engine keeps the only reference.
    CZelConsole* AddConsole(const char* name)
    {
        auto* console = new CZelConsole(name);
        host.AddConsole(console);
        console->Release();
        return console;
    }

    // The audio driver (OpenAL with its null output), loaded by name as the game host loads it.
    void UseAudio()
    {
        const char* stage = std::getenv("ZEL_STAGE_DIR");
        audioContainer = std::make_unique<CZelEngineContainer>((std::string(stage ? stage : ".") + "/zeloal").c_str(),
                                                               "CreateAudioEngine", "DestroyAudioEngine");
        audio = dynamic_cast<CZelAudioEngine*>(audioContainer->GetEngine());
        ASSERT_NE(audio, nullptr);
        audio->Init();
        host.SetEngines(video, &scripting, audio);
    }

    static std::vector<std::string> Messages(CZelConsole* console)
    {
        std::vector<std::string> out;
        for (ZELDWORD i = 0; i < console->GetMessageCount(); ++i)
            out.push_back(console->GetConsoleMessage(i).GetString());
        return out;
    }

    static bool Logged(CZelConsole* console, const std::string& part)
    {
        for (const std::string& line : Messages(console))
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::filesystem::path folder;
    StartupHost host;
    CZelScriptingEngine scripting;
    CZelVTestEngine* video = nullptr;
    CZelVTestContext* context = nullptr;
    std::unique_ptr<CZelEngineContainer> audioContainer;
    CZelAudioEngine* audio = nullptr;
};
