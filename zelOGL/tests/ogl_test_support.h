// Shared fixture of the OpenGL driver's tests: a private user folder for the "Graphics"
// settings, an X window with a double-buffered RGBA configuration (depth 24, stencil 8), a GL
// context of its own made current on it (as a host's window library does), and an engine with
// a console that keeps what it is told. Tests run under Xvfb with Mesa.
#pragma once

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glx.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "zelConfig.h"
#include "zelConsole.h"
#include "zelOGLContext.h"
#include "zelOGLEngine.h"
#include "zelVideoInit.h"

class OGLTest : public ::testing::Test
{
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

    // "Graphics" settings written before the engine exists (key, value).
    virtual std::vector<std::pair<const char*, ZELDWORD>> Settings() const { return {}; }

    void SetUp() override
    {
        char pattern[] = "/tmp/zelogltest.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        setenv("OSTRANE_REGISTRY", (folder + "/registry.ini").c_str(), 1);
        zelSetDefaultUserPath("zelogltest", "tumblix.ini");
        for (const auto& setting : Settings())
            zelWriteUserConfigDWord("Graphics", setting.first, setting.second);

        // One connection for the whole program: closing it unloads the GL driver, whose leaks
        // could then no longer be traced to it.
        static Display* shared = XOpenDisplay(nullptr);
        display = shared;
        ASSERT_NE(display, nullptr) << "the GL tests need an X server (run them under Xvfb)";
        const int attributes[] = {GLX_X_RENDERABLE,
                                  True,
                                  GLX_DRAWABLE_TYPE,
                                  GLX_WINDOW_BIT,
                                  GLX_RENDER_TYPE,
                                  GLX_RGBA_BIT,
                                  GLX_RED_SIZE,
                                  8,
                                  GLX_GREEN_SIZE,
                                  8,
                                  GLX_BLUE_SIZE,
                                  8,
                                  GLX_DEPTH_SIZE,
                                  24,
                                  GLX_STENCIL_SIZE,
                                  8,
                                  GLX_DOUBLEBUFFER,
                                  True,
                                  None};
        int count = 0;
        GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
        ASSERT_TRUE(configs != nullptr && count > 0);
        config = configs[0];
        XFree(configs);
        window = MakeWindow(config);
        glContext = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
        ASSERT_NE(glContext, nullptr);
        ASSERT_TRUE(glXMakeContextCurrent(display, window, window, glContext));

        zelVideoInit();
        engine = new CZelVOpenGLEngine();
        console = new CZelConsole("Video");
        engine->AddConsole(console);
        console->Release();
        engine->Init();
    }

    void TearDown() override
    {
        if (engine != nullptr)
        {
            engine->Destroy();
            engine->Release();
            zelVideoDestroy();
        }
        CZelVOpenGLContext::SetFBConfigChooser(nullptr);
        if (display != nullptr)
        {
            glXMakeContextCurrent(display, None, None, nullptr);
            if (glContext != nullptr)
                glXDestroyContext(display, glContext);
            for (Window w : windows)
                XDestroyWindow(display, w);
            XSync(display, False);
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    Window MakeWindow(GLXFBConfig windowConfig)
    {
        XVisualInfo* visual = glXGetVisualFromFBConfig(display, windowConfig);
        EXPECT_NE(visual, nullptr);
        if (visual == nullptr)
            return 0;
        const Window root = RootWindow(display, visual->screen);
        XSetWindowAttributes attributes{};
        attributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
        attributes.border_pixel = 0;
        const Window w = XCreateWindow(display, root, 0, 0, kWidth, kHeight, 0, visual->depth, InputOutput,
                                       visual->visual, CWColormap | CWBorderPixel, &attributes);
        XFree(visual);
        XMapWindow(display, w);
        XSync(display, False);
        windows.push_back(w);
        return w;
    }

    // A render context over the fixture's current GL context, made current in the engine.
    CZelVOpenGLContext* MakeContext()
    {
        auto* context = static_cast<CZelVOpenGLContext*>(engine->CreateContext(nullptr));
        engine->SetContext(context);
        return context;
    }

    void DestroyContext(CZelVContext* context) { engine->DestroyContext(context); }

    std::vector<std::string> Messages() const
    {
        std::vector<std::string> out;
        for (ZELDWORD i = 0; i < console->GetMessageCount(); ++i)
            out.push_back(console->GetConsoleMessage(i).GetString());
        return out;
    }

    // Messages that contain the text.
    std::vector<std::string> MessagesWith(const std::string& text) const
    {
        std::vector<std::string> out;
        for (const std::string& message : Messages())
            if (message.find(text) != std::string::npos)
                out.push_back(message);
        return out;
    }

    std::string folder;
    Display* display = nullptr;
    GLXFBConfig config = nullptr;
    Window window = 0;
    std::vector<Window> windows;
    GLXContext glContext = nullptr;
    CZelVOpenGLEngine* engine = nullptr;
    CZelConsole* console = nullptr;
};
