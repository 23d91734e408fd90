// What the editor's drawing benchmarks open on the X server named by DISPLAY: one mapped window
// with an RGBA, depth and stencil, double-buffered GLX configuration, and a thumbnail parent that
// ignores every notice. Include it last: the X headers' macros would clash with names declared
// before them.
#pragma once

#include <cstdint>
#include <vector>

#include "ThumbMessages.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xutil.h>

namespace editor_bench
{

class NullThumbParent : public editor::IThumbParent
{
public:
    std::intptr_t SendNotice(const editor::ThumbNotice&) override { return 0; }
    void PostNotice(const editor::ThumbNotice&) override {}
    void InvalidateParent() override {}
    void RunDrag(const std::vector<std::uint8_t>&) override {}
};

struct BenchScreen
{
    Display* display = nullptr;
    Window window = 0;
};

// False when there is no display or no suitable configuration.
inline bool OpenScreen(BenchScreen& screen, unsigned width, unsigned height)
{
    screen.display = XOpenDisplay(nullptr);
    if (screen.display == nullptr)
        return false;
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
    GLXFBConfig* configs = glXChooseFBConfig(screen.display, DefaultScreen(screen.display), attributes, &count);
    if (configs == nullptr || count == 0)
        return false;
    XVisualInfo* visual = glXGetVisualFromFBConfig(screen.display, configs[0]);
    XFree(configs);
    if (visual == nullptr)
        return false;
    const Window root = RootWindow(screen.display, visual->screen);
    XSetWindowAttributes set{};
    set.colormap = XCreateColormap(screen.display, root, visual->visual, AllocNone);
    screen.window = XCreateWindow(screen.display, root, 0, 0, width, height, 0, visual->depth, InputOutput,
                                  visual->visual, CWColormap | CWBorderPixel, &set);
    XFree(visual);
    XMapWindow(screen.display, screen.window);
    XSync(screen.display, False);
    return true;
}

} // namespace editor_bench
