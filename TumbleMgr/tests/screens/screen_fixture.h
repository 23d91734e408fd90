// What the screen tests share: the windowless game engine and headless video driver of the
// widget tests, consoles that note the commands sent to them, a probe screen that notes its
// game commands and activation text, and helpers that switch screens through the engine and
// click at device coordinates.
#pragma once

#include <string>
#include <vector>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxPlayerProfile.h"
#include "TxSoundClipMgr.h"
#include "TxStockAssets.h"
#include "TxZelVideoModule.h"
#include "TxgBase.h"
#include "widgets/widget_fixture.h"
#include "zelConsole.h"
#include "zelPlayer.h"

// A console that keeps the command texts handed to it (16-bit text, as consoles pass them).
class NotingConsole : public CZelConsole
{
public:
    explicit NotingConsole(const char* name) : CZelConsole(name, &NotingConsole::Received, this) {}

    static int Received(CZelConsole*, const void* data, EZelConMsgFormat format, EZelConMsgType type,
                        EZelConMsgPriority, void* param)
    {
        auto* self = static_cast<NotingConsole*>(param);
        if (type == ZEL_MSG_COMMAND && format == ZEL_MSGFMT_TEXT && data != nullptr)
        {
            std::string text;
            for (const auto* p = static_cast<const zelwchar*>(data); *p != 0; ++p)
                text.push_back(char(*p));
            self->commands.push_back(text);
        }
        return 0;
    }

    std::vector<std::string> commands;
};

// A screen that notes every game command after the base has seen it, with its payload's bytes,
// and the activation text it found.
class ProbeScreen : public CTxgBase
{
public:
    explicit ProbeScreen(const char* name) : CTxgBase(CZelString(name)) {}

    struct Cmd
    {
        long cmd;
        std::vector<std::uint8_t> data;
    };
    void Init(CZelGameInitParam* param) override { BindVideo(param); }
    void Activate(CZelGameActivateParam* param) override
    {
        CTxgBase::Activate(param);
        ++activations;
        CZelVariant* text = GetActivateText(param);
        hadText = text != nullptr;
        if (text != nullptr)
            activateText = *text;
    }
    void OnGameCmd(ZELLONG player, ZELLONG cmd, void* data, ZELDWORD size) override
    {
        CTxgBase::OnGameCmd(player, cmd, data, size);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        cmds.push_back({long(cmd), bytes != nullptr ? std::vector<std::uint8_t>(bytes, bytes + size)
                                                    : std::vector<std::uint8_t>()});
    }
    using CTxgBase::DragScrollThumb;

    std::vector<Cmd> cmds;
    int activations = 0;
    bool hadText = false;
    CZelVariant activateText;
};

class ScreenTest : public ::testing::Test
{
protected:
    static constexpr int kWidth = 2000;
    static constexpr int kHeight = 2000;

    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("screens_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        zelSetDefaultUserPath("ScreenTest", "tumblix.ini");
        zelVideoInit();
        video = new CZelVTestEngine();
        context = new NotingContext(video, nullptr);
        video->SetContext(context);
        font = MakeFont();
        context->SetFont(font);
        host.SetVideo(video);
        host.SetRenderWidth(kWidth);
        host.SetRenderHeight(kHeight);
        TxSetGameEngine(&host);
    }

    void TearDown() override
    {
        TxSetGameEngine(nullptr);
        host.ShutdownInternalDependencies();
        for (CZelConsole* console : consoles)
            host.RemoveConsole(console);
        video->DestroyContext(context);
        font->Release();
        video->Destroy();
        video->Release();
        zelVideoDestroy();
        std::filesystem::remove_all(folder);
    }

    // For a test that runs the play screens on an engine of its own (one with a selfID): makes
    // that engine current over this fixture's video, with a player of its own holding a new
    // profile, the video bridge returned and the stock assets loaded.
    template <class Engine> CTxZelVideoModule* StartOwnEngine(Engine& engine)
    {
        TxSetGameEngine(&engine);
        engine.SetVideo(video);
        engine.SetRenderWidth(kWidth);
        engine.SetRenderHeight(kHeight);
        CZelPlayer* self = engine.CreateNewPlayer();
        self->SetPlayerData(new CTxoPlayerProfile());
        engine.selfID = self->GetID();
        auto* bridge = new CTxZelVideoModule(video);
        TumbleMgr_SetVideoModule(bridge);
        TxStockAssetsInit();
        return bridge;
    }

    // Undoes StartOwnEngine after the engine has shut down, with the sound clip manager and the
    // physics module the test handed over; the engine stays current.
    template <class Engine, class Physics>
    void StopOwnEngine(Engine& engine, CTxZelVideoModule* bridge, Physics* physics)
    {
        TxStockAssetsShutdown();
        TumbleMgr_SetVideoModule(nullptr);
        bridge->Release();
        SetSoundClipManager(nullptr);
        TumbleMgr_SetPhysicsModule(nullptr);
        physics->Release();
        if (CZelPlayer* self = engine.GetSelfPlayer())
            ReleasePlayerProfile(self);
    }

    template <class T> T* Register(T* screen)
    {
        CZelGameInitParam init(&host, nullptr);
        host.AddGameModule(screen, &init, 0);
        return screen;
    }

    NotingConsole* AddConsole(const char* name)
    {
        auto* console = new NotingConsole(name);
        host.AddConsole(console);
        console->Release(); // the engine holds it
        consoles.push_back(console);
        return console;
    }

    void Start(const char* name)
    {
        host.SetInitialModule(CZelString(name), CZelVariant(0));
        host.PercolateGameModules();
    }

    // Pixel position of a device point (y up) over the render area.
    static int PixelX(float x) { return int(std::lround((x + 1.0) * 0.5 * kWidth)); }
    static int PixelY(float y) { return int(std::lround(kHeight - (y + 1.0) * 0.5 * kHeight)); }

    // Presses and releases the left button at the point of the window's own coordinates.
    void ClickIn(CZelGameModule* screen, const CZelGameWnd* window, float x, float y)
    {
        VDouble p{x, y};
        window->ClientToScreen(p);
        host.cursorX = PixelX(p.x);
        host.cursorY = PixelY(p.y);
        screen->OnMouseMove(host.cursorX, host.cursorY);
        screen->OnMouseBtnDown(ZEL_MOUSE_LEFT, host.cursorX, host.cursorY);
        screen->OnMouseBtnUp(ZEL_MOUSE_LEFT, host.cursorX, host.cursorY);
    }

    void Frame(CZelGameModule* screen)
    {
        CZelGameFrameParam frame;
        screen->Action(&frame);
    }

    // Every glyph 10 by 16 pixels at font scale 1.
    CZelVFont* MakeFont()
    {
        std::vector<float> table(256 * 8, 0.0f);
        for (int k = 0; k < 256; ++k)
        {
            table[k * 8 + 2] = 10.0f;
            table[k * 8 + 3] = 16.0f;
        }
        CZelChunkSet root("Font", ZEL_CHUNK_FONT);
        root.Append(ZELDWORD(table.size() * 4), ZEL_CHUNK_FONT_GLYPHS, "", ZELVAR_BINARY, table.data());
        const auto* raw = static_cast<const std::uint8_t*>(root.GetRawChunk());
        CZelVFont* made = video->CreateFontA();
        auto* stream = new CZelMemoryStream(raw, root.GetTotalSize(), 1);
        made->Load(zelVideoNamespace::ZEL_FONT_DEFAULT, stream, long(root.GetTotalSize()), 0);
        stream->Release();
        return made;
    }

    std::filesystem::path folder;
    WidgetHost host;
    CZelVTestEngine* video = nullptr;
    CZelVFont* font = nullptr;
    NotingContext* context = nullptr;
    std::vector<CZelConsole*> consoles;
};
