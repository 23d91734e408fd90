// What the interface frame benchmarks share: an off-screen OpenGL context of the frame's size on
// the X display (run under Xvfb), and frames timed in blocks (each frame ends by reading one pixel
// back, so the driver has finished it), reported as median, 99th percentile, mean and the slowest
// block's mean. BenchGLVideo is the OpenGL video engine drawing into that context.
#pragma once

#include <GL/gl.h>
#include <GL/glx.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "zelBenchReport.h"
#include "zelOGLContext.h"
#include "zelOGLEngine.h"
#include "zelVideoInit.h"

namespace
{

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kBlock = 50;
using Clock = std::chrono::steady_clock;

struct Stats
{
    std::vector<double> frames;
    double worstBlock = 0.0;
    double processor = 0.0; // processor seconds of the whole process (the rasteriser's threads too)
};

inline double ProcessorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

double Mean(const std::vector<double>& values)
{
    double sum = 0.0;
    for (double v : values)
        sum += v;
    return sum / double(values.size());
}

inline void Report(const char* name, const Stats& stats)
{
    zelBenchPrintf("%-30s median %7.3f ms  p99 %7.3f ms  mean %7.3f ms  worst block %7.3f ms  (processor %7.3f ms)\n",
                   name, 1000.0 * Percentile(stats.frames, 0.5), 1000.0 * Percentile(stats.frames, 0.99),
                   1000.0 * Mean(stats.frames), 1000.0 * stats.worstBlock,
                   1000.0 * stats.processor / double(std::max<std::size_t>(1, stats.frames.size())));
}

void ReadOnePixel()
{
    unsigned char pixel[4];
    glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

template <class Frame> void Block(Stats& stats, Frame frame)
{
    double sum = 0.0;
    const double processorStart = ProcessorSeconds();
    for (int i = 0; i < kBlock; ++i)
    {
        const auto start = Clock::now();
        frame();
        ReadOnePixel();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        stats.frames.push_back(seconds);
        sum += seconds;
    }
    stats.processor += ProcessorSeconds() - processorStart;
    stats.worstBlock = std::max(stats.worstBlock, sum / kBlock);
}

bool MakeGLContext()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "no X server: run under Xvfb\n");
        return false;
    }
    const int attributes[] = {GLX_RENDER_TYPE,
                              GLX_RGBA_BIT,
                              GLX_DRAWABLE_TYPE,
                              GLX_PBUFFER_BIT,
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
                              None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
    if (configs == nullptr || count == 0)
        return false;
    const int size[] = {GLX_PBUFFER_WIDTH, kWidth, GLX_PBUFFER_HEIGHT, kHeight, None};
    const GLXPbuffer pbuffer = glXCreatePbuffer(display, configs[0], size);
    GLXContext glContext = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
    XFree(configs);
    return glContext != nullptr && glXMakeContextCurrent(display, pbuffer, pbuffer, glContext);
}

// The OpenGL video engine with one context over the whole frame, made after MakeGLContext and
// destroyed when it goes out of scope (after everything that draws with it).
class BenchGLVideo
{
public:
    BenchGLVideo()
    {
        zelVideoInit();
        engine = new CZelVOpenGLEngine();
        engine->Init();
        context = engine->CreateContext(nullptr);
        engine->SetContext(context);
        context->SetViewport(0, 0, kWidth, kHeight);
    }
    ~BenchGLVideo()
    {
        engine->SetContext(nullptr);
        engine->DestroyContext(context);
        engine->Destroy();
        engine->Release();
        zelVideoDestroy();
    }
    BenchGLVideo(const BenchGLVideo&) = delete;
    BenchGLVideo& operator=(const BenchGLVideo&) = delete;

    CZelVOpenGLEngine* engine = nullptr;
    CZelVContext* context = nullptr;
};

} // namespace
