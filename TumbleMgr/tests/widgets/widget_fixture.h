// What the in-game window tests share: a game engine without a window whose cursor, render size
// and display modes the test sets, one screen of it, and the headless video driver behind it with
// a context that also notes depth ranges, rounded rectangles and printed texts.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "TxSoundClipMgr.h"
#include "TxoWnd.h"
#include "zelChunkSet.h"
#include "zelConfig.h"
#include "zelGameEngine.h"
#include "zelGameModule.h"
#include "zelMemoryStream.h"
#include "zelVFont.h"
#include "zelVRasterTextParams.h"
#include "zelVTestContext.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"

class NotingContext : public CZelVTestContext
{
public:
    using CZelVTestContext::CZelVTestContext;

    struct Rounded
    {
        float x1, y1, x2, y2, z, cornerX, cornerY;
        Color4 colour;
    };
    void SetDepthRange(float zNear, float zFar) override
    {
        depthRanges.push_back({zNear, zFar});
        CZelVTestContext::SetDepthRange(zNear, zFar);
    }
    void DrawChamferedRectangle(const VDouble& a, const VDouble& b, float z, float rx, float ry) override
    {
        rounded.push_back({a.x, a.y, b.x, b.y, z, rx, ry, GetAmbient()});
        CZelVTestContext::DrawChamferedRectangle(a, b, z, rx, ry);
    }
    void Rasterize(CZelVVtx3List_Partition* partition, CZelVVtx3List* list, long start, long end, EZelMeshType meshType,
                   CZelVStateNode* state, void* data) override
    {
        if (meshType == ZEL_MESH_TEXT && data != nullptr)
        {
            const auto* record = static_cast<const zelVideoNamespace::_RASTER_TEXT_PARAMS*>(data);
            texts.push_back(record->szText);
            textFlags.push_back(record->dwFlags);
            printed.push_back(
                {record->szText, record->dwFlags, record->x1, record->y1, record->xScale, record->yScale});
        }
        CZelVTestContext::Rasterize(partition, list, start, end, meshType, state, data);
    }
    // A frame read back for a picture: a mid grey, after the test's hook has seen the moment.
    void ReadFrameBuffer(long, long, long width, long height, void* out, zelVideoNamespace::EPixelFormatType) override
    {
        if (onFrameRead)
            onFrameRead();
        std::memset(out, 0x7F, std::size_t(width) * std::size_t(height) * 3);
    }
    // As the OpenGL driver: the last argument counts bits per pixel; any other count scales nothing.
    void ScalePixels(long, long, long width, long height, const void*, void* target, long bits) override
    {
        scaleBits.push_back(bits);
        if (bits == 24 || bits == 32)
            std::memset(target, 0x7F, std::size_t(width) * std::size_t(height) * std::size_t(bits / 8));
    }
    Color4 GetAmbient() const
    {
        Color4 c{};
        GetMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, &c.r, &c.g, &c.b, &c.a);
        return c;
    }
    void Forget()
    {
        depthRanges.clear();
        rounded.clear();
        texts.clear();
        textFlags.clear();
        printed.clear();
        ClearLog();
    }

    // A printed text as the driver got it: its anchor in window pixels (y up) and font scales.
    struct Printed
    {
        std::string text;
        ZELDWORD flags;
        float x, y, xScale, yScale;
    };

    std::vector<std::pair<float, float>> depthRanges;
    std::vector<Rounded> rounded;
    std::vector<std::string> texts;
    std::vector<ZELDWORD> textFlags; // beside texts
    std::vector<long> scaleBits;
    std::function<void()> onFrameRead;
    std::vector<Printed> printed;
};

// The engine: the test moves the cursor (pixels, y down) and names the display modes.
class WidgetHost : public CZelGameEngine
{
public:
    ~WidgetHost() override { ShutdownInternalDependencies(); }
    void Run() override {}
    EZelKeyboardState GetActiveKeyboardModifiers() override { return ZEL_KEYSTATE_NONE; }
    int GetCursorX() override { return cursorX; }
    int GetCursorY() override { return cursorY; }
    void GetSupportedDisplayModes(T_ZELArray<CZelString*>& out) override
    {
        for (const std::string& mode : modes)
            out.Add(new CZelString(mode.c_str()));
    }
    CZelString GetCurrentDisplayMode() override { return CZelString(currentMode.c_str()); }
    int GetFullScreenMode() override { return fullScreen; }
    ZELLONG GetDesiredAntiAliasingLevel() override { return antiAliasing; }
    void SetVideo(CZelVideoEngine* engine) { m_pVideoEngine = engine; }
    using CZelGameEngine::ShutdownInternalDependencies;

    int cursorX = 0;
    int cursorY = 0;
    std::vector<std::string> modes;
    std::string currentMode;
    int fullScreen = 1;
    ZELLONG antiAliasing = 2;
};

// A sound clip manager that notes the clips played and the volumes and switches set.
class NotingSounds : public CTxoSoundClipMgr
{
public:
    CZelASource* PlaySoundClipAt(const VTriple&, const char* name, int) override
    {
        played.push_back(name != nullptr ? name : "");
        return nullptr;
    }
    CZelASource* PlaySoundClipAtObject(CTxWorldObject*, const char*, int) override { return nullptr; }
    CZelASource* PlaySoundClipAtGroup(CTxWorldObjectGroup*, const char*, int) override { return nullptr; }
    void PlaySoundClipOnSource(CZelASource*, const char*, int) override {}
    void SetSourceGain(CZelASource*, float) override {}
    void PlayMusicClip(const char*) override {}
    void PlayMusicTrack(const T_ZELArray<CZelString*>&) override {}
    void StopMusic() override {}
    void StopAllSounds() override {}
    void StopSource(CZelASource*) override {}
    VTriple GetListenerPosition() override { return VTriple{0, 0, 0}; }
    void SetListenerPosition(const VTriple&) override {}
    void SetListenerOrientation(const VTriple&, const VTriple&) override {}
    CZelASource* CreateSource() override { return nullptr; }
    void DestroySource(CZelASource*) override {}
    void PlayDominoFallSound(CZelASource*, CTxWorldObject*) override {}
    void SetMusicVolume(float v) override { musicVolume = v; }
    void SetSoundEffectsVolume(float v) override { effectsVolume = v; }
    void SetDominoTapVolume(float v) override { tapVolume = v; }
    void SetMusicEnabled(int on) override { musicOn = on; }
    void SetSoundEffectsEnabled(int on) override { effectsOn = on; }
    void SetDominoTapsEnabled(int on) override { tapsOn = on; }

    std::vector<std::string> played;
    float musicVolume = -1, effectsVolume = -1, tapVolume = -1;
    int musicOn = -1, effectsOn = -1, tapsOn = -1;
};

class WidgetTest : public ::testing::Test
{
protected:
    // A large render area keeps whole-pixel cursors close to the points the tests name.
    static constexpr int kWidth = 20000;
    static constexpr int kHeight = 20000;

    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("widgets_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        zelSetDefaultUserPath("WidgetTest", "tumblix.ini");

        zelVideoInit();
        video = new CZelVTestEngine();
        context = new NotingContext(video, nullptr);
        video->SetContext(context);
        font = MakeFont();
        context->SetFont(font);
        host.SetVideo(video);
        host.SetRenderWidth(kWidth);
        host.SetRenderHeight(kHeight);
        screen = new CZelGameModule(CZelString("Options"));
        CZelGameInitParam init(&host, nullptr);
        host.AddGameModule(screen, &init, 0);
        SetSoundClipManager(&sounds);
    }

    void TearDown() override
    {
        SetSoundClipManager(nullptr);
        screen->Destroy();
        host.ShutdownInternalDependencies();
        video->DestroyContext(context);
        font->Release();
        video->Destroy();
        video->Release();
        zelVideoDestroy();
        std::filesystem::remove_all(folder);
    }

    // Puts the cursor on the point of the window's own coordinates.
    void MoveCursorTo(const CTxoWnd* window, float x, float y)
    {
        VDouble p{x, y};
        window->ClientToScreen(p);
        host.cursorX = static_cast<int>(std::lround((p.x + 1.0) * 0.5 * kWidth));
        host.cursorY = static_cast<int>(std::lround(kHeight - (p.y + 1.0) * 0.5 * kHeight));
    }

    // Every queued command id, oldest first, emptying the queue.
    std::vector<long> TakeCommands()
    {
        std::vector<long> out;
        ZELLONG cmd = 0;
        void* data = nullptr;
        ZELDWORD size = 0;
        float value = 0;
        while (screen->GetGameCmd(cmd, data, size, value))
        {
            out.push_back(cmd);
            free(data);
        }
        return out;
    }

    void Flush() { context->Flush("test"); }

    // Every glyph 10 by 16 pixels at font scale 1 (or the size given).
    CZelVFont* MakeFont(float glyphWidth = 10.0f, float glyphHeight = 16.0f)
    {
        std::vector<float> table(256 * 8, 0.0f);
        for (int k = 0; k < 256; ++k)
        {
            table[k * 8 + 2] = glyphWidth;
            table[k * 8 + 3] = glyphHeight;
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
    NotingContext* context = nullptr;
    CZelVFont* font = nullptr;
    CZelGameModule* screen = nullptr;
    NotingSounds sounds;
};
