// Engines for the driver tests: one on a loopback device (what is heard comes back as samples) and
// one on the default device (OpenAL's null output in the test runs, playing in real time).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "CZelAOpenALBuffer.h"
#include "CZelAOpenALEngine.h"
#include "CZelAOpenALSoundClip.h"
#include "CZelAOpenALSource.h"
#include "sound_fixtures.h"
#include "zelMemoryStream.h"

constexpr int kLoopbackRate = 44100;

class EngineTest : public ::testing::Test
{
protected:
    // Loopback unless the test asks for the default device.
    explicit EngineTest(bool loopback = true) : m_bLoopback(loopback) {}

    void SetUp() override
    {
        engine = new CZelAOpenALEngine();
        if (m_bLoopback)
            engine->UseLoopbackDevice(kLoopbackRate);
        engine->Init();
        ASSERT_TRUE(engine->HasContext()) << "no OpenAL context";
    }

    void TearDown() override
    {
        for (CZelASource* source : sources)
            engine->DestroySource(source);
        engine->Destroy();
        engine->Release();
    }

    CZelASoundClip* Load(const char* name, const Bytes& bytes)
    {
        CZelMemoryStream stream(bytes.data(), ZELDWORD(bytes.size()), 0);
        return engine->LoadSoundClip(name, ZEL_SOUNDCLIP_DETECT, &stream, 0, 0);
    }

    CZelAOpenALSource* NewSource()
    {
        CZelASource* source = engine->CreateSource();
        sources.push_back(source);
        return static_cast<CZelAOpenALSource*>(source);
    }

    // Renders in small steps, so the worker polls the streams between them as it would in real time.
    std::vector<float> Render(double seconds)
    {
        const int frames = int(seconds * kLoopbackRate);
        std::vector<float> out(std::size_t(frames) * 2);
        const int step = 1024;
        for (int at = 0; at < frames; at += step)
        {
            const int n = frames - at < step ? frames - at : step;
            EXPECT_EQ(engine->RenderLoopback(out.data() + std::size_t(at) * 2, n), n);
        }
        return out;
    }

    // Runs the function on the audio thread, where OpenAL state may be read.
    void OnWorker(const std::function<void()>& function)
    {
        engine->CallOnWorker([](void* data) { (*static_cast<const std::function<void()>*>(data))(); },
                             const_cast<std::function<void()>*>(&function));
    }

    // Waits generously for a condition the audio thread brings about in real time.
    static bool WaitFor(const std::function<bool()>& condition, double seconds = 30.0)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    CZelAOpenALEngine* engine = nullptr;
    std::vector<CZelASource*> sources;

private:
    bool m_bLoopback;
};

// The same on the default device.
class DeviceTest : public EngineTest
{
protected:
    DeviceTest() : EngineTest(false) {}
};
