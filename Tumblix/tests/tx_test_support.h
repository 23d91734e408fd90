// Shared pieces of the game program's tests: a scripted window system, a message sink that keeps
// what it is given, a host that keeps the crash handler out of the test process, and a private
// installation and settings folder per test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CZelStub.h"
#include "TxCallbacks.h"
#include "TxMessageSink.h"
#include "TxWindowSystem.h"
#include "zelInit.h"

class FakeWindowSystem : public ITxWindowSystem
{
public:
    void Init(int* /*argc*/, char** /*argv*/) override { ++inits; }
    bool IsModePossible(const char* mode, bool fullScreen) override
    {
        asked.emplace_back(mode);
        if (allPossible)
            return true;
        std::string text = mode;
        text = text.substr(0, text.find_first_of(" \t"));
        return possible.count(text) > 0;
    }
    bool EnterGameMode(const char* mode, const char* /*title*/) override
    {
        enteredMode = mode;
        return canEnterGameMode;
    }
    void CreateGameWindow(int w, int h, const char* /*title*/, const char* /*mode*/) override
    {
        windowWidth = w;
        windowHeight = h;
        ++windows;
    }
    bool GetWindowRoom(int& width, int& height) override
    {
        width = roomWidth;
        height = roomHeight;
        return roomWidth > 0 && roomHeight > 0;
    }
    void RegisterCallbacks() override {}
    void HideCursor() override {}
    void ContinueOnWindowClose() override {}
    // Runs display and idle steps until the loop is left; a cap keeps a broken loop from hanging.
    void RunMainLoop() override
    {
        leave = false;
        ++loops;
        for (int i = 0; i < kMaxSteps && !leave; ++i)
        {
            OnGlutDisplay();
            OnGlutIdle();
        }
        leftByProgram = leftByProgram && leave;
    }
    void LeaveMainLoop() override { leave = true; }
    void PostRedisplay() override {}
    void SwapBuffers() override { ++swaps; }
    int GetModifiers() override { return modifiers; }
    int GetWindowWidth() override { return windowWidth; }
    int GetWindowHeight() override { return windowHeight; }
    void WarpPointer(int x, int y) override { warps.emplace_back(x, y); }
    bool ConfineCursorToScreen() override { return true; }
    void ReleaseCursor() override {}
    void HandleAltTab() override {}

    static constexpr int kMaxSteps = 10000;
    std::set<std::string> possible; // modes without their option
    bool allPossible = false;
    bool canEnterGameMode = true;
    std::vector<std::string> asked;
    std::string enteredMode;
    int modifiers = 0;
    int roomWidth = 0; // 0: the room is unknown
    int roomHeight = 0;
    int windowWidth = 800;
    int windowHeight = 600;
    int windows = 0;
    int inits = 0;
    int loops = 0;
    int swaps = 0;
    bool leave = false;
    bool leftByProgram = true; // every loop so far ended through LeaveMainLoop
    std::vector<std::pair<int, int>> warps;
};

class CapturingSink : public ITxMessageSink
{
public:
    void Show(const CZelString& text) override { messages.emplace_back(text.GetString()); }
    std::vector<std::string> messages;
};

// The host without the crash handler, keeping the crash notes it is given.
class TestStub : public CZelStub
{
public:
    using CZelGameEngine::ShutdownInternalDependencies;
    using CZelStub::CZelStub;
    void SetCrashReportNotes(const char* notes) override { crashNotes.push_back(notes); }
    std::vector<std::string> crashNotes;

protected:
    void SetUpErrorReporting() override {}
};

inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline int CountOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A fresh installation folder (named in the registry store) and settings folder, the base
// library started, and the host made the process-wide engine.
class HostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root =
            std::filesystem::temp_directory_path() / ("tumblix-test-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        install = root / "install";
        std::filesystem::create_directories(install);
        std::filesystem::create_directories(root / "config" / "Ostrane" / TX_PROGRAM_TITLE);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("OSTRANE_REGISTRY", (root / "registry.ini").c_str(), 1);
        std::ofstream(root / "registry.ini")
            << "[HKLM\\SOFTWARE\\Ostrane\\" TX_PROGRAM_TITLE "]\nInstallPath=sz:" << install.string() << "\n";
        zelInit();
        TxResetInputState();
        engine = new TestStub(window, sink);
        g_pTxEngine = engine;
    }
    void TearDown() override
    {
        if (initCalled)
            ShutdownHost();
        g_pTxEngine = nullptr;
        delete engine;
        zelDestroy();
        std::filesystem::remove_all(root);
    }

    // Ends what Init and CreateEngines started.
    void ShutdownHost()
    {
        engine->ShutdownInternalDependencies();
        engine->DestroyEngines();
        engine->Shutdown();
        initCalled = false;
    }
    std::filesystem::path UserIni() const { return root / "config" / "Ostrane" / TX_PROGRAM_TITLE / TX_CONFIG_FILE; }
    std::filesystem::path LogFile() const { return install / TX_LOG_FILE; }
    void WriteUserIni(const std::string& text) { std::ofstream(UserIni()) << text; }
    std::string Property(const char* name) const
    {
        const CZelVariant* value = engine->GetProperty(CZelString(name));
        return value != nullptr ? CZelString(*value).GetString() : std::string("<none>");
    }
    // Init with the program's title and these arguments after the program's own name.
    int InitWith(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "Tumblix");
        storage = std::move(arguments);
        argv.clear();
        for (std::string& argument : storage)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        initCalled = true;
        return engine->Init(TX_PROGRAM_TITLE, static_cast<int>(storage.size()), argv.data());
    }

    std::filesystem::path root;
    std::filesystem::path install;
    FakeWindowSystem window;
    CapturingSink sink;
    TestStub* engine = nullptr;
    std::vector<std::string> storage;
    std::vector<char*> argv;
    bool initCalled = false;
};
